// The bot in the game scene: two minutes of restless play with every invariant holding, the same run
// from the same seed, and each invariant catching the fault it is there for.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "bot/Bot.h"
#include "economy/MoneyPool.h"
#include "platform/BlockPool.h"
#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "population/EnemyControllerZelto.h"
#include "population/PoliceBotPool.h"
#include "support/GameRun.h"

using namespace sb;

namespace {

// Sixty ticks make one second of game time, so 7200 frames are the two minutes of the first test.
constexpr float kDt = 1.0f / 60.0f;

// The game scene with the bot at the controls, in this process.
struct BotRun {
    // One seed goes to both the engine and the bot, so a run can be repeated from that number
    // alone. The bot is installed before the scene loads, so it is there from the first frame.
    // Failures are recorded with EXPECT because gtest's ASSERT macros return from the function and
    // cannot be used in a constructor.
    explicit BotRun(uint64_t seed, InvariantSettings invariants = {}) {
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", seed});
        InstallPlatformModules(*engine, {.headless = true});
        std::string error;
        bot = InstallBot(*engine, {.seed = seed, .trace = &trace, .invariants = invariants}, error);
        EXPECT_TRUE(bot) << error;
        EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
    }
    // Runs up to `n` frames, stopping at a breach.
    void Frames(int n) {
        for (int i = 0; i < n && !bot->isBreached(); ++i) engine->Tick(kDt);
    }
    // Declared before the engine, so it is destroyed after it: the bot is handed a pointer to this
    // stream, and the order of these members has to stay.
    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    Bot* bot = nullptr;
};

}  // namespace

TEST(Bot, TwoMinutesOfRestlessPlayKeepEveryInvariant) {
    constexpr uint64_t kSeed = 1;
    BotRun run(kSeed);
    run.Frames(7200);
    std::cout << "streetbound: " << run.bot->Summary() << "\n";
    EXPECT_FALSE(run.bot->isBreached()) << "seed " << kSeed << ", frame " << run.bot->invariants().breachFrame() << ": "
                                         << run.bot->invariants().message();
    // Frames stops early at a breach, so the full count shows that the run went to its end.
    EXPECT_EQ(run.bot->frames(), 7200);
    // It played, not stood: on foot and at the wheel, among other things.
    const auto& started = run.bot->player().started();
    using A = RestlessPlayer::Activity;
    for (A a : {A::Walk, A::Drive})
        EXPECT_GT(started[static_cast<size_t>(a)], 0) << "activity " << static_cast<int>(a) << " never started";
    // Counts kinds of activity, not starts, and leaves out the first entry: after it, 5, 0, 2, 1,
    // 1 would give four kinds and pass.
    EXPECT_GE(std::count_if(started.begin() + 1, started.end(), [](int n) { return n > 0; }), 4);
}

TEST(Bot, TheSameSeedPlaysTheSameRun) {
    // The whole run lives inside the call, so each trace comes from an engine of its own, gone
    // before the next one is made.
    auto traceOf = [](uint64_t seed) {
        BotRun run(seed);
        run.Frames(2000);
        EXPECT_FALSE(run.bot->isBreached()) << run.bot->invariants().message();
        return run.trace.str();
    };
    std::string first = traceOf(3);
    // Without this, two empty traces would compare equal and the test would prove nothing.
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 20) << first;
    EXPECT_EQ(first, traceOf(3));
    EXPECT_NE(first, traceOf(4)) << "the seed chooses the bot's play";
}

// Each row breaks one thing the invariants guard, in a game scene that has run a moment, and names
// what the breach must say.
TEST(Bot, EachInvariantCatchesItsFault) {
    struct Case {
        const char* fault;
        std::function<void()> breakIt;
        const char* message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a prop at NaN", [nan] { FindObjectByPath("Props/Bin9")->transform().SetPosition({nan, 0, 0}); },
         "non-finite position"},
        {"the player in a tower",
         [] {
             Vector3 tower = FindObjectByPath("City/Buildings/Building0")->transform().position();
             PlayerController::I->transform().SetPosition({tower.x, 1.0f, tower.z});
         },
         "inside a building"},
        {"the player under the slab",
         [] {
             // Keeps x and z, so the height is the one thing wrong with the position.
             Vector3 p = PlayerController::I->transform().position();
             PlayerController::I->transform().SetPosition({p.x, -3.0f, p.z});
         },
         "below the ground"},
        {"a coin too many", [] { MoneyPool::I->moneyList.push_back(MoneyPool::I->moneyList.front()); }, "coin pool"},
        {"an overgrown police pool",
         [] {
             PoliceBotPool* pool = PoliceBotPool::Instance;
             while (pool->pool.size() <= 34) pool->pool.push_back(pool->pool.front());
         },
         "police pool"},
        {"a pedestrian off the mesh",
         [] { FindObjectByPath("People/WestBlock1")->GetComponent<EnemyControllerZelto>()->agent->SetEnabled(false); },
         "neither on the navigation mesh nor in a ragdoll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A new run for each row, since the fault before has damaged its scene and stopped its
        // bot. The seed must match the one looked for in the trace below.
        BotRun run(1);
        run.Frames(30);
        // The scene has to be without a breach up to here, or the one found later could not be put
        // down to the row's fault.
        ASSERT_FALSE(run.bot->isBreached()) << run.bot->invariants().message();
        c.breakIt();
        run.Frames(2);
        EXPECT_TRUE(run.bot->isBreached());
        EXPECT_NE(run.bot->invariants().message().find(c.message), std::string::npos) << run.bot->invariants().message();
        EXPECT_NE(run.trace.str().find("\"bot\":\"breach\",\"seed\":1"), std::string::npos) << "the trace names the seed";
    }
}

TEST(Bot, OnceWarmAFrameThatAllocatesIsABreachButForWhatIsExempt) {
    // An empty engine, so every allocation between two checks is the test's own.
    Engine engine(EngineSettings{SB_SOURCE_DIR "/assets", 1});
    // With no warm-up, allocations count from the start of the test.
    Invariants invariants({.warmUpSeconds = 0});
    // Kept, so the compiler cannot leave the allocations out.
    std::vector<std::unique_ptr<int>> kept;
    // The test keeps ten pointers in all, so the vector does not grow; growing would be an
    // allocation of its own and upset the counts.
    kept.reserve(32);
    auto allocate = [&kept](int n) {
        for (int i = 0; i < n; ++i) kept.push_back(std::make_unique<int>(i));
    };
    BlockPool pool;
    invariants.Check(0);
    allocate(2);
    // The argument takes allocations out of the frame's account: two were made and two are
    // excused.
    invariants.Check(2);
    EXPECT_FALSE(invariants.isBreached()) << "both were not the frame's";
    engine.BeginMaking();
    allocate(4);
    engine.EndMaking();
    invariants.Check(0);
    EXPECT_FALSE(invariants.isBreached()) << "all four made an object";
    pool.Free(pool.Allocate(40), 40);
    invariants.Check(0);
    EXPECT_FALSE(invariants.isBreached()) << "a pool's refill";
    // A refill while an object is made counts once, as a refill: the stray allocation beside it shows.
    engine.BeginMaking();
    allocate(3);
    // A larger size than before, so the 40-byte block given back earlier cannot serve it and the
    // pool has to go to the heap again.
    pool.Free(pool.Allocate(400), 400);
    engine.EndMaking();
    allocate(1);
    // Five allocations since the last check: three for the object, one refill and one stray, and
    // the stray is the one the message reports.
    invariants.Check(0);
    ASSERT_TRUE(invariants.isBreached());
    EXPECT_NE(invariants.message().find("made 1 heap allocation once warmed up"), std::string::npos) << invariants.message();
    EXPECT_EQ(invariants.making().frames, 2);
    // Four from the first object and three from the second; the refill made during the second is
    // counted under refills instead.
    EXPECT_EQ(invariants.making().allocations, 7);
    EXPECT_EQ(invariants.refills().frames, 2);
    EXPECT_EQ(invariants.refills().allocations, 2);
    EXPECT_EQ(invariants.poolGrowth().frames, 0);
}

class BotCommand : public sbtest::GameRunTest {};

TEST_F(BotCommand, RunsHeadlessAndEndsWithASummaryNamingTheSeed) {
    // The summary looked for below repeats the seed and frame count given here, so they have to be
    // changed together.
    sbtest::RunResult run = Run("--headless --bot --frames 300 --seed 7 --assets " SB_SOURCE_DIR "/assets");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("bot seed 7: 300 frames"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0 breaches"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"bot\":\"state\""), std::string::npos) << "the trace on standard output";
}

TEST_F(BotCommand, IsRefusedWhereItCannotPlayByItself) {
    // The first line lacks --headless and the second brings a script beside the bot; both must end
    // with the same status and message.
    for (const char* args : {"--bot --frames 10", "--headless --bot --frames 10 --script x.json"}) {
        sbtest::RunResult run = Run(args);
        EXPECT_EQ(run.status, 64) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("--bot plays by itself"), std::string::npos) << args << "\n" << run.output;
    }
}
