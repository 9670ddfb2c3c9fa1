// Slow motion on the engine's shared time scale and physics step, measured in real time.
#include "platform/Time.h"
#include "shell/TimeManager.h"
#include "tests/shell/ShellFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

class SlowMotionTest : public ShellTest {
protected:
    TimeManager* Manager() {
        TimeManager* tm = GameObject::Create("SceneServices")->AddComponent<TimeManager>();
        Frames(1);
        return tm;
    }
    // Frames until slow motion ends, at most `limit`.
    int FramesUntilNormal(TimeManager& tm, int limit = 10000) {
        int n = 0;
        while (tm.isSlowMo && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(SlowMotionTest, SlowsDownForItsLengthOfRealTimeAndASecondAskChangesNothing) {
    TimeManager* tm = Manager();
    tm->DoSlowMotion();
    EXPECT_TRUE(tm->isSlowMo);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.04f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f * 0.04f) << "the physics step shrinks with the time scale";

    const double gameStart = Time::GameTime();
    Frames(45);  // half way
    tm->DoSlowMotion();
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.04f);
    const int more = FramesUntilNormal(*tm);
    // 1.5 s of real time at 60 frames a second from the first ask, not from the second.
    EXPECT_NEAR(45 + more, 90, 1);
    EXPECT_NEAR(Time::GameTime() - gameStart, 1.5 * 0.04, 0.01) << "real time, not game time";
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);

    tm->DoSlowMotion();
    EXPECT_TRUE(tm->isSlowMo) << "once over, it can run again";
}

TEST_F(SlowMotionTest, RunsOutInRealTimeWhileTheGameIsPausedAndTheLastWriterWins) {
    TimeManager* tm = Manager();
    tm->DoSlowMotion();
    Frames(10);
    Time::SetTimeScale(0);  // a rewarded video pauses the game
    EXPECT_NEAR(FramesUntilNormal(*tm), 80, 1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1) << "the end of slow motion writes last";
}

TEST_F(SlowMotionTest, AManagerThatGoesMidwayLeavesTheGameAtNormalSpeed) {
    // Its sequence ends with its object; a scene load must not inherit a game at 0.04.
    for (bool destroy : {false, true}) {
        TimeManager* tm = Manager();
        tm->DoSlowMotion();
        Frames(5);
        if (destroy) Destroy(tm->gameObject());
        else tm->gameObject()->SetActive(false);
        Frames(1);
        EXPECT_FLOAT_EQ(Time::TimeScale(), 1) << (destroy ? "destroyed" : "deactivated");
        EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
    }
}
