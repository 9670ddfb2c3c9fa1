// The window's frame loop in this process, under Xvfb: minimising pauses the game and restoring
// resumes it, F3 turns the debug view on, F12 saves a screenshot. The test drives the loop through a
// window event sink, as the input and audio parts of the window do.
#include <chrono>
#include <filesystem>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "app/CommandLine.h"
#include "frontend/Window.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using namespace sb;
using sbtest::PushKey;
using sbtest::PushWindowEvent;

namespace {

// Counts frames and records each pause call with the frame it came in.
class PauseProbe : public Component {
public:
    static inline int updates = 0;
    static inline std::vector<std::pair<bool, int64_t>> pauses;
    void Update() override { ++updates; }
    void OnApplicationPause(bool paused) override { pauses.emplace_back(paused, Time::FrameCount()); }
};

// What a player does: minimise after frame 3 and come back a moment later, then press F3 and F12.
// Only in this file's test: the other window runs of the program register players of their own.
class Player final : public WindowEventSink {
public:
    bool isActive = false;
    void WindowOpened(Engine&, SDL_Window*) override { _frame = 0; }
    void BeginFrame() override {
        if (!isActive) return;
        ++_frame;
        if (_frame == 3) {
            PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            // SDL's queue takes events from any thread; the loop is waiting by then.
            _restorer = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
            });
        }
        if (_frame == 6) PushKey(SDLK_F3);
        if (_frame == 7) PushKey(SDLK_F12);
    }
    void WindowClosing() override {
        if (_restorer.joinable()) _restorer.join();
    }

private:
    int _frame = 0;
    std::thread _restorer;
};

Player gPlayer;
WindowEventSinkRegistration gRegistration(gPlayer);

using WindowLoop = sbtest::ScratchFolderTest;

TEST_F(WindowLoop, MinimisingPausesRestoringResumesAndTheKeysWork) {
    sbtest::WriteOneSceneAssets(dir / "assets", "Loop", R"([
        {"name": "Camera", "tag": "MainCamera", "components": [
            {"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.2, 0.4, 0.8]}]},
        {"name": "Probe", "components": [{"type": "PauseProbe"}]}])");
    Registry::Get().Component<PauseProbe>("PauseProbe");
    fs::path before = fs::current_path();
    fs::current_path(dir);  // where F12 saves

    CommandLine c;
    c.assetsDir = (dir / "assets").string();
    c.dataDir = (dir / "data").string();
    c.frames = 10;
    c.width = 320;
    c.height = 200;
    auto started = std::chrono::steady_clock::now();
    int status = sbtest::RunWindowWith(gPlayer, c);
    auto took = std::chrono::steady_clock::now() - started;
    fs::current_path(before);
    ASSERT_EQ(status, 0);

    EXPECT_EQ(PauseProbe::updates, 10) << "every frame ran, none while minimised";
    ASSERT_EQ(PauseProbe::pauses.size(), 2u);
    EXPECT_TRUE(PauseProbe::pauses[0].first);
    EXPECT_FALSE(PauseProbe::pauses[1].first);
    EXPECT_EQ(PauseProbe::pauses[0].second, 3) << "paused after the third frame";
    EXPECT_EQ(PauseProbe::pauses[1].second, 3) << "and no frame ran until it was restored";
    EXPECT_GE(took, std::chrono::milliseconds(300)) << "the loop waited for the window to come back";

    EXPECT_TRUE(DebugLines::isEnabled()) << "F3";
    int shots = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("streetbound-", 0) != 0 || e.path().extension() != ".png") continue;
        ++shots;
        const sbtest::Picture shot(e.path().string());
        ASSERT_TRUE(shot.isLoaded());
        EXPECT_EQ(shot.width(), 320);
        EXPECT_EQ(shot.height(), 200);
        EXPECT_NEAR(shot.At(0, 0).r, 51, 2) << "the camera's background";
        EXPECT_NEAR(shot.At(0, 0).b, 204, 2);
    }
    EXPECT_EQ(shots, 1) << "F12";
}

}  // namespace
