// What the window loop's tests share: SDL events pushed as a player's would come, an assets folder
// of one scene, and a run of the loop with the test's player (a window event sink) driving it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL.h>

#include "app/CommandLine.h"
#include "frontend/Window.h"

namespace sbtest {

inline void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

inline void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

inline void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// An assets folder whose project starts the scene `name`, of the given objects (a JSON array).
inline void WriteOneSceneAssets(const std::filesystem::path& assets, const std::string& name, const std::string& objects) {
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(assets / "project.json") << R"({"kind": "project", "startScene": ")" << name << R"("})";
    std::ofstream(assets / "scenes" / (name + ".json")) << R"({"kind": "scene", "objects": )" << objects << "}";
}

// Runs the window loop, with no sound card, while `player` (a sink with an isActive flag, which
// stays out of the program's other runs) drives it.
template <class Player>
int RunWindowWith(Player& player, const sb::CommandLine& c) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    player.isActive = true;
    const int status = sb::RunWindow(c);
    player.isActive = false;
    return status;
}

}  // namespace sbtest
