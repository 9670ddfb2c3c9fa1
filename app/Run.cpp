#include "app/Run.h"

#include <filesystem>

#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Registry.h"

#ifndef SB_INSTALL_ASSETS
#define SB_INSTALL_ASSETS "/usr/local/share/streetbound/assets"
#endif

namespace sb {

void RegisterAllTypes() { RegisterPlatformTypes(); }

std::string FindAssetsDir(const CommandLine& c) {
    if (!c.assetsDir.empty()) return c.assetsDir;
    if (std::filesystem::is_directory("assets")) return "assets";
    return SB_INSTALL_ASSETS;
}

int RunHeadless(const CommandLine& c, std::ostream& out, std::ostream& err) {
    RegisterAllTypes();
    Prefs::Open(c.dataDir.empty() ? Prefs::DefaultDataDir() : c.dataDir);
    struct CloseStore {
        ~CloseStore() { Prefs::Close(); }
    } closeStore;
    Engine engine({FindAssetsDir(c), c.seed});
    InstallPlatformModules(engine, {.headless = true});
    std::string scene = c.scene.empty() ? engine.assets().startScene() : c.scene;
    if (!engine.LoadSceneNow(scene).empty()) {
        err << "streetbound: cannot run scene \"" << scene << "\"\n";
        return 2;
    }
    for (int i = 0; i < c.frames; ++i) engine.Tick(c.dt);
    if (c.inspect.empty()) return 0;
    Json result = Json::object();
    int status = 0;
    for (const auto& spec : c.inspect) {
        std::string error;
        Json v = InspectField(spec, error);
        if (!error.empty()) {
            err << "streetbound: --inspect " << spec << ": " << error << "\n";
            status = 3;
        }
        result[spec] = v;
    }
    out << result.dump() << "\n";
    return status;
}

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
