// Navigation on small yards: a ground square, a building in the middle, sometimes a raised platform
// no one can climb onto.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "EngineFixture.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Time.h"

namespace {

using namespace sb;
namespace fs = std::filesystem;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/navtest-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Ground 40 x 40 m at y 0; a building 10 m wide (x) and 6 m deep (z) at the centre, which blocks.
void AddYard(NavMeshInput& in, Vector3 buildingCenter = {0, 3, 0}) {
    in.AddMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}, {0, 3, 2, 0, 2, 1}, true);
    NavMeshSurface box;
    box.AddBox(buildingCenter, {10, 6, 6});
    in.AddMesh(box.vertices, box.triangles, false, true);
}

class NavigationTest : public sbtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::SetQuiet(true);
        world = engine->AddModule(std::make_unique<NavigationWorld>());
        world->cacheDir = "";
    }
    void TearDown() override {
        EngineTest::TearDown();
        Log::SetQuiet(false);
    }

    NavMeshSurface* Surface(std::string name, bool isWalkable) {
        auto* s = GameObject::Create(std::move(name))->AddComponent<NavMeshSurface>();
        s->isWalkable = isWalkable;
        return s;
    }
    void Yard() {
        Surface("Ground", true)->AddQuad({0, 0, 0}, 40, 40);
        NavMeshSurface* building = Surface("Building", false);
        building->isSolid = true;
        building->AddBox({0, 3, 0}, {10, 6, 6});
    }
    NavMeshAgent* Agent(Vector3 at, float speed = 4) {
        GameObject* g = GameObject::Create("Agent");
        g->transform().SetPosition(at);
        auto* a = g->AddComponent<NavMeshAgent>();
        a->speed = speed;
        a->acceleration = 20;
        return a;
    }
    // Ticks 50 frames a second until `done` or `seconds` have passed; true if `done`.
    template <class F>
    bool RunUntil(F done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
            engine->Tick(0.02f);
            if (done()) return true;
        }
        return false;
    }

    NavigationWorld* world = nullptr;
};

TEST_F(NavigationTest, AgentWalksAroundTheBuildingAndMeasuresThePathNotTheLine) {
    Yard();
    NavMeshAgent* a = Agent({0, 0, -10});
    Frames(1);  // the mesh is built at the start of a frame after the surfaces appear
    ASSERT_TRUE(a->isOnNavMesh());
    Vector3 target{0, 0, 10};
    ASSERT_TRUE(a->SetDestination(target));
    EXPECT_FALSE(a->pathPending());  // within the frame's search budget: answered at once
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Complete);
    float straight = Vector3::Distance(a->transform().position(), target);
    float around = a->remainingDistance();
    // Around a corner of the wall, kept agentRadius away: about 2 * sqrt(5.5^2 + 10^2).
    EXPECT_GT(around, straight + 2.0f);
    EXPECT_LT(around, 2 * std::sqrt(6.0f * 6.0f + 10.0f * 10.0f) + 1.0f);

    float last = around;
    bool isShrinking = true;
    bool arrived = RunUntil([&] {
        float r = a->remainingDistance();
        isShrinking &= r <= last + 0.05f;
        last = r;
        return Vector3::Distance(a->transform().position(), target) < 0.3f;
    }, 20);
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(isShrinking);
    // Arrived means exactly nothing left, so "remaining <= stoppingDistance (0)" holds.
    EXPECT_TRUE(RunUntil([&] { return a->remainingDistance() == 0; }, 2));
    EXPECT_EQ(a->velocity(), Vector3::zero());
}

TEST_F(NavigationTest, PathCornersStayOutOfTheBuilding) {
    Yard();
    NavMeshAgent* a = Agent({0, 0, -10});
    Frames(1);
    ASSERT_TRUE(a->SetDestination({1, 0, 10}));
    std::vector<Vector3> corners;
    a->GetPathCorners(corners);
    ASSERT_GE(corners.size(), 3u);  // at least one turn at the building's corners
    EXPECT_LT(Vector3::Distance(corners.front(), a->transform().position()), 0.01f);
    EXPECT_LT(Vector3::Distance(corners.back(), {1, 0, 10}), 0.01f);
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i) {
        length += Vector3::Distance(corners[i - 1], corners[i]);
        for (float f = 0; f <= 1; f += 0.01f) {
            Vector3 p = Vector3::Lerp(corners[i - 1], corners[i], f);
            EXPECT_FALSE(std::fabs(p.x) < 5.3f && std::fabs(p.z) < 3.3f) << p.x << " " << p.z;
        }
    }
    EXPECT_NEAR(a->remainingDistance(), length, 0.01f);
}

TEST_F(NavigationTest, UnreachableTargetGivesPartialPathToTheNearestReachablePoint) {
    Yard();
    // A platform 3 m high (no ramp, far above the climb): walkable on top, unreachable from below.
    NavMeshSurface* platform = Surface("Platform", true);
    platform->isSolid = true;
    platform->AddBox({12, 1.5f, 12}, {6, 3, 6});
    NavMeshAgent* a = Agent({-10, 0, -10});
    Frames(1);
    Vector3 target{12, 3, 12};
    ASSERT_TRUE(a->SetDestination(target));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Partial);
    EXPECT_TRUE(a->hasPath());
    EXPECT_TRUE(std::isfinite(a->remainingDistance()));
    bool stopped = RunUntil([&] { return a->remainingDistance() < 0.2f && a->velocity().Magnitude() < 0.05f; }, 20);
    EXPECT_TRUE(stopped);
    // It stops at the foot of the platform: the remaining distance reads the path's end, not the target.
    Vector3 p = a->transform().position();
    EXPECT_NEAR(p.y, 0, 0.3f);
    EXPECT_GT(Vector3::Distance(p, target), 3.0f);
    EXPECT_LT(Vector3::Distance(p, {12, 0, 12}), 5.0f);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Partial);
}

TEST_F(NavigationTest, RemainingDistanceBeforeDuringAndAfterPaths) {
    Yard();
    world->maxPathSearchesPerFrame = 0;  // no re-planning at all for now
    NavMeshAgent* first = Agent({-10, 0, -10});
    NavMeshAgent* second = Agent({10, 0, -10});
    Frames(1);
    // No destination: nothing left to walk.
    EXPECT_EQ(first->remainingDistance(), 0);
    EXPECT_FALSE(first->hasPath());
    EXPECT_FALSE(first->pathPending());
    EXPECT_EQ(first->pathStatus(), NavMeshPathStatus::Invalid);

    // First paths are answered whatever the budget.
    ASSERT_TRUE(first->SetDestination({-10, 0, 10}));
    ASSERT_TRUE(second->SetDestination({10, 0, 10}));
    for (NavMeshAgent* a : {first, second}) {
        EXPECT_FALSE(a->pathPending());
        EXPECT_TRUE(a->hasPath());
        EXPECT_NEAR(a->remainingDistance(), 20, 0.3f);
    }

    // A far new destination with the budget spent: pending, and the old path goes on being walked
    // and read, frame after frame, until a search is free.
    ASSERT_TRUE(second->SetDestination({-15, 0, 15}));
    EXPECT_TRUE(second->pathPending());
    EXPECT_TRUE(second->hasPath());
    EXPECT_NEAR(second->remainingDistance(), 20, 0.3f);
    Frames(25);
    EXPECT_TRUE(second->pathPending());
    EXPECT_LT(second->remainingDistance(), 19);
    EXPECT_LT(Vector3::Distance(second->transform().position(), {10, 0, -10}), 3);
    world->maxPathSearchesPerFrame = 1;
    Frames(1);
    EXPECT_FALSE(second->pathPending());
    EXPECT_GT(second->remainingDistance(), 25);  // now to the far corner, around the building

    // Clearing the path: back to nothing left, and the agent brakes where it is.
    second->ResetPath();
    EXPECT_EQ(second->remainingDistance(), 0);
    EXPECT_FALSE(second->pathPending());
    EXPECT_FALSE(second->hasPath());
    Frames(25);
    EXPECT_LT(second->velocity().Magnitude(), 0.05f);

    // A destination far from any walkable point is refused and leaves the path as it was.
    EXPECT_FALSE(first->SetDestination({0, 20, 0}));
    EXPECT_TRUE(first->hasPath());
    EXPECT_EQ(first->destination(), Vector3(-10, 0, 10));
}

// The game's patrol idiom: "no search running and at most the stopping distance left: next point".
TEST_F(NavigationTest, PatrolLoopAdvancesOnArrival) {
    Yard();
    const Vector3 points[] = {{-12, 0, -12}, {12, 0, -12}, {12, 0, 12}, {-12, 0, 12}};
    for (float stop : {0.0f, 1.0f}) {
        SCOPED_TRACE(stop);
        NavMeshAgent* a = Agent(points[0], 6);
        a->stoppingDistance = stop;
        Frames(1);
        int current = 0, visits = 0, frame = 0;
        for (; frame < 50 * 60 && visits < 8; ++frame) {
            // Before any destination it reads 0: the first frame already moves on to point 1.
            if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance) {
                current = (current + 1) % 4;
                a->SetDestination(points[current]);
                ++visits;
            }
            Frames(1);
        }
        EXPECT_EQ(visits, 8);  // two laps of 96 m at 6 m/s (less the stops short): walked, not skipped
        EXPECT_GT(frame, 50 * 25);
        a->gameObject()->SetActive(false);
    }
}

TEST_F(NavigationTest, TimeScaleZeroFreezesAgents) {
    Yard();
    NavMeshAgent* a = Agent({-10, 0, -10});
    Frames(1);
    a->SetDestination({10, 0, 10});
    Frames(10);
    Vector3 moving = a->transform().position();
    Time::SetTimeScale(0);
    Frames(50);
    EXPECT_EQ(a->transform().position(), moving);
    // A request made while paused is answered, but nobody walks it.
    EXPECT_TRUE(a->SetDestination({-10, 0, 10}));
    EXPECT_TRUE(a->hasPath());
    Frames(10);
    EXPECT_EQ(a->transform().position(), moving);
    Time::SetTimeScale(1);
    Frames(10);
    EXPECT_GT(Vector3::Distance(a->transform().position(), moving), 0.5f);
}

TEST_F(NavigationTest, StoppingDistanceAndStoppedFlag) {
    Yard();
    NavMeshAgent* a = Agent({-15, 0, -10});
    a->stoppingDistance = 3;
    Frames(1);
    a->SetDestination({15, 0, -10});
    RunUntil([&] { return a->velocity().Magnitude() < 0.01f && a->remainingDistance() < 5; }, 20);
    EXPECT_NEAR(a->remainingDistance(), 3, 0.5f);
    EXPECT_TRUE(a->hasPath());

    // Stopped: brakes and holds, keeping its path; released, it walks on.
    a->stoppingDistance = 0;
    a->SetDestination({-15, 0, -10});
    a->isStopped = true;
    Frames(30);
    Vector3 held = a->transform().position();
    Frames(20);
    EXPECT_LT(Vector3::Distance(a->transform().position(), held), 0.05f);
    EXPECT_TRUE(a->hasPath());
    a->isStopped = false;
    EXPECT_TRUE(RunUntil([&] { return a->remainingDistance() < 0.2f; }, 20));
}

// A chaser asked every frame for a target on the move: when it searches, and that it still gets there.
TEST_F(NavigationTest, AChaserSearchesOnlyWhenItsTargetMovedFarOutOfSight) {
    struct Row {
        const char* what;
        Vector3 chaser;     // where it stands still
        Vector3 from, to;   // the target's way, walked in 2 s
        uint64_t searches;  // after the first path
    };
    const Row rows[] = {
        {"in sight within 20 m: run at straight, never searched", {-15, 0, -15}, {-15, 0, -5}, {-15, 0, 4}, 0},
        {"behind the building 27 m off, 2 m on: under a tenth of the way, slid", {0, 0, -15}, {-1, 0, 12}, {1, 0, 12}, 0},
        {"behind the building 27 m off, 8 m on: searched at a look once past 2.7 m", {0, 0, -15}, {-4, 0, 12}, {4, 0, 12}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        engine.reset();
        SetUp();
        Yard();
        NavMeshAgent* a = Agent(r.chaser);
        a->isChasing = true;
        a->isStopped = true;
        Frames(1);
        ASSERT_TRUE(a->SetDestination(r.from));
        const uint64_t first = world->pathSearchCount();
        for (int i = 1; i <= 100; ++i) {
            Frames(1);
            ASSERT_TRUE(a->SetDestination(Vector3::Lerp(r.from, r.to, i / 100.0f)));
        }
        EXPECT_EQ(world->pathSearchCount() - first, r.searches);
        // The path's end went along with the target all the way.
        std::vector<Vector3> corners;
        a->GetPathCorners(corners);
        ASSERT_FALSE(corners.empty());
        EXPECT_LT(Vector3::Distance(corners.back(), r.to), 0.1f);
    }
}

TEST_F(NavigationTest, ChasersCatchATargetRunningRoundTheBuildingLookingAtPhasesOfTheirOwn) {
    Yard();
    std::vector<NavMeshAgent*> chasers;
    for (int i = 0; i < 10; ++i) {
        NavMeshAgent* a = Agent({-16.0f + 3.5f * static_cast<float>(i), 0, -17}, 5.5f);
        a->isChasing = true;
        a->radius = 0.3f;
        chasers.push_back(a);
    }
    Frames(1);
    // A lap of the building at 3 m/s, 11 m out from its middle, so it is out of sight of most.
    auto target = [](int frame) {
        const float angle = static_cast<float>(frame) * 0.02f * 3.0f / 11.0f;
        return Vector3{std::cos(angle) * 11.0f, 0, std::sin(angle) * 11.0f};
    };
    uint64_t mostInAFrame = 0, before = world->pathSearchCount();
    float farthest = 0, meanDistance = 0;
    for (int frame = 0; frame < 50 * 12; ++frame) {
        for (NavMeshAgent* a : chasers) ASSERT_TRUE(a->SetDestination(target(frame)));
        if (frame > 0) mostInAFrame = std::max(mostInAFrame, world->pathSearchCount() - before);  // past the first paths
        before = world->pathSearchCount();
        Frames(1);
        if (frame < 50 * 8) continue;
        for (NavMeshAgent* a : chasers) {
            const float d = Vector3::Distance(a->transform().position(), target(frame));
            farthest = std::max(farthest, d);
            meanDistance += d / (10 * 50 * 4);
        }
    }
    EXPECT_LE(mostInAFrame, 3u) << "ten chasers do not all look in the same frame";
    // Over the last 4 s: at the target's heels, the crowd of them bunched a few metres behind.
    EXPECT_LT(meanDistance, 2.5f);
    EXPECT_LT(farthest, 8.0f);
}

TEST_F(NavigationTest, WarpTeleportAndDisable) {
    Yard();
    NavMeshAgent* a = Agent({-10, 0, -10});
    Frames(1);
    a->SetDestination({10, 0, 10});
    Frames(5);
    Vector3 before = a->transform().position();
    // Off the mesh (inside the building, far from any walkable point): refused, nothing moves.
    EXPECT_FALSE(a->Warp({0, 3, 0}));
    EXPECT_EQ(a->transform().position(), before);
    // On the mesh: moved at once, destination kept, new path from there.
    ASSERT_TRUE(a->Warp({10, 0, -15}));
    EXPECT_NEAR(Vector3::Distance(a->transform().position(), {10, 0, -15}), 0, 0.05f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_NEAR(a->remainingDistance(), 25, 0.5f);

    // Moved by game code: it goes on from the new place instead of snapping back.
    a->transform().SetPosition({-15, 0, 15});
    Frames(1);
    EXPECT_LT(Vector3::Distance(a->transform().position(), {-15, 0, 15}), 0.2f);
    EXPECT_TRUE(RunUntil([&] { return Vector3::Distance(a->transform().position(), {10, 0, 10}) < 0.3f; }, 20));

    // Disabled: the path is gone; enabled again it stands where it is with no destination.
    a->SetEnabled(false);
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->SetDestination({0, 0, -10}));
    a->SetEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_EQ(a->remainingDistance(), 0);
    EXPECT_TRUE(a->SetDestination({0, 0, -10}));
}

TEST_F(NavigationTest, ObstaclesAreSteeredAroundWhileOn) {
    struct Case {
        const char* name;
        NavMeshObstacleShape shape;
        bool isObstacleOn;
        bool isOnTheAgent;   // a child of the walking agent's object instead of a post in its way
        float minClearance;  // bounds of the least distance to the post's place, on the way
        float maxClearance;
    };
    const Case cases[] = {
        {"cylinder on: kept outside its radius plus the agent's", NavMeshObstacleShape::Cylinder, true, false, 1.2f, 100},
        {"cylinder off: walks straight through where it stands", NavMeshObstacleShape::Cylinder, false, false, 0, 0.3f},
        {"box 4 m across the way: around one of its ends", NavMeshObstacleShape::Box, true, false, 1.5f, 100},
        {"on the agent's own object tree: ignored, no dodging itself", NavMeshObstacleShape::Cylinder, true, true, 0, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        SetUp();
        Surface("Ground", true)->AddQuad({0, 0, 0}, 40, 40);
        NavMeshAgent* a = Agent({0, 0, -8}, 2);
        GameObject* post = GameObject::Create("Post", c.isOnTheAgent ? &a->transform() : nullptr);
        post->transform().SetLocalPosition({0, 0, 0});
        auto* o = post->AddComponent<NavMeshObstacle>();
        o->shape = c.shape;
        o->center = {0, 1, 0};
        o->radius = 0.8f;
        o->size = {4, 2, 1};
        o->SetEnabled(c.isObstacleOn);
        Frames(1);
        ASSERT_TRUE(a->SetDestination({0, 0, 8}));
        float closest = 1e9f;
        bool arrived = RunUntil([&] {
            Vector3 p = a->transform().position();
            closest = std::min(closest, Vector3::Distance({p.x, 0, p.z}, {0, 0, 0}));
            return Vector3::Distance(p, {0, 0, 8}) < 0.3f;
        }, 30);
        EXPECT_TRUE(arrived);
        EXPECT_GE(closest, c.minClearance);
        EXPECT_LE(closest, c.maxClearance);
    }
}

TEST_F(NavigationTest, SceneLoadBuildsFromAuthoredSurfacesAndSecondStartUsesTheCache) {
    TempDir cache;
    world->cacheDir = cache.path.string();
    ASSERT_TRUE(engine->LoadSceneNow("NavYard").empty());
    EXPECT_FALSE(world->lastBuild().isFromCache);
    EXPECT_TRUE(world->lastBuild().isCacheWritten);
    EXPECT_GT(world->lastBuild().polygonCount, 0);
    auto* a = GameObject::Find("Walker")->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(a && a->isOnNavMesh());
    EXPECT_FLOAT_EQ(a->stoppingDistance, 0.5f);
    ASSERT_TRUE(a->SetDestination({0, 0, 10}));
    float around = a->remainingDistance();
    EXPECT_GT(around, 22);

    // A second start of the same scene: same input, the file is used.
    engine.reset();
    SetUp();
    world->cacheDir = cache.path.string();
    ASSERT_TRUE(engine->LoadSceneNow("NavYard").empty());
    EXPECT_TRUE(world->lastBuild().isFromCache);
    a = GameObject::Find("Walker")->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(a->SetDestination({0, 0, 10}));
    EXPECT_FLOAT_EQ(a->remainingDistance(), around);

    // The scene changes (the building moves aside): rebuilt, not loaded.
    GameObject::Find("Building")->transform().SetPosition({8, 0, 0});
    GameObject::Find("Building")->GetComponent<NavMeshSurface>()->MarkChanged();
    Frames(1);
    EXPECT_FALSE(world->lastBuild().isFromCache);
    ASSERT_TRUE(a->SetDestination({0, 0, 10}));
    EXPECT_NEAR(a->remainingDistance(), 20, 0.5f);  // the way is straight now
}

TEST_F(NavigationTest, StaticCollidersUnderSurfacesAreGathered) {
    GameObject* city = GameObject::Create("City");
    city->AddComponent<NavMeshSurface>();
    auto box = [&](const char* name, Vector3 center, Vector3 size, Transform* parent) {
        GameObject* g = GameObject::Create(name, parent);
        auto* c = g->AddComponent<BoxCollider>();
        c->center = center;
        c->size = size;
        return g;
    };
    box("Ground", {0, -0.5f, 0}, {40, 1, 40}, &city->transform());
    GameObject* building = box("Building", {0, 3, 0}, {10, 6, 6}, &city->transform());
    building->AddComponent<NavMeshSurface>()->isWalkable = false;
    // None of these may block the street at z = -15.
    box("Trigger", {-8, 1, -15}, {2, 2, 2}, &city->transform())->GetComponent<BoxCollider>()->isTrigger = true;
    box("Crate", {0, 1, -15}, {2, 2, 2}, &city->transform())->AddComponent<Rigidbody>();
    box("Loose", {8, 1, -15}, {2, 2, 2}, nullptr);  // under no surface

    NavMeshAgent* a = Agent({0, 0, -10});
    Frames(1);
    ASSERT_TRUE(a->isOnNavMesh());
    EXPECT_NEAR(a->transform().position().y, 0, 0.06f);  // on top of the ground box
    ASSERT_TRUE(a->SetDestination({0, 0, 10}));
    EXPECT_GT(a->remainingDistance(), 22);  // the building's collider blocks
    Vector3 roof;
    EXPECT_FALSE(world->navMesh()->SamplePosition({0, 6, 0}, 0.5f, roof));  // and is not walked on

    ASSERT_TRUE(a->Warp({-15, 0, -15}));
    ASSERT_TRUE(a->SetDestination({15, 0, -15}));
    EXPECT_NEAR(a->remainingDistance(), 30, 0.3f);
}

TEST(NavMeshBuilderTest, CacheIsReusedForSameInputAndRebuiltWhenItChanges) {
    Log::SetQuiet(true);
    TempDir cache;
    NavMeshBuildSettings settings;
    NavMeshInput yard;
    AddYard(yard);
    NavMeshBuildReport r;
    auto built = NavMeshBuilder::Build(yard, settings, cache.path.string(), &r);
    EXPECT_FALSE(r.isFromCache);
    EXPECT_TRUE(r.isCacheWritten);
    EXPECT_TRUE(fs::exists(r.cacheFile));
    int polygons = built->polygonCount();
    ASSERT_GT(polygons, 0);

    auto again = NavMeshBuilder::Build(yard, settings, cache.path.string(), &r);
    EXPECT_TRUE(r.isFromCache);
    EXPECT_EQ(again->polygonCount(), polygons);
    std::vector<Vector3> c1, c2;
    float l1 = 0, l2 = 0;
    EXPECT_EQ(built->CalculatePath({0, 0, -10}, {0, 0, 10}, c1, l1), NavMeshPathStatus::Complete);
    EXPECT_EQ(again->CalculatePath({0, 0, -10}, {0, 0, 10}, c2, l2), NavMeshPathStatus::Complete);
    EXPECT_EQ(c1, c2);
    EXPECT_FLOAT_EQ(l1, l2);

    struct Change {
        const char* name;
        std::function<void(NavMeshInput&, NavMeshBuildSettings&)> apply;
    };
    const Change changes[] = {
        {"building moved", [](NavMeshInput& in, NavMeshBuildSettings&) { in.Clear(); AddYard(in, {4, 3, 0}); }},
        {"agent radius", [](NavMeshInput&, NavMeshBuildSettings& s) { s.agentRadius = 0.4f; }},
        {"max slope", [](NavMeshInput&, NavMeshBuildSettings& s) { s.agentMaxSlope = 30; }},
        {"a triangle no longer walkable", [](NavMeshInput& in, NavMeshBuildSettings&) { in.walkable[0] = 0; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        NavMeshInput in = yard;
        NavMeshBuildSettings s = settings;
        c.apply(in, s);
        EXPECT_NE(in.Hash(s), yard.Hash(settings));
        NavMeshBuilder::Build(in, s, cache.path.string(), &r);
        EXPECT_FALSE(r.isFromCache);
        EXPECT_FALSE(r.isCacheRejected);
    }
    Log::SetQuiet(false);
}

TEST(NavMeshBuilderTest, DamagedCacheFileIsRebuiltNeverTrusted) {
    Log::SetQuiet(true);
    TempDir cache;
    NavMeshBuildSettings settings;
    NavMeshInput yard;
    AddYard(yard);
    NavMeshBuildReport r;
    auto good = NavMeshBuilder::Build(yard, settings, cache.path.string(), &r);
    std::string file = r.cacheFile;
    std::vector<char> original((std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf())), {});
    ASSERT_GT(original.size(), 200u);

    NavMeshInput other;
    AddYard(other, {-6, 3, 5});
    NavMeshBuildReport otherReport;
    NavMeshBuilder::Build(other, settings, cache.path.string(), &otherReport);
    std::vector<char> otherFile((std::istreambuf_iterator<char>(std::ifstream(otherReport.cacheFile, std::ios::binary).rdbuf())), {});

    struct Damage {
        const char* name;
        std::function<std::vector<char>()> bytes;
    };
    const Damage damages[] = {
        {"empty", [] { return std::vector<char>(); }},
        {"cut short", [&] { return std::vector<char>(original.begin(), original.begin() + static_cast<long>(original.size() / 2)); }},
        {"one byte flipped in a tile", [&] { auto b = original; b[b.size() - 40] ^= 0x5a; return b; }},
        {"one byte flipped in the header", [&] { auto b = original; b[3] ^= 0x01; return b; }},
        {"longer than it says", [&] { auto b = original; b.insert(b.end(), 16, '\0'); return b; }},
        {"another input's file under this name", [&] { return otherFile; }},
        {"garbage", [&] { std::vector<char> b(original.size()); for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + 7); return b; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<char> bytes = d.bytes();
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        auto mesh = NavMeshBuilder::Build(yard, settings, cache.path.string(), &r);
        EXPECT_FALSE(r.isFromCache);
        EXPECT_TRUE(r.isCacheRejected);
        EXPECT_TRUE(r.isCacheWritten);  // the file is put right for the next start
        EXPECT_EQ(mesh->polygonCount(), good->polygonCount());
        NavMeshBuilder::Build(yard, settings, cache.path.string(), &r);
        EXPECT_TRUE(r.isFromCache);
    }
    Log::SetQuiet(false);
}

TEST(NavMeshBuilderTest, EmptyAndDegenerateInput) {
    NavMeshBuildSettings settings;
    NavMeshInput in;
    auto empty = NavMeshBuilder::Build(in, settings, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->polygonCount(), 0);
    Vector3 hit;
    EXPECT_FALSE(empty->SamplePosition({0, 0, 0}, 5, hit));
    std::vector<Vector3> corners;
    float length = 0;
    EXPECT_EQ(empty->CalculatePath({0, 0, 0}, {1, 0, 1}, corners, length), NavMeshPathStatus::Invalid);
    EXPECT_EQ(length, kInf);

    // Bad indices and non-finite points are dropped; a wall alone (nothing walkable) gives no mesh.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    in.AddMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7, -1, 0, 1}, true);
    in.AddTriangle({nan, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
    in.AddTriangle({0, 0, 0}, {0, 5, 0}, {5, 5, 0}, true);
    EXPECT_EQ(in.triangleCount(), 1u);
    EXPECT_EQ(NavMeshBuilder::Build(in, settings, "")->polygonCount(), 0);

    // The fields are public: a triangle written into them by hand with a bad index is left out.
    NavMeshInput yard;
    AddYard(yard);
    uint64_t hash = yard.Hash(settings);
    int polygons = NavMeshBuilder::Build(yard, settings, "")->polygonCount();
    yard.indices.insert(yard.indices.end(), {0, 1, 100000});
    yard.walkable.push_back(1);
    yard.solids.push_back(0);
    EXPECT_EQ(yard.Hash(settings), hash);
    EXPECT_EQ(NavMeshBuilder::Build(yard, settings, "")->polygonCount(), polygons);
}

// A street: ground 40 x 40 m, a road 12 m wide along x through the middle (|z| < 6), a crossing 4 m
// wide over it at 10 < x < 14, and a building north of the road (-18 < x < -6, 7 < z < 19).
class StreetTest : public NavigationTest {
protected:
    static constexpr float kCrossingX0 = 10, kCrossingX1 = 14;
    static constexpr uint32_t kPavements = NavMeshAreaBit(NavMeshArea::Walkable) | NavMeshAreaBit(NavMeshArea::Crossing);

    void Street() {
        Surface("Ground", true)->AddQuad({0, 0, 0}, 40, 40);
        NavMeshSurface* building = Surface("Building", false);
        building->isSolid = true;
        building->AddBox({-12, 3, 13}, {12, 6, 12});
        Area("Road", {0, 0, 0}, {40, 1, 12}, NavMeshArea::Road);
        Area("Crossing", {(kCrossingX0 + kCrossingX1) / 2, 0, 0}, {kCrossingX1 - kCrossingX0, 1, 12}, NavMeshArea::Crossing);
    }
    void Area(const char* name, Vector3 at, Vector3 size, NavMeshArea area) {
        GameObject* g = GameObject::Create(name);
        g->transform().SetPosition(at);
        auto* v = g->AddComponent<NavMeshModifierVolume>();
        v->size = size;
        v->area = area;
    }
    NavMeshAgent* Pedestrian(Vector3 at) {
        NavMeshAgent* a = Agent(at);
        a->areas = {NavMeshArea::Walkable, NavMeshArea::Crossing};
        a->radius = 0.3f;
        return a;
    }
    static bool IsOnRoadOffTheCrossing(Vector3 p) { return std::fabs(p.z) < 5.9f && (p.x < kCrossingX0 || p.x > kCrossingX1); }
};

TEST_F(StreetTest, PolygonsKnowTheirAreaAndTheCrossingWinsOverTheRoad) {
    Street();
    Frames(1);
    struct Row {
        Vector3 at;
        NavMeshArea area;
    };
    const Row rows[] = {{{0, 0, -12}, NavMeshArea::Walkable}, {{0, 0, 0}, NavMeshArea::Road},
                        {{-15, 0, 5}, NavMeshArea::Road}, {{12, 0, 0}, NavMeshArea::Crossing}};
    for (const Row& r : rows) {
        Vector3 hit;
        NavMeshArea area = NavMeshArea::Walkable;
        ASSERT_TRUE(world->navMesh()->SamplePosition(r.at, 0.5f, hit, kAllNavMeshAreas, &area)) << r.at.x << " " << r.at.z;
        EXPECT_EQ(area, r.area) << r.at.x << " " << r.at.z;
    }
    // Only walls keep walkers off: the pavement runs right up to the road's edge.
    Vector3 hit;
    EXPECT_TRUE(world->navMesh()->SamplePosition({0, 0, -6.1f}, 0.05f, hit, kPavements));
    EXPECT_FALSE(world->navMesh()->SamplePosition({0, 0, -5.5f}, 0.3f, hit, kPavements));
}

TEST_F(StreetTest, PedestriansCrossOnlyAtTheCrossingWhileOthersTakeTheRoad) {
    struct Row {
        const char* who;
        bool isPedestrian;
        float minLength, maxLength;  // of the path from (0, -12) to (0, 12)
    };
    const Row rows[] = {
        // Over to the crossing, across and back: 2 * sqrt(12^2 + 6^2) + 12, a little less round the kerbs.
        {"a pedestrian walks round by the crossing", true, 35, 39},
        {"anyone else walks straight over", false, 23.9f, 24.1f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.who);
        engine.reset();
        SetUp();
        Street();
        NavMeshAgent* a = r.isPedestrian ? Pedestrian({0, 0, -12}) : Agent({0, 0, -12});
        Frames(1);
        ASSERT_TRUE(a->SetDestination({0, 0, 12}));
        EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Complete);
        EXPECT_GT(a->remainingDistance(), r.minLength);
        EXPECT_LT(a->remainingDistance(), r.maxLength);
        bool wasOnRoad = false;
        EXPECT_TRUE(RunUntil([&] {
            wasOnRoad |= IsOnRoadOffTheCrossing(a->transform().position());
            return a->remainingDistance() < 0.1f;
        }, 20));
        EXPECT_EQ(wasOnRoad, !r.isPedestrian);
    }
}

TEST_F(StreetTest, APedestrianPutOnTheRoadStandsOnThePavementOrNowhere) {
    Street();
    NavMeshAgent* nearKerb = Pedestrian({0, 0, -5});
    NavMeshAgent* midRoad = Pedestrian({0, 0, 0});
    Frames(1);
    ASSERT_TRUE(nearKerb->isOnNavMesh());
    EXPECT_LT(nearKerb->transform().position().z, -5.95f) << "moved off the road";
    EXPECT_FALSE(midRoad->isOnNavMesh()) << "6 m from any pavement";
}

TEST_F(StreetTest, ADestinationOffTheAgentsGroundGoesToTheNearestPointOfIt) {
    struct Row {
        const char* where;
        Vector3 target;
        float distance;  // from the target to the nearest ground the pedestrian may walk on
    };
    const Row rows[] = {
        {"on the road, 6 m from either kerb", {-2, 0, 0}, 6},
        {"in the middle of the building, its walls 6 m away", {-12, 0, 13}, 6.5f},  // and a radius
        {"out beyond the ground's edge", {0, 0, -30}, 10.5f},
        {"just ahead on the road, as a fleeing walker's is", {0, 0, -4.5f}, 1.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where);
        engine.reset();
        SetUp();
        Street();
        NavMeshAgent* a = Pedestrian({4, 0, -14});
        Frames(1);
        ASSERT_TRUE(a->SetDestination(r.target));
        EXPECT_EQ(a->destination(), r.target);
        EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::Complete);
        std::vector<Vector3> corners;
        a->GetPathCorners(corners);
        ASSERT_FALSE(corners.empty());
        EXPECT_NEAR(Vector3::Distance(corners.back(), r.target), r.distance, 0.3f);
        EXPECT_FALSE(IsOnRoadOffTheCrossing(corners.back()));
    }
    // Far from anything, or high above the ground: refused.
    NavMeshAgent* a = Pedestrian({4, 0, -14});
    Frames(1);
    EXPECT_FALSE(a->SetDestination({0, 0, -120}));
    EXPECT_FALSE(a->SetDestination({0, 20, -14}));
}

TEST_F(NavigationTest, EveryAvoidanceQualityLetsTwoWalkersPassInALane) {
    const ObstacleAvoidanceType types[] = {
        ObstacleAvoidanceType::LowQualityObstacleAvoidance, ObstacleAvoidanceType::MedQualityObstacleAvoidance,
        ObstacleAvoidanceType::GoodQualityObstacleAvoidance, ObstacleAvoidanceType::HighQualityObstacleAvoidance};
    for (ObstacleAvoidanceType type : types) {
        SCOPED_TRACE(static_cast<int>(type));
        engine.reset();
        SetUp();
        Surface("Lane", true)->AddQuad({0, 0, 0}, 3, 30);  // room for two abreast, no more
        NavMeshAgent* north = Agent({0, 0, -12}, 1.5f);
        NavMeshAgent* south = Agent({0.1f, 0, 12}, 1.5f);
        for (NavMeshAgent* a : {north, south}) {
            a->radius = 0.3f;
            a->obstacleAvoidanceType = type;
        }
        Frames(1);
        ASSERT_TRUE(north->SetDestination({0, 0, 12}));
        ASSERT_TRUE(south->SetDestination({0, 0, -12}));
        float closest = 1e9f;
        EXPECT_TRUE(RunUntil([&] {
            closest = std::min(closest, Vector3::Distance(north->transform().position(), south->transform().position()));
            return north->remainingDistance() < 0.1f && south->remainingDistance() < 0.1f;
        }, 30));
        EXPECT_GT(closest, 0.5f) << "they stepped round each other";
    }
}

TEST_F(NavigationTest, AnAgentStepsOutOfTheWayOfAnObstacleWalkingAtIt) {
    // The player, say: a circle walked straight down the agent's way at 3 m/s, as the agent walks up it.
    Surface("Ground", true)->AddQuad({0, 0, 0}, 40, 40);
    NavMeshAgent* a = Agent({0, 0, -10}, 1.5f);
    a->radius = 0.3f;
    GameObject* walker = GameObject::Create("Walker");
    walker->transform().SetPosition({0, 0.9f, 10});
    auto* o = walker->AddComponent<NavMeshObstacle>();
    o->radius = 0.35f;
    o->height = 1.8f;
    Frames(1);
    ASSERT_TRUE(a->SetDestination({0, 0, 10}));
    float closest = 1e9f;
    for (int i = 0; i < 900; ++i) {
        Vector3 w = walker->transform().position();
        if (w.z > -10) walker->transform().SetPosition(w + Vector3{0, 0, -3 * 0.02f});
        Frames(1);
        Vector3 p = a->transform().position();
        closest = std::min(closest, Vector3::Distance({p.x, 0, p.z}, {w.x, 0, w.z}));
    }
    // Touching is 0.65 m, centre to centre: an agent that sees only where the walker stands, not
    // where it goes, waits to be pushed aside at about that.
    EXPECT_GT(closest, 0.75f) << "it stepped aside early";
    EXPECT_LT(a->remainingDistance(), 0.1f);
}

TEST_F(NavigationTest, ASceneBuildsWithItsOwnSettings) {
    ASSERT_TRUE(engine->LoadSceneNow("NavYardWide").empty());
    EXPECT_FLOAT_EQ(world->buildSettings.agentRadius, 2.0f);
    EXPECT_EQ(world->maxPathSearchesPerFrame, 4);
    // The building's walls are kept 2 m from the walkable ground, not the default half metre.
    Vector3 hit;
    EXPECT_FALSE(world->navMesh()->SamplePosition({0, 0, -4.5f}, 0.2f, hit));
    EXPECT_TRUE(world->navMesh()->SamplePosition({0, 0, -5.2f}, 0.2f, hit));
}

TEST_F(NavigationTest, DebugLinesOutlineTheWalkableArea) {
    Yard();
    NavMeshAgent* a = Agent({-10, 0, -10});
    Frames(1);
    a->SetDestination({10, 0, 10});
    NavMeshDebugLines lines;
    world->GetDebugLines(lines);
    ASSERT_FALSE(lines.boundaryEdges.empty());
    EXPECT_EQ(lines.boundaryEdges.size() % 2, 0u);
    // Every border edge is near the yard's edge or near the building's walls, kept a radius off.
    for (Vector3 p : lines.boundaryEdges) {
        bool nearYardEdge = std::fabs(std::fabs(p.x) - 20) < 0.8f || std::fabs(std::fabs(p.z) - 20) < 0.8f;
        bool nearBuilding = std::fabs(p.x) < 6.2f && std::fabs(p.z) < 4.2f && (std::fabs(p.x) > 4.8f || std::fabs(p.z) > 2.8f);
        EXPECT_TRUE(nearYardEdge || nearBuilding) << p.x << " " << p.z;
    }
    EXPECT_FALSE(lines.polygonEdges.empty());
    ASSERT_GE(lines.agentPaths.size(), 2u);
    EXPECT_LT(Vector3::Distance(lines.agentPaths.front(), a->transform().position()), 0.05f);
    EXPECT_LT(Vector3::Distance(lines.agentPaths.back(), {10, 0, 10}), 0.1f);
}

}  // namespace
