// The held items in a steady frame: the item manager, the drawn rifle (its weapon panel, trigger, fire
// timer, reload timer and model state, its model's clips), its aim, its sway and the rig's bob, with
// the look moving.
// Once idle and once firing every shot it can (the magazine topped up), beside a whole engine frame
// of the same scene; each reports its allocations per frame (there must be none). Compare with
// bench_PlayerBench's BM_PlayerFrame for the player's own frame.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "items/FirstPersonAim.h"
#include "items/FirstPersonItemHeadbob.h"
#include "items/FirstPersonSway.h"
#include "items/Gun.h"
#include "items/InventoryObject.h"
#include "items/ItemManager.h"
#include "items/ItemSettings.h"
#include "items/ItemSwitchInput.h"
#include "items/ItemsTypes.h"
#include "items/TrailFaide.h"
#include "items/UIManager.h"
#include "items/WeaponStats.h"
#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/UI.h"
#include "player/AimAssist.h"
#include "player/CameraLook.h"
#include "player/CameraRayCast.h"
#include "player/FieldOfView.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace {

using namespace sb;

constexpr float kDt = 0.02f;

// The game's own item assets and controllers, a wall 10 m ahead for the probe, and the rifle drawn.
struct ItemsScene {
    std::unique_ptr<Engine> engine;
    InputManager* hub = nullptr;
    ItemManager* manager = nullptr;
    FirstPersonItemHeadbob* bob = nullptr;
    WeaponStats* stats = nullptr;
    Gun* gun = nullptr;
    FirstPersonAim* aim = nullptr;
    FirstPersonSway* sway = nullptr;
    ItemSwitchInput* switcher = nullptr;
    std::vector<Animator*> animators;
    int frame = 0;

    template <class T>
    T* Load(const char* path) {
        std::vector<LoadIssue> issues;
        return engine->assets().Load<T>(path, issues);
    }

    ItemsScene() {
        RegisterItemsTypes();
        engine = std::make_unique<Engine>(EngineSettings{"assets", 1});
        InstallPlatformModules(*engine, {});
        if (!engine->FindModule<PhysicsWorld>()) engine->AddModule(std::make_unique<PhysicsWorld>(&engine->assets()));

        GameObject* wall = GameObject::Create("Wall");
        wall->transform().SetPosition({0, 0, 10});
        wall->AddComponent<BoxCollider>()->size = {20, 20, 1};

        GameObject* h = GameObject::Create("InputManager");
        h->tag = "InputManager";
        hub = h->AddComponent<InputManager>();

        GameObject* hud = GameObject::Create("HUD");
        hud->tag = "UIManager";
        hud->AddComponent<Canvas>();
        auto* ui = hud->AddComponent<UIManager>();
        ui->crosshair = GameObject::Create("Crosshair", &hud->transform());
        GameObject* panel = GameObject::Create("WeaponInfo", &hud->transform());
        auto* info = panel->AddComponent<FPItemInfoUI>();
        auto label = [&](const char* name) {
            GameObject* g = GameObject::Create(name, &panel->transform());
            g->AddComponent<RectTransform>();
            return g->AddComponent<Text>();
        };
        info->ammunitionCount = label("InClip");
        info->totalAmmunition = label("Carried");
        info->itemName = label("Name");
        info->itemIcon = GameObject::Create("Icon", &panel->transform())->AddComponent<Image>();
        info->ammunitionIcon = GameObject::Create("AmmoIcon", &panel->transform())->AddComponent<Image>();
        ui->FPItemInfoUI = info;

        GameObject* p = GameObject::Create("Player");
        p->SetActive(false);
        p->tag = "Player";
        p->AddComponent<PlayerController>();
        p->AddComponent<PlayerState>()->SetEnabled(false);
        p->SetActive(true);

        GameObject* cam = GameObject::Create("Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        cam->AddComponent<CameraLook>();
        cam->AddComponent<FieldOfView>();
        cam->AddComponent<AimAssist>();
        cam->AddComponent<CameraRayCast>()->rayRange = 100;

        GameObject* rig = GameObject::Create("ItemRig", &cam->transform());
        rig->AddComponent<Animator>()->runtimeAnimatorController = Load<AnimatorController>("animation/ItemHeadbob.json");
        bob = rig->AddComponent<FirstPersonItemHeadbob>();

        GameObject* m = GameObject::Create("ItemManager", &rig->transform());
        m->SetActive(false);
        manager = m->AddComponent<ItemManager>();
        manager->audioSource = m->AddComponent<AudioSource>();
        manager->playerInventory = Load<InventoryObject>("items/PlayerInventory.json");
        manager->itemSwitchAnimation.keys = {{0, 0}, {0.2f, 1}, {0.4f, 0}};
        switcher = m->AddComponent<ItemSwitchInput>();
        switcher->itemKeys = {{KeyCode::Alpha1, 0}, {KeyCode::Alpha3, 4}};
        for (int i = 0; i < 4; ++i) GameObject::Create("Item", &m->transform())->SetActive(false);

        GameObject* rifle = GameObject::Create("Rifle", &m->transform());
        rifle->SetActive(false);
        auto* settings = rifle->AddComponent<ItemSettings>();
        settings->item = Load<ItemObject>("items/AK17.json");
        settings->playerInventory = manager->playerInventory;
        stats = rifle->AddComponent<WeaponStats>();
        aim = rifle->AddComponent<FirstPersonAim>();
        gun = rifle->AddComponent<Gun>();
        // As the game scene has it: the rifle's model (its Animator on its root) is the first child,
        // and the sway turns it.
        std::vector<LoadIssue> issues;
        GameObject* model = Instantiate(*engine->assets().LoadTemplate("templates/fps/Rifle.json", issues), &rifle->transform());
        sway = model->AddComponent<FirstPersonSway>();
        Animator* modelAnimator = model->GetComponent<Animator>();
        gun->gunAnimator = modelAnimator;
        animators = {rig->GetComponent<Animator>(), modelAnimator};

        m->SetActive(true);
        Tick();  // the manager lists its held items at its first frame
        manager->ActivateItem(4);
        for (int i = 0; i < 30; ++i) Tick();
    }

    void Tick() {
        Look();
        engine->Tick(kDt);
    }
    // A slow circle of look input, so the sway always has something to follow.
    void Look() {
        ++frame;
        hub->cameraInput = {2.0f * std::sin(0.05f * static_cast<float>(frame)), 3.0f * std::cos(0.05f * static_cast<float>(frame))};
    }
    // The held items' callbacks of one frame, and the animators they drive.
    void ItemsFrame() {
        Look();
        switcher->Update();
        manager->Update();
        gun->Update();
        aim->Update();
        sway->Update();
        bob->Update();
        for (auto& line : gun->trailsFade) line->Update();
        for (Animator* a : animators) a->Step(kDt);
    }
};

void Report(benchmark::State& state, long allocations) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_ItemsFrame(benchmark::State& state) {
    ItemsScene s;
    const long before = gAllocations.load();
    for (auto _ : state) s.ItemsFrame();
    Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_ItemsFrame);

// Every frame the trigger is held; a shot goes whenever the fire timer allows, so about one frame in
// five fires (trail, sound, muzzle flash, impact, the model's fire state).
void BM_ItemsFrameFiring(benchmark::State& state) {
    ItemsScene s;
    s.hub->FireInputDown();
    for (int i = 0; i < 10; ++i) s.ItemsFrame();  // the effects' first plays set their buffers up
    const long before = gAllocations.load();
    int shots = 0;
    for (auto _ : state) {
        s.stats->ammunitionCount = 30;
        const float timer = s.stats->currentFireTimer;
        s.ItemsFrame();
        if (s.stats->currentFireTimer > timer) ++shots;
    }
    Report(state, gAllocations.load() - before);
    state.counters["shots_per_frame"] = benchmark::Counter(static_cast<double>(shots) / static_cast<double>(state.iterations()));
    if (shots == 0) state.SkipWithError("the rifle never fired");
}
BENCHMARK(BM_ItemsFrameFiring);

// For scale: a whole engine frame of the scene (input, a physics step, every component, the
// animation, audio and UI modules).
void BM_EngineFrameWithHeldRifle(benchmark::State& state) {
    ItemsScene s;
    const long before = gAllocations.load();
    for (auto _ : state) s.Tick();
    Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_EngineFrameWithHeldRifle);

}  // namespace
