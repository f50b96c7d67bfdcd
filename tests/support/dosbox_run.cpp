// dosbox_run.cpp -- sessions of DOSBox with a generated configuration and batch file.
#include "dosbox_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host_run.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

std::string configuration(const std::string &root, bool diskette)
{
    // The diskette folder lies inside root, so its files can be reached through C:\FLOPPY as well
    // as through A:.
    std::string mounts = "mount c \"" + root + "\"\n";
    if (diskette)
        mounts += "mount a \"" + root + "/" + diskette_folder + "\" -t floppy\n";
    // The mounts have to come before "c:". CALL makes the batch file return to the autoexec
    // section, so that EXIT is reached.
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

}  // namespace

std::string dosbox_program()
{
    // A $DOSBOX that is set and not empty decides alone: if it cannot be executed the result is
    // empty, and the PATH is not searched.
    if (const char *chosen = std::getenv("DOSBOX"); chosen != nullptr && *chosen != '\0')
        return access(chosen, X_OK) == 0 ? chosen : "";
    if (const char *path = std::getenv("PATH")) {
        std::string dirs = path;
        // Directories are tried in PATH order and empty entries are passed over:
        // "/usr/bin::/opt/bin" tries /usr/bin/dosbox, then /opt/bin/dosbox.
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

std::vector<DosResult> run_dosbox_session(const std::string &root, const std::vector<DosJob> &jobs,
                                          int timeout_seconds, std::string &error)
{
    // Sized before anything can fail, so that an early return still gives one unfinished result
    // per job, as callers that index by job need.
    std::vector<DosResult> results(jobs.size());
    std::string dosbox = dosbox_program();
    if (dosbox.empty()) {
        error = "DOSBox not found (neither $DOSBOX nor dosbox on the PATH can be run)";
        return results;
    }

    // write_job_batch also creates the IO folders and the input files, so this has to come before
    // DOSBox starts.
    write_binary_file((fs::path(root) / "RUN.BAT").string(), write_job_batch(root, jobs));
    std::string conf = (fs::path(root) / "dosbox.conf").string();
    write_binary_file(conf, configuration(root, any_diskette_job(jobs)));

    // SDL without a display or sound device; -exit ends the session after the batch.
    std::string log = (fs::path(root) / "dosbox.log").string();
    // exec puts timeout in the place of the shell that std::system starts. Both output streams go
    // to the log, which the error texts below quote.
    std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec timeout -s KILL " +
                          std::to_string(timeout_seconds) + " '" + dosbox + "' -conf '" + conf +
                          "' -noconsole -exit > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    if (status != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 137
                    ? "the DOSBox session did not end within " + std::to_string(timeout_seconds) + " seconds"
                    : "DOSBox failed (status " + std::to_string(status) + "):\n" + read_text_file(log);
    }

    // Read after a failed session too, so that jobs finished before the failure keep their
    // results.
    results = read_job_results(root, jobs.size());
    // Jobs run in order, so a last job without DONE means an early end even when DOSBox returned
    // 0. An error already set is kept.
    if (error.empty() && !jobs.empty() && !results.back().finished)
        error = "the DOSBox session ended before its last job:\n" + read_text_file(log);
    return results;
}

}  // namespace e2e
