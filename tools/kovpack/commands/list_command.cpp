// list_command.cpp -- kovpack list: the members of an archive, a self-extractor of
// any stub or a volume set, read through the core (core_reader).
#include "commands.h"

#include <cstdio>

#include "archive/archive_format.h"
#include "archive/stamp.h"
#include "core_reader.h"
#include "extract/list_fields.h"
#include "volume_walk.h"

namespace kov {

const CommandInfo list_info = {
    "list",
    "FILE",
    "Lists an archive, a self-extractor (of any stub) or a volume set.",
    {{'v', "verbose", nullptr, "also host, attributes, Unix mode, link targets, ratio, flags and comments"}},
    1,
    1,
};

namespace {

std::string stamp_text(uint32_t stamp)
{
    char text[stamp_text_size];
    format_stamp(stamp, text);
    return text;
}

Outcome list(const ParsedCommand &command)
{
    bool verbose = command.has("verbose");
    CoreArchive archive;
    VolumeWalk walk(command.operands[0]);
    while (walk.next(archive)) {
        const ArchiveHeader &main = archive.archive();
        if (walk.number() > 1)
            std::printf("\nvolume %u: %s\n", walk.number(), walk.name().c_str());
        std::printf("archive at offset %lu, created %s, encryption version %u%s%s%s\n", (unsigned long)main.offset,
                    stamp_text(main.created).c_str(), unsigned(main.encryption_version),
                    main.secured() ? ", secured" : "", main.more_volumes() ? ", continues in another volume" : "",
                    main.alternate_names() ? ", short and long names" : "");
        if (verbose && !main.run_words.empty()) {
            std::printf("command after extraction:");
            for (const std::string &word : main.run_words)
                std::printf(" %s", word.c_str());
            std::printf("\n");
        }
        if (verbose && !main.comment.empty())
            std::printf("comment:\n%s%s", main.comment.c_str(), main.comment.back() == '\n' ? "" : "\n");
        if (verbose)
            std::printf("%-32s %10s %10s %5s %6s %4s %-8s %-19s %-8s %4s %4s\n", "name", "original", "compressed",
                        "ratio", "method", "type", "crc", "stamp", "host", "attr", "mode");
        else
            std::printf("%-32s %10s %10s %6s %4s %-8s %-19s\n", "name", "original", "compressed", "method", "type",
                        "crc", "stamp");
        unsigned count = 0;
        MemberHeader member;
        while (archive.next(member)) {
            if (verbose) {
                uint16_t ratio = ratio_permille(int32_t(member.compressed_size), int32_t(member.original_size));
                char attributes[5] = "    ";
                if (dos_like_host(member.host_os))
                    attribute_string(member.file_attributes, attributes);
                // The Unix mode, or "link" with the target after the line's fields.
                char mode[8] = "    ";
                if (member.is_link)
                    std::snprintf(mode, sizeof mode, "link");
                else if (member.has_mode)
                    std::snprintf(mode, sizeof mode, "%04o", unsigned(member.mode));
                std::printf("%-32s %10lu %10lu %u.%03u %6u %4u %08lX %s %-8s %4s %4s%s%s%s\n", member.name.c_str(),
                            (unsigned long)member.original_size, (unsigned long)member.compressed_size,
                            unsigned(ratio / 1000), unsigned(ratio % 1000), unsigned(member.method),
                            unsigned(member.file_type), (unsigned long)member.file_crc,
                            stamp_text(member.stamp).c_str(), host_os_name(member.host_os), attributes, mode,
                            member.garbled() ? " garbled" : "", member.is_link ? " -> " : "",
                            member.link_target.c_str());
                if (member.name != member.short_name)
                    std::printf("  short name %s\n", member.short_name.c_str());
                if (!member.comment.empty())
                    std::printf("  comment: %s\n", member.comment.c_str());
            } else {
                std::printf("%-32s %10lu %10lu %6u %4u %08lX %s%s\n", member.name.c_str(),
                            (unsigned long)member.original_size, (unsigned long)member.compressed_size,
                            unsigned(member.method), unsigned(member.file_type), (unsigned long)member.file_crc,
                            stamp_text(member.stamp).c_str(), member.garbled() ? " garbled" : "");
            }
            if (member.continuation())
                std::printf("  continued at position %lu\n", (unsigned long)member.extended_position);
            if (member.continues())
                std::printf("  continues in the next volume\n");
            archive.skip();
            ++count;
        }
        std::printf("%u member(s)\n", count);
    }
    return Outcome::done;
}

}  // namespace

Outcome run_list(const ParsedCommand &command) { return list(command); }

}  // namespace kov
