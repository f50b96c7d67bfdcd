# src/compact: KOVSFX, the compact self-extractor, all of it its own.
kov_sources(
  COMPACT
    compact_console.cpp
    compact_driver.cpp
    compact_extract.cpp
    compact_links.cpp
    compact_options.cpp
    compact_reader.cpp
    compact_run.cpp
)
