// Input: raw axes, key transitions, touches, the pointer and the cursor.
//
// Devices (the window's events, a gamepad) and scenario scripts queue events on the InputSystem at
// any time; its BeginFrame latches everything queued since the last frame into this frame's state,
// so a key that went down and up between two frames shows both transitions in one frame, once each.
// Game code reads the frame's state through Input, Cursor and the KeyCode names below.
//
// Screen positions are pixels with the origin at the bottom-left corner of the screen.
//
// Axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"):
//   Horizontal, Vertical   -1, 0 or 1 from A/D/Left/Right and S/W/Down/Up (both keys of a pair held:
//                          0), or the level of a gamepad stick or a script; the level of largest size
//                          wins. Always within [-1, 1].
//   Mouse X, Mouse Y       this frame's pointer motion, 0.1 per pixel (right and up are positive),
//                          plus held levels (a script's value is added each frame while it is held).
//   Mouse ScrollWheel      this frame's wheel turn, 0.1 per notch (away from the player is positive),
//                          plus held levels, like the mouse axes.
// GetAxis is the same as GetAxisRaw: no smoothing, so scripted runs do not depend on the frame time.
//
// Touches: one entry per finger on the screen, in the order the fingers went down. A finger shows at
// most one phase per frame: a finger that went down and up between two frames is Began in one frame
// and Ended in the next, so a tap is never lost. Moves within a frame merge into one Moved whose
// delta is their sum. An Ended or Canceled touch is listed for that one frame.
//
// The pointer (mousePosition) follows the mouse, and the latest touch event, as on a phone.
// The UI hears each finger as the pointer with its finger id and the left mouse button as pointer -1;
// the left button and the first finger down also click the collider under them (OnMouseDown).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Registry.h"

namespace sb {

// Key names as the mainstream engine spells them (scene files and scripts use these names).
// JoystickButton0..15 are the gamepad's buttons: 0 A, 1 B, 2 X, 3 Y, 4 left shoulder, 5 right
// shoulder, 6 back, 7 start, 8 left stick, 9 right stick, 10 left trigger, 11 right trigger,
// 12 d-pad up, 13 d-pad down, 14 d-pad left, 15 d-pad right.
#define SB_KEY_CODES(X)                                                                                   \
    X(None) X(Backspace) X(Tab) X(Return) X(Escape) X(Space) X(Delete) X(Insert) X(Home) X(End)           \
    X(PageUp) X(PageDown) X(UpArrow) X(DownArrow) X(RightArrow) X(LeftArrow)                              \
    X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)   \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T)   \
    X(U) X(V) X(W) X(X) X(Y) X(Z)                                                                         \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                            \
    X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt) X(CapsLock)          \
    X(Minus) X(Equals) X(LeftBracket) X(RightBracket) X(Semicolon) X(Quote) X(BackQuote) X(Comma)         \
    X(Period) X(Slash) X(Backslash)                                                                       \
    X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4) X(Keypad5) X(Keypad6) X(Keypad7) X(Keypad8)   \
    X(Keypad9) X(KeypadEnter) X(KeypadPlus) X(KeypadMinus)                                                \
    X(Mouse0) X(Mouse1) X(Mouse2) X(Mouse3) X(Mouse4) X(Mouse5) X(Mouse6)                                \
    X(JoystickButton0) X(JoystickButton1) X(JoystickButton2) X(JoystickButton3) X(JoystickButton4)        \
    X(JoystickButton5) X(JoystickButton6) X(JoystickButton7) X(JoystickButton8) X(JoystickButton9)        \
    X(JoystickButton10) X(JoystickButton11) X(JoystickButton12) X(JoystickButton13) X(JoystickButton14)   \
    X(JoystickButton15)

#define SB_KEY_CODE_ENUMERATOR(name) name,
enum class KeyCode : uint8_t { SB_KEY_CODES(SB_KEY_CODE_ENUMERATOR) };
#undef SB_KEY_CODE_ENUMERATOR

inline constexpr int kMouseButtonCount = 7;
inline constexpr int kGamepadButtonCount = 16;
inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::JoystickButton15) + 1;

std::string_view KeyCodeName(KeyCode key);
// KeyCode::None for an unknown name; `isKnown` tells the two apart.
KeyCode KeyCodeFromName(std::string_view name, bool* isKnown = nullptr);

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, bottom-left origin
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class InputAxis : uint8_t { Horizontal, Vertical, MouseX, MouseY, MouseScrollWheel };
inline constexpr int kInputAxisCount = 5;
// The axis of a name ("Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"); false for
// any other name.
bool InputAxisFromName(std::string_view name, InputAxis& out);

// Which device holds a key or an axis level. A key is held while any device holds it, so a gamepad
// button bound to Space and the keyboard's Space do not release each other.
enum class InputDevice : uint8_t { Keyboard, Mouse, Gamepad, Touch, Script };
inline constexpr int kInputDeviceCount = 5;

// Read side, for game code. With no InputSystem in the engine everything reads as idle.
class Input {
public:
    static float GetAxisRaw(std::string_view axisName);  // unknown names: 0, and a warning once
    static float GetAxis(std::string_view axisName);     // the same as GetAxisRaw
    static bool GetKey(KeyCode key);      // held this frame (also true in a frame it went down and up)
    static bool GetKeyDown(KeyCode key);  // went down this frame
    static bool GetKeyUp(KeyCode key);    // went up this frame
    // Buttons 0 left, 1 right, 2 middle, 3..6 extra; the same as KeyCode::Mouse0 + button.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool anyKey();
    static bool anyKeyDown();
    static Vector2 mousePosition();
    static int touchCount();
    // 0 <= index < touchCount(); transient, do not keep across frames.
    static Touch GetTouch(int index);
    static std::span<const Touch> touches();
    // With multi-touch off only the first finger down is listed; others are ignored until it lifts.
    static inline bool multiTouchEnabled = true;
};

enum class CursorLockMode : uint8_t { None, Locked, Confined };

// What the game wants of the system cursor; the window applies it each frame.
// Locked: hidden at the window's centre, motion still reported. Confined: kept inside the window.
class Cursor {
public:
    static inline CursorLockMode lockState = CursorLockMode::None;
    static inline bool visible = true;
};

// The per-frame input facility. Created by InstallPlatformModules; one per engine.
class InputSystem final : public EngineModule {
public:
    InputSystem();
    ~InputSystem() override;
    // The engine's input system, or nullptr.
    static InputSystem* Current();

    // ---- Feeding. Everything queued shows at the next BeginFrame, in the order queued. ----
    void QueueKey(KeyCode key, bool isDown, InputDevice device = InputDevice::Keyboard);
    // Mouse buttons 0..6; button 0 also presses and releases the UI pointer -1 and clicks colliders.
    void QueueMouseButton(int button, bool isDown);
    // The pointer moved to `position`, by `delta` pixels (with the cursor locked the position stays).
    void QueueMouseMove(Vector2 position, Vector2 delta);
    // The wheel turned by `notches` (away from the player is positive; fractions for smooth wheels).
    void QueueScroll(float notches);
    // Moved, Ended and Canceled for a finger that is not down are dropped; Began for a finger that is
    // down is taken as a move there.
    void QueueTouch(TouchPhase phase, int fingerId, Vector2 position);
    // A level that stays until the same device sets another (a stick, a scripted axis value).
    void QueueAxisLevel(InputAxis axis, float value, InputDevice device);
    // Added to the axis for the next frame only (gamepad look, in axis units).
    void QueueAxisDelta(InputAxis axis, float amount);
    // Everything the device holds goes up (window lost focus, gamepad unplugged); for Touch, every
    // finger is canceled.
    void QueueReleaseAll(InputDevice device);

    // Called at the start of each BeginFrame, before the latch, to queue that frame's events.
    using Source = std::function<void(InputSystem&)>;
    int AddSource(Source source);
    void RemoveSource(int id);

    void BeginFrame() override;
    ProfileStage profileStage() const override { return ProfileStage::Input; }

    // ---- This frame's state (Input forwards here). ----
    float Axis(InputAxis axis) const;
    bool Key(KeyCode key) const;
    bool KeyDown(KeyCode key) const;
    bool KeyUp(KeyCode key) const;
    bool AnyKey() const;
    bool AnyKeyDown() const;
    Vector2 pointerPosition() const;
    std::span<const Touch> touches() const;

    struct State;

private:
    std::unique_ptr<State> _state;
};

// Registers Touch as a record, so components can keep one in an inspectable field.
void RegisterInputTypes();

}  // namespace sb

namespace sb {
template <>
struct EnumNames<KeyCode> {
#define SB_KEY_CODE_NAME(name) #name,
    static constexpr std::string_view list[] = {SB_KEY_CODES(SB_KEY_CODE_NAME)};
#undef SB_KEY_CODE_NAME
    static constexpr std::span<const std::string_view> names{list};
};
}  // namespace sb
SB_ENUM_NAMES(sb::TouchPhase, "Began", "Moved", "Stationary", "Ended", "Canceled")
SB_ENUM_NAMES(sb::CursorLockMode, "None", "Locked", "Confined")
