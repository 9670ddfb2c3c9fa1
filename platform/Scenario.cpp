/*
 * Replays scripted input into the engine, writes a trace with one JSON object per line, and
 * records a run's input as a script in the same format. InstallScenario has ScriptReader check the
 * entries, sorts them by frame and installs nothing if an error was found. The player keeps three
 * sorted lists, each with its own cursor: settings go in before a frame starts, inputs through an
 * input source, inspects at the frame's end. ScenarioRecorder gathers events and frame times
 * during play, and its Finish merges them with the player's entries and writes the file.
 */
#include "platform/Scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "platform/Input.h"
#include "platform/Inspect.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

namespace sb {

namespace {

// TouchBegin to TouchCancel must stay next to each other in this order, because Play turns their
// distance from TouchBegin into an index into its table of touch phases.
enum class Action : uint8_t {
    KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, MousePosition, Scroll, Axis, AxisDelta, ReleaseAll,
    TouchBegin, TouchMove, TouchEnd, TouchCancel, Press, Release, Inspect, ApplicationPause, ScreenSize
};

// Entries that set up a frame rather than feed it input; they apply before the frame starts.
bool IsFrameSetting(Action a) { return a == Action::ApplicationPause || a == Action::ScreenSize; }

// An initializer_list only points at its elements. They live as long as kActions because that
// table is brace-initialised at namespace scope; a spec filled in at run time from a temporary
// list would be left dangling.
struct ActionSpec {
    std::string_view name;
    Action action;
    std::initializer_list<std::string_view> extraKeys;
};

// The key that names an entry's action, and the other keys that action may carry.
const ActionSpec kActions[] = {
    {"keyDown", Action::KeyDown, {"device"}},
    {"keyUp", Action::KeyUp, {"device"}},
    {"mouseDown", Action::MouseDown, {}},
    {"mouseUp", Action::MouseUp, {}},
    {"mouseMove", Action::MouseMove, {"position"}},
    {"mousePosition", Action::MousePosition, {}},
    {"scroll", Action::Scroll, {}},
    {"axis", Action::Axis, {"value", "device"}},
    {"axisDelta", Action::AxisDelta, {"value"}},
    {"releaseAll", Action::ReleaseAll, {}},
    {"touchBegin", Action::TouchBegin, {"position"}},
    {"touchMove", Action::TouchMove, {"position"}},
    {"touchEnd", Action::TouchEnd, {"position"}},
    {"touchCancel", Action::TouchCancel, {}},
    {"press", Action::Press, {"finger"}},
    {"release", Action::Release, {}},
    {"inspect", Action::Inspect, {}},
    {"applicationPause", Action::ApplicationPause, {}},
    {"screenSize", Action::ScreenSize, {}},
};

// Scripts name the devices in lower case; InputDevice's order.
constexpr std::string_view kDeviceNames[kInputDeviceCount] = {"keyboard", "mouse", "gamepad", "touch", "script"};

// On failure `out` keeps its value, so an entry without a valid device still holds the default,
// Script. The type is tested first because reading a string out of another JSON type throws.
bool DeviceFromName(const Json& j, InputDevice& out) {
    if (!j.is_string()) return false;
    for (size_t i = 0; i < kInputDeviceCount; ++i)
        if (kDeviceNames[i] == j.get<std::string>()) {
            out = static_cast<InputDevice>(i);
            return true;
        }
    return false;
}

// Bounds both the "screen" setting and "screenSize" entries. Whole numbers this small are exact in
// a float, so a size survives the trip through Vector2 and back to int in ApplyScreen.
constexpr int kMaxScreenSide = 16384;

struct Entry {
    int64_t frame = 0;
    size_t index = 0;  // in the file's "events", for messages
    Action action = Action::Inspect;
    KeyCode key = KeyCode::None;
    InputAxis axis = InputAxis::Horizontal;
    InputDevice device = InputDevice::Script;
    // For a press, -1 means that the script named no finger. CheckSequence then writes the chosen
    // finger here, and gives a release the finger of its press, so Play can rely on the number.
    int id = 0;  // mouse button or finger
    bool hasPosition = false;
    Vector2 vector;  // a point or motion; the screen size
    Vector2 position;  // where a mouseMove ends, with hasPosition
    float value = 0;  // also the pause as 0 or 1
    std::string path;
    std::vector<std::string> fields;
    Json source;  // as the file has it, for a recording of a run it plays in
};

// Strings from the game (names, log lines) may hold bytes that are not UTF-8; the trace stays valid.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Adds each problem to the caller's list instead of stopping at the first, so that one attempt can
// report several faulty entries. The list is held by reference and must outlive the reader.
class ScriptReader {
public:
    ScriptReader(std::string_view file, std::vector<std::string>& errors) : _file(file), _errors(errors) {}

    void Error(const std::string& where, const std::string& message) { _errors.push_back(_file + ": " + where + message); }

    bool Integer(const Json& j, int64_t& out) {
        std::string ignored;  // each caller says what it needs
        return JsonToInteger(j, out, ignored);
    }

    // The range is tested on the doubles, before the cast. The limit of 1e7 lies below 2^24 =
    // 16777216, so a whole-numbered coordinate within it keeps its exact value as a float.
    bool Point(const Json& j, Vector2& out) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
        double x = j[0].get<double>(), y = j[1].get<double>();
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) return false;
        out = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }

    // Faults in the entry's shape (no object, no frame, no single action) end the reading at once,
    // as nothing after them could be judged. Later checks only clear `ok` and go on, so one entry
    // can give several messages; it is dropped at the end if `ok` is false.
    std::optional<Entry> ReadEntry(const Json& j, size_t index) {
        std::string where = "events[" + std::to_string(index) + "]: ";
        if (!j.is_object()) {
            Error(where, "an entry is an object like {\"frame\": 10, \"keyDown\": \"W\"}");
            return std::nullopt;
        }
        Entry e;
        e.index = index;
        auto frame = j.find("frame");
        // The tests run from left to right: the key must exist before it is read, and must be read
        // before it is compared. From here on e.frame is valid and goes into the messages.
        if (frame == j.end() || !Integer(*frame, e.frame) || e.frame < 1) {
            Error(where, "needs \"frame\": a whole number >= 1 (the first frame is 1)");
            return std::nullopt;
        }
        where = "events[" + std::to_string(index) + "] (frame " + std::to_string(e.frame) + "): ";

        const ActionSpec* spec = nullptr;
        // The loop goes on after a match to find a second action: {"frame": 5, "keyDown": "W",
        // "scroll": 1} is refused. For the same reason an extra key must not share its name with
        // an action, or it would be counted as one.
        for (const ActionSpec& a : kActions) {
            if (!j.contains(a.name)) continue;
            if (spec) {
                Error(where, "has both \"" + std::string(spec->name) + "\" and \"" + std::string(a.name) + "\"; one action per entry");
                return std::nullopt;
            }
            spec = &a;
        }
        if (!spec) {
            std::string known;
            for (const ActionSpec& a : kActions) known += (known.empty() ? "" : ", ") + std::string(a.name);
            Error(where, "names no action (one of " + known + ")");
            return std::nullopt;
        }
        bool ok = true;
        // Keys that the action does not take are errors, so a misspelt "positon" is reported
        // instead of being silently left out. "comment" is let through for notes in the script.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k == "frame" || k == "comment" || k == spec->name) continue;
            if (std::find(spec->extraKeys.begin(), spec->extraKeys.end(), k) != spec->extraKeys.end()) continue;
            Error(where, "\"" + k + "\" does not go with \"" + std::string(spec->name) + "\"");
            ok = false;
        }
        e.action = spec->action;
        // Kept whole because CopyEntriesTo hands it to a recorder, which writes the entry's own
        // keys again.
        e.source = j;
        const Json& v = j.at(std::string(spec->name));
        // Reports a failed check and marks the entry as bad without leaving ReadEntry. The code
        // after a failed `need` therefore still runs, and must cope with values that did not pass.
        auto need = [&](bool good, const std::string& message) {
            if (!good) {
                Error(where, message);
                ok = false;
            }
        };
        // A missing "device" is no error: the entry keeps Script, which holds keys apart from the
        // real devices.
        auto device = [&] {
            auto d = j.find("device");
            if (d != j.end())
                need(DeviceFromName(*d, e.device), "\"device\" needs one of \"keyboard\", \"mouse\", \"gamepad\", \"touch\", \"script\"");
        };
        switch (e.action) {
            case Action::KeyDown:
            case Action::KeyUp: {
                bool known = false;
                // `known` stays false for a value that is not a string, so that case fails the
                // check below without a name being looked up. The name of KeyCode::None is refused
                // as well, since it stands for no key.
                if (v.is_string()) e.key = KeyCodeFromName(v.get<std::string>(), &known);
                need(known && e.key != KeyCode::None,
                     "\"" + std::string(spec->name) + "\" needs a key name such as \"W\", \"Space\", \"LeftShift\", \"Mouse0\" or \"JoystickButton0\"");
                device();
                break;
            }
            case Action::MouseDown:
            case Action::MouseUp: {
                // Starts at -1 so that a value that cannot be read never looks like button 0. The
                // cast below also runs after a failed check, but then the entry is dropped.
                int64_t b = -1;
                need(Integer(v, b) && b >= 0 && b < kMouseButtonCount, "\"" + std::string(spec->name) + "\" needs a mouse button 0 to 6 (0 is the left button)");
                e.id = static_cast<int>(b);
                break;
            }
            case Action::MouseMove:
            case Action::MousePosition: {
                // `vector` is a motion for mouseMove and a place for mousePosition. Only mouseMove
                // may carry "position" as well, the place where the motion ended, as recordings
                // write it.
                need(Point(v, e.vector), "\"" + std::string(spec->name) + "\" needs [x, y] in pixels");
                auto pos = j.find("position");
                if (pos != j.end()) {
                    e.hasPosition = Point(*pos, e.position);
                    need(e.hasPosition, "\"position\" needs [x, y] in pixels");
                }
                break;
            }
            case Action::Scroll: {
                // is_number comes first, because get<double> throws on other JSON types. A value
                // outside the range is not stored and the entry is refused.
                bool good = v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= 1000;
                if (good) e.value = static_cast<float>(v.get<double>());
                need(good, "\"scroll\" needs the wheel's turn in notches, a number within [-1000, 1000] (positive turns it away from the player)");
                break;
            }
            case Action::Axis: {
                need(v.is_string() && InputAxisFromName(v.get<std::string>(), e.axis),
                     "\"axis\" needs one of \"Horizontal\", \"Vertical\", \"Mouse X\", \"Mouse Y\", \"Mouse ScrollWheel\"");
                auto value = j.find("value");
                std::string ignored;  // the message below says what is wanted
                bool good = value != j.end() && JsonToFloat(*value, e.value, ignored);
                // Only these two levels are bounded: "Horizontal" with 1.5 is refused, while
                // "Mouse X" with 1.5 passes.
                if (good && (e.axis == InputAxis::Horizontal || e.axis == InputAxis::Vertical)) good = std::fabs(e.value) <= 1;
                need(good, "\"axis\" needs \"value\": a number (within [-1, 1] for Horizontal and Vertical)");
                device();
                break;
            }
            case Action::AxisDelta: {
                need(v.is_string() && InputAxisFromName(v.get<std::string>(), e.axis),
                     "\"axisDelta\" needs one of \"Horizontal\", \"Vertical\", \"Mouse X\", \"Mouse Y\", \"Mouse ScrollWheel\"");
                auto value = j.find("value");
                std::string ignored;  // the message below says what is wanted
                need(value != j.end() && JsonToFloat(*value, e.value, ignored), "\"axisDelta\" needs \"value\": a number");
                break;
            }
            case Action::ReleaseAll:
                need(DeviceFromName(v, e.device), "\"releaseAll\" needs one of \"keyboard\", \"mouse\", \"gamepad\", \"touch\", \"script\"");
                break;
            case Action::ApplicationPause:
                need(v.is_boolean(), "\"applicationPause\" needs true or false");
                if (v.is_boolean()) e.value = v.get<bool>() ? 1.0f : 0.0f;
                break;
            case Action::ScreenSize: {
                int64_t w = 0, h = 0;
                // The size is compared with 2 before v[0] and v[1] are read, and both sides must
                // be whole numbers, as a screen has no fractions of pixels.
                bool good = v.is_array() && v.size() == 2 && Integer(v[0], w) && Integer(v[1], h) && w >= 1 && h >= 1 &&
                            w <= kMaxScreenSide && h <= kMaxScreenSide;
                need(good, "\"screenSize\" needs [width, height] in whole pixels from 1 to " + std::to_string(kMaxScreenSide));
                e.vector = {static_cast<float>(w), static_cast<float>(h)};
                break;
            }
            case Action::TouchBegin:
            case Action::TouchMove:
            case Action::TouchEnd:
            case Action::TouchCancel: {
                int64_t finger = -1;
                need(Integer(v, finger) && finger >= 0 && finger <= 1000, "\"" + std::string(spec->name) + "\" needs a finger id from 0 to 1000");
                e.id = static_cast<int>(finger);
                auto pos = j.find("position");
                if (pos != j.end()) {
                    // For touches the place goes into `vector`, not into `position` as for
                    // mouseMove; Play reads it from there when hasPosition is set.
                    e.hasPosition = Point(*pos, e.vector);
                    need(e.hasPosition, "\"position\" needs [x, y] in pixels");
                } else {
                    // A finger that ends or is cancelled may leave the place out, and Play then
                    // uses the one where it was last. A finger that begins or moves has to say
                    // where.
                    need(e.action == Action::TouchEnd || e.action == Action::TouchCancel,
                         "\"" + std::string(spec->name) + "\" needs \"position\": [x, y] in pixels");
                }
                break;
            }
            case Action::Press:
            case Action::Release: {
                need(v.is_string() && !v.get<std::string>().empty(), "\"" + std::string(spec->name) + "\" needs an object path such as \"HUD/JumpButton\"");
                if (v.is_string()) e.path = v.get<std::string>();
                auto finger = j.find("finger");
                // Tells "no finger given" apart from finger 0. Without the -1, CheckSequence would
                // not know that it has to choose one.
                e.id = -1;
                if (finger != j.end()) {
                    int64_t f = -1;
                    need(Integer(*finger, f) && f >= 0 && f <= 1000, "\"finger\" needs a finger id from 0 to 1000");
                    e.id = static_cast<int>(f);
                }
                break;
            }
            case Action::Inspect: {
                // Items that are not strings are skipped here and caught by the count below:
                // ["Player.position", 3] gives one field for a list of two, so the entry is
                // refused. An empty list fails because no field was collected.
                if (v.is_string()) e.fields.push_back(v.get<std::string>());
                else if (v.is_array())
                    for (const Json& f : v)
                        if (f.is_string()) e.fields.push_back(f.get<std::string>());
                bool good = !e.fields.empty() && (v.is_string() || e.fields.size() == v.size());
                for (auto& f : e.fields) good = good && !f.empty();
                need(good, "\"inspect\" needs \"PATH.field\" or a list of them, e.g. [\"Player.position\"]");
                break;
            }
        }
        if (!ok) return std::nullopt;
        return e;
    }

    // Plays the entries through in order and checks that every release has a press before it.
    // Presses without a finger get the lowest finger the script is not holding.
    void CheckSequence(std::vector<Entry>& entries) {
        // Expects the entries sorted by frame, since it follows what is held from one entry to the
        // next. In keys, buttons and fingers the value is the index of the entry that pressed, for
        // the "since" message; `pressed` maps an object path to the finger on it.
        std::map<std::pair<InputDevice, KeyCode>, size_t> keys;  // a key is held by each device apart
        std::map<int, size_t> buttons, fingers;
        std::map<std::string, int> pressed;
        for (Entry& e : entries) {
            std::string where = "events[" + std::to_string(e.index) + "] (frame " + std::to_string(e.frame) + "): ";
            // One rule for keys, buttons and fingers: going down needs the item absent, going up
            // needs it present. On an error the map stays as it was, so the first press remains
            // the one that later messages refer to.
            auto held = [&](auto& map, auto k, bool down, const std::string& what) {
                auto it = map.find(k);
                if (down && it != map.end())
                    Error(where, what + " is already down (since events[" + std::to_string(it->second) + "])");
                else if (!down && it == map.end())
                    Error(where, what + " is not down");
                else if (down)
                    map.emplace(k, e.index);
                else
                    map.erase(it);
            };
            switch (e.action) {
                case Action::KeyDown: held(keys, std::pair{e.device, e.key}, true, "key " + KeyText(e)); break;
                case Action::KeyUp: held(keys, std::pair{e.device, e.key}, false, "key " + KeyText(e)); break;
                case Action::ReleaseAll: {
                    // The map's key is a pair of device and key code, so k.first.first is the
                    // device. Releasing when nothing is held is allowed, unlike a single keyUp.
                    std::erase_if(keys, [&](auto& k) { return k.first.first == e.device; });
                    if (e.device == InputDevice::Mouse) buttons.clear();
                    // Presses are held by fingers too, so both maps are emptied together. A later
                    // "release" of a path pressed before this entry is then reported as not
                    // pressed.
                    if (e.device == InputDevice::Touch) {
                        fingers.clear();
                        pressed.clear();
                    }
                    break;
                }
                case Action::MouseDown: held(buttons, e.id, true, "mouse button " + std::to_string(e.id)); break;
                case Action::MouseUp: held(buttons, e.id, false, "mouse button " + std::to_string(e.id)); break;
                case Action::TouchBegin: held(fingers, e.id, true, "finger " + std::to_string(e.id)); break;
                case Action::TouchMove: {
                    // A move changes nothing in the maps. It may name the finger of a press, which
                    // is how a script drags from a pressed object.
                    if (!fingers.count(e.id)) Error(where, "finger " + std::to_string(e.id) + " is not down");
                    break;
                }
                case Action::TouchEnd:
                case Action::TouchCancel: {
                    // Touches and presses draw on the same fingers. If touchEnd could lift the
                    // finger of a press, the path would still count as pressed with no finger on
                    // it.
                    for (auto& [path, finger] : pressed)
                        if (finger == e.id) Error(where, "finger " + std::to_string(e.id) + " holds a press on \"" + path + "\"; release it by path");
                    held(fingers, e.id, false, "finger " + std::to_string(e.id));
                    break;
                }
                case Action::Press: {
                    if (pressed.count(e.path)) {
                        Error(where, "\"" + e.path + "\" is already pressed");
                        break;
                    }
                    // Counts up from 0 to the first number not in use: with fingers 0 and 2 down,
                    // the press gets 1. The number is written into the entry, so the replay uses
                    // the very finger that was checked here.
                    if (e.id < 0)
                        for (e.id = 0; fingers.count(e.id); ++e.id) {
                        }
                    held(fingers, e.id, true, "finger " + std::to_string(e.id));
                    pressed[e.path] = e.id;
                    break;
                }
                case Action::Release: {
                    auto it = pressed.find(e.path);
                    if (it == pressed.end()) {
                        Error(where, "\"" + e.path + "\" is not pressed");
                        break;
                    }
                    // A release names only a path. The finger found here is what Play later looks
                    // up in fingerAt.
                    e.id = it->second;
                    fingers.erase(e.id);
                    pressed.erase(it);
                    break;
                }
                default: break;
            }
        }
    }

private:
    static std::string KeyText(const Entry& e) {
        std::string text(KeyCodeName(e.key));
        // Script is the default device and goes unnamed, so the message for a plain entry reads
        // "key W" and not "key W of the script".
        if (e.device != InputDevice::Script) text.append(" of the ").append(kDeviceNames[static_cast<size_t>(e.device)]);
        return text;
    }

    std::string _file;
    std::vector<std::string>& _errors;
};

}  // namespace

// The player's state lives behind a unique_ptr, so its address does not change when the pointer is
// moved. The input source and the log sink hold that raw address, and Finish must unregister both
// before the Impl goes.
struct ScenarioPlayer::Impl {
    std::vector<Entry> inputs;    // by frame, file order within a frame
    std::vector<Entry> inspects;  // likewise
    std::vector<Entry> settings;  // likewise: the application pause and the screen size
    // Each cursor counts the entries already used in its list. They only move forward, which works
    // because InstallScenario sorts the entries before it splits them.
    size_t nextInput = 0, nextInspect = 0, nextSetting = 0;
    int64_t lastFrame = 0;
    std::vector<float> frameTimes;  // of frames 1, 2, ...
    std::string scene;
    std::optional<Vector2> screen;
    // Points at the caller's stream or at the file in ownedTrace. In the first case the caller has
    // to keep the stream alive until Finish has run.
    std::ostream* trace = nullptr;
    std::unique_ptr<std::ostream> ownedTrace;
    bool isTracing = true;
    bool isUnloading = false;
    int errorCount = 0;
    // This and inputSource hold 0 while nothing is registered, which is how Finish knows what is
    // left to remove.
    int logSink = 0;
    int inputSource = 0;
    std::map<int, Vector2> fingerAt;  // where each scripted finger is
    std::optional<Vector2> mouse;

    // `body` is the inside of a JSON object without its braces, and it must hold at least one
    // member, as a comma is written before it. Body "event":"x" in frame 3 gives a line that
    // starts {"frame":3,"time": and ends "event":"x"}.
    void Line(std::string_view body) {
        if (!isTracing) return;
        *trace << "{\"frame\":" << Time::FrameCount() << ",\"time\":" << Dump(Time::GameTime()) << "," << body << "}\n";
    }

    // The error logged here also reaches the player's own log sink, so it appears in the trace and
    // is not only counted.
    void Problem(const std::string& message) {
        ++errorCount;
        Log::Error("script: " + message);
    }

    // Takes entries up to and including the current frame. With <= an entry whose frame has
    // already passed is still played; with == it would block the cursor and all entries behind it.
    void Feed(InputSystem& input) {
        int64_t frame = Time::FrameCount();
        for (; nextInput < inputs.size() && inputs[nextInput].frame <= frame; ++nextInput) Play(input, inputs[nextInput]);
    }

    void Play(InputSystem& input, const Entry& e) {
        std::string where = "events[" + std::to_string(e.index) + "]: ";
        switch (e.action) {
            case Action::KeyDown: input.QueueKey(e.key, true, e.device); break;
            case Action::KeyUp: input.QueueKey(e.key, false, e.device); break;
            case Action::MouseDown: input.QueueMouseButton(e.id, true); break;
            case Action::MouseUp: input.QueueMouseButton(e.id, false); break;
            case Action::MouseMove:
            case Action::MousePosition: {
                // `mouse` remembers the last scripted place, so that moves in one frame add up:
                // from (100, 100), the motions [10, 0] and [5, 0] lead to (110, 100) and then
                // (115, 100). Before the first scripted move the pointer's real place is the
                // start.
                Vector2 from = mouse.value_or(Input::mousePosition());
                if (e.hasPosition) {
                    // Recorded motion: with the cursor locked the pointer stays put while it moves.
                    mouse = e.position;
                    input.QueueMouseMove(e.position, e.vector);
                    break;
                }
                Vector2 to = e.action == Action::MouseMove ? from + e.vector : e.vector;
                mouse = to;
                input.QueueMouseMove(to, to - from);
                break;
            }
            case Action::Scroll: input.QueueScroll(e.value); break;
            case Action::Axis: input.QueueAxisLevel(e.axis, e.value, e.device); break;
            case Action::AxisDelta: input.QueueAxisDelta(e.axis, e.value); break;
            case Action::ReleaseAll:
                input.QueueReleaseAll(e.device);
                // The touch device lets go of all fingers, so their remembered places must go as
                // well, as CheckSequence has cleared its maps at the same point.
                if (e.device == InputDevice::Touch) fingerAt.clear();
                break;
            case Action::TouchBegin:
            case Action::TouchMove:
            case Action::TouchEnd:
            case Action::TouchCancel: {
                static constexpr TouchPhase kPhase[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Canceled};
                // For TouchEnd the difference is 2, which picks TouchPhase::Ended.
                TouchPhase phase = kPhase[static_cast<int>(e.action) - static_cast<int>(Action::TouchBegin)];
                // The place may be missing only for an end or a cancel. CheckSequence has made
                // sure that the finger went down before, so fingerAt then has its last place.
                Vector2 at = e.hasPosition ? e.vector : fingerAt[e.id];
                fingerAt[e.id] = at;
                input.QueueTouch(phase, e.id, at);
                if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) fingerAt.erase(e.id);
                break;
            }
            case Action::Press: {
                // The place is worked out now and not when the script is read, because the object
                // may be created, moved or switched off during the run. When there is none,
                // nothing is queued and the finger is forgotten, so the matching release does
                // nothing either.
                std::optional<Vector2> at = PressPoint(e.path, where);
                if (!at) {
                    fingerAt.erase(e.id);
                    break;
                }
                fingerAt[e.id] = *at;
                input.QueueTouch(TouchPhase::Began, e.id, *at);
                break;
            }
            case Action::Release: {
                auto it = fingerAt.find(e.id);
                if (it == fingerAt.end()) break;  // its press failed, and was reported
                // Lifts the finger where it was last. After a touchMove with the same finger that
                // is the end of the drag, not the centre of the pressed object.
                input.QueueTouch(TouchPhase::Ended, e.id, it->second);
                fingerAt.erase(it);
                break;
            }
            // InstallScenario sorts these into the other lists, so they do not come by here; the
            // cases only make the switch complete.
            case Action::Inspect:
            case Action::ApplicationPause:
            case Action::ScreenSize: break;
        }
    }

    // Tells both the Screen and, if there is one, the UI system, so that the UI's idea of the size
    // does not fall behind. The casts lose nothing, as the reader takes only whole pixels.
    static void ApplyScreen(Vector2 size) {
        Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
        if (UISystem* ui = UISystem::Find()) ui->SetScreenSize(size);
    }

    // The centre of the object's screen rectangle, where a finger would press it.
    std::optional<Vector2> PressPoint(const std::string& path, const std::string& where) {
        // The three failures below count as problems of the run but do not stop it. They are told
        // apart so that the message says whether the path, the kind of object or its state is to
        // blame.
        GameObject* g = FindObjectByPath(path);
        if (!g) {
            Problem(where + "press: no object at \"" + path + "\"");
            return std::nullopt;
        }
        const RectTransform* rt = g->GetComponent<RectTransform>();
        if (!rt) {
            Problem(where + "press: \"" + path + "\" has no RectTransform, so it has no place on the screen");
            return std::nullopt;
        }
        if (!g->activeInHierarchy()) {
            Problem(where + "press: \"" + path + "\" is not active, so it is not on the screen");
            return std::nullopt;
        }
        Vector2 at = rt->rect().center();
        // The press still goes to whatever the hit test finds there, as a finger's would; this only
        // says so when that is not the named object.
        if (UISystem* ui = UISystem::Find()) {
            GameObject* top = ui->FindTopmost(at);
            // A hit on a child counts as a hit on the object itself, for example a label that lies
            // on top of its button. Anything else gives a warning, which errorCount does not
            // include.
            if (!top || (top != g && !top->transform().IsChildOf(&g->transform())))
                Log::Warning("script: " + where + "press at the centre of \"" + path + "\" (" + Dump(at.x) + ", " + Dump(at.y) +
                             ") reaches " + (top ? "\"" + ObjectPath(*top) + "\"" : std::string("no widget")));
        }
        return at;
    }

    // Writes one trace line for each due entry, whatever the number of its fields. EndFrame calls
    // it, so the values are those the frame leaves behind.
    void InspectDue() {
        int64_t frame = Time::FrameCount();
        for (; nextInspect < inspects.size() && inspects[nextInspect].frame <= frame; ++nextInspect) {
            const Entry& e = inspects[nextInspect];
            std::string values, errors;
            // Appended piece by piece: GCC 12 misreads "literal" + string here as an overlapping copy.
            for (const std::string& query : e.fields) {
                std::string error;
                // The returned value is written even when the query failed, and the reason is
                // added under "errors" with the same query as its key. A reader of the trace thus
                // finds every query under "inspect".
                Json v = InspectField(query, error);
                if (!values.empty()) values += ',';
                values.append(Dump(query)).append(":").append(Dump(v));
                if (error.empty()) continue;
                if (!errors.empty()) errors += ',';
                errors.append(Dump(query)).append(":").append(Dump(error));
            }
            Line("\"inspect\":{" + values + "}" + (errors.empty() ? "" : ",\"errors\":{" + errors + "}"));
        }
    }
};

namespace {

// What a recording says of the run around its input: the scene, the screen and each frame's time.
// (The seed is read apart, before the engine exists: ScenarioSeed.)
void ReadRunSettings(const Json& script, ScriptReader& reader, ScenarioPlayer::Impl& impl) {
    if (auto scene = script.find("scene"); scene != script.end()) {
        if (scene->is_string() && !scene->get<std::string>().empty()) impl.scene = scene->get<std::string>();
        else reader.Error("", "\"scene\" needs a scene name such as \"GameScene\"");
    }
    // The value itself is thrown away here. The check only makes sure that a bad seed stops the
    // installation with a message, as ScenarioSeed returns nothing for one without saying why.
    if (auto seed = script.find("seed"); seed != script.end()) {
        uint64_t ignored = 0;
        std::string problem;
        if (!JsonToInteger(*seed, ignored, problem)) reader.Error("", "\"seed\" needs a whole number >= 0");
    }
    if (auto screen = script.find("screen"); screen != script.end()) {
        int64_t w = 0, h = 0;
        // Array, size and type are tested in this order, so the two elements are read only when
        // they exist.
        if (screen->is_array() && screen->size() == 2 && reader.Integer((*screen)[0], w) && reader.Integer((*screen)[1], h) && w >= 1 &&
            h >= 1 && w <= kMaxScreenSide && h <= kMaxScreenSide)
            impl.screen = Vector2{static_cast<float>(w), static_cast<float>(h)};
        else
            reader.Error("", "\"screen\" needs [width, height] in whole pixels from 1 to " + std::to_string(kMaxScreenSide));
    }
    if (auto times = script.find("frameTimes"); times != script.end()) {
        if (!times->is_array()) {
            reader.Error("", "\"frameTimes\" needs a list of seconds, one for each frame from frame 1");
            return;
        }
        impl.frameTimes.reserve(times->size());
        for (size_t i = 0; i < times->size(); ++i) {
            const Json& t = (*times)[i];
            // Written as the double of each float, so the cast gives back the very frame time.
            double d = t.is_number() ? t.get<double>() : -1;
            // Written as a negated range, so that a NaN, for which both comparisons are false, is
            // refused too. A value that is no number has become -1 and fails the same way.
            if (!(d >= 0 && d <= 1)) {
                reader.Error("", "frameTimes[" + std::to_string(i) + "] (frame " + std::to_string(i + 1) + "): needs seconds from 0 to 1");
                // Leaving a time out would shift the later ones to the wrong frames, but the error
                // just reported keeps the whole script from being installed.
                continue;
            }
            impl.frameTimes.push_back(static_cast<float>(d));
        }
    }
}

}  // namespace

// Checks everything first and touches the engine only after the error test, so a refused script
// leaves no module or source behind. On failure `error` holds the messages, one to a line, and the
// result is null.
ScenarioPlayer* InstallScenario(Engine& engine, const Json& script, std::string_view fileName, std::ostream& trace,
                                std::string& error) {
    std::vector<std::string> errors;
    ScriptReader reader(fileName, errors);
    auto impl = std::make_unique<ScenarioPlayer::Impl>();
    impl->trace = &trace;
    std::vector<Entry> entries;
    // Stays -1 when the script has no "frames", because 0 is a value that a script may give.
    int64_t frames = -1;
    if (!script.is_object()) {
        reader.Error("", "a script is an object: {\"events\": [...]} (see docs/scenario-scripts.md)");
    } else {
        static constexpr std::string_view kKeys[] = {"events", "frames", "description", "scene", "seed", "screen", "frameTimes"};
        for (auto it = script.begin(); it != script.end(); ++it)
            if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys))
                reader.Error("", "unknown key \"" + it.key() +
                                     "\" (a script has \"events\", \"frames\", \"description\", \"scene\", \"seed\", \"screen\" and \"frameTimes\")");
        auto events = script.find("events");
        if (events == script.end() || !events->is_array()) {
            reader.Error("", "needs \"events\": a list of entries");
        } else {
            for (size_t i = 0; i < events->size(); ++i)
                if (auto e = reader.ReadEntry((*events)[i], i)) entries.push_back(std::move(*e));
        }
        auto f = script.find("frames");
        if (f != script.end() && (!reader.Integer(*f, frames) || frames < 0)) reader.Error("", "\"frames\" needs a whole number >= 0");
        ReadRunSettings(script, reader, *impl);
    }
    // Stable, because the order of entries within one frame has a meaning: keyDown and keyUp of
    // the same key in frame 10 must stay in the file's order. CheckSequence and the cursors both
    // rely on this sorting.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    // Entries that ReadEntry refused are not in the list, so a keyUp whose keyDown was refused is
    // reported as not down as well.
    reader.CheckSequence(entries);
    if (!errors.empty()) {
        error.clear();
        for (auto& e : errors) error += (error.empty() ? "" : "\n") + e;
        return nullptr;
    }
    for (auto& e : entries) {
        // Read before the next line moves the entry away. Entries of all three kinds count, so the
        // run lasts long enough for a late inspect.
        impl->lastFrame = std::max(impl->lastFrame, e.frame);
        (e.action == Action::Inspect ? impl->inspects : IsFrameSetting(e.action) ? impl->settings : impl->inputs).push_back(std::move(e));
    }
    // "frames" wins over the entries in both directions: with a last entry in frame 300, "frames":
    // 120 ends the run at 120 and "frames": 500 carries it on to 500.
    if (frames >= 0) impl->lastFrame = frames;

    // Scripted input needs an input system, so one is added if the engine has none, and an
    // existing one is shared with its other sources.
    InputSystem* input = InputSystem::Current();
    if (!input) input = engine.AddModule(std::make_unique<InputSystem>());
    ScenarioPlayer::Impl* p = impl.get();
    // Captures the Impl and not the player, which does not exist yet. The unique_ptr is moved into
    // the player on the next line, but the object it points to stays in place.
    p->inputSource = input->AddSource([p](InputSystem& in) { p->Feed(in); });
    return engine.AddModule(std::unique_ptr<ScenarioPlayer>(new ScenarioPlayer(std::move(impl))));
}

ScenarioPlayer::ScenarioPlayer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {
    Impl* p = _impl.get();
    // Copies warnings and errors from the whole program into the trace; plain information is left
    // out. The message passes through Dump, so quotes and line breaks in it cannot split a trace
    // line.
    _impl->logSink = Log::AddSink([p](LogLevel level, std::string_view message) {
        if (level == LogLevel::Info) return;
        p->Line(std::string("\"event\":\"log\",\"level\":\"") + (level == LogLevel::Warning ? "warning" : "error") +
                "\",\"message\":" + Dump(std::string(message)));
    });
}

ScenarioPlayer::~ScenarioPlayer() { Finish(); }

// Can be called more than once: the ids are set to 0 and isTracing to false, so a second call,
// such as the destructor's, does nothing. After the first call the trace stream is not touched
// again.
void ScenarioPlayer::Finish() {
    if (_impl->logSink) Log::RemoveSink(_impl->logSink);
    _impl->logSink = 0;
    if (_impl->inputSource)
        if (InputSystem* input = InputSystem::Current()) input->RemoveSource(_impl->inputSource);
    _impl->inputSource = 0;
    if (_impl->isTracing) _impl->trace->flush();
    _impl->isTracing = false;
}

int64_t ScenarioPlayer::lastFrame() const { return _impl->lastFrame; }
const std::string& ScenarioPlayer::scene() const { return _impl->scene; }

// Does nothing for a script without "screen", which leaves the size as it is.
void ScenarioPlayer::ApplyRecordedScreen() {
    if (_impl->screen) Impl::ApplyScreen(*_impl->screen);
}

// Returns the length of the coming frame and must be called before that frame starts. Before the
// first frame the count is 0, so `next` is 1 and the first recorded time, at index 0, is used;
// past the end of the list the caller's fallback applies.
float ScenarioPlayer::PrepareNextFrame(float fallback, bool isHeadless) {
    Impl& p = *_impl;
    const int64_t next = Time::FrameCount() + 1;
    // As the window does between frames: the pause first reaches the components, then the frame runs.
    for (; p.nextSetting < p.settings.size() && p.settings[p.nextSetting].frame <= next; ++p.nextSetting) {
        const Entry& e = p.settings[p.nextSetting];
        // In a window the size and the pause come from the window itself, so the entry is passed
        // over. The cursor still moves on, so it is not looked at again.
        if (!isHeadless) continue;
        if (e.action == Action::ApplicationPause && Engine::HasCurrent()) Engine::Current().SetApplicationPaused(e.value != 0);
        if (e.action == Action::ScreenSize) Impl::ApplyScreen(e.vector);
    }
    const auto index = static_cast<size_t>(next - 1);
    return index < p.frameTimes.size() ? p.frameTimes[index] : fallback;
}

// Settings are not handed over, because the recorder notices changes of pause and screen size by
// itself in BeginFrame.
void ScenarioPlayer::CopyEntriesTo(ScenarioRecorder& recorder) const {
    // The merged order of the two lists does not matter: the recorder sorts by frame, and inspects
    // change nothing.
    for (const auto* list : {&_impl->inputs, &_impl->inspects})
        for (const Entry& e : *list) {
            Json entry = e.source;
            // Put back as the checked integer, since AddScriptEntry reads it as an int64_t.
            entry["frame"] = e.frame;
            // The finger a press took: in the recording, the run's own fingers are in the file too.
            if (e.action == Action::Press) entry["finger"] = e.id;
            recorder.AddScriptEntry(entry);
        }
}
// True once the last frame has begun to count, so a loop that tests this after each frame still
// runs lastFrame itself. With no entries and no "frames" it is true from the start.
bool ScenarioPlayer::isFinished() const { return Time::FrameCount() >= _impl->lastFrame; }
int ScenarioPlayer::errorCount() const { return _impl->errorCount; }

void ScenarioPlayer::EndFrame() {
    if (!_impl->isTracing) return;
    _impl->InspectDue();
    // Once a frame, so a crash loses at most the frame it happened in.
    _impl->trace->flush();
}

// Mutes the "destroyed" lines until SceneLoaded is called, so the two calls have to come as a pair
// around a scene change.
void ScenarioPlayer::SceneUnloading() { _impl->isUnloading = true; }

void ScenarioPlayer::SceneLoaded(const std::string& sceneName) {
    _impl->isUnloading = false;
    _impl->Line("\"event\":\"sceneLoaded\",\"scene\":" + Dump(sceneName));
}

void ScenarioPlayer::ObjectDestroyed(GameObject& object) {
    // A scene load replaces every object; the sceneLoaded line says that once.
    if (_impl->isUnloading) return;
    _impl->Line("\"event\":\"destroyed\",\"object\":" + Dump(ObjectPath(object)));
}

// Reads the files named in the options and passes the parsed script on to the other overload. Each
// failure sets `error` and returns null before the engine is changed.
ScenarioPlayer* InstallScenario(Engine& engine, const ScenarioOptions& options, std::string& error) {
    // Without a script path this empty script is installed, so a run can still be traced: log
    // lines, scene loads and destroyed objects.
    Json script = Json::object({{"events", Json::array()}});
    if (!options.scriptPath.empty()) {
        std::ifstream in(options.scriptPath, std::ios::binary);
        if (!in) {
            error = options.scriptPath + ": cannot be read";
            return nullptr;
        }
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string problem;
        if (!ParseJsonText(text, script, problem)) {
            error = options.scriptPath + ": " + problem;
            return nullptr;
        }
    }
    std::unique_ptr<std::ostream> file;
    if (!options.tracePath.empty()) {
        // The file is emptied here, before the script's entries are checked, so a script refused
        // further down leaves an empty trace file.
        file = std::make_unique<std::ofstream>(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!*file) {
            error = options.tracePath + ": the trace cannot be written there";
            return nullptr;
        }
    }
    // A path comes before a stream given by the caller, and standard output is used when there is
    // neither.
    std::ostream& trace = file ? *file : (options.traceStream ? *options.traceStream : std::cout);
    ScenarioPlayer* player = InstallScenario(engine, script, options.scriptPath.empty() ? "(no script)" : options.scriptPath, trace, error);
    // The player already writes through a reference to this stream. Moving the unique_ptr moves
    // only the ownership, so that reference stays valid; without the move the file would close
    // when this function returns.
    if (player) player->_impl->ownedTrace = std::move(file);
    return player;
}

// ---- Recording ----

namespace {

// One input event as the window queued it; plain data, so recording a frame is an append.
struct Recorded {
    int64_t frame = 0;
    Action action = Action::KeyDown;
    InputDevice device = InputDevice::Keyboard;
    KeyCode key = KeyCode::None;
    InputAxis axis = InputAxis::Horizontal;
    int id = 0;        // mouse button or finger
    Vector2 position;  // also the screen size
    Vector2 delta;
    float value = 0;   // also the pause as 0 or 1
};

// Must match the bound that ReadEntry sets for finger ids. If it were larger, a recording could
// contain fingers that a replay refuses.
constexpr int kMaxScriptFinger = 1000;  // as scripts take them
// Indexed with the InputAxis value, so the order has to follow that enum.
constexpr std::string_view kAxisNames[kInputAxisCount] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};

// The double of each float: it reads back as that very float, so a replay steps the same values.
std::string Number(float f) { return Dump(static_cast<double>(f)); }
std::string PointText(Vector2 v) { return "[" + Number(v.x) + ", " + Number(v.y) + "]"; }
std::string Quoted(std::string_view text) { return Dump(std::string(text)); }

// Writes just the keys that ReadEntry accepts for the action, or the recording could not be
// played. W pressed on the keyboard in frame 12 becomes {"frame": 12, "keyDown": "W", "device":
// "keyboard"}.
std::string EntryText(const Recorded& r) {
    std::string s = "{\"frame\": " + std::to_string(r.frame) + ", ";
    const std::string device = ", \"device\": " + Quoted(kDeviceNames[static_cast<size_t>(r.device)]);
    const std::string axis = Quoted(kAxisNames[static_cast<size_t>(r.axis)]);
    switch (r.action) {
        case Action::KeyDown: s += "\"keyDown\": " + Quoted(KeyCodeName(r.key)) + device; break;
        case Action::KeyUp: s += "\"keyUp\": " + Quoted(KeyCodeName(r.key)) + device; break;
        case Action::MouseDown: s += "\"mouseDown\": " + std::to_string(r.id); break;
        case Action::MouseUp: s += "\"mouseUp\": " + std::to_string(r.id); break;
        // Both values are needed: with a position Play takes the motion as it was recorded and
        // does not work it out from the pointer's places.
        case Action::MouseMove: s += "\"mouseMove\": " + PointText(r.delta) + ", \"position\": " + PointText(r.position); break;
        case Action::Scroll: s += "\"scroll\": " + Number(r.value); break;
        case Action::Axis: s += "\"axis\": " + axis + ", \"value\": " + Number(r.value) + device; break;
        case Action::AxisDelta: s += "\"axisDelta\": " + axis + ", \"value\": " + Number(r.value); break;
        case Action::ReleaseAll: s += "\"releaseAll\": " + Quoted(kDeviceNames[static_cast<size_t>(r.device)]); break;
        case Action::TouchBegin: s += "\"touchBegin\": " + std::to_string(r.id) + ", \"position\": " + PointText(r.position); break;
        case Action::TouchMove: s += "\"touchMove\": " + std::to_string(r.id) + ", \"position\": " + PointText(r.position); break;
        case Action::TouchEnd: s += "\"touchEnd\": " + std::to_string(r.id) + ", \"position\": " + PointText(r.position); break;
        case Action::TouchCancel: s += "\"touchCancel\": " + std::to_string(r.id); break;
        case Action::ApplicationPause: s += std::string("\"applicationPause\": ") + (r.value != 0 ? "true" : "false"); break;
        case Action::ScreenSize:
            s += "\"screenSize\": [" + std::to_string(static_cast<int>(r.position.x)) + ", " + std::to_string(static_cast<int>(r.position.y)) + "]";
            break;
        case Action::MousePosition:
        case Action::Press:
        case Action::Release:
        case Action::Inspect: break;  // never recorded from a device
    }
    return s + "}";
}

// An entry of a script, "frame" first as people write them.
std::string ScriptEntryText(const Json& entry) {
    std::string s = "{\"frame\": " + Dump(entry.at("frame"));
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "frame") s.append(", ").append(Quoted(it.key())).append(": ").append(Dump(*it));
    return s + "}";
}

}  // namespace

// Events are only appended during play, and the text is put together in Finish. `holders` and
// `fingers` follow what is down, so that the recording contains no press or release that
// CheckSequence would refuse.
struct ScenarioRecorder::Impl {
    std::string path, scene;
    uint64_t seed = 1;
    // startScreen goes into the file as "screen", and `screen` is the size seen last, against
    // which BeginFrame compares. Each later change becomes an event of its own.
    Vector2 startScreen, screen;
    bool isPaused = false;
    bool isFinished = false;
    std::vector<Recorded> events;
    std::vector<float> frameTimes;  // of frames 1, 2, ...
    std::vector<std::pair<int64_t, Json>> scriptEntries;
    std::array<uint8_t, kKeyCodeCount> holders{};  // one bit per InputDevice, as the input system keeps them
    std::array<bool, kMaxScriptFinger + 1> fingers{};

    // False for a key event the input system would ignore.
    bool Hold(KeyCode key, bool isDown, InputDevice device) {
        auto k = static_cast<size_t>(key);
        if (key == KeyCode::None || k >= holders.size()) return false;
        auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(device));
        // Nothing changes if the device's bit already has the wanted state, as with a key that
        // repeats while held. With device number 1 the bit is 2: holders at 1 becomes 3 on its
        // press, and 1 again on its release, while device 0 keeps holding the key.
        if (isDown == ((holders[k] & bit) != 0)) return false;
        holders[k] = static_cast<uint8_t>(isDown ? holders[k] | bit : holders[k] & ~bit);
        return true;
    }
};

ScenarioRecorder::ScenarioRecorder(std::string path, std::string scene, uint64_t seed) : _impl(std::make_unique<Impl>()) {
    _impl->path = std::move(path);
    _impl->scene = std::move(scene);
    _impl->seed = seed;
    // The size is taken at construction, so the window must have its starting size by then. A
    // change between here and the first frame is recorded as an event of frame 1.
    _impl->startScreen = _impl->screen = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // A few minutes of play without growing; after that the buffers double.
    _impl->events.reserve(1 << 14);
    _impl->frameTimes.reserve(1 << 14);
}

bool ScenarioRecorder::CanWrite(const std::string& path, std::string& error) {
    const std::string part = path + ".part";
    // Tries the side file that Finish will write and not the target, so an existing recording is
    // left untouched. The temporary stream closes at the end of this condition, before the file is
    // removed.
    if (!std::ofstream(part, std::ios::binary | std::ios::trunc)) {
        error = path + ": the recording cannot be written there";
        return false;
    }
    std::remove(part.c_str());
    return true;
}

ScenarioRecorder::~ScenarioRecorder() {
    std::string error;
    // Writes the recording if nobody has called Finish yet. A destructor has no way to return the
    // failure, so it goes to the log.
    if (!Finish(error)) Log::Error("record: " + error);
}

void ScenarioRecorder::Key(int64_t frame, KeyCode key, bool isDown, InputDevice device) {
    // Drops repeats and releases without a press: CheckSequence would refuse a second keyDown, and
    // with it the whole recording.
    if (!_impl->Hold(key, isDown, device)) return;
    Recorded r{.frame = frame, .action = isDown ? Action::KeyDown : Action::KeyUp, .device = device, .key = key};
    _impl->events.push_back(r);
}

void ScenarioRecorder::MouseButton(int64_t frame, int button, bool isDown) {
    if (button < 0 || button >= kMouseButtonCount) return;
    // Buttons share the table of held keys, with button 2 standing at Mouse0 + 2. This needs the
    // mouse key codes to follow each other without gaps.
    if (!_impl->Hold(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), isDown, InputDevice::Mouse)) return;
    Recorded r{.frame = frame, .action = isDown ? Action::MouseDown : Action::MouseUp, .device = InputDevice::Mouse, .id = button};
    _impl->events.push_back(r);
}

void ScenarioRecorder::MouseMove(int64_t frame, Vector2 position, Vector2 delta) {
    Recorded r{.frame = frame, .action = Action::MouseMove, .device = InputDevice::Mouse, .position = position, .delta = delta};
    _impl->events.push_back(r);
}

void ScenarioRecorder::Scroll(int64_t frame, float notches) {
    // JSON has no way to write infinity or NaN; the value would come out as null, and the reader
    // would refuse the entry.
    if (!std::isfinite(notches)) return;
    Recorded r{.frame = frame, .action = Action::Scroll, .device = InputDevice::Mouse, .value = notches};
    _impl->events.push_back(r);
}

void ScenarioRecorder::Touch(int64_t frame, TouchPhase phase, int fingerId, Vector2 position) {
    if (fingerId < 0 || fingerId > kMaxScriptFinger) return;
    // A reference into the table, so the assignment further down stores the finger's new state.
    bool& isDown = _impl->fingers[static_cast<size_t>(fingerId)];
    Action action = Action::TouchMove;
    switch (phase) {
        case TouchPhase::Began: action = isDown ? Action::TouchMove : Action::TouchBegin; break;  // a finger down moves there
        case TouchPhase::Moved:
        case TouchPhase::Stationary: action = Action::TouchMove; break;
        case TouchPhase::Ended: action = Action::TouchEnd; break;
        case TouchPhase::Canceled: action = Action::TouchCancel; break;
    }
    if (action != Action::TouchBegin && !isDown) return;  // the input system drops it too
    // Down after a begin or a move, up after an end or a cancel. Two Began events in a row are
    // thus recorded as touchBegin and touchMove, and the first Ended closes both.
    isDown = action == Action::TouchBegin || action == Action::TouchMove;
    Recorded r{.frame = frame, .action = action, .device = InputDevice::Touch, .id = fingerId, .position = position};
    _impl->events.push_back(r);
}

void ScenarioRecorder::AxisLevel(int64_t frame, InputAxis axis, float value, InputDevice device) {
    // A level that is not finite is recorded as 0, while a scroll or an axis delta that is not
    // finite is left out.
    Recorded r{.frame = frame, .action = Action::Axis, .device = device, .axis = axis, .value = std::isfinite(value) ? value : 0.0f};
    _impl->events.push_back(r);
}

void ScenarioRecorder::AxisDelta(int64_t frame, InputAxis axis, float amount) {
    if (!std::isfinite(amount)) return;
    // EntryText writes no device for an axisDelta, so the Gamepad set here does not reach the
    // file.
    Recorded r{.frame = frame, .action = Action::AxisDelta, .device = InputDevice::Gamepad, .axis = axis, .value = amount};
    _impl->events.push_back(r);
}

void ScenarioRecorder::ReleaseAll(int64_t frame, InputDevice device) {
    // A mask with every bit set but the device's own: for device 1 it is 11111101 in binary. Keys
    // that another device holds as well stay held, and a new press from this device is recorded
    // again.
    auto keep = static_cast<uint8_t>(~(1u << static_cast<unsigned>(device)));
    for (uint8_t& h : _impl->holders) h &= keep;
    if (device == InputDevice::Touch) _impl->fingers.fill(false);
    Recorded r{.frame = frame, .action = Action::ReleaseAll, .device = device};
    _impl->events.push_back(r);
}

// The frame is kept beside the entry so that Finish can sort and merge without searching the JSON
// each time. An entry without "frame" throws here.
void ScenarioRecorder::AddScriptEntry(const Json& entry) { _impl->scriptEntries.emplace_back(entry.at("frame").get<int64_t>(), entry); }

// Has to be called exactly once in each frame, after the clock has moved on, because the place in
// frameTimes stands for the frame's number. After Finish it adds nothing.
void ScenarioRecorder::BeginFrame() {
    Impl& p = *_impl;
    if (p.isFinished) return;
    const int64_t frame = Time::FrameCount();
    p.frameTimes.push_back(Time::UnscaledDeltaTime());
    // Both change between frames, in the window's loop, so they belong to the frame that starts now.
    bool paused = Engine::Current().isApplicationPaused();
    if (paused != p.isPaused) {
        p.isPaused = paused;
        // Carries the number of the frame that is starting, and in a replay PrepareNextFrame
        // applies it before that frame, so the change falls at the same point.
        Recorded r{.frame = frame, .action = Action::ApplicationPause, .value = paused ? 1.0f : 0.0f};
        p.events.push_back(r);
    }
    Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    if (screen != p.screen) {
        p.screen = screen;
        Recorded r{.frame = frame, .action = Action::ScreenSize, .position = screen};
        p.events.push_back(r);
    }
}

// Builds the whole text in memory and then writes it. Only the first call does any work; later
// ones return true, whatever the first one's result was.
bool ScenarioRecorder::Finish(std::string& error) {
    Impl& p = *_impl;
    if (p.isFinished) return true;
    // Set before the writing, so the destructor does not try again after a failure that has
    // already been returned.
    p.isFinished = true;
    // A recorder joins before the first frame, so its frame times are frames 1, 2, ...
    const auto frames = static_cast<int64_t>(p.frameTimes.size());
    auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
    // Stable, so that events of one frame keep the order in which they arrived; a press and
    // release within a frame must not change places.
    std::stable_sort(p.events.begin(), p.events.end(), byFrame);
    std::stable_sort(p.scriptEntries.begin(), p.scriptEntries.end(), [](auto& a, auto& b) { return a.first < b.first; });

    std::string text = "{\n \"description\": \"a window run recorded as it was played; streetbound --headless --script FILE replays it\",\n";
    if (!p.scene.empty()) text += " \"scene\": " + Quoted(p.scene) + ",\n";
    text += " \"seed\": " + std::to_string(p.seed) + ",\n";
    text += " \"screen\": [" + std::to_string(static_cast<int>(p.startScreen.x)) + ", " + std::to_string(static_cast<int>(p.startScreen.y)) + "],\n";
    text += " \"frames\": " + std::to_string(frames) + ",\n \"frameTimes\": [";
    // Eight times to a line: index 0 starts the first line without a comma, 8 and 16 put a comma
    // and a line break before them, and the others only a comma.
    for (size_t i = 0; i < p.frameTimes.size(); ++i) text.append(i % 8 ? ", " : i ? ",\n  " : "\n  ").append(Number(p.frameTimes[i]));
    text += p.frameTimes.empty() ? "],\n" : "\n ],\n";
    text += " \"events\": [";
    // Each frame's own input before the script's entries of that frame: the script's player is the
    // input system's last source, so its input was queued after the window's.
    bool first = true;
    // Puts the comma before each entry but the first, since skipped entries make it unknown which
    // one will be the last.
    auto line = [&](const std::string& entry) {
        text.append(first ? "\n  " : ",\n  ").append(entry);
        first = false;
    };
    size_t i = 0, j = 0;
    while (i < p.events.size() || j < p.scriptEntries.size()) {
        // Merges two sorted lists, and <= gives the window's events the first place on a tie. With
        // own frames 3, 5 and script frames 3, 4 the order is own 3, script 3, script 4, own 5. If
        // the script list is used up, the loop's condition guarantees that an own event is left.
        bool isOwn = j == p.scriptEntries.size() || (i < p.events.size() && p.events[i].frame <= p.scriptEntries[j].first);
        int64_t frame = isOwn ? p.events[i].frame : p.scriptEntries[j].first;
        // Input queued after the last frame never showed.
        if (frame <= frames && frame >= 1) line(isOwn ? EntryText(p.events[i]) : ScriptEntryText(p.scriptEntries[j].second));
        isOwn ? ++i : ++j;
    }
    text += first ? "]\n}\n" : "\n ]\n}\n";

    // Written beside and moved into place, so a failed write never leaves half a recording.
    const std::string part = p.path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // The flush brings out write errors that the buffer would hide until the stream closes.
        // The block closes the file before it is renamed.
        if (!(out << text) || !out.flush()) {
            error = p.path + ": the recording cannot be written there";
            return false;
        }
    }
    if (std::rename(part.c_str(), p.path.c_str()) != 0) {
        std::remove(part.c_str());
        error = p.path + ": the recording cannot be written there";
        return false;
    }
    return true;
}

// Reads the script by itself, since the seed is wanted before there is an engine to install it
// into. An unreadable file, broken JSON, and a missing or bad seed all give an empty result
// without a message; InstallScenario reports the faults when it loads the same file.
std::optional<uint64_t> ScenarioSeed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Json script;
    std::string problem;
    if (!ParseJsonText(text, script, problem) || !script.is_object()) return std::nullopt;
    auto seed = script.find("seed");
    uint64_t value = 0;
    if (seed == script.end() || !JsonToInteger(*seed, value, problem)) return std::nullopt;
    return value;
}

}  // namespace sb
