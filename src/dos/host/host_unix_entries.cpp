// host_unix_entries.cpp -- the links and folder modes of the members, kept in
// archive order and made once every member file is written.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "dos/host/host_backend.h"
#include "dos/unix_entries.h"

namespace {

struct Entry {
    Entry *next;
    bool is_link;
    uint16_t mode;  // a folder's
    char text[1];   // the path, its zero, then a link's target and its zero
};

Entry *first_entry;
Entry *last_entry;

Entry *remember(const char *path, const char *target)
{
    size_t path_length = strlen(path), target_length = strlen(target);
    Entry *entry = static_cast<Entry *>(malloc(sizeof(Entry) + path_length + target_length + 2));
    if (entry == nullptr)
        return nullptr;
    entry->next = nullptr;
    memcpy(entry->text, path, path_length + 1);
    memcpy(entry->text + path_length + 1, target, target_length + 1);
    if (last_entry != nullptr)
        last_entry->next = entry;
    else
        first_entry = entry;
    last_entry = entry;
    return entry;
}

}  // namespace

mode_t host_umask()
{
    static mode_t mask = [] {
        mode_t value = umask(0);
        umask(value);
        return value;
    }();
    return mask;
}

bool defer_link(const char *path, const char *target)
{
    Entry *entry = remember(path, target);
    if (entry != nullptr)
        entry->is_link = true;
    return entry != nullptr;
}

void defer_folder_mode(const char *path, uint16_t mode)
{
    Entry *entry = remember(path, "");
    if (entry == nullptr)
        return;  // the folder keeps the mode it was made with
    entry->is_link = false;
    entry->mode = mode;
}

void make_deferred_entries(void (*link_not_made)(const char *path))
{
    // Links first: a folder's final mode may forbid making anything in it.
    for (Entry *entry = first_entry; entry != nullptr; entry = entry->next)
        if (entry->is_link && !make_link(entry->text, entry->text + strlen(entry->text) + 1))
            link_not_made(entry->text);
    for (Entry *entry = first_entry; entry != nullptr; entry = entry->next)
        if (!entry->is_link)
            set_folder_mode(entry->text, entry->mode);
    while (first_entry != nullptr) {
        Entry *next = first_entry->next;
        free(first_entry);
        first_entry = next;
    }
    last_entry = nullptr;
}
