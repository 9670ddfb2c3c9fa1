// --record: a window run of the game scene, played by a script under Xvfb, written down as it plays,
// and the recording replayed headless with nothing but --script: the same trace, line for line. The
// live run steps a frame time, seed and window size of its own, which the replay takes from the
// recording. Also the recording's own entries that a script can get wrong.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using RecordReplay = sbtest::WindowRunTest;

TEST_F(RecordReplay, AScriptedWindowRunRecordedAsItPlaysReplaysHeadlessToTheSameTrace) {
    // From frame 280, when the game scene's opening (if it has one) has handed the player control:
    // run forward, look round with the mouse, jump, punch, turn the wheel, tap the on-screen jump
    // button; the fields asked for along the way show where all that took the player.
    std::ofstream(dir / "play.json") << R"({"frames": 420, "events": [
        {"frame": 280, "keyDown": "W"},
        {"frame": 290, "mouseMove": [60, -10]},
        {"frame": 300, "keyDown": "Space"}, {"frame": 302, "keyUp": "Space"},
        {"frame": 320, "mouseDown": 0}, {"frame": 323, "mouseUp": 0},
        {"frame": 330, "scroll": -1},
        {"frame": 340, "keyUp": "W"},
        {"frame": 350, "press": "HUD/JumpButton"}, {"frame": 353, "release": "HUD/JumpButton"},
        {"frame": 300, "inspect": ["Player.position", "Player.rotation", "Eye.rotation"]},
        {"frame": 345, "inspect": ["Player.position", "Player.rotation", "InputManager.moveInput"]},
        {"frame": 420, "inspect": ["Player.position", "Player.rotation", "Eye.rotation", "Player.PlayerController.isGrounded"]}]})";
    const fs::path recording = dir / "recorded.json", live = dir / "live.jsonl", replayed = dir / "replayed.jsonl";
    const sbtest::RunResult played = RunInWindow("--assets " SB_SOURCE_DIR "/assets --size 480x270 --frames 420 --dt 0.02 --seed 7 --script " +
                                                 (dir / "play.json").string() + " --record " + recording.string() + " --trace " + live.string());
    ASSERT_EQ(played.status, 0) << played.output;

    const nlohmann::json script = nlohmann::json::parse(ReadFile(recording));
    EXPECT_EQ(script["scene"], "GameScene");
    EXPECT_EQ(script["seed"], 7);
    EXPECT_EQ(script["screen"], nlohmann::json::array({480, 270}));
    EXPECT_EQ(script["frames"], 420);
    ASSERT_EQ(script["frameTimes"].size(), 420u);
    EXPECT_FLOAT_EQ(script["frameTimes"][419].get<float>(), 0.02f);

    const sbtest::RunResult replay = Run("--assets " SB_SOURCE_DIR "/assets --headless --script " + recording.string() + " --trace " + replayed.string());
    ASSERT_EQ(replay.status, 0) << replay.output;
    const std::string a = ReadFile(live), b = ReadFile(replayed);
    EXPECT_NE(a.find("\"frame\":420"), std::string::npos) << a;
    EXPECT_EQ(a, b);

    // And the run went somewhere: the player moved between the inspections.
    std::istringstream lines(a);
    std::string line;
    std::vector<nlohmann::json> positions;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line);
        if (j.contains("inspect")) positions.push_back(j["inspect"]["Player.position"]);
    }
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NE(positions[0], positions[1]);
}

// Each entry below has one mistake of the kinds a recording adds; the file is refused as a whole,
// every problem named.
TEST_F(RecordReplay, ARecordingsEntriesAreCheckedLikeAnyScriptsWithEachProblemNamed) {
    std::ofstream(dir / "bad.json") << R"({"frames": 10, "seed": -1, "screen": [0, 720], "frameTimes": [0.016, "fast", 2],
      "events": [
        {"frame": 1, "keyDown": "W", "device": "joystick"},
        {"frame": 2, "axisDelta": "Mouse Z", "value": 1},
        {"frame": 3, "releaseAll": "everything"},
        {"frame": 4, "applicationPause": 1},
        {"frame": 5, "screenSize": [640]},
        {"frame": 6, "mouseMove": [1, 1], "position": [1]},
        {"frame": 7, "keyDown": "E", "device": "gamepad"},
        {"frame": 8, "keyDown": "E", "device": "keyboard"},
        {"frame": 9, "keyUp": "E", "device": "mouse"}]})";
    const sbtest::RunResult run = Run("--headless --script " + (dir / "bad.json").string());
    EXPECT_EQ(run.status, 2) << run.output;
    for (const char* problem : {"\"seed\" needs a whole number >= 0", "\"screen\" needs [width, height]",
                                "frameTimes[1] (frame 2): needs seconds from 0 to 1", "frameTimes[2] (frame 3)",
                                "events[0] (frame 1): \"device\" needs one of", "events[1] (frame 2): \"axisDelta\" needs one of",
                                "events[2] (frame 3): \"releaseAll\" needs one of", "events[3] (frame 4): \"applicationPause\" needs true or false",
                                "events[4] (frame 5): \"screenSize\" needs [width, height]", "events[5] (frame 6): \"position\" needs [x, y]",
                                "events[8] (frame 9): key E of the mouse is not down"})
        EXPECT_NE(run.output.find(problem), std::string::npos) << problem << " in\n" << run.output;
    EXPECT_EQ(run.output.find("events[7]"), std::string::npos) << "the keyboard and the pad hold E each: " << run.output;
}

TEST_F(RecordReplay, ARecordingNeedsAWindowToRecordAndAFileItCanWrite) {
    const sbtest::RunResult headless = Run("--headless --frames 1 --record " + (dir / "r.json").string());
    EXPECT_EQ(headless.status, 64);
    EXPECT_NE(headless.output.find("--record needs a window"), std::string::npos) << headless.output;

    // Said before the run starts, not after a session played for nothing.
    const sbtest::RunResult unwritable =
        RunInWindow("--assets " SB_FRONTEND_FIXTURES " --size 320x180 --frames 2 --record " + (dir / "no" / "such" / "r.json").string());
    EXPECT_EQ(unwritable.status, 2) << unwritable.output;
    EXPECT_NE(unwritable.output.find("the recording cannot be written there"), std::string::npos) << unwritable.output;
}

}  // namespace
