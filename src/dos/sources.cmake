# src/dos: the platform seen from the core (streams, formatter, heaps, processes,
# the file services both backends share); the backends are in dos16/ and host/.
kov_sources(
  CORE
    arena.cpp
    far_memory.cpp
    file_services_common.cpp
    format.cpp
    pause.cpp
    process.cpp
    ratio.cpp
    shown_text.cpp
    stream.cpp
    text.cpp
)
