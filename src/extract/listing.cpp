// listing.cpp -- member lines, headings and totals of the list commands.
#include "extract/listing.h"

#include "archive/archive_driver.h"
#include "archive/current_header.h"
#include "archive/stamp.h"
#include "console/comment_display.h"
#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "dos/text.h"
#include "extract/display_name.h"
#include "extract/list_fields.h"
#include "full/options.h"
#include "full/run_state.h"
#include "run/memory.h"

namespace full {

namespace {

// Marker characters, each a (false, true) pair: date at 0, file type at 2 + type,
// path at 7, garbled at 9, next volume at 11, earlier volume at 13, backup at 15.
const char markers[] = " +BT?DV + G V X *";

char marker(uint8_t position, bool condition) { return markers[position + (condition ? 1 : 0)]; }

char type_marker(uint8_t file_type) { return file_type <= type_volume_label ? markers[2 + file_type] : 'D'; }

}  // namespace

void print_list_header()
{
    if (options.verbose)
        print_text("Sequence/Pathname/Comment\nRev Host OS  ");
    else
        print_text("Filename     ");
    print_text("  Original Compressed Ratio DateTime modified CRC-32   AttrBTPMGVX\n"
               "------------ ---------- ---------- ----- ----------------- -------- -----------\n");
}

void print_totals_line(uint32_t files, int32_t original, int32_t compressed)
{
    uint16_t ratio = ratio_permille(compressed, original);
    print("%5ld files  %10ld %10ld %u.%03u %s%s\n", (int32_t)files, original, compressed, ratio / 1000u, ratio % 1000u, "", "");
}

bool list_member(ArchivePass &pass)
{
    if (options.only_new) {
        uint16_t size = (uint16_t)(target_directory_size + name_size);
        char *path = static_cast<char *>(alloc_near(size));
        text_copy(path, options.target_directory, size);
        text_append(path, name_buffer, size);
        bool exists = file_exists(path);
        near_release(path);
        if (exists)
            return false;
    }
    if (pass.files_processed == 0)
        print_list_header();
    uint16_t ratio = ratio_permille(header.compressed_size, header.original_size);
    pass.sum_original = wrap_add(pass.sum_original, header.original_size);
    pass.sum_compressed = wrap_add(pass.sum_compressed, header.compressed_size);
    if (options.check_disk_space && run.cluster_size > 0) {
        uint32_t size = (uint32_t)header.original_size;
        pass.disk_needed += (size + run.cluster_size - 1u) / run.cluster_size * run.cluster_size;
    }
    char date[stamp_text_size];
    format_stamp(header.stamp, date);
    char attributes[5];
    if (dos_like_host(header.host_os))
        attribute_string(header.file_attributes, attributes);
    else
        text_copy(attributes, "    ", sizeof attributes);

    if (options.verbose) {
        print("%03ld) ", (int32_t)pass.member_index);
        print_name("%s\n", name_buffer);
        if (far_get8(comment_buffer, 0) != 0)
            show_comment(comment_buffer);
        print("%2d  %-8s ", header.archiver_version, host_os_name(header.host_os));
    } else {
        const char *name_part = name_buffer + header.entry_name_position;
        print_name(strlen(name_part) <= 12 ? "%-12s " : "%-12s \n             ", name_part);
    }
    uint8_t flags = header.flags;
    print("%10ld %10ld %u.%03u%c%s %08lX %4s%c%c%c%u%c%c%c", header.original_size, header.compressed_size,
          ratio / 1000u, ratio % 1000u, marker(0, date[0] != '1'), date + 2, header.file_crc, attributes,
          marker(15, flags & flag_backup), type_marker(header.file_type), marker(7, header.entry_name_position > 0),
          (unsigned)header.method, marker(9, flags & flag_garbled), marker(11, flags & flag_volume),
          marker(13, flags & flag_extended_position));
    print_char('\n');
    return true;
}

}  // namespace full
