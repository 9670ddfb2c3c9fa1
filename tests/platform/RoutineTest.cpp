// Timed sequences: waits on game and real time, ownership, nesting, stopping, delayed calls.
#include "EngineFixture.h"
#include "bench/AllocationCounter.h"
#include "platform/BlockPool.h"

using namespace sb;

namespace {

// Adds nothing to Component. The tests need one because routines and delayed calls are started on
// a component and stopped through it.
class Host : public Component {};

// Records the frame on which each stage of a routine ran.
struct Stages {
    std::vector<int64_t> frames;
    void Mark() { frames.push_back(Time::FrameCount()); }
};

// Marks once at the start and once after the wait, so two entries mean the wait is over. The
// suspended routine holds the reference, so the Stages must still exist whenever it resumes.
Routine WaitGame(Stages& s, float seconds) {
    s.Mark();
    co_await WaitForSeconds(seconds);
    s.Mark();
}

Routine WaitReal(Stages& s, float seconds) {
    s.Mark();
    co_await WaitForSecondsRealtime(seconds);
    s.Mark();
}

// Waits before its first mark, so starting it records nothing. Awaited before the first frame, it
// marks in frames 1 and 2.
Routine Child(Stages& s) {
    co_await NextFrame();
    s.Mark();
    co_await NextFrame();
    s.Mark();
}

Routine Parent(Stages& s) {
    s.Mark();
    co_await Child(s);
    s.Mark();  // same frame as the child's last stage
}

// Has no end of its own, so a list that stops growing shows that something else stopped it.
Routine Forever(Stages& s) {
    for (;;) {
        s.Mark();
        co_await NextFrame();
    }
}

}  // namespace

class Routines : public sbtest::EngineTest {
protected:
    Host* MakeHost() { return GameObject::Create("Host")->AddComponent<Host>(); }
};

// A frame adds 0.02 s times the scale. At 0.5 that is 0.01 s, so 0.1 s takes 10 frames and 9 are
// too few. At scale 0 game time stands still and the wait does not end.
TEST_F(Routines, GameTimeWaitsFollowTheTimeScale) {
    struct Row {
        float timeScale;
        int framesOf20ms;      // frames run
        bool expectDone;
    };
    // Waiting 0.1 s of game time at 0.02 s frames.
    const Row rows[] = {
        {1.0f, 4, false}, {1.0f, 5, true},
        {0.5f, 9, false}, {0.5f, 10, true},
        {0.0f, 100, false},
    };
    for (const Row& r : rows) {
        // gtest sets the fixture up once per test, not per row, so each row restarts it by hand.
        TearDown();
        SetUp();
        Stages s;
        Time::SetTimeScale(r.timeScale);
        MakeHost()->StartRoutine(WaitGame(s, 0.1f));
        Frames(r.framesOf20ms);
        EXPECT_EQ(s.frames.size() == 2, r.expectDone) << "scale " << r.timeScale << " frames " << r.framesOf20ms;
    }
}

TEST_F(Routines, RealTimeWaitsIgnoreTheTimeScale) {
    Stages s;
    // Game time is stopped, so only real time can end the wait: 0.1 s is five frames of 0.02 s,
    // and four leave just the first mark.
    Time::SetTimeScale(0);
    MakeHost()->StartRoutine(WaitReal(s, 0.1f));
    Frames(4);
    EXPECT_EQ(s.frames.size(), 1u);
    Frames(1);
    EXPECT_EQ(s.frames.size(), 2u);
}

TEST_F(Routines, RunsAtOnceUntilItsFirstWaitAndAwaitsChildren) {
    Stages s;
    MakeHost()->StartRoutine(Parent(s));
    ASSERT_EQ(s.frames.size(), 1u) << "the first stage runs inside StartRoutine";
    // One frame more than the child needs, so that a stray extra mark would break the count of
    // four.
    Frames(3);
    ASSERT_EQ(s.frames.size(), 4u);
    EXPECT_EQ(s.frames[1], 1);
    EXPECT_EQ(s.frames[2], 2);
    EXPECT_EQ(s.frames[3], 2) << "the parent continues in the frame its child ends";
}

TEST_F(Routines, OwnershipDecidesWhenARoutineStops) {
    struct Row {
        const char* what;
        std::function<void(Host&)> act;
        bool keepsRunning;
    };
    const Row rows[] = {
        {"component disabled", [](Host& h) { h.SetEnabled(false); }, true},
        {"object deactivated", [](Host& h) { h.gameObject()->SetActive(false); }, false},
        {"component destroyed", [](Host& h) { Destroy(&h); }, false},
        {"object destroyed", [](Host& h) { Destroy(h.gameObject()); }, false},
        {"stopped by handle", [](Host& h) { h.StopAllRoutines(); }, false},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        Stages s;
        Host* h = MakeHost();
        h->StartRoutine(Forever(s));
        Frames(2);
        r.act(*h);
        Frames(1);  // the frame in which destruction happens may still resume it once
        // Taken after the frame of grace, so only marks from the next three frames count as still
        // running.
        size_t before = s.frames.size();
        Frames(3);
        EXPECT_EQ(s.frames.size() > before, r.keepsRunning) << r.what;
        // A stopped routine must also have left the engine's count, not just sit suspended. The
        // row's own engine keeps earlier rows' routines out of that count.
        EXPECT_EQ(engine->routines().Count() > 0, r.keepsRunning) << r.what;
    }
}

TEST_F(Routines, EndOfFrameWaitsResumeAfterLateUpdate) {
    std::vector<std::string> order;
    struct Late : Component {
        std::vector<std::string>* order = nullptr;
        void LateUpdate() override { order->push_back("late"); }
    };
    auto* late = GameObject::Create("L")->AddComponent<Late>();
    late->order = &order;
    // Takes the list as a parameter because a coroutine keeps its parameters in its own frame,
    // while captures would stay behind in the lambda object.
    auto routine = [](std::vector<std::string>& o) -> Routine {
        co_await WaitForEndOfFrame();
        o.push_back("end");
        co_await WaitForEndOfFrame();
        o.push_back("end2");
    };
    late->StartRoutine(routine(order));
    Frames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"late", "end", "late", "end2"}));
}

TEST_F(Routines, DelayedCallsRunOnceAndCanBeCancelled) {
    Host* h = MakeHost();
    int fired = 0, cancelled = 0;
    h->Invoke([&] { ++fired; }, 0.5f);
    RoutineHandle c = h->Invoke([&] { ++cancelled; }, 0.5f);
    // 0.5 s is 25 frames. After 24 neither call has run, so the second can still be cancelled; two
    // more take the first past its time, and a further 30 would show a repeat.
    Frames(24);
    EXPECT_EQ(fired, 0);
    h->CancelInvoke(c);
    Frames(2);
    EXPECT_EQ(fired, 1);
    Frames(30);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(Routines, ARoutineMayStopItselfAndWaitUntilAConditionHolds) {
    Host* h = MakeHost();
    bool flag = false;
    int after = 0;
    auto waiter = [](bool& f, int& a) -> Routine {
        co_await WaitUntil([&f] { return f; });
        ++a;
    };
    h->StartRoutine(waiter(flag, after));
    Frames(3);
    EXPECT_EQ(after, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(after, 1);

    int steps = 0;
    auto selfStopping = [](Host& host, int& n) -> Routine {
        for (;;) {
            ++n;
            // The first step runs inside StartRoutine and the second in the next frame, so the
            // count stays at 2 through the rest of the five frames.
            if (n == 2) host.StopAllRoutines();  // runs on to its next wait, then ends
            co_await NextFrame();
        }
    };
    h->StartRoutine(selfStopping(*h, steps));
    Frames(5);
    EXPECT_EQ(steps, 2);
}

TEST_F(Routines, FramesComeBackToTheirPoolAndAreReused) {
    // A parent that awaits a child: two frames a routine. Some end, some are stopped mid-wait.
    auto child = [](int& n) -> Routine {
        co_await WaitForSeconds(0.1f);
        ++n;
    };
    // The body reads child through the closure object, so parent is a named local that exists for
    // as long as routines are started from it.
    auto parent = [child](int& n) -> Routine {
        co_await child(n);
        co_await NextFrame();
        ++n;
    };
    Host* h = MakeHost();
    int ended = 0;
    // Four of the twelve are stopped after one frame, in the middle of the child's wait. The other
    // eight need five frames for 0.1 s and one for NextFrame, within the eleven run here. Each
    // adds 2 to ended: 16 a round, 64 after four rounds.
    auto round = [&] {
        RoutineHandle stopped[4];
        for (int i = 0; i < 12; ++i) {
            RoutineHandle r = h->StartRoutine(parent(ended));
            if (i < 4) stopped[i] = r;
        }
        Frames(1);
        for (RoutineHandle r : stopped) h->StopRoutine(r);
        Frames(10);
    };
    const int64_t inUse = RoutineFrames().stats().blocksInUse;
    round();
    EXPECT_EQ(ended, 16) << "eight routines ran to their end, their children too";
    EXPECT_EQ(RoutineFrames().stats().blocksInUse, inUse) << "every frame, stopped or ended, went back";
    const int64_t refills = RoutineFrames().stats().refills;
    // Counting starts after the first round, which may still allocate to fill the pool.
    const long before = gAllocations.load();
    for (int i = 0; i < 3; ++i) round();
    EXPECT_EQ(gAllocations.load() - before, 0) << "starting routines again allocated";
    EXPECT_EQ(RoutineFrames().stats().refills, refills);
    EXPECT_EQ(RoutineFrames().stats().blocksInUse, inUse);
    EXPECT_EQ(ended, 64);
}

TEST(Events, ListenersMayChangeTheListWhileItIsRaised) {
    Event<int> e;
    std::vector<std::string> calls;
    ListenerId second;
    ListenerId first = e.AddListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.RemoveListener(second);  // not called yet: skipped
        e.RemoveListener(first);   // itself: finishes this call
        e.AddListener([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = e.AddListener([&](int) { calls.push_back("second"); });
    // The first listener removes both and adds a third, which has to wait for the next Invoke:
    // that is why "added 2" is expected and "added 1" is not.
    e.Invoke(1);
    e.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "added 2"}));
    EXPECT_EQ(e.ListenerCount(), 1u);

    int nested = 0;
    Event<> n;
    n.AddListener([&] {
        if (++nested < 3) n.Invoke();
    });
    n.Invoke();
    EXPECT_EQ(nested, 3);
}
