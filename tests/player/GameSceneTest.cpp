// Scripted runs of the game scene at a fixed frame time: the player as a person would try it.
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "platform/Scenario.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "player/Collisions.h"
#include "player/DefaultMovement.h"
#include "player/OutOfWorldRescue.h"
#include "player/PlayerState.h"
#include "player/Sliding.h"
#include "support/Opening.h"

using namespace sb;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The game scene with a script playing from the moment the opening hands the player control (the
// player can do nothing before), optionally with the player (and its camera rig, which turns with
// it) moved to another start.
class GameSceneRun {
public:
    explicit GameSceneRun(const nlohmann::json& script) {
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
        player = GameObject::FindWithTag("Player");
        sbtest::PlayOpening(*engine, kDt);
        std::string error;
        scenario = sbtest::InstallScenarioFromNow(*engine, script, "test script", trace, error);
        EXPECT_TRUE(scenario) << error;
    }
    ~GameSceneRun() {
        if (scenario) scenario->Finish();
        engine.reset();
    }
    // Before the script's first frame: place the player standing at `feet`, facing `yaw` degrees.
    void StartAt(Vector3 feet, float yaw) {
        Vector3 centre = feet + Vector3{0, 0.95f, 0};
        player->transform().SetPosition(centre);
        player->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        for (const char* name : {"Eye", "CameraRig"}) {
            GameObject* g = GameObject::Find(name);
            g->transform().SetPosition(centre + Vector3{0, 0.8f, 0});
            g->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    Vector3 Position() const { return player->transform().position(); }

    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
    GameObject* player = nullptr;
};

nlohmann::json HoldKey(const char* key, int from, int to) {
    return {{"events", {{{"frame", from}, {"keyDown", key}}, {{"frame", to}, {"keyUp", key}}}}};
}

// Every key in `keys` held from frame `from` to frame `to`.
nlohmann::json HoldKeys(const std::vector<const char*>& keys, int from, int to) {
    nlohmann::json events = nlohmann::json::array();
    for (const char* key : keys) {
        events.push_back({{"frame", from}, {"keyDown", key}});
        events.push_back({{"frame", to}, {"keyUp", key}});
    }
    return {{"events", events}};
}

float Horizontal(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

TEST(GameScene, HoldingForwardForTwoSecondsRunsAboutRunSpeedTimesTheTime) {
    GameSceneRun run(HoldKey("W", 31, 151));  // 120 frames: 2 s
    run.Frames(30);
    Vector3 start = run.Position();
    run.Frames(121);
    float runSpeed = run.player->GetComponent<DefaultMovement>()->runSpeed;
    float moved = Horizontal(run.Position() - start);
    // The first frame of input still walks (the speed is chosen a frame late).
    EXPECT_NEAR(moved, runSpeed * 2.0f, runSpeed * 0.05f);
    EXPECT_NEAR(run.Position().x, start.x, 0.01f) << "straight ahead";
}

TEST(GameScene, AJumpFromFlatGroundLandsWhereItStarted) {
    GameSceneRun run(HoldKey("Space", 31, 32));
    run.Frames(30);
    Vector3 start = run.Position();
    int landings = 0;
    run.player->GetComponent<Collisions>()->OnLand.AddListener([&] { ++landings; });
    float top = start.y;
    for (int i = 0; i < 120; ++i) {
        run.Frames(1);
        top = std::max(top, run.Position().y);
    }
    EXPECT_GT(top - start.y, 1.0f) << "it left the ground";
    EXPECT_NEAR(run.Position().y, start.y, 0.02f);
    EXPECT_NEAR(Horizontal(run.Position() - start), 0.0f, 0.01f);
    EXPECT_EQ(landings, 1);
}

TEST(GameScene, WalkingOffTheThreeMetreLedgeFallsOnceAboutThreeMetres) {
    GameSceneRun run(HoldKey("W", 10, 100));
    run.StartAt({4, 3, -8}, 0);  // on the ledge, facing its north edge
    std::vector<float> falls;
    run.Frames(9);
    run.player->GetComponent<Collisions>()->onFall.AddListener([&](float h) { falls.push_back(h); });
    run.Frames(150);
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_NEAR(falls[0], 3.0f, 0.3f);
    EXPECT_NEAR(run.Position().y, 0.95f, 0.05f) << "down on the plaza";
}

TEST(GameScene, OnlyTheClimbableWallIsClimbed) {
    struct Row {
        const char* what;
        Vector3 start;  // feet, facing south into the wall
        bool climbs;
    };
    const Row rows[] = {
        {"the wall on the climbable layer", {12, 0, -7}, true},
        {"the same wall on another layer", {12, 0, 1}, false},
    };
    for (const Row& r : rows) {
        GameSceneRun run(HoldKey("W", 10, 200));
        run.StartAt(r.start, 180);
        bool climbed = false;
        float highest = 0;
        for (int i = 0; i < 200; ++i) {
            run.Frames(1);
            climbed = climbed || run.player->GetComponent<PlayerState>()->climbing;
            highest = std::max(highest, run.Position().y);
        }
        EXPECT_EQ(climbed, r.climbs) << r.what;
        EXPECT_EQ(highest > 2.5f, r.climbs) << r.what << ": highest " << highest;
    }
}

TEST(GameScene, TheTrialCornerStairsClimbAtAWalkARunAndDiagonally) {
    // Twelve steps of 0.25 m rise and 0.5 m tread from z = -15.25 up to the 3 m ledge.
    struct Row {
        const char* how;
        std::vector<const char*> keys;
        Vector3 start;  // feet
        float yaw;
        float reaches;  // the feet's least highest point
    };
    const Row rows[] = {
        {"running (forward)", {"W"}, {4, 0, -17}, 0, 3},
        {"walking (backwards)", {"S"}, {4, 0, -17}, 180, 3},
        // Forward and right from the west side: across the risers at 30 degrees, nine steps up
        // before the east side of the flight.
        {"running diagonally", {"W", "D"}, {2.8f, 0, -16}, -15, 2},
    };
    for (const Row& r : rows) {
        GameSceneRun run(HoldKeys(r.keys, 10, 400));
        run.StartAt(r.start, r.yaw);
        float highest = 0;
        for (int i = 0; i < 400; ++i) {
            run.Frames(1);
            highest = std::max(highest, run.Position().y - 0.95f);
        }
        EXPECT_GT(highest, r.reaches - 0.05f) << r.how;
    }
}

TEST(GameScene, TheFirstSwipeAtTheStartAndAfterAKeyTurnsTheView) {
    // Two swipes of 100 pixels to the right on the right half, with a key press between them that
    // hands the controls back to the keyboard and mouse.
    nlohmann::json events = nlohmann::json::array();
    for (int finger : {1, 2}) {
        const int begin = finger == 1 ? 10 : 40;
        events.push_back({{"frame", begin}, {"touchBegin", finger}, {"position", {1000, 300}}});
        for (int i = 1; i <= 10; ++i)
            events.push_back({{"frame", begin + i}, {"touchMove", finger}, {"position", {1000 + 10 * i, 300}}});
        events.push_back({{"frame", begin + 11}, {"touchEnd", finger}});
    }
    events.push_back({{"frame", 30}, {"keyDown", "T"}});
    events.push_back({{"frame", 31}, {"keyUp", "T"}});
    GameSceneRun run(nlohmann::json{{"events", events}});
    auto yaw = [&] {
        const Vector3 f = run.player->transform().forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    };
    run.Frames(9);
    const float before = yaw();
    run.Frames(20);
    const float afterFirst = yaw();
    EXPECT_GT(afterFirst - before, 20) << "the first swipe of the game";
    run.Frames(30);
    EXPECT_GT(yaw() - afterFirst, 20) << "the first swipe after a key";
}

TEST(GameScene, ASlideOutOfARunGoesFurtherThanRunningOnForTheSlidesDuration) {
    // Run up the street for a second, then press crouch: the slide against a plain run.
    const int press = 70;
    nlohmann::json script = HoldKey("W", 10, 400);
    script["events"].push_back({{"frame", press}, {"keyDown", "C"}});
    script["events"].push_back({{"frame", press + 1}, {"keyUp", "C"}});
    GameSceneRun run(script);
    const Sliding* sliding = run.player->GetComponent<Sliding>();
    const float runSpeed = run.player->GetComponent<DefaultMovement>()->runSpeed;
    int slides = 0;
    run.player->GetComponent<Sliding>()->OnSlide.AddListener([&] { ++slides; });

    run.Frames(press - 1);
    const Vector3 start = run.Position();
    // On game time: a slide may come with slow motion, which slows the run alike.
    const double t0 = Time::GameTime();
    for (int i = 0; i < 600 && Time::GameTime() - t0 < sliding->slideDuration - 1e-4; ++i) run.Frames(1);
    EXPECT_EQ(slides, 1);
    const float slid = Horizontal(run.Position() - start);
    const float ran = runSpeed * sliding->slideDuration;
    EXPECT_GT(slid, ran * 1.1f) << "a burst of speed, not a brake";
}

TEST(GameScene, RunningAndJumpingWestAlongTheRoadThatCrossesTheMapStopsAtTheCitysEdge) {
    // The road across the map at z = 24 ends at the west edge, x = -66. Run at it for 8 s and, once
    // there, jump and jump again in the air, twice.
    nlohmann::json script = HoldKey("W", 10, 500);
    for (int frame : {400, 416, 450, 466}) {
        script["events"].push_back({{"frame", frame}, {"keyDown", "Space"}});
        script["events"].push_back({{"frame", frame + 1}, {"keyUp", "Space"}});
    }
    GameSceneRun run(script);
    run.StartAt({-24, 0, 24}, -90);
    float lowest = 10, westmost = 0, highest = 0;
    for (int i = 0; i < 560; ++i) {
        run.Frames(1);
        lowest = std::min(lowest, run.Position().y);
        westmost = std::min(westmost, run.Position().x);
        highest = std::max(highest, run.Position().y - 0.95f);
    }
    EXPECT_GT(highest, 2) << "the air jump was taken at the barrier";
    EXPECT_GT(westmost, -66) << "never past the ground's edge";
    EXPECT_LT(westmost, -65) << "it reached the edge";
    EXPECT_NEAR(lowest, 0.95f, 0.02f) << "never below the ground";
    EXPECT_NEAR(run.Position().y, 0.95f, 0.02f) << "standing at the edge";
}

TEST(GameScene, APlayerWhoGetsPastTheBarrierIsPutBackOnThePavementAndJumpsAsBefore) {
    GameSceneRun run(HoldKey("Space", 150, 151));
    run.StartAt({-60, 0, 24}, -90);
    run.Frames(20);
    // Past the barrier somehow, at the pavement's height over the water: without a rescue's reset the
    // return to the same height would be no landing, and the fall would go on in the gravity.
    run.player->transform().SetPosition({-70, 0.95f, 24});
    const auto* rescue = run.player->GetComponent<OutOfWorldRescue>();
    run.Frames(120);
    EXPECT_EQ(rescue->rescueCount, 1);
    EXPECT_NEAR(run.Position().x, -60, 0.01f) << "where it last stood";
    EXPECT_NEAR(run.Position().y, 0.95f, 0.02f) << "on the pavement";
    // The fall left nothing behind: the jump climbs 8^2 / (2 * 25) = 1.28 m as ever.
    float top = 0;
    for (int i = 0; i < 60; ++i) {
        run.Frames(1);
        top = std::max(top, run.Position().y - 0.95f);
    }
    EXPECT_NEAR(top, 1.28f, 0.1f);
}

// The notices have a canvas of their own over the HUD, so the opening's "House" is read while the HUD
// is hidden for it.
TEST(GameScene, TheOpeningNamesThePlaceWhileTheHudIsHidden) {
    RegisterAllTypes();
    auto engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
    InstallPlatformModules(*engine, {.headless = true});
    ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
    const GameObject* hud = GameObject::Find("HUD");  // found while shown: Find skips hidden objects
    ASSERT_TRUE(hud);
    for (int i = 0; i < 120; ++i) engine->Tick(kDt);
    EXPECT_FALSE(hud->activeInHierarchy()) << "the opening hides the HUD";
    const GameObject* label = GameObject::Find("Notices/Notification/Label");
    ASSERT_TRUE(label);
    const Text* text = label->GetComponent<Text>();
    ASSERT_TRUE(text && label->activeInHierarchy());
    EXPECT_EQ(text->text, "House");
    EXPECT_GT(text->color.a, 0.5f) << "faded in";
}
