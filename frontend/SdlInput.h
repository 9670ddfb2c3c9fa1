// Turns the window's SDL events into the input facility's events (keyboard, mouse, touch screens,
// game controllers) and applies the game's cursor lock and visibility to the window.
//
// Keys map by the key's label (SDL key code), as the mainstream engine's key codes do. Game
// controllers feed the same state: the left stick is the Horizontal and Vertical level, the right
// stick turns "Mouse X" and "Mouse Y" at kStickLookPerSecond axis units per second, each button is
// its JoystickButton key (Input.h has the numbering) and also holds the keyboard key bound to it, so
// scenes authored for the keyboard play with a controller.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Input.h"

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;

namespace sb {

class ScenarioRecorder;

class SdlInput {
public:
    static constexpr float kStickDeadZone = 0.2f;         // of full deflection, per axis
    static constexpr float kStickLookPerSecond = 50.0f;   // "Mouse X" units per second at full deflection
    static constexpr float kTriggerPress = 0.5f;          // a trigger is a button past half way ...
    static constexpr float kTriggerRelease = 0.4f;        // ... and lets go below this

    explicit SdlInput(InputSystem& input);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Window size in SDL's units and the drawable size in pixels; positions are scaled from one to
    // the other and flipped so the origin is at the bottom-left.
    void SetScreenMapping(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    void HandleEvent(const SDL_Event& event);
    // Queues this frame's look from the right stick; `deltaTime` is the frame's unscaled time.
    void QueueStickLook(float deltaTime);
    // Applies Cursor::lockState and Cursor::visible when they changed. `window` may be null (tests).
    void ApplyCursor(SDL_Window* window);

    // Desktop testing of the phone controls: the left mouse button is a finger, and the mouse
    // feeds nothing else. Lifts that finger when switched off.
    void SetMouseAsTouch(bool on);
    bool isMouseAsTouch() const { return _isMouseAsTouch; }
    // The keyboard key a controller button also holds (KeyCode::None: none).
    void BindGamepadButton(int button, KeyCode key);

    // Closes every controller (the game controller subsystem must still be up).
    void CloseControllers();

    // Everything queued from now on also goes to `recorder` (nullptr: no longer).
    void SetRecorder(ScenarioRecorder* recorder) { _recorder = recorder; }

private:
    Vector2 ToScreen(float windowX, float windowY) const;
    Vector2 ToScreenDelta(float dx, float dy) const;
    int FingerFor(int64_t touchId, int64_t fingerId, bool isNew);
    void FreeFinger(int slot);
    void GamepadButton(int button, bool isDown);
    void ReleaseEverything();
    int64_t RecordedFrame() const;
    void SendKey(KeyCode key, bool isDown, InputDevice device);
    void SendMouseButton(int button, bool isDown);
    void SendMouseMove(Vector2 position, Vector2 delta);
    void SendScroll(float notches);
    void SendTouch(TouchPhase phase, int fingerId, Vector2 position);
    void SendAxisLevel(InputAxis axis, float value, InputDevice device);
    void SendAxisDelta(InputAxis axis, float amount);
    void SendReleaseAll(InputDevice device);

    InputSystem& _input;
    float _scaleX = 1, _scaleY = 1;
    float _drawableWidth = 1280, _drawableHeight = 720;
    bool _isMouseAsTouch = false;
    bool _hasFocus = true;  // the window has the keyboard (and so the mouse)
    int _mouseFinger = -1;  // the finger the mouse holds down when it acts as a touch
    Vector2 _mousePosition;
    struct Finger {
        int64_t touchId = 0, fingerId = 0;
        bool isUsed = false;
    };
    std::vector<Finger> _fingers;  // index = the game's finger id
    std::array<KeyCode, kGamepadButtonCount> _bindings{};
    std::array<bool, kGamepadButtonCount> _buttonDown{};
    Vector2 _look;  // right stick, after the dead zone
    std::vector<_SDL_GameController*> _controllers;
    CursorLockMode _appliedLock = CursorLockMode::None;
    bool _appliedVisible = true;
    ScenarioRecorder* _recorder = nullptr;
    bool _isInFrame = false;  // queuing from inside the frame's input latch
};

// The window run's translator, while a window is open; nullptr otherwise.
SdlInput* CurrentSdlInput();
// Asks the next window (or the open one) to treat the mouse as a touch.
void SetMouseAsTouch(bool on);

}  // namespace sb
