# x86emu_source.cmake -- libx86emu as a static library of the static Linux tree,
# built from Debian's source tarball (tools/setup/x86emu-source names it and its
# hash; install-dependencies puts it in deps/). Including this file checks the
# tarball; add_x86emu_library() then builds it and sets X86EMU_INCLUDE_DIR and
# X86EMU_LIBRARY as the look-up of the system's library does.
set(x86emu_source_file ${CMAKE_SOURCE_DIR}/tools/setup/x86emu-source)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${x86emu_source_file})
file(STRINGS ${x86emu_source_file} x86emu_settings REGEX "^x86emu_[a-z0-9]+=")
foreach(setting IN LISTS x86emu_settings)
  string(REGEX MATCH "^([a-z0-9_]+)=(.*)$" ignored "${setting}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

set(KOV_DEPS_DIR ${CMAKE_SOURCE_DIR}/deps CACHE PATH "folder of the source tarballs install-dependencies fetches")
set(x86emu_tarball ${KOV_DEPS_DIR}/${x86emu_file})
if(NOT EXISTS ${x86emu_tarball})
  message(FATAL_ERROR "${x86emu_tarball} is missing: run tools/setup/install-dependencies (make deps), "
                      "or configure with -DKOV_STATIC_STUBS=OFF for dynamically linked Linux self-extractors")
endif()
file(SHA256 ${x86emu_tarball} x86emu_hash)
if(NOT x86emu_hash STREQUAL x86emu_sha256)
  message(FATAL_ERROR "${x86emu_tarball} does not have the SHA-256 that tools/setup/x86emu-source gives: "
                      "delete it and run tools/setup/install-dependencies again")
endif()

function(add_x86emu_library)
  set(source_dir ${CMAKE_BINARY_DIR}/${x86emu_folder})
  if(NOT EXISTS ${source_dir}/api.c)
    file(ARCHIVE_EXTRACT INPUT ${x86emu_tarball} DESTINATION ${CMAKE_BINARY_DIR})
  endif()
  # The library's own sources and flags; its warnings are not ours to fix.
  add_library(x86emu_static STATIC
    ${source_dir}/api.c
    ${source_dir}/decode.c
    ${source_dir}/mem.c
    ${source_dir}/ops.c
    ${source_dir}/ops2.c
    ${source_dir}/prim_ops.c)
  target_include_directories(x86emu_static PRIVATE ${source_dir}/include)
  target_compile_options(x86emu_static PRIVATE -O2 -fomit-frame-pointer -w)
  # Its public header alone, so that its private ones (decode.h, mem.h) shadow nothing.
  configure_file(${source_dir}/include/x86emu.h ${CMAKE_BINARY_DIR}/x86emu-include/x86emu.h COPYONLY)
  set(X86EMU_INCLUDE_DIR ${CMAKE_BINARY_DIR}/x86emu-include PARENT_SCOPE)
  set(X86EMU_LIBRARY x86emu_static PARENT_SCOPE)
endfunction()
