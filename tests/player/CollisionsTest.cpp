// The probes: ground, slope, front and above, and the landing rule with the fall heights it reports.
#include <vector>

#include "PlayerFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

using CollisionsTest = PlayerWorld;

TEST_F(CollisionsTest, ProbesReadTheGroundTheSlopeTheFeetAndTheHead) {
    struct Case {
        const char* name;
        // Builds the world around a player settled on flat ground at `at` (its centre).
        std::function<void(PlayerWorld&, Vector3 at)> build;
        bool grounded, front, above;
        float slopeAngle;
        float aboveDistance;  // < 0: not checked
    };
    const float s = 0.08f;
    const Case cases[] = {
        {"flat ground, nothing around", [](PlayerWorld&, Vector3) {}, true, false, false, 0, 2 * (2 + s) - (1 + s)},
        {"a wall at the feet, 0.2 m ahead",
         [](PlayerWorld& w, Vector3 at) { w.Box({0, 0.3f, at.z + 0.5f + 0.2f + 0.5f}, {4, 0.6f, 1}, Vector3::up(), 0); },
         true, true, false, 0, -1},
        {"a wall at chest height only",
         [](PlayerWorld& w, Vector3 at) { w.Box({0, 1.9f, at.z + 0.5f + 0.2f + 0.5f}, {4, 1.4f, 1}, Vector3::up(), 0); },
         true, false, false, 0, -1},
        {"a ceiling 0.5 m above the head",
         [](PlayerWorld& w, Vector3 at) { w.Box({0, at.y + 1 + 0.5f + 0.5f, 0}, {4, 1, 4}, Vector3::up(), 0); },
         true, false, true, 0, 0.5f - s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Player p = StandingPlayer();
        c.build(*this, p.position());
        Frames(2);
        EXPECT_EQ(p.collisions->isGrounded, c.grounded);
        EXPECT_EQ(p.collisions->frontCollision, c.front);
        EXPECT_EQ(p.collisions->aboveCollision, c.above);
        EXPECT_NEAR(p.collisions->slopeAngle, c.slopeAngle, 0.01f);
        EXPECT_TRUE(Near(p.collisions->slopeNormal, Vector3::up(), 1e-4f));
        if (c.aboveDistance >= 0) {
            EXPECT_NEAR(p.collisions->aboveDistance, c.aboveDistance, 0.01f);
        }
    }
}

TEST_F(CollisionsTest, ARampReportsItsAngleAndNormal) {
    Slope(30);
    Player p = MakePlayer(OnSlope(30, 0, 1.3f));
    Frames(10);
    EXPECT_TRUE(p.collisions->isGrounded);
    EXPECT_NEAR(p.collisions->slopeAngle, 30, 0.01f);
    EXPECT_NEAR(Vector3::Angle(p.collisions->slopeNormal, Vector3::up()), 30, 0.01f);
    EXPECT_LT(p.collisions->slopeNormal.z, 0) << "faces down the slope";
}

TEST_F(CollisionsTest, InTheAirThereIsNoGround) {
    Ground();
    Player p = MakePlayer({0, 20, 0});
    Frames(2);
    EXPECT_FALSE(p.collisions->isGrounded);
    EXPECT_EQ(p.collisions->slopeAngle, 0);
    EXPECT_TRUE(Near(p.collisions->slopeNormal, {}, 0));
}

// Counts landings and records fall heights.
struct Landings {
    int lands = 0;
    std::vector<float> falls;
    void Attach(Collisions& c) {
        c.OnLand.AddListener([this] { ++lands; });
        c.onFall.AddListener([this](float h) { falls.push_back(h); });
    }
};

TEST_F(CollisionsTest, WalkingOffALedgeReportsOneFallOfItsHeight) {
    Ground();
    Box({0, 1.5f, 0}, {20, 3, 20});  // top at 3 m, edge at z = 10
    Player p = MakePlayer({0, 4.1f, 7});
    Frames(5);
    Landings l;
    l.Attach(*p.collisions);
    hub->moveInput = {0, 1};

    // In the air the walk keeps the take-off direction at the airborne speed.
    ASSERT_GT(FramesUntil([&] { return p.state->inAir && p.position().y < 3.5f; }, 200), 0);
    const Vector3 air = p.Slot(p.walk);
    EXPECT_NEAR(air.Magnitude(), p.walk->strafeSpeed, 1e-3f);
    EXPECT_GT(air.z / air.Magnitude(), 0.999f);

    ASSERT_GT(FramesUntil([&] { return p.collisions->isGrounded && p.position().y < 2; }, 200), 0);
    Frames(20);
    EXPECT_EQ(l.lands, 1);
    ASSERT_EQ(l.falls.size(), 1u);
    // The fall is tracked once the probe loses the edge; the capsule has walked round the edge by then.
    EXPECT_NEAR(l.falls[0], 3.0f, 0.25f);
}

TEST_F(CollisionsTest, AJumpLandsFromNearItsTop) {
    Player p = StandingPlayer();
    Landings l;
    l.Attach(*p.collisions);
    const float start = p.position().y;
    hub->JumpInputDown();
    hub->JumpInputUp();
    float top = start;
    ASSERT_GT(FramesUntil([&] {
                  top = std::max(top, p.position().y);
                  return p.collisions->isGrounded && p.position().y < start + 0.05f;
              }, 200), 0);
    Frames(10);
    EXPECT_EQ(l.lands, 1);
    ASSERT_EQ(l.falls.size(), 1u);
    // The fall is tracked from the first frame going down, so it is the height of the arc's top.
    EXPECT_NEAR(l.falls[0], top - start, 0.1f);
    EXPECT_TRUE(Near(p.Slot(p.jumping), {}, 0)) << "the landing took the jump out";
}

TEST_F(CollisionsTest, TouchingAHigherLedgeWhileRisingIsNoLanding) {
    Ground();
    Box({0, 1.2f, 2.5f}, {20, 2.4f, 2});  // 2.4 m high, its face at z = 1.5
    Player p = MakePlayer({0, 1.1f, 0});
    Frames(5);
    Landings l;
    l.Attach(*p.collisions);
    hub->moveInput = {0, 1};
    Frames(30);  // pushing against the face
    hub->JumpInputDown();
    ASSERT_GT(FramesUntil([&] { return !p.collisions->isGrounded; }, 10), 0);
    float fallBefore = 0;
    ASSERT_GT(FramesUntil([&] {
                  if (!p.collisions->isGrounded) fallBefore = p.Slot(p.gravity).y;
                  return p.collisions->isGrounded;
              }, 100), 0);
    ASSERT_GT(p.controller->playerVelocity.y, 0) << "the top is touched while still rising";
    EXPECT_GT(p.position().y, 2.4f);
    EXPECT_EQ(l.lands, 0);
    EXPECT_TRUE(l.falls.empty());
    // Without a landing the jump and the falling velocity carry on once the player leaves the top.
    EXPECT_TRUE(Near(p.Slot(p.jumping), {0, 10, 0}, 0));
    ASSERT_GT(FramesUntil([&] { return !p.collisions->isGrounded; }, 10), 0);
    EXPECT_LT(p.Slot(p.gravity).y, fallBefore);
}

}  // namespace
