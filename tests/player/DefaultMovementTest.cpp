// Walking, running and gravity: the speed the input chooses, the ground plane the walk follows, and
// the falling velocity.
#include "PlayerFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

using WalkTest = PlayerWorld;

TEST_F(WalkTest, TheInputChoosesTheSpeedForTheNextFrame) {
    struct Case {
        const char* name;
        Vector2 input;
        bool forceWalk;
        float speed;  // from the second frame of input
    };
    const Case cases[] = {
        {"forward runs", {0, 1}, false, 6},
        {"a diagonal runs", {0.7f, 0.7f}, false, 6},
        {"mostly sideways walks", {1, 0.5f}, false, 3},
        {"backwards walks", {0, -1}, false, 3},
        {"aiming holds forward to walking", {0, 1}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Player p = StandingPlayer([&](Player& q) { q.walk->forceWalkSpeed = c.forceWalk; });
        hub->moveInput = c.input;
        Frames(1);
        EXPECT_NEAR(p.Slot(p.walk).Magnitude(), 3, 1e-4f) << "the first frame still walks";
        Frames(1);
        const Vector3 slot = p.Slot(p.walk);
        const Vector3 dir = Vector3(c.input.x, 0, c.input.y).Normalized();
        EXPECT_TRUE(Near(slot, dir * c.speed, 1e-3f));
    }
}

TEST_F(WalkTest, ReleasingTheInputStopsAtOnce) {
    Player p = StandingPlayer();
    hub->moveInput = {0, 1};
    Frames(5);
    hub->moveInput = {};
    Frames(1);
    EXPECT_TRUE(Near(p.Slot(p.walk), {}, 0));
    EXPECT_EQ(p.walk->speed, p.walk->walkSpeed);
}

TEST_F(WalkTest, TheWalkFollowsARampAndStaysLevelOnTooSteepGround) {
    struct Case {
        const char* name;
        float degrees;
        bool alongRamp;
    };
    const Case cases[] = {
        {"30 degrees, below the 45 degree limit: along the ramp, uphill", 30, true},
        {"50 degrees, above the limit: horizontal", 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Slope(c.degrees);
        Player p = MakePlayer(OnSlope(c.degrees, 0, 1.6f), [](Player& q) {
            q.slopeSliding->mechanicEnabled = false;  // keep the player where the ground is known
        });
        Frames(15);
        hub->moveInput = {0, 1};
        Frames(2);
        ASSERT_TRUE(p.collisions->isGrounded) << "the level walk must come from the slope rule, not the air";
        const Vector3 slot = p.Slot(p.walk);
        EXPECT_NEAR(slot.Magnitude(), p.walk->speed, 1e-3f);
        if (c.alongRamp) {
            EXPECT_NEAR(Vector3::Dot(slot, p.collisions->slopeNormal), 0, 1e-3f);
            EXPECT_GT(slot.y, 0) << "uphill";
        } else {
            EXPECT_EQ(slot.y, 0);
            EXPECT_GT(slot.z, 0);
        }
    }
}

TEST_F(WalkTest, InTheAirTheInputBendsThePathGradually) {
    Player p = StandingPlayer();
    hub->JumpInputDown();  // from rest: no direction to keep
    Frames(3);
    ASSERT_TRUE(p.state->inAir);
    hub->moveInput = {-1, 0};
    Frames(1);
    // The first airborne input sets the whole direction at once, at the airborne speed a frame later.
    Frames(1);
    EXPECT_TRUE(Near(p.Slot(p.walk), {-p.walk->strafeSpeed, 0, 0}, 1e-3f));
    // Pushing forward now bends the path: each frame adds a twentieth of the input to the direction.
    hub->moveInput = {0, 1};
    Frames(2);
    const Vector3 bent = p.Slot(p.walk);
    EXPECT_NEAR(bent.Magnitude(), p.walk->strafeSpeed, 1e-3f);
    EXPECT_NEAR(bent.z / bent.Magnitude(), 0.05f, 0.01f) << "about 3 degrees after one step of steering";
    EXPECT_LT(bent.x, 0);
}

TEST_F(WalkTest, GravityGrowsByItsForceEachSecondInTheAirAndLandingClearsIt) {
    Ground();
    Player p = MakePlayer({0, 30, 0}, [](Player& q) { q.jumping->mechanicEnabled = false; });
    Frames(1);
    ASSERT_TRUE(p.state->inAir);
    Frames(25);  // half a second
    EXPECT_NEAR(p.Slot(p.gravity).y, -10, 0.45f);
    EXPECT_EQ(p.Slot(p.gravity).x, 0);
    ASSERT_GT(FramesUntil([&] { return p.collisions->isGrounded; }, 300), 0);
    Frames(2);
    EXPECT_TRUE(Near(p.Slot(p.gravity), {}, 0));
    Frames(20);
    EXPECT_NEAR(p.position().y, 1.08f, 0.05f) << "standing on the ground";
}

}  // namespace
