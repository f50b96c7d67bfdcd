// host_backend.h -- what the host backend's files share among themselves.
#pragma once
#include <stdint.h>
#include <sys/types.h>

// A duplicate of the standard output the program started with; "CON" falls back
// to it where there is no terminal.
extern int host_original_stdout;

void host_start_runtime();
// Standard output is written at once on a terminal and buffered elsewhere.
void host_update_output_mode();

// The longest host path the backend handles, its zero included.
constexpr size_t host_path_size = 1100;
// The DOS path with '\' made '/' in host_path (host_path_size bytes), cut to fit.
void map_separators(const char *dos_path, char *host_path);

// The process's umask, which every stored Unix mode passes through.
mode_t host_umask();
// A folder member's stored mode, given at the end of the run (unix_entries.h).
void defer_folder_mode(const char *path, uint16_t mode);
// A symbolic link at a member's path (its folders opened without following links):
// it replaces a regular file or a link standing there, never anything else; false
// when it cannot.
bool make_link(const char *path, const char *target);
// Gives the folder at path (never a link) the mode, less the umask; false when it cannot.
bool set_folder_mode(const char *path, uint16_t mode);
