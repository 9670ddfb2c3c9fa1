/*
 * Turns test requests into shell command lines, runs them through a pipe and hands back the exit
 * status with the captured text. StreetboundCommand builds the game's line, RunCommand executes
 * it, and RunUnderXvfb wraps it in a virtual display and retries when the display itself failed.
 * Scratch folders keep each run's saved settings apart, and the script helpers move a scenario's
 * frames past the game's opening.
 */
#include "support/GameRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace sbtest {

// The newline before the closing brace ends the last command, so callers need no semicolon. If the
// pipe cannot be opened, the result keeps status -1 and empty output.
RunResult RunCommand(const std::string& command, Capture capture) {
    RunResult r;
    // The redirection takes in every part of the command, not only its last.
    const std::string line = "{ " + command + "\n}" + (capture == Capture::kOutputAndErrors ? " 2>&1" : " 2>/dev/null");
    FILE* p = popen(line.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads to the end before pclose waits; a command with more output than the pipe holds would
    // otherwise block.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

bool HasCommand(const std::string& name) { return RunCommand("command -v " + name).status == 0; }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

RunResult RunUnderXvfb(const std::string& command, Screen screen) {
    const std::string xvfb = "xvfb-run -a -s '-screen 0 " + std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24' ";
    RunResult run;
    // The retry looks at the messages, not the status, so a game that fails by itself is not run
    // again. The messages come on standard error, which the default capture includes. After a
    // third failure the last result is returned as it is.
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = RunCommand(xvfb + command);
        // Two runs starting at once can pick the same free display number; the loser just tries again.
        // Under load xvfb-run may also fail to remove its own scratch folder, and then exits 5 in place
        // of the game's status.
        if (run.output.find("Xvfb failed to start") == std::string::npos && run.output.find("already active") == std::string::npos &&
            run.output.find("problem while cleaning up temporary directory") == std::string::npos)
            break;
    }
    return run;
}

bool HasXvfb() {
    // Looked up once per process, as each lookup starts a shell.
    static const bool has = HasCommand("xvfb-run");
    return has;
}

std::string StreetboundCommand(const fs::path& dataDir, const std::string& args, const std::string& environment) {
    // Being a program, env can also follow xvfb-run, where a bare NAME=value would be taken for
    // the command to run.
    return (environment.empty() ? "" : "env " + environment + " ") + Quoted(SB_STREETBOUND_EXE) + " --data-dir " + Quoted(dataDir) + " " + args;
}

std::string RunStreetbound(const std::string& args, int& status) {
    // Shared by all calls in this process, so settings saved by one run are there for the next.
    static const ScratchFolder data("data");
    RunResult run = RunCommand(StreetboundCommand(data.path(), args), Capture::kOutputOnly);
    status = run.status;
    return run.output;
}

// Works on its own copy and leaves anything without an integer frame as it was. With 270 frames,
// an event at frame 10 moves to 280 and a length of 60 becomes 330.
nlohmann::json DelayedScript(nlohmann::json script, int64_t frames) {
    if (auto events = script.find("events"); events != script.end() && events->is_array())
        for (nlohmann::json& e : *events)
            if (e.is_object() && e.contains("frame") && e["frame"].is_number_integer()) e["frame"] = e["frame"].get<int64_t>() + frames;
    if (auto length = script.find("frames"); length != script.end() && length->is_number_integer())
        *length = length->get<int64_t>() + frames;
    return script;
}

std::string AfterOpening(const std::string& text) { return DelayedScript(nlohmann::json::parse(text), kFramesAfterOpening).dump(); }

ScratchFolder::ScratchFolder(const std::string& name) : _path(fs::temp_directory_path() / ("sb-" + name + "-" + std::to_string(::getpid()))) {
    // Process numbers are reused, so an earlier run may have left a folder of this name. Two live
    // objects with the same name in one process would share the folder, and the second would empty
    // it.
    fs::remove_all(_path);
    fs::create_directories(_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;  // a folder that cannot be removed is left for the system to clear
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    fs::remove_all(_path, ignored);
}

std::string CurrentTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "-" + test->name() : "test";
    // A slash would split the scratch folder's name into nested folders.
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name
    return name;
}

RunResult GameRunTest::Run(const std::string& args, const std::string& environment) const {
    // The caller's part goes first because env takes options such as -u before assignments. For a
    // name set twice, the later value, from kWindowEnvironment, holds.
    const std::string env = environment.empty() ? kWindowEnvironment : environment + " " + kWindowEnvironment;
    return RunCommand(StreetboundCommand(dir / "data", args, env));
}

RunResult GameRunTest::RunInWindow(const std::string& args, Screen screen) const {
    return RunUnderXvfb(StreetboundCommand(dir / "data", args, kWindowEnvironment), screen);
}

void WindowRunTest::SetUp() {
    if (!HasXvfb()) GTEST_SKIP() << kNoXvfb;
}

}  // namespace sbtest
