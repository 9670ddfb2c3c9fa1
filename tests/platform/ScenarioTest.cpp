// Scenario scripts: what a script feeds, what the trace says, bad scripts, and repeatable runs.
#include "platform/Scenario.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "demo/Spinner.h"
#include "support/GameRun.h"

using namespace sb;
using sbtest::RunStreetbound;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Shows in inspectable fields what the input facility gave it this frame.
class ScriptProbe : public Component {
public:
    // These three are overwritten in each Update, so an inspect shows the state of its own frame
    // and nothing older.
    float horizontal = 0, vertical = 0, mouseX = 0;
    // The first two add up over the run, so a tap that starts and ends inside one frame still
    // leaves a count. touchCount is the current frame's number.
    int presses = 0, releases = 0, touchCount = 0;
    Touch firstTouch;

    void Update() override {
        horizontal = Input::GetAxisRaw("Horizontal");
        vertical = Input::GetAxisRaw("Vertical");
        mouseX = Input::GetAxisRaw("Mouse X");
        // The bool counts as 0 or 1, so a frame adds at most one press however long the key is
        // held.
        presses += Input::GetKeyDown(KeyCode::Space);
        releases += Input::GetKeyUp(KeyCode::Space);
        touchCount = Input::touchCount();
        // Falls back to a blank Touch when no finger is listed; otherwise the last finger's data
        // would stay visible after it had gone.
        firstTouch = touchCount > 0 ? Input::GetTouch(0) : Touch{};
        // One key causes two things the trace has to report, a destroyed object and a logged
        // warning, both in the frame of the key press.
        if (Input::GetKeyDown(KeyCode::K)) {
            Destroy(GameObject::Find("Doomed"));
            Log::Warning("probe: K went down");
        }
    }
};

void RegisterProbe() {
    // Run calls this for each engine it makes. The flag limits the registration to once per
    // process, since the registry is reached through a global accessor and not through an engine.
    static bool done = false;
    if (done) return;
    done = true;
    // The names given here are the ones that inspect paths in the scripts end in, such as
    // "Probe.firstTouch", so renaming one means changing the scripts and the expected lines too.
    Registry::Get()
        .Component<ScriptProbe>("ScriptProbe")
        .Field("horizontal", &ScriptProbe::horizontal)
        .Field("vertical", &ScriptProbe::vertical)
        .Field("mouseX", &ScriptProbe::mouseX)
        .Field("presses", &ScriptProbe::presses)
        .Field("releases", &ScriptProbe::releases)
        .Field("touchCount", &ScriptProbe::touchCount)
        .Field("firstTouch", &ScriptProbe::firstTouch);
}

// Keys, an axis, touches, a UI press and release, mouse motion, a destroy and a warning.
const char* kScript = R"({
  "description": "fed by the test",
  "events": [
    {"frame": 1, "inspect": "Turntable.Spinner.degreesPerSecond"},
    {"frame": 2, "keyDown": "Space"},
    {"frame": 2, "keyUp": "Space", "comment": "a tap within one frame"},
    {"frame": 2, "inspect": ["Probe.presses", "Probe.releases"]},
    {"frame": 3, "axis": "Horizontal", "value": 0.5},
    {"frame": 3, "keyDown": "W"},
    {"frame": 4, "inspect": ["Probe.horizontal", "Probe.vertical"]},
    {"frame": 5, "touchBegin": 3, "position": [900, 300]},
    {"frame": 6, "touchMove": 3, "position": [910, 296]},
    {"frame": 6, "inspect": "Probe.firstTouch"},
    {"frame": 7, "touchEnd": 3},
    {"frame": 7, "inspect": "Probe.firstTouch"},
    {"frame": 8, "press": "HUD/Reverse"},
    {"frame": 9, "release": "HUD/Reverse"},
    {"frame": 9, "inspect": "Turntable.Spinner.degreesPerSecond"},
    {"frame": 10, "keyDown": "K"},
    {"frame": 11, "keyUp": "K"},
    {"frame": 11, "keyUp": "W"},
    {"frame": 11, "mouseMove": [30, -10]},
    {"frame": 11, "inspect": ["Probe.mouseX", "Probe.vertical", "Doomed.name"]}
  ]
})";

// Each call of Run replaces the fixture's engine, so a test can compare several runs. The member
// errors holds the count of the latest run only.
class ScenarioRun : public sbtest::EngineTest {
protected:
    // One whole run in a fresh engine: the trace it writes.
    std::string Run(const std::string& script, float dt = 0.02f) {
        RegisterProbe();
        // The old engine goes first. Assigning a new one straight away would construct it while
        // the old one still existed.
        engine.reset();
        engine = std::make_unique<Engine>(EngineSettings{SB_TEST_FIXTURES, 7});
        InstallPlatformModules(*engine, {.headless = true});
        std::ostringstream trace;
        std::string error;
        // Installed before the scene is loaded, because the load itself is expected in the trace
        // as its frame 0 entry.
        ScenarioPlayer* player = InstallScenario(*engine, Json::parse(script), "test.json", trace, error);
        EXPECT_TRUE(player) << error;
        // The EXPECT above does not leave the function, and gtest's ASSERT macros cannot be used
        // in one that returns a value, so the null player is handled by hand.
        if (!player) return "";
        EXPECT_TRUE(engine->LoadSceneNow("ScriptedButton").empty());
        // Made after the load, which clears away objects of the scene before it unless they are
        // marked persistent. The script finds the probe by this object name.
        GameObject::Create("Probe")->AddComponent<ScriptProbe>();
        while (!player->isFinished()) engine->Tick(dt);
        errors = player->errorCount();
        // Comes before the text is taken from the stream, so that anything written on finishing is
        // part of the result.
        player->Finish();
        return trace.str();
    }
    int errors = 0;
};

// Each line of a trace is a JSON value of its own. A line that does not parse throws, which fails
// the test that called this.
std::vector<Json> Lines(const std::string& trace) {
    std::vector<Json> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
}

// Returns the first inspect line of the frame, or null if there is none, so the scripts here put
// what they want to see in a frame into one inspect entry. The pointer refers into the vector and
// is good only while that is unchanged. Each line must have a "frame" key, as a const lookup of a
// missing key is not allowed.
const Json* InspectAt(const std::vector<Json>& lines, int frame) {
    for (const Json& l : lines)
        if (l["frame"] == frame && l.contains("inspect")) return &l;
    return nullptr;
}

TEST_F(ScenarioRun, KeysTouchesAndAUIPressReachTheGameAndTheTraceShowsThem) {
    // Quiet logging must not reach the trace: the probe's warning is still expected among the
    // events below.
    Log::SetQuiet(true);
    std::string trace = Run(kScript);
    Log::SetQuiet(false);
    std::vector<Json> lines = Lines(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(lines[0], Json::parse(R"({"frame":0,"time":0.0,"event":"sceneLoaded","scene":"ScriptedButton"})"));

    // A missing line gives a null Json, on which a lookup by key yields null again, so the
    // comparison fails with a message instead of following a null pointer.
    auto inspect = [&](int frame) {
        const Json* l = InspectAt(lines, frame);
        return l ? (*l)["inspect"] : Json();
    };
    EXPECT_EQ(inspect(1)["Turntable.Spinner.degreesPerSecond"], Json::parse("[0.0, 90.0, 0.0]"));
    EXPECT_EQ(inspect(2), Json::parse(R"({"Probe.presses":1,"Probe.releases":1})"));
    // Both inputs were given in frame 3 and are read in frame 4, so this also shows that a
    // scripted axis value and a held key last beyond their frame.
    EXPECT_EQ(inspect(4), Json::parse(R"({"Probe.horizontal":0.5,"Probe.vertical":1.0})"));
    // The delta is the move since the frame before: 910 - 900 = 10 and 296 - 300 = -4.
    EXPECT_EQ(inspect(6)["Probe.firstTouch"],
              Json::parse(R"({"fingerId":3,"position":[910.0,296.0],"deltaPosition":[10.0,-4.0],"phase":"Moved"})"));
    // A lifted finger is still listed in the frame in which it ends; the probe would show a blank
    // Touch otherwise.
    EXPECT_EQ(inspect(7)["Probe.firstTouch"]["phase"], "Ended");
    EXPECT_EQ(inspect(9)["Turntable.Spinner.degreesPerSecond"], Json::parse("[0.0, -90.0, 0.0]"))
        << "the press and release went through the button's hit test and click";
    Json last = inspect(11);
    // The axis reads a tenth of the scripted motion, 30 giving 3.0. That scaling is done in
    // floating point, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(last["Probe.mouseX"].get<float>(), 3.0f);
    EXPECT_EQ(last["Probe.vertical"], 0.0);
    // A path that finds nothing gives null and a reason under "errors" in the same line. It does
    // not count as a script error, since the error count above is 0 for this very run.
    EXPECT_TRUE(last["Doomed.name"].is_null());
    EXPECT_EQ(InspectAt(lines, 11)->at("errors").at("Doomed.name"), "no object at \"Doomed\"");

    std::vector<std::string> events;
    for (Json l : lines)
        if (l.contains("event")) {
            EXPECT_TRUE(l["time"].is_number());
            // The line is a copy, so removing the time leaves lines as it was. Without it the
            // expected strings need no floating-point text, and dump writes the remaining keys in
            // sorted order.
            l.erase("time");
            events.push_back(l.dump());
        }
    // Compares the whole list, so the script's own inputs must not appear as events. The probe
    // calls Destroy before it logs, yet the warning comes first: the object goes later in that
    // frame.
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"({"event":"sceneLoaded","frame":0,"scene":"ScriptedButton"})",
                          R"({"event":"log","frame":10,"level":"warning","message":"probe: K went down"})",
                          R"({"event":"destroyed","frame":10,"object":"Doomed"})",
                      }));
    // Checked on the raw text because parsing sorts the keys and would hide their order. Position
    // 0 means the trace begins with it.
    EXPECT_EQ(trace.find("{\"frame\":0,\"time\":0.0,\"event\":\"sceneLoaded\""), 0u) << "frame and time lead each line";
}

TEST_F(ScenarioRun, TheSameScriptFrameTimeAndSeedGiveTheSameTraceByteForByte) {
    Log::SetQuiet(true);
    std::string first = Run(kScript);
    // Runs in the same process as the first, so state left behind by an earlier engine would show
    // up as a difference.
    std::string second = Run(kScript);
    std::string slower = Run(kScript, 0.05f);
    Log::SetQuiet(false);
    // Two runs that failed to install would both return an empty string and compare equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, slower) << "game time is in every line";
}

TEST_F(ScenarioRun, APressOnAnObjectThatIsNotOnTheScreenIsAnError) {
    Log::SetQuiet(true);
    std::string trace = Run(R"({"events": [
        {"frame": 1, "press": "HUD/Missing"},
        {"frame": 2, "release": "HUD/Missing"},
        {"frame": 3, "press": "HUD/Hidden"},
        {"frame": 4, "press": "Turntable"}
    ]})");
    Log::SetQuiet(false);
    // Three presses fail. The release in frame 2 adds no fourth error, although the press it
    // belongs to never took hold. These scripts install without complaint because objects are
    // looked up only when an entry is played.
    EXPECT_EQ(errors, 3);
    EXPECT_NE(trace.find(R"("level":"error","message":"script: events[0]: press: no object at \"HUD/Missing\"")"), std::string::npos);
    EXPECT_NE(trace.find(R"(\"HUD/Hidden\" is not active)"), std::string::npos);
    EXPECT_NE(trace.find(R"(\"Turntable\" has no RectTransform)"), std::string::npos);
}

struct BadScript {
    const char* script;
    std::vector<const char*> problems;  // each must appear in the error, one line each
};

TEST(ScenarioScript, EveryProblemIsReportedWithItsEntryBeforeAnythingRuns) {
    // Rows with two problems show that checking goes on after the first. Entries are named by
    // their place in the file even though they are checked by frame: in the first sequence row,
    // events[1] presses W in frame 1, events[0] lifts it in frame 2, and events[2] lifts it again
    // in frame 3, so events[2] is the one reported. The frame 9223372036854775808 is 2^63, one
    // more than a signed 64-bit integer holds.
    const std::vector<BadScript> cases = {
        {R"([])", {"test.json: a script is an object"}},
        {R"({})", {"needs \"events\""}},
        {R"({"events": [], "frames": -1, "speed": 2})", {"\"frames\" needs a whole number >= 0", "unknown key \"speed\""}},
        {R"({"events": [{"keyDown": "W"}]})", {"events[0]: needs \"frame\""}},
        {R"({"events": [{"frame": 0, "keyDown": "W"}]})", {"events[0]: needs \"frame\": a whole number >= 1"}},
        {R"({"events": [{"frame": 1.5, "keyDown": "W"}]})", {"events[0]: needs \"frame\""}},
        {R"({"events": [{"frame": 1, "keydown": "W"}]})", {"events[0] (frame 1): names no action"}},
        {R"({"events": [{"frame": 1, "keyDown": "W", "keyUp": "W"}]})", {"one action per entry"}},
        {R"({"events": [{"frame": 1, "keyDown": "Spacebar"}]})", {"\"keyDown\" needs a key name"}},
        {R"({"events": [{"frame": 1, "keyDown": "W", "position": [1, 2]}]})", {"\"position\" does not go with \"keyDown\""}},
        {R"({"events": [{"frame": 1, "axis": "horizontal", "value": 1}]})", {"\"axis\" needs one of"}},
        {R"({"events": [{"frame": 1, "axis": "Vertical", "value": 1.5}]})", {"within [-1, 1]"}},
        {R"({"events": [{"frame": 1, "axis": "Vertical"}]})", {"needs \"value\""}},
        {R"({"events": [{"frame": 1, "axis": "Mouse X", "value": 1e300}]})", {"\"axis\" needs \"value\": a number"}},
        {R"({"events": [{"frame": 9223372036854775808, "keyDown": "W"}]})", {"events[0]: needs \"frame\""}},
        {R"({"events": [{"frame": 1, "mouseDown": 9}]})", {"mouse button 0 to 6"}},
        {R"({"events": [{"frame": 1, "mouseMove": [1]}]})", {"\"mouseMove\" needs [x, y]"}},
        {R"({"events": [{"frame": 1, "touchBegin": 0}]})", {"\"touchBegin\" needs \"position\""}},
        {R"({"events": [{"frame": 1, "touchBegin": -1, "position": [0, 0]}]})", {"finger id from 0 to 1000"}},
        {R"({"events": [{"frame": 1, "inspect": []}]})", {"\"inspect\" needs"}},
        {R"({"events": [{"frame": 1, "press": ""}]})", {"\"press\" needs an object path"}},
        // Sequences are checked in frame order, whatever the order in the file.
        {R"({"events": [{"frame": 2, "keyUp": "W"}, {"frame": 1, "keyDown": "W"}, {"frame": 3, "keyUp": "W"}]})",
         {"events[2] (frame 3): key W is not down"}},
        {R"({"events": [{"frame": 1, "keyDown": "W"}, {"frame": 2, "keyDown": "W"}]})", {"events[1] (frame 2): key W is already down (since events[0])"}},
        {R"({"events": [{"frame": 1, "touchMove": 2, "position": [0, 0]}, {"frame": 1, "touchEnd": 4}]})",
         {"events[0] (frame 1): finger 2 is not down", "events[1] (frame 1): finger 4 is not down"}},
        {R"({"events": [{"frame": 1, "release": "HUD/A"}]})", {"\"HUD/A\" is not pressed"}},
        {R"({"events": [{"frame": 1, "press": "HUD/A"}, {"frame": 2, "press": "HUD/A"}]})", {"\"HUD/A\" is already pressed"}},
        {R"({"events": [{"frame": 1, "touchBegin": 0, "position": [0, 0]}, {"frame": 2, "press": "HUD/A", "finger": 0}]})",
         {"events[1] (frame 2): finger 0 is already down"}},
        {R"({"events": [{"frame": 1, "press": "HUD/A"}, {"frame": 2, "touchEnd": 0}]})", {"finger 0 holds a press on \"HUD/A\""}},
    };
    RegisterPlatformTypes();
    for (const BadScript& c : cases) {
        std::ostringstream trace;
        Engine engine({SB_TEST_FIXTURES, 1});
        std::string error;
        ScenarioPlayer* player = InstallScenario(engine, Json::parse(c.script), "test.json", trace, error);
        EXPECT_EQ(player, nullptr) << c.script;
        // A refused script must also leave no player in the engine, not just return null.
        EXPECT_EQ(engine.FindModule<ScenarioPlayer>(), nullptr);
        // Problems are separated by line breaks, so one break means two problems. Matching the
        // exact number catches follow-on complaints that the searches below would miss.
        size_t lineCount = 1 + static_cast<size_t>(std::count(error.begin(), error.end(), '\n'));
        EXPECT_EQ(lineCount, c.problems.size()) << c.script << "\n" << error;
        for (const char* p : c.problems) EXPECT_NE(error.find(p), std::string::npos) << c.script << "\nwanted: " << p << "\ngot: " << error;
    }
}

// HUD/A takes finger 1 (0 is down); HUD/B gets 0 once it lifted, so there is no clash to report.
TEST(ScenarioScript, PressesWithoutAFingerTakeTheLowestFreeOneAndTheRunEndsAtTheLastEntry) {
    RegisterPlatformTypes();
    std::ostringstream trace;  // outlives the engine, whose player writes to it
    Engine engine({SB_TEST_FIXTURES, 1});
    std::string error;
    ScenarioPlayer* player = InstallScenario(engine, Json::parse(R"({"events": [
        {"frame": 1, "touchBegin": 0, "position": [10, 10]},
        {"frame": 1, "press": "HUD/A"},
        {"frame": 2, "touchEnd": 0},
        {"frame": 2, "press": "HUD/B"},
        {"frame": 6, "release": "HUD/A"}
    ]})"), "test.json", trace, error);
    ASSERT_TRUE(player) << error;
    // No "frames" is given, so the highest frame among the entries sets the end. The press on
    // HUD/B is never released, and that is accepted.
    EXPECT_EQ(player->lastFrame(), 6);
}

TEST(ScenarioScript, FramesSetsTheLengthOfTheRun) {
    RegisterPlatformTypes();
    std::ostringstream trace;  // outlives the engine, whose player writes to it
    Engine engine({SB_TEST_FIXTURES, 1});
    std::string error;
    ScenarioPlayer* player =
        InstallScenario(engine, Json::parse(R"({"frames": 40, "events": [{"frame": 3, "keyDown": "A"}]})"), "b.json", trace, error);
    ASSERT_TRUE(player) << error;
    // The stated length wins over the only entry, which is in frame 3.
    EXPECT_EQ(player->lastFrame(), 40);
}

// ---- The streetbound executable ----

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps the bytes unchanged for the comparison of traces. A file that cannot be
    // opened reads as an empty string, so the caller checks for that first.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScenarioCommandLine, AHeadlessScriptedRunWritesTheSameTraceEveryTime) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("sb-script-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // program is started.
    std::ofstream(dir / "press.json") << R"({"events": [
        {"frame": 2, "press": "HUD/Reverse"},
        {"frame": 3, "release": "HUD/Reverse"},
        {"frame": 3, "inspect": ["Turntable.Spinner.degreesPerSecond", "Turntable.rotation"]},
        {"frame": 30, "inspect": "Turntable.Spinner.turns"}
    ]})";
    // Well formed, so it passes the checks on loading and fails only when frame 1 looks for the
    // object.
    std::ofstream(dir / "bad.json") << R"({"events": [{"frame": 1, "press": "HUD/Nothing"}]})";
    // Ends in a space because the tests append further options directly.
    const std::string args = "--headless --assets " + std::string(SB_TEST_FIXTURES) + " --scene ScriptedButton --dt 0.02 ";
    int s1 = -1, s2 = -1, s3 = -1, s4 = -1;
    RunStreetbound(args + "--script " + (dir / "press.json").string() + " --trace " + (dir / "a.jsonl").string(), s1);
    RunStreetbound(args + "--script " + (dir / "press.json").string() + " --trace " + (dir / "b.jsonl").string(), s2);
    std::string toStdout = RunStreetbound(args + "--script " + (dir / "press.json").string(), s3);
    RunStreetbound(args + "--script " + (dir / "bad.json").string() + " --trace " + (dir / "c.jsonl").string(), s4);
    std::string a = ReadFile(dir / "a.jsonl"), b = ReadFile(dir / "b.jsonl");
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s3, 0);
    EXPECT_NE(s4, 0) << "a script that could not do what it says fails the run";
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, toStdout) << "without --trace the trace goes to standard output";
    std::vector<Json> lines = Lines(a);
    // The scene load and the two inspects. Presses and releases write no lines of their own.
    ASSERT_EQ(lines.size(), 3u) << a;
    EXPECT_EQ(lines[1]["inspect"]["Turntable.Spinner.degreesPerSecond"], Json::parse("[0.0, -90.0, 0.0]"));
    EXPECT_EQ(lines[2]["frame"], 30) << "the run lasts until the script's last frame";
    // The message sits inside a JSON string, so its quotes are preceded by backslashes in the
    // file, and the literal has to spell both characters.
    EXPECT_NE(ReadFile(dir / "c.jsonl").find("no object at \\\"HUD/Nothing\\\""), std::string::npos);

    int s5 = -1;
    RunStreetbound(args + "--script " + (dir / "missing.json").string(), s5);
    EXPECT_NE(s5, 0);
    fs::remove_all(dir);
}

TEST(ScenarioScript, AFileThatCannotBeReadIsNamedWithThePlace) {
    fs::path dir = fs::temp_directory_path() / ("sb-script-read-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* text;
        const char* problem;
    };
    // Columns count from 1: on the second line, two spaces, the brace, "frame" with its quotes,
    // the colon and a space fill 12 columns, so 1e999 begins at 13.
    const Case cases[] = {
        {"{\"events\": [\n  {\"frame\": 1e999, \"keyDown\": \"W\"}]}", ": at line 2, column 13: the number 1e999 is too large"},
        {"{\"events\": [\n  {\"frame\": 1,", ": malformed JSON: parse error at line 2"},
    };
    RegisterPlatformTypes();
    for (const Case& c : cases) {
        std::ofstream(dir / "s.json") << c.text;
        Engine engine({SB_TEST_FIXTURES, 1});
        std::string error;
        EXPECT_EQ(InstallScenario(engine, {(dir / "s.json").string(), "", nullptr}, error), nullptr);
        // Searching backwards from position 0 can match only at the start, so the message has to
        // open with the file's path.
        EXPECT_EQ(error.rfind((dir / "s.json").string() + c.problem, 0), 0u) << error;
    }
    fs::remove_all(dir);
}

}  // namespace
