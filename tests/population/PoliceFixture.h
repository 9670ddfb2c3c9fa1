// The people's flat yard with the police in it: the player standing at the origin (a capsule with
// its controller and 100 health), the wanted level, a HUD that records what the wanted level asks
// of it, and the pool of officers made from the shipped template.
#pragma once

#include <string>
#include <vector>

#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "player/PlayerHooks.h"
#include "population/PoliceBotController.h"
#include "population/PoliceBotPool.h"
#include "population/PoliceManager.h"
#include "tests/population/PopulationFixture.h"

namespace sbtest {

// The wanted level's side of the HUD, counting its calls.
class FakeWantedHud : public sb::Component, public sb::IWantedHud {
public:
    std::vector<int> stars;  // every UpdateStarImages
    int arrestings = 0, escapings = 0;
    std::vector<bool> ends;  // every Escaped, with its `arrested`
    sb::Ref<sb::GameObject> arrestingPanel, escapingPanel;
    void UpdateStarImages(int starCount) override { stars.push_back(starCount); }
    void Arresting() override { ++arrestings; }
    void Escaping() override { ++escapings; }
    void Escaped(bool arrested) override { ends.push_back(arrested); }
    sb::GameObject* arresting() override { return arrestingPanel.Get(); }
    sb::GameObject* escaping() override { return escapingPanel.Get(); }
};

class PoliceTest : public PopulationTest {
protected:
    void SetUp() override {
        PopulationTest::SetUp();
        player = Player({0, 0.95f, 0});
        player->SetActive(false);
        health = player->AddComponent<sb::HealthManager>();
        health->maxHealth = 100;
        controller = player->AddComponent<sb::PlayerController>();
        player->SetActive(true);

        sb::GameObject* managers = sb::GameObject::Create("PoliceManager");
        police = managers->AddComponent<sb::PoliceManager>();
        hud = managers->AddComponent<FakeWantedHud>();
        sb::PopulationHooks::wantedHud.Set(hud);
    }
    void TearDown() override {
        PopulationTest::TearDown();
        sb::PopulationHooks::wantedHud = {};
        sb::PlayerHooks::policeManager = {};
    }

    // The pool of `size` officers from the shipped template; `type` for every officer it makes.
    sb::PoliceBotPool* Pool(int size = 10) {
        std::vector<sb::LoadIssue> issues;
        sb::GameObject* t = engine->assets().LoadTemplate("templates/people/PoliceOfficer.json", issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].ToString());
        sb::GameObject* g = sb::GameObject::Create("PoliceBotPool");
        g->SetActive(false);
        pool = g->AddComponent<sb::PoliceBotPool>();
        pool->policeTemplate = t;
        pool->initialPoolSize = size;
        g->SetActive(true);
        return pool;
    }
    // Officers of the chase, in the order they came.
    std::vector<sb::PoliceBotController*> Chasing() const {
        std::vector<sb::PoliceBotController*> out;
        for (const auto& g : police->polices)
            if (g) out.push_back(g->GetComponent<sb::PoliceBotController>());
        return out;
    }
    // One officer of the chase put down at `at` (on the ground), of `type` (taken at its first
    // frame, so an officer back from an earlier chase is set up again).
    sb::PoliceBotController* Officer(sb::Vector3 at, sb::PoliceType type = sb::PoliceType::Cop) {
        police->SpawnPolice(1, controller);
        police->isWanted = true;
        sb::PoliceBotController* officer = Chasing().back();
        officer->policeType = type;
        if (officer->openNum > 2) officer->SetThis();
        officer->transform().parent()->SetPosition(at);
        return officer;
    }
    void Crimes(int n) {
        for (int i = 0; i < n; ++i) police->IncreaseCrime();
    }
    static int ActiveOfficers(const sb::PoliceBotPool& p) {
        int n = 0;
        for (const auto& o : p.pool) n += o && o->gameObject()->activeInHierarchy() ? 1 : 0;
        return n;
    }
    static sb::HitBox* HitBoxOf(const sb::PoliceBotController& o) {
        return o.ragdoColliders.empty() ? nullptr : o.ragdoColliders.front()->GetComponent<sb::HitBox>();
    }

    sb::GameObject* player = nullptr;
    sb::HealthManager* health = nullptr;
    sb::PlayerController* controller = nullptr;
    sb::PoliceManager* police = nullptr;
    FakeWantedHud* hud = nullptr;
    sb::PoliceBotPool* pool = nullptr;
};

}  // namespace sbtest
