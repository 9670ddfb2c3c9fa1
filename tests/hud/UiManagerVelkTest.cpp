// The HUD controller on widgets of its own: the stars, the two timers frame by frame, the end of a
// chase and the getaway's badge, the phone's slide, the quest pop-up's texts, the fight countdown,
// the nitro offer's video and the big map's hold on the driving controls.
#include <string>
#include <vector>

#include "economy/MoneyManager.h"
#include "platform/Prefs.h"
#include "tests/hud/HudFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

// Stands in for the advert service by recording the requested keys in order. Each string_view is
// copied into a string, so the list stays valid after the call returns.
struct FakeVideos : public Component, public IRewardedVideos {
    std::vector<std::string> requests;
    void RequestRewarded(std::string_view key) override { requests.emplace_back(key); }
};

// Keeps the reported event names in order, so a test can compare the whole list and catch a second
// report as well as a missing one.
struct FakeEvents : public Component, public IProgressionEvents {
    std::vector<std::string> events;
    void SendProgressionEvent(std::string_view name) override { events.emplace_back(name); }
};

// Hands back whatever the test stored in its fields. Set them before completing the quest, whose
// pop-up texts are built from them.
struct FakeQuests : public Component, public IQuestRewards {
    int reward = 0, respect = 0;
    int CurrentQuestReward() const override { return reward; }
    int CurrentRespectPoint() const override { return respect; }
};

class UiManagerVelkTest : public HudTest {};

}  // namespace

// Makes no call on the HUD, so it checks the state left by the fixture's activation and single
// frame.
TEST_F(UiManagerVelkTest, StartsWithTheTimerPanelsTheCarButtonsAndTheBadgeAway) {
    EXPECT_FALSE(Shown(hud->arrestingPanel));
    EXPECT_FALSE(Shown(hud->escapingPanel));
    EXPECT_FALSE(Shown(hud->carButton->gameObject()));
    EXPECT_FALSE(Shown(hud->carOutButton->gameObject()));
    // The badge is hidden by a zero scale, not by deactivation, so Shown would not tell whether it
    // can be seen.
    EXPECT_EQ(hud->escaped->transform().localScale(), Vector3::zero());
}

TEST_F(UiManagerVelkTest, LightsOneStarPerLevelAndNoMoreThanItHas) {
    // One HUD goes through all the levels, so the steps down from 9 to 2 and from 2 to 0 also
    // prove that stars go out again. Level 9 is more than the five images and must light just 5.
    for (auto [level, lit] : {std::pair{0, 0}, {1, 1}, {3, 3}, {5, 5}, {9, 5}, {2, 2}, {0, 0}}) {
        hud->UpdateStarImages(level);
        EXPECT_EQ(LitStars(), lit) << level << " stars";
    }
    hud->UpdateStarImages(2);
    // LitStars only counts, so two wrong stars would satisfy it. These two checks fix which ones
    // are lit.
    EXPECT_TRUE(hud->starImages[1]->enabled());
    EXPECT_FALSE(hud->starImages[2]->enabled()) << "left to right";
}

// Each row is one frame of the chase: what the wanted level calls, then both timers and panels.
TEST_F(UiManagerVelkTest, TheTimersRunOnlyInTheirOwnFramesAndEachResetsTheOther) {
    enum class Call { Arresting, Escaping, Neither };
    struct Row {
        Call call;
        float arrest, escape;  // seconds on the sliders after the frame
        bool arrestShown, escapeShown;
    };
    const float dt = kHudDt;
    // The rows build on one another and can't be reordered: each starts from the sliders the row
    // before left. With a 0.02 s frame the arrest slider reads 0.02, 0.04, 0.04, 0.06, then 0
    // while the escape slider falls to 24.98 and 24.96. The last row brings them back to 0.02 and
    // 25.
    const Row rows[] = {
        {Call::Arresting, dt, 25, true, false},
        {Call::Arresting, 2 * dt, 25, true, false},
        {Call::Neither, 2 * dt, 25, true, false},  // the wanted level hides the panels itself
        {Call::Arresting, 3 * dt, 25, true, false},  // resumes where it stood
        {Call::Escaping, 0, 25 - dt, false, true},
        {Call::Escaping, 0, 25 - 2 * dt, false, true},
        {Call::Arresting, dt, 25, true, false},     // closeness starts the escape over
    };
    int frame = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(++frame);
        if (r.call == Call::Arresting) hud->Arresting();
        if (r.call == Call::Escaping) hud->Escaping();
        Frames(1);
        // The frame time of the frame in which the call was made.
        EXPECT_NEAR(hud->arrestTimerSlider->value(), r.arrest, 1e-4f);
        // The tolerance is far below the 0.02 s of one frame, so a frame skipped or counted twice
        // fails.
        EXPECT_NEAR(hud->escapeTimerSlider->value(), r.escape, 1e-4f);
        EXPECT_EQ(Shown(hud->arrestingPanel), r.arrestShown);
        EXPECT_EQ(Shown(hud->escapingPanel), r.escapeShown);
    }
}

TEST_F(UiManagerVelkTest, TheEndOfAChaseLeavesTheTimersASecondInAndOnlyAGetawayShowsTheBadge) {
    // Both endings run on the same HUD, the arrest first. The badge must therefore still be at
    // zero scale when the getaway's pass begins.
    for (bool arrested : {true, false}) {
        SCOPED_TRACE(arrested ? "arrested" : "escaped");
        hud->UpdateStarImages(4);
        // Thirty frames are 0.6 s of escaping, which bring the slider to about 24.4 on the first
        // pass and 23.4 on the second. The exact 24 checked below must therefore have been set by
        // Escaped, not left by the countdown.
        for (int i = 0; i < 30; ++i) {
            hud->Escaping();
            Frames(1);
        }
        hud->Escaped(arrested);
        EXPECT_EQ(LitStars(), 0);
        EXPECT_FALSE(Shown(hud->arrestingPanel));
        EXPECT_FALSE(Shown(hud->escapingPanel));
        EXPECT_EQ(hud->arrestTimerSlider->value(), 1);
        EXPECT_EQ(hud->escapeTimerSlider->value(), 24);
        // Falls between the end of the 0.3 s entrance and the start of the exit, while the badge
        // stands at full size.
        Seconds(0.4f);
        EXPECT_EQ(hud->escaped->transform().localScale().x, arrested ? 0.0f : 1.0f) << "in within 0.3 s";
        // Now 1.9 s after the call, past the 0.3 + 1.3 + 0.1 = 1.7 s the whole badge takes.
        Seconds(1.5f);
        EXPECT_EQ(hud->escaped->transform().localScale().x, 0.0f) << "out 1.3 s later, in 0.1 s";
    }
}

TEST_F(UiManagerVelkTest, AnArrestRightAfterAGetawayTakesOneSecondLess) {
    hud->Escaped(false);
    int frames = 0;
    // The cap of 2000 frames, 40 s, ends the loop if the slider never fills, and the check below
    // then fails instead of the test hanging. From 1 to 25 at 0.02 a frame takes about 1200
    // frames.
    while (hud->arrestTimerSlider->value() < 25 && frames < 2000) {
        hud->Arresting();
        Frames(1);
        ++frames;
    }
    // Two frames of slack cover the rounding that builds up over some 1200 small additions.
    EXPECT_NEAR(frames * kHudDt, 24, 2 * kHudDt) << "from the 1 the getaway left";
}

TEST_F(UiManagerVelkTest, ThePhoneSlidesUpAndDownItsOpeningIsReportedAndItOpensAfterADeath) {
    auto* events = root->AddComponent<FakeEvents>();
    HudHooks::analytics.Set(events);
    hud->OnClickPhonePanel();
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(hud->phonePanel->transform().localPosition().y, 370);
    // Compared as a whole list, so opening the phone must report exactly one event.
    EXPECT_EQ(events->events, std::vector<std::string>{"PhonePanel"});
    hud->OnClosePhonePanel();
    Seconds(0.25f);
    EXPECT_FLOAT_EQ(hud->phonePanel->transform().localPosition().y, -548);
    EXPECT_FLOAT_EQ(hud->phonePanel->transform().localPosition().x, 0) << "only the height changes";

    // The panel is closed and inactive here, so a click that only moved it would leave it unseen.
    // OnClickPhonePanel has to activate it too.
    hud->phonePanel->SetActive(false);  // as the player's death leaves it
    hud->OnClickPhonePanel();
    Seconds(0.2f);
    EXPECT_TRUE(Shown(hud->phonePanel)) << "the phone opens after a death too";
    EXPECT_FLOAT_EQ(hud->phonePanel->transform().localPosition().y, 370);
}

TEST_F(UiManagerVelkTest, ACompletedQuestShowsItsRewardAndRespectAndPutsTheQuestWidgetsAway) {
    auto* quests = root->AddComponent<FakeQuests>();
    // Two different amounts, so swapped texts would show.
    quests->reward = 250;
    quests->respect = 10;
    HudHooks::questManager.Set(quests);
    hud->SetCurrentQuest();
    EXPECT_TRUE(Shown(hud->questLocationButton));
    EXPECT_TRUE(Shown(hud->questTipPanel));
    hud->OnQuestCompleted();
    EXPECT_EQ(hud->questRewardTxt->text, "+250");
    EXPECT_EQ(hud->respectPointTxt->text, "+10 respect");
    EXPECT_FALSE(Shown(hud->questLocationButton)) << "at once, not after the pop-up";
    EXPECT_FALSE(Shown(hud->questTipPanel));
    // Long enough for the pop-up to have grown to full scale, and well inside its 2 s hold.
    Seconds(0.6f);
    EXPECT_FLOAT_EQ(hud->questCompletePanel->transform().localScale().x, 1);
    // 3.1 s after completion, which leaves time for the entrance, the hold and the exit.
    Seconds(2.5f);
    EXPECT_FLOAT_EQ(hud->questCompletePanel->transform().localScale().x, 0) << "shaken, held 2 s and gone";
}

TEST_F(UiManagerVelkTest, TheFightCountdownCountsThreeTwoOneFightOverFourSeconds) {
    hud->SetFightUi();
    EXPECT_FALSE(Shown(hud->fightClubButton));
    for (const auto& g : hud->fightClubObjects) EXPECT_FALSE(Shown(g));
    std::vector<std::string> seen;
    // Samples the text at 0, 1, 2 and 3 s, just after each change is due. The ASSERT stops the
    // test if the text goes away early.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Shown(hud->countDownText->gameObject())) << i << " s";
        seen.push_back(hud->countDownText->text);
        Seconds(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1", "FIGHT!"}));
    // The loop ends on the four-second mark, and one more frame lets the countdown pass it and
    // hide its text.
    Frames(1);
    EXPECT_FALSE(Shown(hud->countDownText->gameObject()));
    hud->ResetFightUi();
    for (const auto& g : hud->fightClubObjects) EXPECT_TRUE(Shown(g));
    EXPECT_FALSE(Shown(hud->fightEndPanel));
}

TEST_F(UiManagerVelkTest, SelfieModeAndTheRifleRewardSwitchTheirWidgets) {
    hud->SelfieModeOn();
    for (const auto& g : hud->selfieModeObjects) EXPECT_FALSE(Shown(g));
    hud->SelfieModeOff();
    for (const auto& g : hud->selfieModeObjects) EXPECT_TRUE(Shown(g));
    // The rifle's two widgets start shown and the ammunition image starts hidden, so all three
    // have to change.
    hud->RwRifle();
    EXPECT_FALSE(Shown(hud->sniperTxt));
    EXPECT_FALSE(Shown(hud->sniperImage));
    EXPECT_TRUE(Shown(hud->ammoImage));
}

TEST_F(UiManagerVelkTest, TheBigMapHidesTheDrivingControlsOnlyWhileDriving) {
    // Nobody has entered a car yet, so the request to hide is ignored. The same call after
    // IsInCar(true) takes effect.
    hud->VehicleCanvasToMap(false);
    EXPECT_TRUE(Shown(hud->vehicleControlPanel)) << "on foot it does nothing";
    hud->IsInCar(true);
    hud->VehicleCanvasToMap(false);
    EXPECT_FALSE(Shown(hud->vehicleControlPanel));
    hud->VehicleCanvasToMap(true);
    EXPECT_TRUE(Shown(hud->vehicleControlPanel));
}

TEST_F(UiManagerVelkTest, TheNitroOffersVideoIsRequestedAndAMoneyRefillWithoutACarTakesNothing) {
    auto* videos = root->AddComponent<FakeVideos>();
    HudHooks::adManager.Set(videos);
    // Switched off first, so that seeing it on afterwards proves FillNos did it.
    hud->nosButton->SetActive(false);
    // False asks for the video and true, further down, pays with money.
    hud->FillNos(false);
    EXPECT_EQ(videos->requests, std::vector<std::string>{"FillNos"});
    EXPECT_TRUE(Shown(hud->nosButton));
    EXPECT_TRUE(Shown(hud->nosPanel)) << "the refill waits for the reward";

    GameObject* services = GameObject::Create("Money");
    services->SetActive(false);
    auto* money = services->AddComponent<MoneyManager>();
    services->SetActive(true);
    // The stored total and the manager's own field are both set to 400 after activation, so they
    // agree whichever one the refill reads.
    Prefs::SetInt(MoneyManager::kTotalMoneyKey, 400);
    money->totalMoney = 400;
    hud->FillNos(true);  // no player, so no car to fill
    // The money must stay whole when there is no car to fill, and the panel must stay open with
    // it.
    EXPECT_EQ(Prefs::GetInt(MoneyManager::kTotalMoneyKey), 400);
    EXPECT_TRUE(Shown(hud->nosPanel));

    hud->GetWeaponRifleRw();
    // The earlier nitro request is still in the list, so only the last entry is compared.
    EXPECT_EQ(videos->requests.back(), "Rifle");
}
