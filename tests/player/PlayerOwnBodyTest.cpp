// The player's own third-person body in the game scene, shown in selfie and dance mode: a person's
// template with its ragdoll, whose bones never stop the view's probe (which the shots follow) nor
// push the player's capsule.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "player/CameraRayCast.h"
#include "player/PlayerController.h"
#include "shell/SelfieCam.h"
#include "support/Opening.h"

using namespace sb;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class PlayerOwnBody : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
        player = GameObject::FindWithTag("Player");
        controller = player->GetComponent<PlayerController>();
        probe = GameObject::Find("CameraRig/Headbob/Main Camera")->GetComponent<CameraRayCast>();
        // The body is the opening's until the player has control.
        sbtest::PlayOpening(*engine, kDt);
        Frames(30);
    }
    void TearDown() override { engine.reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // The object the probe's last hit belongs to, if that is the player or a part of it.
    const GameObject* PlayersPartHit() const {
        const Collider* c = probe->hit.collider.Get();
        return c && c->transform().IsChildOf(&player->transform()) ? c->gameObject() : nullptr;
    }

    std::unique_ptr<Engine> engine;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    CameraRayCast* probe = nullptr;
};

TEST_F(PlayerOwnBody, TheShownBodyNeitherStopsTheViewsProbeNorPushesTheCapsule) {
    for (const char* body : {"Body", "BodyWoman"}) {
        const Transform* b = player->transform().Find(body);
        ASSERT_TRUE(b) << body;
        std::vector<Collider*> bones;
        b->gameObject()->GetComponentsInChildren<Collider>(bones, true);
        ASSERT_EQ(bones.size(), 11u) << body;
        for (const Collider* bone : bones) EXPECT_EQ(bone->gameObject()->layer, player->layer) << bone->gameObject()->name;
    }

    // Dancing, the view looks down at the body from 3.5 m behind it.
    const Vector3 stood = player->transform().position();
    controller->DanceStart();
    Frames(60);
    ASSERT_TRUE(probe->hit.collider) << "the probe meets what is beyond the body";
    const GameObject* part = PlayersPartHit();
    EXPECT_FALSE(part) << "stopped at the player's own " << part->name;
    EXPECT_LT(Vector3::Distance(player->transform().position(), stood), 0.01f) << "the dancing bones push nothing";
    controller->DanceEnd();
    Frames(2);

    // In selfie mode the view faces the player from in front.
    GameObject::Find("SelfieCam")->GetComponent<SelfieCam>()->SelfieModeOn();
    Frames(2);
    ASSERT_LT(Vector3::Dot(probe->transform().forward(), player->transform().forward()), -0.5f) << "facing the player";
    part = PlayersPartHit();
    EXPECT_FALSE(part) << "selfie: stopped at the player's own " << part->name;
}

}  // namespace
