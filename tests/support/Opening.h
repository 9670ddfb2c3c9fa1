// The game scene opens as a new game does: the player's body stands up in front of the house while
// the camera glides in, and control is handed over 4.15 s later. A test of the game scene lets that
// play and acts only once the player has control; this is the one place that waits for it.
//
//     engine->LoadSceneNow("GameScene");
//     sbtest::PlayOpening(*engine, kDt);
//     scenario = sbtest::InstallScenarioFromNow(*engine, script, "test script", trace, error);
//
// A run that truly needs no opening (a benchmark of a steady frame, say) switches the player's
// PlayerRespawn off before the first frame; then the player starts in control where the scene puts it.
//
// Header only: the test programs that run the game scene in process link the game's libraries, the
// others (the window's, the installed game's) need none of this.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Scenario.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/PlayerRespawn.h"
#include "support/GameRun.h"

namespace sbtest {

// Ticks the loaded game scene at `dt` until its opening has played and the player has control, and
// returns the frames ticked: none when the scene has no opening (its PlayerRespawn is off). Call it
// right after the load. Fails the test if control never comes.
inline int PlayOpening(sb::Engine& engine, float dt) {
    sb::GameObject* player = sb::GameObject::FindWithTag("Player");
    sb::PlayerRespawn* respawn = player ? player->GetComponent<sb::PlayerRespawn>() : nullptr;
    if (!respawn || !respawn->isActiveAndEnabled()) return 0;
    // The opening starts at the first frame: until then no cut-scene is playing either.
    const int limit = static_cast<int>(2 * sb::PlayerRespawn::kSpawnDelay / dt);
    int frames = 0;
    do {
        engine.Tick(dt);
        ++frames;
    } while (respawn->isInCutscene && frames < limit);
    EXPECT_FALSE(respawn->isInCutscene) << "the player never got control after the opening";
    return frames;
}

// `script` with every entry and its length as many frames later as have run: frame 1 of the script
// is the next frame. The trace's lines still carry the engine's own frame numbers.
inline nlohmann::json ScriptFromNow(const nlohmann::json& script) { return DelayedScript(script, sb::Time::FrameCount()); }

// Installs `script` to play from the next frame on (InstallScenario with ScriptFromNow).
inline sb::ScenarioPlayer* InstallScenarioFromNow(sb::Engine& engine, const nlohmann::json& script, std::string_view fileName,
                                                  std::ostream& trace, std::string& error) {
    return sb::InstallScenario(engine, ScriptFromNow(script), fileName, trace, error);
}

}  // namespace sbtest
