# The shared test helpers (temporary folders, headless App settings, record builders...), as one
# target every test and benchmark folder may link. Included from each user so the order in which the
# folders are added does not matter.
if(NOT TARGET fk_test_support)
  add_library(fk_test_support INTERFACE)
  target_include_directories(fk_test_support INTERFACE "${CMAKE_CURRENT_LIST_DIR}/..")
endif()
