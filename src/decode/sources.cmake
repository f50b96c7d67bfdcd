# src/decode: the CRC-32, bit input, Huffman tables and the methods 1-3 decoder in
# the core; the full program's dispatch of a member's data. The host folds the
# CRC-32 by carry-less multiplication or sixteen bytes at a time, decodes with its
# wide-buffer loop and also decodes members held in memory; DOS runs the portable
# ones on streams only.
kov_sources(
  CORE
    bit_input.cpp
    code_reads.cpp
    code_tables.cpp
    crc32.cpp
    lz_decoder.cpp
    lz_portable_decoder.cpp
    lz_quick_decoder.cpp
  HOST
    crc32_folding.cpp
    crc32_update_wide.cpp
    lz_wide_decoder.cpp
    member_input_memory.cpp
    wide_bits.cpp
    wide_tables.cpp
  DOS
    crc32_update.cpp
    lz_symbols_portable.cpp
    member_input_stream.cpp
  FULL
    member_decoder.cpp
)
