// dosbox_run.cpp -- sessions of DOSBox with a generated configuration and batch file.
#include "dosbox_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host_run.h"
#include "scenario_files.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// The session's root folder becomes C:. A: is a folder inside it, mounted with -t floppy so that
// DOS sees a removable drive.
std::string configuration(const std::string &root, bool diskette)
{
    std::string mounts = "mount c \"" + root + "\"\n";
    if (diskette)
        mounts += "mount a \"" + root + "/" + diskette_folder + "\" -t floppy\n";
    // CALL brings control back after RUN.BAT; without it the EXIT line would not be reached.
    return "[sdl]\noutput=surface\nusescancodes=false\n"
           "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
           "[cpu]\ncore=auto\ncputype=auto\ncycles=max\n"
           "[mixer]\nnosound=true\n"
           "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[midi]\nmpu401=none\nmididevice=none\n"
           "[joystick]\njoysticktype=none\n"
           "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
           "[dos]\nxms=true\nems=false\numb=false\nkeyboardlayout=none\n"
           "[ipx]\nipx=false\n"
           "[autoexec]\n" + mounts + "c:\nCALL \\RUN.BAT\nEXIT\n";
}

// A command-line argument as a batch file line must hold it.
std::string batch_argument(const std::string &arg)
{
    // A percent sign starts a variable or parameter in a batch file, so it is doubled: 50% is
    // written as 50%% and reaches the program as 50%.
    std::string out;
    for (char c : arg) {
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

std::string io_folder(size_t index) { return "J" + std::to_string(index); }

}  // namespace

std::string dosbox_program()
{
    // A DOSBOX variable that is set decides alone: if it names nothing executable, the result is
    // empty and the PATH is not searched.
    if (const char *chosen = std::getenv("DOSBOX"); chosen != nullptr && *chosen != '\0')
        return access(chosen, X_OK) == 0 ? chosen : "";
    if (const char *path = std::getenv("PATH")) {
        std::string dirs = path;
        // For "/usr/bin::/bin" the entries are 0 to 8, an empty one at 9, which is skipped, and 10
        // to 14. The last entry needs no colon after it.
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string candidate = dirs.substr(start, end - start) + "/dosbox";
            if (end > start && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return "";
}

// Runs all jobs in one session and returns one result per job, in the same order. The caller must
// pass error empty, since the check for an unfinished last job looks at it.
std::vector<DosResult> run_dosbox_session(const std::string &root, const std::vector<DosJob> &jobs,
                                          int timeout_seconds, std::string &error)
{
    std::vector<DosResult> results(jobs.size());
    std::string dosbox = dosbox_program();
    if (dosbox.empty()) {
        error = "DOSBox not found (neither $DOSBOX nor dosbox on the PATH can be run)";
        return results;
    }

    std::string batch = "@ECHO OFF\n";
    for (size_t i = 0; i < jobs.size(); ++i) {
        const DosJob &job = jobs[i];
        std::string io = "C:\\IO\\" + io_folder(i);
        fs::create_directories(fs::path(root) / "IO" / io_folder(i));
        write_binary_file((fs::path(root) / "IO" / io_folder(i) / "IN.TXT").string(), job.input);
        // The job's files name C:, so that they hold while another drive is current.
        if (job.drive != 'C')
            batch += std::string(1, job.drive) + ":\n";
        batch += "CD " + job.folder + "\n";
        if (!job.before.empty())
            batch += job.before + " > NUL\n";
        batch += job.program;
        for (const std::string &arg : job.args)
            batch += " " + batch_argument(arg);
        batch += " < " + io + "\\IN.TXT > " + io + "\\OUT.TXT\n";
        // IF ERRORLEVEL n holds for every code of n or more, so exit code 3 creates E1, E2 and E3.
        // This must come before the job's after command, which could change the level.
        for (int level = 1; level <= dos_exit_code_limit; ++level)
            batch += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) + " > " + io + "\\E" +
                     std::to_string(level) + "\n";
        if (!job.after.empty())
            batch += job.after + " > NUL\n";
        // Written last, so its presence shows that the batch got through the whole job.
        batch += "ECHO done > " + io + "\\DONE\n";
        if (job.drive != 'C')
            batch += "C:\n";
    }
    batch += "CD \\\n";
    write_binary_file((fs::path(root) / "RUN.BAT").string(), with_crlf(batch));
    std::string conf = (fs::path(root) / "dosbox.conf").string();
    bool diskette = false;
    for (const DosJob &job : jobs)
        diskette = diskette || job.drive == 'A';
    write_binary_file(conf, configuration(root, diskette));

    // SDL without a display or sound device; -exit ends the session after the batch.
    std::string log = (fs::path(root) / "dosbox.log").string();
    // exec lets timeout take the shell's place. A session killed by it gives status 137, which is
    // 128 + 9 for SIGKILL, and is told apart below from other failures.
    std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec timeout -s KILL " +
                          std::to_string(timeout_seconds) + " '" + dosbox + "' -conf '" + conf +
                          "' -noconsole -exit > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    if (status != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 137
                    ? "the DOSBox session did not end within " + std::to_string(timeout_seconds) + " seconds"
                    : "DOSBox failed (status " + std::to_string(status) + "):\n" + read_text_file(log);
    }

    // Results are collected even after a failure, so jobs that finished before a timeout keep
    // theirs.
    for (size_t i = 0; i < jobs.size(); ++i) {
        fs::path io = fs::path(root) / "IO" / io_folder(i);
        DosResult &result = results[i];
        result.finished = fs::exists(io / "DONE");
        result.output = read_text_file((io / "OUT.TXT").string());
        result.exit_code = 0;
        // The highest marker found wins: E1 to E3 give 3, and no marker leaves 0. Codes above the
        // limit are reported as the limit.
        for (int level = 1; level <= dos_exit_code_limit; ++level)
            if (!read_text_file((io / ("E" + std::to_string(level))).string()).empty())
                result.exit_code = level;
    }
    // DOSBox can exit normally although the batch stopped early. An error already recorded is not
    // overwritten.
    if (error.empty() && !jobs.empty() && !results.back().finished)
        error = "the DOSBox session ended before its last job:\n" + read_text_file(log);
    return results;
}

}  // namespace e2e
