// file_policy.h -- what happens to a member whose target exists (or whose folders
// do not), and the dialogue that gives a member another name.
#pragma once
#include <stdint.h>

namespace full {

enum PolicyResult : int8_t {
    policy_extract = 0,
    policy_skip = 1,        // skip the member, no error
    policy_skip_error = 2,  // skip the member and count an error
    policy_declined = -1    // the user declined to overwrite or append
};

PolicyResult existing_file_policy(const char *target);
// True with a new target in the buffer (512 bytes) that passed the policy; false
// when the member was skipped (reported, its data skipped, an error counted).
bool new_filename_dialogue(char *target);
// True when every folder of the path exists or was made; false when the user
// declined or a folder could not be made.
bool make_directories(const char *path, bool assume, uint8_t file_type);

}  // namespace full
