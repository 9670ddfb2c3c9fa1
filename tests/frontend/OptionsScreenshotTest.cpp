// The options screen as a player sees it in the game scene, on a 16:9 window and on a 20:9 phone
// screen: before Escape the pause button shows at the top left; after it the game is dimmed (the
// button too) under the screen's window, centred at the same share of the height, with its title,
// its accent and its Resume button where the HUD canvas puts them.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using sbtest::IsNear;
using sbtest::Picture;
using sbtest::Rgb;

namespace {

using OptionsScreenshot = sbtest::WindowRunTest;

const Rgb kAmber{255, 168, 46};     // the accent and the Resume button
const Rgb kWindow{23, 28, 41};      // the screen's window
const Rgb kBar{230, 230, 230};      // the pause button's bars, before the backdrop dims them

}  // namespace

TEST_F(OptionsScreenshot, TheScreenSitsCentredOverTheDimmedGameOnAWindowAndOnAPhone) {
    // Once the opening has handed the player control.
    std::ofstream(dir / "escape.json") << sbtest::AfterOpening(R"({"events": [{"frame": 2, "keyDown": "Escape"}, {"frame": 3, "keyUp": "Escape"}]})");
    std::ofstream(dir / "nothing.json") << R"({"events": []})";
    const std::string frames = std::to_string(sbtest::kFramesAfterOpening + 4);
    struct Size {
        int width, height;
    };
    for (Size size : {Size{1280, 720}, Size{2400, 1080}}) {
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        auto shoot = [&](const char* script, const std::string& name) {
            const sbtest::RunResult run = RunInWindow("--assets " SB_SOURCE_DIR "/assets --frames " + frames + " --size " + label + " --script " +
                                                          (dir / script).string() + " --screenshot " + (dir / name).string(),
                                                      {2400, 1080});
            EXPECT_EQ(run.status, 0) << run.output;
        };
        shoot("nothing.json", "closed.png");
        shoot("escape.json", "open.png");
        Picture closed((dir / "closed.png").string()), open((dir / "open.png").string());
        ASSERT_TRUE(closed.isLoaded() && open.isLoaded()) << label;
        ASSERT_EQ(open.width(), size.width);

        // The HUD canvas is 1080 units high; (ux, uy) are units from the screen's centre, y up.
        const float k = static_cast<float>(size.height) / 1080.0f;
        auto at = [&](const Picture& s, float ux, float uy) {
            return s.At(static_cast<int>(size.width / 2.0f + ux * k), static_cast<int>(size.height / 2.0f - uy * k));
        };
        // The pause button's left bar: 110 units in from the left, 90 down from the top.
        auto bar = [&](const Picture& s) { return s.At(static_cast<int>(97 * k), static_cast<int>(90 * k)); };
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
}
