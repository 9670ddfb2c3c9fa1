#include "platform/Scenario.h"

#include <algorithm>
#include <cmath>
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
#include "platform/Time.h"
#include "platform/UI.h"

namespace sb {

namespace {

enum class Action : uint8_t {
    KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, MousePosition, Scroll, Axis,
    TouchBegin, TouchMove, TouchEnd, TouchCancel, Press, Release, Inspect
};

struct ActionSpec {
    std::string_view name;
    Action action;
    std::initializer_list<std::string_view> extraKeys;
};

// The key that names an entry's action, and the other keys that action may carry.
const ActionSpec kActions[] = {
    {"keyDown", Action::KeyDown, {}},
    {"keyUp", Action::KeyUp, {}},
    {"mouseDown", Action::MouseDown, {}},
    {"mouseUp", Action::MouseUp, {}},
    {"mouseMove", Action::MouseMove, {}},
    {"mousePosition", Action::MousePosition, {}},
    {"scroll", Action::Scroll, {}},
    {"axis", Action::Axis, {"value"}},
    {"touchBegin", Action::TouchBegin, {"position"}},
    {"touchMove", Action::TouchMove, {"position"}},
    {"touchEnd", Action::TouchEnd, {"position"}},
    {"touchCancel", Action::TouchCancel, {}},
    {"press", Action::Press, {"finger"}},
    {"release", Action::Release, {}},
    {"inspect", Action::Inspect, {}},
};

struct Entry {
    int64_t frame = 0;
    size_t index = 0;  // in the file's "events", for messages
    Action action = Action::Inspect;
    KeyCode key = KeyCode::None;
    InputAxis axis = InputAxis::Horizontal;
    int id = 0;  // mouse button or finger
    bool hasPosition = false;
    Vector2 vector;
    float value = 0;
    std::string path;
    std::vector<std::string> fields;
};

// Strings from the game (names, log lines) may hold bytes that are not UTF-8; the trace stays valid.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

class ScriptReader {
public:
    ScriptReader(std::string_view file, std::vector<std::string>& errors) : _file(file), _errors(errors) {}

    void Error(const std::string& where, const std::string& message) { _errors.push_back(_file + ": " + where + message); }

    bool Integer(const Json& j, int64_t& out) {
        std::string ignored;  // each caller says what it needs
        return JsonToInteger(j, out, ignored);
    }

    bool Point(const Json& j, Vector2& out) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
        double x = j[0].get<double>(), y = j[1].get<double>();
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) return false;
        out = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }

    std::optional<Entry> ReadEntry(const Json& j, size_t index) {
        std::string where = "events[" + std::to_string(index) + "]: ";
        if (!j.is_object()) {
            Error(where, "an entry is an object like {\"frame\": 10, \"keyDown\": \"W\"}");
            return std::nullopt;
        }
        Entry e;
        e.index = index;
        auto frame = j.find("frame");
        if (frame == j.end() || !Integer(*frame, e.frame) || e.frame < 1) {
            Error(where, "needs \"frame\": a whole number >= 1 (the first frame is 1)");
            return std::nullopt;
        }
        where = "events[" + std::to_string(index) + "] (frame " + std::to_string(e.frame) + "): ";

        const ActionSpec* spec = nullptr;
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
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k == "frame" || k == "comment" || k == spec->name) continue;
            if (std::find(spec->extraKeys.begin(), spec->extraKeys.end(), k) != spec->extraKeys.end()) continue;
            Error(where, "\"" + k + "\" does not go with \"" + std::string(spec->name) + "\"");
            ok = false;
        }
        e.action = spec->action;
        const Json& v = j.at(std::string(spec->name));
        auto need = [&](bool good, const std::string& message) {
            if (!good) {
                Error(where, message);
                ok = false;
            }
        };
        switch (e.action) {
            case Action::KeyDown:
            case Action::KeyUp: {
                bool known = false;
                if (v.is_string()) e.key = KeyCodeFromName(v.get<std::string>(), &known);
                need(known && e.key != KeyCode::None,
                     "\"" + std::string(spec->name) + "\" needs a key name such as \"W\", \"Space\", \"LeftShift\", \"Mouse0\" or \"JoystickButton0\"");
                break;
            }
            case Action::MouseDown:
            case Action::MouseUp: {
                int64_t b = -1;
                need(Integer(v, b) && b >= 0 && b < kMouseButtonCount, "\"" + std::string(spec->name) + "\" needs a mouse button 0 to 6 (0 is the left button)");
                e.id = static_cast<int>(b);
                break;
            }
            case Action::MouseMove:
            case Action::MousePosition:
                need(Point(v, e.vector), "\"" + std::string(spec->name) + "\" needs [x, y] in pixels");
                break;
            case Action::Scroll: {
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
                if (good && (e.axis == InputAxis::Horizontal || e.axis == InputAxis::Vertical)) good = std::fabs(e.value) <= 1;
                need(good, "\"axis\" needs \"value\": a number (within [-1, 1] for Horizontal and Vertical)");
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
                    e.hasPosition = Point(*pos, e.vector);
                    need(e.hasPosition, "\"position\" needs [x, y] in pixels");
                } else {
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
                e.id = -1;
                if (finger != j.end()) {
                    int64_t f = -1;
                    need(Integer(*finger, f) && f >= 0 && f <= 1000, "\"finger\" needs a finger id from 0 to 1000");
                    e.id = static_cast<int>(f);
                }
                break;
            }
            case Action::Inspect: {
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
        std::map<KeyCode, size_t> keys;
        std::map<int, size_t> buttons, fingers;
        std::map<std::string, int> pressed;
        for (Entry& e : entries) {
            std::string where = "events[" + std::to_string(e.index) + "] (frame " + std::to_string(e.frame) + "): ";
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
                case Action::KeyDown: held(keys, e.key, true, "key " + std::string(KeyCodeName(e.key))); break;
                case Action::KeyUp: held(keys, e.key, false, "key " + std::string(KeyCodeName(e.key))); break;
                case Action::MouseDown: held(buttons, e.id, true, "mouse button " + std::to_string(e.id)); break;
                case Action::MouseUp: held(buttons, e.id, false, "mouse button " + std::to_string(e.id)); break;
                case Action::TouchBegin: held(fingers, e.id, true, "finger " + std::to_string(e.id)); break;
                case Action::TouchMove: {
                    if (!fingers.count(e.id)) Error(where, "finger " + std::to_string(e.id) + " is not down");
                    break;
                }
                case Action::TouchEnd:
                case Action::TouchCancel: {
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
    std::string _file;
    std::vector<std::string>& _errors;
};

}  // namespace

struct ScenarioPlayer::Impl {
    std::vector<Entry> inputs;    // by frame, file order within a frame
    std::vector<Entry> inspects;  // likewise
    size_t nextInput = 0, nextInspect = 0;
    int64_t lastFrame = 0;
    std::ostream* trace = nullptr;
    std::unique_ptr<std::ostream> ownedTrace;
    bool isTracing = true;
    bool isUnloading = false;
    int errorCount = 0;
    int logSink = 0;
    int inputSource = 0;
    std::map<int, Vector2> fingerAt;  // where each scripted finger is
    std::optional<Vector2> mouse;

    void Line(std::string_view body) {
        if (!isTracing) return;
        *trace << "{\"frame\":" << Time::FrameCount() << ",\"time\":" << Dump(Time::GameTime()) << "," << body << "}\n";
    }

    void Problem(const std::string& message) {
        ++errorCount;
        Log::Error("script: " + message);
    }

    void Feed(InputSystem& input) {
        int64_t frame = Time::FrameCount();
        for (; nextInput < inputs.size() && inputs[nextInput].frame <= frame; ++nextInput) Play(input, inputs[nextInput]);
    }

    void Play(InputSystem& input, const Entry& e) {
        std::string where = "events[" + std::to_string(e.index) + "]: ";
        switch (e.action) {
            case Action::KeyDown: input.QueueKey(e.key, true, InputDevice::Script); break;
            case Action::KeyUp: input.QueueKey(e.key, false, InputDevice::Script); break;
            case Action::MouseDown: input.QueueMouseButton(e.id, true); break;
            case Action::MouseUp: input.QueueMouseButton(e.id, false); break;
            case Action::MouseMove:
            case Action::MousePosition: {
                Vector2 from = mouse.value_or(Input::mousePosition());
                Vector2 to = e.action == Action::MouseMove ? from + e.vector : e.vector;
                mouse = to;
                input.QueueMouseMove(to, to - from);
                break;
            }
            case Action::Scroll: input.QueueScroll(e.value); break;
            case Action::Axis: input.QueueAxisLevel(e.axis, e.value, InputDevice::Script); break;
            case Action::TouchBegin:
            case Action::TouchMove:
            case Action::TouchEnd:
            case Action::TouchCancel: {
                static constexpr TouchPhase kPhase[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Canceled};
                TouchPhase phase = kPhase[static_cast<int>(e.action) - static_cast<int>(Action::TouchBegin)];
                Vector2 at = e.hasPosition ? e.vector : fingerAt[e.id];
                fingerAt[e.id] = at;
                input.QueueTouch(phase, e.id, at);
                if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) fingerAt.erase(e.id);
                break;
            }
            case Action::Press: {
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
                input.QueueTouch(TouchPhase::Ended, e.id, it->second);
                fingerAt.erase(it);
                break;
            }
            case Action::Inspect: break;
        }
    }

    // The centre of the object's screen rectangle, where a finger would press it.
    std::optional<Vector2> PressPoint(const std::string& path, const std::string& where) {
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
            if (!top || (top != g && !top->transform().IsChildOf(&g->transform())))
                Log::Warning("script: " + where + "press at the centre of \"" + path + "\" (" + Dump(at.x) + ", " + Dump(at.y) +
                             ") reaches " + (top ? "\"" + ObjectPath(*top) + "\"" : std::string("no widget")));
        }
        return at;
    }

    void InspectDue() {
        int64_t frame = Time::FrameCount();
        for (; nextInspect < inspects.size() && inspects[nextInspect].frame <= frame; ++nextInspect) {
            const Entry& e = inspects[nextInspect];
            std::string values, errors;
            // Appended piece by piece: GCC 12 misreads "literal" + string here as an overlapping copy.
            for (const std::string& query : e.fields) {
                std::string error;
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

ScenarioPlayer* InstallScenario(Engine& engine, const Json& script, std::string_view fileName, std::ostream& trace,
                                std::string& error) {
    std::vector<std::string> errors;
    ScriptReader reader(fileName, errors);
    auto impl = std::make_unique<ScenarioPlayer::Impl>();
    impl->trace = &trace;
    std::vector<Entry> entries;
    int64_t frames = -1;
    if (!script.is_object()) {
        reader.Error("", "a script is an object: {\"events\": [...]} (see docs/scenario-scripts.md)");
    } else {
        for (auto it = script.begin(); it != script.end(); ++it)
            if (it.key() != "events" && it.key() != "frames" && it.key() != "description")
                reader.Error("", "unknown key \"" + it.key() + "\" (a script has \"events\", \"frames\" and \"description\")");
        auto events = script.find("events");
        if (events == script.end() || !events->is_array()) {
            reader.Error("", "needs \"events\": a list of entries");
        } else {
            for (size_t i = 0; i < events->size(); ++i)
                if (auto e = reader.ReadEntry((*events)[i], i)) entries.push_back(std::move(*e));
        }
        auto f = script.find("frames");
        if (f != script.end() && (!reader.Integer(*f, frames) || frames < 0)) reader.Error("", "\"frames\" needs a whole number >= 0");
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    reader.CheckSequence(entries);
    if (!errors.empty()) {
        error.clear();
        for (auto& e : errors) error += (error.empty() ? "" : "\n") + e;
        return nullptr;
    }
    for (auto& e : entries) {
        impl->lastFrame = std::max(impl->lastFrame, e.frame);
        (e.action == Action::Inspect ? impl->inspects : impl->inputs).push_back(std::move(e));
    }
    if (frames >= 0) impl->lastFrame = frames;

    InputSystem* input = InputSystem::Current();
    if (!input) input = engine.AddModule(std::make_unique<InputSystem>());
    ScenarioPlayer::Impl* p = impl.get();
    p->inputSource = input->AddSource([p](InputSystem& in) { p->Feed(in); });
    return engine.AddModule(std::unique_ptr<ScenarioPlayer>(new ScenarioPlayer(std::move(impl))));
}

ScenarioPlayer::ScenarioPlayer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {
    Impl* p = _impl.get();
    _impl->logSink = Log::AddSink([p](LogLevel level, std::string_view message) {
        if (level == LogLevel::Info) return;
        p->Line(std::string("\"event\":\"log\",\"level\":\"") + (level == LogLevel::Warning ? "warning" : "error") +
                "\",\"message\":" + Dump(std::string(message)));
    });
}

ScenarioPlayer::~ScenarioPlayer() { Finish(); }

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
bool ScenarioPlayer::isFinished() const { return Time::FrameCount() >= _impl->lastFrame; }
int ScenarioPlayer::errorCount() const { return _impl->errorCount; }

void ScenarioPlayer::EndFrame() {
    if (!_impl->isTracing) return;
    _impl->InspectDue();
    // Once a frame, so a crash loses at most the frame it happened in.
    _impl->trace->flush();
}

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

ScenarioPlayer* InstallScenario(Engine& engine, const ScenarioOptions& options, std::string& error) {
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
        file = std::make_unique<std::ofstream>(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!*file) {
            error = options.tracePath + ": the trace cannot be written there";
            return nullptr;
        }
    }
    std::ostream& trace = file ? *file : (options.traceStream ? *options.traceStream : std::cout);
    ScenarioPlayer* player = InstallScenario(engine, script, options.scriptPath.empty() ? "(no script)" : options.scriptPath, trace, error);
    if (player) player->_impl->ownedTrace = std::move(file);
    return player;
}

}  // namespace sb
