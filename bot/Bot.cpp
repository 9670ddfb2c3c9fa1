/*
 * Feeds a scripted player's input into the game, checks the invariants at the end of each frame
 * and writes what happened to a trace. The input system calls the bot's source, which lets the
 * player act; EndFrame then traces the state now and then and runs the checks. Both steps add what
 * they allocated to one counter, which goes to the checks to be left out of the frame's count and
 * is then cleared. Summary turns the totals into text for the end of a run.
 */
#include "bot/Bot.h"

#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/AllocationCount.h"
#include "economy/MoneyManager.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "population/PoliceManager.h"

namespace sb {

namespace {
constexpr int64_t kStateEveryFrames = 120;
}  // namespace

Bot::Bot(const BotSettings& settings, InputSystem& input)
    : _seed(settings.seed), _trace(*settings.trace), _input(input), _player(settings.seed, *settings.trace),
      _invariants(settings.invariants) {
    // The source captures `this`, so the destructor must remove it or the input system would call
    // into a dead bot.
    _sourceId = _input.AddSource([this](InputSystem& in) {
        int64_t before = AllocationCount();
        _player.Feed(in);
        _ownAllocations += AllocationCount() - before;
    });
}

Bot::~Bot() { _input.RemoveSource(_sourceId); }

void Bot::EndFrame() {
    ++_frames;
    int64_t before = AllocationCount();
    if (_frames % kStateEveryFrames == 0) TraceState();
    _ownAllocations += AllocationCount() - before;
    // Has to come after the trace, whose allocations would otherwise count against the game.
    _invariants.Check(_ownAllocations);
    _ownAllocations = 0;
    if (_invariants.isBreached()) {
        // The message can quote object names, so it goes through the JSON library to have its
        // quotes escaped. The flush keeps the line even if the process ends abruptly.
        _trace << "{\"frame\":" << Time::FrameCount() << ",\"bot\":\"breach\",\"seed\":" << _seed
               << ",\"message\":" << nlohmann::json(_invariants.message()).dump() << "}\n";
        _trace.flush();
    }
}

void Bot::TraceState() {
    PlayerController* player = PlayerController::I;
    // Without a player there is no state to tell, and the line is left out.
    if (!player) return;
    Vector3 p = player->transform().position();
    HealthManager* health = player->healthManager.Get();
    _trace << "{\"frame\":" << Time::FrameCount() << ",\"bot\":\"state\",\"activity\":\""
           << RestlessPlayer::ActivityName(_player.activity()) << "\",\"player\":[" << p.x << ',' << p.y << ','
           << p.z << "],\"health\":" << (health ? health->Health() : 0)
           << ",\"inCar\":" << (player->isInCar ? "true" : "false")
           << ",\"money\":" << (MoneyManager::I ? MoneyManager::I->totalMoney : 0)
           << ",\"stars\":" << (PoliceManager::I ? PoliceManager::I->starCount : 0)
           << ",\"officers\":" << (PoliceManager::I ? PoliceManager::I->polices.size() : 0) << "}\n";
}

std::string Bot::Summary() const {
    constexpr double kMB = 1024.0 * 1024.0;
    std::ostringstream s;
    s.precision(1);
    s << std::fixed;
    s << "bot seed " << _seed << ": " << _frames << " frames, " << Time::RealTime() / 60.0 << " minutes of play; resident memory "
      << _invariants.residentAtStart() / kMB << " MB at the start, " << _invariants.residentAtWarmUp() / kMB
      << " MB after the first minute, " << _invariants.residentNow() / kMB << " MB at the end (at most "
      << _invariants.residentMax() / kMB << " MB); after the first minute (" << AllocationCountScope()
      << "), exempt: ";
    auto exempt = [&s](const Invariants::Exempt& kind, const char* what) {
        s << kind.allocations << " allocations in " << kind.frames << " frames " << what;
    };
    exempt(_invariants.making(), "making objects, ");
    exempt(_invariants.refills(), "refilling block pools, ");
    exempt(_invariants.poolGrowth(), "growing the police pool; ");
    if (_invariants.isBreached())
        s << "1 breach, at frame " << _invariants.breachFrame() << ": " << _invariants.message();
    else
        s << "0 breaches";
    s << "\nbot did:";
    // The position in `started()` is the activity's enum value, hence the cast.
    for (size_t i = 0; i < _player.started().size(); ++i)
        s << ' ' << RestlessPlayer::ActivityName(static_cast<RestlessPlayer::Activity>(i)) << ' ' << _player.started()[i];
    return s.str();
}

Bot* InstallBot(Engine& engine, const BotSettings& settings, std::string& error) {
    // Checked before anything is added, as Bot's constructor dereferences the stream.
    if (!settings.trace) {
        error = "the bot needs a trace stream";
        return nullptr;
    }
    InputSystem* input = engine.FindModule<InputSystem>();
    if (!input) input = engine.AddModule(std::make_unique<InputSystem>());
    return engine.AddModule(std::make_unique<Bot>(settings, *input));
}

}  // namespace sb
