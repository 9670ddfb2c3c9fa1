// Agents chasing a moving target through a block of streets, each wrapped case beside the raw Detour
// calls it stands on: the same searches and corridor updates done by hand, then dtCrowd::update.
// The wrapped frame also counts allocations, through operator new and Detour's allocator (none are
// wanted once every agent has its path).
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <new>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include "LibraryAllocations.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/NavigationInternal.h"
#include "platform/PlatformTypes.h"
#include "platform/Random.h"

namespace {

using namespace sb;


constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmFrames = 120;
constexpr int kBudget = 32;  // full searches a frame, as the module's default

// 150 m square of ground, 6 x 6 blocks of 12 m buildings with 8 m streets between them.
void City(NavMeshInput& in) {
    // Both triangles wind so that their normals point up (+y): the first, 0-3-2, runs along z and
    // then x.
    in.AddMesh({{-75, 0, -75}, {75, 0, -75}, {75, 0, 75}, {-75, 0, 75}}, {0, 3, 2, 0, 2, 1}, true);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            NavMeshSurface box;
            // Centres run from -50 to 50 in steps of 20, so a box spans 12 of every 20 m and
            // leaves 8 m of street. The outer walls stand at 56, leaving 19 m of open ground to
            // the edge at 75. A centre at half the height puts the base on y = 0.
            box.AddBox({-50.0f + i * 20.0f, 3, -50.0f + j * 20.0f}, {12, 6, 12});
            in.AddMesh(box.vertices, box.triangles, false, true);
        }
}

// The chased point: a lap of the streets' ring, 3 m/s.
Vector3 Target(int frame) {
    // Arc length over radius: 3 m/s on a 60 m circle is 0.05 rad/s, so the 120 warm-up frames (2
    // s) move the target 0.1 rad, or 6 m.
    float angle = frame * kDt * 3.0f / 60.0f;
    return {std::cos(angle) * 60.0f, 0, std::sin(angle) * 60.0f};
}

// Start points on the streets, the same for both sides.
std::vector<Vector3> Starts(const NavMesh& mesh, int count) {
    Random::InitState(11);
    std::vector<Vector3> out;
    // Rejection sampling: a point with no mesh within 0.5 m, such as one deep inside a building,
    // is dropped and drawn again. The loop ends only once enough points land, so the mesh must
    // have walkable ground.
    while (static_cast<int>(out.size()) < count) {
        Vector3 p{Random::Range(-70.0f, 70.0f), 0, Random::Range(-70.0f, 70.0f)}, hit;
        if (mesh.SamplePosition(p, 0.5f, hit)) out.push_back(hit);
    }
    return out;
}

// Built at the first call and kept until the program ends, so the benchmarks that share it don't
// pay for the build again and the returned reference stays valid.
const NavMesh& SharedMesh() {
    static std::unique_ptr<NavMesh> mesh = [] {
        NavMeshInput in;
        City(in);
        return NavMeshBuilder::Build(in, NavMeshBuildSettings{}, "");
    }();
    return *mesh;
}

// ---- raw: Detour by hand ----

constexpr unsigned char kFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                                 DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

// The chase on bare Detour. Frame plans or adjusts each corridor itself and leaves only the
// steering to the crowd. Agents are added in order to an empty crowd and none is removed, so index
// i means the same agent in the crowd, in hasPath and in lastPlan.
struct RawChase {
    dtCrowd* crowd = dtAllocCrowd();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    // Scratch for one search at a time, shared by all agents and sized once.
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kNavMaxPathPolys);
    // Three floats per agent: the target its last full search led to. Sliding the corridor's end
    // leaves it alone, so drift is measured from the search and can't creep.
    std::vector<float> lastPlan;
    std::vector<char> hasPath;

    explicit RawChase(int count) {
        const NavMesh& mesh = SharedMesh();
        crowd->init(std::max(128, count * 2), 1.0f, mesh.impl().mesh);
        // A copy of profile 0 is changed and stored as profile 1, which the agents pick through
        // obstacleAvoidanceType.
        dtObstacleAvoidanceParams params = *crowd->getObstacleAvoidanceParams(0);
        params.velBias = 0.5f;
        params.adaptiveDivs = 5;
        params.adaptiveRings = 2;
        params.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(1, &params);
        query->init(mesh.impl().mesh, kNavQueryNodes);
        for (Vector3 p : Starts(mesh, count)) {
            dtCrowdAgentParams ap{};
            ap.radius = 0.5f;
            ap.height = 2;
            ap.maxAcceleration = 8;
            ap.maxSpeed = 3.5f;
            ap.collisionQueryRange = 6;
            ap.pathOptimizationRange = 15;
            ap.separationWeight = 2;
            ap.updateFlags = kFlags;
            ap.obstacleAvoidanceType = 1;
            // Detour reads three floats from this address, so x, y and z must lie next to each
            // other in Vector3.
            crowd->addAgent(&p.x, &ap);
        }
        lastPlan.assign(static_cast<size_t>(count) * 3, 0);
        hasPath.assign(static_cast<size_t>(count), 0);
    }
    ~RawChase() {
        dtFreeNavMeshQuery(query);
        dtFreeCrowd(crowd);
    }

    void Frame(Vector3 target) {
        const float extents[3] = {4, 4, 4};
        int budget = kBudget;
        for (int i = 0; i < static_cast<int>(hasPath.size()); ++i) {
            dtCrowdAgent* ag = crowd->getEditableAgent(i);
            dtPolyRef ref = 0;
            float snapped[3];
            // The target can fall inside a building: (50, 0, 33.2) on its circle lies in the box
            // centred on (50, 30). It is therefore snapped to the mesh, and if nothing is in reach
            // the agent keeps the corridor it has.
            query->findNearestPoly(&target.x, extents, &filter, &ref, snapped);
            if (!ref) continue;
            float* last = &lastPlan[static_cast<size_t>(i) * 3];
            // Far agents tolerate more drift before a new search: at 40 m the target may move 8 m,
            // while within 7.5 m the floor of 1.5 m holds.
            float slide = std::max(1.5f, 0.2f * dtVdist2D(ag->npos, snapped));
            // The order matters, because moveTargetPosition changes the corridor: it runs only for
            // an agent with a path and a target still near its last plan. A wall can stop the
            // corridor's end short, so the last test checks that it arrived; if not, a full search
            // follows.
            if (hasPath[static_cast<size_t>(i)] && dtVdist(snapped, last) <= slide &&
                ag->corridor.moveTargetPosition(snapped, query, &filter) && dtVdist2D(ag->corridor.getTarget(), snapped) < 0.05f) {
                ag->targetRef = ag->corridor.getLastPoly();
                dtVcopy(ag->targetPos, ag->corridor.getTarget());
                continue;
            }
            // Agents are served in index order. With 200 agents lacking a path, six frames serve
            // 192 and the seventh the last 8, well inside the warm-up.
            if (budget-- <= 0) continue;
            int n = 0;
            query->findPath(ag->corridor.getFirstPoly(), ref, ag->npos, snapped, &filter, path.data(), &n, kNavMaxPathPolys);
            if (n == 0) continue;
            // The crowd's corridors hold 256 polygons and setCorridor does not grow them, so a
            // longer path is cut to its first 250.
            n = std::min(n, 250);
            ag->corridor.setCorridor(snapped, path.data(), n);
            // The nearby walls were gathered for the old corridor; the reset makes the crowd
            // gather them again.
            ag->boundary.reset();
            // Marking the target valid makes the crowd steer along this corridor at once, without
            // queuing a search of its own.
            ag->targetState = DT_CROWDAGENT_TARGET_VALID;
            // The path's last polygon, not ref: a partial or shortened path ends elsewhere, and a
            // mismatch with the corridor's end could make the crowd replan.
            ag->targetRef = path[static_cast<size_t>(n - 1)];
            dtVcopy(ag->targetPos, snapped);
            ag->targetReplanTime = 0;
            dtVcopy(last, snapped);
            hasPath[static_cast<size_t>(i)] = 1;
        }
        // As the module does: the next corners tell how near the end is; the last stretch is walked
        // without avoidance.
        for (int i = 0; i < static_cast<int>(hasPath.size()); ++i) {
            if (!hasPath[static_cast<size_t>(i)]) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(i);
            float verts[DT_CROWDAGENT_MAX_CORNERS * 3];
            unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
            dtPolyRef polys[DT_CROWDAGENT_MAX_CORNERS];
            int n = ag->corridor.findCorners(verts, flags, polys, DT_CROWDAGENT_MAX_CORNERS, query, &filter);
            float d = 0;
            const float* prev = ag->npos;
            // No corners left means the agent is already at the end. Otherwise d adds up the legs
            // until the corner flagged as the end; if that lies beyond the corners fetched, isEnd
            // stays false and avoidance stays on.
            bool isEnd = n == 0;
            for (int k = 0; k < n && !isEnd; ++k) {
                d += dtVdist(prev, &verts[k * 3]);
                prev = &verts[k * 3];
                isEnd = (flags[k] & DT_STRAIGHTPATH_END) != 0;
            }
            dtCrowdAgentParams p = ag->params;
            // Starting from the full flags each frame brings avoidance back once the target has
            // moved away again.
            p.updateFlags = kFlags;
            if (isEnd && d <= 1.5f) p.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
            crowd->updateAgentParameters(i, &p);
        }
        crowd->update(kDt, nullptr);
    }
};

void BM_ChaseRaw(benchmark::State& state) {
    RawChase chase(static_cast<int>(state.range(0)));
    int frame = 0;
    // The frame counter runs on into the timed loop, so the target doesn't jump when measuring
    // starts.
    for (int i = 0; i < kWarmFrames; ++i) chase.Frame(Target(frame++));
    for (auto _ : state) chase.Frame(Target(frame++));
    state.counters["agents"] = static_cast<double>(state.range(0));
}
// A fixed number of frames, so that both sides simulate the same stretch of the chase.
BENCHMARK(BM_ChaseRaw)->Arg(50)->Arg(100)->Arg(200)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// ---- wrapped: agents on scene objects, stepped by the navigation module ----

void BM_ChaseAgents(benchmark::State& state) {
    Log::SetQuiet(true);
    RegisterPlatformTypes();
    Engine engine;
    auto* world = engine.AddModule(std::make_unique<NavigationWorld>());
    world->cacheDir = "";
    NavMeshInput in;
    City(in);
    auto* surface = GameObject::Create("City")->AddComponent<NavMeshSurface>();
    surface->isSolid = true;
    surface->vertices = in.vertices;
    surface->triangles = in.indices;
    std::vector<NavMeshAgent*> agents;
    // The points come from the shared mesh, not from this engine's own, so that they match the raw
    // side's.
    for (Vector3 p : Starts(SharedMesh(), static_cast<int>(state.range(0)))) {
        GameObject* g = GameObject::Create("Agent");
        g->transform().SetPosition(p);
        auto* a = g->AddComponent<NavMeshAgent>();
        // Matches maxAcceleration on the raw side.
        a->acceleration = 8;
        agents.push_back(a);
    }
    int frame = 0;
    auto chase = [&] {
        Vector3 target = Target(frame++);
        for (NavMeshAgent* a : agents) a->SetDestination(target);
        engine.Tick(kDt);
    };
    for (int i = 0; i < kWarmFrames; ++i) chase();
    // Read after the warm-up, so that the first searches and growing buffers are not counted.
    long before = gAllocations.load();
    for (auto _ : state) chase();
    // kAvgIterations divides by the iterations: 3000 allocations over 1500 frames would show as 2.
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["agents"] = static_cast<double>(state.range(0));
    Log::SetQuiet(false);
}
BENCHMARK(BM_ChaseAgents)->Arg(50)->Arg(100)->Arg(200)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// A path query on the city, wrapped and raw.
void BM_FindPathRaw(benchmark::State& state) {
    const NavMesh& mesh = SharedMesh();
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    q->init(mesh.impl().mesh, kNavQueryNodes);
    dtQueryFilter filter;
    std::vector<dtPolyRef> path(kNavMaxPathPolys);
    std::vector<float> straight(kNavMaxPathPolys * 3);
    const float extents[3] = {2, 4, 2};
    // Opposite corners of the open rim outside the buildings, so the path has to cross or skirt
    // the whole city.
    float a[3] = {-60, 0, -60}, b[3] = {60, 0, 60}, sa[3], sb[3];
    for (auto _ : state) {
        dtPolyRef ra = 0, rb = 0;
        q->findNearestPoly(a, extents, &filter, &ra, sa);
        q->findNearestPoly(b, extents, &filter, &rb, sb);
        int n = 0, ns = 0;
        q->findPath(ra, rb, sa, sb, &filter, path.data(), &n, kNavMaxPathPolys);
        q->findStraightPath(sa, sb, path.data(), n, straight.data(), nullptr, nullptr, &ns, kNavMaxPathPolys);
        benchmark::DoNotOptimize(ns);
    }
    dtFreeNavMeshQuery(q);
}
BENCHMARK(BM_FindPathRaw)->Unit(benchmark::kMicrosecond);

void BM_CalculatePath(benchmark::State& state) {
    const NavMesh& mesh = SharedMesh();
    std::vector<Vector3> corners;
    float length = 0;
    // The same two ends as the raw query, with the corner list kept across iterations.
    for (auto _ : state) benchmark::DoNotOptimize(mesh.CalculatePath({-60, 0, -60}, {60, 0, 60}, corners, length));
}
BENCHMARK(BM_CalculatePath)->Unit(benchmark::kMicrosecond);

// What the cache saves at a start: building a 500 m square city (25 x 25 blocks) against loading it.
void BigCity(NavMeshInput& in) {
    in.AddMesh({{-250, 0, -250}, {250, 0, -250}, {250, 0, 250}, {-250, 0, 250}}, {0, 3, 2, 0, 2, 1}, true);
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) {
            NavMeshSurface box;
            // Centres run from -240 to 240, so the outer walls reach 246 and leave a 4 m rim of
            // ground.
            box.AddBox({-240.0f + i * 20.0f, 5, -240.0f + j * 20.0f}, {12, 10, 12});
            in.AddMesh(box.vertices, box.triangles, false, true);
        }
}

void BM_BuildCity(benchmark::State& state) {
    NavMeshInput in;
    BigCity(in);
    int polygons = 0;
    // The mesh is a temporary, so each timed pass includes freeing it as well as building it.
    for (auto _ : state) polygons = NavMeshBuilder::Build(in, NavMeshBuildSettings{}, "")->polygonCount();
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_BuildCity)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadCityFromCache(benchmark::State& state) {
    Log::SetQuiet(true);
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/navbench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    NavMeshInput in;
    BigCity(in);
    NavMeshBuildReport report;
    // This untimed build fills the cache, so that the timed ones can load from it.
    NavMeshBuilder::Build(in, NavMeshBuildSettings{}, dir, &report);
    for (auto _ : state) {
        NavMeshBuilder::Build(in, NavMeshBuildSettings{}, dir, &report);
        if (!report.isFromCache) state.SkipWithError("not loaded from the cache");
    }
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(report.cacheFile.c_str());
    rmdir(dir.c_str());
    Log::SetQuiet(false);
}
BENCHMARK(BM_LoadCityFromCache)->Unit(benchmark::kMillisecond);

// The comma expression turns a void call into an initialiser, which runs before the benchmarks
// create the shared mesh, a crowd or a query.
const bool gCountingDetour = (CountDetourAllocations(), true);

}  // namespace
