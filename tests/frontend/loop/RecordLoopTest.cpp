// A window run recorded as it is played: real SDL events pushed into the window (keys, the mouse and
// its wheel, a finger, a game controller plugged in, worked and pulled out, the window losing and
// getting back the focus), at the machine's own frame times, and the window closed at the end. Played
// back headless, the recording gives the game the very same input, frame by frame.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LoopFixture.h"
#include "VirtualPad.h"
#include "app/CommandLine.h"
#include "app/Run.h"
#include "frontend/Window.h"
#include "platform/Input.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using namespace sb;

namespace {

// Writes down, every frame, everything the game can read of its input, floats in hex so that equal
// lines mean equal values.
class InputLog : public Component {
public:
    static inline std::vector<std::string> lines;

    void Update() override {
        std::string s = "frame " + std::to_string(Time::FrameCount()) + " dt " + Hex(Time::UnscaledDeltaTime());
        for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"}) s += " " + Hex(Input::GetAxisRaw(axis));
        for (int k = 1; k < kKeyCodeCount; ++k) {
            auto key = static_cast<KeyCode>(k);
            if (Input::GetKey(key) || Input::GetKeyUp(key))
                s += " " + std::string(KeyCodeName(key)) + (Input::GetKeyDown(key) ? "v" : "") + (Input::GetKeyUp(key) ? "^" : "");
        }
        for (const Touch& t : Input::touches())
            s += " finger" + std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) + "@" + Hex(t.position.x) + "," +
                 Hex(t.position.y) + "+" + Hex(t.deltaPosition.x) + "," + Hex(t.deltaPosition.y);
        s += " pointer " + Hex(Input::mousePosition().x) + "," + Hex(Input::mousePosition().y);
        lines.push_back(s);
    }
    void OnApplicationPause(bool paused) override {
        lines.push_back(std::string(paused ? "paused" : "resumed") + " after frame " + std::to_string(Time::FrameCount()));
    }

private:
    static std::string Hex(float f) {
        char text[32];
        std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
        return text;
    }
};

void Push(SDL_Event e) { SDL_PushEvent(&e); }

SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event Finger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 77;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Plays the window by hand: SDL events pushed at given frames, then the window closed.
class HandPlayer final : public WindowEventSink {
public:
    bool isActive = false;
    std::map<int, std::function<void()>> at;  // frame -> what the player does before it
    sbtest::VirtualPad pad;

    void WindowOpened(Engine&, SDL_Window*) override { _frame = 0; }
    void BeginFrame() override {
        if (!isActive) return;
        if (auto it = at.find(++_frame); it != at.end()) it->second();
    }
    void WindowClosing() override { pad.Unplug(); }

private:
    int _frame = 0;
};

HandPlayer gHand;
WindowEventSinkRegistration gRegistration(gHand);

using RecordLoop = sbtest::ScratchFolderTest;

TEST_F(RecordLoop, RealEventsRecordedAtTheirOwnFrameTimesReplayHeadlessAsTheSameInput) {
    sbtest::WriteOneSceneAssets(dir / "assets", "Hands", R"([
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Log", "components": [{"type": "InputLog"}]}])");
    Registry::Get().Component<InputLog>("InputLog");
    using P = sbtest::VirtualPad;
    gHand.at = {
        {3, [] { Push(Key(SDL_KEYDOWN, SDLK_w)); }},
        {5, [] {
             SDL_Event e{};
             e.type = SDL_MOUSEMOTION;
             e.motion.x = 100, e.motion.y = 50, e.motion.xrel = 5, e.motion.yrel = -3;
             Push(e);
         }},
        {6, [] {
             SDL_Event e{};
             e.type = SDL_MOUSEBUTTONDOWN;
             e.button.button = SDL_BUTTON_LEFT, e.button.x = 100, e.button.y = 50;
             Push(e);
         }},
        {7, [] {
             SDL_Event e{};
             e.type = SDL_MOUSEWHEEL;
             e.wheel.y = 1, e.wheel.preciseY = 1.5f;
             Push(e);
         }},
        {8, [] {
             SDL_Event e{};
             e.type = SDL_MOUSEBUTTONUP;
             e.button.button = SDL_BUTTON_LEFT, e.button.x = 102, e.button.y = 52;
             Push(e);
         }},
        {9, [] { Push(Finger(SDL_FINGERDOWN, 0.25f, 0.5f)); }},
        {10, [] { Push(Key(SDL_KEYUP, SDLK_w)); }},
        {11, [] { Push(Finger(SDL_FINGERMOTION, 0.3f, 0.45f)); }},
        {12, [] { gHand.pad.Plug(); }},
        {13, [] { Push(Finger(SDL_FINGERUP, 0.3f, 0.45f)); }},
        {15, [] {
             gHand.pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, P::kFull);
             gHand.pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, P::kFull / 2);  // turns by each frame's own time
         }},
        {16, [] { gHand.pad.Button(SDL_CONTROLLER_BUTTON_A, true); }},
        {17, [] { gHand.pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, P::kFull); }},
        {18, [] { gHand.pad.Button(SDL_CONTROLLER_BUTTON_A, false); }},
        {20, [] { gHand.pad.Unplug(); }},  // the stick pushed and the trigger held
        {21, [] { Push(Key(SDL_KEYDOWN, SDLK_d)); }},
        {22, [] { sbtest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }},  // D held: let go, and frames of no time
        {26, [] { sbtest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }},
        {28, [] {
             Push(Key(SDL_KEYDOWN, SDLK_SPACE));
             Push(Key(SDL_KEYUP, SDLK_SPACE));
         }},
        {32, [] { sbtest::PushQuit(); }},
    };
    const fs::path recording = dir / "hands.json";
    CommandLine live;
    live.assetsDir = (dir / "assets").string();
    live.dataDir = (dir / "data").string();
    live.record = recording.string();
    live.width = 320;
    live.height = 200;
    // No --frames and no script: the machine's own frame times, until the window is closed.
    ASSERT_EQ(sbtest::RunWindowWith(gHand, live), 0);
    const std::vector<std::string> played = InputLog::lines;
    InputLog::lines.clear();

    ASSERT_TRUE(fs::exists(recording)) << "written when the window closed";
    nlohmann::json script;
    std::ifstream(recording) >> script;
    EXPECT_EQ(script["scene"], "Hands");
    EXPECT_EQ(script["screen"], nlohmann::json::array({320, 200}));
    ASSERT_EQ(script["frameTimes"].size(), script["frames"].get<size_t>());
    std::string kinds;
    for (const auto& e : script["events"]) kinds += e.dump() + "\n";
    for (const char* kind : {R"("keyDown":"W")", R"("mouseMove")", R"("mouseDown":0)", R"("scroll":1.5)", R"("touchBegin")",
                             R"("axis":"Horizontal")", R"("axisDelta":"Mouse X")", R"("keyDown":"JoystickButton0")",
                             R"("releaseAll":"gamepad")", R"("releaseAll":"keyboard")", R"("applicationPause":true)"})
        EXPECT_NE(kinds.find(kind), std::string::npos) << kind << " in\n" << kinds;

    CommandLine replay;
    replay.headless = true;
    replay.assetsDir = live.assetsDir;
    replay.dataDir = (dir / "data2").string();
    replay.script = recording.string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadless(replay, out, err), 0) << err.str();
    const std::vector<std::string>& replayed = InputLog::lines;

    // What the run saw, so an empty log cannot pass: the stick and the keys, the finger, the pause,
    // and frames of differing lengths.
    std::string all;
    for (const auto& l : played) all += l + "\n";
    for (const char* seen : {" Wv", " JoystickButton0v", " finger0:0@", "paused after frame", "resumed after frame", " Spacev^"})
        EXPECT_NE(all.find(seen), std::string::npos) << seen << " in\n" << all;
    std::set<std::string> frameTimes;
    for (const auto& l : played)
        if (l.rfind("frame ", 0) == 0) frameTimes.insert(l.substr(l.find(" dt "), l.find(' ', l.find(" dt ") + 4) - l.find(" dt ")));
    EXPECT_GE(frameTimes.size(), 3u) << "the machine's frame times, and the unfocused frames' 0";

    ASSERT_EQ(replayed.size(), played.size()) << all;
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "line " << i;
}

}  // namespace
