// The game as the benchmarks run it, and a small component for timing the engine's callbacks.
#pragma once

#include <memory>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Time.h"

// Every type registered, the platform modules without a window, no navigation cache (each run builds
// the city's mesh, as a first start does), the shipped assets read from ./assets, and the log quiet
// while it lives. Whoever derives from it loads the scene.
struct HeadlessGame {
    std::unique_ptr<sb::Engine> engine;

    HeadlessGame() {
        sb::Log::SetQuiet(true);
        sb::RegisterAllTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{"assets", 1});
        sb::InstallPlatformModules(*engine, {.headless = true});
        sb::NavigationWorld::Current()->cacheDir = "";
    }
    ~HeadlessGame() {
        engine.reset();
        sb::Log::SetQuiet(false);
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
};

// A little real work in each callback, so the engine's loop over it cannot be optimised away.
class Ticker : public sb::Component {
public:
    float acc = 0;
    void FixedUpdate() override { acc += 0.5f; }
    void Update() override { acc += sb::Time::DeltaTime(); }
    void LateUpdate() override { acc *= 0.999f; }
};
