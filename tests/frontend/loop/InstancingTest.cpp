// Moving renderers drawn instanced, in this process under Xvfb: a fixture of dozens of coloured parts
// (every built-in shape, mirrored ones, a shared material, a pattern, a texture, unlit, see-through
// ones overlapping, fog, a second camera for the arms layer, and people from the person templates)
// gives the same picture instanced as drawn one part at a time, in a handful of draws; and a part
// that changes colour, is switched off, moves or changes layer shows so in the very next frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/GlRenderer.h"
#include "frontend/Window.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Presentation.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "support/GameRun.h"
#include "support/Picture.h"

namespace fs = std::filesystem;
using namespace sb;
using sbtest::IsNear;
using sbtest::Picture;
using sbtest::Rgb;

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr int kArmsLayer = 8, kHiddenLayer = 9;

// A saturated colour round the colour wheel, 0..1.
Color Hue(float h) {
    auto channel = [h](float offset) { return 0.15f + 0.75f * Mathf::Clamp01(std::fabs(std::fmod(h * 6 + offset, 6.0f) - 3) - 1); };
    return {channel(0), channel(4), channel(2), 1};
}

// The held item's green, lit and a little fogged.
bool IsGreen(Rgb c) { return c.g > 180 && c.r < 90 && c.b < 90; }

class InstancingTest : public sbtest::ScratchFolderTest {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.hidden = true;
        std::string error;
        ASSERT_TRUE(window.Open(o, error)) << error;
        RegisterPlatformTypes();
        engine = std::make_unique<Engine>(EngineSettings{std::string(SB_SOURCE_DIR) + "/assets", 1});
        InstallPlatformModules(*engine, {.headless = false});
        // Textures come from the window tests' own assets.
        renderer = engine->AddModule(std::make_unique<GlRenderer>(std::string(SB_SOURCE_DIR) + "/tests/frontend/assets"));
        ASSERT_TRUE(renderer->Initialise(error)) << error;
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        Screen::SetSize(w, h);
        if (UISystem* ui = UISystem::Find()) ui->SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        BuildFixture();
    }
    void TearDown() override { engine.reset(); }

    // One frame of no time (so the people hold their pose), as the window shows it, saved as `name`.
    std::string Frame(const std::string& name) {
        engine->Tick(0);
        std::string path = (dir / (name + ".png")).string(), error;
        EXPECT_TRUE(window.SaveScreenshot(path, error)) << error;
        window.SwapBuffers();
        return path;
    }

    // What the main camera shows at a world point.
    Rgb Seen(const Picture& p, Vector3 world) const {
        Vector3 s = main->WorldToScreenPoint(world);
        // Screen points count up from the bottom; the picture's rows down from the top.
        return p.At(static_cast<int>(std::lround(s.x)), p.height() - 1 - static_cast<int>(std::lround(s.y)));
    }

    MeshRenderer* Part(const char* name, PrimitiveShape shape, Vector3 position, Vector3 scale, Color color, Vector3 euler = {}) {
        GameObject* g = GameObject::Create(name);
        g->transform().SetPosition(position);
        g->transform().SetEulerAngles(euler);
        g->transform().SetLocalScale(scale);
        auto* r = g->AddComponent<MeshRenderer>();
        r->mesh = shape;
        r->color = color;
        return r;
    }

    void BuildFixture() {
        GameObject* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 2, -10});
        main = cam->AddComponent<Camera>();
        main->clearFlags = CameraClearFlags::SolidColor;
        main->backgroundColor = {0.2f, 0.4f, 0.8f, 1};
        main->cullingMask = ~((1u << kArmsLayer) | (1u << kHiddenLayer));
        GameObject* armsCam = GameObject::Create("Arms Camera", &cam->transform());
        auto* arms = armsCam->AddComponent<Camera>();
        arms->clearFlags = CameraClearFlags::Depth;
        arms->depth = 1;
        arms->cullingMask = 1u << kArmsLayer;

        GameObject* sun = GameObject::Create("Sun");
        sun->transform().SetEulerAngles({50, -30, 0});
        sun->AddComponent<Light>();
        auto* settings = GameObject::Create("Settings")->AddComponent<RenderSettings>();
        settings->isFogEnabled = true;
        settings->fogStartDistance = 8;
        settings->fogEndDistance = 60;

        // A wall across the back, static and merged, so the parts are seen against it.
        MeshRenderer* wall = Part("Wall", PrimitiveShape::Box, {0, 3, 12}, {40, 10, 1}, {0.55f, 0.5f, 0.45f, 1});
        wall->isStatic = true;

        // Eight columns by five rows of parts of every built-in shape, each its own colour, turned
        // and scaled; every seventh mirrored, every ninth of a shared material.
        const PrimitiveShape shapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule, PrimitiveShape::Cylinder};
        shared.color = {0.9f, 0.75f, 0.1f, 1};
        for (int i = 0; i < 40; ++i) {
            int column = i % 8, row = i / 8;
            Color c = Hue(static_cast<float>(i) / 40.0f);
            Vector3 at{(static_cast<float>(column) - 3.5f) * 1.6f, 0.6f + static_cast<float>(row) * 1.0f, 2.0f + static_cast<float>(row % 3) * 2.5f};
            Vector3 scale{0.7f, 0.45f + 0.05f * static_cast<float>(i % 4), 0.6f};
            if (i % 7 == 3) scale.x = -scale.x;
            MeshRenderer* r = Part("Part", shapes[i % 4], at, scale, c, {static_cast<float>(i * 17 % 60), static_cast<float>(i * 29 % 90), 0});
            if (i % 9 == 4) r->sharedMaterial = &shared;
            grid.push_back(r);
        }
        MeshRenderer* checker = Part("Checker", PrimitiveShape::Box, {-5, 5.6f, 4}, {1.2f, 1.2f, 0.4f}, {0.9f, 0.9f, 0.9f, 1});
        checker->pattern = TexturePattern::Checker;
        checker->patternColor = {0.1f, 0.3f, 0.1f, 1};
        checker->tiling = {3, 3};
        MeshRenderer* textured = Part("Textured", PrimitiveShape::Quad, {-2.5f, 5.6f, 4}, {1.2f, 1.2f, 1}, Color::white());
        textured->mainTexture = "textures/quadrants.png";
        Part("Unlit", PrimitiveShape::Sphere, {0, 5.6f, 4}, {1, 1, 1}, {1, 0.2f, 0.6f, 1})->isUnlit = true;
        // See-through panes overlapping each other and the parts behind them: their order shows.
        Part("PaneFar", PrimitiveShape::Quad, {2.5f, 2.2f, 0.5f}, {2, 2, 1}, {1, 0, 0, 0.5f});
        Part("PaneMiddle", PrimitiveShape::Quad, {3, 2.6f, -0.5f}, {2, 2, 1}, {0, 1, 0, 0.5f});
        Part("PaneNear", PrimitiveShape::Quad, {3.5f, 3, -1.5f}, {2, 2, 1}, {0, 0, 1, 0.4f});
        Part("GlassBall", PrimitiveShape::Sphere, {-3, 1.5f, -1}, {1.2f, 1.2f, 1.2f}, {1, 1, 1, 0.3f});
        // The held item: behind the wall, on the arms layer that only the second camera draws.
        heldItem = Part("Held", PrimitiveShape::Box, {5, 5.6f, 14}, {1.5f, 1.5f, 1.5f}, {0, 1, 0, 1});
        heldItem->gameObject()->layer = kArmsLayer;

        // People from the game's templates, in poses of their own.
        std::vector<LoadIssue> issues;
        const GameObject* man = engine->assets().LoadTemplate("templates/people/Person.json", issues);
        const GameObject* woman = engine->assets().LoadTemplate("templates/people/PersonWoman.json", issues);
        ASSERT_TRUE(man && woman) << (issues.empty() ? "" : issues.front().ToString());
        const char* states[] = {"Idle", "Talking", "Dance", "RunAway"};
        for (int i = 0; i < 4; ++i) {
            GameObject* p = Instantiate(i % 2 ? *woman : *man, {-6.0f + static_cast<float>(i) * 4.0f, 0, 9}, Quaternion::Euler(0, 160.0f + static_cast<float>(i) * 15, 0));
            Animator* animator = p->GetComponent<Animator>();
            ASSERT_NE(animator, nullptr);
            animator->Play(states[i], -1, 0.3f);
            animator->Step(0.4f);
        }
    }

    GlWindow window;
    std::unique_ptr<Engine> engine;
    GlRenderer* renderer = nullptr;
    Camera* main = nullptr;
    Material shared;
    std::vector<MeshRenderer*> grid;
    MeshRenderer* heldItem = nullptr;
};

TEST_F(InstancingTest, DrawsTheSamePictureAsOneDrawPerPartInAHandfulOfDraws) {
    Frame("first");  // merges the wall and uploads the meshes
    renderer->SetInstancingOn(false);
    Picture single(Frame("single"));
    GlRenderer::Stats before = renderer->stats();
    renderer->SetInstancingOn(true);
    Picture instanced(Frame("instanced"));
    GlRenderer::Stats after = renderer->stats();
    ASSERT_TRUE(single.isLoaded() && instanced.isLoaded());
    ASSERT_EQ(single.width(), kWidth);
    ASSERT_EQ(instanced.width(), kWidth);

    EXPECT_EQ(before.dynamicDraws, before.dynamicRenderers) << "one draw per part";
    EXPECT_EQ(after.dynamicRenderers, before.dynamicRenderers) << "the same parts drawn";
    EXPECT_GT(after.dynamicRenderers, 150) << "the people's parts are in view";
    // Opaque parts: a draw per shape and look (box, sphere, capsule, cylinder, each mirrored or not,
    // the checker, the texture, the unlit sphere, the held box); the see-through ones far to near.
    EXPECT_LE(after.dynamicDraws, 17);
    EXPECT_EQ(after.triangles, before.triangles);

    // The same picture: a pixel may differ by a rounding step where two draws meet at one depth.
    int differing = 0, worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgb a = single.At(x, y), b = instanced.At(x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            worst = std::max(worst, d);
            if (d > 2) ++differing;
        }
    EXPECT_LE(differing, kWidth * kHeight / 2000) << "worst difference " << worst;

    // And it is the fixture, not two blank pictures: parts in their colours, the panes' blend in
    // their order, the held item over the wall.
    for (int i : {0, 9, 21, 38}) {
        Color c = grid[static_cast<size_t>(i)]->material().color;
        Rgb seen = Seen(instanced, grid[static_cast<size_t>(i)]->transform().position());
        EXPECT_GT(seen.r + seen.g + seen.b, 60) << "part " << i;
        EXPECT_EQ(seen.r > seen.b, c.r > c.b + 0.1f) << "part " << i;
    }
    Rgb panes = Seen(instanced, {3.5f, 3, -1.5f});
    EXPECT_GT(panes.b, panes.g) << "the near blue pane is over the green one";
    EXPECT_TRUE(IsGreen(Seen(instanced, heldItem->transform().position()))) << "the arms camera's item";
}

TEST_F(InstancingTest, AChangedPartShowsInTheNextFrame) {
    Frame("first");
    Picture was(Frame("before"));
    // Each change below touches a box amid other boxes (one draw), and the neighbours must keep theirs.
    MeshRenderer* recoloured = grid[12];
    MeshRenderer* switchedOff = grid[20];
    MeshRenderer* moved = grid[28];
    MeshRenderer* hidden = grid[36];
    MeshRenderer* neighbour = grid[32];
    Vector3 movedFrom = moved->transform().position();
    Vector3 movedTo = movedFrom + Vector3{7.7f, 0, 0};
    Vector3 heldFrom = heldItem->transform().position(), heldTo = heldFrom + Vector3{-6, 0, 0};
    ASSERT_FALSE(IsGreen(Seen(was, heldTo)));

    recoloured->color = {0, 0, 0, 1};
    switchedOff->SetEnabled(false);
    moved->transform().SetPosition(movedTo);
    hidden->gameObject()->layer = kHiddenLayer;
    heldItem->transform().SetPosition(heldTo);
    Picture now(Frame("after"));

    // Where a part no longer is, what was behind it shows.
    struct Gone {
        const char* what;
        Vector3 where;
    };
    const Gone gone[] = {
        {"switched off", switchedOff->transform().position()},
        {"moved away", movedFrom},
        {"on a layer the cameras leave out", hidden->transform().position()},
    };
    for (const Gone& g : gone) EXPECT_FALSE(IsNear(Seen(now, g.where), Seen(was, g.where), 10)) << g.what << ": still drawn";
    EXPECT_TRUE(IsNear(Seen(now, recoloured->transform().position()), {0, 0, 0}, 40)) << "recoloured black";
    EXPECT_TRUE(IsNear(Seen(now, movedTo), Seen(was, movedFrom), 25)) << "the moved box, in its colour at its new place";
    EXPECT_TRUE(IsNear(Seen(now, neighbour->transform().position()), Seen(was, neighbour->transform().position()), 2))
        << "a neighbour of the changed boxes keeps its place and colour";
    EXPECT_TRUE(IsGreen(Seen(now, heldTo))) << "the arms camera's item, moved";
    EXPECT_FALSE(IsGreen(Seen(now, heldFrom)));
}

}  // namespace
