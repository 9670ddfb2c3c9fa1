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
//     what it was then, and no frame allocates more than a small budget (but one that grows the
//     police pool, which builds whole officers); what making objects allocates is left out.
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

// Once warmed up, officers sent out and returned, people killed and revived, allocate nothing: the
// physics world keeps each disabled component's record for its return, Bullet's objects and
// routines' frames come from block pools that keep what is freed, and the lists on those paths keep
// their capacity. What making objects allocates is not held to account (Engine::makingAllocations: a
// thrown dance bomb, a one-shot sound, a component's first enable and Start, such as an officer's on
// its first outing); the summary gives its sum. Nor is a frame in which the police pool grows: it
// builds whole officers from the template, which the game does only when every officer is out (up
// to 34); the summary counts those frames.
struct InvariantSettings {
    double warmUpSeconds = 60;    // game time before memory and allocations are held to account
    double sampleSeconds = 5;     // between two samples of the resident memory
    // Resident memory may grow this much past its figure at the end of the warm-up. What may still
    // legitimately grow later is the police pool (up to 34 officers, made only when every officer is
    // out) and the allocator's own free lists; both stay well below this.
    double memoryToleranceMB = 24;
    // Heap allocations any other frame may make once warmed up. A few frames still allocate (about
    // one in 500 after the first minute, at most 14 in one, over the seeds we ran): Bullet's solver
    // growing to more contacts and joints than ever at once, the money counter's shake and a HUD
    // notice (tweens and callbacks too large for a function's own storage), a car being entered (its
    // raycast vehicle is built again), the respawn. The budget is twice the most seen; under the
    // address sanitizer every malloc counts too (SQLite's, saving the money at a pick-up).
#if defined(__SANITIZE_ADDRESS__)
    int64_t frameAllocationBudget = 64;
#else
    int64_t frameAllocationBudget = 32;
#endif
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
    int64_t allocatingFrames() const { return _allocatingFrames; }  // after the warm-up
    int64_t maxFrameAllocations() const { return _maxFrameAllocations; }
    int64_t maxFrameAllocationsAt() const { return _maxFrameAllocationsAt; }
    int64_t poolGrowthFrames() const { return _poolGrowthFrames; }  // after the warm-up, free to allocate
    // After the warm-up, allocations made while objects were made (Engine::makingAllocations), which
    // no frame is held to.
    int64_t makingAllocations() const { return _makingAllocations; }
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
    int64_t _allocatingFrames = 0;
    int64_t _maxFrameAllocations = 0;
    int64_t _maxFrameAllocationsAt = 0;
    size_t _lastPoolSize = 0;
    int64_t _poolGrowthFrames = 0;
    int64_t _lastMaking = 0;
    int64_t _makingAllocations = 0;
};

}  // namespace sb
