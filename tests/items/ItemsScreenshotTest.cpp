// The held items as a player sees them: the game scene in a window under Xvfb, a script that draws a
// weapon and aims it, and the screenshot's pixels. Aimed, the rifle's front sight sits on the view's
// centre; through the sniper's scope the world shows in a round lens with black either side.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/Picture.h"

using sbtest::Picture;
using sbtest::Rgb;

namespace {

class HeldItemsOnScreen : public sbtest::WindowRunTest {
protected:
    // Plays the script in the game scene's window from the moment the opening hands the player
    // control, and returns the path of its last frame's picture.
    std::string Shoot(const std::string& events, int frames) {
        const std::string script = (dir / "script.json").string(), png = (dir / "shot.png").string();
        std::ofstream(script) << sbtest::AfterOpening(R"({"frames": )" + std::to_string(frames) + R"(, "events": [)" + events + "]}");
        const sbtest::RunResult run = RunInWindow("--assets " SB_SOURCE_DIR "/assets --size 1280x720 --script " + script +
                                                      " --trace /dev/null --screenshot " + png,
                                                  {1280, 720});
        if (run.output.find("without a window") != std::string::npos) skipped = true;
        EXPECT_TRUE(skipped || run.status == 0) << run.output;
        return png;
    }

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
