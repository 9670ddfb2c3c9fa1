// Sliding (start, decay, cooldown, cancels), slope sliding (the drag down a too-steep slope) and
// climbing (start, movement, jumping off, crouching off, surfaces that cannot be climbed).
#include "PlayerFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

class SlideTest : public PlayerWorld {
protected:
    // A player running forward on flat ground, past the slide cooldown.
    Player RunningPlayer() {
        Player p = StandingPlayer();
        p.sliding->OnSlide.AddListener([this] { ++slides; });
        hub->moveInput = {0, 1};
        Frames(30);
        return p;
    }
    int slides = 0;
};

TEST_F(SlideTest, StartsAtFullSpeedAlongTheInputAndDecaysToNothing) {
    Player p = RunningPlayer();
    ASSERT_GT(p.controller->playerVelocity.z, p.sliding->slidingSpeedThreshold);
    hub->CrouchInputDown();
    EXPECT_EQ(slides, 1);
    Frames(1);
    EXPECT_TRUE(p.state->sliding);
    EXPECT_FALSE(p.walk->mechanicEnabled) << "walking is suspended";
    EXPECT_TRUE(Near(p.Slot(p.sliding), {0, 0, 10 * (1 - 0.02f)}, 1e-3f));
    hub->moveInput = {1, 0};  // the direction is frozen for the slide
    Frames(24);               // half the slide gone
    EXPECT_TRUE(Near(p.Slot(p.sliding), {0, 0, 5}, 1e-2f));
    Frames(30);
    EXPECT_FALSE(p.state->sliding);
    EXPECT_TRUE(Near(p.Slot(p.sliding), {}, 0));
    EXPECT_TRUE(p.walk->mechanicEnabled) << "walking is back";
    EXPECT_TRUE(p.state->crouching) << "endOfSlideCancelsCrouch is off";
}

TEST_F(SlideTest, TheEndOfASlideCanStandThePlayerUp) {
    Player p = RunningPlayer();
    p.sliding->endOfSlideCancelsCrouch = true;
    hub->CrouchInputDown();
    Frames(60);
    EXPECT_FALSE(p.state->sliding);
    EXPECT_FALSE(p.state->crouching);
}

TEST_F(SlideTest, ASlowAttemptFailsAndStillRestartsTheCooldown) {
    Player p = StandingPlayer();
    p.sliding->OnSlide.AddListener([this] { ++slides; });
    hub->moveInput = {1, 0};  // sideways: walking speed, below the threshold
    Frames(30);
    hub->CrouchInputDown();  // crouches; the slow attempt restarts the cooldown
    Frames(1);
    hub->CrouchInputDown();  // stands up
    hub->moveInput = {0, 1};
    Frames(10);
    ASSERT_GT(p.controller->playerVelocity.z, p.sliding->slidingSpeedThreshold);
    hub->CrouchInputDown();  // fast, but 0.22 s after the last attempt
    Frames(1);
    EXPECT_EQ(slides, 0);
    EXPECT_FALSE(p.state->sliding);
    hub->CrouchInputDown();
    Frames(20);
    hub->CrouchInputDown();  // past the cooldown
    EXPECT_EQ(slides, 1);
}

TEST_F(SlideTest, NoSlideInTheAir) {
    Player p = RunningPlayer();
    p.walk->strafeSpeed = 6;  // fast enough in the air too
    hub->JumpInputDown();
    Frames(5);
    ASSERT_GT(p.controller->playerVelocity.z, p.sliding->slidingSpeedThreshold);
    ASSERT_TRUE(p.state->inAir);
    hub->CrouchInputDown();
    Frames(2);
    EXPECT_EQ(slides, 0);
    EXPECT_FALSE(p.state->sliding);
    EXPECT_TRUE(Near(p.Slot(p.sliding), {}, 0));
}

TEST_F(SlideTest, AWallOrStandingUpEndsItAtOnce) {
    struct Case {
        const char* name;
        bool wall;  // else the crouch is toggled off
    };
    for (const Case& c : {Case{"running into a wall", true}, Case{"standing up", false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        slides = 0;
        Player p = RunningPlayer();
        if (c.wall) Box({0, 1, p.position().z + 0.5f + 1.5f + 0.5f}, {20, 2, 1}, Vector3::up(), 0);  // 1.5 m ahead
        hub->CrouchInputDown();
        ASSERT_EQ(slides, 1);
        Frames(3);
        ASSERT_TRUE(p.state->sliding);
        if (!c.wall) hub->CrouchInputDown();
        Frames(c.wall ? 15 : 1);  // 0.3 s at up to 10 m/s reaches the wall
        EXPECT_FALSE(p.state->sliding);
        EXPECT_TRUE(Near(p.Slot(p.sliding), {}, 0));
        Frames(1);
        EXPECT_TRUE(p.walk->mechanicEnabled);
    }
}

// ---- Slope sliding ----

using SlopeTest = PlayerWorld;

TEST_F(SlopeTest, ATooSteepSlopeDragsThePlayerDownAtTwentyTimesTheSineOfItsAngle) {
    Slope(60);
    Player p = MakePlayer(OnSlope(60, 40, 1.7f));
    ASSERT_GT(FramesUntil([&] { return p.state->slopeSliding; }, 20), 0);
    Frames(100);
    ASSERT_TRUE(p.state->slopeSliding) << "still on the slope";
    const Vector3 drag = p.Slot(p.slopeSliding);
    const float a = 60 * kDeg2Rad;
    const Vector3 downhill{0, -std::sin(a), -std::cos(a)};
    // After 2 s the eased drag is within 2 % of 20 sin 60 = 17.3 (it closes 4 % of the gap per frame).
    EXPECT_NEAR(drag.Magnitude(), 20 * std::sin(a), 0.02f * 17.3f);
    EXPECT_GT(Vector3::Dot(drag.Normalized(), downhill), 0.999f);
    EXPECT_FALSE(p.state->idle || p.state->walking || p.state->running || p.state->inAir)
        << "sliding down overrides the derived flags";
}

TEST_F(SlopeTest, AGentleRampDoesNotDrag) {
    Slope(30);
    Player p = MakePlayer(OnSlope(30, 0, 1.3f));
    Frames(20);
    EXPECT_FALSE(p.state->slopeSliding);
    EXPECT_TRUE(Near(p.Slot(p.slopeSliding), {}, 0));
    EXPECT_NEAR(p.controller->playerVelocity.Magnitude(), 0, 1e-3f) << "stands still on it";
}

// ---- Climbing ----

class ClimbTest : public PlayerWorld {
protected:
    // A player pushed against a wall 10 m high, on the given layer, 1 m ahead.
    Player AtWall(int layer) {
        Player p = StandingPlayer();
        Box({0, 5, 2}, {20, 10, 1}, Vector3::up(), layer);  // face at z = 1.5
        hub->moveInput = {0, 1};
        Frames(30);
        return p;
    }
};

TEST_F(ClimbTest, PushingIntoAClimbableWallClimbsItAtClimbingSpeed) {
    Player p = AtWall(kClimbableLayer);
    EXPECT_TRUE(p.state->climbing);
    EXPECT_FALSE(p.walk->mechanicEnabled || p.gravity->mechanicEnabled || p.slopeSliding->mechanicEnabled ||
                 p.sliding->mechanicEnabled);
    EXPECT_TRUE(p.jumping->forceJump);
    EXPECT_TRUE(Near(p.controller->playerVelocity, {0, 3, 0}, 0.05f));

    // Letting go of the input keeps the climb but stops the movement: hanging on the wall.
    hub->moveInput = {};
    Frames(3);
    EXPECT_TRUE(p.state->climbing);
    EXPECT_TRUE(Near(p.controller->playerVelocity, {}, 0.01f));

    // Forward and right climbs up and along the wall (pure sideways input pushes nowhere near it).
    hub->moveInput = {0.6f, 0.8f};
    Frames(3);
    EXPECT_TRUE(p.state->climbing);
    EXPECT_TRUE(Near(p.controller->playerVelocity, {1.8f, 2.4f, 0}, 0.05f));
}

TEST_F(ClimbTest, AJumpPushesUpAndAwayFromTheWall) {
    Player p = AtWall(kClimbableLayer);
    ASSERT_TRUE(p.state->climbing);
    int jumps = 0;
    p.jumping->OnJump.AddListener([&] { ++jumps; });
    const Vector3 at = p.position();
    hub->moveInput = {};
    hub->JumpInputDown();
    EXPECT_EQ(jumps, 1);
    Frames(5);
    EXPECT_GT(p.position().y, at.y + 0.5f);
    EXPECT_LT(p.position().z, at.z - 0.3f);
    EXPECT_FALSE(p.state->climbing);
    EXPECT_TRUE(p.gravity->mechanicEnabled && p.walk->mechanicEnabled) << "the other mechanics are back";
    EXPECT_FALSE(p.jumping->forceJump);
    EXPECT_TRUE(Near(p.jumping->jumpDirection, Vector3::up(), 0));
}

TEST_F(ClimbTest, CrouchingLetsGoOfTheWall) {
    Player p = AtWall(kClimbableLayer);
    ASSERT_TRUE(p.state->climbing);
    hub->CrouchInputDown();
    Frames(2);
    EXPECT_FALSE(p.state->climbing);
    EXPECT_TRUE(p.gravity->mechanicEnabled);
    ASSERT_GT(FramesUntil([&] { return p.collisions->isGrounded; }, 200), 0) << "falls back down";
}

TEST_F(ClimbTest, AWallOffTheClimbableLayersIsJustAWall) {
    Player p = AtWall(0);
    EXPECT_TRUE(p.collisions->frontCollision);
    EXPECT_FALSE(p.state->climbing);
    EXPECT_NEAR(p.controller->playerVelocity.y, 0, 0.01f);
}

}  // namespace
