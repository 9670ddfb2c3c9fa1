// The bare hands, the bat and the dance bomb on shipped pedestrians, in the city people's own yard:
// the slap at its clip's moment of contact, the bat's cry, its four hits and the throw of the body it
// kills, and a bomb bursting beside someone who dances.
#include "items/Baseball.h"
#include "items/ExplodeBomb.h"
#include "items/ItemSettings.h"
#include "items/Melee.h"
#include "items/WeaponStats.h"
#include "population/PopulationFixture.h"
#include "population/SlapHit.h"

using namespace sb;
using namespace sbtest;

namespace {

TEST_F(PopulationTest, TheBatHurtsAShippedPedestrianAndABombBesideAnotherMakesItDance) {
    Player({0, 0.95f, -3});
    EnemyControllerZelto* struck = Pedestrian({0, 0, 0});
    EnemyControllerZelto* bystander = Pedestrian({6, 0, 0}, AiType::NPC, 0, "templates/people/PedestrianWoman.json", "Bystander");
    // The bat as the player holds it: 1.3 m up, 1.5 m short of the pedestrian, along +Z.
    GameObject* bat = GameObject::Create("Bat");
    bat->transform().SetPosition({0, 1.3f, -1.5f});
    Baseball* baseball = bat->AddComponent<Baseball>();
    Frames(2);

    baseball->Hit();
    EXPECT_EQ(struck->health, 3);
    EXPECT_TRUE(struck->isHit);
    EXPECT_EQ(CriesSounding(), 1) << "a calm pedestrian cries out";
    Seconds(0.5f);
    for (int i = 0; i < 3; ++i) {
        struck->transform().SetPosition({0, 0, 0});  // it flees between hits; keep it in reach
        Frames(1);
        baseball->Hit();
    }
    EXPECT_TRUE(struck->isDead);
    EXPECT_EQ(CriesSounding(), 0) << "no cry from one already hurt";
    Frames(3);
    float away = 0;
    for (const Ref<Rigidbody>& rb : struck->rbs) away += rb->velocity().z;
    EXPECT_GT(away / static_cast<float>(struck->rbs.size()), 0) << "thrown away from the bat";

    std::vector<LoadIssue> issues;
    GameObject* bomb = engine->assets().LoadTemplate("templates/items/DanceBombThrown.json", issues);
    ASSERT_TRUE(bomb && issues.empty());
    ExplodeBomb* thrown = Instantiate(*bomb, {8, 0.5f, 0}, Quaternion::identity())->GetComponent<ExplodeBomb>();
    Seconds(0.5f);
    EXPECT_TRUE(thrown->explode);
    EXPECT_FALSE(bystander->isDancing) << "the floor has not reached her yet";
    Seconds(1);
    EXPECT_TRUE(bystander->isDancing) << "2 m from the burst";
}

TEST_F(PopulationTest, TheFistsSlapAShippedPedestrianAtTheirClipsMomentOfContact) {
    Player({0, 0.95f, -3});
    EnemyControllerZelto* victim = Pedestrian({0, 0, 0});
    // The shipped fists where the player holds them, the eye 1.3 m up and 1.5 m short of the
    // pedestrian, facing it.
    std::vector<LoadIssue> issues;
    GameObject* model = engine->assets().LoadTemplate("templates/fps/Arms.json", issues);
    auto* fists = engine->assets().Load<WeaponObject>("items/BareHands.json", issues);
    ASSERT_TRUE(model && fists && issues.empty());
    itemManager->transform().SetPosition({0, 1.3f, -1.5f});
    GameObject* hands = Instantiate(*model, &itemManager->transform());
    hands->SetActive(false);
    hands->transform().SetLocalPosition({0.2f, -0.2f, 0.45f});
    hands->AddComponent<ItemSettings>()->item = fists;
    hands->AddComponent<WeaponStats>();
    Melee* melee = hands->AddComponent<Melee>();
    hands->AddComponent<SlapHit>();
    hands->SetActive(true);
    Frames(2);

    melee->Fire();
    Frames(9);  // 0.18 s into the slap
    EXPECT_EQ(victim->health, 4) << "the hand has not reached it yet";
    Frames(2);
    EXPECT_EQ(victim->health, 3) << "the \"Hit\" event at 0.2 s";
    EXPECT_EQ(CriesSounding(), 1);
    Frames(30);
    EXPECT_EQ(victim->health, 3) << "once a slap";
}

}  // namespace
