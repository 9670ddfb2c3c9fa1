// The HUD's arrest and escape timers driven by the wanted level, as a chase runs them: 25 s of an
// officer close arrests the player (the arrest's damage, out of the car, every officer back), 25 s of
// the officers far lets the player go.
#include "hud/UiManagerVelk.h"
#include "platform/UI.h"
#include "tests/population/PoliceFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

class WantedHudTest : public PoliceTest {
protected:
    // The HUD in place of the fixture's recorder: its two timers, sliders of 0..25, and their panels.
    UiManagerVelk* Hud() {
        GameObject* g = GameObject::Create("HUD");
        g->SetActive(false);
        auto* ui = g->AddComponent<UiManagerVelk>();
        auto slider = [&](const char* name, float value) {
            auto* s = GameObject::Create(name, &g->transform())->AddComponent<Slider>();
            s->maxValue = 25;
            s->SetValue(value);
            return s;
        };
        ui->arrestTimerSlider = slider("ArrestTimer", 0);
        ui->escapeTimerSlider = slider("EscapeTimer", 25);
        ui->arrestingPanel = GameObject::Create("Arresting", &g->transform());
        ui->escapingPanel = GameObject::Create("Escaping", &g->transform());
        g->SetActive(true);
        return ui;
    }
};

}  // namespace

TEST_F(WantedHudTest, TheArrestTimerRunsOutAndTheArrestKillsThePlayerAndTakesThemOutOfTheCar) {
    Pool();
    UiManagerVelk* timers = Hud();
    // A driven car to be taken out of, once.
    struct FakeCar : public Component, public IPlayerCar {
        int outs = 0, outsWhileInCar = 0;
        Component* GetVehicleController() override { return nullptr; }
        void SetNitro(float) override {}
        void SetPlayerDriving(bool) override {}
        void OnClickCarInButton() override {}
        void OnClickCarOutButton() override {
            ++outs;
            outsWhileInCar += PlayerController::I->isInCar ? 1 : 0;
        }
    };
    auto* car = GameObject::Create("Car")->AddComponent<FakeCar>();
    GameObject* controls = GameObject::Create("DrivingControls");
    police->drivingControls = controls;
    Frames(1);
    controller->currentCar = car;
    controller->isInCar = true;
    int deaths = 0;
    health->OnDeath.AddListener([&] { ++deaths; });

    PoliceBotController* officer = Officer({5, 0, 0}, PoliceType::Pistol);
    Seconds(1);
    ASSERT_TRUE(police->isWanted);
    EXPECT_GT(timers->arrestTimerSlider->value(), 0.3f);
    Seconds(23.5f);
    EXPECT_TRUE(police->isWanted) << "under 25 s of closeness";
    Seconds(1.1f);
    EXPECT_FALSE(police->isWanted);
    EXPECT_EQ(health->Health(), 0) << "the arrest's 100 points";
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(controller->isArrested);
    EXPECT_FALSE(controller->isInCar);
    EXPECT_GE(car->outs, 1) << "the car let the player out";
    EXPECT_EQ(car->outsWhileInCar, 0) << "out of the car before the car was asked";
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_FALSE(officer->gameObject()->activeSelf());
    EXPECT_EQ(timers->arrestTimerSlider->value(), 1);
    EXPECT_EQ(timers->escapeTimerSlider->value(), 24);
}

TEST_F(WantedHudTest, TheEscapeTimerRunsDownWhileTheOfficersAreFar) {
    Pool();
    UiManagerVelk* timers = Hud();
    Frames(1);
    Officer({0, 0, 40})->agent->speed = 0;
    Seconds(0.6f);
    Chasing().front()->agent->speed = 0;
    Seconds(24);
    EXPECT_TRUE(police->isWanted);
    EXPECT_EQ(timers->arrestTimerSlider->value(), 0);
    Seconds(1);
    EXPECT_FALSE(police->isWanted) << "25 s of distance";
    EXPECT_TRUE(police->isEscaped);
    EXPECT_FALSE(controller->isArrested);
    EXPECT_EQ(health->Health(), 100);
    EXPECT_EQ(ActiveOfficers(*pool), 0);
}
