// A small world for the held items: the input hub, a HUD with the crosshair and the weapon panel, a
// bare player (its state flags, walking and probes switched off, so a test sets them), the main camera
// with its helpers, the item rig with its bob, and the item manager with held items made to order.
// Weapons and the inventory are built in code, so each test shows the values it depends on; the
// effects and animation controllers are the shipped ones.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "items/FirstPersonAim.h"
#include "items/FirstPersonItemHeadbob.h"
#include "items/FirstPersonSway.h"
#include "items/Gun.h"
#include "items/InventoryObject.h"
#include "items/ItemManager.h"
#include "items/ItemSettings.h"
#include "items/ItemsTypes.h"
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
#include "player/Collisions.h"
#include "player/DefaultMovement.h"
#include "player/FieldOfView.h"
#include "player/IDamageable.h"
#include "player/IHitBox.h"
#include "player/InputManager.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sbtest {

inline constexpr float kDt = 0.02f;
inline constexpr int kHeldItemCount = 7;  // bare hands, phone, dance bomb, bat, rifle, shotgun, sniper

// A target that counts what reaches it: the training enemy's Damage and a person's hit box.
class Target : public sb::Component, public sb::IDamageable, public sb::IHitBox {
public:
    int damage = 0;
    int damageCalls = 0;
    int hitBoxHits = 0;
    void Damage(int value) override {
        damage += value;
        ++damageCalls;
    }
    void TakeDamage() override { ++hitBoxHits; }
    void DanceAnimator() override {}
    void CarDead(sb::GameObject*) override {}
};

// Everything a firearm's held object carries.
struct HeldGun {
    sb::GameObject* object = nullptr;
    sb::WeaponStats* stats = nullptr;
    sb::FirstPersonAim* aim = nullptr;
    sb::Gun* gun = nullptr;
    sb::FirstPersonSway* sway = nullptr;
    sb::Animator* animator = nullptr;
};

class ItemsWorld : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterItemsTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_SOURCE_DIR "/assets", 7});
        sb::InstallPlatformModules(*engine, {});
        if (!engine->FindModule<sb::PhysicsWorld>()) engine->AddModule(std::make_unique<sb::PhysicsWorld>(&engine->assets()));

        sb::GameObject* h = sb::GameObject::Create("InputManager");
        h->tag = "InputManager";
        hub = h->AddComponent<sb::InputManager>();

        MakeHud();
        MakePlayer();

        sb::GameObject* cam = sb::GameObject::Create("Camera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<sb::Camera>();
        camera->fieldOfView = 60;
        look = cam->AddComponent<sb::CameraLook>();
        fov = cam->AddComponent<sb::FieldOfView>();
        aimAssist = cam->AddComponent<sb::AimAssist>();
        probe = cam->AddComponent<sb::CameraRayCast>();
        probe->rayRange = 100;

        rig = sb::GameObject::Create("ItemRig", &cam->transform());
        bob = rig->AddComponent<sb::FirstPersonItemHeadbob>();

        managerObject = sb::GameObject::Create("ItemManager", &rig->transform());
        managerObject->SetActive(false);
        managerObject->tag = "ItemManager";
        manager = managerObject->AddComponent<sb::ItemManager>();
        sound = managerObject->AddComponent<sb::AudioSource>();
        sound->playOnAwake = false;
        manager->audioSource = sound;
        manager->playerInventory = &inventory;
        manager->itemSwitchAnimation.keys = {{0, 0}, {0.15f, 1}, {0.29f, 0}};
        manager->switchThreshhold = 0.5f;
    }
    void TearDown() override { engine.reset(); }

    void MakeHud() {
        sb::GameObject* hud = sb::GameObject::Create("HUD");
        hud->tag = "UIManager";
        ui = hud->AddComponent<sb::UIManager>();
        crosshair = sb::GameObject::Create("Crosshair", &hud->transform());
        ui->crosshair = crosshair;
        panel = sb::GameObject::Create("WeaponInfo", &hud->transform());
        panel->tag = "WeaponInfoUI";
        panel->SetActive(false);
        info = panel->AddComponent<sb::FPItemInfoUI>();
        ui->FPItemInfoUI = info;
        auto label = [&](const char* name) { return sb::GameObject::Create(name, &panel->transform())->AddComponent<sb::Text>(); };
        info->ammunitionCount = label("InClip");
        info->totalAmmunition = label("Carried");
        info->itemName = label("Name");
        info->itemIcon = sb::GameObject::Create("Icon", &panel->transform())->AddComponent<sb::Image>();
        sb::GameObject* ammoIcon = sb::GameObject::Create("AmmoIcon", &panel->transform());
        ammoIcon->SetActive(false);
        info->ammunitionIcon = ammoIcon->AddComponent<sb::Image>();
    }

    // The flags the held items read, with the components that would rewrite them switched off.
    void MakePlayer() {
        sb::GameObject* p = sb::GameObject::Create("Player");
        p->SetActive(false);
        p->tag = "Player";
        player = p->AddComponent<sb::PlayerController>();
        state = p->AddComponent<sb::PlayerState>();
        collisions = p->AddComponent<sb::Collisions>();
        walk = p->AddComponent<sb::DefaultMovement>();
        jumping = p->AddComponent<sb::Jumping>();
        for (sb::Component* c : std::initializer_list<sb::Component*>{state, collisions, walk, jumping}) c->SetEnabled(false);
        p->SetActive(true);
        collisions->isGrounded = true;
    }

    // Seven held items, all plain objects; `guns` names the indices that carry a firearm.
    void MakeHeldItems(const std::vector<std::pair<int, sb::WeaponObject*>>& guns = {}) {
        for (int i = 0; i < kHeldItemCount; ++i) {
            sb::WeaponObject* weapon = nullptr;
            for (auto& [index, w] : guns)
                if (index == i) weapon = w;
            held.push_back(weapon ? MakeGun("Gun" + std::to_string(i), weapon).object
                                  : sb::GameObject::Create("Item" + std::to_string(i), &managerObject->transform()));
            held.back()->SetActive(i == 0);  // the scene shows bare hands before anything is chosen
        }
    }

    HeldGun MakeGun(const std::string& name, sb::WeaponObject* weapon) {
        HeldGun g;
        g.object = sb::GameObject::Create(name, &managerObject->transform());
        g.object->SetActive(false);
        g.object->transform().SetLocalPosition(kHip);
        auto* settings = g.object->AddComponent<sb::ItemSettings>();
        settings->item = weapon;
        settings->playerInventory = &inventory;
        g.stats = g.object->AddComponent<sb::WeaponStats>();
        g.aim = g.object->AddComponent<sb::FirstPersonAim>();
        g.aim->aimPosition = kAimed;
        g.aim->aimFieldOfView = 30;
        g.aim->aimTransitionDuration = 0.2f;
        g.aim->aimSensitivityMultiplier = 0.4f;
        g.gun = g.object->AddComponent<sb::Gun>();
        sb::GameObject* swayObject = sb::GameObject::Create("Sway", &g.object->transform());
        g.sway = swayObject->AddComponent<sb::FirstPersonSway>();
        g.sway->aimSwayMultiplier = 0.25f;
        sb::GameObject* model = sb::GameObject::Create("Model", &swayObject->transform());
        g.animator = model->AddComponent<sb::Animator>();
        g.animator->runtimeAnimatorController = Load<sb::AnimatorController>("animation/fps/Rifle.json");
        g.gun->gunAnimator = g.animator;
        guns.push_back(g);
        return g;
    }

    // A firearm definition with the shipped trail and impact effects.
    std::unique_ptr<sb::WeaponObject> MakeWeapon(sb::AmmunitionObject* ammo, int magazine, float betweenShots, float reloadSeconds) {
        auto w = std::make_unique<sb::WeaponObject>();
        w->itemName = "Test rifle";
        w->itemIcon = "items/icons/AK17.png";
        w->weaponDamage = 10;
        w->maxMagazineSize = magazine;
        w->timeBetweenShots = betweenShots;
        w->reloadDuration = reloadSeconds;
        w->ammunitionType = ammo;
        w->aimAssistStrength = 3;
        w->fireSFX = Load<sb::AudioClip>("sounds/RifleShot.json");
        std::vector<sb::LoadIssue> issues;
        w->trail = engine->assets().LoadTemplate("items/effects/BulletTrail.json", issues)->GetComponent<sb::LineRenderer>();
        w->hitImpact = engine->assets().LoadTemplate("items/effects/BulletImpact.json", issues)->GetComponent<sb::ParticleSystem>();
        EXPECT_TRUE(issues.empty());
        return w;
    }

    template <class T>
    T* Load(const char* path) {
        std::vector<sb::LoadIssue> issues;
        T* asset = engine->assets().Load<T>(path, issues);
        EXPECT_TRUE(asset) << path;
        return asset;
    }

    void Start() {
        managerObject->SetActive(true);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // Frames until `done` holds (checked after each), at most `limit`; the number run, or -1.
    template <class F>
    int FramesUntil(F&& done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            engine->Tick(kDt);
            if (done()) return i;
        }
        return -1;
    }
    // Which held items are active, as a string of 0s and 1s in index order.
    std::string Shown() const {
        std::string s;
        for (const sb::GameObject* g : held) s += g->activeSelf() ? '1' : '0';
        return s;
    }

    static constexpr sb::Vector3 kHip{0.25f, -0.25f, 0.45f};
    static constexpr sb::Vector3 kAimed{0, -0.18f, 0.3f};

    std::unique_ptr<sb::Engine> engine;
    sb::InputManager* hub = nullptr;
    sb::UIManager* ui = nullptr;
    sb::GameObject* crosshair = nullptr;
    sb::GameObject* panel = nullptr;
    sb::FPItemInfoUI* info = nullptr;
    sb::PlayerController* player = nullptr;
    sb::PlayerState* state = nullptr;
    sb::Collisions* collisions = nullptr;
    sb::DefaultMovement* walk = nullptr;
    sb::Jumping* jumping = nullptr;
    sb::Camera* camera = nullptr;
    sb::CameraLook* look = nullptr;
    sb::FieldOfView* fov = nullptr;
    sb::AimAssist* aimAssist = nullptr;
    sb::CameraRayCast* probe = nullptr;
    sb::GameObject* rig = nullptr;
    sb::FirstPersonItemHeadbob* bob = nullptr;
    sb::GameObject* managerObject = nullptr;
    sb::ItemManager* manager = nullptr;
    sb::AudioSource* sound = nullptr;
    sb::InventoryObject inventory;
    std::vector<sb::GameObject*> held;
    std::vector<HeldGun> guns;
};

}  // namespace sbtest
