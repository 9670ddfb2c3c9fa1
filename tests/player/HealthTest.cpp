// The player's health, death and respawn: the clamp, the death path (every death an arrest, exactly
// once, in its order), fall damage round its threshold, the health bar, the flash and the death
// screen, and the two cut-scenes: the opening at the house and the walk-out at the police station.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Presentation.h"
#include "platform/UI.h"
#include "player/CameraLook.h"
#include "player/DamageManager.h"
#include "player/HealthBar.h"
#include "player/HealthManager.h"
#include "player/PlayerDamageScreenGFX.h"
#include "player/PlayerDeathUI.h"
#include "player/PlayerHooks.h"
#include "player/PlayerRespawn.h"
#include "player/SetCameraReferencePosition.h"
#include "player/UIButton.h"
#include "PlayerFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

// Every call the death path and the respawns make into the parts built later, in order.
std::vector<std::string> calls;

// Calling back into the same health while its death is still being handled is the point of this
// fake: if the death path were not guarded against re-entry, the nested 100 points would record a
// second arrest. The health pointer is empty until SetUp links it, after the player exists, hence
// the null check.
class FakePolice : public Component, public IPoliceArrest {
public:
    Ref<HealthManager> health;  // the arrest's own 100 points, as the police deal them
    void Arrested() override {
        calls.push_back("Arrested");
        if (health) health->Damage(100);
    }
};
class FakeRadio : public Component, public IRadio {
public:
    void RadioOff() override { calls.push_back("RadioOff"); }
};
class FakeDrift : public Component, public IDriftOut {
public:
    void DriftOut() override { calls.push_back("DriftOut"); }
};
class FakeNotices : public Component, public INotifications {
public:
    std::vector<std::string> shown;
    // A distinctive non-zero point, so a caller that passes a default vector instead of asking for
    // this position fails the check in ShowText. That check runs inside the fake, so it guards
    // each test that causes a notice, not just those that look at the texts.
    Vector3 textPosition() const override { return {3, 4, 0}; }
    void ShowText(std::string_view text, Vector3 position, float, float, float, float xAmount) override {
        EXPECT_EQ(position, textPosition()) << "a notice starts where the last one ended";
        EXPECT_EQ(xAmount, 50);
        shown.emplace_back(text);
    }
};
class FakeQuests : public Component, public IQuestRespawn {
public:
    bool isOn = false;
    int deactivated = 0;
    bool questModeOn() const override { return isOn; }
    void DeactivateCurrentQuest() override { ++deactivated; }
};
// Only the two phone getters write to the shared call list. The other getters and the car methods
// stay silent, so the list can be compared whole without entries that have nothing to do with the
// order of the death path.
class FakeHud : public Component, public IRespawnHud {
public:
    Ref<GameObject> panel, phone, game, danceOnButton, danceOffButton;
    Ref<Button> selfie;
    // Starts true so that a test can see the respawn write false; with false as the start value
    // the check would pass even if nothing were written.
    bool inCar = true;
    int carOuts = 0;
    GameObject* GetPhonePanel() override {
        calls.push_back("phonePanel");
        return panel.Get();
    }
    GameObject* GetPhoneButton() override {
        calls.push_back("phoneButton");
        return phone.Get();
    }
    GameObject* GetGameUi() override { return game.Get(); }
    GameObject* GetDanceOn() override { return danceOnButton.Get(); }
    GameObject* GetDanceOff() override { return danceOffButton.Get(); }
    Button* GetSelfieButton() override { return selfie.Get(); }
    void SetInCar(bool value) override { inCar = value; }
    void OnPlayerCarOut() override { ++carOuts; }
};

// The player with its health, fall damage and respawn on flat ground; the camera rig and its eye
// point; the house and the police station's respawn point; the HUD's health bar, flash and death
// screen; and the hooks, each a fake that records.
class HealthWorld : public PlayerWorld {
protected:
    // Builds its own engine rather than calling the base SetUp, because it needs the real asset
    // folder. The order matters: the hub, the ground, the fakes and the hooks exist before the
    // player, so the opening, which begins with the first frame, already finds them.
    void SetUp() override {
        calls.clear();
        RegisterPlayerTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 7});
        InstallPlatformModules(*engine, {.headless = true});
        GameObject* hubObject = GameObject::Create("InputManager");
        hubObject->tag = "InputManager";
        hub = hubObject->AddComponent<InputManager>();
        hub->toggleInventoryUI.AddListener([this] { ++inventoryToggles; });
        Ground();

        GameObject* services = GameObject::Create("Services");
        police = services->AddComponent<FakePolice>();
        radio = services->AddComponent<FakeRadio>();
        drift = services->AddComponent<FakeDrift>();
        notices = services->AddComponent<FakeNotices>();
        quests = services->AddComponent<FakeQuests>();
        hud = services->AddComponent<FakeHud>();
        for (auto* o : {&hud->panel, &hud->phone, &hud->game, &hud->danceOnButton, &hud->danceOffButton})
            *o = GameObject::Create("HudPart");
        // The phone button starts hidden and the parts around it visible, so that a death has a
        // change to make here which a test can observe.
        hud->phone->SetActive(false);
        hud->selfie = GameObject::Create("SelfieButton")->AddComponent<Button>();
        // The lambda reads p when the button is clicked, not now. At this point p is still empty;
        // MakePlayer fills it further down, before anything can click.
        hud->selfie->onClick.AddListener([this] { p.controller->SelfieModeOff(); });
        // The hooks are static and outlive the fixture, so whatever is set here must be emptied
        // again in TearDown.
        PlayerHooks::policeManager.Set(police);
        PlayerHooks::radio.Set(radio);
        PlayerHooks::driftOut.Set(drift);
        PlayerHooks::notifications.Set(notices);
        PlayerHooks::questManager.Set(quests);
        PlayerHooks::respawnHud.Set(hud);

        // House, station and ordinary point differ in position, and house and station also in yaw
        // (90 and 180 degrees), so a position or rotation check tells which of them a respawn
        // used. They share the height of 1.1 at which the player is created.
        house = GameObject::Create("House");
        house->transform().SetPositionAndRotation({10, 1.1f, 0}, Quaternion::Euler(0, 90, 0));
        station = GameObject::Create("Station");
        station->transform().SetPositionAndRotation({-10, 1.1f, 5}, Quaternion::Euler(0, 180, 0));
        ordinary = GameObject::Create("Ordinary");
        ordinary->transform().SetPosition({0, 1.1f, -8});

        // The chain is rig, head bob, camera, item rig. The cut-scenes place the rig in the world
        // and move the camera locally under it, which is why the tests check the rig's world
        // position and the camera's local position separately.
        rig = GameObject::Create("CameraRig");
        GameObject* headbob = GameObject::Create("Headbob", &rig->transform());
        GameObject* cam = GameObject::Create("Main Camera", &headbob->transform());
        cam->tag = "MainCamera";
        camera = cam->AddComponent<Camera>();
        look = cam->AddComponent<CameraLook>();
        fpsChar = GameObject::Create("ItemRig", &cam->transform());
        eye = GameObject::Create("Eye");

        std::vector<LoadIssue> issues;
        auto* bodyController = engine->assets().Load<AnimatorController>("animation/PlayerBody.json", issues);
        // A fatal failure here leaves SetUp at once and the test body is skipped, so no test runs
        // with a body that lacks its animations. TearDown still runs and empties the hooks.
        ASSERT_TRUE(issues.empty());
        // Inside the callback the player is reachable only as q: p is assigned when MakePlayer
        // returns. The components are added and wired here so that they are complete before the
        // first frame.
        p = MakePlayer({0, 1.1f, 0}, [&](Player& q) {
            body = GameObject::Create("Body", &q.object->transform());
            body->SetActive(false);
            // This local position is the body's rest pose. The cut-scenes move the body away from
            // it, and several tests compare against the same numbers to prove that it was put
            // back.
            body->transform().SetLocalPosition({0, -1, 0});
            bodyAnimator = body->AddComponent<Animator>();
            bodyAnimator->runtimeAnimatorController = bodyController;
            q.controller->mainChar = body;
            q.controller->mainCharAnimator = bodyAnimator;
            q.controller->fpsChar = fpsChar;
            q.object->AddComponent<SetCameraReferencePosition>()->cameraReference = eye;
            health = q.object->AddComponent<HealthManager>();
            health->maxHealth = 100;
            fall = q.object->AddComponent<DamageManager>();
            // With 100 points to start from, one harmful fall leaves 70, and the threshold of 5 is
            // the edge which the fall tests probe from both sides.
            fall->fallDamage = 30;
            fall->fallDamageHeightThreshold = 5;
            respawn = q.object->AddComponent<PlayerRespawn>();
            respawn->house = house;
            respawn->respawnPosition = ordinary;
            respawn->policeStationPos = station;
            respawn->camera = camera;
            // Both camera parents are the same rig here, so the rig that a cut-scene moves is also
            // the one that follows the player's eye afterwards.
            respawn->cameraParentMain = rig;
            respawn->playerCameraParent = rig;
            respawn->mainChar = body;
            // The angles add up to the station's own direction: station 180, player -90 and body
            // 90 give 180 again. The body thus faces out of the station while the player's x axis
            // points the same way, which lets the walk be a plain move along local x.
            respawn->policePlayerYaw = -90;
            respawn->policeRigPosition = {0, 0.8f, 0};
            respawn->policeRigRotation = {0, 0, 0};
            respawn->policeBodyPosition = {-4, -1, 0};
            respawn->policeBodyRotation = {0, 90, 0};
            // The walk runs along x from -4 to 0.3, a distance of 4.3. The respawn test relies on
            // this when it expects more than 2 units of progress after two seconds.
            respawn->policeBodyWalkToX = 0.3f;
        });
        // Can be linked only now, since the health was created inside the callback above.
        police->health = health;
        MakeHud();
    }
    // The base tears down first, while the hooks are still set. They are emptied afterwards so
    // that the next test cannot reach this test's fakes through the static hooks.
    void TearDown() override {
        PlayerWorld::TearDown();
        PlayerHooks::policeManager = {};
        PlayerHooks::radio = {};
        PlayerHooks::driftOut = {};
        PlayerHooks::notifications = {};
        PlayerHooks::questManager = {};
        PlayerHooks::respawnHud = {};
    }
    // Both halves of the HUD are assembled while inactive and switched on last, so that HealthBar
    // and PlayerDeathUI start with their counter and button already assigned.
    void MakeHud() {
        GameObject* canvas = GameObject::Create("HUD");
        canvas->AddComponent<Canvas>();
        GameObject* bar = GameObject::Create("HealthBar", &canvas->transform());
        bar->SetActive(false);
        bar->AddComponent<RectTransform>();
        slider = bar->AddComponent<Slider>();
        healthBar = bar->AddComponent<HealthBar>();
        counter = GameObject::Create("Counter", &bar->transform())->AddComponent<Text>();
        healthBar->healthcoutner = counter;
        bar->SetActive(true);

        GameObject* deathUi = GameObject::Create("DeathUI", &canvas->transform());
        deathUi->SetActive(false);
        deathScreen = GameObject::Create("Screen", &deathUi->transform());
        // The screen stays hidden when its parent is switched on below. PlayerDeathUI sits on the
        // parent for that reason: it remains active and can react to a death while the screen
        // itself is off.
        deathScreen->SetActive(false);
        GameObject* button = GameObject::Create("RespawnButton", &deathScreen->transform());
        button->AddComponent<RectTransform>();
        respawnButton = button->AddComponent<UIButton>();
        deathUi->AddComponent<PlayerDeathUI>()->respawnButton = respawnButton;
        deathUi->SetActive(true);
    }
    // Past the opening: the player in control at the house.
    void SkipOpening() { Frames(static_cast<int>(PlayerRespawn::kSpawnDelay / 0.02f) + 2); }
    // Takes exactly the health that is left, so it kills from any value a test has reached, 100 or
    // 60 alike. The frame afterwards lets the components update before the test looks at them.
    void Die() {
        health->Damage(health->Health());
        Frames(1);
    }
    // Press and release come without a frame between them or after them, so the tests that check
    // right after this call require the respawn to happen within the click itself.
    void PressRespawn() {
        respawnButton->OnPointerDown();
        respawnButton->OnPointerUp();
    }
    // Seven conditions joined by and: true means that control is fully back, while false means
    // merely that at least one part is missing. Tests that care which part is off during a
    // cut-scene check it by itself.
    bool InControl() const {
        return p.capsule->enabled() && look->enabled() && fpsChar->activeSelf() && !body->activeSelf() &&
               p.walk->mechanicEnabled && p.jumping->mechanicEnabled && p.crouching->mechanicEnabled;
    }

    Player p;
    // Plain pointers to objects that belong to the engine; the fixture deletes none of them. A new
    // fixture is built for each test, so they start out null and the counter at zero.
    HealthManager* health = nullptr;
    DamageManager* fall = nullptr;
    PlayerRespawn* respawn = nullptr;
    GameObject *house = nullptr, *station = nullptr, *ordinary = nullptr, *rig = nullptr, *eye = nullptr;
    GameObject *fpsChar = nullptr, *body = nullptr, *deathScreen = nullptr;
    Animator* bodyAnimator = nullptr;
    Camera* camera = nullptr;
    CameraLook* look = nullptr;
    Slider* slider = nullptr;
    HealthBar* healthBar = nullptr;
    Text* counter = nullptr;
    UIButton* respawnButton = nullptr;
    FakePolice* police = nullptr;
    FakeRadio* radio = nullptr;
    FakeDrift* drift = nullptr;
    FakeNotices* notices = nullptr;
    FakeQuests* quests = nullptr;
    FakeHud* hud = nullptr;
    // Counts the hub's inventory event, which the death screen raises to free the cursor and again
    // to lock it: 1 after a death, 2 after the respawn button.
    int inventoryToggles = 0;
};

// ---- Health ----

TEST_F(HealthWorld, DamageLowersAndHealsWithinTheMaximumAndTheFourthHitKillsOnce) {
    SkipOpening();
    int damages = 0, deaths = 0, controllerDeaths = 0, restores = 0;
    health->OnDamage.AddListener([&] { ++damages; });
    health->OnDeath.AddListener([&] { ++deaths; });
    p.controller->OnDeath.AddListener([&] { ++controllerDeaths; });
    health->OnRestore.AddListener([&] { ++restores; });

    struct Step {
        int amount;
        int health;  // after it
    };
    // Negative amounts heal. From 100 the values run 70, 90, then 110 held at 100, then 70, 40,
    // 10, and finally -20 held at 0, so both ends of the clamp are crossed.
    const Step steps[] = {{30, 70}, {-20, 90}, {-20, 100}, {30, 70}, {30, 40}, {30, 10}, {30, 0}};
    for (const Step& s : steps) {
        health->Damage(s.amount);
        EXPECT_EQ(health->Health(), s.health) << "after " << s.amount;
    }
    // Seven steps give seven events, the two healing steps included: OnDamage is raised for a
    // change in either direction.
    EXPECT_EQ(damages, 7);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(controllerDeaths, 1) << "the controller's death is the same one";

    health->Damage(30);
    health->Damage(-50);
    EXPECT_EQ(health->Health(), 0) << "a dead body takes neither damage nor healing";
    EXPECT_EQ(damages, 7);
    EXPECT_EQ(deaths, 1);

    // Restoring is what brings a dead body back, where healing by negative damage had no effect.
    // It also arms the death event again, as the second death below shows.
    health->RestoreHealth();
    EXPECT_EQ(health->Health(), 100);
    EXPECT_EQ(restores, 1);
    // Computed plainly in int, 100 minus the smallest int would overflow, so this input catches a
    // subtraction done before the range is widened or checked.
    health->Damage(std::numeric_limits<int>::min());
    EXPECT_EQ(health->Health(), 100) << "the most negative damage heals to the maximum, without wrapping";
    health->Damage(std::numeric_limits<int>::max());
    EXPECT_EQ(health->Health(), 0);
    EXPECT_EQ(deaths, 2);
}

TEST_F(HealthWorld, TheHealthPropertyClampsAndANegativeMaximumMeansNoHealth) {
    // The first row names std::pair and thereby fixes the element type for the braced rows after
    // it. The 55 comes right after a 0, so setting the property must be able to raise the health
    // from zero.
    for (auto [set, expected] : {std::pair{-5, 0}, {0, 0}, {55, 55}, {100, 100}, {150, 100}}) {
        health->SetHealth(set);
        EXPECT_EQ(health->Health(), expected) << set;
    }
    GameObject* other = GameObject::Create("Dummy");
    // Kept inactive until maxHealth is assigned, so that the component starts with the negative
    // maximum and not with its default.
    other->SetActive(false);
    auto* dummy = other->AddComponent<HealthManager>();
    dummy->maxHealth = -10;
    other->SetActive(true);
    EXPECT_EQ(dummy->Health(), 0);
    dummy->SetHealth(5);
    EXPECT_EQ(dummy->Health(), 0);
}

// ---- The death path ----

TEST_F(HealthWorld, EveryDeathIsAnArrestRunInOrderWithTheDeathLast) {
    SkipOpening();
    p.controller->OnDeath.AddListener([] { calls.push_back("OnDeath"); });
    hud->panel->SetActive(true);
    // Emptied after the setup steps, so the list holds just what the following hit causes. The
    // OnDeath listener writes into the same list, which is how its place at the end can be
    // checked.
    calls.clear();
    health->Damage(100);
    // The police's own 100 points, dealt inside the arrest, find the player dead already.
    const std::vector<std::string> expected{"Arrested", "RadioOff", "DriftOut", "phonePanel", "phoneButton", "OnDeath"};
    // Comparing the whole list catches a missing call, a swapped pair and a repeated one. A second
    // death from the nested damage would show up as another Arrested.
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(p.controller->isArrested);
    EXPECT_FALSE(hud->panel->activeSelf());
    EXPECT_TRUE(hud->phone->activeSelf());
    EXPECT_FALSE(p.walk->mechanicEnabled);
    EXPECT_FALSE(p.jumping->mechanicEnabled);
    EXPECT_FALSE(p.crouching->mechanicEnabled);
}

TEST_F(HealthWorld, EveryDeathIsAnArrestEvenWithNoPoliceInTheScene) {
    SkipOpening();
    // Emptied only after the opening, so that the death alone runs without them. The arrested flag
    // must then come from the player's own code, not from the police.
    PlayerHooks::policeManager = {};
    PlayerHooks::radio = {};
    PlayerHooks::driftOut = {};
    PlayerHooks::respawnHud = {};
    Die();
    EXPECT_TRUE(p.controller->isArrested);
    EXPECT_TRUE(deathScreen->activeSelf());
}

TEST_F(HealthWorld, AnotherBodysHealthReachingZeroDoesNotArrestThePlayer) {
    SkipOpening();
    GameObject* enemy = GameObject::Create("TrainingEnemy");
    // The maximum is left at its default, and 1000 points must exceed it for the single death
    // counted below.
    auto* dummy = enemy->AddComponent<HealthManager>();
    int deaths = 0;
    dummy->OnDeath.AddListener([&] { ++deaths; });
    calls.clear();
    dummy->Damage(1000);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(calls.empty()) << "no arrest, radio, drift or phone for a dummy";
    EXPECT_FALSE(p.controller->isArrested);
    EXPECT_TRUE(p.walk->mechanicEnabled);
    EXPECT_FALSE(deathScreen->activeSelf());
}

// ---- Fall damage ----

TEST_F(HealthWorld, AFallHurtsFromItsThresholdUp) {
    SkipOpening();
    struct Case {
        float height;
        int health;  // after the fall, from 100
    };
    // The threshold itself already hurts: 4.99 costs nothing and 5 costs 30. The fall of 40 shows
    // that the cost is flat and does not grow with the height.
    const Case cases[] = {{0, 100}, {4, 100}, {4.99f, 100}, {5, 70}, {5.01f, 70}, {40, 70}};
    for (const Case& c : cases) {
        // Without this the last three falls would add up to 70, 40 and 10 instead of being
        // measured from 100 each time.
        health->RestoreHealth();
        p.collisions->onFall.Invoke(c.height);
        EXPECT_EQ(health->Health(), c.health) << "a fall of " << c.height << " m";
    }
}

TEST_F(HealthWorld, WalkingOffASixMetreLedgeCostsTheFallDamage) {
    // The top lies at 2.9 + 3 = 5.9, so stepping off gives a drop above the threshold of 5. The
    // box reaches from z 17 to 23, which leaves three metres to walk from its middle.
    Box({0, 2.9f, 20}, {6, 6, 6});
    SkipOpening();
    p.object->transform().SetPosition({0, 7, 20});
    // Time to settle on the box. This short drop must cost nothing, or the final health would be
    // below 70.
    Frames(20);
    hub->moveInput = {0, 1};
    // The opening leaves the player facing as the house does, at yaw 90. Resetting the rotation
    // makes forward input lead along z and over the edge.
    p.object->transform().SetRotation(Quaternion::identity());
    Frames(150);
    hub->moveInput = {};
    // Proves that the player really came down, without which the health check would say nothing
    // about the ledge.
    EXPECT_LT(p.position().y, 2);
    EXPECT_EQ(health->Health(), 70);
}

// ---- The HUD ----

TEST_F(HealthWorld, TheBarShowsZeroOnTheDeathFrameAndTheMaximumAfterTheRespawn) {
    SkipOpening();
    EXPECT_EQ(counter->text, "100");
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // No frame passes between the hits and the checks, so the bar has to follow the health's
    // events and not a later update.
    health->Damage(25);
    EXPECT_EQ(counter->text, "75");
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    health->Damage(75);
    EXPECT_EQ(counter->text, "0");
    EXPECT_FLOAT_EQ(slider->value(), 0);
    PressRespawn();
    EXPECT_EQ(counter->text, "100");
}

TEST_F(HealthWorld, EachHurtPlaysTheRedFlashFromItsStart) {
    GameObject* flash = GameObject::Create("DamageFlash");
    flash->SetActive(false);
    std::vector<LoadIssue> issues;
    auto* animator = flash->AddComponent<Animator>();
    animator->runtimeAnimatorController = engine->assets().Load<AnimatorController>("animation/DamageFlash.json", issues);
    ASSERT_TRUE(issues.empty());
    flash->AddComponent<PlayerDamageScreenGFX>();
    flash->SetActive(true);
    SkipOpening();
    EXPECT_TRUE(animator->IsInState("Hidden"));
    health->Damage(10);
    Frames(10);
    EXPECT_TRUE(animator->IsInState(PlayerDamageScreenGFX::kDamageState));
    // If the second hurt were ignored, the animation time would have moved beyond this value one
    // frame later. A smaller value can only come from a restart.
    const float partWay = animator->GetCurrentNormalizedTime();
    health->Damage(10);
    Frames(1);
    EXPECT_LT(animator->GetCurrentNormalizedTime(), partWay) << "a second hurt starts it again";
    Frames(60);
    EXPECT_TRUE(animator->IsInState("Hidden")) << "it ends out of view";
}

TEST_F(HealthWorld, TheDeathScreenShowsOnDeathAndItsButtonHidesItAgain) {
    SkipOpening();
    EXPECT_FALSE(deathScreen->activeSelf());
    Die();
    EXPECT_TRUE(deathScreen->activeSelf());
    // The count starts at zero because the opening leaves the inventory alone, so this one toggle
    // belongs to the death.
    EXPECT_EQ(inventoryToggles, 1) << "frees the cursor for the button";
    PressRespawn();
    EXPECT_FALSE(deathScreen->activeSelf());
    EXPECT_EQ(inventoryToggles, 2) << "and locks it again";
}

// ---- The opening ----

TEST_F(HealthWorld, TheOpeningShowsTheBodyAtTheHouseAndHandsOverControlAfterItsDelay) {
    Frames(1);
    EXPECT_TRUE(Near(p.position(), house->transform().position(), 1e-4f));
    EXPECT_TRUE(respawn->isInCutscene);
    EXPECT_TRUE(body->activeSelf());
    EXPECT_FALSE(fpsChar->activeSelf());
    EXPECT_FALSE(p.capsule->enabled());
    EXPECT_FALSE(look->enabled());
    EXPECT_TRUE(bodyAnimator->GetBool("StandUp"));
    EXPECT_TRUE(Near(body->transform().localPosition(), respawn->houseBodyPosition, 1e-4f));
    EXPECT_TRUE(Near(rig->transform().position(), house->transform().position(), 1e-4f)) << "the shot is framed by the house";
    EXPECT_TRUE(Near(camera->transform().localPosition(), respawn->houseCameraPosition, 1e-4f));
    EXPECT_EQ(notices->shown, std::vector<std::string>{"House"});
    EXPECT_EQ(hud->carOuts, 1);
    EXPECT_FALSE(hud->game->activeSelf());

    Frames(100);
    // A linear glide of 10 s towards its end, 2 s in.
    const Vector3 glide = Vector3::Lerp(respawn->houseCameraPosition, respawn->houseCameraGlideTo, 0.2f);
    EXPECT_TRUE(Near(camera->transform().localPosition(), glide, 0.02f));
    // One frame and 100 frames have passed, so this brings the total to two frames short of the
    // delay. The six frames after it cross the end, which pins the handover to a narrow window.
    Frames(static_cast<int>(PlayerRespawn::kSpawnDelay / 0.02f) - 103);  // 4.1 s
    EXPECT_FALSE(InControl());
    Frames(6);
    EXPECT_TRUE(InControl());
    EXPECT_FALSE(respawn->isInCutscene);
    // Compared exactly, since the end of the cut-scene has to set the camera back to zero and not
    // glide or blend towards it.
    EXPECT_EQ(camera->transform().localPosition(), Vector3::zero());
    EXPECT_LT(Quaternion::Angle(p.object->transform().rotation(), house->transform().rotation()), 0.5f);
    EXPECT_LT(Quaternion::Angle(rig->transform().rotation(), house->transform().rotation()), 0.5f);
    EXPECT_TRUE(Near(body->transform().localPosition(), {0, -1, 0}, 1e-5f)) << "back in its rest pose";
    EXPECT_FALSE(bodyAnimator->GetBool("StandUp"));
    EXPECT_TRUE(hud->game->activeSelf());
    EXPECT_EQ(health->Health(), 100);

    // The flags in InControl could be right while the player is still stuck, so real movement is
    // checked as well.
    hub->moveInput = {0, 1};
    const Vector3 before = p.position();
    Frames(30);
    EXPECT_GT(Vector3::Distance(before, p.position()), 1) << "the player walks again";
}

// ---- The respawn ----

TEST_F(HealthWorld, AfterADeathTheRespawnPlaysTheWalkOutAtThePoliceStation) {
    SkipOpening();
    // Moves the player off the house before the death, so the respawn starts from an arbitrary
    // spot.
    hub->moveInput = {1, 0};
    Frames(20);
    hub->moveInput = {};
    quests->isOn = true;
    Die();
    PressRespawn();

    EXPECT_TRUE(Near(p.position(), station->transform().position(), 1e-4f));
    EXPECT_EQ(health->Health(), 100);
    EXPECT_FALSE(p.controller->isArrested);
    EXPECT_FALSE(hud->inCar);
    EXPECT_EQ(quests->deactivated, 1) << "dying cancels the running quest";
    EXPECT_EQ(notices->shown.back(), "City Police Station");
    EXPECT_TRUE(respawn->isInCutscene);
    EXPECT_TRUE(body->activeSelf());
    EXPECT_TRUE(bodyAnimator->GetBool("Walk"));
    EXPECT_FALSE(fpsChar->activeSelf());
    EXPECT_FALSE(p.capsule->enabled());
    EXPECT_FALSE(look->enabled());
    EXPECT_FALSE(hud->game->activeSelf());
    const Quaternion stationRotation = station->transform().rotation();
    // The rig position is given in the station's space: a local height of 0.8 over a station at
    // height 1.1 puts the rig at 1.9.
    EXPECT_TRUE(Near(rig->transform().position(), station->transform().TransformPoint({0, 0.8f, 0}), 1e-4f));
    // The body walks out along the player's x, which faces the way out of the station.
    EXPECT_TRUE(Near(body->transform().forward(), stationRotation * Vector3::forward(), 1e-4f));

    const float startX = body->transform().localPosition().x;
    Frames(100);
    EXPECT_GT(body->transform().localPosition().x, startX + 2);
    EXPECT_FALSE(InControl());
    // Together with the 100 frames above this makes 210, enough for the walk-out to finish.
    Frames(110);  // 4.2 s
    EXPECT_TRUE(InControl());
    EXPECT_FALSE(respawn->isInCutscene);
    EXPECT_FALSE(bodyAnimator->GetBool("Walk"));
    EXPECT_TRUE(Near(body->transform().localPosition(), {0, -1, 0}, 1e-5f));
    // During the walk-out the player is turned by policePlayerYaw. Control must come back with the
    // station's own rotation, or the player would look sideways.
    EXPECT_LT(Quaternion::Angle(p.object->transform().rotation(), stationRotation), 0.5f);
    EXPECT_LT(Quaternion::Angle(rig->transform().rotation(), stationRotation), 0.5f);
    EXPECT_EQ(camera->transform().localPosition(), Vector3::zero());
    EXPECT_TRUE(hud->game->activeSelf());
    Frames(2);
    EXPECT_LT(Vector3::Distance(rig->transform().position(), eye->transform().position()), 0.05f) << "the view is at the eye again";
}

TEST_F(HealthWorld, TheRespawnEndsADanceAndLeavesSelfieMode) {
    SkipOpening();
    p.controller->SelfieModeOn();
    Die();
    PressRespawn();
    EXPECT_FALSE(p.controller->selfieMode) << "the HUD's selfie button was clicked";
    EXPECT_TRUE(hud->danceOnButton->activeSelf());
    EXPECT_FALSE(hud->danceOffButton->activeSelf());

    // 220 frames outlast the walk-out, so the dance begins from normal control and not from within
    // a cut-scene.
    Frames(220);
    p.controller->DanceStart();
    Die();
    PressRespawn();
    EXPECT_FALSE(p.controller->isDancing);
    Frames(220);
    EXPECT_TRUE(InControl());
}

TEST_F(HealthWorld, TheRespawnWhileAliveGoesToTheOrdinaryPointWithoutACutScene) {
    SkipOpening();
    // Leaves 60 points. Being alive is what selects the ordinary point over the police station.
    health->Damage(40);
    PressRespawn();
    EXPECT_TRUE(Near(p.position(), ordinary->transform().position(), 1e-4f));
    EXPECT_EQ(health->Health(), 100);
    EXPECT_FALSE(respawn->isInCutscene);
    EXPECT_TRUE(p.capsule->enabled());
    EXPECT_TRUE(notices->shown.size() == 1) << "only the opening's notice";
}

TEST_F(HealthWorld, DyingDuringTheOpeningCutsItShortAndKeepsTheBodysRestPose) {
    Frames(30);
    Die();
    PressRespawn();
    // Runs beyond the full delay counted from the respawn, so the moment at which the interrupted
    // opening would have ended has passed as well.
    Frames(static_cast<int>(PlayerRespawn::kSpawnDelay / 0.02f) + 5);
    EXPECT_TRUE(InControl()) << "the opening's end does not come back";
    // A walk-out that took the body's pose in the middle of the opening for its rest pose would
    // put it back there instead.
    EXPECT_TRUE(Near(body->transform().localPosition(), {0, -1, 0}, 1e-5f));
    EXPECT_LT(Quaternion::Angle(p.object->transform().rotation(), station->transform().rotation()), 0.5f);
}

}  // namespace
