// The HUD as drawn: the game scene in a window under Xvfb, the phone opened with a press on its
// button, and the screenshot's pixels: the phone stands at the bottom middle, the dance button at
// the left above the joystick.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/Picture.h"

using sbtest::Picture;
using sbtest::Rgb;

namespace {

class HudOnScreen : public sbtest::WindowRunTest {};

}  // namespace

TEST_F(HudOnScreen, ThePhoneSlidesUpAtTheBottomMiddleAndTheDanceButtonIsAboveTheJoystick) {
    // Pressed after the opening, whether or not the scene plays it (the HUD is hidden during it).
    const std::string script = (dir / "script.json").string(), png = (dir / "shot.png").string();
    std::ofstream(script) << R"({"frames": 300, "events": [
        {"frame": 280, "press": "HUD/PhoneButton"}, {"frame": 282, "release": "HUD/PhoneButton"}]})";
    const sbtest::RunResult run = RunInWindow("--assets " SB_SOURCE_DIR "/assets --size 1280x720 --script " + script +
                                                  " --trace /dev/null --screenshot " + png,
                                              {1280, 720});
    if (run.output.find("without a window") != std::string::npos) GTEST_SKIP() << "streetbound was built without a window";
    ASSERT_EQ(run.status, 0) << run.output;
    Picture shot(png);
    ASSERT_TRUE(shot.isLoaded());
    // The canvas is 1080 units high, so a unit is 2/3 of a pixel here. The phone's screen between
    // its message list and its gun-shop button, 150 units up in the middle: its own flat blue-grey.
    const Rgb phone = shot.At(640, 720 - 100);
    EXPECT_TRUE(sbtest::IsNear(phone, {41, 51, 71}, 14)) << phone.r << " " << phone.g << " " << phone.b;
    // Beside the phone the view goes on.
    EXPECT_FALSE(sbtest::IsNear(shot.At(640 - 240, 720 - 100), {41, 51, 71}, 14));
    // DANCE, 130 units from the left and 500 up: purple over the view.
    const Rgb dance = shot.At(45, 720 - 355);  // left of and above its label
    EXPECT_GT(dance.r, dance.g + 40) << dance.r << " " << dance.g << " " << dance.b;
    EXPECT_GT(dance.b, dance.g + 40);
}
