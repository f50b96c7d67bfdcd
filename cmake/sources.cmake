# sources.cmake -- the source lists of the core and of the programs, shared by the
# host build and the real-mode DOS build (src/dos/dos16). Paths are relative to the
# top-level source folder.

# The core: what every program stands on, the same on both targets.
set(KOV_CORE_SOURCES
  src/archive/archive_format.cpp
  src/archive/archive_search.cpp
  src/archive/builtin_command_line.cpp
  src/archive/current_header.cpp
  src/archive/header_record.cpp
  src/archive/stamp.cpp
  src/crypt/envelope.cpp
  src/crypt/envelope_digest.cpp
  src/crypt/garble.cpp
  src/crypt/signature_transform.cpp
  src/decode/bit_input.cpp
  src/decode/code_reads.cpp
  src/decode/code_tables.cpp
  src/decode/crc32.cpp
  src/decode/lz_decoder.cpp
  src/decode/lz_portable_decoder.cpp
  src/dos/arena.cpp
  src/dos/far_memory.cpp
  src/dos/file_services_common.cpp
  src/dos/format.cpp
  src/dos/process.cpp
  src/dos/stream.cpp
  src/dos/text.cpp
  src/extract/list_fields.cpp
  src/extract/names.cpp
  src/run/memory.cpp
)

# The core's parts that differ by target. The host folds the CRC-32 by carry-less
# multiplication or sixteen bytes at a time and decodes methods 1-3 with its
# wide-buffer loop; DOS runs the portable ones.
# (The host's module call, host_module_call.cpp, is chosen in the top-level list.)
set(KOV_CORE_HOST_SOURCES
  src/decode/crc32_folding.cpp
  src/decode/crc32_update_wide.cpp
  src/decode/lz_wide_decoder.cpp
  src/decode/wide_bits.cpp
  src/decode/wide_tables.cpp
  src/dos/host/host_console_window.cpp
  src/dos/host/host_file_services.cpp
  src/dos/host/host_image.cpp
  src/dos/host/host_runtime.cpp
  src/dos/host/host_run_program.cpp
  src/dos/host/host_stamps.cpp
)
set(KOV_CORE_DOS_SOURCES
  src/decode/crc32_update.cpp
  src/decode/lz_symbols_portable.cpp
  src/dos/dos16/dos_run_program.cpp
)

# The full self-extractor KOVSFXV: its modules, and the entry with its fatal path.
set(KOV_FULL_SOURCES
  src/archive/archive_driver.cpp
  src/archive/header_reader.cpp
  src/archive/volume_state.cpp
  src/archive/volumes.cpp
  src/console/ansi_renderer.cpp
  src/console/break_handling.cpp
  src/console/comment_display.cpp
  src/console/critical_error.cpp
  src/console/display_program.cpp
  src/console/progress.cpp
  src/console/query.cpp
  src/crypt/crypt_module.cpp
  src/crypt/decryption.cpp
  src/decode/member_decoder.cpp
  src/extract/display_name.cpp
  src/extract/extract_member.cpp
  src/extract/file_policy.cpp
  src/extract/listing.cpp
  src/extract/selection.cpp
  src/full/options.cpp
  src/full/run_state.cpp
)
set(KOV_FULL_PROGRAM_SOURCES
  src/full/driver.cpp
  src/full/help_text.cpp
)

# The compact self-extractor KOVSFX: its modules, entry and fatal path together.
set(KOV_COMPACT_SOURCES
  src/compact/compact_console.cpp
  src/compact/compact_driver.cpp
  src/compact/compact_extract.cpp
  src/compact/compact_options.cpp
  src/compact/compact_reader.cpp
  src/compact/compact_run.cpp
)
