// The safety net under the world: bodies that fall out of it come back where they last stood.
#include "PlayerFixture.h"
#include "player/OutOfWorldRescue.h"

using namespace sb;
using namespace sbtest;

namespace {

// A 10 x 10 m floor (top at y = 0, edges at x, z = +-5) with nothing around or below it.
class RescueTest : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        Box({0, -0.5f, 0}, {10, 1, 10});
    }
    // The callers pass a groundReach a little above the height of the body's centre when it
    // stands: 1.2 for the player, whose centre rests near 1.08, and 0.7 for the crate, whose
    // centre rests at 0.5. A reach below that height would risk missing the floor the body stands
    // on.
    OutOfWorldRescue* AddRescue(GameObject* body, float groundReach) {
        auto* rescue = body->AddComponent<OutOfWorldRescue>();
        rescue->killHeight = -10;
        rescue->groundLayer = LayerMask(1u << kGroundLayer);
        rescue->groundReach = groundReach;
        return rescue;
    }
};

TEST_F(RescueTest, APlayerWhoWalksOffTheWorldIsPutBackWhereItLastStoodAndJumpsAsBefore) {
    Player p = MakePlayer({0, 1.1f, 0}, [&](Player& pl) {
        OutOfWorldRescue* r = AddRescue(pl.object, 1.2f);
        // As the game scene binds it: the fall's velocity and a jump's push are dropped.
        r->OnRescued.AddListener([g = pl.gravity, j = pl.jumping] {
            // The two pointers are captured by value because this runs long after the setup
            // callback, whose Player reference it therefore does not need.
            g->OnLandResetGravity();
            j->ResetJumping();
        });
    });
    auto* rescue = p.object->GetComponent<OutOfWorldRescue>();
    Frames(5);
    hub->moveInput = {0, 1};
    float lowest = 10;
    const int frames = FramesUntil([&] {
        // Sampled before the rescue is checked, so it keeps the depth of the last frame before the
        // body was put back. Near the kill height the player falls roughly 0.4 m a frame, which is
        // why the check below stops at -8 and not at -10.
        lowest = std::min(lowest, p.position().y);
        return rescue->rescueCount > 0;
    }, 300);
    ASSERT_GT(frames, 0) << "rescued";
    EXPECT_LT(lowest, -8) << "it fell nearly to the kill height (the rescue comes within the frame that passes it)";
    // Without this the player would walk off the same edge again, and the later check for exactly
    // one rescue would fail.
    hub->moveInput = {};
    EXPECT_LT(p.position().z, 5) << "back over the floor";
    EXPECT_GT(p.position().z, 4) << "where it last stood, at the edge it walked off";
    Frames(10);
    EXPECT_NEAR(p.position().y, 1.08f, 0.02f) << "standing on the floor";
    EXPECT_TRUE(p.collisions->isGrounded);
    EXPECT_EQ(rescue->rescueCount, 1);

    // The fall left nothing behind: a jump climbs to 10^2 / (2 * 20) = 2.5 m as ever.
    const float ground = p.position().y;
    float top = ground;
    hub->JumpInputDown();
    hub->JumpInputUp();
    // 40 frames are 0.8 s, enough to pass the top at about 0.5 s. The wider tolerance allows for
    // the coarser 0.02 s frames.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        top = std::max(top, p.position().y);
    }
    EXPECT_NEAR(top - ground, 2.5f, 0.25f);
}

TEST_F(RescueTest, ARigidBodyThatRollsOffComesBackUprightAndAtRest) {
    Rigidbody* crate = nullptr;
    {
        GameObject* g = GameObject::Create("Crate");
        g->transform().SetPosition({0, 0.5f, 0});
        g->AddComponent<BoxCollider>();
        crate = g->AddComponent<Rigidbody>();
    }
    OutOfWorldRescue* rescue = AddRescue(crate->gameObject(), 0.7f);
    Frames(10);
    crate->SetVelocity({8, 0, 0});
    // A spin about -z matches travel along +x, so the crate tumbles over the edge at x = 5 and
    // arrives at the kill height turned, which gives the upright check something to prove.
    crate->SetAngularVelocity({0, 0, -6});
    ASSERT_GT(FramesUntil([&] { return rescue->rescueCount > 0; }, 300), 0);
    Frames(1);
    const Transform& t = crate->transform();
    EXPECT_LT(t.position().x, 5) << "back over the floor";
    EXPECT_GT(t.up().y, 0.999f) << "upright";
    // One frame has passed since the rescue, so the limit leaves room for the speed gravity adds
    // in it.
    EXPECT_LT(crate->velocity().Magnitude(), 0.5f) << "at rest";
    Frames(50);
    EXPECT_NEAR(t.position().y, 0.5f, 0.05f) << "lying on the floor";
    EXPECT_EQ(rescue->rescueCount, 1);
}

TEST_F(RescueTest, ABodyThatNeverStoodComesBackWhereItStarted) {
    GameObject* g = GameObject::Create("Dropped");
    g->transform().SetPosition({20, 3, 0});  // over nothing
    g->AddComponent<SphereCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    OutOfWorldRescue* rescue = AddRescue(g, 0.7f);
    ASSERT_GT(FramesUntil([&] { return rescue->rescueCount > 0; }, 300), 0);
    // Checked with no frame in between, since gravity would at once pull the body off this spot.
    // That is also why the velocity can be compared with exactly zero.
    EXPECT_TRUE(Near(g->transform().position(), {20, 3, 0}, 1e-4f));
    EXPECT_EQ(rb->velocity(), Vector3::zero());
}

}  // namespace
