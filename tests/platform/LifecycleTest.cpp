// The order of component callbacks, and handles after destruction.
#include <functional>

#include "EngineFixture.h"

using namespace sb;
using sbtest::Recorder;
using Log = std::vector<std::string>;

namespace {

struct Step {
    const char* what;
    // Gets the log and engine as arguments because every case runs on a new engine, which the
    // table, built beforehand, could not capture.
    std::function<void(Log&, Engine&)> act;
    // Compared as a whole, so an extra, missing or reordered callback fails the step. An empty
    // list means the step must cause none.
    Log expected;  // callbacks this step caused, in order
};

// The steps share one engine and run in order; later ones act on what the first created.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// One fixed step per 0.02 s frame, so each frame reads FixedUpdate, Update, LateUpdate.
const Log kFrame = {"a:FixedUpdate", "a:Update", "a:LateUpdate"};

// Lets a case write a first frame as Start followed by kFrame, since Start comes once, ahead of
// that frame's first FixedUpdate.
Log Concat(std::initializer_list<Log> parts) {
    Log out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Carries the object, and gComp its component, from the step that creates them to later ones. Both
// are plain pointers to things the engine owns, so each case assigns them first and does not use
// them once they are destroyed.
GameObject* gObj = nullptr;
Recorder* gComp = nullptr;

// 0.02 s is exactly one fixed step, which kFrame depends on.
void Tick(Engine& e) { e.Tick(0.02f); }

}  // namespace

class LifecycleTable : public sbtest::EngineTest {};

TEST_F(LifecycleTable, CallbacksComeInTheDocumentedOrder) {
    const std::vector<Case> cases = {
        {"created active",
         {{"add", [](Log& l, Engine&) { gObj = GameObject::Create("A"); gComp = gObj->AddComponent<Recorder>(&l, "a"); },
           {"a:Awake", "a:OnEnable"}},
          {"frame 1", [](Log&, Engine& e) { Tick(e); }, Concat({{"a:Start"}, kFrame})},
          {"frame 2", [](Log&, Engine& e) { Tick(e); }, kFrame}}},
        {"created inactive, then activated",
         {{"add inactive",
           [](Log& l, Engine&) {
               // Switched off before the component is added, because AddComponent on an active
               // object calls Awake and OnEnable at once. Here both wait for the activation.
               gObj = GameObject::Create("A");
               gObj->SetActive(false);
               gComp = gObj->AddComponent<Recorder>(&l, "a");
           },
           {}},
          {"frame while inactive", [](Log&, Engine& e) { Tick(e); }, {}},
          {"activate", [](Log&, Engine&) { gObj->SetActive(true); }, {"a:Awake", "a:OnEnable"}},
          {"frame", [](Log&, Engine& e) { Tick(e); }, Concat({{"a:Start"}, kFrame})}}},
        {"deactivated and reactivated: no second Awake or Start",
         {{"add and run", [](Log& l, Engine& e) { gObj = GameObject::Create("A"); gComp = gObj->AddComponent<Recorder>(&l, "a"); Tick(e); l.clear(); }, {}},
          {"deactivate", [](Log&, Engine&) { gObj->SetActive(false); }, {"a:OnDisable"}},
          {"frame", [](Log&, Engine& e) { Tick(e); }, {}},
          {"reactivate", [](Log&, Engine&) { gObj->SetActive(true); }, {"a:OnEnable"}},
          {"frame", [](Log&, Engine& e) { Tick(e); }, kFrame}}},
        {"parent deactivation reaches children",
         {{"add child",
           [](Log& l, Engine& e) {
               GameObject* parent = GameObject::Create("P");
               gObj = GameObject::Create("A", &parent->transform());
               gComp = gObj->AddComponent<Recorder>(&l, "a");
               Tick(e);
               // Drops the callbacks of the setup, so the step is judged on the parent's
               // deactivation alone.
               l.clear();
               parent->SetActive(false);
           },
           {"a:OnDisable"}},
          {"child activeSelf stays, hierarchy is off", [](Log&, Engine&) { EXPECT_TRUE(gObj->activeSelf()); EXPECT_FALSE(gObj->activeInHierarchy()); }, {}}}},
        {"disabled component: Awake, but no OnEnable or Start until enabled",
         {{"add disabled",
           [](Log& l, Engine&) {
               gObj = GameObject::Create("A");
               gObj->SetActive(false);
               gComp = gObj->AddComponent<Recorder>(&l, "a");
               // Disabled while the object is still inactive, so the later activation is the
               // component's first. That separates the two callbacks: Awake depends on the object,
               // OnEnable also on the component.
               gComp->SetEnabled(false);
               gObj->SetActive(true);
           },
           {"a:Awake"}},
          {"frame", [](Log&, Engine& e) { Tick(e); }, {}},
          {"enable", [](Log&, Engine&) { gComp->SetEnabled(true); }, {"a:OnEnable"}},
          {"frame", [](Log&, Engine& e) { Tick(e); }, Concat({{"a:Start"}, kFrame})}}},
        {"destroyed during a frame: the frame finishes, then OnDisable and OnDestroy",
         {{"add", [](Log& l, Engine& e) { gObj = GameObject::Create("A"); gComp = gObj->AddComponent<Recorder>(&l, "a"); Tick(e); l.clear(); }, {}},
          {"destroy from Update", [](Log&, Engine& e) { gComp->onUpdate = [](Recorder& r) { Destroy(r.gameObject()); }; Tick(e); },
           Concat({kFrame, {"a:OnDisable", "a:OnDestroy"}})},
          {"gone", [](Log&, Engine& e) { EXPECT_TRUE(e.objects().empty()); }, {}}}},
        {"component added during Update: Awake and OnEnable at once, Start and Update next frame",
         {{"add spawner",
           [](Log& l, Engine& e) {
               gObj = GameObject::Create("A");
               gComp = gObj->AddComponent<Recorder>(&l, "a");
               Tick(e);
               l.clear();
               gComp->onUpdate = [&l](Recorder& r) {
                   r.gameObject()->AddComponent<Recorder>(&l, "b");
                   // Unhooks itself so that only one b is added. It has to stay the last
                   // statement, since assigning to the function destroys the closure that is
                   // running.
                   r.onUpdate = nullptr;
               };
               Tick(e);
           },
           Concat({{"a:FixedUpdate", "a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate"}})},
          {"next frame", [](Log&, Engine& e) { Tick(e); },
           {"b:Start", "a:FixedUpdate", "b:FixedUpdate", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}}}},
        {"destroying a component alone leaves its object",
         {{"add two",
           [](Log& l, Engine& e) {
               gObj = GameObject::Create("A");
               gComp = gObj->AddComponent<Recorder>(&l, "a");
               gObj->AddComponent<Recorder>(&l, "b");
               Tick(e);
               l.clear();
               // Called between two frames, and still deferred: the component stays in the list
               // and gets one more full frame before its OnDisable and OnDestroy.
               Destroy(gComp);
               EXPECT_EQ(gObj->components().size(), 2u);  // deferred
               Tick(e);
           },
           {"a:FixedUpdate", "b:FixedUpdate", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate", "a:OnDisable", "a:OnDestroy"}},
          {"one left", [](Log&, Engine&) { EXPECT_EQ(gObj->components().size(), 1u); }, {}}}},
    };

    for (const Case& c : cases) {
        // The test framework has already run SetUp once, so the old engine is taken down before a
        // new one is built. No object, elapsed time or pending destruction passes from one case to
        // the next.
        TearDown();
        SetUp();
        for (const Step& s : c.steps) {
            // Also discards what the previous engine's teardown recorded, which would otherwise
            // count towards the first step.
            log.clear();
            s.act(log, *engine);
            EXPECT_EQ(log, s.expected) << c.name << " / " << s.what;
        }
    }
}

// Destroying the parent takes the child and the child's component with it, so all three references
// must turn empty though only one object was named. A plain pointer would keep its old value.
TEST_F(LifecycleTable, ReferencesReadEmptyAfterDestroy) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", &parent->transform());
    Ref<GameObject> parentRef = parent, childRef = child;
    Ref<Recorder> compRef = child->AddComponent<Recorder>(&log, "c");
    Destroy(parent);
    EXPECT_TRUE(parentRef && childRef && compRef) << "destruction waits for the end of the frame";
    // The end of this frame carries out the destruction.
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(parentRef.Get(), nullptr);
    // The assignment drops the stale pointer and passes on a null of type GameObject*.
    Destroy(parent = nullptr);  // destroying nothing is harmless
    Frames(1);
}

TEST_F(LifecycleTable, TreeChangesInsideCallbacksAreSafe) {
    // A component that, during one Update, destroys a sibling, reparents itself, creates an object
    // and deactivates another: nothing dangles and the next frames run.
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    auto* ra = a->AddComponent<Recorder>(&log, "a");
    b->AddComponent<Recorder>(&log, "b");
    c->AddComponent<Recorder>(&log, "c");
    // Gets Awake and Start out of the way, so the changes below hit components that are already
    // running.
    Frames(1);
    ra->onUpdate = [&](Recorder& r) {
        // Asked for while b may still have callbacks due in this frame.
        Destroy(b);
        // Comes before c is deactivated, so that a loses its own active state through its new
        // parent in the middle of its own Update.
        r.transform().SetParent(&c->transform());
        // Created without a parent, so deactivating c does not reach it.
        GameObject::Create("New")->AddComponent<Recorder>(&log, "n");
        c->SetActive(false);
        r.onUpdate = nullptr;
    };
    log.clear();
    Frames(1);
    EXPECT_FALSE(a->activeInHierarchy()) << "its new parent was deactivated";
    // Exactly one: the deactivation must not be reported twice, however many changes the frame
    // made to the tree.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:OnDisable"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:OnDestroy"), 1);
    log.clear();
    Frames(2);
    // The new object updates in both frames, while a, under the inactive c, gets none.
    EXPECT_EQ(std::count(log.begin(), log.end(), "n:Update"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:Update"), 0);
}

// Game time is the frame time, capped, times the scale. It accumulates, and a step runs for each
// full 0.02 s with the rest carried over. Frames of 0.05 s thus give two or three steps each and
// ten over four frames; the capped long frame gives 0.333 / 0.02 = 16.65, so 16.
TEST_F(LifecycleTable, FixedStepsFollowGameTime) {
    struct Row {
        float dt, timeScale;
        int frames, expectedSteps;
    };
    const Row rows[] = {
        {0.02f, 1.0f, 10, 10},   // one step a frame
        {0.01f, 1.0f, 10, 5},    // every other frame
        {0.05f, 1.0f, 4, 10},    // several a frame
        {0.02f, 0.5f, 10, 5},    // slow motion
        {0.02f, 0.0f, 10, 0},    // paused: none at all
        {1.0f, 1.0f, 1, 16},     // a long frame is capped at 0.333 s
    };
    for (const Row& r : rows) {
        // A new engine per row, so time left over from the row before cannot add a step.
        TearDown();
        SetUp();
        log.clear();
        GameObject::Create("A")->AddComponent<Recorder>(&log, "a");
        // Set after SetUp and before the first frame, so the scale applies to the row's whole run.
        Time::SetTimeScale(r.timeScale);
        Frames(r.frames, r.dt);
        EXPECT_EQ(std::count(log.begin(), log.end(), "a:FixedUpdate"), r.expectedSteps)
            << "dt " << r.dt << " scale " << r.timeScale;
    }
}

TEST_F(LifecycleTable, TimeScaleRejectsNegativeValues) {
    Time::SetTimeScale(0.5f);
    // Ignored and not clamped to zero: the earlier 0.5 stays in force, so a frame of 0.1 s gives a
    // DeltaTime of 0.05 while the unscaled time remains 0.1.
    Time::SetTimeScale(-1.0f);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
}

TEST_F(LifecycleTable, FindWithTagSkipsInactiveObjects) {
    GameObject* a = GameObject::Create("A");
    a->tag = "Player";
    EXPECT_EQ(GameObject::FindWithTag("Player"), a);
    // The object still exists with its tag, so a null result here means inactive, not destroyed.
    a->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
}

TEST_F(LifecycleTable, ReparentingKeepsWorldOrLocalPose) {
    GameObject* parent = GameObject::Create("P");
    parent->transform().SetPosition({10, 0, 0});
    // Moved and turned, so that mixing up local and world values changes the result.
    parent->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    GameObject* child = GameObject::Create("C");
    child->transform().SetPosition({1, 2, 3});

    // With true the world pose is kept and the local one recomputed, so the child stays at (1, 2,
    // 3) despite the parent's offset and turn.
    child->transform().SetParent(&parent->transform(), true);
    Vector3 p = child->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);

    child->transform().SetParent(nullptr, false);
    child->transform().SetLocalPosition({0, 0, 1});
    // With false the local numbers are kept and read in the parent's space: (0, 0, 1) turned by 90
    // degrees becomes (1, 0, 0), and added to (10, 0, 0) gives x = 11.
    child->transform().SetParent(&parent->transform(), false);
    p = child->transform().position();  // forward of a parent turned 90 degrees is +X
    EXPECT_NEAR(p.x, 11, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
}

TEST(Math, EulerRoundTripsAndTurnsTheUsualWay) {
    // Positive yaw turns +Z towards +X.
    Vector3 fwd = Quaternion::Euler(0, 90, 0) * Vector3::forward();
    EXPECT_NEAR(fwd.x, 1, 1e-5);
    EXPECT_NEAR(fwd.z, 0, 1e-5);
    Vector3 down = Quaternion::Euler(90, 0, 0) * Vector3::forward();  // pitch down with positive x
    EXPECT_NEAR(down.y, -1, 1e-5);
    const Vector3 samples[] = {{10, 20, 30}, {350, 45, 0}, {80, 200, 300}, {0, 0, 0}};
    for (Vector3 e : samples) {
        Quaternion q = Quaternion::Euler(e);
        // Compares rotations and not the angles themselves, because different Euler triples can
        // describe the same rotation and EulerAngles may return another one than went in.
        EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(q.EulerAngles())), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
    // The direction is not of unit length, and it lies halfway between +Z and +X, hence a yaw of
    // 45.
    Quaternion look = Quaternion::LookRotation({1, 0, 1});
    EXPECT_NEAR(look.EulerAngles().y, 45, 1e-3);
}
