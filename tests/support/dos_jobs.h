// dos_jobs.h -- jobs for a DOS session: the batch file that runs them in turn and
// the results it leaves, shared by the DOSBox and the FreeDOS runners.
//
// Every job starts in its own folder, with standard input and output redirected to
// files kept under C:\IO. Neither shell can show %ERRORLEVEL%, so the exit code is
// recorded by a chain of IF ERRORLEVEL lines, one file per level (a shell may open
// each redirection before it tests the IF: a level that was reached is the one
// whose file is not empty).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct DosJob {
    std::string folder;  // DOS folder to run in, from the root (e.g. "\\S012\\RUN")
    std::string program; // the program's name in that folder (e.g. "SFX.EXE")
    std::vector<std::string> args;
    std::string input;   // standard input, written as it is
    char drive = 'C';    // another letter: folder lies below root's diskette_folder, the session's diskette
    // Commands run in the job's folder just before and just after it (after its
    // exit code is taken), their output not kept; empty: none.
    std::string before;
    std::string after;
    bool input_from_nul = false;  // standard input is the NUL device instead
};

// The folder of a session's root that DOS sees as the diskette drive.
inline const std::string diskette_folder = "FLOPPY";

struct DosResult {
    bool finished = false;  // the job ran to its end in the session
    int exit_code = -1;     // 0 to 15, or 16 for "16 or above"
    std::string output;     // standard output as written
};

constexpr int dos_exit_code_limit = 16;

// Writes each job's standard input below root/IO and returns the batch file (CR LF
// lines) that runs the jobs from C:\ in turn.
std::string write_job_batch(const std::filesystem::path &root, const std::vector<DosJob> &jobs);
// What the batch left below root/IO for each job.
std::vector<DosResult> read_job_results(const std::filesystem::path &root, size_t count);
// True when some job runs on the diskette.
bool any_diskette_job(const std::vector<DosJob> &jobs);

}  // namespace e2e
