// A game controller plugged in during play in the game scene, through SDL's virtual controller.
// On foot: the left stick walks, the right stick turns, A jumps, the triggers fire and aim; unplugged
// while the stick is pushed, the player stops and nothing stays held; plugged in again, it works
// again. Driving: put in the street a few steps from a parked van, the player walks into its zone
// with the stick, the left shoulder gets in (the E key it holds), the right trigger is the throttle,
// the stick steers, the left trigger brakes and then reverses, A pulls the handbrake, X burns nitro;
// unplugged at speed, the van rolls on with its state and nothing held, and the controller plugged
// in again drives it; the right shoulder (R) gets out.
//
// Both count their frames from the first frame the player has control, so they play the same with
// the game scene's opening (the walk-out at the house, without control) or without it.
#include <filesystem>
#include <functional>
#include <map>

#include <SDL.h>
#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "VirtualPad.h"
#include "app/CommandLine.h"
#include "frontend/Window.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerRespawn.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using namespace sb;

namespace {

constexpr Sint16 kFull = sbtest::VirtualPad::kFull;

// What the hub, the player and the van showed at the start of a frame (after the frame before it).
struct Seen {
    Vector3 position;
    float yaw = 0;
    Vector2 move;
    bool jump = false, fire = false, aim = false;
    bool isOffered = false, isInCar = false;
    Vector3 carPosition, carForward;
    float carHeading = 0, speed = 0, nitro = 0;
    float throttle = 0, brake = 0, steer = 0, handbrake = 0, boost = 0;
    int gear = 0;
    int64_t engineFrame = 0;
};

// Plugs a virtual controller in and out and works it at given frames of the window run, counted
// from the first frame the player has control; at `lastFrame` it closes the window.
class ControllerPlayer final : public WindowEventSink {
public:
    bool isActive = false;
    std::map<int, std::function<void()>> at;  // frame -> what the player does then
    std::map<int, Seen> seen;
    int lastFrame = 0;
    int jumps = 0;
    std::string carPath;  // the car whose state is seen, if any
    sbtest::VirtualPad pad;

    void Plug() { pad.Plug(); }
    void Unplug() { pad.Unplug(); }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) { pad.Axis(axis, value); }
    void Button(SDL_GameControllerButton button, bool down) { pad.Button(button, down); }

    void WindowOpened(Engine&, SDL_Window*) override {
        _frame = 0;
        seen.clear();
        jumps = 0;
    }
    void BeginFrame() override {
        if (!isActive || !HasControl()) return;
        ++_frame;
        InputManager* hub = InputManager::Find();
        GameObject* player = PlayerController::I ? PlayerController::I->gameObject() : nullptr;  // also while hidden in a car
        if (_frame == 1 && hub) hub->onJumpInputDown.AddListener([this] { ++jumps; });
        if (player) {
            // The hub is hidden with the player's other objects while driving.
            Seen& n = seen[_frame];
            n = {player->transform().position(), player->transform().eulerAngles().y};
            if (hub) n.move = hub->moveInput, n.jump = hub->jump, n.fire = hub->fire, n.aim = hub->aim;
            n.engineFrame = Time::FrameCount();
            if (const PlayerController* pc = PlayerController::I) {
                n.isOffered = pc->currentCar.Get() != nullptr;
                n.isInCar = pc->isInCar;
            }
            if (const GameObject* car = carPath.empty() ? nullptr : GameObject::Find(carPath))
                if (const auto* v = car->GetComponent<VehicleController>()) {
                    n.carPosition = car->transform().position();
                    n.carHeading = car->transform().eulerAngles().y;
                    n.carForward = car->transform().forward();
                    n.speed = v->speed;
                    n.nitro = v->nitroAmount;
                    n.throttle = v->throttleInput, n.brake = v->brakeInput, n.steer = v->steerInput;
                    n.handbrake = v->handbrakeInput, n.boost = v->boostInput;
                    n.gear = v->currentGear;
                }
        }
        if (auto it = at.find(_frame); it != at.end()) it->second();
        if (_frame == lastFrame) sbtest::PushQuit();
    }
    void WindowClosing() override { Unplug(); }

private:
    // The opening, if the scene plays one, starts at the first frame and keeps control till its end.
    static bool HasControl() {
        if (Time::FrameCount() < 1 || !PlayerController::I) return false;
        const auto* respawn = PlayerController::I->gameObject()->GetComponent<PlayerRespawn>();
        return !respawn || !respawn->isActiveAndEnabled() || !respawn->isInCutscene;
    }

    int _frame = 0;
};

ControllerPlayer gPad;
WindowEventSinkRegistration gRegistration(gPad);

float Flat(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// More than the opening takes at 60 frames a second (4.15 s).
constexpr int kOpeningFrames = 300;

}  // namespace

using Gamepad = sbtest::ScratchFolderTest;

TEST_F(Gamepad, PluggedInDuringPlayItWalksTurnsJumpsFiresAndAimsAndUnpluggedItLetsGo) {
    gPad.at = {
        {10, [] { gPad.Plug(); }},
        {12, [] { gPad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -kFull); }},  // up is negative on a stick
        {50, [] { gPad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0); }},
        {55, [] { gPad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, kFull); }},
        {75, [] { gPad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0); }},
        {80, [] { gPad.Button(SDL_CONTROLLER_BUTTON_A, true); }},
        {82, [] { gPad.Button(SDL_CONTROLLER_BUTTON_A, false); }},
        {84, [] {
             gPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kFull);
             gPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, kFull);
         }},
        // Landed by now.
        {145, [] { gPad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -kFull); }},
        {150, [] { gPad.Unplug(); }},  // the stick pushed and both triggers held
        {170, [] { gPad.Plug(); }},
        {172, [] { gPad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -kFull); }},
    };
    gPad.lastFrame = 190;
    gPad.carPath.clear();
    CommandLine c;
    c.assetsDir = SB_SOURCE_DIR "/assets";
    c.dataDir = (dir / "data").string();
    c.frames = 190 + kOpeningFrames;  // the window closes at the last frame of the test's own
    c.width = 480;
    c.height = 270;
    int status = sbtest::RunWindowWith(gPad, c);
    ASSERT_EQ(status, 0);
    auto& s = gPad.seen;
    ASSERT_EQ(s.size(), 190u);

    EXPECT_EQ(s[10].move, Vector2{}) << "nothing plugged in yet";
    EXPECT_NEAR(s[30].move.y, 1, 1e-3) << "the left stick pushed up moves forward";
    EXPECT_GT(Flat(s[50].position - s[12].position), 2.0f) << "and the player ran";
    EXPECT_NEAR(s[54].yaw, s[50].yaw, 0.01f);
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(s[54].yaw, s[78].yaw)), 10.0f) << "the right stick turns";
    EXPECT_EQ(gPad.jumps, 1) << "A jumps once";
    float top = s[80].position.y;
    for (int f = 81; f < 140; ++f) top = std::max(top, s[f].position.y);
    EXPECT_GT(top - s[80].position.y, 0.5f) << "and off the ground";
    EXPECT_TRUE(s[88].fire) << "right trigger";
    EXPECT_TRUE(s[88].aim) << "left trigger";

    EXPECT_NEAR(s[140].position.y, s[80].position.y, 0.02f) << "back on the ground";
    EXPECT_NEAR(s[149].move.y, 1, 1e-3);
    EXPECT_EQ(s[155].move, Vector2{}) << "unplugged, the stick lets go";
    EXPECT_FALSE(s[155].fire);
    EXPECT_FALSE(s[155].aim);
    EXPECT_LT(Flat(s[168].position - s[160].position), 0.01f) << "and the player stands";

    EXPECT_NEAR(s[189].move.y, 1, 1e-3) << "plugged in again, it works again";
    EXPECT_GT(Flat(s[190].position - s[175].position), 0.5f);
}

TEST_F(Gamepad, ItWalksUpToAParkedVanGetsInDrivesBrakesReversesAndGetsOutAndAnUnpluggedPadLetsGoOfTheVan) {
    using sbtest::VirtualPad;
    constexpr auto kStickY = SDL_CONTROLLER_AXIS_LEFTY, kStickX = SDL_CONTROLLER_AXIS_LEFTX;
    constexpr auto kThrottle = SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kBrake = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    gPad.carPath = "ParkedCars/Parked3";  // the van against the west kerb of the street west of the house
    gPad.at = {
        {1, [] {
             gPad.Plug();
             // In the street, 5.9 m east of the van, facing it.
             const Vector3 spot{-23, 0.95f, 46};
             const Quaternion west = Quaternion::Euler(0, 270, 0);
             GameObject::FindWithTag("Player")->transform().SetPositionAndRotation(spot, west);
             for (const char* name : {"Eye", "CameraRig"}) GameObject::Find(name)->transform().SetPositionAndRotation(spot + Vector3{0, 0.8f, 0}, west);
         }},
        {5, [] { gPad.Axis(kStickY, -kFull); }},
        {50, [] { gPad.Axis(kStickY, 0); }},
        {55, [] { gPad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true); }},  // E
        {57, [] { gPad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false); }},
        {65, [] { gPad.Axis(kThrottle, kFull); }},
        {199, [] { gPad.Axis(kStickX, -kFull); }},  // left, into the street between the house and the start plaza
        {245, [] {
             gPad.Axis(kThrottle, VirtualPad::kTriggerRest);
             gPad.Axis(kBrake, kFull);  // down to a stop, then backwards
         }},
        {279, [] { gPad.Axis(kStickX, 0); }},
        {370, [] { gPad.Axis(kBrake, VirtualPad::kTriggerRest); }},
        {375, [] { gPad.Button(SDL_CONTROLLER_BUTTON_A, true); }},  // the handbrake
        {385, [] { gPad.Button(SDL_CONTROLLER_BUTTON_A, false); }},
        {390, [] {
             gPad.Axis(kThrottle, kFull);
             gPad.Button(SDL_CONTROLLER_BUTTON_X, true);  // nitro
         }},
        {430, [] { gPad.Unplug(); }},  // at speed, the throttle and the nitro held
        {460, [] { gPad.Plug(); }},
        {465, [] { gPad.Axis(kThrottle, kFull); }},
        {525, [] {
             gPad.Axis(kThrottle, VirtualPad::kTriggerRest);
             gPad.Axis(kBrake, kFull);
         }},
        {555, [] { gPad.Axis(kBrake, VirtualPad::kTriggerRest); }},
        {560, [] { gPad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true); }},  // R
        {562, [] { gPad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false); }},
    };
    gPad.lastFrame = 575;
    CommandLine c;
    c.assetsDir = SB_SOURCE_DIR "/assets";
    c.dataDir = (dir / "data").string();
    c.frames = 575 + kOpeningFrames;
    c.width = 480;
    c.height = 270;
    ASSERT_EQ(sbtest::RunWindowWith(gPad, c), 0);
    auto& s = gPad.seen;
    ASSERT_EQ(s.size(), 575u);
    auto along = [&](int from, int to) { return Vector3::Dot(s[to].carPosition - s[from].carPosition, s[from].carForward); };

    EXPECT_TRUE(s[50].isOffered) << "the stick walked the player into the van's zone";
    EXPECT_FALSE(s[50].isInCar);
    EXPECT_TRUE(s[60].isInCar) << "the left shoulder got in";

    EXPECT_NEAR(s[120].throttle, 1, 1e-3) << "the right trigger";
    EXPECT_GT(along(65, 199), 5) << "and the van drove forward";
    EXPECT_GT(s[244].speed, 30) << "km/h";
    EXPECT_NEAR(s[230].steer, -1, 0.05f) << "the stick steers";
    EXPECT_GT(std::fabs(Mathf::DeltaAngle(s[199].carHeading, s[279].carHeading)), 30) << "and the van turned";

    EXPECT_NEAR(s[250].brake, 1, 1e-3) << "the left trigger";
    EXPECT_LT(s[275].speed, s[246].speed - 10) << "brakes";
    int reversing = 0;
    for (int f = 300; f <= 370; ++f) reversing += s[f].gear < 0;
    EXPECT_GT(reversing, 20) << "and once stopped, reverses";
    EXPECT_LT(along(335, 370), -0.5f) << "backwards";

    EXPECT_NEAR(s[380].handbrake, 1, 1e-3) << "A pulls the handbrake";
    EXPECT_NEAR(s[372].handbrake, 0, 1e-3);
    EXPECT_NEAR(s[410].boost, 1, 1e-3) << "X";
    EXPECT_LT(s[429].nitro, s[395].nitro - 10) << "burns nitro";

    // Unplugged at speed: the game goes on, the van rolls on with what it had, nothing stays held.
    for (int f = 431; f <= 460; ++f) EXPECT_EQ(s[f].engineFrame, s[f - 1].engineFrame + 1) << f;
    EXPECT_TRUE(s[450].isInCar);
    EXPECT_EQ(s[435].throttle, 0);
    EXPECT_EQ(s[435].boost, 0);
    EXPECT_GT(s[433].speed, 5) << "still rolling";
    EXPECT_LT(Flat(s[431].carPosition - s[430].carPosition), 1) << "from where it was";
    EXPECT_FLOAT_EQ(s[460].nitro, s[435].nitro) << "the nitro kept, none burnt";

    // The controller plugged in again drives it.
    EXPECT_NEAR(s[500].throttle, 1, 1e-3);
    EXPECT_GT(s[524].speed, s[466].speed + 5);

    EXPECT_FALSE(s[570].isInCar) << "the right shoulder got out";
    EXPECT_LT(Flat(s[570].position - s[570].carPosition), 5) << "beside the van";
}
