// The hit box forwards each call to the pedestrian or the officer it belongs to.
#include "tests/population/PopulationFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

// Calls hit boxes directly and checks what reaches their owner. For an officer, a fake one counts
// the calls handed on, and a table runs one call on a new officer per row. For a pedestrian, a
// real one is made from its template, and calls through different boxes of its body must add up on
// the one owner. Both tests also read the shared crime count, which a pedestrian's death raises
// and an officer's does not.
class HitBoxTest : public PopulationTest {
protected:
    // An officer stand-in with one hit box on a collider below it, as an officer's ragdoll has.
    HitBox* OfficerHitBox(FakeOfficer*& officer) {
        GameObject* g = GameObject::Create("Officer");
        officer = g->AddComponent<FakeOfficer>();
        GameObject* bone = GameObject::Create("Hips", &g->transform());
        bone->AddComponent<SphereCollider>();
        auto* box = bone->AddComponent<HitBox>();
        // The owner and the police flag are set by hand here, before any call goes through the
        // box.
        box->policeController = officer;
        box->isPolice = true;
        return box;
    }
};

}  // namespace

TEST_F(HitBoxTest, AnOfficersHitBoxLowersItsHealthAndHandsItTheRest) {
    struct Row {
        const char* what;
        int held;
        bool isDead, isDancing;
        void (*call)(HitBox&);
        int health, hitAnims, deathChecks, carDeaths, dances;
    };
    // Health starts at 4: an ordinary hit leaves 3, while item 6 takes all of it in one hit. The
    // dead and the already dancing get no call at all, so their counters stay at 0.
    const Row rows[] = {
        {"a hit", 0, false, false, [](HitBox& b) { b.TakeDamage(); }, 3, 1, 1, 0, 0},
        {"a sniper shot", 6, false, false, [](HitBox& b) { b.TakeDamage(); }, 0, 1, 1, 0, 0},
        {"a hit on the dead", 0, true, false, [](HitBox& b) { b.TakeDamage(); }, 4, 0, 0, 0, 0},
        {"a car", 0, false, false, [](HitBox& b) { b.CarDead(b.gameObject()); }, 4, 0, 0, 1, 0},
        {"a car over the dead", 0, true, false, [](HitBox& b) { b.CarDead(b.gameObject()); }, 4, 0, 0, 0, 0},
        {"a dance bomb", 0, false, false, [](HitBox& b) { b.DanceAnimator(); }, 4, 0, 0, 0, 1},
        {"a dance bomb on a dancer", 0, false, true, [](HitBox& b) { b.DanceAnimator(); }, 4, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        FakeOfficer* officer = nullptr;
        // A new officer for each row, so its counters start from zero.
        HitBox* box = OfficerHitBox(officer);
        officer->isDead = r.isDead;
        officer->isDancing = r.isDancing;
        // Set for every row, because the sniper row would otherwise leave item 6 in hand for the
        // rows after it.
        Hold(r.held);
        r.call(*box);
        EXPECT_EQ(officer->health, r.health) << r.what;
        EXPECT_EQ(officer->hitAnims, r.hitAnims) << r.what;
        EXPECT_EQ(officer->deathChecks, r.deathChecks) << r.what;
        EXPECT_EQ(officer->carDeaths, r.carDeaths) << r.what;
        EXPECT_EQ(officer->dances, r.dances) << r.what;
        EXPECT_FALSE(box->IsPedestrian() || box->IsPedestrianHit() || box->IsPedestrianDead()) << "an officer is no pedestrian";
    }
    EXPECT_EQ(crimes->crimes, 0) << "the officer counts its own deaths";
}

TEST_F(HitBoxTest, APedestriansHitBoxesReachThePedestrian) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::Idle, 0, "templates/people/PedestrianWoman.json");
    Frames(2);
    // Stops the test here if the colliders are missing, since the next lines index into the list.
    ASSERT_EQ(p->ragdoColliders.size(), 11u);
    HitBox* head = p->ragdoColliders[2]->GetComponent<HitBox>();
    HitBox* shin = p->ragdoColliders.back()->GetComponent<HitBox>();
    EXPECT_TRUE(head->IsPedestrian() && head->IsPedestrianWoman());
    EXPECT_FALSE(head->IsPedestrianHit());

    head->TakeDamage();
    shin->TakeDamage();
    // One hit through each of two boxes: 4 - 2 = 2.
    EXPECT_EQ(p->health, 2) << "any of its hit boxes hurts the one pedestrian";
    EXPECT_TRUE(shin->IsPedestrianHit());

    shin->DanceAnimator();
    EXPECT_TRUE(p->isDancing);

    // A car kills without touching health, which stays at 2 to the end; being dead is therefore
    // told by isDead, not by health reaching 0.
    head->CarDead(GameObject::Find("Ground"));
    EXPECT_TRUE(p->isDead && head->IsPedestrianDead());
    shin->CarDead(GameObject::Find("Ground"));
    head->TakeDamage();
    EXPECT_EQ(crimes->crimes, 1) << "the dead are not killed again";
    EXPECT_EQ(p->health, 2);
}
