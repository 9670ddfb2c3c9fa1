// The pedestrians' ragdoll: how the templates build it, kinematic bodies that follow the animated
// bones while alive, loose ones after death, and throws that land a body a few metres away on the
// ground, never in the sky and never under it.
#include <algorithm>
#include <map>

#include "tests/population/PopulationFixture.h"

#include "player/PlayerController.h"
#include "population/RagdollThrow.h"

using namespace sb;
using namespace sbtest;

namespace {

// What the player's controller holds as the current car: the car's trigger, below its body.
class CarTrigger : public Component {};

class RagdollTest : public PopulationTest {
protected:
    // Runs `seconds` and notes the highest the hips went and the highest and lowest any body's
    // centre went.
    void Watch(const EnemyControllerZelto& p, float seconds, float& hipsPeak, float& highest, float& lowest) {
        hipsPeak = highest = -1e9f;
        lowest = 1e9f;
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            Frames(1);
            hipsPeak = std::max(hipsPeak, p.rbs.front()->worldCenterOfMass().y);
            for (const auto& b : p.rbs) {
                highest = std::max(highest, b->worldCenterOfMass().y);
                lowest = std::min(lowest, b->worldCenterOfMass().y);
            }
        }
    }
    static Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
};

}  // namespace

TEST_F(RagdollTest, EachLookHasElevenBonesTenJointsAndNeighboursWithin4To1) {
    for (const char* file : {"templates/people/PedestrianMan.json", "templates/people/PedestrianWoman.json",
                             "templates/people/PersonPolice.json"}) {
        std::vector<LoadIssue> issues;
        const GameObject* t = engine->assets().LoadTemplate(file, issues);
        ASSERT_TRUE(t) << file;
        const GameObject* hips = t->transform().Find("Hips")->gameObject();
        std::vector<Rigidbody*> bodies;
        std::vector<Joint*> joints;
        hips->GetComponentsInChildren<Rigidbody>(bodies, true);
        hips->GetComponentsInChildren<Joint>(joints, true);
        EXPECT_EQ(bodies.size(), 11u) << file;
        EXPECT_EQ(joints.size(), 10u) << file;
        for (const Rigidbody* b : bodies) {
            const GameObject& bone = *b->gameObject();
            EXPECT_TRUE(b->isKinematic) << file << " " << bone.name;
            EXPECT_EQ(bone.layer, Layers::NameToLayer("Ragdoll")) << file << " " << bone.name;
            std::vector<Collider*> own;
            bone.GetComponents<Collider>(own);
            EXPECT_EQ(own.size(), 1u) << file << " " << bone.name << ": one collider on each bone's own object";
        }
        for (const Joint* j : joints) {
            const Rigidbody* child = j->gameObject()->GetComponent<Rigidbody>();
            const Rigidbody* parent = j->connectedBody.Get();
            ASSERT_TRUE(child && parent) << file << " " << j->gameObject()->name;
            EXPECT_EQ(parent, j->transform().parent()->gameObject()->GetComponentInParent<Rigidbody>(true))
                << file << " " << j->gameObject()->name << " joins the body above it";
            EXPECT_EQ(j->anchor, Vector3::zero()) << "the joint sits at the bone's pivot";
            const float ratio = std::max(child->mass, parent->mass) / std::min(child->mass, parent->mass);
            EXPECT_LE(ratio, 4.0f) << file << " " << j->gameObject()->name;
        }
    }
    // The pedestrian's own collider is the one the bumps and cars meet; rays pass it to the hit boxes.
    std::vector<LoadIssue> issues;
    const GameObject* man = engine->assets().LoadTemplate("templates/people/PedestrianMan.json", issues);
    EXPECT_EQ(man->tag, "enemy");
    EXPECT_EQ(man->layer, Layers::NameToLayer("NPC"));
    ASSERT_TRUE(man->GetComponent<CapsuleCollider>());
    EXPECT_TRUE(man->GetComponent<CapsuleCollider>()->isTrigger);
}

TEST_F(RagdollTest, LoosedAtTheBindPoseTheBodyHoldsStill) {
    // With no gravity and no animation, bodies whose joints were formed off the bind pose, or whose
    // colliders overlap where they should not, would spring apart.
    EnemyControllerZelto* p = Pedestrian({0, 0, 0});
    Frames(2);
    p->animator->SetEnabled(false);
    p->agent->SetEnabled(false);
    Physics::SetGravity(Vector3::zero());
    std::map<std::string, Vector3> before;
    for (auto& b : p->rbs) {
        before[b->gameObject()->name] = b->transform().position();
        b->isKinematic = false;
    }
    Seconds(1);
    for (auto& b : p->rbs) {
        EXPECT_LT(Vector3::Distance(b->transform().position(), before[b->gameObject()->name]), 0.01f) << b->gameObject()->name;
        EXPECT_LT(b->velocity().Magnitude(), 0.01f) << b->gameObject()->name;
    }
}

TEST_F(RagdollTest, AliveTheBodiesFollowTheAnimatedBonesAndDeathLetsThemGo) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::Walk);
    std::vector<LoadIssue> issues;
    p->animator->runtimeAnimatorController = engine->assets().Load<AnimatorController>("animation/PedestrianWalking.json", issues);
    p->waypoints = {Waypoint({0, 0, 10}), Waypoint({0, 0, -10})};
    Frames(2);
    ASSERT_EQ(p->rbs.size(), 11u);
    ASSERT_EQ(p->ragdoColliders.size(), 11u);
    EXPECT_EQ(engine->FindModule<PhysicsWorld>()->stats().joints, 10);
    for (auto& c : p->ragdoColliders) {
        const HitBox* box = c->GetComponent<HitBox>();
        ASSERT_TRUE(box) << c->gameObject()->name;
        EXPECT_EQ(box->enemyController.Get(), p);
    }
    Seconds(1.3f);
    Physics::SyncTransforms();
    for (auto& b : p->rbs) {
        EXPECT_TRUE(b->isKinematic) << b->gameObject()->name;
        EXPECT_LT(Vector3::Distance(b->position(), b->transform().position()), 1e-3f) << b->gameObject()->name << " follows its bone";
    }
    const Transform& leg = p->rig->transform().Find("LeftUpperLeg")->gameObject()->transform();
    EXPECT_GT(Quaternion::Angle(leg.localRotation(), Quaternion::identity()), 2.0f) << "the walk swings the legs";

    Hold(6);
    AHitBox(*p)->TakeDamage();
    for (auto& b : p->rbs) {
        EXPECT_FALSE(b->isKinematic) << b->gameObject()->name;
        EXPECT_EQ(b->collisionDetectionMode, CollisionDetectionMode::Continuous) << b->gameObject()->name;
    }
    EXPECT_FALSE(p->animator->enabled());
    EXPECT_FALSE(p->agent->enabled());
}

TEST_F(RagdollTest, ThrowsLandTheBodyAFewMetresAwayOnTheGround) {
    // The player stands 6 m behind each pedestrian (-z); a car comes along +x, 0.6 m beside it.
    struct Row {
        const char* what;
        Vector3 carVelocity;  // of the player's car; zero for a death by damage
        float nearest, farthest;  // metres from where the body stood, along the ground
    };
    const Row rows[] = {
        {"shot dead", {}, 0.5f, 4},
        {"run over slowly", {3, 0, 0}, 1.5f, 5.5f},
        {"run over fast", {15, 0, 0}, 5, 11},
    };
    GameObject* player = Player({0, 0.95f, -6});
    auto* controller = player->AddComponent<PlayerController>();
    GameObject* car = GameObject::Create("Car");
    auto* carBody = car->AddComponent<Rigidbody>();
    carBody->useGravity = false;
    controller->currentCar = GameObject::Create("Trigger", &car->transform())->AddComponent<CarTrigger>();
    for (const Row& r : rows) {
        EnemyControllerZelto* p = Pedestrian({0, 0, 0});
        Frames(2);
        const Vector3 stood = p->rbs.front()->worldCenterOfMass();
        if (r.carVelocity == Vector3::zero()) {
            Hold(6);
            AHitBox(*p)->TakeDamage();
        } else {
            car->transform().SetPosition({-1.5f, 0.6f, -0.6f});
            carBody->SetVelocity(r.carVelocity);
            AHitBox(*p)->CarDead(player);
        }
        float hipsPeak = 0, highest = 0, lowest = 0;
        Watch(*p, 6, hipsPeak, highest, lowest);
        const Vector3 landed = p->rbs.front()->worldCenterOfMass();
        const float distance = Vector3::Distance(Flat(landed), Flat(stood));
        EXPECT_GE(distance, r.nearest) << r.what;
        EXPECT_LE(distance, r.farthest) << r.what;
        EXPECT_GT(hipsPeak - stood.y, 0.6f) << r.what << ": the body leaves the ground";
        EXPECT_LT(highest, 4.0f) << r.what << ": and stays out of the sky";
        EXPECT_GT(lowest, 0.0f) << r.what << ": never under the ground";
        for (auto& b : p->rbs) {
            EXPECT_LT(b->worldCenterOfMass().y, 0.4f) << r.what << ": " << b->gameObject()->name << " lies on the ground";
            EXPECT_LT(b->velocity().Magnitude(), 0.1f) << r.what << ": " << b->gameObject()->name << " comes to rest";
        }
        if (r.carVelocity == Vector3::zero()) {
            EXPECT_LT(landed.z, stood.z) << "towards the player";
        } else {
            EXPECT_GT(landed.x, stood.x + 1) << r.what << ": on along the car's way";
            EXPECT_GT(landed.z, stood.z + 0.5f) << r.what << ": and off its path";
        }
        Destroy(p->gameObject());
        Frames(1);
    }
}

// A dead body sent at 40 m/s (0.8 m a physics step, more than any bone is thick) at a wall 5 cm
// thick, 1.2 m away: continuous collision stops every bone on the near side.
TEST_F(RagdollTest, ABodyFlungAtAThinWallStaysOnItsNearSide) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition({0, 1.5f, 1.2f});
    wall->AddComponent<BoxCollider>()->size = {4, 3, 0.05f};
    Player({0, 0.95f, -6});
    EnemyControllerZelto* p = Pedestrian({0, 0, 0});
    Frames(2);
    Hold(6);
    AHitBox(*p)->TakeDamage();
    Frames(1);
    for (auto& b : p->rbs) b->SetVelocity({0, 1, 40});
    Frames(50);
    for (auto& b : p->rbs) EXPECT_LT(b->worldCenterOfMass().z, 1.2f) << b->gameObject()->name;
}

TEST(RagdollThrowTest, ThrowsAreUpwardAndAwayAsTheirCauseSays) {
    const Vector3 body{0, 0, 0};
    const Vector3 death = RagdollThrow::Death(body, {0, 1, -5});
    EXPECT_FLOAT_EQ(death.y, RagdollThrow::kDeathUp);
    EXPECT_LT(death.z, 0) << "a little towards the player";
    const Vector3 fast = RagdollThrow::Car(body, {-2, 0, 0}, {15, 0, 0}), slow = RagdollThrow::Car(body, {-2, 0, 0}, {9, 0, 0});
    EXPECT_GT(fast.Magnitude(), slow.Magnitude()) << "10 m/s and more throws harder";
    EXPECT_GT(fast.x, 0) << "along the car's way";
    const Vector3 parked = RagdollThrow::Car(body, {0, 0, 2}, {});
    EXPECT_LT(parked.z, 0) << "away from a car that stands";
    const Vector3 strike = RagdollThrow::Strike(body, {3, 1, 0});
    EXPECT_LT(strike.x, 0) << "away from the striker";
    EXPECT_GT(strike.y, 0);
}
