// The window's frame loop in this process, under Xvfb: minimising pauses the game and restoring
// resumes it, F3 turns the debug view on, F12 saves a screenshot. The test drives the loop through a
// window event sink, as the input and audio parts of the window do.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include "app/CommandLine.h"
#include "frontend/Window.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"
#include "platform/Time.h"

namespace fs = std::filesystem;
using namespace sb;

namespace {

// Counts frames and records each pause call with the frame it came in.
class PauseProbe : public Component {
public:
    static inline int updates = 0;
    static inline std::vector<std::pair<bool, int64_t>> pauses;
    void Update() override { ++updates; }
    void OnApplicationPause(bool paused) override { pauses.emplace_back(paused, Time::FrameCount()); }
};

void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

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

TEST(WindowLoop, MinimisingPausesRestoringResumesAndTheKeysWork) {
    fs::path dir = fs::temp_directory_path() / ("sb-loop-" + std::to_string(::getpid()));
    fs::create_directories(dir / "assets/scenes");
    std::ofstream(dir / "assets/project.json") << R"({"kind": "project", "startScene": "Loop"})";
    std::ofstream(dir / "assets/scenes/Loop.json") << R"({"kind": "scene", "objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [
            {"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.2, 0.4, 0.8]}]},
        {"name": "Probe", "components": [{"type": "PauseProbe"}]}]})";
    Registry::Get().Component<PauseProbe>("PauseProbe");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path before = fs::current_path();
    fs::current_path(dir);  // where F12 saves

    CommandLine c;
    c.assetsDir = (dir / "assets").string();
    c.dataDir = (dir / "data").string();
    c.frames = 10;
    c.width = 320;
    c.height = 200;
    auto started = std::chrono::steady_clock::now();
    gPlayer.isActive = true;
    int status = RunWindow(c);
    gPlayer.isActive = false;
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
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(e.path().string().c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 200);
        EXPECT_NEAR(px[0], 51, 2) << "the camera's background";
        EXPECT_NEAR(px[2], 204, 2);
        stbi_image_free(px);
    }
    EXPECT_EQ(shots, 1) << "F12";
    fs::remove_all(dir);
}

}  // namespace
