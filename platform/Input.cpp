/*
 * Turns queued device events into one consistent input state per frame and passes pointer activity
 * on to the UI and the colliders. The Queue* methods only append to a list; BeginFrame clears the
 * last frame's transitions, applies the list in order through State::Apply, computes the axes, and
 * then sends the collected pointer events and clicks. Touch events that would give a finger a
 * second phase change in one frame are carried over to the next. The static Input functions read
 * the result through gInput, so they change only when BeginFrame runs.
 */
#include "platform/Input.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/UI.h"

namespace sb {

namespace {

// Set by the constructor and cleared by the destructor; not owned. Input's readers check it for
// null and then report idle values.
InputSystem* gInput = nullptr;

// The mainstream engine's default mouse sensitivity: axis units per pixel.
constexpr float kMouseAxisPerPixel = 0.1f;

// Axis units per notch of the mouse wheel, as the mainstream engine reports it.
constexpr float kScrollAxisPerNotch = 0.1f;

// Indexed by InputAxis, so the order must match that enum: InputAxisFromName casts the position
// found here straight to an axis.
constexpr std::string_view kAxisNames[kInputAxisCount] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};

// One flat record for all kinds of event. Each Queue* method fills just the fields its kind needs,
// and Apply reads only those, so the others keep their defaults.
struct InputEvent {
    enum class Kind : uint8_t { Key, MouseButton, MouseMove, Touch, AxisLevel, AxisDelta, ReleaseAll };
    Kind kind = Kind::Key;
    InputDevice device = InputDevice::Keyboard;
    KeyCode key = KeyCode::None;
    bool isDown = false;
    TouchPhase phase = TouchPhase::Began;
    InputAxis axis = InputAxis::Horizontal;
    int id = 0;  // finger id or mouse button
    Vector2 position;
    Vector2 delta;
    float value = 0;
};

// What the UI hears, collected during the latch and sent after it, so listeners see the whole frame.
struct PointerEvent {
    enum class Kind : uint8_t { Down, Move, Up };
    Kind kind;
    int id;  // finger id; -1 for the mouse
    Vector2 position;
};

constexpr int kMousePointerId = -1;

// Unknown axis names already warned about, per run.
std::vector<std::string>& WarnedAxes() {
    static std::vector<std::string> names;
    return names;
}

// The places input reaches the UI and the colliders.
void SendPointer(const PointerEvent& e) {
    UISystem* ui = Engine::HasCurrent() ? UISystem::Find() : nullptr;
    if (!ui) return;
    switch (e.kind) {
        case PointerEvent::Kind::Down: ui->PointerDown(e.id, e.position); break;
        case PointerEvent::Kind::Move: ui->PointerMove(e.id, e.position); break;
        case PointerEvent::Kind::Up: ui->PointerUp(e.id, e.position); break;
    }
}
// As in mainstream engines, the left button (or the first finger) clicks colliders through the main
// camera, whether or not a widget took the pointer.
void SendColliderClick(Vector2 screenPosition) {
    if (!Engine::HasCurrent()) return;
    Camera* camera = Camera::main();
    if (!camera) return;
    Physics::PointerDown(camera->ScreenPointToRay({screenPosition.x, screenPosition.y, 0}));
}

}  // namespace

// Three lifetimes are mixed here. holders, levels, pointer and ignoredFingers persist until an
// event changes them; down, up, deltas, changedFingers, pointerEvents and clicks are emptied at
// each BeginFrame; touches persist, but their phase and delta are reset each frame. A new
// per-frame field has to be cleared in BeginFrame too.
struct InputSystem::State {
    std::vector<InputEvent> queue;    // queued since the last latch
    std::vector<InputEvent> pending;  // being latched
    std::vector<InputEvent> carry;    // touch events that wait for the next frame
    std::vector<std::pair<int, Source>> sources;
    int nextSourceId = 1;

    // Eight bits leave room for devices 0..7; InputDevice uses 0..4 now.
    std::array<uint8_t, kKeyCodeCount> holders{};  // one bit per InputDevice
    std::array<bool, kKeyCodeCount> down{};
    std::array<bool, kKeyCodeCount> up{};
    std::array<std::array<float, kInputAxisCount>, kInputDeviceCount> levels{};
    std::array<float, kInputAxisCount> deltas{};
    std::array<float, kInputAxisCount> axes{};
    bool anyDown = false;
    int heldCount = 0;

    Vector2 pointer;
    std::vector<Touch> touches;
    std::vector<int> changedFingers;  // fingers that already showed a phase change this frame
    std::vector<int> ignoredFingers;  // down while multi-touch was off and another finger was down
    std::vector<PointerEvent> pointerEvents;
    std::vector<Vector2> clicks;

    State() {
        queue.reserve(64);
        pending.reserve(64);
        carry.reserve(16);
        touches.reserve(16);
        changedFingers.reserve(16);
        ignoredFingers.reserve(16);
        pointerEvents.reserve(32);
        clicks.reserve(4);
    }

    // The down flag keeps a key that was pressed and released between two frames held for this one
    // frame, although its holder bits are already zero.
    bool Held(KeyCode k) const { return holders[static_cast<size_t>(k)] != 0 || down[static_cast<size_t>(k)]; }

    // Keeps one bit per device and records a transition only when the first device presses or the
    // last one releases. If the keyboard (bit 1) and the gamepad (bit 4) both hold Space, holders
    // is 5; the keyboard's release leaves 4 and no up, the gamepad's leaves 0 and sets up. A
    // repeated press from a device that already holds the key changes nothing, so key repeat does
    // not show as a new press.
    void ApplyKey(KeyCode key, bool isDown, InputDevice device) {
        auto k = static_cast<size_t>(key);
        if (key == KeyCode::None || k >= holders.size()) return;
        auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(device));
        uint8_t before = holders[k];
        if (isDown) {
            holders[k] = before | bit;
            if (before == 0) down[k] = true;
        } else {
            // A release from a device that does not hold the key is dropped. ReleaseAll relies on
            // this when it releases every key code in turn.
            if (!(before & bit)) return;
            holders[k] = before & static_cast<uint8_t>(~bit);
            if (holders[k] == 0) up[k] = true;
        }
    }

    static bool IsOver(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }
    size_t ActiveTouches() const {
        return static_cast<size_t>(std::count_if(touches.begin(), touches.end(), [](const Touch& t) { return !IsOver(t); }));
    }

    Touch* FindTouch(int finger) {
        for (Touch& t : touches)
            if (t.fingerId == finger) return &t;
        return nullptr;
    }
    bool Contains(const std::vector<int>& v, int finger) const { return std::find(v.begin(), v.end(), finger) != v.end(); }

    void AddPointer(PointerEvent::Kind kind, int id, Vector2 position) {
        // Moves of one pointer between two other events merge: the UI needs where it is, not each step.
        if (kind == PointerEvent::Kind::Move && !pointerEvents.empty()) {
            // Only the newest event is a candidate, which keeps the order between pointers: moves
            // of fingers 1, 2, 1 stay three events, while 1, 1, 2 become two.
            PointerEvent& last = pointerEvents.back();
            if (last.kind == PointerEvent::Kind::Move && last.id == id) {
                last.position = position;
                return;
            }
        }
        pointerEvents.push_back({kind, id, position});
    }

    // Returns false when the event has to wait for the next frame.
    bool ApplyTouch(const InputEvent& e) {
        int finger = e.id;
        // Once a finger has gone down or up this frame, everything else from it waits, moves
        // included. Applying a later move now would overwrite its Began phase.
        if (Contains(changedFingers, finger)) return false;
        // Events of an ignored finger count as handled, so they are not carried. Its lift takes it
        // off the list, and its next Began is judged afresh.
        if (Contains(ignoredFingers, finger)) {
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) std::erase(ignoredFingers, finger);
            return true;
        }
        // A touch that is over this frame already changed phase, so `t` is a finger that is down.
        Touch* t = FindTouch(finger);
        TouchPhase phase = e.phase;
        if (phase == TouchPhase::Began && t) phase = TouchPhase::Moved;
        switch (phase) {
            case TouchPhase::Began: {
                // Only fingers still down count, so a finger that lifted earlier in this same
                // frame does not block the new one.
                if (!Input::multiTouchEnabled && ActiveTouches() > 0) {
                    ignoredFingers.push_back(finger);
                    return true;
                }
                touches.push_back({finger, e.position, Vector2{}, TouchPhase::Began});
                changedFingers.push_back(finger);
                pointer = e.position;
                AddPointer(PointerEvent::Kind::Down, finger, e.position);
                // The new touch is already in the list, so a count of 1 means no other finger is
                // down. With a second finger down the count is 2 and no click is made.
                if (ActiveTouches() == 1) clicks.push_back(e.position);  // the first finger acts as the mouse
                return true;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary: {
                if (!t) return true;
                // The step is added before the position is overwritten. A finger going from x = 10
                // to 14 to 20 in one frame sums 4 + 6 to a delta of 10.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = TouchPhase::Moved;
                pointer = e.position;
                AddPointer(PointerEvent::Kind::Move, finger, e.position);
                return true;
            }
            case TouchPhase::Ended:
            case TouchPhase::Canceled: {
                // Without a touch there is nothing to end: the finger was never down, or
                // ReleaseAll canceled it in an earlier frame.
                if (!t) return true;
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = phase;
                changedFingers.push_back(finger);
                pointer = e.position;
                AddPointer(PointerEvent::Kind::Up, finger, e.position);
                return true;
            }
        }
        return true;
    }

    // A finger that taps faster than one phase a frame would fall further behind each frame; its
    // backlog is kept short by dropping its oldest whole taps (the finger still ends up where it is).
    static constexpr size_t kMaxCarriedPerFinger = 4;
    // Holds a touch event for the next frame, keeping each finger's events in order. With the
    // limit at 4, three taps in one frame apply the first Began and carry Ended, Began, Ended,
    // Began; the last Ended then pushes out the oldest Ended. Next frame the finger is still down,
    // so the carried Began is taken as a move and the Ended after it lifts the finger.
    void Carry(const InputEvent& e) {
        auto mine = [&](const InputEvent& c) { return c.kind == InputEvent::Kind::Touch && c.id == e.id; };
        auto last = std::find_if(carry.rbegin(), carry.rend(), mine);
        if (e.phase == TouchPhase::Moved && last != carry.rend() && last->phase == TouchPhase::Moved) {
            last->position = e.position;  // deltas come from positions, so the steps between add nothing
            return;
        }
        if (static_cast<size_t>(std::count_if(carry.begin(), carry.end(), mine)) >= kMaxCarriedPerFinger) {
            auto lift = std::find_if(carry.begin(), carry.end(), [&](const InputEvent& c) {
                return mine(c) && (c.phase == TouchPhase::Ended || c.phase == TouchPhase::Canceled);
            });
            // The range to thin out ends just past this finger's oldest lift, or just past its
            // oldest event if no lift is waiting. remove_if drops only this finger's events from
            // that range, so those of other fingers stay in order.
            auto end = lift == carry.end() ? std::find_if(carry.begin(), carry.end(), mine) + 1 : lift + 1;
            carry.erase(std::remove_if(carry.begin(), end, mine), end);
        }
        carry.push_back(e);
    }

    void ReleaseAll(InputDevice device) {
        // This has to come before the loop below, which clears the Mouse0 bit it tests. Without
        // the Up, the UI would still think pointer -1 is pressed.
        if (device == InputDevice::Mouse && (holders[static_cast<size_t>(KeyCode::Mouse0)] & (1u << static_cast<unsigned>(device))))
            AddPointer(PointerEvent::Kind::Up, kMousePointerId, pointer);
        for (size_t k = 0; k < holders.size(); ++k) ApplyKey(static_cast<KeyCode>(k), false, device);
        levels[static_cast<size_t>(device)] = {};
        if (device == InputDevice::Touch) {
            for (Touch& t : touches) {
                if (IsOver(t)) continue;
                t.phase = TouchPhase::Canceled;
                // Marks the finger as changed, so a new Began for the same finger id later in this
                // frame is carried and the Canceled phase stays visible.
                changedFingers.push_back(t.fingerId);
                AddPointer(PointerEvent::Kind::Up, t.fingerId, t.position);
            }
            ignoredFingers.clear();
            // Held-back events belong to the fingers just canceled; a carried Began would
            // otherwise put one of them down again next frame.
            std::erase_if(carry, [](const InputEvent& c) { return c.kind == InputEvent::Kind::Touch; });
        }
    }

    void Apply(const InputEvent& e) {
        switch (e.kind) {
            case InputEvent::Kind::Key: ApplyKey(e.key, e.isDown, e.device); break;
            case InputEvent::Kind::MouseButton: {
                // QueueMouseButton does not check the number, so it is checked here, before it
                // becomes a key index.
                if (e.id < 0 || e.id >= kMouseButtonCount) break;
                auto key = static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + e.id);
                // Comparing the state before and after filters out repeats: a second press without
                // a release in between sends neither a pointer event nor a click. Buttons other
                // than 0 stop here, since they act only as keys.
                bool wasHeld = holders[static_cast<size_t>(key)] != 0;
                ApplyKey(key, e.isDown, InputDevice::Mouse);
                bool isHeld = holders[static_cast<size_t>(key)] != 0;
                if (e.id != 0 || wasHeld == isHeld) break;
                AddPointer(isHeld ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, kMousePointerId, pointer);
                if (isHeld) clicks.push_back(pointer);
                break;
            }
            case InputEvent::Kind::MouseMove:
                pointer = e.position;
                deltas[static_cast<size_t>(InputAxis::MouseX)] += e.delta.x * kMouseAxisPerPixel;
                deltas[static_cast<size_t>(InputAxis::MouseY)] += e.delta.y * kMouseAxisPerPixel;
                AddPointer(PointerEvent::Kind::Move, kMousePointerId, e.position);
                break;
            case InputEvent::Kind::Touch:
                if (!ApplyTouch(e)) Carry(e);
                break;
            case InputEvent::Kind::AxisLevel:
                // Levels are stored per device, so a stick returning to 0 does not wipe out a
                // value that a script holds on the same axis.
                levels[static_cast<size_t>(e.device)][static_cast<size_t>(e.axis)] = e.value;
                break;
            case InputEvent::Kind::AxisDelta: deltas[static_cast<size_t>(e.axis)] += e.value; break;
            case InputEvent::Kind::ReleaseAll: ReleaseAll(e.device); break;
        }
    }

    // Runs after all events are applied, since it needs the final keys, levels and deltas. The key
    // pairs give -1, 0 or 1 for the first two axes, and the strongest device level replaces that
    // only if it is strictly larger in size. With D held, a stick at -0.5 or even -1 leaves 1;
    // with A and D both held, the keys give 0 and a stick at 0.3 wins.
    void ComputeAxes() {
        auto pair = [&](KeyCode plusA, KeyCode plusB, KeyCode minusA, KeyCode minusB) {
            return static_cast<float>(Held(plusA) || Held(plusB)) - static_cast<float>(Held(minusA) || Held(minusB));
        };
        float keys[2] = {pair(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow),
                         pair(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow)};
        // Indices 0 and 1 are Horizontal and Vertical, which ties this loop to the order of
        // InputAxis. The delta is added before the clamp, so 0.8 + 0.5 reads as 1.
        for (size_t a = 0; a < 2; ++a) {
            float best = keys[a];
            for (auto& device : levels)
                if (std::fabs(device[a]) > std::fabs(best)) best = device[a];
            axes[a] = std::clamp(best + deltas[a], -1.0f, 1.0f);
        }
        // The mouse axes are plain sums with no clamp: a 25 pixel move gives 2.5, plus whatever
        // levels the devices hold.
        for (size_t a = 2; a < kInputAxisCount; ++a) {
            float sum = deltas[a];
            for (auto& device : levels) sum += device[a];
            axes[a] = sum;
        }
    }
};

// ---- Names ----

std::string_view KeyCodeName(KeyCode key) {
    auto names = EnumNames<KeyCode>::names;
    auto i = static_cast<size_t>(key);
    // A value past the last key code yields an empty name instead of reading beyond the table.
    return i < names.size() ? names[i] : std::string_view{};
}

// A linear search that relies on the names and the enum coming from the same SB_KEY_CODES list, so
// a name's position is its key code. "None" itself is a known name, hence the separate flag.
KeyCode KeyCodeFromName(std::string_view name, bool* isKnown) {
    auto names = EnumNames<KeyCode>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            if (isKnown) *isKnown = true;
            return static_cast<KeyCode>(i);
        }
    if (isKnown) *isKnown = false;
    return KeyCode::None;
}

// `out` is left untouched when the name is unknown, so callers must test the result before using
// it. The match is exact, including case and spaces.
bool InputAxisFromName(std::string_view name, InputAxis& out) {
    for (size_t i = 0; i < kInputAxisCount; ++i)
        if (kAxisNames[i] == name) {
            out = static_cast<InputAxis>(i);
            return true;
        }
    return false;
}

// ---- InputSystem ----

InputSystem::InputSystem() : _state(std::make_unique<State>()) {
    assert(!gInput && "one input system at a time");
    gInput = this;
    // The switches are static, as game code expects; each run starts from the defaults.
    Input::multiTouchEnabled = true;
    Cursor::lockState = CursorLockMode::None;
    Cursor::visible = true;
    WarnedAxes().clear();
}

// Clears the pointer only if it still refers to this object. The destructor is defined here
// because State is an incomplete type in the header, and unique_ptr needs the full type to delete
// it.
InputSystem::~InputSystem() {
    if (gInput == this) gInput = nullptr;
}

InputSystem* InputSystem::Current() { return gInput; }

void InputSystem::QueueKey(KeyCode key, bool isDown, InputDevice device) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.isDown = isDown;
    e.device = device;
    _state->queue.push_back(e);
}

void InputSystem::QueueMouseButton(int button, bool isDown) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButton;
    e.id = button;
    e.isDown = isDown;
    e.device = InputDevice::Mouse;
    _state->queue.push_back(e);
}

void InputSystem::QueueMouseMove(Vector2 position, Vector2 delta) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.position = position;
    e.delta = delta;
    e.device = InputDevice::Mouse;
    _state->queue.push_back(e);
}

// Three notches add 0.3 to the wheel axis of the next frame. Several scroll events in one frame
// add up.
void InputSystem::QueueScroll(float notches) { QueueAxisDelta(InputAxis::MouseScrollWheel, notches * kScrollAxisPerNotch); }

void InputSystem::QueueTouch(TouchPhase phase, int fingerId, Vector2 position) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = phase;
    e.id = fingerId;
    e.position = position;
    e.device = InputDevice::Touch;
    _state->queue.push_back(e);
}

void InputSystem::QueueAxisLevel(InputAxis axis, float value, InputDevice device) {
    InputEvent e;
    e.kind = InputEvent::Kind::AxisLevel;
    e.axis = axis;
    // NaN and infinity become 0. A level persists, so one bad value would otherwise spoil the axis
    // in every frame until it was replaced.
    e.value = std::isfinite(value) ? value : 0.0f;
    e.device = device;
    _state->queue.push_back(e);
}

void InputSystem::QueueAxisDelta(InputAxis axis, float amount) {
    InputEvent e;
    e.kind = InputEvent::Kind::AxisDelta;
    e.axis = axis;
    e.value = std::isfinite(amount) ? amount : 0.0f;
    _state->queue.push_back(e);
}

void InputSystem::QueueReleaseAll(InputDevice device) {
    InputEvent e;
    e.kind = InputEvent::Kind::ReleaseAll;
    e.device = device;
    _state->queue.push_back(e);
}

// Sources run in the order they were added. Ids start at 1, so a caller can use 0 for "no source".
int InputSystem::AddSource(Source source) {
    int id = _state->nextSourceId++;
    _state->sources.emplace_back(id, std::move(source));
    return id;
}

void InputSystem::RemoveSource(int id) {
    std::erase_if(_state->sources, [id](auto& s) { return s.first == id; });
}

// Must run once per frame, before game code reads input: each call drops the previous down and up
// flags, deltas and finished touches. The order inside matters too: sources queue first, then the
// old frame is cleared, then events are applied, and only then are totals computed and listeners
// called.
void InputSystem::BeginFrame() {
    State& s = *_state;
    // A source may queue events but must not add or remove sources, because this loop is walking
    // that vector.
    for (auto& [id, source] : s.sources) source(*this);

    s.down.fill(false);
    s.up.fill(false);
    s.deltas.fill(0.0f);
    s.changedFingers.clear();
    s.pointerEvents.clear();
    s.clicks.clear();
    // Touches that ended or were canceled had their one frame in the list. Removing them before
    // the latch lets the same finger id start a new touch.
    std::erase_if(s.touches, State::IsOver);
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    // Events held back last frame come first; the order of one finger's events is kept.
    s.pending.clear();
    // The swap leaves `carry` empty, so Apply can fill it with events for the next frame while
    // this loop walks `pending`. Both vectors keep their reserved storage.
    s.pending.swap(s.carry);
    s.pending.insert(s.pending.end(), s.queue.begin(), s.queue.end());
    s.queue.clear();
    for (const InputEvent& e : s.pending) s.Apply(e);
    s.pending.clear();
    s.ComputeAxes();

    s.anyDown = std::find(s.down.begin(), s.down.end(), true) != s.down.end();
    s.heldCount = static_cast<int>(std::count_if(s.holders.begin(), s.holders.end(), [](uint8_t h) { return h != 0; }));

    // Listeners run when all state is final. Anything they queue goes to the already emptied queue
    // and shows in the next frame.
    for (const PointerEvent& e : s.pointerEvents) SendPointer(e);
    for (Vector2 p : s.clicks) SendColliderClick(p);
}

// There is no range check, so `axis` must be one of the InputAxis values.
float InputSystem::Axis(InputAxis axis) const { return _state->axes[static_cast<size_t>(axis)]; }
bool InputSystem::Key(KeyCode key) const {
    auto k = static_cast<size_t>(key);
    return k < _state->holders.size() && _state->Held(key);
}
bool InputSystem::KeyDown(KeyCode key) const {
    auto k = static_cast<size_t>(key);
    return k < _state->down.size() && _state->down[k];
}
bool InputSystem::KeyUp(KeyCode key) const {
    auto k = static_cast<size_t>(key);
    return k < _state->up.size() && _state->up[k];
}
// anyDown covers a key tapped between two frames, which no device holds any more when heldCount is
// taken.
bool InputSystem::AnyKey() const { return _state->heldCount > 0 || _state->anyDown; }
bool InputSystem::AnyKeyDown() const { return _state->anyDown; }
Vector2 InputSystem::pointerPosition() const { return _state->pointer; }
// The span points into the live vector, which BeginFrame changes; it must not be kept past the
// frame.
std::span<const Touch> InputSystem::touches() const { return _state->touches; }

// ---- Input ----

namespace {
// Button 2 maps to Mouse2. A number outside 0..6 maps to None, which GetKey and its siblings
// report as false, so the button functions need no check of their own.
KeyCode MouseKey(int button) {
    if (button < 0 || button >= kMouseButtonCount) return KeyCode::None;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}
}  // namespace

// A misspelled name is logged once and then remembered, so a call made every frame does not flood
// the log. The list is emptied when a new InputSystem is created, so each run warns again.
float Input::GetAxisRaw(std::string_view axisName) {
    InputAxis axis;
    if (!InputAxisFromName(axisName, axis)) {
        auto& warned = WarnedAxes();
        if (std::find(warned.begin(), warned.end(), axisName) == warned.end()) {
            warned.emplace_back(axisName);
            Log::Warning("Input: no axis named \"" + std::string(axisName) +
                         "\" (the axes are Horizontal, Vertical, Mouse X, Mouse Y, Mouse ScrollWheel); it reads 0");
        }
        return 0;
    }
    return gInput ? gInput->Axis(axis) : 0.0f;
}
float Input::GetAxis(std::string_view axisName) { return GetAxisRaw(axisName); }
bool Input::GetKey(KeyCode key) { return key != KeyCode::None && gInput && gInput->Key(key); }
bool Input::GetKeyDown(KeyCode key) { return key != KeyCode::None && gInput && gInput->KeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return key != KeyCode::None && gInput && gInput->KeyUp(key); }
bool Input::GetMouseButton(int button) { return GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return GetKeyUp(MouseKey(button)); }
bool Input::anyKey() { return gInput && gInput->AnyKey(); }
bool Input::anyKeyDown() { return gInput && gInput->AnyKeyDown(); }
Vector2 Input::mousePosition() { return gInput ? gInput->pointerPosition() : Vector2{}; }
int Input::touchCount() { return gInput ? static_cast<int>(gInput->touches().size()) : 0; }
std::span<const Touch> Input::touches() { return gInput ? gInput->touches() : std::span<const Touch>{}; }
Touch Input::GetTouch(int index) {
    auto list = touches();
    // In builds without asserts the next line takes over: a bad index gives a default Touch with
    // finger id 0 at the origin.
    assert(index >= 0 && static_cast<size_t>(index) < list.size() && "GetTouch: index out of range");
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return {};
    return list[static_cast<size_t>(index)];
}

void RegisterInputTypes() {
    Registry::Get()
        .Record<Touch>("Touch")
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Field("phase", &Touch::phase);
}

}  // namespace sb
