// unix_entries_impl.h (DOS) -- no member is a link, and nothing waits for the end.
#pragma once

inline const char *member_link_target() { return nullptr; }
inline bool defer_link(const char *, const char *) { return false; }
inline void make_deferred_entries(void (*)(const char *)) {}
