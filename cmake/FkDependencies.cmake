# Third-party libraries, all from Debian packages (see scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(SQLite3 REQUIRED)
# The game server: Boost.Asio and Boost.Beast (header-only) and PostgreSQL's client library.
find_package(Boost 1.74 REQUIRED)
find_package(PostgreSQL REQUIRED)
# Debian ships cpp-httplib compiled: the header needs its library and the feature macros it was built
# with, which its pkg-config file carries.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(httplib::httplib INTERFACE IMPORTED)
target_link_libraries(httplib::httplib INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)

if(FK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(FK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
