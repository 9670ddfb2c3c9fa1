// The models built from primitives as a player sees them. streetbound draws the viewer scenes of
// tests/frontend/assets/models with the shipped templates and clips under Xvfb, and the pictures must
// show each held item where its pivot puts it, in its own colours, the people at their heights, and
// the clips moving the bones they name.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using sbtest::IsNear;
using sbtest::Picture;
using sbtest::Rgb;
using sbtest::RunResult;

namespace {

// The viewer scenes lay their cameras out in a 3 x 3 grid; the pictures are 1920 x 1080, so each cell
// is 640 x 360, counted row by row from the top left.
constexpr int kWidth = 1920, kHeight = 1080, kCellWidth = 640, kCellHeight = 360;

struct Cell {
    int x0, y0;
    explicit Cell(int index) : x0(index % 3 * kCellWidth), y0(index / 3 * kCellHeight) {}
    int Count(const Picture& pic, const std::function<bool(Rgb)>& wanted) const {
        int n = 0;
        for (int y = y0; y < y0 + kCellHeight; ++y)
            for (int x = x0; x < x0 + kCellWidth; ++x)
                if (wanted(pic.At(x, y))) ++n;
        return n;
    }
    // Whether a pixel of the colour is within `reach` pixels of (x, y) of the cell.
    bool HasNear(const Picture& pic, int x, int y, Rgb want, int tolerance, int reach = 4) const {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                int px = x0 + x + dx, py = y0 + y + dy;
                if (px >= x0 && px < x0 + kCellWidth && py >= y0 && py < y0 + kCellHeight && IsNear(pic.At(px, py), want, tolerance)) return true;
            }
        return false;
    }
};

// Where a first-person booth's eye (looking along +Z, 60 degrees of vertical view) puts a point given
// from the eye, in pixels of its cell.
void ProjectFromEye(float x, float y, float z, int& px, int& py) {
    float t = std::tan(30.0f * 3.14159265f / 180.0f);
    float aspect = static_cast<float>(kCellWidth) / kCellHeight;
    px = static_cast<int>(std::lround((x / (z * t * aspect) + 1) * 0.5f * kCellWidth));
    py = static_cast<int>(std::lround(kCellHeight - (y / (z * t) + 1) * 0.5f * kCellHeight));
}

Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

// The viewer's assets folder: the shipped templates, clips and project settings beside the viewer's
// own scenes and controllers, so the scenes show the very files the game loads.
class ModelsTest : public sbtest::GameRunTest {
protected:
    void SetUp() override {
        fs::create_directories(dir / "assets");
        const fs::path shipped = fs::path(SB_SOURCE_DIR) / "assets", viewer = fs::path(SB_FRONTEND_FIXTURES) / "models";
        for (const char* name : {"templates", "animation"}) fs::create_directory_symlink(shipped / name, dir / "assets" / name);
        fs::create_symlink(shipped / "project.json", dir / "assets" / "project.json");
        for (const char* name : {"scenes", "viewer"}) fs::create_directory_symlink(viewer / name, dir / "assets" / name);
    }

    std::string Game(const std::string& args) const { return "--assets " + (dir / "assets").string() + " " + args; }
    // A picture of a scene after `frames` frames of 0.01 s.
    fs::path Screenshot(const std::string& scene, int frames) {
        fs::path shot = dir / (scene + ".png");
        RunResult run = RunInWindow(
            Game("--scene " + scene + " --size 1920x1080 --dt 0.01 --frames " + std::to_string(frames) + " --screenshot " + shot.string()),
            {kWidth, kHeight});
        EXPECT_EQ(run.status, 0) << run.output;
        return shot;
    }
};

// The parts the eye is meant to find, and the colours the models are told apart by.
const Rgb kRifleSightDot{255, 140, 13};
const Rgb kShotgunBead{255, 56, 31};
const Rgb kScopeLens{41, 107, 148};
const Rgb kPhoneHeader{46, 128, 242};
bool IsPlum(Rgb c) { return c.r > 30 && c.r < 160 && c.r > 1.85 * c.g && c.r > 2.2 * c.b; }  // the rifle's magazine
bool IsAsh(Rgb c) { return c.r > 150 && c.r > c.g && c.g > c.b && c.r - c.b > 60 && c.r - c.b < 140; }  // the bat
bool IsMagenta(Rgb c) { return c.r > 180 && c.g < 100 && c.b > 100; }  // the dance bomb
bool IsSkin(Rgb c) { return c.r > 120 && c.r > c.g + 20 && c.g > c.b && c.b > 40; }
bool IsDarkSteel(Rgb c) { return c.r < 80 && c.g < 80 && c.b < 90; }

TEST_F(ModelsTest, HeldItemsSitWhereTheirPivotPutsThemInTheirOwnColours) {
    if (!sbtest::HasXvfb()) GTEST_SKIP() << sbtest::kNoXvfb;
    Picture pic(Screenshot("HeldItems", 80).string());
    ASSERT_TRUE(pic.isLoaded());
    ASSERT_EQ(pic.width(), kWidth);
    ASSERT_EQ(pic.height(), kHeight);
    int x = 0, y = 0;

    // The rifle's pivot is the right hand at (0.25, -0.25, 0.5) from the eye; its front sight dot is
    // 0.18 up and 0.6 ahead of it, so a pivot or an axis out of place moves the dot away.
    Cell rifle(0);
    ProjectFromEye(0.25f, -0.07f, 1.1f, x, y);
    EXPECT_TRUE(rifle.HasNear(pic, x, y, kRifleSightDot, 30)) << "front sight dot near " << x << ", " << y;
    EXPECT_GT(rifle.Count(pic, IsPlum), 300) << "the curved magazine";
    EXPECT_GT(rifle.Count(pic, IsSkin), 1000) << "the hands";

    // The shotgun's bead sits on the muzzle, 0.85 ahead of the hand on the stock's wrist.
    Cell shotgun(1);
    ProjectFromEye(0.25f, -0.161f, 1.35f, x, y);
    EXPECT_TRUE(shotgun.HasNear(pic, x, y, kShotgunBead, 30)) << "bead near " << x << ", " << y;
    EXPECT_LT(shotgun.Count(pic, IsPlum), 50) << "no magazine: a shotgun does not look like the rifle";

    EXPECT_GT(Cell(2).Count(pic, [](Rgb c) { return IsNear(c, kScopeLens, 12); }), 100) << "the scope's lens";
    // The bat rises from the hands low on the right into the upper half of the view, where no hand is.
    Cell bat(3);
    int batAbove = 0;
    for (int py = 0; py < kCellHeight / 2; ++py)
        for (int px = 0; px < kCellWidth; ++px)
            if (IsAsh(pic.At(bat.x0 + px, bat.y0 + py))) ++batAbove;
    EXPECT_GT(batAbove, 1500);
    EXPECT_GT(Cell(4).Count(pic, IsMagenta), 1500) << "the dance bomb in the hand";

    // The phone's screen faces the eye: its header, on the handset tilted 12 degrees back, is where
    // the pivot at (0.2, -0.2, 0.45) puts it.
    ProjectFromEye(0.185f, -0.075f, 0.418f, x, y);
    EXPECT_TRUE(Cell(5).HasNear(pic, x, y, kPhoneHeader, 20)) << "screen header near " << x << ", " << y;

    // Bare hands, the man's and the woman's: two fists low in the view, left and right of the middle.
    for (int index : {6, 7}) {
        Cell hands(index);
        int left = 0, right = 0;
        for (int py = 0; py < kCellHeight; ++py)
            for (int px = 0; px < kCellWidth; ++px)
                if (IsSkin(pic.At(hands.x0 + px, hands.y0 + py))) (px < kCellWidth / 2 ? left : right) += 1;
        EXPECT_GT(left, 1000) << "cell " << index;
        EXPECT_GT(right, 1000) << "cell " << index;
    }

    // 0.8 s into the reload the magazine has dropped out of sight; the rifle itself is still there.
    Cell reload(8);
    EXPECT_LT(reload.Count(pic, IsPlum), 30);
    EXPECT_GT(reload.Count(pic, IsDarkSteel), 3000);
}

// The measuring booths look at the row of people (the man at x -1.1, the woman at 0, the officer at
// 1.1 from the booth's middle) from the front through an orthographic camera 2 m tall, so rows of the
// cell are heights: 180 pixels a metre.
struct Row {
    float centreHeight;  // metres at the cell's middle row
    int RowOf(float height) const { return static_cast<int>(std::lround(kCellHeight / 2 - (height - centreHeight) * 180)); }
    float HeightOf(int row) const { return centreHeight + (kCellHeight / 2 - row) / 180.0f; }
};
// The camera faces -Z, so the booth's +X is on the picture's left.
int ColumnOf(float x) { return static_cast<int>(std::lround(kCellWidth / 2 - x * 180)); }

const Rgb kBackground{148, 179, 219};  // (0.58, 0.70, 0.86)

// The highest and lowest rows a person's body covers in the band of columns around x.
void Extent(const Picture& pic, const Cell& cell, float x, int& top, int& bottom) {
    top = kCellHeight;
    bottom = -1;
    for (int py = 0; py < kCellHeight; ++py)
        for (int px = ColumnOf(x) - 25; px <= ColumnOf(x) + 25; ++px)
            if (!IsNear(pic.At(cell.x0 + px, cell.y0 + py), kBackground, 6)) {
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
}

TEST_F(ModelsTest, PeopleStandAtTheirHeightsAndTheClipsMoveTheirLimbs) {
    if (!sbtest::HasXvfb()) GTEST_SKIP() << sbtest::kNoXvfb;
    Picture pic(Screenshot("People", 125).string());
    ASSERT_TRUE(pic.isLoaded());
    ASSERT_EQ(pic.width(), kWidth);

    Cell measure(1);
    Row rows{1.0f};
    struct Body {
        const char* name;
        float x, height;
    };
    for (Body b : {Body{"man", -1.1f, 1.80f}, Body{"woman", 0.0f, 1.70f}, Body{"officer, with his cap", 1.1f, 1.82f}}) {
        int top = 0, bottom = 0;
        Extent(pic, measure, b.x, top, bottom);
        EXPECT_NEAR(rows.HeightOf(top), b.height, 0.025f) << b.name;
        EXPECT_NEAR(rows.HeightOf(bottom), 0.0f, 0.02f) << b.name << " stands on the ground";
    }

    // The officer reads at a distance by a navy uniform and a light belt.
    Rgb shirt = pic.At(measure.x0 + ColumnOf(1.1f), measure.y0 + rows.RowOf(1.3f));
    EXPECT_LT(shirt.r, 60);
    EXPECT_GT(shirt.b, shirt.r + 25) << "navy";
    Rgb belt = pic.At(measure.x0 + ColumnOf(1.1f), measure.y0 + rows.RowOf(1.03f));
    EXPECT_GT(belt.r, shirt.r + 60) << "a light belt";

    // At the end of the Die clip every body lies on the ground (this booth's middle row is 0.5 m up).
    Cell die(6);
    Row lying{0.5f};
    for (float x : {-1.1f, 0.0f, 1.1f}) {
        int top = 0, bottom = 0;
        Extent(pic, die, x, top, bottom);
        ASSERT_GE(bottom, 0) << "a body at " << x;
        EXPECT_LT(lying.HeightOf(top), 0.6f) << "the body at " << x << " lies down";
    }
}

// The contract the item code builds on, read from the template files themselves.
TEST_F(ModelsTest, HeldModelsKeepTheStructureTheItemCodeUses) {
    const fs::path fps = fs::path(SB_SOURCE_DIR) / "assets/templates/fps";
    std::function<void(const Json&, const std::string&, const std::function<void(const Json&, const std::string&)>&)> walk =
        [&](const Json& o, const std::string& path, const std::function<void(const Json&, const std::string&)>& visit) {
            visit(o, path);
            for (const Json& c : o.value("children", Json::array())) walk(c, path + "/" + c.value("name", "?"), visit);
        };
    for (const char* name : {"Arms", "ArmMan", "ArmWoman", "Phone", "DanceBomb", "BaseballBat", "Rifle", "Shotgun", "SniperRifle"}) {
        SCOPED_TRACE(name);
        Json root = ReadJson(fps / (std::string(name) + ".json"))["root"];
        // Every object on the arms layer, or the world camera draws it and the held item sinks into walls.
        walk(root, name, [](const Json& o, const std::string& path) { EXPECT_EQ(o.value("layer", ""), "FPS Arms") << path; });
        if (std::string(name).rfind("Arm", 0) == 0 && std::string(name) != "Arms") continue;
        ASSERT_FALSE(root["children"].empty());
        EXPECT_EQ(root["children"][0]["name"], "Model") << "the sway turns the first child";
        // The woman's arms wait for the woman to be chosen: off themselves, or inside a hand model that is.
        std::function<void(const Json&, const std::string&)> womanArmsOff = [&](const Json& o, const std::string& path) {
            if (!o.value("active", true)) return;
            EXPECT_NE(o.value("template", ""), "templates/fps/ArmWoman.json") << path;
            for (const Json& c : o.value("children", Json::array())) womanArmsOff(c, path + "/" + c.value("name", "?"));
        };
        womanArmsOff(root, name);
    }
    Json bomb = ReadJson(fps / "DanceBomb.json")["root"]["children"][0]["children"];
    ASSERT_EQ(bomb.size(), 2u);
    EXPECT_EQ(bomb[0]["name"], "WomanHand");
    EXPECT_EQ(bomb[1]["name"], "ManHand");

    // Each firearm has its Muzzle on the barrel's axis at the gun's front end, and its Sight above the
    // barrel, behind the muzzle.
    auto frontOf = [](const Json& part) {
        const Json& p = part["position"];
        const Json& s = part["scale"];
        std::string mesh = part["components"][0].value("mesh", "");
        if (mesh == "cylinder" && part.value("rotation", Json::array()) == Json::array({90, 0, 0})) return p[2].get<float>() + s[1].get<float>();
        if (!part.contains("rotation") && s.is_array()) return p[2].get<float>() + s[2].get<float>() / 2;
        return -1.0f;
    };
    for (const char* name : {"Rifle", "Shotgun", "SniperRifle"}) {
        SCOPED_TRACE(name);
        Json pose = ReadJson(fps / (std::string(name) + ".json"))["root"]["children"][0]["children"][0];
        ASSERT_EQ(pose["name"], "Pose");
        Json muzzle, sight, barrel;
        float front = -1;
        for (const Json& c : pose["children"]) {
            if (c["name"] == "Muzzle") muzzle = c["position"];
            if (c["name"] == "Sight") sight = c["position"];
            if (c["name"] == "Barrel") barrel = c;
            if (c.contains("components") && c.contains("scale")) front = std::max(front, frontOf(c));
        }
        ASSERT_TRUE(muzzle.is_array() && sight.is_array() && barrel.is_object());
        EXPECT_NEAR(muzzle[2].get<float>(), front, 0.002f);
        EXPECT_NEAR(muzzle[1].get<float>(), barrel["position"][1].get<float>(), 0.002f);
        EXPECT_GT(sight[1].get<float>(), muzzle[1].get<float>());
        EXPECT_LT(sight[2].get<float>(), muzzle[2].get<float>());
    }
}

// Every controller of the held items and every shipped humanoid clip the people play binds all its
// bones: a renamed part leaves a bone unanimated, which the animator reports when it binds.
TEST_F(ModelsTest, EveryClipFindsTheBonesItNames) {
    for (const char* scene : {"HeldItems", "People"}) {
        RunResult run = Run(Game("--headless --scene " + std::string(scene) + " --frames 2"));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("not found under the animated object"), std::string::npos) << scene << ":\n" << run.output;
    }
}

}  // namespace
