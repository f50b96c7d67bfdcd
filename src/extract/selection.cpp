// selection.cpp -- member selection by DOS wildcards, and relative target names.
#include "extract/selection.h"

#include "archive/current_header.h"
#include "dos/file_services.h"
#include "dos/text.h"
#include "extract/names.h"
#include "full/options.h"

namespace full {

// Selects the current member by testing the name in name_buffer against the stored patterns in
// order, stopping at the first match, and prepares target names. How much of the path counts
// depends on match_pathname and on whether the pattern has a directory part. A pattern without one
// matches the last name part in any folder, unless match_pathname is 1, when it reaches only
// members without a folder.
uint16_t select_member()
{
    char pattern[pattern_size];
    uint16_t name_dir = split_path(name_buffer, nullptr, nullptr);
    for (uint16_t i = 0; i < name_store.count; ++i) {
        load_pattern(i, pattern);
        uint16_t pattern_dir = split_path(pattern, nullptr, nullptr);
        bool selected;
        if (options.match_pathname == 2) {
            // Whole subtrees by their first folder below the pattern's folder.
            if (strlen(name_buffer) < pattern_dir ||
                !text_prefix_equal_ignore_case(pattern, name_buffer, pattern_dir))
                continue;
            char component[name_size];
            uint16_t length = 0;
            // Pattern DIR\S* and member DIR\SUB\A.TXT give the component SUB, which S* matches, so
            // everything below DIR\SUB is selected.
            for (const char *p = name_buffer + pattern_dir; *p != '\0' && *p != '\\'; ++p)
                component[length++] = *p;
            component[length] = '\0';
            selected = wildcard_match(component, pattern + pattern_dir);
        } else if (options.match_pathname == 1 || pattern_dir > 0) {
            selected = pattern_dir == name_dir && text_prefix_equal_ignore_case(pattern, name_buffer, name_dir) &&
                       wildcard_match(name_buffer + name_dir, pattern + pattern_dir);
        } else {
            selected = wildcard_match(name_buffer + name_dir, pattern);
        }
        if (selected)
            return (uint16_t)(i + 1u);
    }
    return 0;
}

void make_target_name(char *out, uint16_t size, const char *name)
{
    strip_path_prefix(name, out, size);
    upcase_name(out);
}

}  // namespace full
