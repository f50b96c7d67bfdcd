// host_start.cpp -- the process entry of the Linux build.
#include "dos/host/host_backend.h"
#include "dos/platform.h"
#include "run/program.h"

int main(int argc, char **argv)
{
    host_start_runtime();
    program_main(argc, argv);
    exit_process(0);
}
