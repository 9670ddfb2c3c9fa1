// The selfie in a window, under Xvfb: the shutter writes a PNG of the view without the HUD under
// selfies/ in the data folder, and the HUD's viewfinder (a mask with a cut-out) dims only what lies
// outside the frame.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

class Png {
public:
    explicit Png(const std::string& path) { _pixels = stbi_load(path.c_str(), &_width, &_height, &_channels, 3); }
    ~Png() { stbi_image_free(_pixels); }
    bool isLoaded() const { return _pixels != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }
    // x from the left, y from the top.
    Rgb At(int x, int y) const {
        const unsigned char* p = _pixels + (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }

private:
    unsigned char* _pixels = nullptr;
    int _width = 0, _height = 0, _channels = 0;
};

int RunCommand(const std::string& command, std::string& output) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int s = pclose(p);
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

}  // namespace

TEST(SelfieCapture, TheShutterSavesThePictureWithoutTheHudUnderSelfiesAndTheViewfinderDimsItsSurround) {
    const fs::path dir = fs::temp_directory_path() / ("sb-selfie-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // P turns the view round at frame 5, Enter takes the selfie at frame 20, the run saves frame 40.
    std::ofstream(dir / "selfie.json") << R"({"events": [
        {"frame": 5, "keyDown": "P"}, {"frame": 6, "keyUp": "P"},
        {"frame": 20, "keyDown": "Return"}, {"frame": 21, "keyUp": "Return"}], "frames": 40})";
    const fs::path shot = dir / "screen.png";
    std::string output;
    int status = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {  // two Xvfb starting at once may race for a display
        output.clear();
        status = RunCommand("xvfb-run -a -s '-screen 0 1024x768x24' env ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy " +
                         std::string(SB_STREETBOUND_EXE) + " --data-dir " + (dir / "data").string() + " --assets " + SB_SOURCE_DIR +
                         "/assets --size 640x360 --script " + (dir / "selfie.json").string() + " --screenshot " + shot.string(),
                     output);
        if (output.find("Xvfb failed to start") == std::string::npos && output.find("already active") == std::string::npos) break;
    }
    ASSERT_EQ(status, 0) << output;

    std::vector<fs::path> selfies;
    for (const auto& e : fs::directory_iterator(dir / "data" / "selfies")) selfies.push_back(e.path());
    ASSERT_EQ(selfies.size(), 1u);
    EXPECT_EQ(selfies[0].filename().string().rfind("selfie-", 0), 0u);
    Png selfie(selfies[0].string()), screen(shot.string());
    ASSERT_TRUE(selfie.isLoaded()) << "a valid PNG";
    ASSERT_TRUE(screen.isLoaded());
    ASSERT_EQ(selfie.width(), 640);
    ASSERT_EQ(selfie.height(), 360);

    // The shutter's white disc sits at the bottom middle of the screen and not in the selfie.
    auto white = [](Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; };  // the disc at 0.9 over the dimmed ground
    EXPECT_TRUE(white(screen.At(320, 323)));
    EXPECT_FALSE(white(selfie.At(320, 323))) << "the picture has no HUD";
    // The viewfinder spans x 120..520, y 30..304. Inside it the screen shows the view as it is;
    // outside, the cut-out darkens it to 45 %.
    const Rgb inView = selfie.At(200, 250), inScreen = screen.At(200, 250);
    EXPECT_NEAR(inScreen.r, inView.r, 6);
    EXPECT_NEAR(inScreen.g, inView.g, 6);
    EXPECT_NEAR(inScreen.b, inView.b, 6);
    for (int x : {40, 600}) {
        const Rgb view = selfie.At(x, 150), dimmed = screen.At(x, 150);
        SCOPED_TRACE("x " + std::to_string(x));
        EXPECT_GT(view.r + view.g + view.b, 150) << "something bright enough to see dimmed";
        EXPECT_NEAR(dimmed.r, 0.45 * view.r, 8);
        EXPECT_NEAR(dimmed.g, 0.45 * view.g, 8);
        EXPECT_NEAR(dimmed.b, 0.45 * view.b, 8);
    }
    fs::remove_all(dir);
}
