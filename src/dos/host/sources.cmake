# src/dos/host: the Linux backend of the core. Not in the core's list: the entry of
# every host program (KOV_HOST_START) and the module call, in libx86emu or absent,
# which the top-level list chooses.
kov_sources(
  HOST
    host_console_window.cpp
    host_file_services.cpp
    host_image.cpp
    host_linux_options.cpp
    host_run_program.cpp
    host_runtime.cpp
    host_stamps.cpp
    host_unix_entries.cpp
)
set(KOV_HOST_START ${CMAKE_CURRENT_LIST_DIR}/host_start.cpp)
set(KOV_HOST_MODULE_CALL ${CMAKE_CURRENT_LIST_DIR}/host_module_call.cpp)
set(KOV_HOST_MODULE_CALL_ABSENT ${CMAKE_CURRENT_LIST_DIR}/host_module_call_absent.cpp)
set(KOV_HOST_OTHER_SOURCES ${KOV_HOST_START} ${KOV_HOST_MODULE_CALL} ${KOV_HOST_MODULE_CALL_ABSENT})
