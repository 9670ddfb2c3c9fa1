// A flat yard for the city's people: a 120 x 120 m ground whose top is at y 0 (walkable, so the
// agents have a mesh), the player's capsule, the item manager (for the held index), the sounds with a
// clip in every field, and the shipped pedestrian templates. Hooks that later parts fill are stood
// in by small recorders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "items/ItemManager.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Presentation.h"
#include "population/EnemyControllerZelto.h"
#include "population/HitBox.h"
#include "population/IPoliceBot.h"
#include "population/PopulationHooks.h"
#include "shell/AudioManager.h"

namespace sbtest {

inline constexpr float kDt = 0.02f;

// Counts the crimes the wanted level would be told of.
class CrimeCounter : public sb::Component, public sb::ICrimeCounter {
public:
    int crimes = 0;
    void IncreaseCrime() override { ++crimes; }
};

// An officer as the hit boxes see it.
class FakeOfficer : public sb::Component, public sb::IPoliceBot {
public:
    int health = 4;
    bool isDead = false, isDancing = false;
    int hitAnims = 0, deathChecks = 0, carDeaths = 0, dances = 0;
    bool IsDead() const override { return isDead; }
    bool IsDancing() const override { return isDancing; }
    int Health() const override { return health; }
    void SetHealth(int h) override { health = h; }
    void TakeHitAnim() override { ++hitAnims; }
    void CheckisDead(sb::HitBox*) override { ++deathChecks; }
    void CarDead(sb::GameObject*) override { ++carDeaths; }
    void Dance() override { ++dances; }
};

class PopulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterAllTypes();
        sb::Log::SetQuiet(true);
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_SOURCE_DIR "/assets", 7});
        sb::InstallPlatformModules(*engine, {.headless = true});
        navigation = engine->FindModule<sb::NavigationWorld>();
        navigation->cacheDir = "";

        sb::GameObject* ground = sb::GameObject::Create("Ground");
        ground->layer = sb::Layers::NameToLayer("Ground");
        auto* box = ground->AddComponent<sb::BoxCollider>();
        box->center = {0, -0.5f, 0};
        box->size = {120, 1, 120};
        ground->AddComponent<sb::NavMeshSurface>();

        MakeSounds();
        sb::GameObject* items = sb::GameObject::Create("ItemManager");
        items->SetActive(false);
        itemManager = items->AddComponent<sb::ItemManager>();
        items->SetActive(true);
        Hold(0);

        sb::GameObject* police = sb::GameObject::Create("PoliceManager");
        crimes = police->AddComponent<CrimeCounter>();
        sb::PopulationHooks::policeManager.Set(crimes);
    }
    void TearDown() override {
        engine.reset();
        sb::PopulationHooks::policeManager = {};
        sb::PopulationHooks::questManager = {};
        sb::PopulationHooks::fightClubManager = {};
        sb::Log::SetQuiet(false);
    }

    void MakeSounds() {
        sb::GameObject* cameraObject = sb::GameObject::Create("Main Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->AddComponent<sb::Camera>();
        sb::GameObject* g = sb::GameObject::Create("SceneServices");
        g->SetActive(false);
        audio = g->AddComponent<sb::AudioManager>();
        for (sb::Ref<sb::AudioClip>* field : {&audio->deathSfx, &audio->deathSfxWoman, &audio->boxDamage}) *field = Clip();
        for (auto* list : {&audio->enemyReaction, &audio->enemyReactionWomen})
            for (int i = 0; i < 4; ++i) list->emplace_back(Clip());
        for (int i = 0; i < 3; ++i) audio->bigDeanEntrance.emplace_back(Clip());
        g->SetActive(true);
    }
    sb::AudioClip* Clip() {
        auto& c = clips.emplace_back(std::make_unique<sb::AudioClip>());
        c->SetSamples(std::vector<float>(static_cast<size_t>(0.3f * sb::AudioClip::kSampleRate), 0.1f));
        return c.get();
    }
    // Whether a flat one-shot (the death cry, the box damage, the boss's lines) of `clip` sounds.
    bool OneShotSounds(const sb::AudioClip* clip) const {
        for (const auto& g : engine->objects())
            if (g->name == "One shot audio")
                if (const sb::AudioSource* s = g->GetComponent<sb::AudioSource>(); s && s->clip.Get() == clip) return true;
        return false;
    }
    // How many reaction cries are sounding on the reactions' source.
    int CriesSounding() const {
        int n = 0;
        if (sb::AudioSource* s = audio->danceAudioSource.Get())
            for (auto& v : s->oneShots()) n += v.isActive ? 1 : 0;
        return n;
    }

    void Hold(int itemIndex) { itemManager->_currentItemIndex = itemIndex; }

    // The player's capsule, its centre `at` (0.95 m above the ground for a player standing there).
    sb::GameObject* Player(sb::Vector3 at) {
        sb::GameObject* p = sb::GameObject::Create("Player");
        p->tag = "Player";
        p->layer = sb::Layers::NameToLayer("Player");
        p->transform().SetPosition(at);
        auto* cc = p->AddComponent<sb::CharacterController>();
        cc->height = 1.8f;
        cc->radius = 0.35f;
        return p;
    }

    // A copy of a shipped pedestrian template standing at `at`, turned `yaw` degrees; it starts at
    // the next frame, so fields set now count.
    sb::EnemyControllerZelto* Pedestrian(sb::Vector3 at, sb::AiType type = sb::AiType::Idle, float yaw = 0,
                                         const char* file = "templates/people/PedestrianMan.json",
                                         const char* name = "Pedestrian") {
        std::vector<sb::LoadIssue> issues;
        sb::GameObject* t = engine->assets().LoadTemplate(file, issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].ToString());
        if (!t) return nullptr;
        sb::GameObject* g = sb::Instantiate(*t, at, sb::Quaternion::Euler(0, yaw, 0));
        g->name = name;
        auto* p = g->GetComponent<sb::EnemyControllerZelto>();
        p->aiType = type;
        return p;
    }
    // A point of a patrol loop.
    static sb::GameObject* Waypoint(sb::Vector3 at) {
        sb::GameObject* w = sb::GameObject::Create("Waypoint");
        w->transform().SetPosition(at);
        return w;
    }
    static sb::HitBox* AHitBox(sb::EnemyControllerZelto& p) {
        return p.ragdoColliders.empty() ? nullptr : p.ragdoColliders.front()->GetComponent<sb::HitBox>();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }

    std::unique_ptr<sb::Engine> engine;
    sb::NavigationWorld* navigation = nullptr;
    sb::AudioManager* audio = nullptr;
    sb::ItemManager* itemManager = nullptr;
    CrimeCounter* crimes = nullptr;
    std::vector<std::unique_ptr<sb::AudioClip>> clips;  // outlive the engine's sources
};

}  // namespace sbtest
