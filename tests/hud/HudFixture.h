// A headless engine with every game type registered, and a HUD controller wired to a small set of
// widgets of its own: five star images, the two timer panels with sliders of 0..25, the badges, the
// phone, the quest and fight-club widgets, the nitro widgets and the rifle offer's artwork.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "hud/HudHooks.h"
#include "hud/UiManagerVelk.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/UI.h"

namespace sbtest {

// One tick's length, 0.02 s, so 50 frames make a second. Expected slider values in the tests are
// counted in multiples of it.
inline constexpr float kHudDt = 1.0f / 50.0f;

// Each test gets a fresh engine and HUD. SetUp wires the widgets and runs one frame, and the test
// then calls the controller's methods directly and steps time with Frames or Seconds.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterAllTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_SOURCE_DIR "/assets", 1});
        // Headless, so no window is needed and time passes only through Tick.
        sb::InstallPlatformModules(*engine, {.headless = true});
        root = sb::GameObject::Create("HUD");
        root->AddComponent<sb::Canvas>()->referenceResolution = {1920, 1080};
        // The root stays inactive while the widgets are made and assigned, so the controller is
        // switched on only once its fields are filled.
        root->SetActive(false);
        hud = root->AddComponent<sb::UiManagerVelk>();
        for (int i = 0; i < 5; ++i) hud->starImages.emplace_back(Widget("Star")->AddComponent<sb::Image>());
        hud->arrestingPanel = Widget("Arresting");
        hud->escapingPanel = Widget("Escaping");
        hud->arrestTimerSlider = TimerSlider("ArrestTimer", 0);
        hud->escapeTimerSlider = TimerSlider("EscapeTimer", 25);
        hud->escaped = Widget("Escaped");
        hud->carButton = Widget("CarButton")->AddComponent<sb::Button>();
        hud->carOutButton = Widget("CarOutButton")->AddComponent<sb::Button>();
        hud->phonePanel = Widget("PhonePanel");
        // Starts at the closed height with x at 0, which the slide must leave unchanged.
        hud->phonePanel->transform().SetLocalPosition({0, sb::UiManagerVelk::kPhoneClosedY, 0});
        hud->vehicleControlPanel = Widget("Driving");
        hud->questCompletePanel = Widget("QuestComplete");
        hud->questCompletePanel->transform().SetLocalScale(sb::Vector3::zero());
        hud->questRewardTxt = Widget("Reward")->AddComponent<sb::Text>();
        hud->respectPointTxt = Widget("Respect")->AddComponent<sb::Text>();
        hud->questLocationButton = Widget("QuestLocation");
        hud->questTipPanel = Widget("QuestTip");
        hud->fightClubButton = Widget("FightButton");
        hud->countDownText = Widget("CountDown")->AddComponent<sb::Text>();
        hud->countDownText->gameObject()->SetActive(false);
        hud->fightClubObjects = {Widget("FightHidden1"), Widget("FightHidden2")};
        hud->fightEndPanel = Widget("FightEnd");
        hud->selfieModeObjects = {Widget("SelfieHidden1"), Widget("SelfieHidden2")};
        hud->nosSlider = Widget("NosSlider")->AddComponent<sb::Slider>();
        hud->nosButton = Widget("NosButton");
        hud->fillNoSButton = Widget("FillNos");
        hud->nosPanel = Widget("NosPanel");
        hud->sniperTxt = Widget("SniperTxt");
        hud->sniperImage = Widget("SniperImage");
        hud->ammoImage = Widget("AmmoImage");
        // Off from the start, so that a test can see the rifle reward switch it on.
        hud->ammoImage->SetActive(false);
        root->SetActive(true);
        // One frame lets the controller settle its starting state, which the first test reads
        // without ticking again.
        Frames(1);
    }
    void TearDown() override {
        engine.reset();
        // The hooks are static and outlive the engine. Left set, they would carry a component of
        // this test's scene into the next test.
        sb::HudHooks::adManager = {};
        sb::HudHooks::analytics = {};
        sb::HudHooks::questManager = {};
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kHudDt);
    }
    // Rounds to the nearest frame: 0.4 s gives 20. Without the added half, a quotient just under a
    // whole number would lose a frame.
    void Seconds(float s) { Frames(static_cast<int>(s / kHudDt + 0.5f)); }
    sb::GameObject* Widget(const char* name) {
        sb::GameObject* g = sb::GameObject::Create(name, &root->transform());
        g->AddComponent<sb::RectTransform>();
        return g;
    }
    sb::Slider* TimerSlider(const char* name, float value) {
        auto* s = Widget(name)->AddComponent<sb::Slider>();
        // The range comes before the value, so 25 is already within it when set.
        s->maxValue = 25;
        s->SetValue(value);
        return s;
    }
    int LitStars() const {
        int n = 0;
        for (const auto& star : hud->starImages) n += star->enabled() ? 1 : 0;
        return n;
    }
    // Reads the object's own switch and ignores its parents'. Null counts as not shown.
    static bool Shown(const sb::GameObject* g) { return g && g->activeSelf(); }
    static bool Shown(const sb::Ref<sb::GameObject>& g) { return Shown(g.Get()); }

    std::unique_ptr<sb::Engine> engine;
    sb::GameObject* root = nullptr;
    sb::UiManagerVelk* hud = nullptr;
};

}  // namespace sbtest
