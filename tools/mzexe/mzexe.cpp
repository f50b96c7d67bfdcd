// mzexe.cpp -- turns the linked ELF image of a real-mode program into an MZ EXE, and
// reports its segment figures.
//
//   mzexe ELF EXE [--pack STUB]      write the EXE (packed behind the unpacking stub)
//   mzexe --size [--pack STUB] ELF...  code, data, bss, stack and near heap bytes of
//                                      each program, and its EXE's size
//
// The linker script (src/dos/dos16/dos16.ld) places the code at file offset 0 and the
// data segment on the next paragraph. The EXE needs no relocations: the loader's SS
// (the data paragraph, relocated by DOS) is the data segment, and CS the code one.
// The minimum allocation covers the rest of the 64 KB data segment: bss, near heap
// and stack.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "image_model.h"
#include "image_packer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t pt_load = 1;
constexpr uint32_t sht_symtab = 2;
constexpr uint32_t data_segment_bytes = 0x10000;
constexpr uint32_t header_bytes = 32;

uint16_t get16(const Bytes &b, size_t at) { return uint16_t(b.at(at) | (b.at(at + 1) << 8)); }
uint32_t get32(const Bytes &b, size_t at) { return get16(b, at) | (uint32_t(get16(b, at + 2)) << 16); }
void put16(Bytes &b, size_t at, uint32_t value)
{
    b[at] = uint8_t(value);
    b[at + 1] = uint8_t(value >> 8);
}

struct Program {
    Bytes image;                             // the load image, code then data
    uint32_t entry = 0;
    std::map<std::string, uint32_t> symbols;
    uint32_t symbol(const std::string &name) const
    {
        auto found = symbols.find(name);
        if (found == symbols.end())
            throw std::runtime_error("symbol " + name + " missing from the linked image");
        return found->second;
    }
};

Program read_elf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Bytes elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (elf.size() < 52 || std::memcmp(elf.data(), "\x7F" "ELF", 4) != 0 || elf[4] != 1 || get16(elf, 18) != 3)
        throw std::runtime_error(path + " is not a 32-bit x86 ELF file");
    Program program;
    program.entry = get32(elf, 24);
    uint32_t phoff = get32(elf, 28), shoff = get32(elf, 32);
    uint16_t phentsize = get16(elf, 42), phnum = get16(elf, 44), shentsize = get16(elf, 46), shnum = get16(elf, 48);

    // Loadable segments land at their load (physical) addresses.
    for (uint16_t i = 0; i < phnum; ++i) {
        size_t ph = phoff + size_t(i) * phentsize;
        if (get32(elf, ph) != pt_load)
            continue;
        uint32_t offset = get32(elf, ph + 4), paddr = get32(elf, ph + 12), filesz = get32(elf, ph + 16);
        if (filesz == 0)
            continue;
        if (program.image.size() < paddr + filesz)
            program.image.resize(paddr + filesz, 0);
        std::memcpy(program.image.data() + paddr, elf.data() + offset, filesz);
    }

    for (uint16_t i = 0; i < shnum; ++i) {
        size_t sh = shoff + size_t(i) * shentsize;
        if (get32(elf, sh + 4) != sht_symtab)
            continue;
        uint32_t offset = get32(elf, sh + 16), size = get32(elf, sh + 20), link = get32(elf, sh + 24);
        uint32_t entsize = get32(elf, sh + 36);
        size_t strtab = get32(elf, shoff + size_t(link) * shentsize + 16);
        for (uint32_t at = offset; at + entsize <= offset + size; at += entsize) {
            const char *name = reinterpret_cast<const char *>(elf.data() + strtab + get32(elf, at));
            if (*name != '\0')
                program.symbols[name] = get32(elf, at + 4);
        }
    }
    return program;
}

struct Figures {
    uint32_t code, data, bss, heap, stack, data_load;
};

Figures figures_of(const Program &p)
{
    Figures f;
    f.code = p.symbol("__code_bytes");
    f.data_load = p.symbol("__data_load");
    f.data = p.symbol("__bss_start");
    f.bss = p.symbol("__bss_end") - p.symbol("__bss_start");
    f.heap = p.symbol("__heap_end") - p.symbol("__heap_start");
    f.stack = p.symbol("__stack_top") - p.symbol("__heap_end");
    return f;
}

Bytes make_exe(const Program &p)
{
    Figures f = figures_of(p);
    if (f.data_load % 16 != 0 || f.code > 0x10000)
        throw std::runtime_error("the code segment does not fit the small model");
    Bytes image = p.image;
    if (image.size() < f.data_load)
        image.resize(f.data_load, 0);
    uint32_t file_bytes = header_bytes + uint32_t(image.size());
    uint32_t memory_end = f.data_load + data_segment_bytes;  // end of the data segment
    uint32_t extra_paragraphs = (memory_end - uint32_t(image.size()) + 15) / 16;

    Bytes exe(file_bytes, 0);
    exe[0] = 'M';
    exe[1] = 'Z';
    put16(exe, 2, file_bytes % 512);
    put16(exe, 4, (file_bytes + 511) / 512);
    put16(exe, 6, 0);                      // no relocations
    put16(exe, 8, header_bytes / 16);      // header paragraphs
    put16(exe, 10, extra_paragraphs);      // minimum allocation
    put16(exe, 12, extra_paragraphs);      // maximum: the program keeps no more
    put16(exe, 14, f.data_load / 16);      // SS
    put16(exe, 16, p.symbol("__stack_top"));  // SP
    put16(exe, 20, p.entry);               // IP
    put16(exe, 22, 0);                     // CS
    put16(exe, 24, 0x1C);                  // relocation table (empty)
    std::copy(image.begin(), image.end(), exe.begin() + header_bytes);
    return exe;
}

// The stub's parameter words (unpack_stub.asm), after its two-byte jump.
enum StubParameter : uint32_t {
    stub_image_paragraphs = 2,
    stub_copy_paragraphs = 4,
    stub_packed_start = 6,
    stub_entry_ip = 8,
    stub_entry_cs = 10,
    stub_stack_sp = 12,
    stub_stack_ss = 14,
    stub_parameters_end = 16
};
constexpr uint32_t stub_stack_bytes = 256;  // far more than the stub pushes

// The EXE packed: the stub and the packed load image, which the stub unpacks to the
// load address before it starts the program with the plain EXE's registers. The
// allocation still covers the whole data segment: the copy of the stub and the packed
// image goes past the unpacked image, the stub's probabilities on the paragraph after
// the copy, and all of it must stay clear of the stack at the top, which the stub
// uses as it is.
Bytes pack_exe(const Bytes &plain, Bytes stub)
{
    if (stub.size() < stub_parameters_end || stub[0] != 0xEB)
        throw std::runtime_error("not the unpacking stub");
    Bytes image(plain.begin() + header_bytes, plain.end());
    Bytes packed = mz::pack_image(image);
    if (mz::unpack_image(packed) != image)
        throw std::runtime_error("the packed image does not unpack to itself");
    uint32_t image_paragraphs = (uint32_t(image.size()) + 15) / 16;
    uint32_t copy = uint32_t(stub.size() + packed.size());
    if (copy > image.size())
        throw std::runtime_error("packing would not make the program smaller");
    uint32_t copy_paragraphs = (copy + 15) / 16;
    uint32_t stack_top = get16(plain, 14) * 16u + get16(plain, 16);  // from the load segment
    if ((image_paragraphs + copy_paragraphs) * 16 + mz::model::area_bytes + stub_stack_bytes > stack_top)
        throw std::runtime_error("the unpacking stub's memory would reach the stack");
    put16(stub, stub_image_paragraphs, image_paragraphs);
    put16(stub, stub_copy_paragraphs, copy_paragraphs);
    put16(stub, stub_packed_start, uint32_t(stub.size()));
    put16(stub, stub_entry_ip, get16(plain, 20));
    put16(stub, stub_entry_cs, get16(plain, 22));
    put16(stub, stub_stack_sp, get16(plain, 16));
    put16(stub, stub_stack_ss, get16(plain, 14));
    uint32_t file_bytes = header_bytes + copy;
    // The memory the plain program asks for, past its load image, from the packed one.
    uint32_t memory_paragraphs = image_paragraphs + get16(plain, 10);
    uint32_t extra_paragraphs = memory_paragraphs - copy_paragraphs;
    Bytes exe(plain.begin(), plain.begin() + header_bytes);
    put16(exe, 2, file_bytes % 512);
    put16(exe, 4, (file_bytes + 511) / 512);
    put16(exe, 10, extra_paragraphs);
    put16(exe, 12, extra_paragraphs);
    put16(exe, 20, 0);  // the stub's entry: CS:0
    put16(exe, 22, 0);
    exe.reserve(file_bytes);
    exe.insert(exe.end(), stub.begin(), stub.end());
    exe.insert(exe.end(), packed.begin(), packed.end());
    return exe;
}

Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "--size") {
            int first = 2;
            Bytes stub;
            if (argc >= 5 && std::string(argv[2]) == "--pack") {
                stub = read_file(argv[3]);
                first = 4;
            }
            std::printf("%-12s %8s %8s %8s %8s %10s %8s %8s\n", "program", "code", "data", "bss", "stack", "near heap",
                        "image", "EXE");
            for (int i = first; i < argc; ++i) {
                Program p = read_elf(argv[i]);
                Figures f = figures_of(p);
                std::string name = argv[i];
                name = name.substr(name.find_last_of('/') + 1);
                name = name.substr(0, name.find('.'));
                Bytes exe = make_exe(p);
                size_t plain = exe.size();
                if (!stub.empty())
                    exe = pack_exe(exe, stub);
                std::printf("%-12s %8u %8u %8u %8u %10u %8zu %8zu\n", name.c_str(), f.code, f.data, f.bss, f.stack,
                            f.heap, plain, exe.size());
            }
            return 0;
        }
        if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--pack")) {
            std::cerr << "usage: mzexe ELF EXE [--pack STUB] | mzexe --size [--pack STUB] ELF...\n";
            return 2;
        }
        Bytes exe = make_exe(read_elf(argv[1]));
        if (argc == 5)
            exe = pack_exe(exe, read_file(argv[4]));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(exe.data()), std::streamsize(exe.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "mzexe: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
