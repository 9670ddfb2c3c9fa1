#include "platform/PlatformTypes.h"

#include "platform/Engine.h"
#include "platform/Spinner.h"
#include "platform/Wanderer.h"

namespace sb {

void RegisterPlatformTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterSpinnerTypes();
    RegisterWandererTypes();
}

void InstallPlatformModules(Engine& engine, const ModuleOptions& options) {
    (void)engine;
    (void)options;
}

}  // namespace sb
