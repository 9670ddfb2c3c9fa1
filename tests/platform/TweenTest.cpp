// Tweens: eases against their reference formulas, timing on game and real time, delays, loops and yoyo,
// kills, targets that die, shortest-way rotations, shakes and punches, stale handles and re-entry.
#include <cmath>

#include "EngineFixture.h"
#include "platform/Log.h"
#include "platform/Tween.h"

using namespace sb;

namespace {

// The reference formulas in their closed forms (not the incremental forms the engine uses), so a slip
// in either shows.
constexpr double kPiD = 3.14159265358979323846;
constexpr double kC1 = 1.70158, kC2 = kC1 * 1.525, kC3 = kC1 + 1;
constexpr double kC4 = 2 * kPiD / 3, kC5 = 2 * kPiD / 4.5;

double OutBounceRef(double x) {
    const double n = 7.5625, d = 2.75;
    if (x < 1 / d) return n * x * x;
    if (x < 2 / d) { x -= 1.5 / d; return n * x * x + 0.75; }
    if (x < 2.5 / d) { x -= 2.25 / d; return n * x * x + 0.9375; }
    x -= 2.625 / d;
    return n * x * x + 0.984375;
}

struct EaseRow {
    Ease ease;
    double (*reference)(double);
};

const EaseRow kEaseRows[] = {
    {Ease::Linear, [](double x) { return x; }},
    {Ease::InSine, [](double x) { return 1 - std::cos(x * kPiD / 2); }},
    {Ease::OutSine, [](double x) { return std::sin(x * kPiD / 2); }},
    {Ease::InOutSine, [](double x) { return -(std::cos(kPiD * x) - 1) / 2; }},
    {Ease::InQuad, [](double x) { return x * x; }},
    {Ease::OutQuad, [](double x) { return 1 - (1 - x) * (1 - x); }},
    {Ease::InOutQuad, [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
    {Ease::InCubic, [](double x) { return x * x * x; }},
    {Ease::OutCubic, [](double x) { return 1 - std::pow(1 - x, 3); }},
    {Ease::InOutCubic, [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
    {Ease::InQuart, [](double x) { return std::pow(x, 4); }},
    {Ease::OutQuart, [](double x) { return 1 - std::pow(1 - x, 4); }},
    {Ease::InOutQuart, [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
    {Ease::InQuint, [](double x) { return std::pow(x, 5); }},
    {Ease::OutQuint, [](double x) { return 1 - std::pow(1 - x, 5); }},
    {Ease::InOutQuint, [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
    {Ease::InExpo, [](double x) { return std::pow(2, 10 * x - 10); }},
    {Ease::OutExpo, [](double x) { return 1 - std::pow(2, -10 * x); }},
    {Ease::InOutExpo,
     [](double x) { return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2; }},
    {Ease::InCirc, [](double x) { return 1 - std::sqrt(1 - x * x); }},
    {Ease::OutCirc, [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
    {Ease::InOutCirc,
     [](double x) {
         return x < 0.5 ? (1 - std::sqrt(1 - 4 * x * x)) / 2 : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
     }},
    {Ease::InElastic, [](double x) { return -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * kC4); }},
    {Ease::OutElastic, [](double x) { return std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * kC4) + 1; }},
    {Ease::InOutElastic,
     [](double x) {
         return x < 0.5 ? -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * kC5)) / 2
                        : std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * kC5) / 2 + 1;
     }},
    {Ease::InBack, [](double x) { return kC3 * x * x * x - kC1 * x * x; }},
    {Ease::OutBack, [](double x) { return 1 + kC3 * std::pow(x - 1, 3) + kC1 * std::pow(x - 1, 2); }},
    {Ease::InOutBack,
     [](double x) {
         return x < 0.5 ? (std::pow(2 * x, 2) * ((kC2 + 1) * 2 * x - kC2)) / 2
                        : (std::pow(2 * x - 2, 2) * ((kC2 + 1) * (x * 2 - 2) + kC2) + 2) / 2;
     }},
    {Ease::InBounce, [](double x) { return 1 - OutBounceRef(1 - x); }},
    {Ease::OutBounce, OutBounceRef},
    {Ease::InOutBounce,
     [](double x) { return x < 0.5 ? (1 - OutBounceRef(1 - 2 * x)) / 2 : (1 + OutBounceRef(2 * x - 1)) / 2; }},
    // With the default flash count of 1 the flash family is the plain linear and quadratic set.
    {Ease::Flash, [](double x) { return x; }},
    {Ease::InFlash, [](double x) { return x * x; }},
    {Ease::OutFlash, [](double x) { return 1 - (1 - x) * (1 - x); }},
    {Ease::InOutFlash, [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
};

}  // namespace

TEST(Easing, MatchesTheReferenceFormulasAtSamplePoints) {
    const float samples[] = {0.05f, 0.1f, 0.25f, 0.3f, 0.5f, 0.62f, 0.75f, 0.9f, 0.97f};
    for (const EaseRow& row : kEaseRows) {
        EXPECT_EQ(Easing::Evaluate(row.ease, 0.0f), 0.0f) << static_cast<int>(row.ease);
        EXPECT_EQ(Easing::Evaluate(row.ease, 1.0f), 1.0f) << static_cast<int>(row.ease);
        for (float t : samples)
            EXPECT_NEAR(Easing::Evaluate(row.ease, t), row.reference(t), 2e-5)
                << "ease " << static_cast<int>(row.ease) << " at " << t;
    }
}

TEST(Easing, BackTakesItsOvershootAndFlashItsCount) {
    // OutBack with overshoot 0 is the plain cubic out.
    EXPECT_NEAR(Easing::Evaluate(Ease::OutBack, 0.3f, 0.0f, 0.0f), 1 - std::pow(0.7, 3), 1e-6);
    struct Row {
        Ease ease;
        float count, t, expected;
    };
    const Row rows[] = {
        // Three flashes: up, back down, up again, settling on the end.
        {Ease::Flash, 3, 1 / 6.0f, 0.5f}, {Ease::Flash, 3, 1 / 3.0f, 1}, {Ease::Flash, 3, 0.5f, 0.5f},
        {Ease::Flash, 3, 2 / 3.0f, 0}, {Ease::Flash, 3, 5 / 6.0f, 0.5f}, {Ease::Flash, 3, 1, 1},
        // An even count ends where it started.
        {Ease::Flash, 2, 1, 0}, {Ease::InFlash, 4, 1, 0},
        // A return step is the forward step played backwards: it leaves the end value fast.
        {Ease::InFlash, 3, 1 / 6.0f, 0.25f}, {Ease::InFlash, 3, 0.5f, 0.25f}, {Ease::OutFlash, 3, 0.5f, 0.75f},
        // The count is the integer part, as the overshoot default 1.70158 gives one flash.
        {Ease::Flash, 3.9f, 0.5f, 0.5f}, {Ease::Flash, 1.70158f, 0.5f, 0.5f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(Easing::Evaluate(r.ease, r.t, r.count, 0), r.expected, 1e-5)
            << static_cast<int>(r.ease) << " x" << r.count << " at " << r.t;
}

namespace {

class Host : public Component {
public:
    std::function<void()> onUpdate;
    float alpha = 1;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

}  // namespace

class Tweens : public sbtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        runner = engine->AddModule(std::make_unique<TweenRunner>());
    }
    Transform& MakeObject(const char* name = "Box") { return GameObject::Create(name)->transform(); }

    TweenRunner* runner = nullptr;
};

TEST_F(Tweens, CountFromTheNextFrameAndCompleteOnce) {
    Transform& t = MakeObject();
    int completions = 0;
    Tween::LocalMoveY(t, 1.0f, 0.1f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Frames(1);
    EXPECT_NEAR(t.localPosition().y, 0.2f, 1e-5f);
    Frames(3);
    EXPECT_NEAR(t.localPosition().y, 0.8f, 1e-5f);
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(t.localPosition().y, 1.0f);
    EXPECT_EQ(completions, 1);
    Frames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(runner->activeCount(), 0);

    // Made inside a frame, a tween does not take that frame's time (as a timed wait does not).
    Transform& u = MakeObject("Late");
    auto* host = u.gameObject()->AddComponent<Host>();
    TweenHandle h;
    host->onUpdate = [&] {
        if (!h) h = Tween::LocalMoveX(u, 1.0f, 0.1f).SetEase(Ease::Linear);
        host->onUpdate = nullptr;
    };
    Frames(1);
    EXPECT_EQ(u.localPosition().x, 0.0f);
    Frames(5);
    EXPECT_EQ(u.localPosition().x, 1.0f);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(Tweens, OneAxisMovesLeaveTheOtherAxesFree) {
    Transform& parent = MakeObject("Parent");
    parent.SetPosition({10, 0, 0});
    Transform& t = MakeObject("Child");
    t.SetParent(&parent, false);
    Tween::MoveY(t, 5.0f, 0.1f).SetEase(Ease::Linear);  // world y
    Frames(2);
    t.SetPosition({t.position().x, t.position().y, 3.0f});  // code moves z meanwhile
    Frames(3);
    EXPECT_NEAR(t.position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(t.position().y, 5.0f, 1e-5f);
    EXPECT_NEAR(t.position().z, 3.0f, 1e-5f);
}

TEST_F(Tweens, LoopsRestartOrYoyo) {
    struct Row {
        int loops;
        LoopType type;
        Ease ease;
        int frames;  // of 0.02 s, on a 0.1 s tween of a float from 0 to 1
        float expected;
        bool expectActive;
    };
    const Row rows[] = {
        {2, LoopType::Restart, Ease::Linear, 7, 0.4f, true},
        {2, LoopType::Restart, Ease::Linear, 10, 1.0f, false},
        {2, LoopType::Yoyo, Ease::Linear, 7, 0.6f, true},
        {2, LoopType::Yoyo, Ease::Linear, 10, 0.0f, false},  // an even yoyo ends on the start
        {3, LoopType::Yoyo, Ease::Linear, 15, 1.0f, false},
        // A backward loop plays the eased curve in reverse: InQuad at 0.6 of the way.
        {2, LoopType::Yoyo, Ease::InQuad, 7, 0.36f, true},
        {-1, LoopType::Yoyo, Ease::Linear, 12, 0.4f, true},     // 2.4 loops in: forward again
        {-1, LoopType::Yoyo, Ease::Linear, 1008, 0.4f, true},  // endless: never completes
        {-1, LoopType::Restart, Ease::Linear, 1008, 0.6f, true},
    };
    for (const Row& r : rows) {
        float value = -1;
        int completions = 0;
        TweenHandle h = Tween::To([&](float v) { value = v; }, 0.0f, 1.0f, 0.1f)
                            .SetEase(r.ease)
                            .SetLoops(r.loops, r.type)
                            .OnComplete([&] { ++completions; });
        Frames(r.frames);
        EXPECT_NEAR(value, r.expected, 1e-4f) << r.loops << " loops, " << r.frames << " frames";
        EXPECT_EQ(h.IsActive(), r.expectActive) << r.loops << " loops, " << r.frames << " frames";
        EXPECT_EQ(completions, r.expectActive ? 0 : 1);
        h.Kill();
    }
}

TEST_F(Tweens, DelayWaitsOnceAndTheStartIsReadWhenItEnds) {
    Transform& t = MakeObject();
    Tween::LocalMoveX(t, 1.0f, 0.1f).SetEase(Ease::Linear).SetDelay(0.05f).SetLoops(2, LoopType::Restart);
    Frames(2);
    EXPECT_EQ(t.localPosition().x, 0.0f);
    t.SetLocalPosition({0.5f, 0, 0});  // moved during the delay: the tween starts from here
    Frames(1);                          // 0.06 s: 0.01 s into the tween
    EXPECT_NEAR(t.localPosition().x, 0.55f, 1e-5f);
    Frames(5);  // 0.16 s: the second loop starts with no new delay
    EXPECT_NEAR(t.localPosition().x, 0.55f, 1e-5f);
}

TEST_F(Tweens, FromWritesTheStartAtOnce) {
    Transform& t = MakeObject();
    TweenHandle h = Tween::LocalMoveY(t, 1.2f, 0.2f).From(0.98f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    EXPECT_EQ(t.localPosition().y, 0.98f);
    Frames(15);  // 0.3 s: half way back down
    EXPECT_NEAR(t.localPosition().y, 1.09f, 1e-4f);
    EXPECT_TRUE(h.IsPlaying());
}

TEST_F(Tweens, KillWithAndWithoutCompleting) {
    Transform& t = MakeObject();
    int completions = 0;
    auto count = [&] { ++completions; };

    TweenHandle h = Tween::LocalMoveX(t, 1.0f, 0.1f).SetEase(Ease::Linear).OnComplete(count);
    Frames(2);
    h.Kill();
    Frames(5);
    EXPECT_NEAR(t.localPosition().x, 0.4f, 1e-5f);  // stays where it was
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(h.IsActive());

    struct Row {
        int loops;
        LoopType type;
        float delay;
        int frames;      // of 0.02 s on a 0.1 s move, before Kill(true)
        float expected;  // x after Kill(true), from x = 0
    };
    const Row rows[] = {
        {1, LoopType::Restart, 0, 2, 1},
        {1, LoopType::Restart, 5, 2, 1},   // still waiting: starts and completes at once
        {2, LoopType::Yoyo, 0, 2, 0},      // the last loop runs backward
        {3, LoopType::Yoyo, 0, 7, 1},
        {-1, LoopType::Yoyo, 0, 7, 0},     // endless: the end of its current loop (the 2nd, backward)
        {-1, LoopType::Yoyo, 0, 2, 1},
    };
    for (const Row& r : rows) {
        t.SetLocalPosition({0, 0, 0});
        completions = 0;
        TweenHandle k =
            Tween::LocalMoveX(t, 1.0f, 0.1f).SetLoops(r.loops, r.type).SetDelay(r.delay).OnComplete(count);
        Frames(r.frames);
        EXPECT_EQ(completions, 0);
        k.Kill(true);
        EXPECT_NEAR(t.localPosition().x, r.expected, 1e-6f) << r.loops << " loops, delay " << r.delay;
        EXPECT_EQ(completions, 1);
        k.Kill(true);  // a second kill does nothing
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(Tweens, KillEveryTweenOfATarget) {
    Transform& a = MakeObject("A");
    Transform& b = MakeObject("B");
    int completions = 0;
    Tween::LocalMoveX(a, 1.0f, 1.0f).OnComplete([&] { ++completions; });
    Tween::Scale(a, 2.0f, 1.0f).OnComplete([&] { ++completions; });
    TweenHandle other = Tween::LocalMoveX(b, 1.0f, 1.0f);
    Frames(1);
    EXPECT_EQ(Tween::Kill(a.gameObject(), true), 2);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(a.localPosition().x, 1.0f);
    EXPECT_EQ(a.localScale(), Vector3(2, 2, 2));
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(Tween::Kill(a), 0);

    // A generic tween belongs to the target it was given.
    Host* host = b.gameObject()->AddComponent<Host>();
    Tween::Fade(host, [host] { return host->alpha; }, [host](float v) { host->alpha = v; }, 0.0f, 1.0f);
    EXPECT_EQ(Tween::Kill(b.gameObject()), 1);  // the move, not the fade: that is the host's
    EXPECT_EQ(Tween::Kill(host), 1);
    EXPECT_EQ(runner->activeCount(), 0);

    Tween::LocalMoveX(a, 1.0f, 1.0f);
    Tween::To([](float) {}, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Tween::KillAll(), 2);
}

TEST_F(Tweens, ADestroyedTargetEndsTheTweenSilently) {
    Transform& t = MakeObject();
    Host* host = t.gameObject()->AddComponent<Host>();
    int completions = 0;
    int writesAfterDeath = 0;
    bool isDead = false;
    TweenHandle move = Tween::LocalMoveX(t, 1.0f, 0.1f).OnComplete([&] { ++completions; });
    TweenHandle fade = Tween::Fade(
        host, [host] { return host->alpha; },
        [&, host](float v) {
            if (isDead) ++writesAfterDeath;
            else host->alpha = v;
        },
        0.0f, 0.1f).OnComplete([&] { ++completions; });
    Frames(2);
    Destroy(t.gameObject());
    Frames(1);  // the destroy happens at the end of this frame
    isDead = true;
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fade.IsActive());
    move.Kill(true);
    fade.Kill(true);
    Frames(10);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(writesAfterDeath, 0);
    EXPECT_EQ(runner->activeCount(), 0);
}

TEST_F(Tweens, TimeScaleFreezesGameTimeTweensButNotRealTimeOnes) {
    float game = 0, real = 0;
    Tween::To([&](float v) { game = v; }, 0.0f, 1.0f, 0.1f).SetEase(Ease::Linear);
    TweenHandle r = Tween::To([&](float v) { real = v; }, 0.0f, 1.0f, 0.1f).SetEase(Ease::Linear).SetUpdate(true);
    Time::SetTimeScale(0);
    Frames(3);
    EXPECT_EQ(game, 0.0f);
    EXPECT_NEAR(real, 0.6f, 1e-5f);
    Time::SetTimeScale(0.5f);
    Frames(2);
    EXPECT_NEAR(game, 0.2f, 1e-5f);
    EXPECT_EQ(real, 1.0f);
    EXPECT_FALSE(r.IsActive());
}

TEST_F(Tweens, RotationsTakeTheShortestWayAndMayOvershoot) {
    Transform& t = MakeObject();
    t.SetLocalEulerAngles({0, 170, 0});
    Tween::LocalRotate(t, Vector3{0, -170, 0}, 0.1f).SetEase(Ease::Linear);
    Frames(1);  // 4 of the 20 degrees through 180
    EXPECT_NEAR(Quaternion::Angle(t.localRotation(), Quaternion::Euler(0, 174, 0)), 0.0f, 0.05f);
    Frames(4);
    EXPECT_NEAR(Quaternion::Angle(t.localRotation(), Quaternion::Euler(0, 190, 0)), 0.0f, 0.05f);

    // Out-back passes the target and comes back: a rotation must follow the ease past its end.
    t.SetLocalEulerAngles({0, 30, 0});
    Transform& u = MakeObject("U");
    u.SetParent(&t, false);
    Tween::Rotate(u, Vector3{0, 90, 0}, 0.1f).SetEase(Ease::OutBack);  // world rotation, from 30
    Frames(3);  // t = 0.6
    float expected = 30 + 60 * Easing::Evaluate(Ease::OutBack, 0.6f);
    EXPECT_GT(expected, 90.0f);
    EXPECT_NEAR(Quaternion::Angle(u.rotation(), Quaternion::Euler(0, expected, 0)), 0.0f, 0.05f);
    Frames(2);
    EXPECT_NEAR(Quaternion::Angle(u.rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.05f);
}

TEST_F(Tweens, GenericVectorAndColourValues) {
    Color c = Color::white();
    Vector3 v{};
    Tween::To([&] { return c; }, [&](Color x) { c = x; }, Color(0, 1, 0, 0), 0.1f).SetEase(Ease::Linear);
    Tween::To([&] { return v; }, [&](Vector3 x) { v = x; }, Vector3(2, 4, 6), 0.1f).SetEase(Ease::InOutSine);
    Frames(3);
    EXPECT_NEAR(c.r, 0.4f, 1e-5f);
    EXPECT_NEAR(c.g, 1.0f, 1e-5f);
    EXPECT_NEAR(c.a, 0.4f, 1e-5f);
    EXPECT_NEAR(v.z, 6 * Easing::Evaluate(Ease::InOutSine, 0.6f), 1e-4f);
}

namespace {

// The local positions a shake passes through, one per frame.
std::vector<Vector3> ShakeTrace(Transform& t, Vector3 strength, int frames) {
    std::vector<Vector3> trace;
    Tween::ShakePosition(t, 0.5f, strength, 10, 90, false, true);
    for (int i = 0; i < frames; ++i) {
        Engine::Current().Tick(0.02f);
        trace.push_back(t.localPosition());
    }
    return trace;
}

}  // namespace

TEST_F(Tweens, ShakesStayWithinTheirStrengthEndOnTheStartAndRepeatFromTheSeed) {
    Transform& t = MakeObject();
    const Vector3 start{1, 2, 3};
    t.SetLocalPosition(start);
    std::vector<Vector3> first = ShakeTrace(t, Vector3(1, 1, 0), 30);
    float farthest = 0;
    for (const Vector3& p : first) {
        EXPECT_EQ(p.z, start.z);  // a zero strength keeps that axis still
        farthest = std::max(farthest, Vector3::Distance(p, start));
        EXPECT_LE(Vector3::Distance(p, start), 1.0f + 1e-4f);
    }
    EXPECT_GT(farthest, 0.3f);
    EXPECT_EQ(first.back(), start);

    // Same seed, same shake.
    TearDown();
    SetUp();
    Transform& again = MakeObject();
    again.SetLocalPosition(start);
    EXPECT_EQ(ShakeTrace(again, Vector3(1, 1, 0), 30), first);

    // The game's badge shake: a short one with one swing per second still moves and comes back.
    Transform& badge = MakeObject("Badge");
    Tween::ShakePosition(badge, 0.2f, 1.05f, 1, 90, false, true);
    Frames(3);
    EXPECT_GT(badge.localPosition().Magnitude(), 0.01f);
    Frames(7);
    EXPECT_EQ(badge.localPosition(), Vector3::zero());
}

TEST_F(Tweens, PunchesSwingBackByTheirElasticity) {
    struct Row {
        float elasticity;
        float expectMin;  // lowest x reached, for a punch of +1 along x
    };
    const Row rows[] = {{0.0f, 0.0f}, {1.0f, -0.8f}};
    for (const Row& r : rows) {
        Transform& t = MakeObject();
        // Five points over 0.5 s; swings take 1, 2, 3, 4 and 5 parts of it, so at 60 frames a second
        // the first swing peaks on frame 2 and the back swing bottoms out on frame 6.
        Tween::PunchPosition(t, Vector3(1, 0, 0), 0.5f, 10, r.elasticity).SetEase(Ease::Linear);
        float lowest = 0, highest = 0;
        for (int i = 0; i < 31; ++i) {
            engine->Tick(1 / 60.0f);
            lowest = std::min(lowest, t.localPosition().x);
            highest = std::max(highest, t.localPosition().x);
            EXPECT_EQ(t.localPosition().y, 0.0f);
        }
        EXPECT_NEAR(highest, 1.0f, 2e-3f) << r.elasticity;
        EXPECT_NEAR(lowest, r.expectMin, 2e-3f) << r.elasticity;
        EXPECT_EQ(t.localPosition(), Vector3::zero());
    }
    // Scale punches add to the scale the object has.
    Transform& s = MakeObject("S");
    s.SetLocalScale({2, 2, 2});
    Tween::PunchScale(s, Vector3(0.5f, 0.5f, 0.5f), 0.2f, 10, 1);
    Frames(10);
    EXPECT_EQ(s.localScale(), Vector3(2, 2, 2));
}

TEST_F(Tweens, StaleHandlesTouchNothing) {
    Transform& t = MakeObject();
    TweenHandle old = Tween::LocalMoveX(t, 1.0f, 0.02f);
    Frames(1);
    EXPECT_FALSE(old.IsActive());
    // The new tween reuses the old one's slot; the old handle must not reach it.
    TweenHandle fresh = Tween::LocalMoveY(t, 1.0f, 0.1f).SetEase(Ease::Linear);
    old.Kill(true);
    old.SetLoops(-1).SetEase(Ease::InQuad).SetDelay(3).Pause();
    Frames(1);
    EXPECT_NEAR(t.localPosition().y, 0.2f, 1e-5f);
    EXPECT_TRUE(fresh.IsPlaying());

    fresh.Pause();
    Frames(2);
    EXPECT_NEAR(t.localPosition().y, 0.2f, 1e-5f);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(fresh.IsPlaying());
    fresh.Play();
    Frames(4);
    EXPECT_EQ(t.localPosition().y, 1.0f);

    // Handles of an engine that has gone never match the next engine's tweens.
    TweenHandle fromOldEngine = Tween::LocalMoveX(t, 5.0f, 1.0f);
    TearDown();
    SetUp();
    Transform& u = MakeObject();
    TweenHandle next = Tween::LocalMoveX(u, 1.0f, 1.0f);
    EXPECT_FALSE(fromOldEngine.IsActive());
    fromOldEngine.Kill();
    EXPECT_TRUE(next.IsActive());
}

TEST_F(Tweens, CallbacksAndSettersMayMakeAndKillTweens) {
    // The drift multiplier's pop: up with out-back, and back down when that ends.
    Transform& label = MakeObject("Label");
    bool isBack = false;
    Tween::Scale(label, 1.5f, 0.1f).SetEase(Ease::OutBack).OnComplete([&] {
        Tween::Scale(label, 1.0f, 0.1f).SetEase(Ease::OutBack).OnComplete([&] { isBack = true; });
    });
    Frames(5);
    EXPECT_EQ(label.localScale(), Vector3(1.5f, 1.5f, 1.5f));
    Frames(5);
    EXPECT_TRUE(isBack);
    EXPECT_EQ(label.localScale(), Vector3::one());

    // A setter that completes its own tween: the final write does not complete it again.
    TweenHandle self;
    int writes = 0;
    int completions = 0;
    self = Tween::To([] { return 0.0f; }, [&](float) { ++writes; self.Kill(true); }, 1.0f, 1.0f)
               .OnComplete([&] { ++completions; });
    Frames(1);
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(completions, 1);

    // A setter that kills everything, itself included, and makes many more (the slots grow under it).
    int spawned = 0;
    TweenHandle wild = Tween::To([] { return 0.0f; },
                                 [&](float) {
                                     Tween::KillAll();
                                     for (int i = 0; i < 50; ++i)
                                         Tween::To([&spawned](float) { ++spawned; }, 0.0f, 1.0f, 1.0f);
                                 },
                                 1.0f, 1.0f);
    Frames(3);
    EXPECT_FALSE(wild.IsActive());
    EXPECT_EQ(runner->activeCount(), 50);
    EXPECT_EQ(spawned, 50 * 3);  // the written start, then two frames
}

TEST_F(Tweens, ZeroDurationCompletesAtTheFirstFrame) {
    Transform& t = MakeObject();
    bool isDone = false;
    Tween::Scale(t, 0.0f, 0.0f).OnComplete([&] { isDone = true; });
    EXPECT_FALSE(isDone);
    Frames(1);
    EXPECT_TRUE(isDone);
    EXPECT_EQ(t.localScale(), Vector3::zero());
}

TEST(TweensWithoutRunner, GiveInactiveHandles) {
    RegisterPlatformTypes();
    Engine engine({SB_TEST_FIXTURES, 1});
    Log::SetQuiet(true);
    Transform& t = GameObject::Create("Box")->transform();
    TweenHandle h = Tween::LocalMoveX(t, 1.0f, 0.1f).SetEase(Ease::Linear);
    Log::SetQuiet(false);
    EXPECT_FALSE(h.IsActive());
    engine.Tick(0.2f);
    EXPECT_EQ(t.localPosition().x, 0.0f);
}
