// Agents, obstacles and the navigation module, on Detour's crowd.
//
// The crowd does the steering, local avoidance and the walking along a path corridor; the paths
// themselves are searched here (findPath on our own query) and handed to the crowd's corridor, because
// the crowd's own request queue answers a target that moves every frame with a short greedy path only.
// Obstacles are crowd slots held in the off-mesh state: the crowd never moves them, yet every walking
// agent sees them as neighbours to avoid and to push away from.
//
// Areas are polygon flags, one bit per NavMeshArea. An agent's set of areas is a mask of those bits,
// and the crowd keeps one query filter per possible mask (2^3 of its 16), indexed by the mask, so an
// agent's filter is simply its mask.
#include "platform/Navigation.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/Log.h"
#include "platform/NavigationInternal.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"
#include "platform/Room.h"
#include "platform/Time.h"

SB_ENUM_NAMES(sb::NavMeshObstacleShape, "Box", "Cylinder")
SB_ENUM_NAMES(sb::NavMeshArea, "Walkable", "Road", "Crossing")
SB_ENUM_NAMES(sb::ObstacleAvoidanceType, "NoObstacleAvoidance", "LowQualityObstacleAvoidance", "MedQualityObstacleAvoidance",
              "GoodQualityObstacleAvoidance", "HighQualityObstacleAvoidance")

namespace sb {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The crowd's corridor holds 256 polygons; longer paths are cut and the rest measured once.
constexpr int kCorridorPolys = 250;
// Re-plan a cut path when this few polygons of it are left.
constexpr int kCorridorRefill = 16;
constexpr int kInitialCrowd = 128;
// Where a destination may lie off the mesh and still be taken (half extents, metres): close by, else
// much further round at the same height.
constexpr float kTargetExtents[3] = {4.0f, 4.0f, 4.0f};
constexpr float kFarTargetExtents[3] = {64.0f, 4.0f, 64.0f};
constexpr int kMaxObstacleCircles = 8;
// A destination that moved less than this (or a fifth of the distance to it) since the last search
// slides the end of the path instead of searching again.
constexpr float kSlideDistance = 1.5f;
// Moves of an agent's object by something else than the agent, bigger than this, are teleports.
constexpr float kTeleportTolerance = 1e-3f;
constexpr float kMaxStep = 0.1f;  // longer frames are stepped in parts
constexpr float kArriveSnap = 0.05f;
constexpr float kStraightOn = 0.99996f;  // cosine of half a degree
// A chaser (isChasing) looks at its target this often, searches again only when the target moved
// more than the larger of these since the last search, and runs straight at a target in sight
// this near. A search every frame threw away the queued full paths and cost about half as much
// again over a chase through the city, with no closer a chase.
constexpr float kChaseCheckSeconds = 0.2f;
constexpr float kChaseMinMove = 1.0f;
constexpr float kChaseMoveFraction = 0.1f;
constexpr float kChaseSightDistance = 20.0f;
constexpr float kGoldenFraction = 0.618034f;  // spreads the chasers' phases evenly over the period

float Distance2D(const float* a, const float* b) {
    float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

// From `from` along `n` corners: the distance to the path's end when it is among them, else the
// negative of the distance to the last of them.
float CornersToEnd(const float* from, const float* verts, const unsigned char* flags, int n) {
    float d = 0;
    const float* prev = from;
    for (int i = 0; i < n; ++i) {
        d += dtVdist(prev, &verts[i * 3]);
        prev = &verts[i * 3];
        if (flags[i] & DT_STRAIGHTPATH_END) return d;
    }
    return -d;
}

}  // namespace

namespace {

dtNavMeshQuery* QueryOf(const NavMesh* mesh) { return mesh ? mesh->impl().query : nullptr; }

// The point of `filter`'s ground nearest to `target`: close by, else further round (a destination
// in a building, out over the water, on a road the agent may not use).
bool ResolveTarget(dtNavMeshQuery& q, const dtQueryFilter& filter, const float* target, dtPolyRef& ref, float* snapped) {
    ref = 0;
    if (!dtStatusFailed(q.findNearestPoly(target, kTargetExtents, &filter, &ref, snapped)) && ref) return true;
    return !dtStatusFailed(q.findNearestPoly(target, kFarTargetExtents, &filter, &ref, snapped)) && ref;
}

// Length of the straight path along `polys` from `start` to `end`; a lower bound when the buffer is short.
float StraightLength(dtNavMeshQuery& q, const float* start, const float* end, const dtPolyRef* polys, int count,
                     std::vector<float>& buffer) {
    int n = 0;
    dtStatus st = q.findStraightPath(start, end, polys, count, buffer.data(), nullptr, nullptr, &n, kNavMaxStraight);
    if (dtStatusFailed(st) || n == 0) return dtVdist(start, end);
    float length = dtVdist(start, buffer.data());
    for (int i = 1; i < n; ++i) length += dtVdist(&buffer[static_cast<size_t>(i - 1) * 3], &buffer[static_cast<size_t>(i) * 3]);
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) length += dtVdist(&buffer[static_cast<size_t>(n - 1) * 3], end);
    return length;
}

// The crowd's avoidance settings: slot i is the preset of ObstacleAvoidanceType i + 1.
constexpr int kAvoidancePresets = 4;

dtCrowdAgentParams ParamsFor(NavMeshAgent& a, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(maxSpeed, 0.0f);
    p.collisionQueryRange = std::max(p.radius * 12.0f, 3.0f);
    p.pathOptimizationRange = std::max(p.radius * 30.0f, 10.0f);
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    int avoidance = std::clamp(static_cast<int>(a.obstacleAvoidanceType), 0, kAvoidancePresets);
    if (avoidance > 0) {
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = static_cast<unsigned char>(avoidance - 1);
    }
    p.queryFilterType = static_cast<unsigned char>(a.areaMask());
    p.userData = &a;
    return p;
}

}  // namespace

// ---- NavMeshSurface ----

void NavMeshSurface::AddBox(Vector3 c, Vector3 size) {
    Vector3 h = size * 0.5f;
    int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i)
        vertices.push_back({c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)});
    // Corner i has +x when bit 0 is set, +y for bit 1, +z for bit 2. Faces wound to face outwards.
    static constexpr int kFaces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},   // -x, +x
                                          {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},   // -y, +y
                                          {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};  // -z, +z
    for (const auto& f : kFaces) triangles.insert(triangles.end(), {base + f[0], base + f[1], base + f[2]});
    MarkChanged();
}

void NavMeshSurface::AddQuad(Vector3 c, float sizeX, float sizeZ) {
    int base = static_cast<int>(vertices.size());
    float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
    vertices.insert(vertices.end(), {{c.x - hx, c.y, c.z - hz}, {c.x + hx, c.y, c.z - hz}, {c.x + hx, c.y, c.z + hz}, {c.x - hx, c.y, c.z + hz}});
    triangles.insert(triangles.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
    MarkChanged();
}

void NavMeshSurface::MarkChanged() {
    if (isActiveAndEnabled())
        if (NavigationWorld* w = NavigationWorld::Current()) w->MarkDirty();
}

void NavMeshSurface::OnEnable() {
    if (NavigationWorld* w = NavigationWorld::Current()) w->MarkDirty();
}

void NavMeshSurface::OnDisable() {
    if (NavigationWorld* w = NavigationWorld::Current()) w->MarkDirty();
}

// ---- NavMeshModifierVolume ----

void NavMeshModifierVolume::OnEnable() {
    if (NavigationWorld* w = NavigationWorld::Current()) w->MarkDirty();
}

void NavMeshModifierVolume::OnDisable() {
    if (NavigationWorld* w = NavigationWorld::Current()) w->MarkDirty();
}

// ---- NavMeshAgent ----

uint32_t NavMeshAgent::areaMask() const {
    uint32_t mask = 0;
    for (NavMeshArea area : areas) mask |= NavMeshAreaBit(area) & kAllNavMeshAreas;
    return mask;
}

bool NavMeshAgent::SetDestination(Vector3 target) { return _world && _world->RequestDestination(*this, target); }

float NavMeshAgent::remainingDistance() const {
    if (!_hasDestination) return 0;
    return _world ? _world->AgentRemainingDistance(*this) : kInfinity;
}

bool NavMeshAgent::pathPending() const { return _world && _world->AgentPathPending(*this); }
bool NavMeshAgent::hasPath() const { return _hasPath; }
NavMeshPathStatus NavMeshAgent::pathStatus() const { return _hasPath ? _status : NavMeshPathStatus::Invalid; }
bool NavMeshAgent::Warp(Vector3 position) { return _world && _world->WarpAgent(*this, position); }

void NavMeshAgent::ResetPath() {
    if (_world) _world->ResetAgentPath(*this);
}

Vector3 NavMeshAgent::velocity() const { return _world ? _world->AgentVelocity(*this) : Vector3{}; }
bool NavMeshAgent::isOnNavMesh() const { return _crowdIndex >= 0; }

void NavMeshAgent::GetPathCorners(std::vector<Vector3>& out) const {
    out.clear();
    if (_world) _world->AgentCorners(*this, out);
}

bool NavMeshAgent::isMovedByOthers() const {
    // The version is cheap to read; the position (through the parents) only when it changed.
    return transform().version() != _writtenVersion &&
           (transform().position() - _lastWrittenPosition).SqrMagnitude() > kTeleportTolerance * kTeleportTolerance;
}

void NavMeshAgent::NoteWritten() {
    _lastWrittenPosition = transform().position();
    _writtenVersion = transform().version();
}

void NavMeshAgent::OnEnable() {
    _world = NavigationWorld::Current();
    if (_world) _world->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
    if (_world) _world->RemoveAgent(*this);
    _world = nullptr;
}

// ---- NavMeshObstacle ----

void NavMeshObstacle::OnEnable() {
    _world = NavigationWorld::Current();
    if (_world) _world->AddObstacle(*this);
}

void NavMeshObstacle::OnDisable() {
    if (_world) _world->RemoveObstacle(*this);
    _world = nullptr;
}

// ---- NavigationWorld ----

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "polygon references are passed as 32-bit numbers");

NavigationWorld::NavigationWorld() : _impl(std::make_unique<Impl>()) {
    _debugSource = DebugLines::AddSource("navigation", [this](std::vector<DebugLine>& out) {
        if (_meshLinesOf != _mesh.get()) {
            _meshLines.Clear();
            if (_mesh) _mesh->AppendDebugLines(_meshLines);
            _meshLinesOf = _mesh.get();
        }
        auto add = [&out](const std::vector<Vector3>& points, Color color) {
            for (size_t i = 0; i + 1 < points.size(); i += 2) out.push_back({points[i], points[i + 1], color});
        };
        add(_meshLines.polygonEdges, Color(0.3f, 0.8f, 1.0f, 0.35f));
        add(_meshLines.boundaryEdges, Color(0.1f, 0.4f, 1.0f, 1.0f));
        std::vector<Vector3> corners;
        for (const NavMeshAgent* a : _agents) {
            corners.clear();
            AgentCorners(*a, corners);
            for (size_t i = 1; i < corners.size(); ++i) out.push_back({corners[i - 1], corners[i], Color::yellow()});
        }
    });
}

NavigationWorld::~NavigationWorld() { DebugLines::RemoveSource(_debugSource); }

NavigationWorld* NavigationWorld::Current() {
    return Engine::HasCurrent() ? Engine::Current().FindModule<NavigationWorld>() : nullptr;
}

void NavigationWorld::GatherInput(NavMeshInput& out) const {
    out.Clear();
    if (!Engine::HasCurrent()) return;
    std::vector<Vector3> world;
    std::vector<int> indices;
    for (const auto& object : Engine::Current().objects()) {
        if (!object->activeInHierarchy()) continue;
        for (const auto& c : object->components()) {
            if (auto* surface = dynamic_cast<NavMeshSurface*>(c.get())) {
                if (!surface->isActiveAndEnabled() || surface->triangles.empty()) continue;
                world.clear();
                for (Vector3 v : surface->vertices) world.push_back(object->transform().TransformPoint(v));
                out.AddMesh(world, surface->triangles, surface->isWalkable, surface->isSolid);
            } else if (auto* collider = dynamic_cast<Collider*>(c.get())) {
                // Static colliders under the nearest surface, which says whether they are walked on.
                if (!collider->isActiveAndEnabled() || collider->isTrigger || !collider->isStatic()) continue;
                NavMeshSurface* owner = object->GetComponentInParent<NavMeshSurface>();
                if (!owner || !owner->isActiveAndEnabled()) continue;
                world.clear();
                indices.clear();
                collider->AppendWorldTriangles(world, indices);
                // Boxes, spheres and capsules are closed; a mesh is whatever its surface says.
                bool isSolid = dynamic_cast<MeshCollider*>(collider) ? owner->isSolid : true;
                out.AddMesh(world, indices, owner->isWalkable, isSolid);
            } else if (auto* volume = dynamic_cast<NavMeshModifierVolume*>(c.get())) {
                if (!volume->isActiveAndEnabled()) continue;
                // The box's bounds in world space.
                NavMeshInput::AreaBox box{Vector3::one() * kInfinity, Vector3::one() * -kInfinity, volume->area};
                Vector3 h = volume->size * 0.5f;
                for (int i = 0; i < 8; ++i) {
                    Vector3 p = object->transform().TransformPoint(
                        volume->center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
                    box.min = Vector3::Min(box.min, p);
                    box.max = Vector3::Max(box.max, p);
                }
                out.areaBoxes.push_back(box);
            }
        }
    }
}

bool NavigationWorld::SetUpCrowd() {
    dtFreeCrowd(_impl->crowd);
    _impl->crowd = nullptr;
    _impl->used = 0;
    for (NavMeshAgent* a : _agents) a->_crowdIndex = -1;
    for (NavMeshObstacle* o : _obstacles) {
        o->_crowdIndices.clear();
        o->_placedVersion = ~0ull;
        o->_isStoodFor = false;
    }
    ++_version;
    if (!QueryOf(_mesh.get())) return false;  // an empty mesh: nobody stands anywhere
    _impl->crowd = dtAllocCrowd();
    if (!_impl->crowd || !_impl->crowd->init(_impl->capacity, 1.0f, _mesh->impl().mesh)) {
        Log::Error("navigation: could not set up the crowd");
        dtFreeCrowd(_impl->crowd);
        _impl->crowd = nullptr;
        return false;
    }
    // Adaptive velocity sampling as Detour's demo presets it: depth x (1 + divs x rings) velocities
    // tried, 11 (low), 22 (medium), 45 (good) and 66 (high). The crowd's own default tries 75.
    struct Preset {
        unsigned char divs, rings, depth;
    };
    static constexpr Preset kPresets[kAvoidancePresets] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    dtObstacleAvoidanceParams params = *_impl->crowd->getObstacleAvoidanceParams(0);
    params.velBias = 0.5f;
    for (int i = 0; i < kAvoidancePresets; ++i) {
        params.adaptiveDivs = kPresets[i].divs;
        params.adaptiveRings = kPresets[i].rings;
        params.adaptiveDepth = kPresets[i].depth;
        _impl->crowd->setObstacleAvoidanceParams(i, &params);
    }
    // One filter per set of areas, indexed by its mask.
    static_assert(kAllNavMeshAreas < DT_CROWD_MAX_QUERY_FILTER_TYPE, "every area mask needs a filter of its own");
    for (uint32_t mask = 0; mask <= kAllNavMeshAreas; ++mask) {
        dtQueryFilter* filter = _impl->crowd->getEditableFilter(static_cast<int>(mask));
        filter->setIncludeFlags(static_cast<unsigned short>(mask));
        filter->setExcludeFlags(0);
    }
    return true;
}

void NavigationWorld::Rebuild() {
    _isDirty = false;
    NavMeshInput input;
    GatherInput(input);
    if (_mesh && input.Hash(buildSettings) == _mesh->inputHash()) return;  // nothing that matters changed

    // The crowd points into the old mesh: it goes first.
    dtFreeCrowd(_impl->crowd);
    _impl->crowd = nullptr;
    _mesh = NavMeshBuilder::Build(input, buildSettings, cacheDir, &_lastBuild);
    Log::Info("navigation: mesh of " + std::to_string(_lastBuild.polygonCount) + " polygons " +
              (_lastBuild.isFromCache ? "loaded from the cache" : "built"));
    for (NavMeshAgent* a : _agents) {
        a->_isPathStale = a->_hasPath;
        a->_hasPath = false;
    }
    int needed = static_cast<int>(_agents.size() + _obstacles.size() * 8);
    _impl->capacity = std::max(kInitialCrowd, needed * 2);
    if (!SetUpCrowd()) return;
    for (NavMeshAgent* a : _agents) PlaceAgent(*a);
    for (NavMeshObstacle* o : _obstacles) PlaceObstacle(*o);
}

void NavigationWorld::GrowCrowd() {
    // A crowd cannot grow in place: a bigger one, and everyone placed on it again. Paths are searched
    // anew; this happens a handful of times in a run at most.
    int needed = static_cast<int>(_agents.size() + _obstacles.size() * 8);
    while (_impl->capacity < needed * 2) _impl->capacity *= 2;
    for (NavMeshAgent* a : _agents) a->_hasPath = false;
    if (!SetUpCrowd()) return;
    for (NavMeshAgent* a : _agents) PlaceAgent(*a);
    for (NavMeshObstacle* o : _obstacles) PlaceObstacle(*o);
}

void NavigationWorld::BeginFrame() {
    _searchesLeft = maxPathSearchesPerFrame;
    if (_isDirty && !_isLoading) Rebuild();
    // Waiting searches first, oldest first, so that busy frames cannot starve them. A first path is
    // never held back by the budget.
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    size_t kept = 0;
    for (size_t i = 0; i < _queue.size(); ++i) {
        NavMeshAgent* a = _queue[i];
        if (!a->_isQueued) continue;
        bool isFirst = !a->_hasPath;
        if (!isFirst && _searchesLeft <= 0) {
            _queue[kept++] = a;
            continue;
        }
        a->_isQueued = false;
        dtPolyRef ref = 0;
        float snapped[3];
        if (!q || a->_crowdIndex < 0 || !ResolveTarget(*q, _impl->Filter(*a), Ptr(a->_destination), ref, snapped)) {
            // The destination is no longer near the mesh (it was rebuilt): no path.
            a->_hasPath = false;
            a->_status = NavMeshPathStatus::Invalid;
            a->_isPathStale = false;
            if (_impl->crowd && a->_crowdIndex >= 0) _impl->crowd->resetMoveTarget(a->_crowdIndex);
            continue;
        }
        if (!isFirst) --_searchesLeft;
        Plan(*a, ref, snapped);
    }
    _queue.resize(kept);
}

void NavigationWorld::Update() {
    float dt = Time::DeltaTime();
    if (!_impl->crowd || !(dt > 0)) return;  // time scale 0: everything holds still
    int steps = static_cast<int>(std::ceil(dt / kMaxStep));
    for (int i = 0; i < steps; ++i) Step(dt / static_cast<float>(steps));
}

void NavigationWorld::SceneUnloading() { _isLoading = true; }

void NavigationWorld::SceneLoaded(const std::string& /*sceneName*/) {
    _isLoading = false;
    for (const auto& object : Engine::Current().objects())
        if (const auto* settings = object->GetComponent<NavigationSettings>()) {
            buildSettings = settings->build;
            maxPathSearchesPerFrame = settings->maxPathSearchesPerFrame;
            break;
        }
    Rebuild();
    // Agents of the new scene were enabled while it loaded; those not placed by a rebuild go now.
    for (NavMeshAgent* a : _agents)
        if (a->_crowdIndex < 0) PlaceAgent(*a);
    for (NavMeshObstacle* o : _obstacles)
        if (o->_crowdIndices.empty()) PlaceObstacle(*o);
}

// ---- agents ----

void NavigationWorld::AddAgent(NavMeshAgent& a) {
    if (a._joined != this) {
        a._joined = this;
        ++_agentsJoined;
        MakeRoom(_agents, _agentsJoined);
        // Each agent waits in the queue at most once or twice; room made here keeps frames allocation-free.
        MakeRoom(_queue, 2 * _agentsJoined);
    }
    _agents.push_back(&a);
    // Each chaser looks at its target at a phase of its own, so their checks do not come together.
    const float phase = static_cast<float>(_chasePhases++) * kGoldenFraction;
    a._chaseCheckIn = (phase - std::floor(phase)) * kChaseCheckSeconds;
    a._crowdIndex = -1;
    a._hasDestination = a._hasPath = a._isQueued = a._isPathStale = a._isTruncated = false;
    a._status = NavMeshPathStatus::Invalid;
    a.NoteWritten();
    if (_isLoading) return;
    PlaceAgent(a);
    // It may stand for an obstacle on its object tree.
    for (NavMeshObstacle* o : _obstacles)
        if (!o->_isStoodFor && IsStoodFor(*o)) {
            RemoveObstacleCircles(*o);
            o->_isStoodFor = true;
        }
}

void NavigationWorld::RemoveAgent(NavMeshAgent& a) {
    if (_impl->crowd && a._crowdIndex >= 0) {
        _impl->crowd->removeAgent(a._crowdIndex);
        --_impl->used;
    }
    a._crowdIndex = -1;
    a._hasDestination = a._hasPath = a._isQueued = a._isPathStale = false;
    a._status = NavMeshPathStatus::Invalid;
    std::erase(_agents, &a);
    std::erase(_queue, &a);
    ++_version;
    // An obstacle it stood for may need its circles again.
    for (NavMeshObstacle* o : _obstacles)
        if (o->_isStoodFor) {
            o->_isStoodFor = false;
            o->_placedVersion = ~0ull;
        }
}

namespace {
// Objects are put down by hand a little above or beside the mesh; the nearest point close by counts.
bool SnapAgent(dtNavMeshQuery* q, const dtQueryFilter& filter, const NavMeshAgent& a, Vector3 pos, dtPolyRef& ref, float* snapped) {
    float extents[3] = {std::max(a.radius * 4.0f, 2.0f), std::max(a.height, 2.0f), std::max(a.radius * 4.0f, 2.0f)};
    ref = 0;
    return q && !dtStatusFailed(q->findNearestPoly(Ptr(pos), extents, &filter, &ref, snapped)) && ref;
}
}  // namespace

void NavigationWorld::Enqueue(NavMeshAgent& a) {
    if (a._isQueued) return;
    a._isQueued = true;
    _queue.push_back(&a);
}

void NavigationWorld::PlaceAgent(NavMeshAgent& a) {
    a._crowdIndex = -1;
    a.NoteWritten();
    if (!_impl->crowd) return;
    dtPolyRef ref = 0;
    float snapped[3];
    if (!SnapAgent(QueryOf(_mesh.get()), _impl->Filter(a), a, a.transform().position(), ref, snapped)) return;
    if (_impl->used >= _impl->capacity) {
        GrowCrowd();  // places this agent too
        return;
    }
    dtCrowdAgentParams params = ParamsFor(a, a.speed);
    int index = _impl->crowd->addAgent(snapped, &params);
    if (index < 0) return;
    ++_impl->used;
    a._crowdIndex = index;
    a.transform().SetPosition(ToVector(snapped));
    a.NoteWritten();
    a._hasPath = false;
    if (a._hasDestination) Enqueue(a);
    ++_version;
}

bool NavigationWorld::RequestDestination(NavMeshAgent& a, Vector3 target) {
    if (!a.isActiveAndEnabled() || a._crowdIndex < 0 || !std::isfinite(target.x) || !std::isfinite(target.y) ||
        !std::isfinite(target.z))
        return false;
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!q) return false;
    // Moved by someone else since the last step: start from where the object really is.
    if (a.isMovedByOthers() &&
        !WarpAgent(a, a.transform().position()))
        return false;
    dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    if (!ag) return false;
    dtPolyRef ref = 0;
    float snapped[3];
    const dtQueryFilter& filter = _impl->Filter(a);
    if (!ResolveTarget(*q, filter, Ptr(target), ref, snapped)) return false;
    a._destination = target;
    a._hasDestination = true;
    ++_version;

    if (a.isChasing && Chase(a, ref, snapped)) return true;
    // A destination that moved a little: slide the path's end (a partial path is kept as it is).
    if (!a.isChasing && a._hasPath && !a._isTruncated && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        float moved = dtVdist(snapped, Ptr(a._lastPlanTarget));
        float slide = std::max(kSlideDistance, 0.2f * Distance2D(ag->npos, snapped));
        if (moved <= slide && (a._status == NavMeshPathStatus::Partial || SlideEnd(a, snapped))) {
            a._isQueued = false;
            return true;
        }
    }
    // An agent with no path to follow is answered whatever the budget: it would stand still and
    // read an unknown distance; one that has a path keeps walking it while its search waits.
    if (!a._hasPath || _searchesLeft > 0) {
        if (a._hasPath) --_searchesLeft;
        std::erase(_queue, &a);
        Plan(a, ref, snapped);
    } else {
        Enqueue(a);
    }
    return true;
}

bool NavigationWorld::SlideEnd(NavMeshAgent& a, const float* target) {
    dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!ag || !q || !ag->corridor.moveTargetPosition(target, q, &_impl->Filter(a)) ||
        Distance2D(ag->corridor.getTarget(), target) >= 0.05f)
        return false;
    ag->targetRef = ag->corridor.getLastPoly();
    dtVcopy(ag->targetPos, ag->corridor.getTarget());
    return true;
}

bool NavigationWorld::Chase(NavMeshAgent& a, uint32_t polyRef, const float* target) {
    dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!ag || !q) return false;
    const bool isLook = !a._hasPath || a._chaseCheckIn <= 0;
    if (isLook && a._hasPath) a._chaseCheckIn += kChaseCheckSeconds;
    const float distance = Distance2D(ag->npos, target);
    if (isLook && distance <= kChaseSightDistance) {
        // In plain sight along the mesh: the polygons the ray crossed are the path.
        std::vector<dtPolyRef>& path = _impl->path;
        float t = 0, normal[3];
        int n = 0;
        dtStatus st = q->raycast(ag->corridor.getFirstPoly(), ag->npos, target, &_impl->Filter(a), &t, normal, path.data(), &n,
                                 kCorridorPolys);
        // The ray is flat: its last polygon must be the target's, or one beside it at its height.
        const dtPolyRef last = n > 0 ? path[static_cast<size_t>(n - 1)] : 0;
        float height = 0;
        if (!dtStatusFailed(st) && t == FLT_MAX && last &&
            (last == polyRef || (dtStatusSucceed(q->getPolyHeight(last, target, &height)) && std::fabs(height - target[1]) < 0.5f))) {
            a._isQueued = a._isPathStale = a._isTruncated = false;
            a._lastPlanTarget = ToVector(target);
            a._tailLength = 0;
            ++_version;
            FollowCorridor(a, path.data(), n, target, false);
            return true;
        }
    }
    if (!a._hasPath || a._isTruncated || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return false;
    const bool isFar = dtVdist(target, Ptr(a._lastPlanTarget)) > std::max(kChaseMinMove, kChaseMoveFraction * distance);
    if (isLook && isFar) return false;
    // Between looks the path's end follows the target as far as a local search reaches; a partial
    // path is kept as it is.
    if (a._status == NavMeshPathStatus::Complete) SlideEnd(a, target);
    a._isQueued = false;
    return true;
}

void NavigationWorld::Plan(NavMeshAgent& a, uint32_t polyRef, const float* target) {
    dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!ag || !q) return;
    const dtQueryFilter& filter = _impl->Filter(a);
    std::vector<dtPolyRef>& path = _impl->path;
    a._isQueued = false;
    a._isPathStale = false;
    a._lastPlanTarget = ToVector(target);
    a._tailLength = 0;
    a._isTruncated = false;
    ++_version;
    ++_pathSearchCount;
    int n = 0;
    dtStatus st = q->findPath(ag->corridor.getFirstPoly(), polyRef, ag->npos, target, &filter, path.data(), &n, kNavMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) {
        a._hasPath = false;
        a._status = NavMeshPathStatus::Invalid;
        _impl->crowd->resetMoveTarget(a._crowdIndex);
        return;
    }
    size_t last = static_cast<size_t>(n - 1);
    bool isPartial = dtStatusDetail(st, DT_PARTIAL_RESULT) || path[last] != polyRef;
    float end[3];
    dtVcopy(end, target);
    if (isPartial) q->closestPointOnPoly(path[last], target, end, nullptr);
    int keep = n;
    if (n > kCorridorPolys) {
        // Longer than the crowd's corridor: walk the first part, remember how long the rest is, and
        // search again when the part is nearly used up.
        keep = kCorridorPolys;
        float cut[3];
        q->closestPointOnPoly(path[static_cast<size_t>(keep - 1)], end, cut, nullptr);
        a._tailLength = StraightLength(*q, cut, end, &path[static_cast<size_t>(keep - 1)], n - keep + 1, _impl->straight);
        dtVcopy(end, cut);
        a._isTruncated = true;
    }
    FollowCorridor(a, path.data(), keep, end, isPartial);
}

void NavigationWorld::FollowCorridor(NavMeshAgent& a, const uint32_t* polys, int count, const float* end, bool isPartial) {
    dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    if (!ag) return;
    ag->corridor.setCorridor(end, polys, count);
    ag->ncorners = 0;  // those of the old path
    ag->boundary.reset();
    ag->partial = false;
    // To the crowd the path always ends where it was asked to, so it never re-plans on its own.
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetRef = polys[count - 1];
    dtVcopy(ag->targetPos, end);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    a._hasPath = true;
    a._status = isPartial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

bool NavigationWorld::WarpAgent(NavMeshAgent& a, Vector3 position) {
    if (!a.isActiveAndEnabled() || !_impl->crowd) return false;
    dtPolyRef ref = 0;
    float snapped[3];
    if (!SnapAgent(QueryOf(_mesh.get()), _impl->Filter(a), a, position, ref, snapped)) return false;
    if (a._crowdIndex >= 0) {
        _impl->crowd->removeAgent(a._crowdIndex);
        --_impl->used;
        a._crowdIndex = -1;
    }
    a.transform().SetPosition(ToVector(snapped));
    PlaceAgent(a);
    if (a._crowdIndex < 0) return false;
    // The path from the new place is a first path: answered at once.
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    float target[3];
    if (a._isQueued && ResolveTarget(*q, _impl->Filter(a), Ptr(a._destination), ref, target)) {
        std::erase(_queue, &a);
        Plan(a, ref, target);
    }
    return true;
}

void NavigationWorld::ResetAgentPath(NavMeshAgent& a) {
    if (_impl->crowd && a._crowdIndex >= 0) _impl->crowd->resetMoveTarget(a._crowdIndex);
    if (a._isQueued) std::erase(_queue, &a);
    a._hasDestination = a._hasPath = a._isQueued = a._isPathStale = a._isTruncated = false;
    a._status = NavMeshPathStatus::Invalid;
    a._tailLength = 0;
    ++_version;
}

float NavigationWorld::AgentRemainingDistance(const NavMeshAgent& a) const {
    if (!a._hasDestination) return 0;
    dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!ag || !q || !a._hasPath) return kInfinity;
    if (a._remainingVersion == _version) return a._remainingCache;
    dtPathCorridor& c = ag->corridor;
    // The next few corners are enough when the end is among them; else the whole straight path.
    float verts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
    dtPolyRef polys[DT_CROWDAGENT_MAX_CORNERS];
    int n = c.findCorners(verts, flags, polys, DT_CROWDAGENT_MAX_CORNERS, q, &_impl->Filter(a));
    float toEnd = n > 0 ? CornersToEnd(ag->npos, verts, flags, n) : -1;
    if (toEnd < 0) toEnd = StraightLength(*q, ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), _impl->straight);
    a._remainingCache = toEnd + a._tailLength;
    a._remainingVersion = _version;
    return a._remainingCache;
}

bool NavigationWorld::AgentPathPending(const NavMeshAgent& a) const {
    if (a._isQueued) return true;
    const dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    return ag && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

Vector3 NavigationWorld::AgentVelocity(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    return ag ? ToVector(ag->vel) : Vector3{};
}

void NavigationWorld::AgentCorners(const NavMeshAgent& a, std::vector<Vector3>& out) const {
    const dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!ag || !q || !a._hasPath) return;
    const dtPathCorridor& c = ag->corridor;
    int n = 0;
    q->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), _impl->straight.data(), nullptr, nullptr, &n, kNavMaxStraight);
    for (int i = 0; i < n; ++i) out.push_back(ToVector(&_impl->straight[static_cast<size_t>(i) * 3]));
}

// ---- obstacles ----

// An agent on the obstacle's object, above it or below it already stands for it (and must not dodge
// itself).
bool NavigationWorld::IsStoodFor(const NavMeshObstacle& o) {
    return o.GetComponentInParent<NavMeshAgent>(true) || o.GetComponentInChildren<NavMeshAgent>(true);
}

void NavigationWorld::AddObstacle(NavMeshObstacle& o) {
    if (o._joined != this) {
        o._joined = this;
        ++_obstaclesJoined;
        MakeRoom(_obstacles, _obstaclesJoined);
    }
    _obstacles.push_back(&o);
    o._crowdIndices.clear();
    o._isStoodFor = false;
    o._placedVersion = ~0ull;
    if (!_isLoading) PlaceObstacle(o);
}

void NavigationWorld::RemoveObstacle(NavMeshObstacle& o) {
    RemoveObstacleCircles(o);
    std::erase(_obstacles, &o);
}

void NavigationWorld::RemoveObstacleCircles(NavMeshObstacle& o) {
    if (_impl->crowd)
        for (int index : o._crowdIndices) {
            _impl->crowd->removeAgent(index);
            --_impl->used;
        }
    o._crowdIndices.clear();
    o._isMoving = false;
}

void NavigationWorld::PlaceObstacle(NavMeshObstacle& o, float dt) {
    dtCrowd* crowd = _impl->crowd;
    o._placedVersion = o.transform().version();

    // The footprint as a row of circles along its long side (one circle for a cylinder).
    const Transform& t = o.transform();
    Vector3 scale = t.lossyScale();
    scale = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    Vector3 c = t.TransformPoint(o.center);
    Vector3 forward = t.forward();
    forward.y = 0;
    forward = forward.SqrMagnitude() > 1e-6f ? forward.Normalized() : Vector3::forward();
    Vector3 right{forward.z, 0, -forward.x};
    Vector3 axis = right;
    float length = 0, width = 0, height = 0;
    int count = 1;
    if (o.shape == NavMeshObstacleShape::Box) {
        float sx = std::fabs(o.size.x) * scale.x, sz = std::fabs(o.size.z) * scale.z;
        height = std::fabs(o.size.y) * scale.y;
        axis = sx >= sz ? right : forward;
        length = std::max(sx, sz);
        width = std::max(std::min(sx, sz), 0.05f);
        count = std::clamp(static_cast<int>(std::ceil(length / width)), 1, kMaxObstacleCircles);
    } else {
        height = std::fabs(o.height) * scale.y;
        width = 2 * std::fabs(o.radius) * std::max(scale.x, scale.z);
    }
    float radius = o.shape == NavMeshObstacleShape::Box
                       ? std::sqrt(width * width * 0.25f + (length / (2.0f * count)) * (length / (2.0f * count)))
                       : width * 0.5f;
    dtCrowdAgentParams params{};
    params.radius = std::max(radius, 0.01f);
    params.height = std::max(height, 0.01f);
    params.collisionQueryRange = params.radius;
    params.pathOptimizationRange = params.radius;
    params.userData = &o;
    Vector3 circles[kMaxObstacleCircles];
    for (int i = 0; i < count; ++i) {
        float along = o.shape == NavMeshObstacleShape::Box ? -length * 0.5f + length / (2.0f * count) + length * i / count : 0;
        circles[i] = c + axis * along;
        circles[i].y = c.y - height * 0.5f;  // agents compare heights from the feet
    }

    // Moved with as many circles as before: moved in place, carrying the velocity of the move.
    if (crowd && static_cast<int>(o._crowdIndices.size()) == count) {
        o._isMoving = false;
        for (int i = 0; i < count; ++i) {
            dtCrowdAgent* ag = _impl->Agent(o._crowdIndices[static_cast<size_t>(i)]);
            float vel[3] = {0, 0, 0};
            if (dt > 0) {
                dtVsub(vel, Ptr(circles[i]), ag->npos);
                dtVscale(vel, vel, 1.0f / dt);
            }
            vel[1] = 0;
            o._isMoving |= dtVlenSqr(vel) > 0;
            dtVcopy(ag->vel, vel);
            dtVcopy(ag->dvel, vel);
            dtVcopy(ag->npos, Ptr(circles[i]));
            crowd->updateAgentParameters(o._crowdIndices[static_cast<size_t>(i)], &params);
        }
        return;
    }
    RemoveObstacleCircles(o);
    // Looked for when it is placed anew, not at every move; agents coming and going update it.
    if (!crowd || o._isStoodFor) return;
    if (IsStoodFor(o)) {
        o._isStoodFor = true;
        return;
    }
    if (_impl->used + count > _impl->capacity) {
        GrowCrowd();  // places this obstacle too
        return;
    }
    for (int i = 0; i < count; ++i) {
        int index = crowd->addAgent(Ptr(circles[i]), &params);
        if (index < 0) break;
        ++_impl->used;
        // Off-mesh state: the crowd neither moves nor steers it, but walking agents see it.
        dtCrowdAgent* ag = crowd->getEditableAgent(index);
        ag->state = DT_CROWDAGENT_STATE_OFFMESH;
        dtVcopy(ag->npos, Ptr(circles[i]));
        o._crowdIndices.push_back(index);
    }
}

// ---- the step ----

namespace {
// The distance along the path to its end when the end is among the next four corners, else the
// negative of the distance to the fourth corner (the path goes on beyond it). The crowd's own corners
// from its last update serve while there are any (a new path has none yet): this is read for every
// agent every step, and a fresh search would cost about as much as the crowd's own step.
float DistanceToEnd(dtCrowdAgent& ag, dtNavMeshQuery& q, const dtQueryFilter& filter) {
    if (ag.ncorners > 0) return CornersToEnd(ag.npos, ag.cornerVerts, ag.cornerFlags, ag.ncorners);
    float verts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
    dtPolyRef polys[DT_CROWDAGENT_MAX_CORNERS];
    int n = ag.corridor.findCorners(verts, flags, polys, DT_CROWDAGENT_MAX_CORNERS, &q, &filter);
    if (n == 0) return dtVdist(ag.npos, ag.corridor.getTarget());
    return CornersToEnd(ag.npos, verts, flags, n);
}
}  // namespace

void NavigationWorld::Step(float dt) {
    dtNavMeshQuery* q = QueryOf(_mesh.get());
    if (!_impl->crowd || !q) return;
    for (size_t i = 0; i < _agents.size(); ++i) {
        NavMeshAgent& a = *_agents[i];
        bool isMoved = a.isMovedByOthers();
        if (a._crowdIndex < 0) {
            if (isMoved) PlaceAgent(a);  // put somewhere else by the game: maybe on the mesh now
            continue;
        }
        if (isMoved && !WarpAgent(a, a.transform().position())) continue;
        dtCrowdAgent* ag = _impl->Agent(a._crowdIndex);
        if (!ag) continue;
        if (a._hasPath && ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a._hasPath = false;
            a._status = NavMeshPathStatus::Invalid;
        }
        if (a._isTruncated && a._hasPath && ag->corridor.getPathCount() < kCorridorRefill) Enqueue(a);
        // A chaser nobody sends keeps its phase for when it is sent again.
        if (a.isChasing && (a._chaseCheckIn -= dt) < -kChaseCheckSeconds) a._chaseCheckIn += kChaseCheckSeconds;
        bool isBraking = a.isStopped;
        bool isArriving = false;
        if (a._hasPath && !a._isTruncated) {
            float toEnd = DistanceToEnd(*ag, *q, _impl->Filter(a));
            if (a.stoppingDistance > 0 && !isBraking) {
                // Braking starts early enough to come to rest at the stopping distance, not a
                // stride or two past it (a runner needs over a metre).
                const float speed = dtVlen(ag->vel);
                const float stop = a.stoppingDistance + (a.acceleration > 0 ? speed * speed / (2 * a.acceleration) : 0);
                if (toEnd >= 0) isBraking = toEnd <= stop;
                else if (-toEnd <= stop) isBraking = AgentRemainingDistance(a) <= stop;
            }
            // Avoidance keeps an agent its radius off the mesh's border, and path ends often lie on
            // it (a partial path, a point by a wall): the last stretch is walked straight.
            isArriving = toEnd >= 0 && toEnd <= std::max(a.radius * 3.0f, 1.0f);
        }
        dtCrowdAgentParams params = ParamsFor(a, isBraking ? 0.0f : a.speed);
        if (isArriving) params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        _impl->crowd->updateAgentParameters(a._crowdIndex, &params);
    }
    for (NavMeshObstacle* o : _obstacles) {
        if (o->transform().version() != o->_placedVersion) {
            PlaceObstacle(*o, dt);
        } else if (o->_isMoving) {
            // It stood still this step.
            for (int index : o->_crowdIndices)
                if (dtCrowdAgent* ag = _impl->Agent(index)) {
                    dtVset(ag->vel, 0, 0, 0);
                    dtVset(ag->dvel, 0, 0, 0);
                }
            o->_isMoving = false;
        }
        if (!_impl->crowd) return;  // placing it replaced a full crowd by a bigger one: next step
    }

    // (Placing an agent above may have replaced a full crowd by a bigger one.)
    if (!_impl->crowd) return;
    _impl->crowd->update(dt, nullptr);
    ++_version;

    for (NavMeshAgent* a : _agents) {
        dtCrowdAgent* ag = _impl->Agent(a->_crowdIndex);
        if (!ag) continue;
        // The crowd slows down towards the end without ever quite getting there; the last few
        // centimetres are snapped, so that an agent that arrived reads exactly 0 left.
        if (a->_hasPath && !a->_isTruncated) {
            float d = dtVdist(ag->npos, ag->corridor.getTarget());
            if (d > 0 && d < kArriveSnap) {
                ag->corridor.movePosition(ag->corridor.getTarget(), q, &_impl->Filter(*a));
                dtVcopy(ag->npos, ag->corridor.getPos());
                dtVset(ag->vel, 0, 0, 0);
                dtVset(ag->nvel, 0, 0, 0);
            }
        }
        // One who stands where it stood is left alone: most of a crowd stands about, and a write
        // would tell everything that watches the object (its ragdoll's bodies) that it moved.
        Transform& t = a->transform();
        Vector3 v{ag->vel[0], 0, ag->vel[2]};
        bool isTurning = a->updateRotation && v.SqrMagnitude() > 0.01f;
        // Walking straight on, as it faced when last turned here (and nobody turned it since): no turn.
        if (isTurning && t.version() == a->_writtenVersion && Vector3::Dot(v.Normalized(), a->_facing) > kStraightOn)
            isTurning = false;
        if (!isTurning && ToVector(ag->npos) == a->_lastWrittenPosition) continue;
        t.SetPosition(ToVector(ag->npos));
        if (isTurning) {
            Quaternion facing = Quaternion::RotateTowards(t.rotation(), Quaternion::LookRotation(v.Normalized()), a->angularSpeed * dt);
            t.SetRotation(facing);
            a->_facing = facing * Vector3::forward();
        }
        a->_lastWrittenPosition = ToVector(ag->npos);
        a->_writtenVersion = t.version();
    }
}

void NavigationWorld::GetDebugLines(NavMeshDebugLines& out) const {
    out.Clear();
    if (_mesh) _mesh->AppendDebugLines(out);
    std::vector<Vector3> corners;
    for (const NavMeshAgent* a : _agents) {
        corners.clear();
        AgentCorners(*a, corners);
        for (size_t i = 1; i < corners.size(); ++i) {
            out.agentPaths.push_back(corners[i - 1]);
            out.agentPaths.push_back(corners[i]);
        }
    }
}

// ---- registration ----

void RegisterNavigationTypes() {
    Registry::Get()
        .Component<NavMeshSurface>("NavMeshSurface")
        .Field("isWalkable", &NavMeshSurface::isWalkable)
        .Field("isSolid", &NavMeshSurface::isSolid)
        .Field("vertices", &NavMeshSurface::vertices)
        .Field("triangles", &NavMeshSurface::triangles);
    Registry::Get()
        .Component<NavMeshAgent>("NavMeshAgent")
        .Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("isStopped", &NavMeshAgent::isStopped)
        .Field("areas", &NavMeshAgent::areas)
        .Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType)
        .Field("isChasing", &NavMeshAgent::isChasing)
        .Operation("ResetPath", &NavMeshAgent::ResetPath);
    Registry::Get()
        .Component<NavMeshModifierVolume>("NavMeshModifierVolume")
        .Field("center", &NavMeshModifierVolume::center)
        .Field("size", &NavMeshModifierVolume::size)
        .Field("area", &NavMeshModifierVolume::area);
    Registry::Get()
        .Record<NavMeshBuildSettings>("NavMeshBuildSettings")
        .Field("agentRadius", &NavMeshBuildSettings::agentRadius)
        .Field("agentHeight", &NavMeshBuildSettings::agentHeight)
        .Field("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb)
        .Field("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope)
        .Field("cellSize", &NavMeshBuildSettings::cellSize)
        .Field("cellHeight", &NavMeshBuildSettings::cellHeight)
        .Field("tileSize", &NavMeshBuildSettings::tileSize)
        .Field("minRegionArea", &NavMeshBuildSettings::minRegionArea);
    Registry::Get()
        .Component<NavigationSettings>("NavigationSettings")
        .Field("build", &NavigationSettings::build)
        .Field("maxPathSearchesPerFrame", &NavigationSettings::maxPathSearchesPerFrame);
    Registry::Get()
        .Component<NavMeshObstacle>("NavMeshObstacle")
        .Field("shape", &NavMeshObstacle::shape)
        .Field("center", &NavMeshObstacle::center)
        .Field("size", &NavMeshObstacle::size)
        .Field("radius", &NavMeshObstacle::radius)
        .Field("height", &NavMeshObstacle::height);
}

}  // namespace sb
