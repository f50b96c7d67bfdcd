# dos_programs.cmake -- builds the real-mode DOS programs from the host build.
#
# The DOS build is a CMake build of the same top-level project with toolchain.cmake,
# kept in the dos16 folder of this build directory, so that concurrent host builds
# never share one. Its EXEs are copied to the output folder's dos/; the DOSBox
# tests use the ones of their own build directory.
option(KOV_BUILD_DOS "build the real-mode DOS programs" ON)
if(KOV_BUILD_DOS)
  # The toolchain is the machine's g++ emitting 16-bit code and its ld.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-m16 -ffreestanding")
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  check_cxx_source_compiles("int f() { return 0; }" KOV_CXX_HAS_M16)
  unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
  unset(CMAKE_REQUIRED_FLAGS)
  find_program(KOV_LD ld)
  if(NOT KOV_CXX_HAS_M16 OR NOT KOV_LD)
    message(NOTICE "The compiler cannot build 16-bit code (g++ -m16 and ld): the DOS programs are not built")
    set(KOV_BUILD_DOS OFF)
  endif()
endif()
if(KOV_BUILD_DOS)
  include(ExternalProject)
  set(DOS16_BINARY_DIR ${CMAKE_BINARY_DIR}/dos16)
  ExternalProject_Add(dos_programs
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${DOS16_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/src/dos/dos16/toolchain.cmake
               -DCMAKE_BUILD_TYPE=Release
               -DKOV_MZEXE=$<TARGET_FILE:mzexe>
               -DKOV_OUTPUT_ROOT=${KOV_OUTPUT_ROOT}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS mzexe
    USES_TERMINAL_BUILD ON)
  set(KOVSFXV_DOS ${DOS16_BINARY_DIR}/KOVSFXV.EXE)
  set(KOVSFX_DOS ${DOS16_BINARY_DIR}/KOVSFX.EXE)
  set(RUNCHECK_DOS ${DOS16_BINARY_DIR}/RUNCHECK.EXE)
  set(DISPLOG_DOS ${DOS16_BINARY_DIR}/DISPLOG.EXE)
  set(SCRDUMP_DOS ${DOS16_BINARY_DIR}/SCRDUMP.EXE)
else()
  add_custom_target(dos_programs)
endif()
