/*
 * Carries out the work that needs no window: a headless run of a scene, or a check of the asset
 * files. Both register the types first and then settle which assets folder to use. A headless run
 * opens the saved settings, builds the engine, installs a script player or a bot, loads the scene,
 * ticks it and reports. The seed and scene helpers share one precedence: the command line, then
 * the script, then a default.
 */
#include "app/Run.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "bot/Bot.h"
#include "demo/DemoTypes.h"
#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Registry.h"
#include "player/PlayerTypes.h"
#include "items/ItemsTypes.h"
#include "shell/ShellTypes.h"
#include "economy/EconomyTypes.h"
#include "population/PopulationTypes.h"
#include "vehicles/VehiclesTypes.h"
#include "hud/HudTypes.h"
#include "platform/Scenario.h"

#ifndef SB_INSTALL_ASSETS
// Used only when the build does not define the macro itself; the same goes for the relative path
// below.
#define SB_INSTALL_ASSETS "/usr/local/share/streetbound/assets"
#endif
#ifndef SB_ASSETS_FROM_BINDIR
#define SB_ASSETS_FROM_BINDIR "../share/streetbound/assets"
#endif

namespace sb {

void RegisterAllTypes() {
    RegisterPlatformTypes();
    RegisterDemoTypes();
    RegisterPlayerTypes();
    RegisterItemsTypes();
    RegisterShellTypes();
    RegisterEconomyTypes();
    RegisterPopulationTypes();
    RegisterVehiclesTypes();
    RegisterHudTypes();
}

std::string InstalledAssetsDir() {
    namespace fs = std::filesystem;
    // Beside the executable first, so a package unpacked under any prefix (or a copied install
    // tree) runs with its own assets; then where the build was configured to install them.
    std::error_code ec;
    // Where this link can't be read, `ec` is set and the configured install path is used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // With the executable at /opt/sb/bin/streetbound this gives
        // /opt/sb/share/streetbound/assets. The ".." is resolved in the text alone, without
        // reading the disk.
        fs::path beside = (exe.parent_path() / SB_ASSETS_FROM_BINDIR).lexically_normal();
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    return SB_INSTALL_ASSETS;
}

std::string FindAssetsDir(const CommandLine& c) {
    // A folder given by option is returned without a look at the disk, so a mistyped one does not
    // fall back to another.
    if (!c.assetsDir.empty()) return c.assetsDir;
    if (std::filesystem::is_directory("assets")) return "assets";
    return InstalledAssetsDir();
}

uint64_t ScenarioRunSeed(const CommandLine& c) {
    if (c.isSeedSet || c.script.empty()) return c.seed;
    return ScenarioSeed(c.script).value_or(c.seed);
}

std::string ScenarioRunScene(const CommandLine& c, const ScenarioPlayer* scenario, Engine& engine) {
    if (!c.scene.empty()) return c.scene;
    if (scenario && !scenario->scene().empty()) return scenario->scene();
    return engine.assets().startScene();
}

// Returns 2 when the run can't be set up, 5 after a breach of the bot's, 4 for script problems and
// 3 for a failed query. Later results replace earlier ones, so a failed query gives 3 even after a
// breach.
int RunHeadless(const CommandLine& c, std::ostream& out, std::ostream& err) {
    RegisterAllTypes();
    Prefs::Open(c.dataDir.empty() ? Prefs::DefaultDataDir() : c.dataDir);
    // Declared before the engine and so destroyed after it: on every return the settings are still
    // open while the engine shuts down.
    struct CloseStore {
        ~CloseStore() { Prefs::Close(); }
    } closeStore;
    Engine engine({FindAssetsDir(c), ScenarioRunSeed(c)});
    InstallPlatformModules(engine, {.headless = true});
    // Before the scene loads, so the trace has that load too.
    ScenarioPlayer* scenario = nullptr;
    // A trace alone is enough to install the player, with an empty script name. With a bot the
    // trace option belongs to the bot instead.
    if (!c.bot && (!c.script.empty() || !c.trace.empty())) {
        std::string error;
        scenario = InstallScenario(engine, {c.script, c.trace, &out}, error);
        if (!scenario) {
            err << "streetbound: " << error << "\n";
            return 2;
        }
    }
    // The bot's trace goes where a script's would: --trace, else standard output.
    std::ofstream botTrace;
    Bot* bot = nullptr;
    if (c.bot) {
        if (!c.trace.empty()) botTrace.open(c.trace);
        std::string error;
        if (!c.trace.empty() && !botTrace) error = "cannot write the trace to \"" + c.trace + "\"";
        else bot = InstallBot(engine, {.seed = c.seed, .trace = c.trace.empty() ? &out : &botTrace}, error);
        if (!bot) {
            err << "streetbound: " << error << "\n";
            return 2;
        }
    }
    // A recorded script replays at the screen size it was played at.
    if (scenario) scenario->ApplyRecordedScreen();
    std::string scene = ScenarioRunScene(c, scenario, engine);
    if (!engine.LoadSceneNow(scene).empty()) {
        err << "streetbound: cannot run scene \"" << scene << "\"\n";
        return 2;
    }
    // After the load, which is not a frame.
    if (c.profile) engine.SetProfiling(true);
    // An explicit count wins over the script's length, even 0, which loads the scene and goes
    // straight to the reports.
    int64_t frames = c.frames >= 0 ? c.frames : (scenario ? scenario->lastFrame() : 0);
    // The breach test comes before each tick, so no frame follows the one that broke an invariant.
    // The script prepares a frame, and gives its length, just before that frame is ticked.
    for (int64_t i = 0; i < frames && !(bot && bot->isBreached()); ++i) engine.Tick(scenario ? scenario->PrepareNextFrame(c.dt, true) : c.dt);
    int status = 0;
    if (bot) {
        err << "streetbound: " << bot->Summary() << "\n";
        if (bot->isBreached()) status = 5;
    }
    if (scenario) {
        scenario->Finish();
        if (scenario->errorCount() > 0) {
            err << "streetbound: the script met " << scenario->errorCount() << " problem(s); see the trace\n";
            status = 4;
        }
    }
    if (c.profile) PrintProfile(engine, c, out, err);
    if (c.inspect.empty()) return status;
    Json result = Json::object();
    // A failed query does not stop the rest: its error goes to `err`, and the object is still
    // printed with an entry for it.
    for (const auto& query : c.inspect) {
        std::string error;
        Json v = InspectField(query, error);
        if (!error.empty()) {
            err << "streetbound: --inspect " << query << ": " << error << "\n";
            status = 3;
        }
        result[query] = v;
    }
    out << result.dump() << "\n";
    return status;
}

void PrintProfile(const Engine& engine, const CommandLine& c, std::ostream& out, std::ostream& err) {
    const Profiler* profiler = engine.profiler();
    if (!profiler) return;
    // With a script and no trace file the trace is on `out`, so the table moves to `err`; naming a
    // trace file brings it back unless a query is asked for.
    const bool isOutTaken = !c.inspect.empty() || (!c.script.empty() && c.trace.empty());
    (isOutTaken ? err : out) << profiler->FormatTable();
}

// Needs neither an engine nor the saved settings, only the registered types and a database over
// the folder.
int CheckAssets(const CommandLine& c, std::ostream& out, std::ostream& err) {
    RegisterAllTypes();
    std::string dir = FindAssetsDir(c);
    AssetDatabase db(dir);
    auto issues = db.CheckAll();
    for (auto& i : issues) err << i.ToString() << "\n";
    if (!issues.empty()) {
        err << "streetbound: " << issues.size() << " problem(s) in " << dir << "\n";
        return 1;
    }
    out << "streetbound: every asset in " << dir << " is fine\n";
    return 0;
}

}  // namespace sb
