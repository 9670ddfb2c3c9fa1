// A scripted run of the game scene as a player lives it: the opening at the house, a fall from the
// trial corner's 3 m ledge that hurts, a death, the death screen and its respawn button, the walk-out
// at the police station, control back, and a money pack walked over.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "economy/MoneyManager.h"
#include "economy/MoneyPack.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Scenario.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "player/CameraLook.h"
#include "player/DamageManager.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "player/PlayerRespawn.h"

using namespace sb;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kOpeningFrames = 255;  // 4.15 s and a few frames

class GameSceneLife : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        data = std::filesystem::temp_directory_path() / ("sb-life-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        ASSERT_TRUE(Prefs::Open(data.string()));
    }
    void TearDown() override {
        if (scenario) scenario->Finish();
        engine.reset();
        Prefs::Close();
        std::filesystem::remove_all(data);
    }
    void Start(const nlohmann::json& script) {
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        std::string error;
        scenario = InstallScenario(*engine, script, "life script", trace, error);
        ASSERT_TRUE(scenario) << error;
        ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
        player = GameObject::FindWithTag("Player");
        health = player->GetComponent<HealthManager>();
        respawn = player->GetComponent<PlayerRespawn>();
        controller = player->GetComponent<PlayerController>();
        look = GameObject::Find("CameraRig/Headbob/Main Camera")->GetComponent<CameraLook>();
        // Taken before the first frame: the cut-scenes hide the HUD, and a hidden object is not found.
        healthText = GameObject::Find("HUD/HealthBar/Counter")->GetComponent<Text>();
        moneyText = GameObject::Find("HUD/Money/Label")->GetComponent<Text>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // Puts the player (and its eye and rig) standing at `feet`, facing `yaw` degrees.
    void MoveTo(Vector3 feet, float yaw) {
        const Vector3 centre = feet + Vector3{0, 0.95f, 0};
        player->transform().SetPositionAndRotation(centre, Quaternion::Euler(0, yaw, 0));
        for (const char* name : {"Eye", "CameraRig"})
            GameObject::Find(name)->transform().SetPositionAndRotation(centre + Vector3{0, 0.8f, 0}, Quaternion::Euler(0, yaw, 0));
    }
    bool InControl() const {
        return player->GetComponent<CharacterController>()->enabled() && look->enabled() && controller->fpsChar->activeSelf() &&
               !controller->mainChar->activeSelf();
    }
    static bool Shown(const char* path) {
        GameObject* g = GameObject::Find(path);
        return g && g->activeInHierarchy();
    }

    std::filesystem::path data;
    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
    GameObject* player = nullptr;
    HealthManager* health = nullptr;
    PlayerRespawn* respawn = nullptr;
    PlayerController* controller = nullptr;
    CameraLook* look = nullptr;
    Text* healthText = nullptr;
    Text* moneyText = nullptr;
};

TEST_F(GameSceneLife, FallDieRespawnAtThePoliceStationAndPickUpMoney) {
    constexpr int kLedgeWalk = 270, kDeath = 420, kRespawn = 430, kPackWalk = 700;
    Start({{"events",
            {{{"frame", kLedgeWalk}, {"keyDown", "W"}},
             {{"frame", kLedgeWalk + 70}, {"keyUp", "W"}},
             {{"frame", kRespawn}, {"press", "HUD/DeathScreen/Screen/RespawnButton"}},
             {{"frame", kRespawn + 2}, {"release", "HUD/DeathScreen/Screen/RespawnButton"}},
             {{"frame", kPackWalk}, {"keyDown", "W"}},
             {{"frame", kPackWalk + 40}, {"keyUp", "W"}}}}});

    // The opening: the body at the house, control handed over after 4.15 s.
    Frames(1);
    GameObject* house = GameObject::Find("Places/House");
    EXPECT_TRUE(respawn->isInCutscene);
    EXPECT_TRUE(controller->mainChar->activeSelf());
    EXPECT_EQ(Vector3::Distance(player->transform().position(), house->transform().position()), 0);
    EXPECT_EQ(healthText->text, "100");
    EXPECT_EQ(moneyText->text, "0$");
    Frames(kOpeningFrames);
    EXPECT_TRUE(InControl());

    // Off the trial corner's 3 m ledge, with a threshold low enough to hurt.
    auto* fall = player->GetComponent<DamageManager>();
    fall->fallDamageHeightThreshold = 2;
    MoveTo({4, 3, -8}, 0);
    Frames(kLedgeWalk + 150 - kOpeningFrames - 1 - 10);
    EXPECT_LT(player->transform().position().y, 1.2f) << "down on the ground";
    EXPECT_EQ(health->Health(), 100 - fall->fallDamage);
    EXPECT_EQ(healthText->text, std::to_string(100 - fall->fallDamage));

    // Killed (as the arrest's 100 points would).
    Frames(kDeath - static_cast<int>(Time::FrameCount()));
    EXPECT_FALSE(Shown("HUD/DeathScreen/Screen"));
    health->Damage(100);
    Frames(1);
    EXPECT_TRUE(Shown("HUD/DeathScreen/Screen"));
    EXPECT_EQ(healthText->text, "0");
    EXPECT_TRUE(controller->isArrested);

    // The respawn button: the walk-out at the station.
    Frames(kRespawn + 3 - static_cast<int>(Time::FrameCount()));
    EXPECT_FALSE(Shown("HUD/DeathScreen/Screen"));
    GameObject* station = GameObject::Find("Places/PoliceStation/RespawnPoint");
    EXPECT_LT(Vector3::Distance(player->transform().position(), station->transform().position()), 0.01f);
    EXPECT_TRUE(respawn->isInCutscene);
    EXPECT_TRUE(controller->mainChar->activeSelf());
    EXPECT_FALSE(InControl());
    EXPECT_EQ(healthText->text, "100");
    Frames(kOpeningFrames - 10);
    EXPECT_FALSE(InControl());
    Frames(10);
    EXPECT_TRUE(InControl());
    EXPECT_FALSE(controller->isArrested);
    EXPECT_LT(Vector3::Distance(player->transform().position(), station->transform().position()), 0.3f);

    // A money pack a few steps ahead, walked over.
    std::vector<LoadIssue> issues;
    GameObject* packTemplate = engine->assets().LoadTemplate("templates/items/MoneyPack.json", issues);
    ASSERT_TRUE(issues.empty());
    const Vector3 ahead = player->transform().position() + player->transform().forward() * 3;
    GameObject* pack = Instantiate(*packTemplate, Vector3{ahead.x, 0.3f, ahead.z}, Quaternion::identity());
    const int value = pack->GetComponent<MoneyPack>()->value;
    Frames(kPackWalk + 60 - static_cast<int>(Time::FrameCount()));
    EXPECT_FALSE(pack->activeSelf()) << "picked up and hidden";
    EXPECT_EQ(Prefs::GetInt(MoneyManager::kTotalMoneyKey), value);
    Frames(static_cast<int>(value * MoneyManager::kCountStepSeconds / kDt) + 10);
    EXPECT_EQ(moneyText->text, std::to_string(value) + "$");
    EXPECT_EQ(trace.str().find("\"level\":\"error\""), std::string::npos) << trace.str();
}

}  // namespace
