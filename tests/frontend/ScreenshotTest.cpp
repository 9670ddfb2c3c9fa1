// The window as a player sees it: streetbound draws a fixture scene under Xvfb (Mesa's software
// OpenGL) and saves a screenshot, and the pixels must show each thing at its place and colour.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using sbtest::IsNear;
using sbtest::Picture;
using sbtest::Rgb;
using sbtest::RunResult;

namespace {

class WindowTest : public sbtest::WindowRunTest {
protected:
    // The game's own options on the fixture scene's assets.
    static std::string Game(const std::string& args) { return "--assets " SB_FRONTEND_FIXTURES " " + args; }
};

// Where the fixture's camera (at (0, 2, -10), looking along +Z, 60 degrees of vertical view) puts a
// world point on a 640 x 360 picture: x from the left, y from the top.
void Project(float x, float y, float z, int& px, int& py) {
    const float width = 640, height = 360;
    float t = std::tan(30.0f * 3.14159265f / 180.0f);
    float depth = z + 10;
    float nx = x / (depth * t * (width / height)), ny = (y - 2) / (depth * t);
    px = static_cast<int>(std::lround((nx + 1) * 0.5f * width));
    py = static_cast<int>(std::lround(height - (ny + 1) * 0.5f * height));
}

TEST_F(WindowTest, ScreenshotShowsTheSceneTheSecondCameraAndTheUiWhereTheyBelong) {
    fs::path shot = dir / "shot.png";
    RunResult run = RunInWindow(Game("--size 640x360 --frames 3 --screenshot " + shot.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    Picture pic(shot.string());
    ASSERT_TRUE(pic.isLoaded());
    ASSERT_EQ(pic.width(), 640);
    ASSERT_EQ(pic.height(), 360);

    int x = 0, y = 0;
    const Rgb sky{51, 102, 204};  // the camera's solid background, (0.2, 0.4, 0.8)
    EXPECT_TRUE(IsNear(pic.At(600, 10), sky, 2));

    // The red box, 2 m wide, sits at the origin: its front face spans x -1..1, y 0..2 at z = -1.
    int left, top, right, bottom;
    Project(-1, 2, -1, left, top);
    Project(1, 0, -1, right, bottom);
    Rgb inside = pic.At(left + 4, bottom - 4);
    EXPECT_GT(inside.r, 180);
    EXPECT_LT(inside.g, 40);
    EXPECT_LT(inside.b, 40);
    // Just outside its left and lower edges: ground, not box.
    for (Rgb outside : {pic.At(left - 4, (top + bottom) / 2), pic.At((left + right) / 2, bottom + 4)}) {
        EXPECT_LT(outside.r, 150);
        EXPECT_GT(outside.g, outside.r) << "ground colour";
    }

    // The held item is a green box behind the red one, on the "FPS Arms" layer: the main camera
    // leaves that layer out and the second camera draws it over everything after clearing depth.
    Project(0, 1, 2.5f, x, y);
    EXPECT_TRUE(IsNear(pic.At(x, y), {0, 255, 0}, 3));

    // A static box that moves: a turntable at (-5, 1, 0) turning 60 degrees a frame carries it 2 m
    // out. It was merged at its first-frame place and must be drawn where the third frame left it.
    Project(-5, 1, -2, x, y);
    EXPECT_TRUE(IsNear(pic.At(x, y), {255, 128, 0}, 3)) << "where the box is";
    Project(-5 + 2 * std::sin(1.0472f), 1, 2 * std::cos(1.0472f), x, y);
    EXPECT_FALSE(IsNear(pic.At(x, y), {255, 128, 0}, 40)) << "where it was merged";

    // The line from (2, 4, 5) to (7, 4, 5), half a metre wide and cyan.
    Project(4.5f, 4, 5, x, y);
    EXPECT_TRUE(IsNear(pic.At(x, y), {0, 255, 255}, 3));
    Project(4.5f, 4.6f, 5, x, y);
    EXPECT_TRUE(IsNear(pic.At(x, y), sky, 2)) << "the line is no wider than it should be";

    // One round particle, 2 m across, at (-8, 6, 10): magenta at its centre, sky beyond its corner.
    Project(-8, 6, 10, x, y);
    EXPECT_TRUE(IsNear(pic.At(x, y), {255, 0, 255}, 3));
    Project(-8.9f, 6.9f, 10, x, y);
    EXPECT_TRUE(IsNear(pic.At(x, y), sky, 2)) << "a particle is a disc, not a square";

    // A 2 x 2 m quad at (6, 1.5, 0) showing an image in four squares: orange and purple on top, black
    // and white below, the right way up and not mirrored.
    struct Quadrant {
        float x, y;
        Rgb want;
    };
    for (Quadrant q : {Quadrant{5.5f, 2.0f, {255, 128, 0}}, Quadrant{6.5f, 2.0f, {128, 0, 255}}, Quadrant{5.5f, 1.0f, {0, 0, 0}},
                       Quadrant{6.5f, 1.0f, {255, 255, 255}}}) {
        Project(q.x, q.y, 0, x, y);
        Rgb c = pic.At(x, y);
        EXPECT_TRUE(IsNear(c, q.want, 6)) << "quadrant at " << q.x << ", " << q.y << ": " << c.r << " " << c.g << " " << c.b;
    }

    // The built-in "circle" sprite, 40 px across, 30 px in from the top-right corner.
    EXPECT_TRUE(IsNear(pic.At(590, 50), {255, 255, 255}, 3));
    EXPECT_TRUE(IsNear(pic.At(572, 32), sky, 2)) << "the sprite's corner is see-through";

    // The minimap: a camera above the box looking down draws into the picture "Minimap", which an
    // 80 px image in the bottom-right corner shows tinted (0.5, 0.5, 1). The 2 m box fills the middle
    // third of the camera's 6 m view; ground surrounds it.
    Rgb mapCentre = pic.At(580, 300), mapCorner = pic.At(545, 335), besideMap = pic.At(535, 335);
    EXPECT_GT(mapCentre.r, 90);
    EXPECT_LT(mapCentre.r, 140) << "tinted to half";
    EXPECT_LT(mapCentre.g, 20);
    EXPECT_GT(mapCorner.g, mapCorner.r) << "ground around the box";
    EXPECT_NEAR(mapCorner.g, besideMap.g / 2, 8) << "the same ground as beside the image, tinted";
    EXPECT_NEAR(mapCorner.b, besideMap.b, 8);

    // The label "STREETBOUND" in white at 20 px from the top-left corner, 40 px high.
    int white = 0, whiteElsewhere = 0;
    for (int py = 20; py < 80; ++py)
        for (int px = 20; px < 420; ++px) {
            if (IsNear(pic.At(px, py), {255, 255, 255}, 20)) ++white;
            if (IsNear(pic.At(px + 200, py + 60), {255, 255, 255}, 20)) ++whiteElsewhere;
        }
    EXPECT_GT(white, 800) << "the label's letters";
    EXPECT_EQ(whiteElsewhere, 0);

    // The slider, 300 x 24 px, 20 px above the bottom, centred, at half its value: yellow fill on the
    // left half of a dark background.
    EXPECT_TRUE(IsNear(pic.At(175, 328), {255, 217, 0}, 3));
    EXPECT_TRUE(IsNear(pic.At(315, 328), {255, 217, 0}, 3));
    EXPECT_TRUE(IsNear(pic.At(325, 328), {38, 38, 38}, 3));
    EXPECT_TRUE(IsNear(pic.At(465, 328), {38, 38, 38}, 3));
    EXPECT_FALSE(IsNear(pic.At(175, 312), {255, 217, 0}, 30)) << "nothing above the slider";
}

TEST_F(WindowTest, AScreenshotNeedsAFrameCount) {
    RunResult run = RunInWindow(Game("--screenshot " + (dir / "never.png").string()));
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.output.find("--frames"), std::string::npos) << run.output;

    std::ofstream(dir / "empty.json") << R"({"events": []})";
    run = RunInWindow(Game("--script " + (dir / "empty.json").string() + " --screenshot " + (dir / "never.png").string()));
    EXPECT_EQ(run.status, 64) << "a script that ends before its first frame has no frame to save";
    EXPECT_NE(run.output.find("--frames"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir / "never.png"));
}

// With a script and no --frames the picture is of the script's last frame, and the run ends there.
TEST_F(WindowTest, AScriptedScreenshotIsOfTheScriptsLastFrame) {
    auto shoot = [&](const std::string& name, const std::string& args) {
        RunResult run = RunInWindow(Game("--size 640x360 " + args + " --screenshot " + (dir / name).string()));
        EXPECT_EQ(run.status, 0) << run.output;
        return std::make_unique<Picture>((dir / name).string());
    };
    std::ofstream(dir / "three.json") << R"({"frames": 3, "events": [{"frame": 1, "inspect": "Turntable.rotation"}]})";
    std::ofstream(dir / "two.json") << R"({"events": [{"frame": 2, "inspect": "Turntable.rotation"}]})";
    auto byFrames = shoot("frames.png", "--frames 3");
    auto byScript = shoot("three.png", "--script " + (dir / "three.json").string() + " --trace " + (dir / "t.jsonl").string());
    auto earlier = shoot("two.png", "--script " + (dir / "two.json").string() + " --trace " + (dir / "t.jsonl").string());
    ASSERT_TRUE(byFrames->isLoaded() && byScript->isLoaded() && earlier->isLoaded());
    // The turntable's orange box, 60 degrees a frame, is where the third frame left it only in the first two.
    int x = 0, y = 0;
    Project(-5, 1, -2, x, y);
    EXPECT_TRUE(IsNear(byFrames->At(x, y), {255, 128, 0}, 3));
    EXPECT_TRUE(IsNear(byScript->At(x, y), {255, 128, 0}, 3)) << "the script's \"frames\" is the picture's frame";
    EXPECT_FALSE(IsNear(earlier->At(x, y), {255, 128, 0}, 40)) << "a script of two frames shows the second";
}

TEST_F(WindowTest, WithoutADisplayAScreenshotFailsAndAPlainRunGoesHeadless) {
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11";
    RunResult shot = Run(Game("--frames 2 --screenshot " + (dir / "none.png").string()), noDisplay);
    EXPECT_NE(shot.status, 0);
    EXPECT_NE(shot.output.find("no display"), std::string::npos) << shot.output;
    EXPECT_FALSE(fs::exists(dir / "none.png"));

    RunResult plain = Run(Game("--frames 2"), noDisplay);
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(plain.output.find("headless"), std::string::npos) << plain.output;
}

}  // namespace

// The game's opening as a new player sees it: from down the street the view frames the player's body
// standing up by the house's door (its blue shirt in the middle of the picture), not a wall.
TEST_F(WindowTest, TheOpeningFramesThePlayersBodyStandingUpByTheHouseDoor) {
    fs::path shot = dir / "opening.png";
    RunResult r = RunInWindow("--assets " SB_SOURCE_DIR "/assets --scene GameScene --frames 150 --screenshot " + shot.string(), {1280, 720});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture pic(shot.string());
    ASSERT_TRUE(pic.isLoaded());
    int shirt = 0;
    for (int y = 340; y < 540; ++y)
        for (int x = 560; x < 760; ++x) shirt += IsNear(pic.At(x, y), {64, 120, 169}, 25);
    EXPECT_GT(shirt, 400) << "pixels of the body's shirt round the middle of the view";
}

// The game scene as the player first sees it once in control: the street ahead, the joystick, the
// crosshair.
TEST_F(WindowTest, TheGameSceneShowsTheCityAndTheOnScreenControls) {
    fs::path shot = dir / "game.png";
    RunResult r = RunInWindow("--assets " SB_SOURCE_DIR "/assets --scene GameScene --frames " + std::to_string(sbtest::kFramesAfterOpening) +
                                  " --screenshot " + shot.string(),
                              {1280, 720});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture pic(shot.string());
    ASSERT_TRUE(pic.isLoaded());
    ASSERT_EQ(pic.width(), 1280);
    Rgb sky = pic.At(800, 20);
    EXPECT_GT(sky.b, sky.r + 40) << "sky over the street, beside the money";
    Rgb knob = pic.At(173, 546);  // the joystick's knob, 130 px up and right of the corner at this size
    EXPECT_GT(knob.r, 150);
    EXPECT_LT(std::abs(knob.r - knob.b), 20) << "a grey knob";
    Rgb crosshair = pic.At(640, 360);
    EXPECT_GT(crosshair.r + crosshair.g + crosshair.b, 600) << "the white crosshair in the middle";
}

namespace {
double Luminance(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
}  // namespace

// Each round button shows its edge and its white label whatever is behind it: the sky above and the
// pale pavement below (where pale translucent discs used to vanish).
TEST_F(WindowTest, TheRoundButtonsReadOnTheSkyAndOnThePavement) {
    // The HUD is laid out for 1920 x 1080 and scaled by height: 2/3 at 1280 x 720. Each button is
    // anchored to the bottom-right corner: its centre's offset from there and its diameter.
    struct Button {
        const char* name;
        float x, y, size;
    };
    const Button buttons[] = {{"JUMP", -170, 170, 170}, {"CROUCH", -370, 120, 130}, {"USE", -170, 370, 130},
                              {"FIRE", -400, 330, 150}, {"AIM", -560, 180, 120},    {"RELOAD", -360, 500, 110}};
    const double scale = 720.0 / 1080.0;
    for (const char* view : {"sky", "pavement"}) {
        int pitch = std::string(view) == "sky" ? 200 : -200;
        const int from = sbtest::kFramesAfterOpening;
        std::ofstream(dir / "look.json") << "{\"frames\": " << from + 20 << ", \"events\": [{\"frame\": " << from + 2
                                         << ", \"mouseMove\": [0, " << pitch << "]}, {\"frame\": " << from + 3 << ", \"mouseMove\": [0, "
                                         << pitch << "]}, {\"frame\": " << from + 4 << ", \"mouseMove\": [0, " << pitch << "]}]}";
        fs::path shot = dir / (std::string(view) + ".png");
        RunResult r = RunInWindow("--assets " SB_SOURCE_DIR "/assets --scene GameScene --script " + (dir / "look.json").string() + " --trace " +
                                  (dir / "trace.jsonl").string() + " --screenshot " + shot.string());
        ASSERT_EQ(r.status, 0) << r.output;
        Picture pic(shot.string());
        ASSERT_TRUE(pic.isLoaded());
        ASSERT_EQ(pic.width(), 1280);
        Rgb middle = pic.At(640, 200);
        if (pitch > 0) EXPECT_GT(middle.b, middle.r + 40) << "looking at the sky";
        else EXPECT_GT(Luminance(middle), 170) << "looking at the pale pavement";

        for (const Button& b : buttons) {
            int cx = static_cast<int>(std::lround(1280 + b.x * scale)), cy = static_cast<int>(std::lround(720 - b.y * scale));
            double r0 = b.size / 2 * scale;
            // The fill above the label, the brightest of the label, and the brightest of the rim on the left.
            double fill = Luminance(pic.At(cx, cy - static_cast<int>(0.55 * r0)));
            double label = 0, rim = 0;
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -static_cast<int>(0.3 * r0); dx <= static_cast<int>(0.3 * r0); ++dx) label = std::max(label, Luminance(pic.At(cx + dx, cy + dy)));
            for (int d = static_cast<int>(0.85 * r0); d <= static_cast<int>(r0); ++d) rim = std::max(rim, Luminance(pic.At(cx - d, cy)));
            double outside = Luminance(pic.At(cx - static_cast<int>(1.2 * r0), cy));
            EXPECT_LT(fill, 150) << b.name << " on the " << view << ": a dark fill under the white label";
            EXPECT_GT(label, fill + 80) << b.name << " on the " << view << ": the label stands out from the fill";
            EXPECT_GT(rim, fill + 60) << b.name << " on the " << view << ": a light rim around the fill";
            EXPECT_GT(std::max(rim - outside, outside - fill), 30) << b.name << " on the " << view
                                                                    << ": a lighter rim or a darker fill than what is behind";
        }
    }
}
