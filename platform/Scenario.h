// Scenario scripts: timed input read from a JSON file, and a trace of inspected field values and the
// engine's notable events (scene loaded, object destroyed, warnings and errors) as JSON lines.
// docs/scenario-scripts.md has the format. The same script, frame time and seed give the same trace,
// byte for byte.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"

namespace sb {

struct ScenarioOptions {
    std::string scriptPath;  // "": no input, only the trace of the engine's events
    std::string tracePath;   // "": `traceStream`
    std::ostream* traceStream = nullptr;  // nullptr: standard output
};

class ScenarioPlayer final : public EngineModule {
public:
    ~ScenarioPlayer() override;

    // The frame the script ends with: its "frames", else the frame of its last entry.
    int64_t lastFrame() const;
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

}  // namespace sb
