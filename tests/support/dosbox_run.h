// dosbox_run.h -- running DOS programs in a headless DOSBox, many per session.
//
// One session mounts a host folder as drive C: (and, for jobs on a diskette, its
// FLOPPY folder as the floppy drive A:) and runs the jobs' batch file there
// (dos_jobs.h).
#pragma once
#include <string>
#include <vector>

#include "dos_jobs.h"

namespace e2e {

// The DOSBox program to run: $DOSBOX, or dosbox on the PATH; empty when none.
std::string dosbox_program();
// Runs jobs in one DOSBox session with C: mounted on root (a host folder that
// already holds the jobs' folders); diskette jobs run on A:. error receives what went
// wrong with the session itself (DOSBox missing, failing to start, timing out).
std::vector<DosResult> run_dosbox_session(const std::string &root, const std::vector<DosJob> &jobs,
                                          int timeout_seconds, std::string &error);

}  // namespace e2e
