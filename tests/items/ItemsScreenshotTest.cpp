// The held items as a player sees them: the game scene in a window under Xvfb, a script that draws a
// weapon and aims it, and the screenshot's pixels. Aimed, the rifle's front sight sits on the view's
// centre; through the sniper's scope the world shows in a round lens with black either side.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

class Picture {
public:
    explicit Picture(const std::string& path) {
        int channels = 0;
        _pixels = stbi_load(path.c_str(), &_width, &_height, &channels, 3);
    }
    ~Picture() { stbi_image_free(_pixels); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool isLoaded() const { return _pixels != nullptr; }
    int width() const { return _width; }
    int height() const { return _height; }
    // x from the left, y from the top, as the PNG stores rows.
    Rgb At(int x, int y) const {
        const unsigned char* p = _pixels + (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }

private:
    unsigned char* _pixels = nullptr;
    int _width = 0, _height = 0;
};

class HeldItemsOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
        dir = fs::temp_directory_path() / ("sb-items-shot-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Plays the script in the game scene's window and returns the path of its last frame's picture.
    std::string Shoot(const std::string& events, int frames) {
        const std::string script = (dir / "script.json").string(), png = (dir / "shot.png").string();
        std::ofstream(script) << R"({"frames": )" << frames << R"(, "events": [)" << events << "]}";
        const std::string command = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(SB_STREETBOUND_EXE) + " --data-dir " +
                                    (dir / "data").string() + " --assets " SB_SOURCE_DIR "/assets --size 1280x720 --script " + script +
                                    " --trace /dev/null --screenshot " + png + " 2>&1";
        std::string output;
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
        const int status = p ? pclose(p) : -1;
        if (output.find("without a window") != std::string::npos) skipped = true;
        EXPECT_TRUE(skipped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << output;
        return png;
    }

    fs::path dir;
    bool skipped = false;
};

bool IsBlack(Rgb c) { return c.r < 12 && c.g < 12 && c.b < 12; }

TEST_F(HeldItemsOnScreen, TheAimedRiflesFrontSightSitsOnTheViewsCentre) {
    // 3 draws the rifle (a 0.4 s switch), the right button aims; a second and a half later it is steady.
    const std::string png = Shoot(R"({"frame": 5, "keyDown": "Alpha3"}, {"frame": 6, "keyUp": "Alpha3"},
                                      {"frame": 40, "mouseDown": 1}, {"frame": 41, "mouseUp": 1})",
                                  130);
    if (skipped) GTEST_SKIP() << "streetbound was built without a window";
    Picture shot(png);
    ASSERT_TRUE(shot.isLoaded());
    const int cx = shot.width() / 2, cy = shot.height() / 2;
    // The front sight's orange dot, a few pixels across, within 6 px of the centre.
    int orange = 0;
    for (int y = cy - 6; y <= cy + 6; ++y)
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const Rgb c = shot.At(x, y);
            if (c.r > 180 && c.g > 60 && c.g < 170 && c.b < 90) ++orange;
        }
    EXPECT_GE(orange, 4) << "the front sight's dot at the centre";
    // The rear sight's dark ears either side of it, and the gun filling the bottom of the view below.
    EXPECT_LT(shot.At(cx, shot.height() - 40).r, 110) << "the receiver below the sights";
}

TEST_F(HeldItemsOnScreen, TheSniperScopeShowsTheWorldInARoundLensWithBlackEitherSide) {
    const std::string png = Shoot(R"({"frame": 5, "keyDown": "Alpha5"}, {"frame": 6, "keyUp": "Alpha5"},
                                      {"frame": 40, "mouseDown": 1}, {"frame": 41, "mouseUp": 1})",
                                  100);
    if (skipped) GTEST_SKIP() << "streetbound was built without a window";
    Picture shot(png);
    ASSERT_TRUE(shot.isLoaded());
    const int w = shot.width(), h = shot.height();
    for (Rgb c : {shot.At(20, h / 2), shot.At(w - 20, h / 2 + 100), shot.At(w / 2 - h / 2 + 4, 8)}) {
        EXPECT_TRUE(IsBlack(c)) << c.r << " " << c.g << " " << c.b << ": outside the lens";
    }
    // Inside the lens, away from the reticle's lines: the city, not black.
    const Rgb lens = shot.At(w / 2 + h / 5, h / 2 - h / 5);
    EXPECT_FALSE(IsBlack(lens)) << lens.r << " " << lens.g << " " << lens.b;
    // The reticle's red dot at the centre.
    const Rgb dot = shot.At(w / 2, h / 2);
    EXPECT_GT(dot.r, 150);
    EXPECT_LT(dot.g, 90);
}

}  // namespace
