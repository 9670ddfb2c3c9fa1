// A scenario script: read as `--script` reads it and, once accepted, played over a small scene with a
// button (presses, keys, touches, inspections) for a bounded number of frames.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "fuzz/FuzzInput.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "platform/Scenario.h"

namespace {
constexpr int64_t kMostFrames = 120;  // a script may ask for billions; what it does in them is the same

const std::string& SceneFolder() {
    static const std::string assets = [] {
        const std::string& a = sbfuzz::ScratchAssets();
        std::error_code ec;
        std::filesystem::copy_file(SB_SOURCE_DIR "/tests/fixtures/scenes/ScriptedButton.json", a + "/scenes/ScriptedButton.json",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) sbfuzz::Fault("cannot copy the button scene: " + ec.message());
        return a;
    }();
    return assets;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& assets = SceneFolder();
    const std::string script = sbfuzz::ScratchFolder() + "/FuzzInput.script.json";
    sbfuzz::WriteFile(script, sbfuzz::Bytes(data, size));
    sb::Engine engine({assets, 1});
    sb::InstallPlatformModules(engine, {.headless = true});
    std::ostringstream trace;
    std::string error;
    sb::ScenarioPlayer* player = sb::InstallScenario(engine, {script, "", &trace}, error);
    if (!player) {
        if (error.empty()) sbfuzz::Fault("the script was refused without a problem");
        return 0;
    }
    if (!error.empty()) sbfuzz::Fault("the script was accepted with problems: " + error);
    if (!engine.LoadSceneNow("ScriptedButton").empty()) sbfuzz::Fault("the button scene does not load");
    const int64_t frames = std::min(player->lastFrame(), kMostFrames);
    for (int64_t i = 0; i < frames; ++i) engine.Tick(1.0f / 60.0f);
    player->Finish();
    return 0;
}
