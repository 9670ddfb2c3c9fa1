// The player's world of the player tests (real physics, the input hub, the player's capsule and
// mechanics) with what driving needs beside it: the HUD's car widgets, the drift scorer with its HUD
// labels, the nitro step with its sounds, the chase camera, the dashboard, the money and the warning
// banner, and cars made from the test car (tests/fixtures/templates/TestCar.json) with the player's
// side of a car on them, their "Car" zone 6 m wide and 7 m long around them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "economy/MoneyManager.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Presentation.h"
#include "platform/UI.h"
#include "platform/Vehicle.h"
#include "player/HealthManager.h"
#include "player/KeyboardInput.h"
#include "player/OutOfWorldRescue.h"
#include "player/PlayerFixture.h"
#include "player/PlayerHooks.h"
#include "shell/WarningPanel.h"
#include "vehicles/ArabaPcTest.h"
#include "vehicles/CarControllerZelto.h"
#include "vehicles/CarGamepadInput.h"
#include "vehicles/CarNitro.h"
#include "vehicles/DriftManager.h"
#include "hud/UiManagerVelk.h"

namespace sbtest {

// One car of the yard: its root and the parts the tests look at.
struct YardCar {
    // These are plain pointers that own nothing, so the struct can be copied freely, but they must
    // not be used after the world is torn down.
    sb::GameObject* object = nullptr;
    sb::CarControllerZelto* car = nullptr;
    sb::VehicleController* vehicle = nullptr;
    // Kinematic for a parked car, dynamic for traffic.
    sb::Rigidbody* body = nullptr;
    sb::BoxCollider* zone = nullptr;     // the "Car" trigger
    sb::BoxCollider* hitCol = nullptr;   // on only while driven
    // Starts inactive, and is the one entry of carObjects that belongs to this car alone; the
    // chase camera and the dashboard are shared by all cars.
    sb::GameObject* currentCarCollider = nullptr;  // tagged "CurrentCar", among carObjects
    sb::GameObject* exitPoint = nullptr;
    sb::GameObject* driver = nullptr;    // the driver figure

    sb::Vector3 position() const { return object->transform().position(); }
};

// Builds the driving world on top of PlayerWorld and gives tests the player's actions as short
// calls. SetUp makes the services, HUD and drift scorer before the player, who refers to the
// scorer; cars come last, through Car, because they refer to the player, the camera and the
// dashboard. A test then usually places the player with StandAt, uses GetIn and GetOut or the
// keys, and reads the results from the public pointers below.
class DrivingWorld : public PlayerWorld {
protected:
    // Seconds of game time in a frame, 50 frames to the second. Tests turn durations into frame
    // counts with it, so it has to agree with the step that Frames advances by.
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        sb::RegisterAllTypes();
        PlayerWorld::SetUp();
        // These settings are static and outlive the world, so they are reset here and again in
        // TearDown; otherwise a drift preset chosen in one test would still be set in the next.
        sb::VehicleSettings::isSlowMo = false;
        sb::VehicleSettings::Instance().behaviourIndex = 0;
        input = engine->FindModule<sb::InputSystem>();
        hub->gameObject()->AddComponent<sb::KeyboardInput>();
        sb::GameObject::Create("CarKeys")->AddComponent<sb::ArabaPcTest>();
        MakeServices();
        // Has to come before MakeDrift, which hands the chase camera made here to the scorer and
        // hangs the wind under it.
        MakeHud();
        MakeDrift();
        eye = sb::GameObject::Create("Eye");
        rig = sb::GameObject::Create("CameraRig");
        for (sb::GameObject* g : {eye, rig}) g->transform().SetPosition({0, 1.9f, 0});
        // The callback fills in the player's parts, and needs `drift` to exist already. `p` itself
        // is assigned when StandingPlayer returns, so the callback works on `q`.
        p = StandingPlayer([&](Player& q) {
            q.controller->driftManager = drift->gameObject();
            health = q.object->AddComponent<sb::HealthManager>();
            rescue = q.object->AddComponent<sb::OutOfWorldRescue>();
            rescue->killHeight = -10;
            // A mask with one bit set, that of the ground layer.
            rescue->groundLayer = sb::LayerMask(1u << kGroundLayer);
        });
    }
    // The saved settings (in memory) go with the world, so a test may store some before SetUp.
    void TearDown() override {
        sb::VehicleSettings::isSlowMo = false;
        sb::VehicleSettings::Instance().behaviourIndex = 0;
        PlayerWorld::TearDown();
        // Last, so that anything the world stores while it is torn down is deleted too.
        sb::Prefs::DeleteAll();
    }

    // A car of the test model at `position`, heading `yaw` degrees from +z; parked cars stand on a
    // kinematic body, traffic drives `route` (two waypoints 60 m apart ahead of it when empty).
    YardCar Car(const char* name, sb::Vector3 position, float yaw = 0, sb::CarType type = sb::CarType::Idle) {
        std::vector<sb::LoadIssue> issues;
        sb::GameObject* source = engine->assets().LoadTemplate("templates/TestCar.json", issues);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(source && issues.empty());
        YardCar c;
        c.object = sb::Instantiate(*source, position, sb::Quaternion::Euler(0, yaw, 0));
        c.object->name = name;
        c.object->tag = "Car";
        c.vehicle = c.object->GetComponent<sb::VehicleController>();
        // The test model is authored as the player's; a car of the city is not until its zone is entered.
        for (sb::VehicleWheel* w : c.vehicle->wheels()) w->isPlayerDriving = false;
        c.body = c.object->GetComponent<sb::Rigidbody>();
        // A parked car is held in place; traffic needs a dynamic body for its wheels to drive it.
        c.body->isKinematic = type == sb::CarType::Idle;
        c.zone = c.object->AddComponent<sb::BoxCollider>();
        c.zone->isTrigger = true;
        c.zone->center = {0, 1, 0};
        // Centred 1 m up, the zone reaches 3 m to each side, 3.5 m ahead and behind, and from 0 to
        // 2 m above the car's origin.
        c.zone->size = {6, 2, 7};

        sb::Transform* t = &c.object->transform();
        c.exitPoint = sb::GameObject::Create("ExitPoint", t);
        // In the car's own space, 1.8 m to the left and 1.1 m up, so it turns with the car.
        c.exitPoint->transform().SetLocalPosition({-1.8f, 1.1f, 0});
        c.driver = sb::GameObject::Create("Driver", t);
        sb::GameObject* hit = sb::GameObject::Create("HitCol", t);
        c.hitCol = hit->AddComponent<sb::BoxCollider>();
        c.hitCol->isTrigger = true;
        c.hitCol->size = {1.8f, 1.2f, 4.2f};
        c.currentCarCollider = sb::GameObject::Create("CurrentCarCollider", t);
        c.currentCarCollider->tag = "CurrentCar";
        c.currentCarCollider->AddComponent<sb::BoxCollider>()->isTrigger = true;
        c.currentCarCollider->SetActive(false);

        if (type == sb::CarType::Moving) {
            // The route is an object of its own and not a child of the car, or the waypoints would
            // move along with the car and could not be reached.
            sb::GameObject* route = sb::GameObject::Create(std::string(name) + "Route");
            auto* waypoints = route->AddComponent<sb::AIWaypointsContainer>();
            for (float ahead : {30.0f, 90.0f}) {
                sb::GameObject* w = sb::GameObject::Create("W", &route->transform());
                // Turned by the car's yaw so that the route lies straight ahead: for a car at z =
                // 20 with yaw 0 the points are at z = 50 and z = 110.
                w->transform().SetPosition(position + sb::Quaternion::Euler(0, yaw, 0) * sb::Vector3{0, 0, ahead});
                waypoints->waypoints.emplace_back(w);
            }
            waypoints->isLoop = false;
            auto* ai = c.object->AddComponent<sb::AICarController>();
            ai->waypointsContainer = waypoints;
        }

        c.car = c.object->AddComponent<sb::CarControllerZelto>();
        c.car->myType = type;
        if (type == sb::CarType::Moving) c.car->startTorque = 260;
        // Needs the player, eye and rig that SetUp makes, so Car can be called only after it.
        c.car->playerObjects = {p.object, eye, rig};
        c.car->playerCore = {p.object, eye, rig};
        c.car->carObjects = {chaseCamera->gameObject(), dashboard, c.currentCarCollider};
        c.car->carExitPoint = c.exitPoint;
        c.car->hitCol = c.hitCol;
        c.car->character = c.driver;
        return c;
    }

    // ---- Doing what the player does ----

    void Key(sb::KeyCode key, bool down) { input->QueueKey(key, down); }
    // A key pressed for one frame.
    void Tap(sb::KeyCode key) {
        // Press and release get a frame each, so both changes can be seen by code that polls once
        // a frame. A tap therefore takes two frames.
        Key(key, true);
        Frames(1);
        Key(key, false);
        Frames(1);
    }
    // Puts the player standing at `feet`, facing `yaw`, and lets a frame pass for its triggers.
    void StandAt(sb::Vector3 feet, float yaw = 0) {
        // `feet` is a point on the ground; the player's origin lies 1 m above it.
        p.object->transform().SetPositionAndRotation(feet + sb::Vector3{0, 1.0f, 0}, sb::Quaternion::Euler(0, yaw, 0));
        // Hands the new position to physics before the frames run, so the triggers are tested
        // where the player now stands.
        sb::Physics::SyncTransforms();
        Frames(2);
    }
    void GetIn() {
        // Calls the button's listeners directly, with no pointer or screen position involved. The
        // player should already be in a car's zone, or there is no car to enter.
        hud->carButton->onClick.Invoke();
        Frames(1);
    }
    void GetOut() {
        hud->carOutButton->onClick.Invoke();
        Frames(1);
    }
    // Looks at the object's own flag and not at its parents: a label left on inside a hidden
    // canvas still counts as shown.
    static bool Shown(const sb::GameObject* g) { return g->activeSelf(); }
    static bool Shown(const sb::Component* c) { return c->gameObject()->activeSelf(); }

    // ---- The scene's services ----

    void MakeServices() {
        sb::GameObject* banner = sb::GameObject::Create("WarningBanner");
        // Kept off until its fields are set, so that start-up code run on activation finds the
        // label. The money, HUD and drift objects are built the same way.
        banner->SetActive(false);
        bannerText = sb::GameObject::Create("Label", &banner->transform())->AddComponent<sb::Text>();
        // Slightly off white, so a test can tell the banner's own colour from plain white and from
        // the green of a payment.
        bannerText->color = {1, 1, 0.9f, 1};
        banner->AddComponent<sb::WarningPanel>()->warningText = bannerText;
        banner->SetActive(true);

        sb::GameObject* moneyObject = sb::GameObject::Create("Money");
        moneyObject->SetActive(false);
        money = moneyObject->AddComponent<sb::MoneyManager>();
        money->moneyText = sb::GameObject::Create("Label", &moneyObject->transform())->AddComponent<sb::Text>();
        moneyObject->SetActive(true);
    }

    void MakeHud() {
        sb::GameObject* root = sb::GameObject::Create("HUD");
        root->AddComponent<sb::Canvas>();
        root->SetActive(false);
        hud = root->AddComponent<sb::UiManagerVelk>();
        auto button = [&](const char* name) {
            sb::GameObject* g = sb::GameObject::Create(name, &root->transform());
            g->AddComponent<sb::RectTransform>();
            return g->AddComponent<sb::Button>();
        };
        hud->carButton = button("CarButton");
        hud->carOutButton = button("CarOutButton");
        onFoot = sb::GameObject::Create("OnFoot", &root->transform());
        hud->playerHuds = {onFoot};

        dashboard = sb::GameObject::Create("Dashboard", &root->transform());
        // Stays off when the HUD root is turned on below; it is listed in a car's carObjects.
        dashboard->SetActive(false);
        auto area = [&](const char* name) {
            sb::GameObject* g = sb::GameObject::Create(name, &dashboard->transform());
            g->AddComponent<sb::RectTransform>();
            return g->AddComponent<sb::PointerArea>();
        };
        display = dashboard->AddComponent<sb::VehicleDashboardDisplay>();
        touch = dashboard->AddComponent<sb::VehicleDashboardInputs>();
        touch->throttleButton = area("Gas");
        touch->boostButton = area("Nitro");
        dashboard->AddComponent<sb::CarGamepadInput>();
        // The nitro button is the same object as the touch area for boost, so hiding one hides the
        // other.
        hud->nosButton = touch->boostButton->gameObject();
        hud->fillNoSButton = sb::GameObject::Create("FillNitro", &dashboard->transform());
        hud->fillNoSButton->SetActive(false);
        hud->nosSlider = sb::GameObject::Create("NitroSlider", &dashboard->transform())->AddComponent<sb::Slider>();
        // Full at the start.
        hud->nosSlider->SetValue(1);
        root->SetActive(true);

        sb::GameObject* cam = sb::GameObject::Create("ChaseCamera");
        cam->tag = "MainCamera";
        // Not turned on anywhere in this fixture: like the dashboard, it is one of the carObjects.
        cam->SetActive(false);
        cam->AddComponent<sb::Camera>();
        chaseCamera = cam->AddComponent<sb::VehicleCamera>();
    }

    void MakeDrift() {
        sb::GameObject* root = sb::GameObject::Create("DriftManager");
        root->SetActive(false);
        drift = root->AddComponent<sb::DriftManager>();
        drift->vehicleCamera = chaseCamera;
        // Seconds of sliding at which the stage begins, its name and its multiplier, in rising
        // order of time: 2.5 s of sliding is in stage 1, 4.8 s in stage 2.
        drift->driftSettings = {{0, "Drift", 1}, {2, "Good Drift", 2}, {4, "Great Drift", 4}};
        // The base points for a second of sliding, to which the stage's multiplier and the signed
        // angle are added.
        drift->driftScoreMultiplier = 100;
        drift->cameraMinFov = 70;
        drift->cameraMaxFov = 100;
        drift->thisCanvas = sb::GameObject::Create("DriftHud", &root->transform());
        drift->thisCanvas->SetActive(false);
        auto label = [&](const char* name) {
            return sb::GameObject::Create(name, &drift->thisCanvas->transform())->AddComponent<sb::Text>();
        };
        drift->driftTxt = label("Score");
        drift->coefficientTxt = label("Multiplier");
        drift->recordDriftScoreTxt = label("Record");
        drift->drifButtontTxt = label("ButtonLabel");
        drift->coefficientImg = sb::GameObject::Create("TimerBar", &drift->thisCanvas->transform())->AddComponent<sb::Image>();
        // A child of the chase camera, so its local position is measured from the camera.
        drift->windEffect = sb::GameObject::Create("Wind", &chaseCamera->transform())->AddComponent<sb::ParticleSystem>();

        nitro = root->AddComponent<sb::CarNitro>();
        auto source = [&](const char* name) {
            auto* s = sb::GameObject::Create(name, &root->transform())->AddComponent<sb::AudioSource>();
            std::vector<sb::LoadIssue> issues;
            s->clip = engine->assets().Load<sb::AudioClip>("sounds/TyreSqueal.json", issues);
            // Otherwise turning the root on below would start the sound before any nitro is used.
            s->playOnAwake = false;
            return s;
        };
        nitro->nitroSound = source("NitroSound");
        nitro->nitroSound->loop = true;
        nitro->blowOffSound = source("BlowOffSound");
        root->SetActive(true);
    }

    // Plain pointers into the world, filled again by every SetUp. A test that calls TearDown and
    // SetUp itself must read them afresh and keep no copies from before.
    sb::InputSystem* input = nullptr;
    sb::Text* bannerText = nullptr;
    sb::MoneyManager* money = nullptr;
    sb::UiManagerVelk* hud = nullptr;
    sb::GameObject* onFoot = nullptr;
    sb::GameObject* dashboard = nullptr;
    sb::VehicleDashboardDisplay* display = nullptr;
    sb::VehicleDashboardInputs* touch = nullptr;
    sb::VehicleCamera* chaseCamera = nullptr;
    sb::DriftManager* drift = nullptr;
    sb::CarNitro* nitro = nullptr;
    sb::GameObject* eye = nullptr;
    sb::GameObject* rig = nullptr;
    sb::HealthManager* health = nullptr;
    sb::OutOfWorldRescue* rescue = nullptr;
    Player p;
};

}  // namespace sbtest
