// The options screen as a player sees it in the game scene, on a 16:9 window and on a 20:9 phone
// screen: before Escape the pause button shows at the top left; after it the game is dimmed (the
// button too) under the screen's window, centred at the same share of the height, with its title,
// its accent and its Resume button where the HUD canvas puts them.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>  // its implementation is in ScreenshotTest.cpp

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

bool IsNear(Rgb c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance && std::abs(c.b - want.b) <= tolerance;
}

class Shot {
public:
    explicit Shot(const std::string& path) { _pixels = stbi_load(path.c_str(), &_width, &_height, &_channels, 3); }
    ~Shot() { stbi_image_free(_pixels); }
    bool isLoaded() const { return _pixels != nullptr; }
    int width() const { return _width; }
    // x from the left, y from the top.
    Rgb At(int x, int y) const {
        const unsigned char* p = _pixels + (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }

private:
    unsigned char* _pixels = nullptr;
    int _width = 0, _height = 0, _channels = 0;
};

int Shell(const std::string& command, std::string& output) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int s = pclose(p);
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

const Rgb kAmber{255, 168, 46};     // the accent and the Resume button
const Rgb kWindow{23, 28, 41};      // the screen's window
const Rgb kBar{230, 230, 230};      // the pause button's bars, before the backdrop dims them

}  // namespace

TEST(OptionsScreenshot, TheScreenSitsCentredOverTheDimmedGameOnAWindowAndOnAPhone) {
    fs::path dir = fs::temp_directory_path() / ("sb-options-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "escape.json") << R"({"events": [{"frame": 2, "keyDown": "Escape"}, {"frame": 3, "keyUp": "Escape"}]})";
    std::ofstream(dir / "nothing.json") << R"({"events": []})";
    struct Size {
        int width, height;
    };
    for (Size size : {Size{1280, 720}, Size{2400, 1080}}) {
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        auto shoot = [&](const char* script, const std::string& name) {
            std::string output;
            std::string command = "env ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 2400x1080x24' " +
                                  std::string(SB_STREETBOUND_EXE) + " --assets " SB_SOURCE_DIR "/assets --data-dir " + (dir / "data").string() +
                                  " --frames 4 --size " + label + " --script " + (dir / script).string() + " --screenshot " +
                                  (dir / name).string();
            EXPECT_EQ(Shell(command, output), 0) << output;
        };
        shoot("nothing.json", "closed.png");
        shoot("escape.json", "open.png");
        Shot closed((dir / "closed.png").string()), open((dir / "open.png").string());
        ASSERT_TRUE(closed.isLoaded() && open.isLoaded()) << label;
        ASSERT_EQ(open.width(), size.width);

        // The HUD canvas is 1080 units high; (ux, uy) are units from the screen's centre, y up.
        const float k = static_cast<float>(size.height) / 1080.0f;
        auto at = [&](const Shot& s, float ux, float uy) {
            return s.At(static_cast<int>(size.width / 2.0f + ux * k), static_cast<int>(size.height / 2.0f - uy * k));
        };
        // The pause button's left bar: 110 units in from the left, 90 down from the top.
        auto bar = [&](const Shot& s) { return s.At(static_cast<int>(97 * k), static_cast<int>(90 * k)); };
        EXPECT_TRUE(IsNear(bar(closed), kBar, 25)) << label << ": the pause button";
        Rgb dimmed = bar(open);
        EXPECT_LT(dimmed.r, 130) << label << ": the pause button is under the backdrop";

        EXPECT_TRUE(IsNear(at(open, -500, 340), kWindow, 4)) << label << ": the window's top-left area";
        EXPECT_TRUE(IsNear(at(open, 500, -340), kWindow, 4)) << label << ": its bottom-right area";
        EXPECT_TRUE(IsNear(at(open, 0, 376), kAmber, 6)) << label << ": the accent along its top";
        EXPECT_TRUE(IsNear(at(open, -150, -300), kAmber, 6)) << label << ": the Resume button";
        // Beside the window the sky is dimmed by the backdrop (black at 60 %), no more and no less.
        Rgb sky = at(closed, 350, 470), dimmedSky = at(open, 350, 470);
        EXPECT_GT(sky.b, 150) << label << ": sky there";
        EXPECT_NEAR(dimmedSky.b, sky.b * 0.4 + 3, 6) << label;
        int titleWhite = 0;
        for (int uy = 255; uy <= 315; uy += 2)
            for (int ux = -130; ux <= 130; ux += 2) titleWhite += IsNear(at(open, static_cast<float>(ux), static_cast<float>(uy)), {255, 255, 255}, 40);
        EXPECT_GT(titleWhite, 200) << label << ": the title \"Paused\"";
    }
    fs::remove_all(dir);
}
