// How the tests run other programs: a program killed by a signal is a failed run (its raw exit code
// reads 0), and a run that leaves the errors out keeps them out of what it returns.
#include <gtest/gtest.h>

#include "support/GameRun.h"

using sbtest::Capture;

TEST(RunCommand, TheStatusIsTheExitCodeACrashIsAFailureAndErrorsAreKeptOnlyWhenAsked) {
    struct Case {
        const char* command;
        Capture capture;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"echo out; echo err >&2", Capture::kOutputAndErrors, 0, "out\nerr\n"},
        {"echo out; echo err >&2", Capture::kOutputOnly, 0, "out\n"},
        {"exit 3", Capture::kOutputAndErrors, 3, ""},
        {"echo before; kill -SEGV $$", Capture::kOutputOnly, -1, "before\n"},
    };
    for (const Case& c : cases) {
        const sbtest::RunResult run = sbtest::RunCommand(c.command, c.capture);
        EXPECT_EQ(run.status, c.status) << c.command;
        EXPECT_EQ(run.output, c.output) << c.command;
    }
}
