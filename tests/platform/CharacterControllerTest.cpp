// The character controller: collide-and-slide against walls, ramps, slopes, steps and ledges.
#include <cmath>

#include "tests/platform/PhysicsFixture.h"

using namespace sb;

namespace {

// A 2 m tall, 0.5 m wide capsule with the usual skin, slope limit and step offset, standing on a
// floor whose top is at y = 0.
class ControllerTest : public sbtest::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Ground();
        GameObject* g = GameObject::Create("Player");
        g->transform().SetPosition({0, 1.1f, 0});
        cc = g->AddComponent<CharacterController>();
        cc->height = 2;
        cc->radius = 0.5f;
        cc->skinWidth = 0.08f;
        cc->slopeLimit = 45;
        cc->stepOffset = 0.3f;
        Walk({0, 0, 0}, 5);  // settle onto the floor
    }

    // Moves at `velocity` plus a steady fall, as a player with gravity does, for `frames` frames.
    void Walk(Vector3 velocity, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->Move((velocity + Vector3{0, -5, 0}) * 0.02f);
            engine->Tick(0.02f);
        }
    }
    // Moves at `velocity` with nothing pulling down, as the player does while its feet find ground
    // (its gravity then adds nothing).
    void Stroll(Vector3 velocity, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->Move(velocity * 0.02f);
            engine->Tick(0.02f);
        }
    }
    Vector3 Pos() const { return cc->transform().position(); }
    float Feet() const { return Pos().y - 1; }

    // A ramp 4 m wide and 10 m long rising at `degrees` towards +z from the floor at z = `startZ`.
    void Ramp(float startZ, float degrees) {
        Quaternion q = Quaternion::Euler(-degrees, 0, 0);
        Vector3 topCentre = Vector3{0, 0, startZ} + q * Vector3{0, 0, 5};
        Box(topCentre - q * Vector3{0, 0.5f, 0}, {4, 1, 10}, q);
    }

    CharacterController* cc = nullptr;
};

}  // namespace

TEST_F(ControllerTest, StandsOnTheFloorASkinAbove) {
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(Feet(), 0.08f, 0.01f);
    EXPECT_EQ(cc->collisionFlags(), CollisionFlags::Below);
    // Standing still for a long time does not sink or drift.
    Walk({0, 0, 0}, 100);
    EXPECT_NEAR(Feet(), 0.08f, 0.01f);
    EXPECT_NEAR(Pos().x, 0, 1e-4f);
    EXPECT_NEAR(Pos().z, 0, 1e-4f);
}

TEST_F(ControllerTest, WalksIntoAWallAndSlidesAlongIt) {
    Box({3, 1, 0}, {1, 2, 20});  // a wall whose face is at x = 2.5
    Walk({4, 0, 4}, 50);         // 4 m/s diagonally into it for a second
    EXPECT_NEAR(Pos().x, 2.5f - 0.5f - 0.08f, 0.01f) << "held a skin off the wall";
    EXPECT_GT(Pos().z, 3.5f) << "slid along it at the speed's component along the wall";
    EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().x, 0, 0.01f);
    EXPECT_NEAR(cc->velocity().z, 4, 0.05f);
    // Into a corner: it stops.
    Box({0, 1, 6}, {20, 2, 1});  // face at z = 5.5
    Walk({4, 0, 4}, 50);
    EXPECT_NEAR(Pos().z, 5.5f - 0.5f - 0.08f, 0.01f);
    EXPECT_NEAR(Pos().x, 2.5f - 0.5f - 0.08f, 0.01f);
}

TEST_F(ControllerTest, SlopesBelowTheLimitAreWalkedAndStoodOn) {
    // A 30 degree ramp rising towards +z from z = 2.
    Ramp(2, 30);
    Walk({0, 0, 3}, 100);
    EXPECT_GT(Pos().z, 4.5f) << "walked up the ramp";
    EXPECT_GT(Feet(), 1.3f);
    EXPECT_TRUE(cc->isGrounded());
    // Standing on it: no creeping down.
    Vector3 before = Pos();
    Walk({0, 0, 0}, 100);
    EXPECT_LT(Vector3::Distance(Pos(), before), 0.01f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerTest, SlopesAboveTheLimitAreNotClimbed) {
    // A 60 degree slope rising towards +z from z = 2, against a 45 degree limit.
    Ramp(2, 60);
    Walk({0, 0, 3}, 100);
    EXPECT_LT(Feet(), 0.35f) << "no higher than a step";
    EXPECT_LT(Pos().z, 2.0f);
    // Put on it, it slides down.
    cc->transform().SetPosition({0, 1 + 3 * std::tan(60 * kDeg2Rad) + 0.3f, 5});
    Walk({0, 0, 0}, 100);
    EXPECT_LT(Pos().z, 3.0f);
    EXPECT_LT(Feet(), 1.0f);
}

TEST_F(ControllerTest, ClimbsStepsUpToTheStepOffset) {
    struct Case {
        float height;
        bool climbs;
    };
    const Case cases[] = {{0.1f, true}, {0.25f, true}, {0.35f, false}, {0.6f, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Box({0, c.height * 0.5f, 5}, {4, c.height, 4});  // its near face at z = 3
        Walk({0, 0, 3}, 80);
        if (c.climbs) {
            EXPECT_NEAR(Feet(), c.height + 0.08f, 0.01f) << c.height;
            EXPECT_GT(Pos().z, 4) << c.height;
        } else {
            EXPECT_NEAR(Feet(), 0.08f, 0.01f) << c.height;
            // Held by the step's face, or by its top edge under the round bottom (a low step).
            EXPECT_LT(Pos().z, 2.55f) << c.height;
            EXPECT_GT(Pos().z, 3 - 0.5f - 0.08f - 0.01f) << c.height;
        }
        EXPECT_TRUE(cc->isGrounded()) << c.height;
    }
}

TEST_F(ControllerTest, ClimbsAStaircaseOfQuarterMetreRisesAndComesBackDown) {
    struct Case {
        const char* how;
        Vector3 velocity;
        float startX;
        bool pulledDown;  // a steady fall added, or only the walk (the player's gravity is silent on ground)
    };
    const Case cases[] = {
        {"walking", {0, 0, 3.5f}, 0, false},
        {"running", {0, 0, 7}, 0, false},
        {"running diagonally", {4.95f, 0, 4.95f}, -5, false},
        {"running, pulled down", {0, 0, 7}, 0, true},
        {"running diagonally, pulled down", {4.95f, 0, 4.95f}, -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TearDown();
        SetUp();
        // Twelve steps of 0.25 m rise and 0.5 m tread from z = 2, then a landing 3 m up; 16 m wide.
        for (int i = 1; i <= 12; ++i) {
            float h = 0.25f * static_cast<float>(i);
            Box({0, h * 0.5f, 1.75f + 0.5f * static_cast<float>(i)}, {16, h, 0.5f});
        }
        Box({0, 1.5f, 10}, {16, 3, 4});
        cc->transform().SetPosition({c.startX, Pos().y, 0});
        auto move = [&](Vector3 v, int frames) { c.pulledDown ? Walk(v, frames) : Stroll(v, frames); };
        move({0, 0, 0}, 1);
        move(c.velocity, static_cast<int>(10 / (c.velocity.z * 0.02f)));  // up to the middle of the landing
        EXPECT_NEAR(Feet(), 3.08f, 0.01f) << "on the landing";
        EXPECT_GT(Pos().z, 8.5f);
        EXPECT_TRUE(cc->isGrounded());
        // Back down at a run, falling a little off each step.
        cc->transform().SetPosition({0, Pos().y, 9});
        Walk({0, 0, -7}, 120);
        EXPECT_NEAR(Feet(), 0.08f, 0.01f) << "down on the floor";
        EXPECT_LT(Pos().z, 1);
    }
}

TEST_F(ControllerTest, FallsOffALedge) {
    // Stand on a 3 m platform that ends at z = 2, over the floor.
    Box({0, 1.5f, -3}, {4, 3, 10});
    cc->transform().SetPosition({0, 4.2f, 0});
    Walk({0, 0, 0}, 10);
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_NEAR(Feet(), 3.08f, 0.01f);
    bool wasAirborne = false;
    for (int i = 0; i < 100; ++i) {
        Walk({0, 0, 3}, 1);
        if (!cc->isGrounded()) wasAirborne = true;
    }
    EXPECT_TRUE(wasAirborne);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(Feet(), 0.08f, 0.01f) << "landed on the floor below";
    EXPECT_GT(Pos().z, 2.5f);
}

TEST_F(ControllerTest, CeilingsStopARiseAndReportAbove) {
    Box({0, 3.5f, 0}, {4, 1, 4});  // underside at y = 3
    CollisionFlags f = cc->Move({0, 2, 0});
    EXPECT_TRUE(HasFlag(f, CollisionFlags::Above));
    EXPECT_NEAR(Pos().y + 1, 3 - 0.08f, 0.01f);
}

TEST_F(ControllerTest, IsPushedOutOfTheFloorAndFollowsItsSize) {
    // Growing (a crouch ending) sinks the capsule into the floor; the next move lifts it out.
    cc->height = 1;
    cc->transform().SetPosition({0, 0.6f, 0});
    Walk({0, 0, 0}, 2);
    EXPECT_NEAR(Pos().y - 0.5f, 0.08f, 0.01f);
    cc->height = 2;
    Walk({0, 0, 0}, 2);
    EXPECT_NEAR(Feet(), 0.08f, 0.01f);
    // Queries see the new size at once: a ray at 1.9 m hits it when tall, not when short.
    cc->height = 1;
    cc->transform().SetPosition({0, 0.6f, 0});
    cc->Move({0, -0.01f, 0});
    EXPECT_FALSE(Physics::Raycast({-5, 1.9f, 0}, Vector3::right(), 10));
    cc->height = 2;
    cc->Move({0, -0.01f, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 1.9f, 0}, Vector3::right(), hit, 10));
    EXPECT_EQ(hit.collider.Get(), cc);
}

TEST_F(ControllerTest, TinyMovesAndADisabledControllerDoNothing) {
    Vector3 before = Pos();
    EXPECT_EQ(cc->Move({0.0005f, 0, 0}), CollisionFlags::Below) << "keeps the last flags";
    EXPECT_EQ(Pos(), before);
    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Pos(), before);
}

TEST_F(ControllerTest, EntersTriggersLikeABody) {
    GameObject* zone = Box({0, 1, 4}, {2, 2, 2}, {}, 0, true, "Zone")->gameObject();
    auto* zoneLog = zone->AddComponent<sbtest::Listener>();
    auto* playerLog = cc->gameObject()->AddComponent<sbtest::Listener>();
    // A trigger carried by the player itself never fires for its own capsule.
    GameObject* probe = GameObject::Create("Probe", &cc->transform());
    auto* sensor = probe->AddComponent<SphereCollider>();
    sensor->isTrigger = true;
    Walk({0, 0, 3}, 100);  // through the zone and out
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Player", "exit:Player"}));
    EXPECT_EQ(playerLog->log, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
    EXPECT_GT(playerLog->stays, 10);
}

TEST_F(ControllerTest, BodiesCollideWithTheCapsule) {
    Rigidbody* ball = Ball({0.1f, 3, 0}, 0.3f);
    auto* ballLog = ball->gameObject()->AddComponent<sbtest::Listener>();
    Walk({0, 0, 0}, 60);
    ASSERT_FALSE(ballLog->log.empty());
    EXPECT_EQ(ballLog->log[0], "collide:Player") << "it fell on the head, not through it";
}
