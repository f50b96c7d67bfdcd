// scenario_files.h -- a scenario's work folder: laying it out before the run, and
// checking the files the run leaves, for both runners.
#pragma once
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "scenario.h"

namespace e2e {

// Where a scenario's '/' separated relative path lies on disk below the work folder.
using PathOnDisk = std::function<std::filesystem::path(const std::string &)>;

struct FileRules {
    PathOnDisk on_disk;
    bool text_with_crlf = false;  // text files end their lines with CR LF on disk
    bool host_checks = false;     // absolute paths are checked
    bool attributes = false;      // stamps and read-only bits are set up and checked
    std::string display_program;  // the tests' display program built for the target
    std::string shown_sfx;        // what @SFX@ and @DIR@ stand for in expected contents
    std::string shown_dir;
};

// The process's file-creation mask, read without changing it.
uint32_t process_umask();
// The host's local time of a DOS date-time.
time_t time_of_stamp(uint32_t stamp);
std::string as_string(const Bytes &bytes);
// LF becomes CR LF.
std::string with_crlf(const std::string &text);

// Writes SFX.EXE (the stub padded to its alignment, then the archive, sealed when
// the scenario says so) and the setup files into work. Read-only setup files are
// made read-only when rules.attributes.
void prepare_work_folder(const Scenario &s, const std::filesystem::path &work, std::string stub, const FileRules &rules);
// Checks the expected files, and with exact_tree that nothing else was written in
// work or beside it in sandbox (gtest expectations).
void check_scenario_files(const Scenario &s, const std::filesystem::path &sandbox, const std::filesystem::path &work,
                          const FileRules &rules);

}  // namespace e2e
