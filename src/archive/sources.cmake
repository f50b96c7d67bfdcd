# src/archive: the archive format, the header search and records, the stamps and the
# built-in command line in the core; the Linux reading of our extended headers; the
# full program's reader, driver and volumes.
kov_sources(
  CORE
    archive_format.cpp
    archive_search.cpp
    builtin_command_line.cpp
    current_header.cpp
    extended_records.cpp
    header_record.cpp
    stamp.cpp
  HOST
    extended_headers_linux.cpp
  FULL
    archive_driver.cpp
    header_reader.cpp
    volume_state.cpp
    volumes.cpp
)
