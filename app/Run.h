// What the streetbound executable does, apart from the window: headless runs and asset checks.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "app/CommandLine.h"

namespace sb {

class Engine;
class ScenarioPlayer;

// Registers every component and asset type of the engine and the game. Idempotent.
void RegisterAllTypes();
// --assets, else ./assets if it exists, else the installed assets.
std::string FindAssetsDir(const CommandLine& c);
// The installed assets: <prefix>/share/streetbound/assets beside <prefix>/bin/streetbound when that
// folder exists, else the install path the build was configured with.
std::string InstalledAssetsDir();
// The run's seed: --seed, else the --script's own (a recording's), else the default.
uint64_t ScenarioRunSeed(const CommandLine& c);
// The scene to start: --scene, else the script's own (a recording's), else the start scene.
std::string ScenarioRunScene(const CommandLine& c, const ScenarioPlayer* scenario, Engine& engine);
// Runs the scene for --frames at --dt (a recorded script's own frame times where it has them), then
// prints the --inspect values as one JSON object.
int RunHeadless(const CommandLine& c, std::ostream& out, std::ostream& err);
class Engine;
// The frame profile's table of a --profile run: on `out`, or on `err` when --inspect's JSON or the
// trace goes to `out` too, so that output stays readable by a program.
void PrintProfile(const Engine& engine, const CommandLine& c, std::ostream& out, std::ostream& err);
// Checks every asset file; prints the problems and returns non-zero if there are any.
int CheckAssets(const CommandLine& c, std::ostream& out, std::ostream& err);

}  // namespace sb
