// unix_entries_impl.h (host) -- links and folder modes wait for the end of the run.
#pragma once

#include "archive/extended_records.h"

inline const char *member_link_target() { return current_records.is_link ? current_records.link_target : nullptr; }
bool defer_link(const char *path, const char *target);
void make_deferred_entries(void (*link_not_made)(const char *path));
