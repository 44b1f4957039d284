# Shared settings for the project's own targets.

# Warnings are errors on our own code; third-party headers come in as system includes.
function(fk_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
  # g++ 12 reports false -Wrestrict positives on std::string concatenation at -O3 (GCC bug 105329) and
  # false -Wmaybe-uninitialized positives inside the standard library under the sanitizers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
    if(FK_SANITIZE)
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
  target_compile_definitions(${target} PRIVATE FK_ASSETS_DIR="${FK_ASSETS_DIR}")
endfunction()

# fk_library(NAME DIR [DEPS ...]): a static library made of every .cpp below DIR,
# with the project's src/ folder on the include path (so code includes "engine/Node.h").
function(fk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  fk_target_defaults(${name})
endfunction()

# fk_test(NAME [SOURCES ...] [DEPS ...]): one GoogleTest executable registered with CTest.
# Without SOURCES it takes every .cpp in the calling folder.
function(fk_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  fk_target_defaults(${name})
  target_compile_definitions(${name} PRIVATE FK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
    DISCOVERY_TIMEOUT 60)
endfunction()

# fk_bench(NAME [SOURCES ...] [DEPS ...]): one Google Benchmark executable (not run by CTest).
function(fk_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  fk_target_defaults(${name})
endfunction()

# Build settings header (fk_build_settings.h) shared by every component.
set(FK_CHANNEL "Steam" CACHE STRING "Distribution channel (an enChannelId member name)")
set(FK_SERVER_BASE_URL "http://127.0.0.1:18080/" CACHE STRING "Game server base address")
set(FK_TIME_SERVICE_URL "http://127.0.0.1:18080/timeservice/now.xml" CACHE STRING "Public time service address")
set(FK_CRYPT_KEY "Fr0stKn1ghtW1nd!" CACHE STRING "Scrambling key (16 ASCII characters)")
set(FK_MESSAGE_KEY "9D1C1E0B7C5B2F3A64E8A0D45B7F1C22" CACHE STRING "Message check key (32 hex digits)")
string(LENGTH "${FK_CRYPT_KEY}" _fk_crypt_len)
if(NOT _fk_crypt_len EQUAL 16)
  message(FATAL_ERROR "FK_CRYPT_KEY must be 16 ASCII characters")
endif()
if(NOT FK_MESSAGE_KEY MATCHES "^[0-9A-F]+$")
  message(FATAL_ERROR "FK_MESSAGE_KEY must be upper-case hexadecimal")
endif()
string(LENGTH "${FK_MESSAGE_KEY}" _fk_key_len)
if(NOT _fk_key_len EQUAL 32)
  message(FATAL_ERROR "FK_MESSAGE_KEY must be 32 hexadecimal digits")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in"
               "${PROJECT_BINARY_DIR}/generated/fk_build_settings.h" @ONLY)
add_library(fk_build_settings INTERFACE)
target_include_directories(fk_build_settings INTERFACE "${PROJECT_BINARY_DIR}/generated")
