// Firearms: the reserve slot, reloading at the magazine's edges and its timing, firing and its timer,
// what blocks a shot, the trail pool, the weapon panel and the damage a shot does.
#include <algorithm>

#include "ItemsFixture.h"
#include "app/Run.h"
#include "items/TrailFaide.h"

using namespace sb;
using namespace sbtest;

namespace {

// The rifle (index 4) drawn, with 30 rounds a magazine, 0.1 s between shots, a 1 s reload and a
// reserve of 100.
class GunWorld : public ItemsWorld {
protected:
    // The tests count on this layout: slot 0 holds the rifle and slot 1 its ammunition. A test
    // that changes the weapon's own settings does so between this and Draw.
    void SetUp() override {
        ItemsWorld::SetUp();
        ammo.stackable = true;
        ammo.itemIcon = "items/icons/RifleAmmo.png";
        rifle = MakeWeapon(&ammo, 30, 0.1f, 1.0f);
        inventory.container = {std::make_shared<InventorySlot>(rifle.get(), 1), std::make_shared<InventorySlot>(&ammo, 100)};
    }
    // Builds the held rifle, starts the world and shows the rifle at once, without the delay of a
    // switch. One frame then runs before the gun's parts are taken into g, so g can be used only
    // after this call.
    void Draw() {
        MakeHeldItems({{4, rifle.get()}});
        Start();
        manager->ActivateItem(4);
        Frames(1);
        g = guns.front();
    }
    int Reserve() const { return inventory.container[1]->amount; }
    // The pooled line a shot lit last: the one with the most alpha.
    int Brightest() const {
        // Trails fade after being lit, so the newest is the brightest. Only a strictly greater
        // alpha takes over: on a tie, or when all are dark, the lowest index is returned.
        int best = 0;
        for (int i = 1; i < static_cast<int>(g.gun->trailsFade.size()); ++i)
            if (g.gun->trailsFade[static_cast<size_t>(i)]->_color.a > g.gun->trailsFade[static_cast<size_t>(best)]->_color.a) best = i;
        return best;
    }
    // True while any one-shot is active, whichever clip it plays; a test that cares about the clip
    // compares it itself.
    bool SoundPlayed() {
        auto& shots = sound->oneShots();
        return std::any_of(shots.begin(), shots.end(), [](auto& v) { return v.isActive; });
    }

    AmmunitionObject ammo;
    std::unique_ptr<WeaponObject> rifle;
    // Filled in by Draw; the test of the reserve slot never draws and builds its own weapon object
    // instead.
    HeldGun g;
};

TEST_F(GunWorld, TheReserveIsTheLastSlotOfTheAmmunitionOrElseTheFirstSlotAndStaysThatSlot) {
    AmmunitionObject other;
    // Owns the filler items, since the slots are given plain pointers to them. It lives outside
    // the loop, so the pointers stay good through all the rows.
    std::vector<std::unique_ptr<ItemObject>> extras;
    struct Row {
        const char* what;
        std::vector<ItemObject*> items;
        int slot;
    };
    const Row rows[] = {
        {"the one slot holding it", {rifle.get(), &ammo}, 1},
        {"the last of two", {&ammo, rifle.get(), &ammo, &other}, 2},
        {"none holds it: the first slot", {rifle.get(), &other}, 0},
    };
    for (const Row& r : rows) {
        inventory.container.clear();
        for (ItemObject* item : r.items) inventory.container.push_back(std::make_shared<InventorySlot>(item, 50));
        GameObject* o = GameObject::Create("Weapon");
        // Inactive while it is put together, so that the item and the inventory are already set
        // when activation lets the stats look for their slot. No frame runs before the index is
        // checked, so the lookup must be done by the time SetActive returns.
        o->SetActive(false);
        auto* settings = o->AddComponent<ItemSettings>();
        settings->item = rifle.get();
        settings->playerInventory = &inventory;
        auto* stats = o->AddComponent<WeaponStats>();
        o->SetActive(true);
        EXPECT_EQ(stats->_ammoSlotIndex, r.slot) << r.what;
        // Slots added later move the list in memory; the weapon still holds the same slot.
        for (int i = 0; i < 20; ++i) inventory.AddItem(extras.emplace_back(std::make_unique<ItemObject>()).get(), 1);
        // With an empty magazine a whole 30 is taken, so the held slot drops from 50 to 20. The
        // slot is fetched afresh by its index, because the additions may have moved the list.
        stats->ammunitionCount = 0;
        stats->RestoreMagazineCount(30);
        EXPECT_EQ(inventory.container[static_cast<size_t>(r.slot)]->amount, 20) << r.what;
    }
}

TEST_F(GunWorld, AReloadFillsTheMagazineFromTheReserveAtTheMagazinesEdges) {
    Draw();
    struct Row {
        int magazine, reserve;
        bool starts;
        int magazineAfter, reserveAfter;
    };
    const Row rows[] = {
        {5, 100, true, 30, 70},   // what was left is not returned
        {29, 100, true, 30, 70},  // one short still takes a whole magazine
        {30, 100, false, 30, 100},  // full: refused
        {5, 10, true, 10, 0},     // a reserve smaller than a magazine loads it all
        {5, 0, false, 5, 0},      // no reserve: refused
    };
    // The amounts are written straight into the drawn gun, so the rows don't depend on each other.
    // With 5 in the magazine and 10 in reserve the result is 10, not 15: what was loaded is
    // replaced, not topped up.
    for (const Row& r : rows) {
        g.stats->ammunitionCount = r.magazine;
        inventory.container[1]->amount = r.reserve;
        g.gun->ReloadWeapon();
        EXPECT_EQ(g.gun->reload, r.starts) << r.magazine << " + " << r.reserve;
        // 100 frames are 2 s, twice the reload, so the limit is reached only if a reload never
        // ends.
        FramesUntil([&] { return !g.gun->reload; }, 100);
        EXPECT_EQ(g.stats->ammunitionCount, r.magazineAfter) << r.magazine << " + " << r.reserve;
        EXPECT_EQ(Reserve(), r.reserveAfter) << r.magazine << " + " << r.reserve;
    }
}

TEST_F(GunWorld, AnEmptyMagazineReloadsByItselfOnTheTriggerAndWithoutAReserveNothingHappens) {
    Draw();
    g.stats->ammunitionCount = 0;
    inventory.container[1]->amount = 0;
    hub->FireInputDown();
    Frames(10);
    EXPECT_FALSE(g.gun->reload);
    EXPECT_EQ(g.gun->TrailCycle, 0) << "no shot";
    EXPECT_FALSE(SoundPlayed()) << "no empty-magazine sound";

    // The trigger is still down from before, so rounds arriving in the reserve are enough to start
    // the reload on the next frame, without a new press.
    inventory.container[1]->amount = 20;
    Frames(1);
    EXPECT_TRUE(g.gun->reload);
    // Let go before the reload ends, or the freshly loaded rounds would be fired and the counts
    // below would be off.
    hub->FireInputUp();
    FramesUntil([&] { return !g.gun->reload; }, 100);
    EXPECT_EQ(g.stats->ammunitionCount, 20);
    EXPECT_EQ(Reserve(), 0);
    EXPECT_EQ(g.gun->TrailCycle, 0) << "the trigger only reloaded";
}

TEST_F(GunWorld, AReloadLastsItsDurationStopsTheAimAndASwitchAwayAbandonsIt) {
    Draw();
    hub->ADSInputDown();
    hub->ADSInputUp();
    ASSERT_TRUE(g.aim->isAiming);
    g.stats->ammunitionCount = 3;
    // The checks after this run without a frame in between: the key itself starts the reload,
    // drops the aim and sets the model's state to 2.
    hub->ReloadInputDown();
    hub->ReloadInputUp();
    EXPECT_TRUE(g.gun->reload);
    EXPECT_FALSE(g.aim->isAiming) << "a reload ends the aim";
    EXPECT_EQ(g.animator->GetInteger("state"), 2);
    hub->ADSInputDown();
    hub->ADSInputUp();
    EXPECT_FALSE(g.aim->isAiming) << "and blocks it until done";
    const int frames = FramesUntil([&] { return !g.gun->reload; }, 100);
    EXPECT_GE(frames, 50) << "1 s at 0.02 s a frame";
    EXPECT_LE(frames, 52);
    EXPECT_TRUE(g.aim->canAim);
    EXPECT_FLOAT_EQ(g.stats->currentReloadTime, 1.0f);

    // The second reload is left 20 frames (0.4 s) in, well short of its 1 s.
    g.stats->ammunitionCount = 3;
    g.gun->ReloadWeapon();
    Frames(20);
    manager->ActivateItem(0);
    Frames(5);
    manager->ActivateItem(4);
    EXPECT_FALSE(g.gun->reload);
    EXPECT_FLOAT_EQ(g.stats->currentReloadTime, 1.0f) << "the next reload starts at full length";
    // 1.2 s is longer than a whole reload, so one still running unseen would have moved its
    // bullets by now. The reserve stays at the 70 left by the first reload, 100 less 30.
    Frames(60);
    EXPECT_EQ(g.stats->ammunitionCount, 3) << "the abandoned reload moved no bullets";
    EXPECT_EQ(Reserve(), 70) << "only the first reload took from it";
}

TEST_F(GunWorld, HeldFireShootsAtTheRateAndReusesThePooledTrailsInTurn) {
    Draw();
    // The expected order below is that of a pool of three, and Brightest indexes the fades
    // directly, so a different size stops the test here.
    ASSERT_EQ(g.gun->lineRenderers.size(), 3u);
    ASSERT_EQ(g.gun->trailsFade.size(), 3u);
    // Counted before the first shot, to show that firing reuses what is already there.
    const size_t objects = engine->objects().size();
    hub->FireInputDown();
    std::vector<int> order;
    int frames = 0, lastCount = g.stats->ammunitionCount;
    while (order.size() < 5 && frames < 100) {
        Frames(1);
        ++frames;
        // A shot is recognised by the magazine's count changing from one frame to the next; frames
        // without one are only counted towards the rate.
        if (g.stats->ammunitionCount == lastCount) continue;
        EXPECT_EQ(g.stats->ammunitionCount, lastCount - 1) << "one bullet a shot";
        lastCount = g.stats->ammunitionCount;
        order.push_back(Brightest());
        EXPECT_TRUE(SoundPlayed());
        EXPECT_EQ(g.animator->GetInteger("state"), 1);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));
    // Four gaps of 0.1 s are 20 frames at 0.02 s, and the first shot takes one more, which gives
    // 21. The upper limit leaves about a frame of rounding for each shot.
    EXPECT_GE(frames, 21) << "five shots 0.1 s apart take at least 0.4 s after the first";
    EXPECT_LE(frames, 26);
    EXPECT_EQ(engine->objects().size(), objects) << "a shot makes no objects";
    const Vector3 end = g.gun->lineRenderers[0]->GetPosition(1);
    EXPECT_NEAR(Vector3::Distance(end, managerObject->transform().position()), Gun::kTrailLength, 1e-3f);
}

TEST_F(GunWorld, AShotFlashesAtTheMuzzleStreaksFromItAndDropsACase) {
    rifle->shellSFX = Load<AudioClip>("sounds/RifleCasing.json");
    Draw();
    GameObject* muzzle = GameObject::Create("Muzzle", &g.animator->transform());
    // Well away from the model's origin, about 0.7 units, so a streak starting at the grip can't
    // pass the tight distance check below.
    muzzle->transform().SetLocalPosition({0, 0.1f, 0.7f});
    ParticleSystem* flash = muzzle->AddComponent<ParticleSystem>();
    // Otherwise the flash could be playing on its own account, and the check would say nothing
    // about the shot.
    flash->isAutoPlay = false;
    g.gun->MuzzleFlash = flash;
    hub->FireInputDown();
    Frames(1);
    hub->FireInputUp();
    EXPECT_TRUE(flash->isPlaying());
    const LineRenderer& trail = *g.gun->lineRenderers[0];
    EXPECT_LT(Vector3::Distance(trail.GetPosition(0), muzzle->transform().position()), 1e-4f) << "from the barrel's end, not the grip";
    auto& sounds = sound->oneShots();
    EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [&](auto& v) { return v.isActive && v.clip.Get() == rifle->shellSFX.Get(); }));
}

TEST_F(GunWorld, NoShotWhileRunningOrSwitchingButTheFireTimerStillRunsDown) {
    Draw();
    struct Row {
        const char* what;
        bool running, switching;
    };
    const Row rows[] = {{"running", true, false}, {"switching", false, true}};
    for (const Row& r : rows) {
        // The rifle is put back in hand for each row, as the switching row leaves it on its way to
        // the bare hands.
        manager->ActivateItem(4);
        g.stats->currentFireTimer = 0.1f;
        state->running = r.running;
        if (r.switching) manager->SwitchToItem(0);
        const int before = g.stats->ammunitionCount;
        // On an empty magazine the trigger would normally begin a reload, so this shows that
        // running and switching hold that back as well as the shot.
        g.stats->ammunitionCount = 0;  // nor an automatic reload
        hub->FireInputDown();
        // Six frames are 0.12 s: enough to run down the 0.1 s timer, yet short of the moment when
        // the rifle is put away.
        Frames(6);  // the switch shows bare hands after 0.145 s
        hub->FireInputUp();
        EXPECT_FALSE(g.gun->reload) << r.what;
        EXPECT_LE(g.stats->currentFireTimer, 0.0f) << r.what;
        g.stats->ammunitionCount = before;
        state->running = false;
        Frames(10);
    }
    EXPECT_EQ(g.gun->TrailCycle, 0);
}

TEST_F(GunWorld, AShotDamagesWhatTheProbeLastSawEvenWhenTheRayNowFindsNothing) {
    GameObject* t = GameObject::Create("Target");
    t->transform().SetPosition({0, 0, 5});
    t->AddComponent<BoxCollider>();
    Target* target = t->AddComponent<Target>();
    Draw();
    // Gives the probe time to see the target, since the shot takes its victim from the probe.
    Frames(2);
    ASSERT_TRUE(probe->damageableDetected && probe->myEnemy);
    hub->FireInputDown();
    Frames(1);
    hub->FireInputUp();
    EXPECT_EQ(target->damage, 10);
    EXPECT_EQ(target->hitBoxHits, 1) << "a single shot reaches both";
    // The box is one unit deep and centred at z = 5, so its near face is at 4.5.
    EXPECT_NEAR(g.gun->_bulletImpact->transform().position().z, 4.5f, 0.01f) << "the impact where the ray hit";
    EXPECT_TRUE(g.gun->_bulletImpact->isPlaying());

    camera->transform().SetRotation(Quaternion::Euler(-90, 0, 0));  // the open sky
    // These 0.2 s let the 0.1 s fire timer run out and the probe look at the empty sky. The second
    // shot still reaches the target the probe remembers, so both counts go to 2.
    Frames(10);
    hub->FireInputDown();
    Frames(1);
    hub->FireInputUp();
    EXPECT_EQ(target->damageCalls, 2);
    EXPECT_EQ(target->hitBoxHits, 2);
}

TEST_F(GunWorld, TheScenesShotStopsAtGroundBuildingsCarsPropsAndPeopleAndPassesTheRest) {
    // The crosshair's ray as the game scene authors it.
    RegisterAllTypes();
    // The game scene is built on the side only to read its camera's ray settings, so the test
    // follows the scene if those are changed.
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(engine->assets().BuildScene("GameScene", roots, issues)) << (issues.empty() ? "" : issues[0].ToString());
    GameObject* mainCamera = nullptr;
    for (auto& r : roots)
        if (r->name == "CameraRig") mainCamera = r->transform().Find("Headbob/Main Camera")->gameObject();
    ASSERT_TRUE(mainCamera);
    probe->raycastIgnoredLayers = mainCamera->GetComponent<CameraRayCast>()->raycastIgnoredLayers;
    probe->rayRange = mainCamera->GetComponent<CameraRayCast>()->rayRange;
    // Destroys the scene's objects, which could otherwise stand in the ray's way. The settings
    // have to be copied first, as mainCamera points into what is destroyed here.
    roots.clear();

    // Gives the ray something to meet when it passes the thing. With nothing behind it, the probe
    // would keep its last target and a shot would still count against the person.
    GameObject* backstop = GameObject::Create("Backstop");
    backstop->transform().SetPosition({0, 0, 20});
    backstop->AddComponent<BoxCollider>()->size = {10, 10, 1};
    GameObject* thing = GameObject::Create("Thing");
    thing->transform().SetPosition({0, 0, 5});
    BoxCollider* box = thing->AddComponent<BoxCollider>();
    Target* person = thing->AddComponent<Target>();  // what a person's hit box is
    Draw();
    struct Row {
        const char* layer;
        bool isTrigger;
        bool blocks;
    };
    const Row rows[] = {
        {"Default", false, true},   {"Ground", false, true},    {"Building", false, true},  {"Car", false, true},
        {"Prop", false, true},      {"Climbable", false, true}, {"Ragdoll", false, true},   // a person's body
        {"Default", true, false},   // any trigger volume
        {"Trigger", false, false},  {"Player", false, false},   {"Ignore Raycast", false, false},
        {"FPS Arms", false, false},
    };
    for (const Row& r : rows) {
        thing->layer = Layers::NameToLayer(r.layer);
        box->isTrigger = r.isTrigger;
        box->SetEnabled(false);  // rebuilt with its new layer and kind
        box->SetEnabled(true);
        // The hit count runs on across the rows, so each row looks only at what its own shot
        // added.
        const int hits = person->hitBoxHits;
        Frames(2);
        EXPECT_EQ(probe->hit.collider.Get() == box, r.blocks) << r.layer << (r.isTrigger ? " trigger" : "");
        // Near faces again: 5 less 0.5 for the thing, and 20 less 0.5 for the backstop, which is
        // one unit deep.
        EXPECT_NEAR(probe->hit.point.z, r.blocks ? 4.5f : 19.5f, 0.01f) << r.layer;
        hub->FireInputDown();
        Frames(1);
        hub->FireInputUp();
        EXPECT_EQ(person->hitBoxHits - hits, r.blocks ? 1 : 0) << r.layer << ": one point a shot, only on what the ray met";
        // 0.2 s clears the fire timer for the next row. The twelve rows fire one shot each, so the
        // magazine of 30 never runs out.
        Frames(10);
    }
}

TEST_F(GunWorld, AnAutomaticWeaponFiresByItselfAtItsRateWhileADamageableTargetIsInView) {
    rifle->automaticFire = true;
    GameObject* t = GameObject::Create("Target");
    t->transform().SetPosition({0, 0, 5});
    t->AddComponent<BoxCollider>();
    Target* target = t->AddComponent<Target>();
    Draw();
    Frames(50);  // one second, no fire input
    // One second at 0.1 s a shot makes about ten, with one either way for how the timer falls on
    // the frames.
    EXPECT_GE(target->damageCalls, 9);
    EXPECT_LE(target->damageCalls, 11);
    EXPECT_TRUE(g.gun->_autoFire);
}

TEST_F(GunWorld, TheWeaponPanelIsFoundByItsTagAndShowsTheDrawnGun) {
    // With the reference empty, the panel has to be found by its tag during the draw.
    ui->FPItemInfoUI = nullptr;
    panel->SetActive(true);  // a scene that leaves the reference empty keeps the panel findable
    Draw();
    EXPECT_EQ(ui->FPItemInfoUI.Get(), info);
    // Hidden by hand, then the rifle is put away and drawn again, so the panel can be visible
    // below only because drawing the gun shows it.
    panel->SetActive(false);
    manager->ActivateItem(0);
    manager->ActivateItem(4);
    Frames(1);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(info->ammunitionIcon->gameObject()->activeSelf());
    EXPECT_EQ(info->ammunitionCount->text, "30");
    EXPECT_EQ(info->totalAmmunition->text, "100");
    EXPECT_EQ(info->itemName->text, "Test rifle");
    EXPECT_EQ(info->itemIcon->sprite, "items/icons/AK17.png");
    EXPECT_EQ(info->ammunitionIcon->sprite, "items/icons/RifleAmmo.png");
    EXPECT_FLOAT_EQ(aimAssist->strength, 3);
    // Changed behind the gun's back, without a shot or a reload: the panel has to pick up both
    // numbers on the next frame.
    inventory.container[1]->amount = 7;
    g.stats->ammunitionCount = 12;
    Frames(1);
    EXPECT_EQ(info->ammunitionCount->text, "12");
    EXPECT_EQ(info->totalAmmunition->text, "7");
}

TEST_F(GunWorld, TheModelWalksOnTheGroundAndWalksAimedOnlyAFifthOfASecondAfterLanding) {
    Draw();
    // The model's states checked here are 3 for walking, 4 for walking while aimed and 0 for
    // standing still.
    state->walking = true;
    Frames(1);
    EXPECT_EQ(g.animator->GetInteger("state"), 3);
    g.aim->SwitchAiming(true);
    // Landing holds back the aimed walk for 0.2 s. After 5 frames (0.1 s) the model still stands;
    // after 12 in all (0.24 s) it walks.
    collisions->OnLand.Invoke();
    Frames(5);  // 0.1 s
    EXPECT_EQ(g.animator->GetInteger("state"), 0);
    Frames(7);
    EXPECT_EQ(g.animator->GetInteger("state"), 4);
    // Walking is still set, yet crouching alone brings the model back to standing on the next
    // frame.
    state->crouching = true;
    Frames(1);
    EXPECT_EQ(g.animator->GetInteger("state"), 0);
}

}  // namespace
