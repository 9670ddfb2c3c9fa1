// Melee weapons: one strike per press and its damage test, the sphere that damages everything in it,
// and the bat's hit on people, which waits for its swing's moment of contact.
#include <algorithm>

#include "ItemsFixture.h"
#include "items/Baseball.h"
#include "items/Melee.h"
#include "platform/Audio.h"
#include "shell/AudioManager.h"

using namespace sb;
using namespace sbtest;

namespace {

// A city pedestrian's hit box as the bat sees it: four points of health, fleeing once hurt.
class Pedestrian : public Component, public IHitBox {
public:
    int health = 4;
    bool isHit = false, isDead = false, isWoman = false;
    int takeDamageCalls = 0;
    int pushes = 0;
    Vector3 striker;

    void TakeDamage() override {
        ++takeDamageCalls;
        if (isDead) return;
        isHit = true;
        isDead = --health <= 0;
    }
    void DanceAnimator() override {}
    void CarDead(GameObject*) override {}
    bool IsPedestrian() const override { return true; }
    bool IsPedestrianHit() const override { return isHit; }
    bool IsPedestrianDead() const override { return isDead; }
    bool IsPedestrianWoman() const override { return isWoman; }
    void PushStruckBody(Vector3 from) override {
        if (!isDead) return;
        ++pushes;
        striker = from;
    }
};

// The bat (held item 3) built on its shipped model, with a 0.5 s strike doing 20 points, and the
// scene's sounds with four cries for men and four for women.
class MeleeWorld : public ItemsWorld {
protected:
    void SetUp() override {
        ItemsWorld::SetUp();
        weapon.itemName = "Bat";
        weapon.itemIcon = "items/icons/BaseballBat.png";
        weapon.weaponType = WeaponType::melee;
        weapon.weaponDamage = 20;
        weapon.timeBetweenShots = 0.5f;
        weapon.fireSFX = Load<AudioClip>("sounds/BatSwing.json");
        inventory.container = {std::make_shared<InventorySlot>(&weapon, 1)};

        GameObject* sounds = GameObject::Create("SceneServices");
        sounds->SetActive(false);
        audio = sounds->AddComponent<AudioManager>();
        for (int i = 0; i < 8; ++i) {
            cries[i].SetSamples(std::vector<float>(4410, 0.1f));
            (i < 4 ? audio->enemyReaction : audio->enemyReactionWomen).emplace_back(&cries[i]);
        }
        sounds->SetActive(true);
    }

    void Draw() {
        for (int i = 0; i < kHeldItemCount; ++i) {
            GameObject* g = i == 3 ? MakeBat() : GameObject::Create("Item" + std::to_string(i), &managerObject->transform());
            g->SetActive(i == 0);
            held.push_back(g);
        }
        Start();
        manager->ActivateItem(3);
        Frames(1);
    }

    GameObject* MakeBat() {
        std::vector<LoadIssue> issues;
        GameObject* model = engine->assets().LoadTemplate("templates/fps/BaseballBat.json", issues);
        EXPECT_TRUE(model && issues.empty());
        bat = Instantiate(*model, &managerObject->transform());
        bat->SetActive(false);
        bat->transform().SetLocalPosition(kBat);
        auto* settings = bat->AddComponent<ItemSettings>();
        settings->item = &weapon;
        settings->playerInventory = &inventory;
        stats = bat->AddComponent<WeaponStats>();
        melee = bat->AddComponent<Melee>();
        baseball = bat->AddComponent<Baseball>();
        animator = bat->GetComponent<Animator>();
        return bat;
    }

    // A box at `position` carrying T, and T.
    template <class T>
    T* Put(const char* name, Vector3 position) {
        GameObject* g = GameObject::Create(name);
        g->transform().SetPosition(position);
        g->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        return g->AddComponent<T>();
    }

    // Presses fire and runs until the strike is over.
    void Strike() {
        hub->FireInputDown();
        hub->FireInputUp();
        Frames(30);
    }

    // The cry playing on the scene's reaction source, or nullptr.
    const AudioClip* Cry() const {
        for (auto& v : audio->danceAudioSource->oneShots())
            if (v.isActive) return v.clip.Get();
        return nullptr;
    }
    bool IsWomansCry(const AudioClip* clip) const { return clip >= &cries[4] && clip < &cries[8]; }

    // Where the bat hangs (the camera is at the origin looking along +Z), and a point 3 m ahead under
    // the crosshair, which the bat's ray passes: a box there is clear of the bat's own line.
    static constexpr Vector3 kBat{0.22f, -0.34f, 0.55f};
    static constexpr Vector3 kOnTheRay{0, 0, 3};

    WeaponObject weapon;
    AudioManager* audio = nullptr;
    AudioClip cries[8];
    GameObject* bat = nullptr;
    WeaponStats* stats = nullptr;
    Melee* melee = nullptr;
    Baseball* baseball = nullptr;
    Animator* animator = nullptr;
};

TEST_F(MeleeWorld, APressDuringAStrikeIsIgnoredSoEachStrikeDamagesOnce) {
    Target* target = Put<Target>("Training enemy", {0.22f, -0.34f, 1.55f});
    Draw();
    EXPECT_FALSE(bob->playMovementAnimations) << "the rig does not bob while a melee weapon is held";

    hub->FireInputDown();
    hub->FireInputUp();
    Frames(1);
    EXPECT_TRUE(melee->fireMelee);
    EXPECT_EQ(animator->GetInteger("State"), 2);
    EXPECT_TRUE(animator->IsInState("Fire"));
    EXPECT_EQ(target->damageCalls, 1);
    EXPECT_EQ(target->damage, 20);
    Frames(5);
    hub->FireInputDown();  // a second press mid-swing
    hub->FireInputUp();
    const int frames = FramesUntil([&] { return !melee->fireMelee; }, 60);
    EXPECT_EQ(target->damageCalls, 1) << "one damage test a strike";
    EXPECT_GE(frames, 19) << "the strike lasts 0.5 s";
    EXPECT_LE(frames, 21);
    EXPECT_FLOAT_EQ(stats->currentFireTimer, 0.5f) << "ready for the next strike";

    Strike();
    EXPECT_EQ(target->damageCalls, 2) << "a press after the strike is a new one";

    state->walking = true;
    Frames(1);
    EXPECT_EQ(animator->GetInteger("State"), 1) << "walking between strikes";
    manager->ActivateItem(0);
    EXPECT_TRUE(bob->playMovementAnimations) << "put away, the bob comes back";
}

TEST_F(MeleeWorld, AStrikeDamagesEveryDamageableInItsSphereAndNothingElse) {
    // The sphere: 1 m round a point 1 m ahead of the bat, which sits at (0.22, -0.34, 0.55).
    Target* inside[] = {Put<Target>("Ahead", {0.22f, -0.34f, 1.55f}), Put<Target>("Left", {-0.5f, -0.34f, 1.6f}),
                        Put<Target>("Low", {0.22f, -1.2f, 1.4f})};
    Target* beyond = Put<Target>("Beyond", {0.22f, -0.34f, 3.0f});
    Pedestrian* person = Put<Pedestrian>("Person", {0.9f, -0.34f, 1.55f});  // in the sphere, off the bat's ray
    Draw();
    Strike();
    for (Target* t : inside) EXPECT_EQ(t->damage, 20) << t->gameObject()->name;
    EXPECT_EQ(beyond->damageCalls, 0);
    EXPECT_EQ(person->takeDamageCalls, 0) << "people are reached by the bat's ray, not the sphere";
}

TEST_F(MeleeWorld, TheBatHitsWhoIsUnderTheCrosshairAtItsSwingsMomentOfContact) {
    Pedestrian* person = Put<Pedestrian>("Person", kOnTheRay);
    Draw();
    hub->FireInputDown();
    hub->FireInputUp();
    Frames(10);  // 0.2 s into the swing
    EXPECT_EQ(person->takeDamageCalls, 0) << "the bat has not reached it yet";
    Frames(3);
    EXPECT_EQ(person->takeDamageCalls, 1) << "the \"Hit\" event at 0.22 s";
    Frames(30);
    EXPECT_EQ(person->takeDamageCalls, 1) << "once a swing";
    EXPECT_EQ(baseball->hit.collider.Get(), person->GetComponent<BoxCollider>());

    person->transform().SetPosition(kOnTheRay + Vector3{0, 0, 2});  // its near side 4.75 m from the eye
    Strike();
    EXPECT_EQ(person->takeDamageCalls, 1) << "beyond the 4.5 m reach";
}

TEST_F(MeleeWorld, OnlyACalmPedestrianCriesButEveryHitDamagesAndADeadBodyIsThrown) {
    Pedestrian* person = Put<Pedestrian>("Person", kOnTheRay);
    Draw();
    struct Row {
        const char* what;
        int health;
        bool isHit, isDead, isWoman;
        bool cries, thrown;
    };
    const Row rows[] = {
        {"calm", 4, false, false, false, true, false},
        {"a calm woman", 4, false, false, true, true, false},
        {"fleeing", 3, true, false, false, false, false},
        {"dead: a hit still moves the body", 0, true, true, false, false, true},
        {"the last point", 1, true, false, false, false, true},
        {"a calm one killed outright", 1, false, false, true, true, true},
    };
    for (const Row& r : rows) {
        person->health = r.health;
        person->isHit = r.isHit;
        person->isDead = r.isDead;
        person->isWoman = r.isWoman;
        const int calls = person->takeDamageCalls, pushes = person->pushes;
        Frames(60);  // the last cry is over
        ASSERT_EQ(Cry(), nullptr);
        hub->FireInputDown();
        hub->FireInputUp();
        Frames(13);
        EXPECT_EQ(person->takeDamageCalls, calls + 1) << r.what;
        EXPECT_EQ(Cry() != nullptr, r.cries) << r.what;
        if (r.cries) {
            EXPECT_EQ(IsWomansCry(Cry()), r.isWoman) << r.what;
        }
        EXPECT_EQ(person->pushes, pushes + (r.thrown ? 1 : 0)) << r.what;
        Frames(20);
    }
    EXPECT_LT(person->striker.Magnitude(), 0.01f) << "thrown away from the player's eye";
}

}  // namespace
