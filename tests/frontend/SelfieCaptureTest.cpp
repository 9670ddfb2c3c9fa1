// The selfie in a window, under Xvfb: the shutter writes a PNG of the view without the HUD under
// selfies/ in the data folder, and the HUD's viewfinder (a mask with a cut-out) dims only what lies
// outside the frame.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using sbtest::Picture;
using sbtest::Rgb;

namespace {

using SelfieCapture = sbtest::WindowRunTest;

}  // namespace

TEST_F(SelfieCapture, TheShutterSavesThePictureWithoutTheHudUnderSelfiesAndTheViewfinderDimsItsSurround) {
    // Once the opening has handed the player control: P turns the view round at frame 5, Enter takes
    // the selfie at frame 20, the run saves frame 40.
    std::ofstream(dir / "selfie.json") << sbtest::AfterOpening(R"({"events": [
        {"frame": 5, "keyDown": "P"}, {"frame": 6, "keyUp": "P"},
        {"frame": 20, "keyDown": "Return"}, {"frame": 21, "keyUp": "Return"}], "frames": 40})");
    const fs::path shot = dir / "screen.png";
    const sbtest::RunResult run =
        RunInWindow("--assets " SB_SOURCE_DIR "/assets --size 640x360 --script " + (dir / "selfie.json").string() + " --screenshot " + shot.string());
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<fs::path> selfies;
    for (const auto& e : fs::directory_iterator(dir / "data" / "selfies")) selfies.push_back(e.path());
    ASSERT_EQ(selfies.size(), 1u);
    EXPECT_EQ(selfies[0].filename().string().rfind("selfie-", 0), 0u);
    Picture selfie(selfies[0].string()), screen(shot.string());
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
}
