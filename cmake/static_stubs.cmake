# static_stubs.cmake -- the Linux self-extractors kovsfxv and kovsfx as static
# programs on musl, with libx86emu built in, so that they run on any x86-64 Linux
# (an old glibc, a musl system, an empty root). The host build configures a build of
# the same project with musl_toolchain.cmake in the static folder of its own build
# directory; it writes both programs to the output folder's host/. The targets
# kovsfxv and kovsfx of this tree stand for them.
find_program(KOV_MUSL_GCC musl-gcc)
if(NOT KOV_MUSL_GCC OR NOT EXISTS /usr/lib/x86_64-linux-musl/musl-gcc.specs)
  message(FATAL_ERROR "musl-gcc is not installed: run tools/setup/install-dependencies (make deps), "
                      "or configure with -DKOV_STATIC_STUBS=OFF for dynamically linked Linux self-extractors")
endif()
include(${CMAKE_SOURCE_DIR}/cmake/x86emu_source.cmake)

include(ExternalProject)
set(STATIC_BINARY_DIR ${CMAKE_BINARY_DIR}/static)
ExternalProject_Add(static_stubs
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${STATIC_BINARY_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/musl_toolchain.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DKOV_OUTPUT_ROOT=${KOV_OUTPUT_ROOT}
             -DKOV_DEPS_DIR=${KOV_DEPS_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
add_custom_target(kovsfxv ALL)
add_custom_target(kovsfx ALL)
add_dependencies(kovsfxv static_stubs)
add_dependencies(kovsfx static_stubs)
