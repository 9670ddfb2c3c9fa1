// Navigation: a walkable mesh built from the scene's marked geometry, agents that walk it and obstacles
// they steer around.
//
// Geometry. A NavMeshSurface marks its object and everything under it as navigation input: its own
// triangles (authored or added by code) and the static colliders (not triggers) on it and below it,
// down to the next surface. Surfaces with isWalkable false only block (building walls and roofs); the
// others may also be walked on where their slope allows. The mesh is built when a scene loads and
// again after a surface is added, enabled, disabled or MarkChanged; moving or toggling colliders alone
// does not rebuild it. The result is cached on disk under a hash of the input and the settings, so a
// second start with the same city loads it instead of building it.
//
// Areas. Every polygon of the mesh is one kind of ground, a NavMeshArea: Walkable unless a
// NavMeshModifierVolume marks it otherwise (the city marks its roads and their crossings). An agent
// walks, plans, is placed and has its destinations snapped only on the kinds in its `areas`, so
// pedestrians keep to pavements and crossings while the police may take the roads.
//
// Agents. A NavMeshAgent walks its object along the mesh on game time (nothing moves at time scale 0).
// SetDestination searches the path at once, within the same call. A destination off the agent's
// ground (inside a building, out over the water, on a road it may not use) is taken to the nearest
// point of it: within 4 m, else within 64 m round the destination at much the same height. Re-planning an agent that already
// has a path is limited to maxPathSearchesPerFrame searches a frame; past that the request waits for
// the start of a later frame (pathPending is true meanwhile, and the agent keeps walking, and reading,
// the path it has). A first path (the agent has none to follow) is never held back. A destination
// that moves only a little (a chased player) slides the end of the current path instead of searching.
//
// Chasers. An agent with isChasing set is sent after a target that moves every frame (an officer
// after the player), and asking every frame costs it little. It looks again only every 0.2 s, each
// agent at a phase of its own; in between the end of its path slides along with the target. When
// it looks, a target within 20 m in plain sight along the mesh is run at straight, with no search;
// otherwise the path is searched again only if the target moved more than 1 m, or a tenth of the
// distance to it, since the last search.
//
// remainingDistance, the metres left along the path, reads:
//   no destination (none set, ResetPath, just enabled)   0
//   path pending                                         the remaining distance of the path still being
//                                                        followed (never unknown: see above)
//   Complete path                                        the distance to the destination, exactly 0
//                                                        once the agent stands on it
//   Partial path (destination unreachable)               the distance to the path's end, the reachable
//                                                        point closest to the destination, where the
//                                                        agent stops; pathStatus tells the two apart
//   agent not on the mesh, or no path could be found     infinity (unknown)
// It is measured along the path's corners in 3D, from the agent's feet (the object's position, kept on
// the mesh's surface). Setting the object's position by hand counts as a Warp.
//
// Obstacles. An enabled NavMeshObstacle is a set of circles that agents' local avoidance steers around
// and pushes away from (it does not cut the mesh, so paths are not re-planned around it; it suits
// people and cars, not walls). An obstacle on an object that has an agent, or above or below one, is
// skipped: the agent already stands for it. It is placed when enabled and whenever its transform
// moves; one that moves (the player) carries its velocity, so agents steer out of its way early.
//
// Everything runs on the main thread, except that a mesh build spreads its tiles over worker threads.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class NavigationWorld;

// The kinds of walkable ground (see the top of this file).
enum class NavMeshArea { Walkable, Road, Crossing };
inline constexpr int kNavMeshAreaCount = 3;
inline constexpr uint32_t kAllNavMeshAreas = (1u << kNavMeshAreaCount) - 1;
inline constexpr uint32_t NavMeshAreaBit(NavMeshArea area) { return 1u << static_cast<int>(area); }

// How carefully an agent steers round the others: the velocities its local avoidance tries each step
// (11, 22, 45 and 66, Detour's demo presets), or none (it is only pushed apart from them).
enum class ObstacleAvoidanceType {
    NoObstacleAvoidance,
    LowQualityObstacleAvoidance,
    MedQualityObstacleAvoidance,
    GoodQualityObstacleAvoidance,
    HighQualityObstacleAvoidance
};

// How the mesh is built. Distances in metres, the slope in degrees.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;    // walls are kept this far from the walkable area
    float agentHeight = 2.0f;    // the clearance needed under ceilings
    float agentMaxClimb = 0.4f;  // steps up to this height are walked over
    float agentMaxSlope = 45.0f;
    float cellSize = 0.25f;      // horizontal sampling; finer is more exact and slower
    float cellHeight = 0.1f;
    int tileSize = 128;          // cells per tile side
    float minRegionArea = 4.0f;  // square metres; smaller islands are dropped
};

// A triangle soup in world space, with a flag per triangle saying whether it may be walked on.
// Triangles of a closed solid (a building, a box collider) are marked with the solid's number: the
// volume between its lowest and highest surface in each column is filled, so the ground running under
// a building is not walkable inside it.
struct NavMeshInput {
    std::vector<Vector3> vertices;
    std::vector<int> indices;          // three per triangle
    std::vector<uint8_t> walkable;     // one per triangle: 0 only blocks, 1 may be walked on
    std::vector<int> solids;           // one per triangle: 0 a plain surface, n > 0 part of solid n
    // Boxes that mark the walkable ground inside them as another area. Where boxes overlap, the area
    // later in NavMeshArea wins (a crossing over a road), whatever their order.
    struct AreaBox {
        Vector3 min, max;
        NavMeshArea area = NavMeshArea::Walkable;
    };
    std::vector<AreaBox> areaBoxes;

    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool isWalkable);
    // Appends indexed triangles (as one solid when `isSolid`); indices out of range and non-finite
    // vertices are skipped.
    void AddMesh(const std::vector<Vector3>& meshVertices, const std::vector<int>& meshIndices, bool isWalkable,
                 bool isSolid = false);
    void Clear();
    size_t triangleCount() const { return indices.size() / 3; }
    // Stable across runs for the same triangles in the same order and the same settings.
    uint64_t Hash(const NavMeshBuildSettings& settings) const;
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

// Segments of the mesh for a debug view: consecutive pairs of points are one segment each.
struct NavMeshDebugLines {
    std::vector<Vector3> polygonEdges;   // edges shared by two polygons
    std::vector<Vector3> boundaryEdges;  // edges at the border of the walkable area
    std::vector<Vector3> agentPaths;     // each agent's path from where it stands to its path's end
    void Clear();
};

// A built mesh. Owns the library's data; share it by pointer, it is not copyable.
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    int tileCount() const;
    int polygonCount() const;
    uint64_t inputHash() const { return _inputHash; }

    // The closest mesh point of the areas in `areaMask` within `maxDistance` (horizontally and
    // vertically) of `position`, and the area it lies in.
    bool SamplePosition(Vector3 position, float maxDistance, Vector3& hit, uint32_t areaMask = kAllNavMeshAreas,
                        NavMeshArea* area = nullptr) const;
    // A path's corners from `from` to `to` (both snapped onto the mesh within a few metres), over the
    // areas in `areaMask`. `length` is the path's length in metres (infinity when Invalid).
    NavMeshPathStatus CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners, float& length,
                                    uint32_t areaMask = kAllNavMeshAreas) const;
    void AppendDebugLines(NavMeshDebugLines& out) const;

    struct Impl;
    Impl& impl() const { return *_impl; }

private:
    friend class NavMeshBuilder;
    std::unique_ptr<Impl> _impl;
    uint64_t _inputHash = 0;
};

struct NavMeshBuildReport {
    uint64_t inputHash = 0;
    bool isFromCache = false;    // loaded from the cache file instead of built
    bool isCacheWritten = false;
    bool isCacheRejected = false;  // a cache file was there but corrupt or for other input
    std::string cacheFile;       // empty when caching is off
    int tileCount = 0;
    int polygonCount = 0;
    double seconds = 0;
};

class NavMeshBuilder {
public:
    // Builds the mesh, or loads it from `cacheDir` when a valid file for this input is there (then
    // writes the file after building). An empty `cacheDir` turns caching off. An input with no
    // walkable triangle gives an empty mesh, never nullptr.
    static std::unique_ptr<NavMesh> Build(const NavMeshInput& input, const NavMeshBuildSettings& settings,
                                          const std::string& cacheDir, NavMeshBuildReport* report = nullptr);
    // $XDG_CACHE_HOME/streetbound/navmesh, else ~/.cache/streetbound/navmesh.
    static std::string DefaultCacheDir();
    // The file a given input hash is cached in.
    static std::string CacheFile(const std::string& cacheDir, uint64_t inputHash);
};

// Marks its object and its descendants as navigation geometry (see the top of this file).
class NavMeshSurface : public Component {
public:
    bool isWalkable = true;
    // Its triangles enclose volumes (buildings, boxes): the space inside them is filled. Leave it off
    // for open surfaces with something beneath them (a bridge over a street).
    bool isSolid = false;
    // Extra triangles in this object's local space (three indices per triangle).
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    // Appends a box's twelve triangles, in local space.
    void AddBox(Vector3 center, Vector3 size);
    // Appends a horizontal rectangle facing up, in local space.
    void AddQuad(Vector3 center, float sizeX, float sizeZ);
    // Call after changing the triangles or isWalkable at run time; the mesh is rebuilt next frame.
    void MarkChanged();

    void OnEnable() override;
    void OnDisable() override;
};

// Marks the walkable ground inside a box (in its object's local space) as `area`.
class NavMeshModifierVolume : public Component {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    NavMeshArea area = NavMeshArea::Walkable;

    void OnEnable() override;
    void OnDisable() override;
};

// A scene's navigation settings, taken when the scene loads, before its mesh is built (a scene
// without one keeps the module's).
class NavigationSettings : public Component {
public:
    NavMeshBuildSettings build;
    int maxPathSearchesPerFrame = 32;
};

class NavMeshAgent : public Component {
public:
    // Authored.
    float speed = 3.5f;          // metres per second at most
    float acceleration = 8.0f;   // metres per second squared
    float angularSpeed = 120.0f; // degrees per second the object turns towards its motion
    float stoppingDistance = 0;  // stops this far (along the path) before the destination
    float radius = 0.5f;
    float height = 2.0f;
    bool updateRotation = true;  // turn the object to face where it moves
    bool isStopped = false;      // brakes and holds still, keeping its path
    // The ground it walks on; changes take effect with the next destination.
    std::vector<NavMeshArea> areas{NavMeshArea::Walkable, NavMeshArea::Road, NavMeshArea::Crossing};
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::MedQualityObstacleAvoidance;
    bool isChasing = false;      // follows a target that moves every frame (see the top of this file)

    uint32_t areaMask() const;

    // Asks for a path (see the top of this file for when it is answered, and where a destination off
    // the agent's ground goes); false, and nothing changes, when the agent is disabled or not on the
    // mesh, or none of its ground is near `target`.
    bool SetDestination(Vector3 target);
    // Where the agent was last sent (as asked, before snapping onto the mesh).
    Vector3 destination() const { return _destination; }
    float remainingDistance() const;
    bool pathPending() const;
    bool hasPath() const;
    // The mesh the path was made on has been rebuilt; a new path is on its way.
    bool isPathStale() const { return _isPathStale; }
    NavMeshPathStatus pathStatus() const;
    // Moves the agent there at once (snapped onto the mesh); keeps the destination and plans again
    // from there. False, and nothing moves, when no mesh point is near.
    bool Warp(Vector3 position);
    // Forgets the destination and the path; the agent brakes to a stop.
    void ResetPath();
    Vector3 velocity() const;
    bool isOnNavMesh() const;
    // The corners of the current path, from the agent's position to the path's end.
    void GetPathCorners(std::vector<Vector3>& out) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    // Moved by something else since the world last put it there.
    bool isMovedByOthers() const;
    void NoteWritten();

    NavigationWorld* _world = nullptr;
    const NavigationWorld* _joined = nullptr;  // the world it has joined before, for its lists' room
    int _crowdIndex = -1;          // slot in the world's crowd, -1 when not on the mesh
    Vector3 _destination;
    Vector3 _lastPlanTarget;       // snapped target of the last full search
    Vector3 _lastWrittenPosition;  // where the world last put the object, to notice teleports
    uint64_t _writtenVersion = 0;  // the transform's version right after that
    Vector3 _facing;               // the way the world last turned it (horizontal, unit)
    float _tailLength = 0;         // path beyond what the crowd holds (very long paths)
    float _chaseCheckIn = 0;       // seconds until a chaser looks at its target again
    mutable float _remainingCache = 0;
    mutable uint64_t _remainingVersion = ~0ull;
    NavMeshPathStatus _status = NavMeshPathStatus::Invalid;
    bool _hasDestination = false;
    bool _hasPath = false;
    bool _isQueued = false;        // a full search waits for the budget
    bool _isPathStale = false;
    bool _isTruncated = false;
    bool _isWithinStop = false;
};

enum class NavMeshObstacleShape { Box, Cylinder };

class NavMeshObstacle : public Component {
public:
    NavMeshObstacleShape shape = NavMeshObstacleShape::Cylinder;
    Vector3 center;                 // local
    Vector3 size{1, 1, 1};          // box, local
    float radius = 0.5f;            // cylinder
    float height = 2.0f;            // cylinder

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    NavigationWorld* _world = nullptr;
    const NavigationWorld* _joined = nullptr;  // the world it has joined before, for its lists' room
    std::vector<int> _crowdIndices;
    uint64_t _placedVersion = ~0ull;  // transform version the circles were placed for
    bool _isMoving = false;           // its circles carry a velocity
    bool _isStoodFor = false;         // an agent on its object tree stands for it: no circles
};

// The facility module: builds the mesh, plans paths, steps agents on game time.
class NavigationWorld : public EngineModule {
public:
    NavigationWorld();
    ~NavigationWorld() override;

    // The running engine's navigation module, or nullptr.
    static NavigationWorld* Current();

    NavMeshBuildSettings buildSettings;
    std::string cacheDir = NavMeshBuilder::DefaultCacheDir();  // "" turns the cache off
    int maxPathSearchesPerFrame = 32;

    // Gathers the geometry and builds (or loads) the mesh now; agents are placed on it again.
    void Rebuild();
    const NavMesh* navMesh() const { return _mesh.get(); }
    const NavMeshBuildReport& lastBuild() const { return _lastBuild; }
    // Full path searches run since the module was made (a chaser's straight runs are not searches).
    uint64_t pathSearchCount() const { return _pathSearchCount; }
    // Enabled agents in the scene.
    int agentCount() const { return static_cast<int>(_agents.size()); }
    // Every marked triangle of the scene, in world space.
    void GatherInput(NavMeshInput& out) const;
    // The mesh's edges and the agents' paths.
    void GetDebugLines(NavMeshDebugLines& out) const;

    void BeginFrame() override;
    void Update() override;
    void SceneUnloading() override;
    void SceneLoaded(const std::string& sceneName) override;
    ProfileStage profileStage() const override { return ProfileStage::Navigation; }

    // ---- used by the navigation components ----
    void MarkDirty() { _isDirty = true; }
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    void AddObstacle(NavMeshObstacle& obstacle);
    void RemoveObstacle(NavMeshObstacle& obstacle);
    bool RequestDestination(NavMeshAgent& agent, Vector3 target);
    bool WarpAgent(NavMeshAgent& agent, Vector3 position);
    void ResetAgentPath(NavMeshAgent& agent);
    float AgentRemainingDistance(const NavMeshAgent& agent) const;
    bool AgentPathPending(const NavMeshAgent& agent) const;
    Vector3 AgentVelocity(const NavMeshAgent& agent) const;
    void AgentCorners(const NavMeshAgent& agent, std::vector<Vector3>& out) const;

    struct Impl;
    Impl& impl() const { return *_impl; }

private:
    bool SetUpCrowd();
    void GrowCrowd();
    void PlaceAgent(NavMeshAgent& agent);
    // `dt` > 0: moved over that time, so its circles take the velocity.
    void PlaceObstacle(NavMeshObstacle& obstacle, float dt = 0);
    void RemoveObstacleCircles(NavMeshObstacle& obstacle);
    static bool IsStoodFor(const NavMeshObstacle& obstacle);
    void Enqueue(NavMeshAgent& agent);
    // A full search from where the agent stands to `target` on polygon `polyRef`.
    void Plan(NavMeshAgent& agent, uint32_t polyRef, const float* target);
    // The agent's corridor becomes `count` polygons ending at `end`, the crowd's target with it.
    void FollowCorridor(NavMeshAgent& agent, const uint32_t* polys, int count, const float* end, bool isPartial);
    // Moves the end of a complete path to `target` by a local search; false when it cannot reach.
    bool SlideEnd(NavMeshAgent& agent, const float* target);
    // A chaser's request (isChasing): true when answered without a full search.
    bool Chase(NavMeshAgent& agent, uint32_t polyRef, const float* target);
    void Step(float dt);

    std::unique_ptr<NavMesh> _mesh;
    std::unique_ptr<Impl> _impl;
    // The lists have room for every agent and obstacle that has ever joined (made on its first
    // joining, part of making it), so that one joining again (a pedestrian revived, a car left) never
    // grows them.
    std::vector<NavMeshAgent*> _agents;
    std::vector<NavMeshObstacle*> _obstacles;
    std::vector<NavMeshAgent*> _queue;
    size_t _agentsJoined = 0, _obstaclesJoined = 0;
    NavMeshBuildReport _lastBuild;
    NavMeshDebugLines _meshLines;  // kept for the debug view until the mesh changes
    const NavMesh* _meshLinesOf = nullptr;
    int _debugSource = -1;
    uint64_t _version = 0;  // grows whenever any path or position changes
    int _searchesLeft = 0;
    uint64_t _pathSearchCount = 0;
    uint32_t _chasePhases = 0;  // chasers so far, to give each its own phase
    bool _isDirty = false;
    bool _isLoading = false;
};

void RegisterNavigationTypes();

}  // namespace sb
