// What must hold at the end of every frame of the game scene, however it is played. Read from the
// engine's own objects (transforms, bodies, agents, the city's building colliders) and from the pools'
// public state; the first breach is kept with its frame and a message, and the run is meant to stop.
//
//   - every object's position, every rigid body's velocity and every agent's velocity is finite;
//   - the player stands on or above the ground (or its car does), and never inside a building;
//   - the pools stay within their bounds: the police pool never beyond the officers five stars send,
//     the chasing officers never more than the pool holds, the coins as many as their pool makes,
//     each gun's next trail within its trails, the money and the health within their ranges;
//   - every pedestrian and every officer on duty stands on the navigation mesh, or lies in a ragdoll
//     (an officer joining a chase stands its first half second with its agent off);
//   - after the warm-up (the first minute of play) the resident memory stays within a tolerance of
//     what it was then, and no frame allocates from the heap at all, but for what is exempt (below).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace sb {

class EnemyControllerZelto;
class Gun;
class NavMeshAgent;
class PoliceBotController;
class Rigidbody;

// Once warmed up, a frame allocates nothing: officers sent out and returned, people killed and
// revived, touches, notices and saves all reuse what they had. The physics world keeps each disabled
// component's record for its return, Bullet's objects, routines' frames and SQLite's memory come from
// block pools that keep what is freed, and the lists on those paths are reserved to their bound or
// keep their capacity. Three kinds of allocation are exempt, each counted apart for the summary
// (frames and allocations): what making objects allocates (Engine::makingAllocations: a thrown dance
// bomb, a one-shot sound, a component's first enable and Start, such as an officer's on its first
// outing); a frame in which the police pool grows, which builds whole officers from the template and
// happens only when every officer is out (up to 34); and a block pool refilling, its working set
// growing past its peak (BlockPool::Refills), which the pools' starting sizes make rare in play. Any
// other allocation in a frame after the warm-up is a breach.
struct InvariantSettings {
    double warmUpSeconds = 60;    // game time before memory and allocations are held to account
    double sampleSeconds = 5;     // between two samples of the resident memory
    // Resident memory may grow this much past its figure at the end of the warm-up. What may still
    // legitimately grow later is the police pool (up to 34 officers, made only when every officer is
    // out) and the allocator's own free lists; both stay well below this.
    double memoryToleranceMB = 24;
};

class Invariants {
public:
    explicit Invariants(InvariantSettings settings = {});

    // Checks everything; call at the end of a frame. `excludedAllocations` are allocations made since
    // the last call that are not the game's (the bot's own trace and choices).
    void Check(int64_t excludedAllocations);

    bool isBreached() const { return !_message.empty(); }
    int64_t breachFrame() const { return _breachFrame; }
    const std::string& message() const { return _message; }

    // Figures for the run's summary (memory in bytes; 0 before the first sample).
    int64_t residentAtStart() const { return _residentAtStart; }
    int64_t residentAtWarmUp() const { return _residentAtWarmUp; }
    int64_t residentNow() const { return _residentNow; }
    int64_t residentMax() const { return _residentMax; }
    // After the warm-up, the exempt allocations of each kind, and the frames that made them.
    struct Exempt {
        int64_t frames = 0;
        int64_t allocations = 0;
    };
    const Exempt& making() const { return _making; }          // while objects were made
    const Exempt& poolGrowth() const { return _poolGrowth; }  // frames that grew the police pool
    const Exempt& refills() const { return _refills; }        // block pools' refills
    const InvariantSettings& settings() const { return _settings; }

    // The resident set size of this process, in bytes (0 where it cannot be read).
    static int64_t ResidentBytes();

private:
    struct Box {
        Vector3 min, max;
    };
    void Gather();
    void Breach(const std::string& message);
    void CheckFinite();
    void CheckPlayer();
    void CheckPools();
    void CheckWalkers();
    void CheckMemory();
    void CheckAllocations(int64_t excludedAllocations);
    static int64_t MakingAllocations();

    InvariantSettings _settings;
    std::string _message;
    int64_t _breachFrame = -1;

    size_t _gatheredObjectCount = 0;
    std::vector<Box> _buildings;
    std::vector<Ref<Rigidbody>> _bodies;
    std::vector<Ref<NavMeshAgent>> _agents;
    std::vector<Ref<EnemyControllerZelto>> _people;
    std::vector<Ref<PoliceBotController>> _officers;
    std::vector<float> _officerOffMesh;  // seconds each officer on duty has stood off the mesh
    std::vector<Ref<PoliceBotController>> _officersBefore;  // the last gathering's, for their timers
    std::vector<float> _officerOffMeshBefore;
    std::vector<Ref<Gun>> _guns;

    double _nextSample = 0;
    int64_t _residentAtStart = 0, _residentAtWarmUp = 0, _residentNow = 0, _residentMax = 0;
    int64_t _lastAllocations = -1;
    int64_t _lastMaking = 0;
    int64_t _lastRefills = 0;
    size_t _lastPoolSize = 0;
    Exempt _making, _poolGrowth, _refills;
};

}  // namespace sb
