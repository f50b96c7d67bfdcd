// dosbox_run.h -- running DOS programs in a headless DOSBox, many per session.
//
// One session mounts a host folder as drive C: (and, for jobs on a diskette, its
// FLOPPY folder as the floppy drive A:) and runs a batch file there that
// starts every job in turn, each in its own folder, with standard input and output
// redirected to files kept under C:\IO. The DOSBox shell cannot show %ERRORLEVEL%,
// so the exit code is recorded by a chain of IF ERRORLEVEL lines, one file per
// level (the shell opens each redirection before it tests the IF: a level that was
// reached is the one whose file is not empty).
#pragma once
#include <string>
#include <vector>

namespace e2e {

struct DosJob {
    std::string folder;  // DOS folder to run in, from the root (e.g. "\\S012\\RUN")
    std::string program; // the program's name in that folder (e.g. "SFX.EXE")
    std::vector<std::string> args;
    std::string input;   // standard input, written as it is
    char drive = 'C';    // 'A': folder lies below root's diskette_folder, mounted as a floppy
    // Commands run in the job's folder just before and just after it (after its
    // exit code is taken), their output not kept; empty: none.
    std::string before;
    std::string after;
};

// The folder of a session's root that DOS sees as the diskette drive A:.
inline const std::string diskette_folder = "FLOPPY";

struct DosResult {
    bool finished = false;  // the job ran to its end in the session
    int exit_code = -1;     // 0 to 15, or 16 for "16 or above"
    std::string output;     // standard output as written
};

constexpr int dos_exit_code_limit = 16;

// The DOSBox program to run: $DOSBOX, or dosbox on the PATH; empty when none.
std::string dosbox_program();
// Runs jobs in one DOSBox session with C: mounted on root (a host folder that
// already holds the jobs' folders). error receives what went wrong with the session
// itself (DOSBox missing, failing to start, timing out).
std::vector<DosResult> run_dosbox_session(const std::string &root, const std::vector<DosJob> &jobs,
                                          int timeout_seconds, std::string &error);

}  // namespace e2e
