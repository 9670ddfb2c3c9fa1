// The dance bomb: the hand that shows while bombs are left, the throw at the clip's release, and the
// thrown bomb, which bursts on its first contact into a dance floor growing to 5 m that makes each
// person it reaches dance once, and which neither tunnels through a wall nor bursts on the thrower.
#include "ItemsFixture.h"
#include "items/DanceBomb.h"
#include "items/ExplodeBomb.h"
#include "player/PlayerHooks.h"

using namespace sb;
using namespace sbtest;

namespace {

// A person's hit box that notes when the dance floor first reached it.
class Dancer : public Component, public IHitBox {
public:
    // Counts every call, so a floor that triggered the same person on each frame of overlap would
    // show as more than 1.
    int dances = 0;
    // Stays at -1 until the first dance.
    int firstFrame = -1;
    // Shared by all dancers so that their arrival frames can be compared. Only Frame() advances
    // it, not Frames(), and SetUp puts it back to 0 for each test.
    static inline int frame = 0;

    void TakeDamage() override {}
    // The post-increment compares the old count, so later calls leave firstFrame alone.
    void DanceAnimator() override {
        if (dances++ == 0) firstFrame = frame;
    }
    void CarDead(GameObject*) override {}
};

// Installed in PlayerHooks::gameManager to switch the hand from the man's to the woman's.
class WomanChosen : public Component, public ICharacterSelection {
public:
    bool isSelectedCharacterWoman() const override { return true; }
};

// The dance bomb (held item 2) on its shipped model, throwing the shipped bomb, with `bombs` in
// the inventory; a ground slab below, its top at y = -2.
class DanceBombWorld : public ItemsWorld {
protected:
    // Prepares the item, the inventory, the thrown bomb's template and the ground. The held model
    // comes later, in Draw, so tests that only drop bombs do without it.
    void SetUp() override {
        ItemsWorld::SetUp();
        bombItem.itemName = "Dance Bomb";
        bombItem.weaponType = WeaponType::throwable;
        bombItem.stackable = true;
        bombItem.isFirstPersonItem = true;
        // Must match the position of the real model among the held items, which Draw builds at
        // index 2.
        bombItem.FPItemIndex = 2;
        inventory.container = {std::make_shared<InventorySlot>(&bombItem, 3)};
        std::vector<LoadIssue> issues;
        thrown = engine->assets().LoadTemplate("templates/items/DanceBombThrown.json", issues);
        ASSERT_TRUE(thrown && issues.empty());
        GameObject* ground = GameObject::Create("Ground");
        // The slab is 1 m thick around y = -2.5 and reaches 30 m from its centre in x, so a bomb
        // dropped at x = 45 misses it.
        ground->transform().SetPosition({0, -2.5f, 10});
        ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
        Dancer::frame = 0;
    }

    // Puts the bomb in the player's hand with the given number left. Call it once per test: it
    // appends to held and then takes held[2] as the model, which is right only if the list was
    // empty.
    void Draw(int bombs) {
        inventory.container[0]->amount = bombs;
        std::vector<LoadIssue> issues;
        GameObject* model = engine->assets().LoadTemplate("templates/fps/DanceBomb.json", issues);
        // An ASSERT in a helper returns from the helper only, so the test body would carry on with
        // hand still null.
        ASSERT_TRUE(model && issues.empty());
        for (int i = 0; i < kHeldItemCount; ++i) {
            // Only index 2 gets the shipped model. Empty objects fill the other places so that the
            // indexes line up.
            GameObject* g = i == 2 ? Instantiate(*model, &managerObject->transform())
                                   : GameObject::Create("Item" + std::to_string(i), &managerObject->transform());
            // Item 0 starts active, so ActivateItem(2) below makes a real switch.
            g->SetActive(i == 0);
            held.push_back(g);
        }
        holder = held[2];
        holder->transform().SetLocalPosition({0.25f, -0.25f, 0.5f});
        holder->SetActive(false);
        auto* settings = holder->AddComponent<ItemSettings>();
        settings->item = &bombItem;
        settings->playerInventory = &inventory;
        hand = holder->AddComponent<DanceBomb>();
        hand->bomb = thrown;
        hand->weaponStats = &inventory;
        hand->danceBombWeaponObject = &bombItem;
        // Comes after the bomb, the item and the inventory are assigned, as the hand needs all of
        // them once it runs.
        Start();
        manager->ActivateItem(2);
        Frames(1);
    }

    // The name must be a child of Model in the shipped template, since the result of Find is used
    // unchecked.
    GameObject* Hand(const char* name) const { return holder->transform().Find(std::string("Model/") + name)->gameObject(); }
    int Bombs() const { return inventory.container[0]->amount; }
    // The thrown bombs in the scene.
    std::vector<ExplodeBomb*> Thrown() const {
        std::vector<ExplodeBomb*> found;
        // Skips bombs already marked for destruction, so a bomb counts as gone from the moment it
        // is destroyed.
        for (const auto& g : engine->objects())
            if (auto* b = g->GetComponent<ExplodeBomb>(); b && !g->isDestroyPending()) found.push_back(b);
        return found;
    }
    // Places a bomb straight in the world without the hand or the inventory. With no impulse it
    // simply falls.
    ExplodeBomb* Drop(Vector3 at, Vector3 impulse = {}) {
        GameObject* b = Instantiate(*thrown, at, Quaternion::identity());
        if (impulse.SqrMagnitude() > 0) b->GetComponent<Rigidbody>()->AddForce(impulse, ForceMode::Impulse);
        return b->GetComponent<ExplodeBomb>();
    }
    void Frame() {
        // Advanced before the tick, so a dance during the tick is noted under that tick's number.
        ++Dancer::frame;
        Frames(1);
    }
    Dancer* Person(const char* name, Vector3 at) {
        GameObject* g = GameObject::Create(name);
        g->transform().SetPosition(at);
        // The box is 1.6 m high and 0.3 m wide. Centred at y = -1.2 it stands on the ground, and
        // its near side is 0.15 m closer than its centre.
        g->AddComponent<BoxCollider>()->size = {0.3f, 1.6f, 0.3f};
        g->AddComponent<Rigidbody>()->isKinematic = true;  // a living ragdoll bone
        return g->AddComponent<Dancer>();
    }

    // The inventory slot and the held item's settings point at this member, so it has to outlive
    // their use.
    WeaponObject bombItem;
    GameObject* thrown = nullptr;
    GameObject* holder = nullptr;
    DanceBomb* hand = nullptr;
};

TEST_F(DanceBombWorld, TheSelectedCharactersHandShowsExactlyWhileBombsAreLeftAndThePanelCountsThem) {
    Draw(1);
    EXPECT_TRUE(Hand("ManHand")->activeSelf());
    EXPECT_FALSE(Hand("WomanHand")->activeSelf());
    EXPECT_EQ(hand->ammoCount, 1);

    hand->Throw();
    EXPECT_EQ(Bombs(), 0);
    EXPECT_EQ(hand->ammoCount, 0);
    EXPECT_FALSE(Hand("ManHand")->activeSelf()) << "the last bomb leaves the hand empty";
    EXPECT_EQ(Thrown().size(), 1u);
    // Tries both ways in, the direct call and the fire button, with nothing left.
    hand->Throw();
    hub->FireInputDown();
    hub->FireInputUp();
    // 0.8 s is well past the clip's release at 0.36 s, so a wrongly started throw would have let
    // its bomb go by now.
    Frames(40);
    EXPECT_EQ(Bombs(), 0) << "no bomb, no throw";
    EXPECT_EQ(Thrown().size(), 1u);
    EXPECT_FALSE(holder->GetComponent<Animator>()->IsInState("Throw")) << "nor the throwing arm";

    inventory.AddItem(&bombItem, 2);  // the shop or a reward
    Frames(1);
    EXPECT_TRUE(Hand("ManHand")->activeSelf());
    EXPECT_EQ(hand->ammoCount, 2);
    EXPECT_EQ(info->itemName->text, "Dance Bomb") << "the weapon panel shows the bomb and the bombs left";
    EXPECT_EQ(info->ammunitionCount->text, "2");
    EXPECT_FALSE(info->ammunitionIcon->gameObject()->activeSelf());

    GameObject::Create("GameManager")->AddComponent<WomanChosen>();
    PlayerHooks::gameManager.Set(GameObject::Find("GameManager")->GetComponent<WomanChosen>());
    Frames(1);
    EXPECT_TRUE(Hand("WomanHand")->activeSelf());
    EXPECT_FALSE(Hand("ManHand")->activeSelf()) << "only the selected character's hand";
    // The hook is static and would otherwise still refer to this test's component in the next one.
    PlayerHooks::gameManager = {};
}

TEST_F(DanceBombWorld, AFirePressThrowsOneBombAtTheClipsReleaseWithTheHandsImpulse) {
    Draw(3);
    hub->FireInputDown();
    hub->FireInputUp();
    Frames(15);  // 0.3 s: the arm is still swinging back
    EXPECT_TRUE(Thrown().empty());
    EXPECT_EQ(Bombs(), 3);
    // 20 frames make 0.4 s, the first check after the release at 0.36 s.
    Frames(5);
    ASSERT_EQ(Thrown().size(), 1u) << "released at 0.36 s";
    EXPECT_EQ(Bombs(), 2);
    // 10 x (forward + half up) on one kilogram, the view looking along +Z.
    const Vector3 v = Thrown()[0]->GetComponent<Rigidbody>()->velocity();
    EXPECT_NEAR(v.z, 10, 0.1f);
    // The impulse gives 5 m/s upwards. In the 0.04 s since the release gravity takes about 0.4,
    // inside the 0.5 allowed.
    EXPECT_NEAR(v.y, 5, 0.5f) << "less what gravity took since";
    EXPECT_NEAR(v.x, 0, 0.1f);
    Frames(50);
    EXPECT_EQ(Bombs(), 2) << "one bomb a press";
}

TEST_F(DanceBombWorld, ABombBurstsWhereItFirstTouchesAndItsFloorGrowsToFiveMetresThenGoes) {
    ExplodeBomb* bomb = Drop({0, 0, 10});
    GameObject* b = bomb->gameObject();
    SphereCollider* zone = bomb->danceZone();
    ASSERT_TRUE(zone);
    EXPECT_FALSE(zone->enabled());
    ASSERT_GT(FramesUntil([&] { return bomb->explode; }, 100), 0);
    const Vector3 landed = b->transform().position();
    EXPECT_NEAR(landed.y, -2 + 0.055f, 0.05f) << "on the ground";
    EXPECT_TRUE(zone->enabled());
    EXPECT_TRUE(b->transform().Find("Burst")->gameObject()->activeSelf());
    EXPECT_FALSE(b->transform().Find("Ball/BombBall")->gameObject()->GetComponent<MeshRenderer>()->enabled());
    const float start = zone->radius;
    // The zone has already grown for one frame when the burst is noticed: 0.5 + 2 x 0.02 = 0.54 m.
    EXPECT_NEAR(start, 0.5f + 2 * kDt, 0.01f) << "from its authored 0.5 m";

    Frames(50);
    EXPECT_NEAR(zone->radius, start + 2 * 1.0f, 0.01f) << "2 m a second";
    EXPECT_LT(Vector3::Distance(b->transform().position(), landed), 0.01f) << "the burst stays put";
    const int frames = FramesUntil([&] { return Thrown().empty(); }, 200);
    // The remaining 2.46 m at 2 m/s takes 1.23 s, or 61.5 frames. The upper bound leaves a little
    // room for the removal itself.
    EXPECT_GE(frames, 61) << "gone once it reaches 5 m, (5 - 2.54) / 2 s later";
    EXPECT_LE(frames, 64);
}

TEST_F(DanceBombWorld, EachPersonTheGrowingFloorReachesDancesOnceAsItArrives) {
    Dancer* near = Person("Near", {1.5f, -1.2f, 10});
    Dancer* middle = Person("Middle", {0, -1.2f, 13});
    // Off along both axes: the square root of 3.2² + 3.2² is about 4.5 m, so it is reached last
    // but still within 5 m.
    Dancer* far = Person("Far", {-3.2f, -1.2f, 6.8f});
    Dancer* beyond = Person("Beyond", {0, -1.2f, 16.5f});
    Drop({0, -1.5f, 10});
    // 4 s covers the short fall and the 2.25 s the floor needs to grow from 0.5 to 5 m, so nobody
    // can be reached later.
    for (int i = 0; i < 200; ++i) Frame();
    for (Dancer* d : {near, middle, far}) EXPECT_EQ(d->dances, 1) << d->gameObject()->name;
    EXPECT_EQ(beyond->dances, 0) << "6.5 m away, past the floor's 5 m";
    EXPECT_LT(near->firstFrame, middle->firstFrame);
    EXPECT_LT(middle->firstFrame, far->firstFrame);
    // The floor meets the middle one's near side (2.85 m off) at 2 m a second from 0.5 m.
    const int landing = near->firstFrame - static_cast<int>((1.35f - 0.5f) / 2 / kDt);
    EXPECT_NEAR(middle->firstFrame - landing, (2.85f - 0.5f) / 2 / kDt, 3);
}

TEST_F(DanceBombWorld, AFastBombStopsAtAThinWallAndOneAtThePlayersFeetLeavesThePlayer) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition({0, 0, 12});
    wall->AddComponent<BoxCollider>()->size = {4, 4, 0.05f};
    // At 0.8 m a step the bomb could pass the 0.05 m wall between two positions without ever
    // overlapping it.
    ExplodeBomb* fast = Drop({0, 0, 10}, {0, 0, 40});  // 0.8 m a physics step
    ASSERT_GT(FramesUntil([&] { return fast->explode; }, 50), 0);
    EXPECT_LT(fast->transform().position().z, 12) << "burst on the near side";

    GameObject* p = GameObject::Create("Body");
    // The layer marks this body as the player's, the one the bomb has to ignore.
    p->layer = Layers::NameToLayer("Player");
    p->transform().SetPosition({5, -1.1f, 10});
    auto* capsule = p->AddComponent<CharacterController>();
    capsule->height = 1.8f;
    capsule->radius = 0.35f;
    // The capsule's axis is 0.2 m away and its radius is 0.35 m, so the bomb starts in overlap and
    // would burst at once if the body counted as a contact.
    ExplodeBomb* atFeet = Drop({5.2f, -1.2f, 10});  // inside the capsule, as when looking down
    ASSERT_GT(FramesUntil([&] { return atFeet->explode; }, 100), 0);
    EXPECT_NEAR(atFeet->transform().position().y, -2 + 0.055f, 0.05f) << "it fell through the body to the ground";
}

TEST_F(DanceBombWorld, ABombThatTouchesNothingIsGoneOnceItFallsBelowTheKillHeight) {
    ExplodeBomb* lost = Drop({45, 0, 10}, {0, 5, 0});  // past the ground's edge, thrown up a little
    // Nearer than a long fall would need, which keeps the test short.
    lost->killHeight = -10;
    // After 1.2 s the bomb is at about 5 x 1.2 - 4.905 x 1.44 = -1.1 m, well above -10.
    Frames(60);
    ASSERT_EQ(Thrown().size(), 1u) << "still falling above the kill height";
    // 5 m/s up from y = 0: below -10 after (5 + sqrt(25 + 2 * 9.81 * 10)) / 9.81 = 2.02 s.
    const int frames = FramesUntil([&] { return Thrown().empty(); }, 200);
    // 2.02 s is 101 frames, 60 of them already run, so about 41 remain. The bounds leave several
    // frames on either side.
    EXPECT_GT(frames, 35);
    EXPECT_LT(frames, 50);
}

}  // namespace
