/*
 * Turns SDL's events into engine input: codes are translated, positions become pixels with y up,
 * and the result is queued in the InputSystem and also recorded when a recorder is set. A sink
 * makes an SdlInput when a window opens, feeds it events, applies the cursor settings as each
 * frame begins and takes it down at closing. Fingers, pad buttons and the stick's look are
 * remembered between events, so releases can be matched to presses. The look is sent by a source
 * that the input system runs during the frame. All input leaves through the Send methods, which
 * keeps queue and recording alike.
 */
#include "frontend/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "frontend/Window.h"
#include "platform/Engine.h"
#include "platform/Scenario.h"
#include "platform/Time.h"

namespace sb {

namespace {

// Goes by the key's symbol in the current layout, not its place on the keyboard. The ranges rely
// on both enumerations running in step: SDLK_c is SDLK_a + 2 and so gives KeyCode::A + 2.
// HandleEvent drops keys that come back as None.
KeyCode FromSdlKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_CAPSLOCK: return KeyCode::CapsLock;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        // SDL numbers keypad 0 after keypad 9, so it cannot be part of the range above.
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        default: return KeyCode::None;
    }
}

// SDL's button numbers: 1 left, 2 middle, 3 right, 4 and 5 the side buttons.
int FromSdlMouseButton(uint8_t b) {
    // SDL counts the middle button before the right one, while here right is 1 and middle is 2.
    // HandleEvent ignores a button that gives -1.
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

// SDL's controller buttons to our JoystickButton numbering (Input.h); -1 for the guide button.
int FromSdlControllerButton(uint8_t b) {
    // Numbers 10 and 11 are missing here because SDL reports the triggers as axes; HandleEvent
    // turns those into buttons 10 and 11.
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 12;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 13;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 14;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 15;
        default: return -1;
    }
}

float StickValue(int16_t raw) {
    float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    float size = std::fabs(v);
    if (size < SdlInput::kStickDeadZone) return 0;
    // Rescaled so the value starts from 0 at the dead zone's edge instead of jumping to 0.2.
    return std::copysign((size - SdlInput::kStickDeadZone) / (1 - SdlInput::kStickDeadZone), v);
}

SdlInput* gCurrent = nullptr;
// Kept outside SdlInput so that a choice made while no window is open still reaches the SdlInput
// made later by WindowOpened.
bool gMouseAsTouch = false;

}  // namespace

SdlInput::SdlInput(InputSystem& input) : _input(input) {
    // What a controller button also holds, so scenes with the keyboard sources' default keys play
    // with a controller: A jumps (Space), B crouches (C), X reloads (T), Y interacts (F), the left
    // and right shoulders get into and out of a car (E, R), the right trigger fires and the left aims
    // (mouse buttons), back opens the inventory (Tab), the d-pad moves (arrows).
    _bindings.fill(KeyCode::None);
    _bindings[0] = KeyCode::Space;
    _bindings[1] = KeyCode::C;
    _bindings[2] = KeyCode::T;
    _bindings[3] = KeyCode::F;
    _bindings[4] = KeyCode::E;
    _bindings[5] = KeyCode::R;
    _bindings[6] = KeyCode::Tab;
    _bindings[7] = KeyCode::Escape;
    // The triggers' numbers. The stick clicks, 8 and 9, keep None and so send only their own
    // joystick key.
    _bindings[10] = KeyCode::Mouse1;
    _bindings[11] = KeyCode::Mouse0;
    _bindings[12] = KeyCode::UpArrow;
    _bindings[13] = KeyCode::DownArrow;
    _bindings[14] = KeyCode::LeftArrow;
    _bindings[15] = KeyCode::RightArrow;
    _fingers.reserve(10);
}

SdlInput::~SdlInput() = default;

// Events use window units, which can differ from pixels on high-density displays: a window 800
// wide with a drawable of 1600 gives a scale of 2. A window size of zero falls back to a scale of
// 1 to avoid dividing by it, and the drawable counts as at least 1 pixel.
void SdlInput::SetScreenMapping(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    _scaleX = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    _scaleY = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
    _drawableWidth = static_cast<float>(std::max(1, drawableWidth));
    _drawableHeight = static_cast<float>(std::max(1, drawableHeight));
}

// SDL measures from the top and the engine from the bottom. With a scale of 2 and a drawable 1200
// high, a window y of 100 becomes 1000.
Vector2 SdlInput::ToScreen(float windowX, float windowY) const {
    return {windowX * _scaleX, _drawableHeight - windowY * _scaleY};
}
// A movement has no origin, so y only changes its sign and the drawable's height plays no part.
Vector2 SdlInput::ToScreenDelta(float dx, float dy) const { return {dx * _scaleX, -dy * _scaleY}; }

// Fingers get the lowest free small id, as phones number them.
int SdlInput::FingerFor(int64_t touchId, int64_t fingerId, bool isNew) {
    // A finger is identified by its touch device and its finger id together, and a known one keeps
    // its slot even if isNew is set.
    for (size_t i = 0; i < _fingers.size(); ++i)
        if (_fingers[i].isUsed && _fingers[i].touchId == touchId && _fingers[i].fingerId == fingerId) return static_cast<int>(i);
    // A move or lift of an unknown finger gets -1 and is ignored, for instance after
    // ReleaseEverything forgot a finger that is still on the glass.
    if (!isNew) return -1;
    // With slots 0 and 2 in use a new finger gets 1; when every slot is taken the list grows by
    // one.
    size_t slot = 0;
    while (slot < _fingers.size() && _fingers[slot].isUsed) ++slot;
    if (slot == _fingers.size()) _fingers.emplace_back();
    _fingers[slot] = {touchId, fingerId, true};
    return static_cast<int>(slot);
}

// Only marks the slot as free. Erasing it would shift the ids of the fingers behind it while they
// are still down.
void SdlInput::FreeFinger(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < _fingers.size()) _fingers[static_cast<size_t>(slot)].isUsed = false;
}

void SdlInput::GamepadButton(int button, bool isDown) {
    // An unmapped button arrives as -1 and ends here. So does a report of the state the button
    // already has, which keeps each press to one down and one up.
    if (button < 0 || button >= kGamepadButtonCount || _buttonDown[static_cast<size_t>(button)] == isDown) return;
    _buttonDown[static_cast<size_t>(button)] = isDown;
    SendKey(static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + button), isDown, InputDevice::Gamepad);
    // The bound key goes out beside the joystick key, so code that reads either of them sees the
    // press.
    KeyCode bound = _bindings[static_cast<size_t>(button)];
    if (bound != KeyCode::None) SendKey(bound, isDown, InputDevice::Gamepad);
}

void SdlInput::BindGamepadButton(int button, KeyCode key) {
    if (button < 0 || button >= kGamepadButtonCount) return;
    // A button held while it is rebound lets go of its old key.
    if (_buttonDown[static_cast<size_t>(button)]) {
        KeyCode old = _bindings[static_cast<size_t>(button)];
        if (old != KeyCode::None) SendKey(old, false, InputDevice::Gamepad);
        // The new key goes down at once, because the button's later release looks up the new
        // binding and sends the release for that key.
        if (key != KeyCode::None) SendKey(key, true, InputDevice::Gamepad);
    }
    _bindings[static_cast<size_t>(button)] = key;
}

// Queues a release for each device and then resets the state kept here to match. If _buttonDown
// stayed set, GamepadButton would take the next press for a repeat and drop it.
void SdlInput::ReleaseEverything() {
    SendReleaseAll(InputDevice::Keyboard);
    SendReleaseAll(InputDevice::Mouse);
    SendReleaseAll(InputDevice::Touch);
    SendReleaseAll(InputDevice::Gamepad);
    for (Finger& f : _fingers) f.isUsed = false;
    _mouseFinger = -1;
    _buttonDown.fill(false);
    _look = {};
}

void SdlInput::SetMouseAsTouch(bool on) {
    if (on == _isMouseAsTouch) return;
    // Leaving the mode during a press ends the touch now: the button's release will take the
    // ordinary mouse path, which never ends touches.
    if (!on && _mouseFinger >= 0) {
        SendTouch(TouchPhase::Ended, _mouseFinger, _mousePosition);
        FreeFinger(_mouseFinger);
        _mouseFinger = -1;
    }
    // Mouse buttons held at this moment are let go, since their release events will go to the
    // touch branch and not reach SendMouseButton.
    if (on) SendReleaseAll(InputDevice::Mouse);
    _isMouseAsTouch = on;
}

void SdlInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // SDL sends further key-down events while a key is held; only the first one is a
            // press.
            if (e.key.repeat) break;
            KeyCode k = FromSdlKey(e.key.keysym.sym);
            if (k != KeyCode::None) SendKey(k, e.type == SDL_KEYDOWN, InputDevice::Keyboard);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a touch; the touch itself comes too
            // The pointer crossing the window while another one has the focus does not look around.
            if (!_hasFocus) break;
            _mousePosition = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            if (_isMouseAsTouch) {
                // With no button held, the mouse has no finger down, so plain movement sends
                // nothing in this mode.
                if (_mouseFinger >= 0) SendTouch(TouchPhase::Moved, _mouseFinger, _mousePosition);
                break;
            }
            SendMouseMove(_mousePosition, ToScreenDelta(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Some systems report "natural" scrolling flipped; the game wants away from the player.
            float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            if (notches != 0) SendScroll(notches);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            bool isDown = e.type == SDL_MOUSEBUTTONDOWN;
            _mousePosition = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            int button = FromSdlMouseButton(e.button.button);
            if (_isMouseAsTouch) {
                // Only the left button acts as a finger; the others do nothing in this mode.
                if (button != 0) break;
                if (isDown && _mouseFinger < 0) {
                    // This pair of ids stands for the mouse in the finger table. It cannot meet a
                    // real finger, because finger events with this touch id are dropped below.
                    _mouseFinger = FingerFor(SDL_MOUSE_TOUCHID, 0, true);
                    SendTouch(TouchPhase::Began, _mouseFinger, _mousePosition);
                } else if (!isDown && _mouseFinger >= 0) {
                    SendTouch(TouchPhase::Ended, _mouseFinger, _mousePosition);
                    FreeFinger(_mouseFinger);
                    _mouseFinger = -1;
                }
                break;
            }
            if (button < 0) break;
            // The press happens where the button event says, even if no motion event came first.
            SendMouseMove(_mousePosition, {});
            SendMouseButton(button, isDown);
            break;
        }
        // A touch holds one slot from its down event to its up event. Its y is turned over: a
        // finger a quarter of the way down a drawable 1080 high is at 810.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // SDL's copy of the mouse
            // Finger positions come as fractions of the window, from its top-left corner.
            Vector2 at{e.tfinger.x * _drawableWidth, (1 - e.tfinger.y) * _drawableHeight};
            bool isDown = e.type == SDL_FINGERDOWN;
            int finger = FingerFor(e.tfinger.touchId, e.tfinger.fingerId, isDown);
            if (finger < 0) break;
            TouchPhase phase = isDown ? TouchPhase::Began : (e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved);
            SendTouch(phase, finger, at);
            // Freed only after the end has been sent, so the id is not given to another finger
            // while this touch still uses it.
            if (phase == TouchPhase::Ended) FreeFinger(finger);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // SDL sends button and axis events only for controllers that are open. The number here
            // is a device index, while the removal event carries an instance id, hence the
            // different lookup there.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) _controllers.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which);
            // Null for a pad that was never opened, so there is nothing to close or let go.
            if (!c) break;
            SDL_GameControllerClose(c);
            std::erase(_controllers, c);
            // What the unplugged pad held must not stay held.
            SendReleaseAll(InputDevice::Gamepad);
            // Buttons and look are one state shared by all open controllers, so what another pad
            // holds is cleared here too, in line with the release just sent.
            _buttonDown.fill(false);
            _look = {};
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            GamepadButton(FromSdlControllerButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            float v = StickValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: SendAxisLevel(InputAxis::Horizontal, v, InputDevice::Gamepad); break;
                // SDL's stick values grow downwards, so the sign is turned to make up positive.
                case SDL_CONTROLLER_AXIS_LEFTY: SendAxisLevel(InputAxis::Vertical, -v, InputDevice::Gamepad); break;
                // The right stick is only stored here. SDL reports an axis when it changes, yet a
                // stick held still must go on turning the view, so QueueStickLook sends it frame
                // by frame.
                case SDL_CONTROLLER_AXIS_RIGHTX: _look.x = v; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: _look.y = -v; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
                    int button = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 10 : 11;
                    float t = static_cast<float>(e.caxis.value) / 32767.0f;
                    // Pressing and releasing have thresholds of their own. A trigger between the
                    // two keeps its state, so small movements around one value do not fire again
                    // and again.
                    bool isDown = _buttonDown[static_cast<size_t>(button)];
                    if (!isDown && t > kTriggerPress) GamepadButton(button, true);
                    if (isDown && t < kTriggerRelease) GamepadButton(button, false);
                    break;
                }
                default: break;
            }
            break;
        }
        case SDL_WINDOWEVENT:
            // Keys let go while another window has the focus would otherwise stay held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ReleaseEverything();
                _hasFocus = false;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) _hasFocus = true;
            break;
        default: break;
    }
}

// Scaling by the frame's time makes the turn independent of the frame rate: a stick held fully
// right for half a second adds half of kStickLookPerSecond, in 15 frames or in 30.
void SdlInput::QueueStickLook(float deltaTime) {
    if (_look == Vector2{}) return;
    // Makes RecordedFrame give the current frame for the two sends below, where events between
    // frames get the next one.
    _isInFrame = true;
    SendAxisDelta(InputAxis::MouseX, _look.x * kStickLookPerSecond * deltaTime);
    SendAxisDelta(InputAxis::MouseY, _look.y * kStickLookPerSecond * deltaTime);
    _isInFrame = false;
}

// ---- To the input system, and to the recorder ----

// Events come between frames and show in the next one; the stick's look is queued while the frame
// latches its input, so it shows in that frame.
int64_t SdlInput::RecordedFrame() const { return Time::FrameCount() + (_isInFrame ? 0 : 1); }

// As in the Send methods below, the queue and the recorder get the same values; without a recorder
// only the queue is fed.
void SdlInput::SendKey(KeyCode key, bool isDown, InputDevice device) {
    _input.QueueKey(key, isDown, device);
    if (_recorder) _recorder->Key(RecordedFrame(), key, isDown, device);
}
void SdlInput::SendMouseButton(int button, bool isDown) {
    _input.QueueMouseButton(button, isDown);
    if (_recorder) _recorder->MouseButton(RecordedFrame(), button, isDown);
}
void SdlInput::SendMouseMove(Vector2 position, Vector2 delta) {
    _input.QueueMouseMove(position, delta);
    if (_recorder) _recorder->MouseMove(RecordedFrame(), position, delta);
}
void SdlInput::SendScroll(float notches) {
    _input.QueueScroll(notches);
    if (_recorder) _recorder->Scroll(RecordedFrame(), notches);
}
void SdlInput::SendTouch(TouchPhase phase, int fingerId, Vector2 position) {
    _input.QueueTouch(phase, fingerId, position);
    if (_recorder) _recorder->Touch(RecordedFrame(), phase, fingerId, position);
}
void SdlInput::SendAxisLevel(InputAxis axis, float value, InputDevice device) {
    _input.QueueAxisLevel(axis, value, device);
    if (_recorder) _recorder->AxisLevel(RecordedFrame(), axis, value, device);
}
void SdlInput::SendAxisDelta(InputAxis axis, float amount) {
    _input.QueueAxisDelta(axis, amount);
    if (_recorder) _recorder->AxisDelta(RecordedFrame(), axis, amount);
}
void SdlInput::SendReleaseAll(InputDevice device) {
    _input.QueueReleaseAll(device);
    if (_recorder) _recorder->ReleaseAll(RecordedFrame(), device);
}

// Compares the game's wishes with those last applied, so SDL is called only when something changed
// although this runs every frame.
void SdlInput::ApplyCursor(SDL_Window* window) {
    CursorLockMode lock = Cursor::lockState;
    bool visible = Cursor::visible;
    if (lock == _appliedLock && visible == _appliedVisible) return;
    _appliedLock = lock;
    _appliedVisible = visible;
    if (!window) return;
    // Relative mode hides the cursor and keeps reporting motion at the window's edges.
    SDL_SetRelativeMouseMode(lock == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window, lock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    // Locked wins over the visible flag: the cursor shows only if the game wants it and the mode
    // is not Locked.
    SDL_ShowCursor(visible && lock != CursorLockMode::Locked ? SDL_ENABLE : SDL_DISABLE);
}

// The destructor does not close the controllers, so this has to be called before SdlInput goes and
// while SDL's controller subsystem is still up.
void SdlInput::CloseControllers() {
    for (SDL_GameController* c : _controllers) SDL_GameControllerClose(c);
    _controllers.clear();
}

SdlInput* CurrentSdlInput() { return gCurrent; }

void SetMouseAsTouch(bool on) {
    gMouseAsTouch = on;
    if (gCurrent) gCurrent->SetMouseAsTouch(on);
}

namespace {

// Joins every window run: one SdlInput per window, fed by the loop's events.
class SdlInputSink final : public WindowEventSink {
public:
    void WindowOpened(Engine& /*engine*/, SDL_Window* window) override {
        InputSystem* input = InputSystem::Current();
        if (!input) return;
        _window = window;
        // If this fails, keyboard, mouse and touch still work. The flag tells WindowClosing
        // whether there is a successful start to balance with a quit.
        _isControllerUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        _sdlInput = std::make_unique<SdlInput>(*input);
        _sdlInput->SetMouseAsTouch(gMouseAsTouch);
        UpdateMapping();
        gCurrent = _sdlInput.get();
        // The source below keeps this plain pointer, so it must be removed before _sdlInput is
        // reset, as WindowClosing does.
        SdlInput* sdl = _sdlInput.get();
        // The stick turns by this frame's time, which is known only once the frame starts.
        _source = input->AddSource([sdl](InputSystem&) { sdl->QueueStickLook(Time::UnscaledDeltaTime()); });
    }
    void HandleEvent(const SDL_Event& event) override {
        // Empty when there was no input system as the window opened; the other callbacks check for
        // the same case.
        if (!_sdlInput) return;
        // The mapping is renewed before the event is passed on, so positions in later events are
        // scaled for the new size.
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED))
            UpdateMapping();
        _sdlInput->HandleEvent(event);
    }
    void BeginFrame() override {
        if (_sdlInput) _sdlInput->ApplyCursor(_window);
    }
    // Takes things down in a fixed order: the source that uses SdlInput, the cursor state, the
    // controllers, their subsystem, and last the object itself.
    void WindowClosing() override {
        if (!_sdlInput) return;
        if (InputSystem* input = InputSystem::Current()) input->RemoveSource(_source);
        // The game may have left the cursor locked, confined or hidden, so all three are undone
        // whatever was applied last.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (_window) SDL_SetWindowGrab(_window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        _sdlInput->CloseControllers();
        if (_isControllerUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        _isControllerUp = false;
        // Cleared before the object is destroyed, so CurrentSdlInput gives nullptr and not a
        // pointer to freed memory.
        gCurrent = nullptr;
        _sdlInput.reset();
        _window = nullptr;
    }

private:
    // Needs _sdlInput to exist: WindowOpened calls this after making it, and HandleEvent after
    // checking it.
    void UpdateMapping() {
        if (!_window) return;
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(_window, &ww, &wh);
        SDL_GL_GetDrawableSize(_window, &dw, &dh);
        _sdlInput->SetScreenMapping(ww, wh, dw, dh);
    }

    std::unique_ptr<SdlInput> _sdlInput;
    SDL_Window* _window = nullptr;
    int _source = 0;
    bool _isControllerUp = false;
};

SdlInputSink gSink;
WindowEventSinkRegistration gRegistration(gSink);

}  // namespace

}  // namespace sb
