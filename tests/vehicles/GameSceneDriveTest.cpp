// The game scene driven as a player drives it, by the script tests/vehicles/GameSceneDrive.json as
// `streetbound --headless --scene GameScene --script tests/vehicles/GameSceneDrive.json` plays it:
// on foot from the house to a parked van, in with E, 100 m along the streets, a handbrake slide that
// scores and pays, nitro, out with R; then in and out again through the touch screen and with a game
// controller.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Run.h"
#include "economy/MoneyManager.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Scenario.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "player/PlayerController.h"
#include "vehicles/DriftManager.h"

using namespace sb;

namespace {

constexpr float kDt = 1.0f / 60.0f;
// The script acts from frame 280 on, once the opening at the house (4.15 s) has handed the player
// control. A scene that opens without it starts the player elsewhere, so at this frame the player is
// put where the opening leaves it, and the walk to the car is the same either way.
constexpr int kStartFrame = 270;

float Tilt(const Transform& t) { return Vector3::Angle(t.up(), Vector3::up()); }
float Flat(Vector3 v) { return std::hypot(v.x, v.z); }
float Heading(const Transform& t) { return t.eulerAngles().y; }

class GameSceneDrive : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        data = std::filesystem::temp_directory_path() / ("sb-drive-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        ASSERT_TRUE(Prefs::Open(data.string()));
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        std::ifstream file(SB_SOURCE_DIR "/tests/vehicles/GameSceneDrive.json");
        std::string error;
        scenario = InstallScenario(*engine, nlohmann::json::parse(file), "GameSceneDrive.json", trace, error);
        ASSERT_TRUE(scenario) << error;
        ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
        player = PlayerController::I;
        GameObject* car = GameObject::Find("ParkedCars/Parked3");
        ASSERT_TRUE(player && car);
        vehicle = car->GetComponent<VehicleController>();
    }
    void TearDown() override {
        if (scenario) scenario->Finish();
        engine.reset();
        Prefs::Close();
        std::filesystem::remove_all(data);
    }
    // Runs to the end of `frame`; the car's horizontal path and its worst tilt are measured on the way.
    void RunTo(int64_t frame) {
        while (Time::FrameCount() < frame) {
            const Vector3 before = vehicle->transform().position();
            engine->Tick(kDt);
            path += Flat(vehicle->transform().position() - before);
            worstTilt = std::max(worstTilt, Tilt(vehicle->transform()));
            if (Time::FrameCount() == kStartFrame) PutAtTheHouse();
        }
    }
    void PutAtTheHouse() {
        const Transform& house = GameObject::Find("Places/House")->transform();
        const Vector3 centre = house.position();
        player->transform().SetPositionAndRotation(centre, house.rotation());
        for (const char* name : {"Eye", "CameraRig"})
            GameObject::Find(name)->transform().SetPositionAndRotation(centre + Vector3{0, 0.8f, 0}, house.rotation());
    }
    // The inspected values of the trace line of `frame`.
    nlohmann::json Inspected(int64_t frame) const {
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);) {
            nlohmann::json j = nlohmann::json::parse(line);
            if (j["frame"] == frame && j.contains("inspect")) return j["inspect"];
        }
        ADD_FAILURE() << "no inspection at frame " << frame;
        return {};
    }

    std::filesystem::path data;
    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
    PlayerController* player = nullptr;
    VehicleController* vehicle = nullptr;
    float path = 0, worstTilt = 0;
};

}  // namespace

TEST_F(GameSceneDrive, APlayerDrivesDriftsAndIsPaidThenDrivesByTouchAndByPad) {
    // The frames are those of the script's entries. On foot to the van: it is offered, and E gets in.
    RunTo(607);
    ASSERT_TRUE(player->currentCar.Get() && player->currentCar->gameObject() == vehicle->gameObject()) << "the walk reaches the van";
    RunTo(622);
    ASSERT_TRUE(player->isInCar);
    RunTo(630);
    EXPECT_TRUE(DriftManager::I->inDriftCar) << "the drift button";

    // 100 m and more of street with the keys before the slide, on its wheels all the way.
    path = 0;
    RunTo(1079);
    EXPECT_GT(path, 100);
    EXPECT_GT(vehicle->speed, 70);

    // The handbrake slide: it scores while it lasts, and a second after it the drift is paid.
    float bestScore = 0;
    while (Time::FrameCount() < 1370) {
        RunTo(Time::FrameCount() + 1);
        bestScore = std::max(bestScore, DriftManager::I->driftScore);
    }
    EXPECT_GT(bestScore, 200) << "two seconds and more of sliding";
    const int dollars = static_cast<int>(std::lround(std::floor(bestScore) / 100));
    RunTo(1371);
    EXPECT_EQ(MoneyManager::I->totalMoney, dollars);
    const nlohmann::json scored = Inspected(1310), paid = Inspected(1371);
    EXPECT_FLOAT_EQ(scored["DriftManager.driftScore"].get<float>(), bestScore);
    EXPECT_EQ(scored["HUD/Driving/DriftHud/Score.text"], std::to_string(static_cast<int>(std::lround(bestScore))));
    EXPECT_NE(scored["HUD/WarningBanner/Label.text"].get<std::string>().find("DRIFT"), std::string::npos) << "the stage's name";
    EXPECT_EQ(paid["HUD/WarningBanner/Label.text"], "+" + std::to_string(dollars) + "$");
    EXPECT_EQ(paid["SceneServices.MoneyManager.totalMoney"], dollars);

    // Half a second of Left Shift with the throttle burns half a second of nitro.
    RunTo(1446);
    EXPECT_NEAR(vehicle->nitroAmount, 500 - vehicle->nitroConsumption * 0.5f, 1);

    // R: on foot, upright, at the van's door.
    RunTo(1487);
    EXPECT_FALSE(player->isInCar);
    EXPECT_LT(Tilt(player->transform()), 0.5f);
    EXPECT_LT(Vector3::Distance(player->transform().position(), vehicle->transform().position()), 3);
    EXPECT_LT(worstTilt, 12) << "the van stayed on its wheels";

    // Again through the touch screen (the get-in button, the gas with the left pad, the brake, the
    // get-out button), and with a game controller (the right trigger with the stick to the right and
    // X, the left trigger).
    struct Leg {
        const char* how;
        int64_t in, turned, stopped, out;
        float turn;  // the sign of the heading's change by `turned`: + to the right
    };
    const Leg legs[] = {
        {"touch", 1509, 1585, 1625, 1649, -1},
        {"game controller", 1667, 1745, 1785, 1807, 1},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.how);
        RunTo(leg.in);
        EXPECT_TRUE(player->isInCar);
        const Vector3 from = vehicle->transform().position();
        const float heading = Heading(vehicle->transform());
        const float nitro = vehicle->nitroAmount;
        RunTo(leg.turned);
        EXPECT_GT(Vector3::Distance(vehicle->transform().position(), from), 2) << "the gas";
        EXPECT_GT(Mathf::DeltaAngle(heading, Heading(vehicle->transform())) * leg.turn, 10) << "the steering";
        RunTo(leg.stopped);
        EXPECT_LT(vehicle->speed, 3) << "the brake";
        RunTo(leg.out);
        EXPECT_FALSE(player->isInCar);
        if (leg.turn > 0) {
            EXPECT_LT(vehicle->nitroAmount, nitro - 10) << "X burns nitro";
            EXPECT_EQ(player->globalNos, vehicle->nitroAmount) << "and the player takes the rest on foot";
        }
    }
    scenario->Finish();
    EXPECT_EQ(scenario->errorCount(), 0) << trace.str();
}
