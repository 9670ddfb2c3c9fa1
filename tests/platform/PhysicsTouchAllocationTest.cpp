// Touches that begin and end again and again (ragdolls on the street, cars through their triggers)
// cost the physics world no heap allocation once its bookkeeping has grown to the touches at once.
#include "bench/AllocationCounter.h"
#include "platform/PhysicsFixture.h"

using namespace sb;
using sbtest::PhysicsTest;

namespace {
// Counts the touches its zone hears of, without allocating as it does.
struct EnterCount : Component {
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};
}  // namespace

TEST_F(PhysicsTest, TouchesThatBeginAndEndAgainAllocateNothingOnceWarm) {
    // Three trigger zones in a row and four kinematic balls sweeping back and forth through them, so
    // every pass begins and ends touches with each zone.
    std::vector<EnterCount*> zones;
    for (int z = 0; z < 3; ++z)
        zones.push_back(Box({static_cast<float>(z) * 4, 0, 0}, {2, 2, 2}, {}, 0, true, "Zone")->gameObject()->AddComponent<EnterCount>());
    std::vector<GameObject*> balls;
    for (int b = 0; b < 4; ++b) {
        GameObject* g = GameObject::Create("Mover");
        g->transform().SetPosition({-4, 0, static_cast<float>(b) * 0.3f});
        g->AddComponent<SphereCollider>()->radius = 0.25f;
        g->AddComponent<Rigidbody>()->isKinematic = true;
        balls.push_back(g);
    }
    auto sweep = [&] {
        for (int step = 0; step <= 24; ++step) {
            for (size_t b = 0; b < balls.size(); ++b)
                balls[b]->transform().SetPosition({-4.0f + static_cast<float>(step) * 0.7f, 0, static_cast<float>(b) * 0.3f});
            Steps(1);
        }
    };
    sweep();
    sweep();
    long before = gAllocations.load();
    for (int pass = 0; pass < 6; ++pass) sweep();
    EXPECT_EQ(gAllocations.load() - before, 0) << "allocations in six passes, each beginning and ending 12 touches";
    for (EnterCount* zone : zones) EXPECT_EQ(zone->enters, 8 * 4) << "every ball entered every zone on every pass";
    EXPECT_EQ(world->stats().triggerPairs, 0);
}
