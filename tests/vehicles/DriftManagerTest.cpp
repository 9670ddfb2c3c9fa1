// Drift scoring: drift mode on and off, the stages and their display, the points and the signed
// angle, the grace second, the timer bar's wrap, the cash-in and its rounding, the stored record,
// the camera and the wind. The car stands still with its controller off, so the tests say when and
// how it slides.
#include <cmath>
#include <string>

#include "DrivingFixture.h"
#include "platform/Tween.h"

using namespace sb;
using namespace sbtest;

namespace {

// Holds one parked car that the drift scorer watches, and plays slides by writing the car's
// isDrifting and driftAngle and then running frames. Turning the scoring on is left to the tests,
// through DriftIn or DriftModeOnOff.
class DriftTest : public DrivingWorld {
protected:
    void SetUp() override {
        DrivingWorld::SetUp();
        // The default type, Idle, gives the car a kinematic body, so physics does not move it
        // while a slide is played.
        car = Car("Car", {0, 0, 20});
        Frames(2);
        vehicle = car.vehicle;
        // Binds the scorer to the car directly, without the player getting in.
        drift->SetDrivenVehicle(vehicle);
    }
    // Sliding at `angle` (the mean rear slip, signed) for `seconds`.
    void Slide(float seconds, float angle = 0.5f) {
        // The flag stays set when Slide returns, so a second Slide lengthens the same drift; it
        // takes a Rest to let the grace second run.
        vehicle->isDrifting = true;
        vehicle->driftAngle = angle;
        // Rounded, not cut off: a quotient such as 0.3 / 0.02 can come out just under 15 in floats
        // and would lose a frame.
        Frames(static_cast<int>(std::lround(seconds / kStep)));
    }
    void Rest(float seconds) {
        vehicle->isDrifting = false;
        vehicle->driftAngle = 0;
        Frames(static_cast<int>(std::lround(seconds / kStep)));
    }
    // Reads the balance from the saved settings, not from MoneyManager's field, so a payment
    // counts here once it has been stored. A missing key reads as 0.
    int Money() const { return Prefs::GetInt(MoneyManager::kTotalMoneyKey, 0); }

    YardCar car;
    VehicleController* vehicle = nullptr;
};

TEST_F(DriftTest, DriftModeAddsTorqueAndTheDriftPresetAndTurningItOffDiscardsTheRunningDrift) {
    const float torque = vehicle->maxEngineTorque;
    // Steering that is not zero, so that the check below can show the switch clearing it.
    vehicle->steerInput = 0.7f;
    drift->DriftModeOnOff();
    EXPECT_TRUE(drift->inDriftCar);
    EXPECT_EQ(vehicle->maxEngineTorque, torque + 100);
    EXPECT_EQ(vehicle->steerInput, 0.0f);
    EXPECT_EQ(VehicleSettings::Instance().behaviourIndex, 2);
    EXPECT_EQ(drift->drifButtontTxt->text, "Drift On");
    EXPECT_TRUE(Shown(drift->thisCanvas.Get()));

    vehicle->speed = 60;
    Slide(1.5f);
    // 1.5 s at 100 + 1 + 0.5 points a second makes about 152.
    EXPECT_GT(drift->driftScore, 100.0f);
    EXPECT_NE(chaseCamera->maxFieldOfView, drift->cameraStartMaxFov);
    drift->DriftModeOnOff();
    EXPECT_FALSE(drift->inDriftCar);
    EXPECT_EQ(drift->driftScore, 0.0f) << "turned off, the drift is gone";
    EXPECT_EQ(vehicle->maxEngineTorque, torque);
    EXPECT_EQ(VehicleSettings::Instance().behaviourIndex, 0);
    EXPECT_EQ(drift->drifButtontTxt->text, "Drift Off");
    EXPECT_FALSE(Shown(drift->thisCanvas.Get()));
    EXPECT_EQ(chaseCamera->maxFieldOfView, drift->cameraStartMaxFov);
    EXPECT_EQ(chaseCamera->minFieldOfView, drift->cameraStartMinFov);
    EXPECT_EQ(drift->windEffect->emissionRate, 0.0f);
    // Well past the grace second: if the drift were still pending, its 152 points would pay 2
    // dollars here.
    Rest(3);
    EXPECT_EQ(Money(), 0) << "and never paid";
}

TEST_F(DriftTest, StagesFollowTheSlidesLengthAndShowTheirMultiplierAndName) {
    drift->DriftIn();
    drift->coefficientTxt->SetText("1x");
    Slide(1);
    EXPECT_EQ(drift->driftIndex, 0);
    EXPECT_EQ(drift->coefficientTxt->text, "1x") << "stage 0 is already on display at the start";
    // Stage 0 is named "Drift" in the fixture, so an empty banner shows that the start of a drift
    // is not announced.
    EXPECT_EQ(bannerText->text, "");

    // With no Rest between them the slides add up: 2.5 s is past stage 1's start at 2 s and short
    // of stage 2's at 4 s.
    Slide(1.5f);  // 2.5 s
    EXPECT_EQ(drift->driftIndex, 1);
    EXPECT_EQ(drift->lastDriftIndex, 1);
    EXPECT_EQ(drift->coefficientTxt->text, "2x");
    EXPECT_EQ(bannerText->text, "Good Drift");
    EXPECT_EQ(bannerText->color.b, 0.9f) << "in the banner's own colour";
    // At 2.8 s the stage is still 1, and the label's pop has had time to end. Red is the channel
    // that tells white from green.
    Slide(0.3f);
    EXPECT_EQ(drift->coefficientTxt->color.g, 1.0f);
    EXPECT_EQ(drift->coefficientTxt->color.r, 1.0f) << "green while it pops, then white";
    EXPECT_NEAR(drift->coefficientTxt->transform().localScale().x, 1.0f, 1e-4f);

    Slide(2);  // 4.8 s
    EXPECT_EQ(drift->driftIndex, 2);
    EXPECT_EQ(drift->coefficientTxt->text, "4x");
    EXPECT_EQ(bannerText->text, "Great Drift");
}

TEST_F(DriftTest, PointsGrowWithTheStageAndTheSignedAngle) {
    struct Case {
        const char* name;
        float angle;
        float perSecond;  // base 100 + stage 0's 1 + the angle
    };
    // The angle is added with its sign: 100 + 1 + 0.6 = 101.6 to the right, 100 + 1 - 0.6 = 100.4
    // to the left.
    const Case cases[] = {
        {"to the right", 0.6f, 101.6f},
        {"to the left", -0.6f, 100.4f},
        {"straight slide", 0.0f, 101.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for every case, or the score would carry over. gtest has already called
        // SetUp once and calls TearDown after the last case, hence this order.
        TearDown();
        SetUp();
        drift->DriftIn();
        Slide(1, c.angle);
        EXPECT_NEAR(drift->driftScore, c.perSecond, 0.01f);
        EXPECT_EQ(drift->driftTxt->text, std::to_string(static_cast<int>(std::lround(drift->driftScore))));
    }
}

TEST_F(DriftTest, ASlideInterruptedUnderASecondGoesOnAndOneSecondAfterTheLastTheDriftIsCashed) {
    drift->DriftIn();
    Slide(1.5f);
    Rest(0.9f);
    EXPECT_GT(drift->driftScore, 150.0f) << "a pause under a second keeps the drift";
    Slide(1);
    // The 0.9 s pause does not count as drift time: 1.5 + 1 = 2.5.
    EXPECT_NEAR(drift->driftTime, 2.5f, 1e-3f);
    // Copied now, because the cash-in sets the score back to 0.
    const float score = drift->driftScore;
    EXPECT_EQ(Money(), 0);

    // 49 frames, one short of the second; the next 5 go past it.
    Rest(0.98f);
    EXPECT_EQ(Money(), 0) << "still within the grace second";
    Rest(0.1f);
    EXPECT_EQ(Money(), DriftManager::Dollars(score));
    EXPECT_EQ(Money(), 3) << "about 253 points: 2.53 rounds to 3";
    EXPECT_EQ(bannerText->text, "+3$");
    EXPECT_EQ(bannerText->color.r, 0.0f);
    EXPECT_EQ(bannerText->color.g, 1.0f);
    EXPECT_EQ(drift->driftScore, 0.0f);
    EXPECT_EQ(drift->driftTime, 0.0f);
    EXPECT_EQ(drift->driftTxt->text, "0");
    EXPECT_EQ(drift->coefficientTxt->text, "1x");
    EXPECT_EQ(drift->coefficientImg->fillAmount, 0.0f);
    Rest(2);
    EXPECT_EQ(Money(), 3) << "cashed once";

    Slide(0.4f);  // about 40 points
    Rest(1.2f);
    EXPECT_EQ(Money(), 3) << "50 points or less pay nothing";
    EXPECT_EQ(bannerText->text, "+0$") << "and still say so";
}

TEST_F(DriftTest, ADriftWhoseLastSlidingFrameWrapsTheTimerBarIsNotCashedAndGoesOnIntoTheNext) {
    drift->DriftIn();
    vehicle->isDrifting = true;
    // Counted to measure the wrap, and capped at 1000 frames (20 s) so that a bar that fails to
    // wrap ends in the assertion below. The expected count is 500.
    int frames = 0;
    do {
        Frames(1);
        ++frames;
    } while (drift->fillAmount > 0 && frames < 1000);
    ASSERT_NEAR(frames * kStep, 10.0f, 0.05f) << "the bar turns over every 10 s of sliding";
    EXPECT_NEAR(drift->coefficientImg->fillAmount, 1.0f, 0.01f) << "it keeps its last value in the frame it wraps";
    const float score = drift->driftScore;
    Rest(3);
    EXPECT_EQ(Money(), 0) << "not cashed";
    EXPECT_EQ(drift->driftScore, score);
    Slide(0.5f);
    EXPECT_GT(drift->driftScore, score) << "the next slide goes on from it";
    Rest(1.2f);
    // Half a second at angle 0.5 adds about 50.75 points to the kept score; the comparison is in
    // whole dollars, so a point more or less rarely shows.
    EXPECT_EQ(Money(), DriftManager::Dollars(score + 0.5f * 101.5f)) << "and is paid with it";
}

TEST_F(DriftTest, DollarsAreTheHundredsOfWholePointsWithHalvesToEven) {
    struct Case {
        float score;
        int dollars;
    };
    // Fractions of a point are dropped first, then hundreds are rounded: 250 is 2.5 and goes to 2,
    // 350 is 3.5 and goes to 4, 251 is 2.51 and goes to 3. Negative scores pay 0, and 3e9 is more
    // points than a 32-bit int holds though its dollars fit.
    const Case cases[] = {
        {1234.9f, 12}, {250, 2}, {350, 4}, {249.99f, 2}, {251, 3}, {149.99f, 1}, {150, 2},
        {50, 0}, {49.5f, 0}, {0, 0}, {-800, 0}, {3e9f, 30000000},
    };
    for (const Case& c : cases) EXPECT_EQ(DriftManager::Dollars(c.score), c.dollars) << c.score;
}

TEST_F(DriftTest, TheRecordIsStoredWhileTheDriftRunsAndOnlyWhenBeaten) {
    TearDown();
    // Stored between TearDown, which deletes the saved settings, and SetUp, which builds the
    // scorer that reads them.
    Prefs::SetFloat(DriftManager::kRecordKey, 150);
    SetUp();  // the scene starts with a record of 150
    EXPECT_EQ(drift->recordDriftScore, 150.0f);
    EXPECT_EQ(drift->recordDriftScoreTxt->text, "Highest Score :150");

    drift->DriftIn();
    Slide(1);
    EXPECT_EQ(Prefs::GetFloat(DriftManager::kRecordKey), 150.0f) << "101 points do not beat it";
    Slide(1);
    EXPECT_EQ(Prefs::GetFloat(DriftManager::kRecordKey), drift->driftScore) << "beaten while sliding, stored at once";
    EXPECT_EQ(drift->recordDriftScore, drift->driftScore);
    EXPECT_EQ(drift->recordDriftScoreTxt->text, "Highest Score :" + std::to_string(std::lround(drift->driftScore)));
}

TEST_F(DriftTest, AStoredRecordThatIsNoScoreIsSaidAndNotUsed) {
    struct Case {
        const char* name;
        void (*store)();
        const char* said;
    };
    const Case cases[] = {
        {"a whole number", [] { Prefs::SetInt(DriftManager::kRecordKey, 300); }, "the whole number 300"},
        {"not a number", [] { Prefs::SetFloat(DriftManager::kRecordKey, std::nanf("")); }, "nan"},
        {"negative", [] { Prefs::SetFloat(DriftManager::kRecordKey, -5); }, "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        c.store();
        std::string logged;
        // The sink must be in place before SetUp, as the warning comes while the world is built.
        // It is removed straight after because it captures `logged`, which dies with this pass of
        // the loop.
        const int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
            if (level == LogLevel::Warning) logged += std::string(line) + "\n";
        });
        SetUp();
        Log::RemoveSink(sink);
        EXPECT_NE(logged.find("RecordDriftScore holds " + std::string(c.said)), std::string::npos) << logged;
        EXPECT_EQ(drift->recordDriftScore, 0.0f);
        drift->DriftIn();
        Slide(0.5f);
        // With the bad record taken as 0, about 51 points are enough to beat it.
        EXPECT_EQ(Prefs::GetFloat(DriftManager::kRecordKey), drift->driftScore) << "the first drift's score replaces it";
    }
}

TEST_F(DriftTest, TheCameraWidensWithTheDriftAngleAndTheWindStreamsAtSpeed) {
    drift->DriftIn();
    drift->SetEffectOn(true);  // the player is at the car
    const float startMin = drift->cameraStartMinFov, startMax = drift->cameraStartMaxFov;
    ASSERT_EQ(startMin, chaseCamera->minFieldOfView);
    vehicle->speed = 3;
    // A marker value: still finding 7 afterwards shows that the slow car's wind was not written.
    drift->windEffect->emissionRate = 7;
    Slide(0.1f, -0.5f);
    // The size of the angle counts, not its sign: at -0.5 the view is halfway from its starting
    // value to the scorer's limit, 70 for the minimum and 100 for the maximum.
    EXPECT_FLOAT_EQ(chaseCamera->minFieldOfView, startMin - (startMin - 70) * 0.5f);
    EXPECT_FLOAT_EQ(chaseCamera->maxFieldOfView, startMax - (startMax - 100) * 0.5f);
    EXPECT_EQ(drift->windEffect->emissionRate, 7.0f) << "at 5 km/h or less the wind is left as it is";

    vehicle->speed = 40;
    Slide(0.1f, -0.5f);
    EXPECT_EQ(drift->windEffect->emissionRate, 40.0f);
    EXPECT_TRUE(Near(drift->windEffect->transform().localPosition(), {0, 0, 15}, 1e-5f));
    drift->SetEffectOn(false);
    // Double the last speed, so a wind still following the car would read 80 instead of 40.
    vehicle->speed = 80;
    Slide(0.1f);
    EXPECT_EQ(drift->windEffect->emissionRate, 40.0f) << "away from the car the wind is not touched";
}

}  // namespace
