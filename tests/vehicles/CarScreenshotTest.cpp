// Behind the wheel in a window: the drive of tests/vehicles/GameSceneDrive.json played to the long
// straight, where the van runs at 90 km/h, and the picture looked at as a player sees it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/Picture.h"

using namespace sbtest;

namespace {

class CarScreenshotTest : public WindowRunTest {};

// The HUD is laid out for 1920 x 1080 and scaled by height: 2/3 at 1280 x 720.
constexpr int kWidth = 1280, kHeight = 720;

bool IsGrey(Rgb c, int tolerance) { return std::abs(c.r - c.g) <= tolerance && std::abs(c.g - c.b) <= tolerance; }

}  // namespace

TEST_F(CarScreenshotTest, BehindTheWheelTheCarFillsTheMiddleAndTheDashboardTheThumbs) {
    const std::filesystem::path shot = dir / "wheel.png";
    RunResult r = RunInWindow("--assets " SB_SOURCE_DIR "/assets --scene GameScene --script " SB_SOURCE_DIR
                              "/tests/vehicles/GameSceneDrive.json --frames 1050 --trace " + (dir / "trace.jsonl").string() +
                                  " --screenshot " + shot.string(),
                              {kWidth, kHeight});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture pic(shot.string());
    ASSERT_TRUE(pic.isLoaded());
    ASSERT_EQ(pic.width(), kWidth);

    for (int x : {540, 740}) {  // the van ahead of the chase camera: its two tail lights
        const Rgb light = pic.At(x, 440);
        EXPECT_GT(light.r, light.g + 100) << "a red tail light at x = " << x;
    }
    const Rgb gauge = pic.At(560, 690);  // the speed gauge's panel at the bottom middle
    EXPECT_LT(gauge.r + gauge.g + gauge.b, 150) << "the dark gauge";
    const Rgb gas = pic.At(1180, 640);  // the gas pedal under the right thumb
    EXPECT_GT(gas.g, gas.r + 30) << "the green gas pedal";
    const Rgb brake = pic.At(1033, 660);
    EXPECT_GT(brake.r, brake.g + 40) << "the red brake pedal";
    const Rgb knob = pic.At(173, 546);  // where the on-foot joystick's grey knob would be
    EXPECT_FALSE(IsGrey(knob, 10) && knob.r > 180) << "no joystick while driving";
}
