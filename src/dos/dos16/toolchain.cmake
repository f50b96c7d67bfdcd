# toolchain.cmake -- the real-mode DOS target: g++ emitting 16-bit code (386 and
# later), linked by ld with dos16.ld, made into an EXE by mzexe.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# No C library for this target: the compiler checks build a static library only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(KOV_TARGET dos16 CACHE STRING "build target" FORCE)

set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector -fcf-protection=none \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics -mpreferred-stack-boundary=2 -mregparm=3 -mno-80387 \
-ffunction-sections -fdata-sections")
