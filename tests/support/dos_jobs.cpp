// dos_jobs.cpp -- the batch file of a DOS session and the results it leaves.
#include "dos_jobs.h"

#include "host_run.h"
#include "scenario_files.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// A command-line argument as a batch file line must hold it.
std::string batch_argument(const std::string &arg)
{
    std::string out;
    for (char c : arg) {
        // A lone % in a batch line starts a parameter or variable reference, so each is doubled:
        // "50%" is written as "50%%" and the program receives "50%".
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

std::string io_folder(size_t index) { return "J" + std::to_string(index); }

}  // namespace

std::string write_job_batch(const fs::path &root, const std::vector<DosJob> &jobs)
{
    std::string batch = "@ECHO OFF\n";
    for (size_t i = 0; i < jobs.size(); ++i) {
        const DosJob &job = jobs[i];
        // The DOS name of the folder that the next line makes on the host: job 0 has C:\IO\J0 here
        // and root/IO/J0 there, which holds only while root is drive C:.
        std::string io = "C:\\IO\\" + io_folder(i);
        fs::create_directories(root / "IO" / io_folder(i));
        write_binary_file((root / "IO" / io_folder(i) / "IN.TXT").string(), job.input);
        // The job's files name C:, so that they hold while another drive is current.
        if (job.drive != 'C')
            batch += std::string(1, job.drive) + ":\n";
        batch += "CD " + job.folder + "\n";
        if (!job.before.empty())
            batch += job.before + " > NUL\n";
        batch += job.program;
        for (const std::string &arg : job.args)
            batch += " " + batch_argument(arg);
        batch += " < " + (job.input_from_nul ? std::string("NUL") : io + "\\IN.TXT") + " > " + io + "\\OUT.TXT\n";
        // IF ERRORLEVEL n holds for n and above, so exit code 3 fills E1, E2 and E3. The chain
        // comes before job.after, whose command could change the level.
        for (int level = 1; level <= dos_exit_code_limit; ++level)
            batch += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) + " > " + io + "\\E" +
                     std::to_string(level) + "\n";
        if (!job.after.empty())
            batch += job.after + " > NUL\n";
        // Written last, so a session cut off in the middle of a job leaves that job without DONE.
        batch += "ECHO done > " + io + "\\DONE\n";
        if (job.drive != 'C')
            batch += "C:\n";
    }
    batch += "CD \\\n";
    return with_crlf(batch);
}

std::vector<DosResult> read_job_results(const fs::path &root, size_t count)
{
    std::vector<DosResult> results(count);
    for (size_t i = 0; i < count; ++i) {
        fs::path io = root / "IO" / io_folder(i);
        DosResult &result = results[i];
        result.finished = fs::exists(io / "DONE");
        result.output = read_text_file((io / "OUT.TXT").string());
        // Exit code 0 fills no level file, so it is the value to start from. The levels are then
        // read upwards and the last one with content wins. A job that never ran also reads as 0,
        // so finished has to be looked at first.
        result.exit_code = 0;
        for (int level = 1; level <= dos_exit_code_limit; ++level)
            if (!read_text_file((io / ("E" + std::to_string(level))).string()).empty())
                result.exit_code = level;
    }
    return results;
}

bool any_diskette_job(const std::vector<DosJob> &jobs)
{
    for (const DosJob &job : jobs)
        if (job.drive != 'C')
            return true;
    return false;
}

}  // namespace e2e
