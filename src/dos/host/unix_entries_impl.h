// unix_entries_impl.h (host) -- modes on the files, links and folder modes at the
// end of the run.
#pragma once

void set_member_mode(bool has_mode, uint16_t mode);
bool defer_link(const char *path, const char *target);
void make_deferred_entries(void (*link_not_made)(const char *path));
