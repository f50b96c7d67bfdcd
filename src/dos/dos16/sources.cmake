# src/dos/dos16: the real-mode DOS backend and runtime of the core (listed in their
# link order, which the packed programs' sizes follow). The measuring variant of
# make size adds dos_diagnostics.cpp.
kov_sources(
  DOS
    dos_run_program.cpp
    dos_call.cpp
    dos_console_window.cpp
    dos_file_services.cpp
    dos_image.cpp
    dos_long_names.cpp
    dos_libc.cpp
    dos_module_call.cpp
    dos_program_blocks.cpp
    dos_services.cpp
    dos_start.cpp
    dos_system.cpp
)
set(KOV_DOS_DIAGNOSTICS ${CMAKE_CURRENT_LIST_DIR}/dos_diagnostics.cpp)
set(KOV_DOS_OTHER_SOURCES ${KOV_DOS_DIAGNOSTICS})

# The services above the INT 21h call, which also run on the host against a
# scripted INT 21h (tests/dos_backend).
set(KOV_DOS_SERVICES_SOURCES dos_file_services.cpp dos_long_names.cpp dos_program_blocks.cpp dos_services.cpp)
list(TRANSFORM KOV_DOS_SERVICES_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
