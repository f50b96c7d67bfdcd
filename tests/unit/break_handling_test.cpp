// break_handling_test.cpp -- the break routine: the orderly end with exit code 11,
// the system's end while breaks are not enabled, and no second break acted on
// during the exit.
#include <signal.h>

#include <gtest/gtest.h>

#include "console/break_handling.h"
#include "dos/platform.h"
#include "expect_fatal.h"
#include "full/run_state.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

TEST(OnBreak, EndsTheRunWithItsMessageAndCode11)
{
    EXPECT_EXIT(
        {
            output_to_stderr();
            run.exit_code = 3;  // a code already set does not win over the break
            run.break_enabled = true;
            on_break();
        },
        testing::ExitedWithCode(11), "^\nBreak signaled!\n$");
}

TEST(OnBreak, WhileBreaksAreNotEnabledTheSystemEndsTheProgram)
{
    EXPECT_EXIT(
        {
            output_to_stderr();
            run.break_enabled = false;
            on_break();
        },
        testing::KilledBySignal(SIGINT), "^$");
}

TEST(OnBreak, ASecondBreakDuringTheExitIsNotActedOn)
{
    EXPECT_EXIT(
        {
            output_to_stderr();
            run.break_enabled = true;
            install_break_routine(on_break);
            register_exit_handler([] {
                raise(SIGINT);  // ignored now: the run still ends with code 11
                poll_break();
            });
            on_break();
        },
        testing::ExitedWithCode(11), "^\nBreak signaled!\n$");
}

}  // namespace
