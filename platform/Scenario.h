// Scenario scripts: timed input read from a JSON file, and a trace of inspected field values and the
// engine's notable events (scene loaded, object destroyed, warnings and errors) as JSON lines.
// docs/scenario-scripts.md has the format. The same script, frame time and seed give the same trace,
// byte for byte. A window run's real input can be recorded as such a script (ScenarioRecorder), with
// each frame's time, so a session played by hand replays headless exactly.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace sb {

struct ScenarioOptions {
    std::string scriptPath;  // "": no input, only the trace of the engine's events
    std::string tracePath;   // "": `traceStream`
    std::ostream* traceStream = nullptr;  // nullptr: standard output
};

class ScenarioRecorder;

class ScenarioPlayer final : public EngineModule {
public:
    ~ScenarioPlayer() override;

    // The frame the script ends with: its "frames", else the frame of its last entry.
    int64_t lastFrame() const;
    // The scene the script was recorded in ("" when it does not say).
    const std::string& scene() const;
    // Call right before each engine tick: returns the next frame's time (`fallback` where the script
    // gives none) and, in a headless run, applies what the script says of the window for that frame
    // (the application pause, the screen size); a window keeps its own.
    float PrepareNextFrame(float fallback, bool isHeadless);
    // Sets the screen to the size the script was recorded at, if it says (a headless run, before its
    // scene loads; a window keeps its own size).
    void ApplyRecordedScreen();
    // Gives the recorder the script's input and inspect entries, so a run that is recorded while the
    // script plays over it replays with both.
    void CopyEntriesTo(ScenarioRecorder& recorder) const;
    bool isFinished() const;
    // Problems met while playing (a press on an object that is not there); each is also logged.
    int errorCount() const;
    // Stops tracing and playing and flushes the trace; what happens afterwards (the engine's
    // teardown) is not traced. Idempotent.
    void Finish();

    void EndFrame() override;
    void SceneUnloading() override;
    void SceneLoaded(const std::string& sceneName) override;
    void ObjectDestroyed(GameObject& object) override;

    struct Impl;

private:
    explicit ScenarioPlayer(std::unique_ptr<Impl> impl);
    friend ScenarioPlayer* InstallScenario(Engine&, const nlohmann::json&, std::string_view, std::ostream&, std::string&);
    friend ScenarioPlayer* InstallScenario(Engine&, const ScenarioOptions&, std::string&);
    std::unique_ptr<Impl> _impl;
};

// Reads the script, opens the trace and adds the player to the engine; call it before the first scene
// loads so that load is traced. Adds an InputSystem if the engine has none. The headless run and the
// window run both start scripts through this. The whole script is checked before anything runs: on
// problems nothing is added, and `error` has one line per problem, each naming the file, the entry
// and what is wrong.
ScenarioPlayer* InstallScenario(Engine& engine, const ScenarioOptions& options, std::string& error);
// The same for a script already in memory; `trace` must outlive the player (or its Finish).
ScenarioPlayer* InstallScenario(Engine& engine, const nlohmann::json& script, std::string_view fileName,
                                std::ostream& trace, std::string& error);
// The "seed" of the script at `path`, if it names a valid one. The run needs it before the engine
// exists, so before the script is installed (which reports any problem of the file).
std::optional<uint64_t> ScenarioSeed(const std::string& path);

// Records the input a window queues, frame by frame, and writes it as a script that replays the run:
// its scene, seed and screen size, each frame's time, the application pause and every input event
// with the device that sent it. Buffered in memory (one small record per event, the buffers grow by
// doubling) and written whole by Finish, so recording adds no work to a frame beyond an append.
class ScenarioRecorder final : public EngineModule {
public:
    ScenarioRecorder(std::string path, std::string scene, uint64_t seed);
    // Whether a recording can be written at `path`, asked before the run starts, so a session is not
    // played only to be lost. False with `error` naming the file.
    static bool CanWrite(const std::string& path, std::string& error);
    // Writes the file if Finish has not.
    ~ScenarioRecorder() override;

    // Input as it is queued on the InputSystem, for `frame`. Events the input system would ignore (a
    // key up from a device not holding it, a second down) are left out, so the file stays valid.
    void Key(int64_t frame, KeyCode key, bool isDown, InputDevice device);
    void MouseButton(int64_t frame, int button, bool isDown);
    void MouseMove(int64_t frame, Vector2 position, Vector2 delta);
    void Scroll(int64_t frame, float notches);
    void Touch(int64_t frame, TouchPhase phase, int fingerId, Vector2 position);
    void AxisLevel(int64_t frame, InputAxis axis, float value, InputDevice device);
    void AxisDelta(int64_t frame, InputAxis axis, float amount);
    void ReleaseAll(int64_t frame, InputDevice device);
    // An entry of a script playing over the run, written after the frame's recorded input.
    void AddScriptEntry(const nlohmann::json& entry);

    // Takes the frame's time, the application pause and the screen size.
    void BeginFrame() override;
    // Writes the script (the frames run so far). False with `error` when the file cannot be written.
    // Idempotent: later calls do nothing and return true.
    bool Finish(std::string& error);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace sb
