// Jumping (the arc, air jumps, refusals) and crouching (headroom, hold and toggle, the height easing).
#include "PlayerFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

using JumpTest = PlayerWorld;

// The figures come from v^2 / (2g) = 100 / 40 = 2.5 m and v / g = 10 / 20 = 0.5 s. The loop below
// runs 200 frames of 0.005 s, one second, which is long enough to pass the top.
TEST_F(JumpTest, AJumpOf10AgainstGravityOf20PeaksAt2Point5MetresAfterHalfASecond) {
    Player p = StandingPlayer();
    const float dt = 0.005f;  // fine frames, so the discrete arc is close to the ideal one
    const float start = p.position().y;
    int jumps = 0;
    p.jumping->OnJump.AddListener([&] { ++jumps; });
    hub->JumpInputDown();
    // No frame has run yet, so this holds only if the press itself raises OnJump, inside
    // JumpInputDown.
    EXPECT_EQ(jumps, 1);
    float top = start, topTime = 0;
    int airborneFrames = 0;
    float gravityAfterHalfASecond = 0;
    for (int i = 1; i <= 200; ++i) {
        engine->Tick(dt);
        // The && skips the increment on the ground, so the counter measures time in the air. Its
        // 100th step is 100 * 0.005 = 0.5 s of gravity, -20 * 0.5 = -10; the tolerance of 0.11 is
        // just over one frame's 0.1.
        if (!p.collisions->isGrounded && ++airborneFrames == 100) gravityAfterHalfASecond = p.Slot(p.gravity).y;
        if (p.position().y > top) {
            top = p.position().y;
            topTime = static_cast<float>(i) * dt;
        }
    }
    EXPECT_NEAR(gravityAfterHalfASecond, -10, 0.11f) << "gravity grows by 20 m/s each second in the air";
    // Gravity starts once the ground is out of the probe's reach (2 skin widths), a hundredth of a
    // second after take-off, which lifts the top by about 0.1 m over the ideal arc.
    EXPECT_NEAR(top - start, 2.5f, 0.15f);
    EXPECT_NEAR(topTime, 0.5f, 0.03f);
}

TEST_F(JumpTest, AirJumpsLastUntilTheNextLanding) {
    struct Case {
        const char* name;
        int airJumps;
        int presses;  // in the air, a few frames apart
        int jumps;    // OnJump raised, the ground jump included
    };
    const Case cases[] = {
        {"no air jumps: presses in the air do nothing", 0, 2, 1},
        {"one air jump: the second press jumps, the third does nothing", 1, 2, 2},
        {"three air jumps", 3, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already run once for the test, so tearing down first keeps the calls paired
        // and gives the case a new world.
        TearDown();
        SetUp();
        Player p = StandingPlayer([&](Player& q) { q.jumping->airJumps = c.airJumps; });
        int jumps = 0;
        p.jumping->OnJump.AddListener([&] { ++jumps; });
        hub->JumpInputDown();
        Frames(20);  // high in the air
        for (int i = 0; i < c.presses; ++i) {
            ASSERT_TRUE(p.state->inAir);
            const int before = jumps;
            hub->JumpInputDown();
            Frames(2);
            // A refused press leaves the count alone and skips the speed check. After a granted
            // one, two frames of 0.02 s take about 20 * 0.04 = 0.8 from the 10 m/s; a jump that
            // kept the old fall would also lack the roughly 8 m/s gathered over the first 20
            // frames.
            if (jumps > before) {
                EXPECT_GT(p.controller->playerVelocity.y, 8.5f) << "an air jump drops the fall and starts the arc again";
            }
            Frames(10);
        }
        EXPECT_EQ(jumps, c.jumps);
        ASSERT_GT(FramesUntil([&] { return p.collisions->isGrounded; }, 500), 0);
        Frames(2);
        // The landing refills the air jumps.
        hub->JumpInputDown();
        Frames(15);
        hub->JumpInputDown();
        // The second round adds one ground jump, plus one air jump if the case has any: 2 + 1 + 1
        // = 4 for one air jump, 1 + 1 + 0 = 2 for none.
        EXPECT_EQ(jumps, c.jumps + 1 + (c.airJumps > 0 ? 1 : 0));
    }
}

TEST_F(JumpTest, RefusedUnderALowCeilingAndWhileCrouchedUnlessAllowed) {
    struct Case {
        const char* name;
        bool ceiling, crouched, jumpWhileCrouching;
        bool jumps;
    };
    const Case cases[] = {
        {"a ceiling 0.5 m above the head", true, false, false, false},
        {"crouched, not allowed", false, true, false, false},
        {"crouched, allowed: jumps and stays crouched", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Player p = StandingPlayer([&](Player& q) { q.jumping->jumpWhileCrouching = c.jumpWhileCrouching; });
        // The box is placed by its centre: 1 for half the standing capsule, 0.5 for the gap and
        // 0.5 for half the box's thickness.
        if (c.ceiling) Box({0, p.position().y + 1 + 0.5f + 0.5f, 0}, {4, 1, 4}, Vector3::up(), 0);
        if (c.crouched) {
            hub->CrouchInputDown();
            Frames(30);
        }
        Frames(2);
        // Read after the crouch has settled, because crouching lowers the centre by about 0.5 m
        // and an earlier reading would hide part of the rise.
        const float start = p.position().y;
        int jumps = 0;
        p.jumping->OnJump.AddListener([&] { ++jumps; });
        hub->JumpInputDown();
        Frames(10);
        EXPECT_EQ(jumps, c.jumps ? 1 : 0);
        // In ten frames, 0.2 s, a jump climbs roughly 1.6 m, well past the mark. The ceiling's gap
        // is 0.5 m anyway, so in that case it is the OnJump count above that shows the refusal.
        EXPECT_EQ(p.position().y > start + 0.5f, c.jumps);
        EXPECT_EQ(p.state->crouching, c.crouched);
    }
}

using CrouchTest = PlayerWorld;

TEST_F(CrouchTest, TheHeightEasesAFifthOfTheWayPerStepAndTheFeetStayDown) {
    Player p = StandingPlayer();
    const float feet = p.position().y - p.capsule->height * 0.5f;
    hub->CrouchInputDown();
    EXPECT_TRUE(p.state->crouching);
    Frames(1);  // one fixed step of 0.02 s at crouchingSpeed 10
    // A step covers 10 * 0.02 = 0.2 of the height still to go: 2 to 1.8, then 1.8 to 1.64. The
    // rest shrinks by a factor of 0.8 per step, so the height approaches 1 instead of arriving at
    // a set time.
    EXPECT_NEAR(p.capsule->height, 2 - 0.2f * 1, 1e-4f);
    Frames(1);
    EXPECT_NEAR(p.capsule->height, 1.8f - 0.2f * 0.8f, 1e-4f);
    Frames(60);
    EXPECT_NEAR(p.capsule->height, 1, 1e-3f);
    // The capsule is measured from its centre, so the feet stay put only if the centre sinks by
    // half of the height lost, here 0.5 m.
    EXPECT_NEAR(p.position().y - p.capsule->height * 0.5f, feet, 0.02f);
    hub->CrouchInputDown();
    Frames(60);
    EXPECT_FALSE(p.state->crouching);
    EXPECT_NEAR(p.capsule->height, 2, 1e-3f);
    EXPECT_NEAR(p.position().y - p.capsule->height * 0.5f, feet, 0.02f);
}

TEST_F(CrouchTest, ToggleModeRefusesToStandUpUnderALowCeiling) {
    Player p = StandingPlayer();
    hub->CrouchInputDown();
    hub->CrouchInputUp();  // the release means nothing in toggle mode
    Frames(60);
    ASSERT_TRUE(p.state->crouching);
    GameObject* ceiling = Box({0, 1.5f + 0.5f, 0}, {4, 1, 4}, Vector3::up(), 0);  // underside at 1.5 m
    Frames(2);
    hub->CrouchInputDown();
    Frames(30);
    EXPECT_TRUE(p.state->crouching) << "no room to stand";
    EXPECT_NEAR(p.capsule->height, 1, 1e-3f);
    Destroy(ceiling);
    Frames(2);
    // The refused press must have been dropped. Had it been kept and retried, the player would
    // have stood up in the two frames before this one, and this press would crouch it again.
    hub->CrouchInputDown();
    Frames(60);
    EXPECT_FALSE(p.state->crouching);
    EXPECT_NEAR(p.capsule->height, 2, 1e-3f);
}

TEST_F(CrouchTest, HoldModeStandsUpAtTheEndOfTheFrameTheInputIsReleased) {
    Player p = StandingPlayer([](Player& q) { q.crouching->crouchMode = CrouchMode::Hold; });
    hub->CrouchInputDown();
    Frames(30);
    EXPECT_TRUE(p.state->crouching) << "held";
    GameObject* ceiling = Box({0, 1.5f + 0.5f, 0}, {4, 1, 4}, Vector3::up(), 0);
    Frames(2);
    hub->CrouchInputUp();
    Frames(5);
    EXPECT_TRUE(p.state->crouching) << "retried after every frame while there is no room";
    Destroy(ceiling);
    // No input is given here: the release made under the ceiling is still waiting, unlike the
    // refused press in toggle mode.
    Frames(2);
    EXPECT_FALSE(p.state->crouching) << "stood up once there was room";

    hub->CrouchInputDown();
    Frames(3);
    ASSERT_TRUE(p.state->crouching);
    hub->CrouchInputUp();
    Frames(1);
    EXPECT_FALSE(p.state->crouching);
}

TEST_F(CrouchTest, DeathSwitchesTheMechanicsOffAndTheNextPressStandsUp) {
    Player p = StandingPlayer();
    hub->CrouchInputDown();
    Frames(30);
    ASSERT_TRUE(p.state->crouching);
    p.controller->OnDeath.Invoke();
    EXPECT_FALSE(p.walk->mechanicEnabled || p.jumping->mechanicEnabled || p.crouching->mechanicEnabled);
    hub->moveInput = {0, 1};
    const Vector3 at = p.position();
    // This press comes after crouching's mechanicEnabled went false, so standing up must not
    // depend on that flag.
    hub->CrouchInputDown();
    Frames(30);
    EXPECT_FALSE(p.state->crouching);
    // Looser than the 1e-3 used elsewhere because 30 steps leave 0.8^30, about 0.0012 m, still to
    // go.
    EXPECT_NEAR(p.capsule->height, 2, 1e-2f);
    EXPECT_NEAR(p.position().z, at.z, 1e-3f) << "no walking while dead";
}

}  // namespace
