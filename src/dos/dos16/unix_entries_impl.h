// unix_entries_impl.h (DOS) -- no member has a mode or is a link, and nothing waits
// for the end.
#pragma once

inline void set_member_mode(bool, uint16_t) {}
inline bool defer_link(const char *, const char *) { return false; }
inline void make_deferred_entries(void (*)(const char *)) {}
