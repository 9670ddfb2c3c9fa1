// The F2 profile overlay in the window loop, in this process under Xvfb: F2 shows it over the game
// with profiling on (a dark panel in the top-left corner of the picture, a row for every stage), F2
// again hides it and switches profiling off, unless the run profiles anyway (--profile).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "app/CommandLine.h"
#include "frontend/ProfileOverlay.h"
#include "frontend/Window.h"
#include "platform/Engine.h"
#include "platform/Profiler.h"
#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using namespace sb;
using sbtest::PushKey;

namespace {

void PushKeyUp(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// Presses F2 at two frames (through SDL, as a player's key comes) and F12 (a screenshot into the working folder) at a third, and notes what
// the overlay and the engine were doing at the start of every frame.
class Player final : public WindowEventSink {
public:
    bool isActive = false;
    std::vector<int> pressF2;
    int pressF12 = 0;
    struct Seen {
        bool isShown = false, isProfiling = false;
        std::vector<ProfileOverlay::Row> rows;
    };
    std::vector<Seen> seen;  // by frame, from frame 1

    void WindowOpened(Engine&, SDL_Window*) override {
        _frame = 0;
        seen.clear();
    }
    void BeginFrame() override {
        if (!isActive) return;
        ++_frame;
        const ProfileOverlay* overlay = ProfileOverlay::Current();
        seen.push_back({overlay && overlay->isShown(), Engine::Current().isProfiling(), overlay ? overlay->rows() : std::vector<ProfileOverlay::Row>{}});
        // The key goes up a frame after it went down, as a player's does.
        for (int f : pressF2) {
            if (f == _frame) PushKey(SDLK_F2);
            if (f + 1 == _frame) PushKeyUp(SDLK_F2);
        }
        if (_frame == pressF12) PushKey(SDLK_F12);
    }

private:
    int _frame = 0;
};

Player gPlayer;
WindowEventSinkRegistration gRegistration(gPlayer);

using ProfileOverlayLoop = sbtest::ScratchFolderTest;

constexpr int kWidth = 640, kHeight = 360;

CommandLine LoopRun(const fs::path& dir, int frames) {
    sbtest::WriteOneSceneAssets(dir / "assets", "Loop", R"([
        {"name": "Camera", "tag": "MainCamera", "components": [
            {"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.2, 0.4, 0.8]}]}])");
    CommandLine c;
    c.assetsDir = (dir / "assets").string();
    c.dataDir = (dir / "data").string();
    c.frames = frames;
    c.width = kWidth;
    c.height = kHeight;
    return c;
}

bool IsBackground(sbtest::Rgb c) { return sbtest::IsNear(c, {51, 102, 204}, 3); }

TEST_F(ProfileOverlayLoop, F2ShowsTheProfileOverTheGameAndF2AgainHidesIt) {
    // A key pushed at the start of frame N is handled with frame N + 1's events.
    gPlayer.pressF2 = {2, 10};
    gPlayer.pressF12 = 7;
    CommandLine c = LoopRun(dir, 16);
    c.screenshot = (dir / "last.png").string();
    const fs::path before = fs::current_path();
    fs::current_path(dir);  // where F12 saves
    const int status = sbtest::RunWindowWith(gPlayer, c);
    fs::current_path(before);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(gPlayer.seen.size(), 16u);

    EXPECT_FALSE(gPlayer.seen[1].isShown);
    EXPECT_FALSE(gPlayer.seen[1].isProfiling) << "no profiling until it is asked for";
    const Player::Seen& shown = gPlayer.seen[5];
    EXPECT_TRUE(shown.isShown);
    EXPECT_TRUE(shown.isProfiling);
    std::vector<std::string> labels;
    for (const auto& r : shown.rows) labels.push_back(r.label);
    for (const char* wanted : {"frames a second", "draw calls", "triangles", "agents", "bodies"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), wanted), labels.end()) << wanted;
    for (int i = 0; i < kProfileStageCount; ++i) {
        const char* name = Profiler::StageName(static_cast<ProfileStage>(i));
        EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << name;
    }
    EXPECT_FALSE(gPlayer.seen[12].isShown);
    EXPECT_FALSE(gPlayer.seen[12].isProfiling) << "hidden, it stops profiling it started";

    std::string shot;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("streetbound-", 0) == 0) shot = e.path().string();
    ASSERT_FALSE(shot.empty()) << "F12's picture, taken with the overlay shown";
    const sbtest::Picture withOverlay(shot), without((dir / "last.png").string());
    ASSERT_TRUE(withOverlay.isLoaded());
    ASSERT_TRUE(without.isLoaded());
    // Inside the panel's margin, left of its text; and far from the panel.
    const sbtest::Rgb panel = withOverlay.At(12, 12);
    EXPECT_LT(panel.b, 120) << "a dark panel over the blue background";
    EXPECT_TRUE(IsBackground(withOverlay.At(kWidth - 10, kHeight - 10)));
    EXPECT_TRUE(IsBackground(without.At(12, 12))) << "hidden again";
}

TEST_F(ProfileOverlayLoop, HidingItKeepsProfilingThatTheRunAskedFor) {
    gPlayer.pressF2 = {2, 5};
    gPlayer.pressF12 = 0;
    CommandLine c = LoopRun(dir, 10);
    c.profile = true;
    ASSERT_EQ(sbtest::RunWindowWith(gPlayer, c), 0);
    ASSERT_EQ(gPlayer.seen.size(), 10u);
    EXPECT_TRUE(gPlayer.seen[0].isProfiling);
    EXPECT_TRUE(gPlayer.seen[3].isShown);
    EXPECT_FALSE(gPlayer.seen[8].isShown);
    EXPECT_TRUE(gPlayer.seen[8].isProfiling) << "--profile";
}

}  // namespace
