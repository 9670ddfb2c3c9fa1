// The nitro step of the driven car: when it burns and how fast, the HUD's slider and buttons, the
// nitro and blow-off sounds, and the refill for money.
#include "DrivingFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

class NitroTest : public DrivingWorld {
protected:
    void SetUp() override {
        DrivingWorld::SetUp();
        car = Car("Car", {0, 0, 20});
        // An idle car's Start overwrites nitroAmount with the player's globalNos, so it has to run
        // before a test sets an amount of its own.
        Frames(2);
        vehicle = car.vehicle;
    }
    YardCar car;
    VehicleController* vehicle = nullptr;
};

TEST_F(NitroTest, ItBurnsWhileBoostAndThrottleAreDownAndMoreThanFiveIsLeft) {
    struct Case {
        const char* name;
        float amount, boost, throttle;
        bool burns;
        bool offersRefill;
    };
    // An input of exactly 0.8 is enough to burn, but the amount must be above 5. The refill is
    // offered at 5 or less even when no boost is asked for, as the last row shows.
    const Case cases[] = {
        {"a full tank, both at 0.8", 500, 0.8f, 0.8f, true, false},
        {"just above 5", 5.01f, 1, 1, true, false},
        {"exactly 5", 5, 1, 1, false, true},
        {"empty", 0, 1, 1, false, true},
        {"boost short of 0.8", 300, 0.79f, 1, false, false},
        {"throttle short of 0.8", 300, 1, 0.79f, false, false},
        {"5 left, no boost asked for", 5, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hud->fillNoSButton->SetActive(false);
        hud->nosButton->SetActive(true);
        // No burning row ends at 0.25 (125 of 500), so finding it afterwards shows that the step
        // left the slider alone.
        hud->nosSlider->SetValue(0.25f);
        vehicle->nitroAmount = c.amount;
        vehicle->nitroConsumption = 40;
        vehicle->boostInput = c.boost;
        vehicle->throttleInput = c.throttle;
        nitro->NitroStep(*vehicle, 0.02f);
        // A step of 0.02 s burns 0.8: 500 becomes 499.2 and the slider reads 0.9984.
        EXPECT_FLOAT_EQ(vehicle->nitroAmount, c.burns ? std::max(c.amount - 0.8f, 0.0f) : c.amount) << "40 a second";
        EXPECT_FLOAT_EQ(hud->nosSlider->value(), c.burns ? vehicle->nitroAmount / 500 : 0.25f);
        EXPECT_EQ(nitro->nitroSound->isPlaying(), c.burns);
        EXPECT_EQ(Shown(hud->fillNoSButton.Get()), c.offersRefill);
        EXPECT_EQ(Shown(hud->nosButton.Get()), !c.offersRefill);
        // Silence for the next row, so that a sound from this one cannot pass for its burn.
        nitro->nitroSound->Stop();
    }
}

TEST_F(NitroTest, ABurnThatStopsBlowsOffOnceAndTheTankNeverRefillsByItself) {
    vehicle->boostInput = vehicle->throttleInput = 1;
    vehicle->nitroAmount = 100;
    // Ten steps take 8 of the 100, leaving the tank far above 5, so only the released boost can
    // end the burn.
    for (int i = 0; i < 10; ++i) nitro->NitroStep(*vehicle, 0.02f);
    EXPECT_TRUE(nitro->nitroSound->isPlaying());
    EXPECT_FALSE(nitro->blowOffSound->isPlaying());
    vehicle->boostInput = 0;
    nitro->NitroStep(*vehicle, 0.02f);
    EXPECT_FALSE(nitro->nitroSound->isPlaying());
    EXPECT_TRUE(nitro->blowOffSound->isPlaying()) << "the hiss when the burn stops";
    // Stopped by hand, so a hiss found after the next 100 steps must have been started again.
    nitro->blowOffSound->Stop();
    const float left = vehicle->nitroAmount;
    for (int i = 0; i < 100; ++i) nitro->NitroStep(*vehicle, 0.02f);
    EXPECT_FALSE(nitro->blowOffSound->isPlaying()) << "once";
    EXPECT_EQ(vehicle->nitroAmount, left) << "no regeneration";
}

TEST_F(NitroTest, TheRefillCostsOneHundredAndFiftyAndFillsTheCurrentCar) {
    StandAt({-2, 0, 20});
    GetIn();
    struct Case {
        int money;
        bool fills;
    };
    for (const Case& c : {Case{149, false}, Case{150, true}}) {
        SCOPED_TRACE(c.money);
        Prefs::SetInt(MoneyManager::kTotalMoneyKey, c.money);
        money->UpdateUI();
        // The HUD is set as a nearly empty tank leaves it: a refused refill must change none of
        // it, a paid one must flip it all.
        vehicle->nitroAmount = 3;
        hud->fillNoSButton->SetActive(true);
        hud->nosButton->SetActive(false);
        hud->nosSlider->SetValue(0);
        bannerText->SetText("");
        hud->FillNos(true);
        EXPECT_EQ(Prefs::GetInt(MoneyManager::kTotalMoneyKey), c.fills ? 0 : c.money);
        EXPECT_EQ(vehicle->nitroAmount, c.fills ? 500.0f : 3.0f);
        EXPECT_EQ(hud->nosSlider->value(), c.fills ? 1.0f : 0.0f);
        EXPECT_EQ(Shown(hud->fillNoSButton.Get()), !c.fills);
        EXPECT_EQ(Shown(hud->nosButton.Get()), c.fills);
        EXPECT_EQ(bannerText->text, c.fills ? "" : "You can fill your NoS by watching ads");
    }
}

}  // namespace
