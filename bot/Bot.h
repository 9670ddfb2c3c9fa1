// The bot: a restless player at the controls and the invariants watching every frame. InstallBot adds
// it to an engine before the scene loads; the run goes on frame by frame until the caller stops it or
// an invariant breaks (isBreached), which the caller turns into a failing exit.
//
// The trace (JSON lines) has the bot's decisions and, every two seconds of play, a line with the
// player's state; it holds nothing that depends on the machine (no memory figures, no clock), so the
// same seed and frame time give the same trace, byte for byte.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "bot/Invariants.h"
#include "bot/RestlessPlayer.h"
#include "platform/Engine.h"

namespace sb {

struct BotSettings {
    uint64_t seed = 1;
    std::ostream* trace = nullptr;  // required
    InvariantSettings invariants;
};

class Bot final : public EngineModule {
public:
    Bot(const BotSettings& settings, InputSystem& input);
    ~Bot() override;

    void EndFrame() override;

    bool isBreached() const { return _invariants.isBreached(); }
    const Invariants& invariants() const { return _invariants; }
    const RestlessPlayer& player() const { return _player; }
    uint64_t seed() const { return _seed; }
    int64_t frames() const { return _frames; }
    // One paragraph for the end of a run: seed, frames, minutes of game time, memory, allocations,
    // breaches, and what the bot did.
    std::string Summary() const;

private:
    void TraceState();

    uint64_t _seed;
    std::ostream& _trace;
    InputSystem& _input;
    int _sourceId = -1;
    RestlessPlayer _player;
    Invariants _invariants;
    int64_t _frames = 0;
    int64_t _ownAllocations = 0;  // the bot's, since the last frame's end
};

// Adds the bot (and an input system if the engine has none). `error` says why when it returns nullptr.
Bot* InstallBot(Engine& engine, const BotSettings& settings, std::string& error);

}  // namespace sb
