// Objects kept in a pool and sent out again (the police officers): their bodies, colliders and joints
// leave the physics world when the object is deactivated and join it again when it is activated. Once
// that has happened once, it costs no heap allocation, and what comes back works as new.
#include "bench/AllocationCounter.h"
#include "platform/PhysicsFixture.h"

using namespace sb;
using sbtest::PhysicsTest;

namespace {

// A small ragdoll under one root, as an officer's is: a pelvis with a thigh hanging from it by a
// cone-twist joint and a shin from the thigh by a hinge, each a capsule on a body of its own, and a
// trigger capsule on the root. Every body is simulated, so it falls whenever it is out.
struct Ragdoll {
    GameObject* root = nullptr;
    Rigidbody *pelvis = nullptr, *thigh = nullptr, *shin = nullptr;
    CapsuleCollider* trigger = nullptr;

    Ragdoll() {
        root = GameObject::Create("Officer");
        trigger = root->AddComponent<CapsuleCollider>();
        trigger->isTrigger = true;
        trigger->height = 1.8f;
        const sbtest::Leg leg = sbtest::JointedLeg(&root->transform(), {0, 1, 0});
        pelvis = leg.pelvis;
        thigh = leg.thigh;
        shin = leg.shin;
    }

    // Back to its standing pose at `x` on the street, as the pool does before sending it out.
    void StandAt(float x) {
        root->transform().SetPosition({x, 0, 0});
        const Vector3 locals[] = {{0, 1, 0}, {0, -0.5f, 0}, {0, -0.5f, 0}};
        Rigidbody* bones[] = {pelvis, thigh, shin};
        for (int i = 0; i < 3; ++i) {
            bones[i]->transform().SetLocalPosition(locals[i]);
            bones[i]->transform().SetLocalRotation(Quaternion::identity());
        }
    }
};

}  // namespace

TEST_F(PhysicsTest, APooledRagdollTakenOutAndPutBackAllocatesNothingAfterItsFirstRoundAndWorksAsNew) {
    Ground();
    Ragdoll officer;
    Steps(2);
    ASSERT_EQ(world->stats().joints, 2);
    const int colliders = world->stats().colliders, bodies = world->stats().bodies;
    auto round = [&](float x) {
        officer.root->SetActive(false);
        Steps(1);
        officer.StandAt(x);
        officer.root->SetActive(true);
        Steps(3);  // it falls a little while out
    };
    round(0);
    const long before = gAllocations.load();
    for (int i = 1; i <= 25; ++i) round(static_cast<float>(i % 5));
    EXPECT_EQ(gAllocations.load() - before, 0) << "allocations in 25 rounds of putting the ragdoll back and taking it out";
    EXPECT_EQ(world->stats().colliders, colliders);
    EXPECT_EQ(world->stats().bodies, bodies);
    EXPECT_EQ(world->stats().joints, 2) << "both joints formed again";

    // Sent out somewhere new, it falls there, and its joints hold it together as it lies.
    officer.root->SetActive(false);
    Steps(1);
    officer.StandAt(10);
    officer.root->SetActive(true);
    Steps(300);
    for (Rigidbody* rb : {officer.pelvis, officer.thigh, officer.shin}) {
        EXPECT_NEAR(rb->worldCenterOfMass().x, 10, 1.0f) << rb->gameObject()->name << " fell where it was sent";
        EXPECT_LT(rb->worldCenterOfMass().y, 0.5f) << rb->gameObject()->name << " lies on the ground";
        EXPECT_LT(rb->velocity().Magnitude(), 0.05f) << rb->gameObject()->name << " came to rest";
    }
    const Transform& pelvis = officer.pelvis->transform();
    const Transform& thigh = officer.thigh->transform();
    EXPECT_LT(Vector3::Distance(thigh.position(), pelvis.TransformPoint({0, -0.5f, 0})), 0.05f) << "the hip held";
    EXPECT_LT(Vector3::Distance(officer.shin->transform().position(), thigh.TransformPoint({0, -0.5f, 0})), 0.05f)
        << "the knee held";

    // Rays find its bones where they now lie, and nothing where it stood before.
    RaycastHit hit;
    const Vector3 lying = officer.pelvis->worldCenterOfMass();
    ASSERT_TRUE(Physics::Raycast(lying + Vector3{0, 3, 0}, Vector3::down(), hit, 5));
    EXPECT_EQ(hit.collider.Get(), officer.pelvis->GetComponent<CapsuleCollider>());
    ASSERT_TRUE(Physics::Raycast({0, 3, 0}, Vector3::down(), hit, 5));
    EXPECT_EQ(hit.collider.Get()->gameObject()->name, "Ground");
    // Its trigger is back too, at the root.
    ASSERT_TRUE(Physics::Raycast({10, 0.5f, -3}, Vector3::forward(), hit, 6, Physics::kAllLayers, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider.Get(), officer.trigger);
}
