// Registration of the engine's own component and asset types, and installation of its frame modules.
#pragma once

namespace sb {

class Engine;

// Idempotent: registers every platform type with the registry once.
void RegisterPlatformTypes();

struct ModuleOptions {
    bool headless = true;  // no window, no sound device
};
// Adds the engine's facility modules (physics, navigation, input, audio, tweens, ...) to the engine.
void InstallPlatformModules(Engine& engine, const ModuleOptions& options);

}  // namespace sb
