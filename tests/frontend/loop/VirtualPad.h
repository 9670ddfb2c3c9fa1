// SDL's virtual game controller, plugged in and out during a window run as a player would: the
// window's input opens it as it opens a real one.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace sbtest {

class VirtualPad {
public:
    static constexpr Sint16 kFull = 32767, kTriggerRest = -32768;

    ~VirtualPad() { Unplug(); }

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
    bool isPlugged() const { return _pad != nullptr; }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(_pad, axis, value); }
    void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(_pad, button, down ? 1 : 0); }

private:
    int _device = -1;
    SDL_Joystick* _pad = nullptr;
};

}  // namespace sbtest
