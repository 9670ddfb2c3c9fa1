// The window as a desktop game's: losing the focus pauses the game (still drawn, no game time
// passing) and getting it back resumes it; the window's size and full-screen state are remembered
// between runs, and a malformed remembered value falls back to the default with a warning.
#include <filesystem>
#include <functional>
#include <map>

#include <SDL.h>
#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "app/CommandLine.h"
#include "frontend/Window.h"
#include "frontend/WindowMemory.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using namespace sb;
using sbtest::PushKey;
using sbtest::PushQuit;
using sbtest::PushWindowEvent;

namespace {

class FocusProbe : public Component {
public:
    static inline std::vector<bool> pauses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

// Does things at given frames of a window run and looks at the window and the clock.
class DesktopPlayer final : public WindowEventSink {
public:
    bool isActive = false;
    std::map<int, std::function<void(SDL_Window*)>> at;
    std::map<int, double> gameTime;  // at the start of each frame
    std::map<int, Uint32> flags;
    std::map<int, std::pair<int, int>> size;

    void WindowOpened(Engine&, SDL_Window* window) override {
        _window = window;
        _frame = 0;
    }
    void BeginFrame() override {
        if (!isActive) return;
        ++_frame;
        gameTime[_frame] = Time::GameTime();
        flags[_frame] = SDL_GetWindowFlags(_window);
        SDL_GetWindowSize(_window, &size[_frame].first, &size[_frame].second);
        if (auto it = at.find(_frame); it != at.end()) it->second(_window);
    }

private:
    SDL_Window* _window = nullptr;
    int _frame = 0;
};

DesktopPlayer gDesktop;
WindowEventSinkRegistration gRegistration(gDesktop);

bool IsFullscreen(Uint32 flags) { return (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; }

class WindowDesktopTest : public sbtest::ScratchFolderTest {
protected:
    void SetUp() override {
        sbtest::WriteOneSceneAssets(dir / "assets", "Desk", R"([
            {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "clearFlags": "SolidColor"}]},
            {"name": "Probe", "components": [{"type": "FocusProbe"}]}])");
        Registry::Get().Component<FocusProbe>("FocusProbe");
        FocusProbe::pauses.clear();
        gDesktop.gameTime.clear();
        gDesktop.flags.clear();
        gDesktop.size.clear();
    }
    // A run as a player starts the game: no size on the command line. frames < 0: until it quits.
    int Run(int frames) {
        CommandLine c;
        c.assetsDir = (dir / "assets").string();
        c.dataDir = (dir / "data").string();
        c.frames = frames;
        return sbtest::RunWindowWith(gDesktop, c);
    }
};

}  // namespace

TEST_F(WindowDesktopTest, LosingTheFocusPausesTheGameAndGettingItBackResumes) {
    gDesktop.at = {
        {5, [](SDL_Window*) { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }},
        {10, [](SDL_Window*) { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }},
        {14, [](SDL_Window*) { PushQuit(); }},
    };
    ASSERT_EQ(Run(-1), 0);  // played in real time, as a player plays
    auto& t = gDesktop.gameTime;
    EXPECT_GT(t[5], t[2]) << "playing";
    EXPECT_EQ(t[10], t[6]) << "frames still run without the focus, but no game time passes";
    EXPECT_GT(t[13], t[11]) << "and it passes again with the focus back";
    EXPECT_EQ(FocusProbe::pauses, (std::vector<bool>{true, false}));
}

TEST_F(WindowDesktopTest, TheWindowOpensAsItWasLastClosed) {
    // First run: the player makes the window smaller, then goes full screen (F11).
    gDesktop.at = {
        {2, [](SDL_Window* w) { SDL_SetWindowSize(w, 700, 400); }},
        {5, [](SDL_Window*) { PushKey(SDLK_F11); }},
        {8, [](SDL_Window*) { PushQuit(); }},
    };
    ASSERT_EQ(Run(-1), 0);
    EXPECT_EQ(gDesktop.size[1], (std::pair{1280, 720})) << "the default the first time";
    ASSERT_TRUE(IsFullscreen(gDesktop.flags[7]));

    // Second run: full screen again, and out of it (F11) the window has the size it had before.
    gDesktop.at = {{2, [](SDL_Window*) { PushKey(SDLK_F11); }}};
    gDesktop.flags.clear();
    ASSERT_EQ(Run(5), 0);
    EXPECT_TRUE(IsFullscreen(gDesktop.flags[1]));
    EXPECT_FALSE(IsFullscreen(gDesktop.flags[5]));
    EXPECT_EQ(gDesktop.size[5], (std::pair{700, 400}));
}

TEST_F(WindowDesktopTest, AMalformedRememberedWindowFallsBackToTheDefaultWithAWarning) {
    ASSERT_TRUE(Prefs::Open((dir / "data").string()));
    Prefs::SetInt(WindowMemory::kWidthKey, 20);  // below the smallest window
    Prefs::SetFloat(WindowMemory::kHeightKey, 500.5f);  // not a whole number
    Prefs::SetInt(WindowMemory::kFullscreenKey, 7);
    Prefs::Close();
    std::vector<std::string> warnings;
    int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    gDesktop.at = {};
    int status = Run(2);
    Log::RemoveSink(sink);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(gDesktop.size[1], (std::pair{1280, 720}));
    EXPECT_FALSE(IsFullscreen(gDesktop.flags[1]));
    for (const char* key : {WindowMemory::kWidthKey, WindowMemory::kHeightKey, WindowMemory::kFullscreenKey}) {
        bool named = false;
        for (const std::string& w : warnings) named = named || w.find(key) != std::string::npos;
        EXPECT_TRUE(named) << "a warning names " << key;
    }
}
