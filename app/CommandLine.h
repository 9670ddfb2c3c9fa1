// The streetbound command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sb {

struct CommandLine {
    bool headless = false;
    bool checkAssets = false;
    bool help = false;
    bool fullscreen = false;
    bool verbose = false;
    bool debugView = false;      // start with the physics and navigation outlines drawn (F3)
    bool profile = false;        // print the frame profile (times by stage and component type) at exit
    std::string scene;           // empty: the start scene
    int frames = -1;             // -1: until the window closes (headless needs --frames)
    float dt = 1.0f / 60.0f;     // fixed frame time of headless runs
    uint64_t seed = 1;
    bool isSeedSet = false;      // --seed given; else a recorded script's own seed
    std::string dataDir;         // empty: the user's data folder
    std::string assetsDir;       // empty: ./assets, else the installed assets
    std::vector<std::string> inspect;
    std::string screenshot;
    std::string script;
    std::string trace;
    std::string record;          // write the window run's input here as a script that replays it
    bool bot = false;            // a restless player plays (headless), with invariants checked every frame
    bool mouseAsTouch = false;   // the left mouse button acts as a finger (testing phone controls)
    int width = 0, height = 0;   // --size; 0: as the window was when the game last closed
};

// Parses argv. On a problem returns nothing and sets `error` to a message naming the option.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace sb
