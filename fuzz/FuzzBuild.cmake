# Settings of the libFuzzer build (FK_FUZZ=ON, clang only): every library is compiled with the
# fuzzer's coverage instrumentation and AddressSanitizer + UndefinedBehaviorSanitizer; the targets
# themselves link the fuzzer's driver (fuzz/CMakeLists.txt). scripts/fuzz configures and runs it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FK_FUZZ needs clang (scripts/fuzz sets CC=clang CXX=clang++)")
endif()
if(FK_SANITIZE)
  message(FATAL_ERROR "FK_FUZZ brings its own sanitizers; leave FK_SANITIZE off")
endif()
# clang 14 cannot emit the function-type check's prologue data for the split parts of a C++20
# coroutine together with the fuzzer's coverage sections ("Cannot represent a difference across
# sections"), so that one check of UndefinedBehaviorSanitizer stays off.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
