// Running programs from a test: a command's exit status and output, the streetbound of this build
// with its saved settings in a scratch folder of the test's (never the player's), and the same in a
// window under an Xvfb of its own.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sbtest {

// What a command did: its exit status, -1 when it did not exit by itself (a crash, a signal), and
// what it printed.
struct RunResult {
    int status = -1;
    std::string output;
};

enum class Capture { kOutputAndErrors, kOutputOnly };

RunResult RunCommand(const std::string& command, Capture capture = Capture::kOutputAndErrors);
bool HasCommand(const std::string& name);
// The path in single quotes, for a shell command line.
std::string Quoted(const std::filesystem::path& path);

// What every run that may open a window needs: Mesa's software OpenGL, no sound card, and no leak
// report at exit (Mesa's, dbus's and the X libraries' one-time allocations are not the game's leaks).
inline constexpr char kWindowEnvironment[] = "ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy";

struct Screen {
    int width = 1024, height = 768;
};

// Runs a command under an Xvfb of its own with a screen of the given size.
RunResult RunUnderXvfb(const std::string& command, Screen screen = {});
bool HasXvfb();

// The command line of the streetbound of this build with saved settings in `dataDir`, and
// `environment` (env's options and assignments, "-u DISPLAY NAME=value") set for that run alone.
std::string StreetboundCommand(const std::filesystem::path& dataDir, const std::string& args, const std::string& environment = "");

// Runs the game with saved settings in a folder of this test program's and returns what it printed
// on standard output (its errors are left out, so a trace or an inspection reads clean).
std::string RunStreetbound(const std::string& args, int& status);

// The game scene opens with the player's body standing up in front of the house for 4.15 s, the HUD
// hidden and the player without control; at the default 60 frames a second control comes at frame
// 250. A run of the game as it is played acts and looks from this frame on.
inline constexpr int kFramesAfterOpening = 270;

// `script` (a scenario script) with every entry, and its length, `frames` later.
nlohmann::json DelayedScript(nlohmann::json script, int64_t frames);
// The scenario script `text` for a run of the game scene, its frames counted from
// kFramesAfterOpening on.
std::string AfterOpening(const std::string& text);

// A folder under the temporary directory, named after `name` and this process, empty at the start
// and removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// "Suite-Test" of the test running now.
std::string CurrentTestName();

// A test with a scratch folder of its own, `dir`.
class ScratchFolderTest : public ::testing::Test {
private:
    ScratchFolder _scratch{CurrentTestName()};

protected:
    const std::filesystem::path& dir = _scratch.path();
};

// A test that runs the game, its saved settings in dir/data.
class GameRunTest : public ScratchFolderTest {
protected:
    // The game with the window runs' environment plus `environment`, outside any Xvfb.
    RunResult Run(const std::string& args, const std::string& environment = "") const;
    // The game in a window under an Xvfb of its own.
    RunResult RunInWindow(const std::string& args, Screen screen = {}) const;
};

inline constexpr char kNoXvfb[] = "no xvfb-run to give the game a window";

// A test that needs a window, skipped where there is no xvfb-run to give it one.
class WindowRunTest : public GameRunTest {
protected:
    void SetUp() override;
};

}  // namespace sbtest
