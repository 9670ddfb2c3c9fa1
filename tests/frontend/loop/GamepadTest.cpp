// A game controller plugged in during play, on foot in the game scene, through SDL's virtual
// controller: the left stick walks, the right stick turns, A jumps, the triggers fire and aim;
// unplugged while the stick is pushed, the player stops and nothing stays held; plugged in again,
// it works again. (Driving with a controller is tested once the cars exist.)
#include <filesystem>
#include <functional>
#include <map>

#include <SDL.h>
#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "app/CommandLine.h"
#include "frontend/Window.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/InputManager.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using namespace sb;

namespace {

constexpr Sint16 kFull = 32767, kTriggerRest = -32768;

// What the hub and the player showed at the start of a frame (after the frame before it).
struct Seen {
    Vector3 position;
    float yaw = 0;
    Vector2 move;
    bool jump = false, fire = false, aim = false;
};

// Plugs a virtual controller in and out and works it at given frames of the window run.
class ControllerPlayer final : public WindowEventSink {
public:
    bool isActive = false;
    std::map<int, std::function<void()>> at;  // frame -> what the player does then
    std::map<int, Seen> seen;
    int jumps = 0;

    void Plug() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "Streetbound test pad";
        _device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(_device, 0) << SDL_GetError();
        _pad = SDL_JoystickOpen(_device);
        ASSERT_TRUE(_pad) << SDL_GetError();
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerRest);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerRest);
    }
    void Unplug() {
        if (!_pad) return;
        SDL_JoystickClose(_pad);
        _pad = nullptr;
        SDL_JoystickDetachVirtual(_device);
    }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(_pad, axis, value); }
    void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(_pad, button, down ? 1 : 0); }

    void WindowOpened(Engine&, SDL_Window*) override { _frame = 0; }
    void BeginFrame() override {
        if (!isActive) return;
        ++_frame;
        InputManager* hub = InputManager::Find();
        GameObject* player = GameObject::FindWithTag("Player");
        if (_frame == 1 && hub) hub->onJumpInputDown.AddListener([this] { ++jumps; });
        if (hub && player)
            seen[_frame] = {player->transform().position(), player->transform().eulerAngles().y, hub->moveInput, hub->jump,
                            hub->fire, hub->aim};
        if (auto it = at.find(_frame); it != at.end()) it->second();
    }
    void WindowClosing() override { Unplug(); }

private:
    int _frame = 0;
    int _device = -1;
    SDL_Joystick* _pad = nullptr;
};

ControllerPlayer gPad;
WindowEventSinkRegistration gRegistration(gPad);

float Flat(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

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
    CommandLine c;
    c.assetsDir = SB_SOURCE_DIR "/assets";
    c.dataDir = (dir / "data").string();
    c.frames = 190;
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
