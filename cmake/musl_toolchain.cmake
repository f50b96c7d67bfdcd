# musl_toolchain.cmake -- static Linux programs on musl (Debian's musl-tools): the
# machine's gcc and g++ with musl's headers, start files and libc.a in place of
# glibc's, and no libstdc++. The C++ is the core's freestanding subset, so nothing
# of the C++ runtime is needed; function-local statics need no guards in a program
# of one thread. C++ programs link through gcc, which adds no -lstdc++.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(KOV_TARGET host_static CACHE STRING "build target" FORCE)

set(KOV_MUSL_SPECS /usr/lib/x86_64-linux-musl/musl-gcc.specs)
set(KOV_MUSL_INCLUDE /usr/include/x86_64-linux-musl)
execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE KOV_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

# Compiling needs only the headers; the specs file gives the link its start files,
# libraries and no dynamic linker.
set(kov_musl_headers "-nostdinc -isystem ${KOV_MUSL_INCLUDE} -isystem ${KOV_GCC_INCLUDE}")
set(CMAKE_C_FLAGS_INIT "${kov_musl_headers} -fno-pie -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "${kov_musl_headers} -nostdinc++ -fno-pie -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=${KOV_MUSL_SPECS} -static -no-pie -Wl,--gc-sections")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${CMAKE_C_COMPILER} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
