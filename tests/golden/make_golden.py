#!/usr/bin/env python3
"""make_golden.py -- writes the golden streams of methods 1-3 into this folder.

Each stream is assembled here bit by bit from the block layout and the canonical
codes, by code written for the purpose and sharing nothing with kovpack's encoder,
so that the decoder is checked against more than our own writer. golden.tsv lists
every stream with what decoding it must give:

    name  method  original_size  crc32  verdict  reports

verdict "ok": the stream decodes to original_size bytes whose CRC-32 is crc32 and
consumes all its bytes; "bad_table": decoding stops at a code that cannot be built
(the bytes written before it do not matter); "bad_data": it decodes without a bad
table, but not to data with that CRC-32 (crc32 is the one the header would claim).
reports lists the byte counts the decoder reports progress with as each full window
of 26624 bytes is written ("-" for none): a match that crosses the window's end
counts whole.

Run it with python3 from anywhere; it rewrites the .bin files and golden.tsv.
"""
import os
import random
import zlib

FOLDER = os.path.dirname(os.path.abspath(__file__))
WINDOW = 26624


class Bits:
    """Bits written most significant first, as the decoder takes them."""

    def __init__(self):
        self.bits = []

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def data(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8] + [0] * (8 - len(self.bits[i:i + 8]))
            out.append(int(''.join(map(str, chunk)), 2))
        return bytes(out)


def canonical_codes(lengths):
    """symbol -> (code, length): shorter codes first, equal lengths by symbol."""
    codes, code = {}, 0
    for length in range(1, 17):
        for symbol, l in enumerate(lengths):
            if l == length:
                codes[symbol] = (code, length)
                code += 1
        code <<= 1
    return codes


def lengths_of(counts):
    """Code lengths of a complete prefix code for the symbols with a count, from
    their frequencies (Huffman's construction, capped at 16 by rebalancing)."""
    import heapq
    used = [s for s, c in enumerate(counts) if c]
    lengths = [0] * len(counts)
    if len(used) == 1:
        raise ValueError("one symbol: use the single form")
    heap = [(counts[s], i, [s]) for i, s in enumerate(used)]
    heapq.heapify(heap)
    tick = len(heap)
    while len(heap) > 1:
        a, _, sa = heapq.heappop(heap)
        b, _, sb = heapq.heappop(heap)
        for s in sa + sb:
            lengths[s] += 1
        heapq.heappush(heap, (a + b, tick, sa + sb))
        tick += 1
    while max(lengths) > 16:  # rare here: squeeze the deepest pair up
        deepest = max(lengths)
        a = lengths.index(deepest)
        lengths[a] -= 1
        b = next(s for s in used if lengths[s] == deepest)
        lengths[b] -= 1
        c = next(s for s in sorted(used, key=lambda s: lengths[s]) if lengths[s] < deepest - 1)
        lengths[c] += 1
    return lengths


def put_small_lengths(bits, lengths, special_index=None, count=None):
    """A small code's length list: count, then 3-bit lengths (7 and up as 111, one 1
    per step above 7, then 0); after the special index's length, 2 bits of zeros."""
    n = count if count is not None else max(i + 1 for i, l in enumerate(lengths) if l) if any(lengths) else 0
    bits.put(n, 5)
    i = 0
    while i < n:
        l = lengths[i]
        if l < 7:
            bits.put(l, 3)
        else:
            bits.put(7, 3)
            bits.put((1 << (l - 7)) - 1, l - 7)
            bits.put(0, 1)
        i += 1
        if special_index is not None and i == special_index:
            zeros = 0
            while zeros < 3 and i + zeros < n and lengths[i + zeros] == 0:
                zeros += 1
            bits.put(zeros, 2)
            i += zeros


def put_single(bits, symbol, count_bits):
    bits.put(0, count_bits)
    bits.put(symbol, count_bits)


def main_length_symbols(lengths):
    """The main lengths as code-length symbols: 0 one zero, 1 3-18 zeros (4 bits),
    2 20-531 zeros (9 bits), 3-18 a length of 1-16."""
    n = max(i + 1 for i, l in enumerate(lengths) if l)
    out, i = [], 0
    while i < n:
        if lengths[i]:
            out.append((lengths[i] + 2, None))
            i += 1
            continue
        run = 0
        while i + run < n and lengths[i + run] == 0:
            run += 1
        if run >= 20:
            take = min(run, 531)
            out.append((2, (take - 20, 9)))
        elif run >= 3:
            take = min(run, 18)
            out.append((1, (take - 3, 4)))
        else:
            take = 1
            out.append((0, None))
        i += take
    return n, out


class Block:
    """One block: its symbols as (main symbol, distance code, extra bits value)."""

    def __init__(self, symbols, count=None):
        self.symbols = symbols
        self.count = count if count is not None else len(symbols)


def write_block(bits, block, main_lengths=None, distance_lengths=None):
    main_counts = [0] * 510
    distance_counts = [0] * 17
    for s, k, _ in block.symbols:
        main_counts[s] += 1
        if s >= 256:
            distance_counts[k] += 1
    bits.put(block.count & 0xFFFF, 16)
    used_main = [s for s, c in enumerate(main_counts) if c]
    if main_lengths is None and len(used_main) == 1:
        # One main symbol: the single form, coded in no bits (the code-length code,
        # read all the same, is a single symbol too).
        put_single(bits, 0, 5)
        put_single(bits, used_main[0], 9)
        write_distances_and_symbols(bits, block, {used_main[0]: (0, 0)}, distance_counts, distance_lengths)
        return
    main_lengths = main_lengths or lengths_of(main_counts)
    n, code_symbols = main_length_symbols(main_lengths)
    length_counts = [0] * 19
    for c, _ in code_symbols:
        length_counts[c] += 1
    length_lengths = lengths_of(length_counts) if sum(1 for c in length_counts if c) > 1 else None
    if length_lengths is None:
        only = next(c for c, x in enumerate(length_counts) if x)
        put_single(bits, only, 5)
        length_codes = {only: (0, 0)}
    else:
        put_small_lengths(bits, length_lengths, special_index=3)
        length_codes = canonical_codes(length_lengths)
    bits.put(n, 9)
    for c, extra in code_symbols:
        code, l = length_codes[c]
        bits.put(code, l)
        if extra:
            bits.put(*extra)
    write_distances_and_symbols(bits, block, canonical_codes(main_lengths), distance_counts, distance_lengths)


def write_distances_and_symbols(bits, block, main_codes, distance_counts, distance_lengths):
    used_distances = [k for k, c in enumerate(distance_counts) if c]
    if distance_lengths is None and len(used_distances) > 1:
        distance_lengths = lengths_of(distance_counts)
    if distance_lengths is None:
        put_single(bits, used_distances[0] if used_distances else 0, 5)
        distance_codes = {k: (0, 0) for k in range(17)}
    else:
        put_small_lengths(bits, distance_lengths)
        distance_codes = canonical_codes(distance_lengths)
    for s, k, extra in block.symbols:
        code, l = main_codes[s]
        bits.put(code, l)
        if s >= 256:
            code, l = distance_codes[k]
            bits.put(code, l)
            if k > 1:
                bits.put(extra, k - 1)


def tokens_of(data, seed):
    """Literals and matches covering data, found by a plain search of the window;
    each match as (symbol, distance code, extra) with the decoder's meanings."""
    rng = random.Random(seed)
    out, i = [], 0
    while i < len(data):
        best_len, best_back = 0, 0
        for back in rng.sample(range(1, min(i, WINDOW) + 1), min(i, 48)) if i else []:
            l = 0
            while l < 256 and i + l < len(data) and data[i + l] == data[i + l - back]:
                l += 1
            if l > best_len:
                best_len, best_back = l, back
        if best_len >= 3:
            v = best_back - 1
            k = 0 if v == 0 else v.bit_length()
            extra = v - (1 << (k - 1)) if k > 1 else 0
            out.append((best_len + 253, k, extra))
            i += best_len
        else:
            out.append((data[i], 0, 0))
            i += 1
    return out


def blocks_of(tokens, sizes):
    blocks, at = [], 0
    for size in sizes:
        blocks.append(Block(tokens[at:at + size]))
        at += size
    if at < len(tokens):
        blocks.append(Block(tokens[at:]))
    return blocks


def window_reports(blocks):
    """The progress reports at each full window: the bytes decoded by then, the
    whole current match included."""
    reports, done, filled = [], 0, 0
    for block in blocks:
        for s, _, _ in block.symbols:
            after = done + (1 if s < 256 else s - 253)
            for _ in range(after - done):
                filled += 1
                if filled == WINDOW:
                    reports.append(after)
                    filled = 0
            done = after
    return reports


def stream(blocks, **lengths):
    bits = Bits()
    for block in blocks:
        write_block(bits, block, **lengths)
    return bits.data()


def text(size, seed):
    rng = random.Random(seed)
    words = [b"window", b"match", b"literal", b"block", b"code", b"length", b"distance", b"the", b"of", b"\n"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def noise(size, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(size))


def main():
    entries = []

    def add(name, data, original, crc, verdict, method=1, reports=()):
        with open(os.path.join(FOLDER, name + ".bin"), "wb") as f:
            f.write(data)
        entries.append((name, method, original, crc, verdict, reports))

    def good(name, content, blocks, method=1, **lengths):
        add(name, stream(blocks, **lengths), len(content), zlib.crc32(content), "ok", method, window_reports(blocks))

    # Every main symbol the literal 65, coded in no bits (the single forms).
    bits = Bits()
    bits.put(1000, 16)
    put_single(bits, 3, 5)  # the code-length code: symbol 3 only
    put_single(bits, 65, 9)  # the main code: 65 only
    put_single(bits, 0, 5)  # the distance code
    add("single_literal", bits.data(), 1000, zlib.crc32(b"A" * 1000), "ok")

    # A literal, then a match one byte back (v = 0) of length 10: eleven bytes.
    block = Block([(66, 0, 0), (10 + 253, 0, 0), (67, 0, 0)])
    good("repeat_one_byte", b"B" * 11 + b"C", [block])

    # Text over several windows, in blocks of 1 symbol, of 65536 symbols (count 0)
    # and in between: matches cross the window's end and reach far back.
    content = text(100000, 1)
    tokens = tokens_of(content, 2)
    good("text_three_windows", content, blocks_of(tokens, [1, 2000, 5000]))
    for method in (2, 3):
        good("text_method_%d" % method, content, blocks_of(tokens, [7000]), method)

    # Bytes that do not repeat: 256 literals of one block of near-equal lengths.
    content = noise(30000, 3)
    good("noise_literals", content, [Block([(b, 0, 0) for b in content])])

    # A code with lengths of 16 bits (trees below the 12-bit table) and zero runs
    # of every form in the main lengths.
    symbols = [(s, 0, 0) for s in (0, 1, 2, 250, 255)]
    lengths = [0] * 510
    for s, l in zip((0, 1, 2, 250, 255), (1, 2, 3, 4, 4)):
        lengths[s] = l
    content = bytes(s for s, _, _ in symbols)
    good("zero_runs", content, [Block(symbols)], main_lengths=lengths)
    deep = [0] * 510
    for s in range(16):
        deep[s] = s + 1
    deep[16] = 16  # 1/2 + 1/4 + ... + 2 * 1/65536: complete
    content = bytes(range(17)) * 3
    good("sixteen_bit_codes", content, [Block([(b, 0, 0) for b in content])], main_lengths=deep)

    # A block of 65536 symbols: its count field is 0.
    content = text(70000, 4)
    tokens = [(b, 0, 0) for b in content]
    blocks = [Block(tokens[:65536], count=0), Block(tokens[65536:])]
    add("count_of_65536", stream(blocks), len(content), zlib.crc32(content), "ok", 1, window_reports(blocks))

    # Streams whose trailing zero bytes are left off, as an encoder may: the last
    # block's header lies partly in the zero fill, within the reader's look-ahead...
    bits = Bits()
    write_block(bits, Block([(65, 0, 0)] * 10))
    write_block(bits, Block([(0, 0, 0)]))  # count 1, then single forms of symbol 0: zeros
    add("last_header_in_zero_fill", bits.data().rstrip(b"\0"), 11, zlib.crc32(b"A" * 10 + b"\0"), "ok")
    # ... or all of it, from the very end of the data: a block of 65536 zero bytes in
    # no bits at all, after a block that ends on a byte boundary with a 1 bit.
    for n in range(8, 16):
        first = Block([(65, 0, 0)] * (n - 1) + [(66, 0, 0)])
        bits = Bits()
        write_block(bits, first)
        if len(bits.bits) % 8 == 0:
            break
    zeros = Block([(0, 0, 0)] * 65536, count=0)
    write_block(bits, zeros)
    content = b"A" * (n - 1) + b"B" + bytes(65536)
    data = bits.data().rstrip(b"\0")
    assert len(data) * 8 == len(bits.bits) - 54
    add("last_block_past_data_end", data, len(content), zlib.crc32(content), "ok", 1, window_reports([first, zeros]))

    # ---- damaged streams ----
    def bad(name, build, original=100, verdict="bad_table"):
        bits = Bits()
        build(bits)
        add(name, bits.data(), original, 0x12345678, verdict)

    def header_then(small):
        def build(bits):
            bits.put(10, 16)
            small(bits)
        return build

    # A code-length code with one length 1: half the code space.
    bad("incomplete_length_code", header_then(lambda b: put_small_lengths(b, [1] + [0] * 18, 3)))
    # Three lengths 1: over-subscribed.
    bad("oversubscribed_length_code", header_then(lambda b: put_small_lengths(b, [1, 1, 1] + [0] * 16, 3)))
    # A count of 25 in a list of 19.
    bad("count_above_symbols", header_then(lambda b: (b.put(25, 5), b.put(0, 75))))
    # A main code of the single symbol 510, past the last one.
    bad("single_symbol_out_of_range", header_then(lambda b: (put_single(b, 3, 5), put_single(b, 510, 9))))

    def zero_run_past_end(b):
        lengths = [0] * 19
        lengths[2], lengths[3] = 1, 1  # symbols 2 (20-531 zeros) and 3 (length 1)
        put_small_lengths(b, lengths, 3)
        b.put(510, 9)
        b.put(0, 1)  # symbol 2: 20 + 511 zeros, past 510
        b.put(511, 9)
    bad("zero_run_past_510", header_then(zero_run_past_end))

    # A good stream cut short: once its block is used up, the next block would begin
    # past the end of the data, where only the zero fill is: damaged.
    content = text(5000, 5)
    whole = stream(blocks_of(tokens_of(content, 6), [10000]))
    add("truncated", whole[:len(whole) // 2], len(content), zlib.crc32(content), "bad_table")

    # A few bytes that declare 2 GB: the zero fill after them gives one block of
    # 65536 zeros at most (its header begins inside the last byte), then decoding
    # stops at the next header, past the data.
    bits = Bits()
    written = [Block([(65, 0, 0)] * 1000), Block([(0, 0, 0)] * 65536, count=0)]
    write_block(bits, written[0])
    add("declared_size_past_data", bits.data(), 0x7FFFFFFF, 0x12345678, "bad_table", 1, window_reports(written))

    # A match that reaches past the window: kept inside it, and the data is wrong.
    bits = Bits()
    write_block(bits, Block([(65, 0, 0), (3 + 253, 16, 40000 - 32768)]))
    add("distance_past_window", bits.data(), 4, zlib.crc32(b"AAAA"), "bad_data")

    with open(os.path.join(FOLDER, "golden.tsv"), "w") as f:
        f.write("# name\tmethod\toriginal_size\tcrc32\tverdict\treports (written by make_golden.py)\n")
        for name, method, original, crc, verdict, reports in entries:
            f.write("%s\t%d\t%d\t%08X\t%s\t%s\n" % (name, method, original, crc & 0xFFFFFFFF, verdict,
                                                    ",".join(map(str, reports)) or "-"))


if __name__ == "__main__":
    main()
