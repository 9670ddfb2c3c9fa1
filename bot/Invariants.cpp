#include "bot/Invariants.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/AllocationCount.h"
#include "platform/BlockPool.h"
#include "economy/MoneyManager.h"
#include "economy/MoneyPool.h"
#include "items/Gun.h"
#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "population/EnemyControllerZelto.h"
#include "population/PoliceBotController.h"
#include "population/PoliceBotPool.h"
#include "population/PoliceManager.h"

namespace sb {

namespace {

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Format(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The feet of the player may sit this far below the ground's top: the capsule's skin and a kerb's
// seam, never a fall through the slab.
constexpr float kGroundTolerance = 0.25f;
// A capsule centre this much inside a wall's plane, past its own radius, is in the building.
constexpr float kWallTolerance = 0.15f;
// Seconds past its set-off time an officer may still stand with its agent off: two fixed steps.
constexpr float kOffMeshGrace = 0.04f;

// The most officers five stars send at once: a pool that holds more has grown without cause.
int MostOfficersOut() {
    int sum = 0;
    for (int star = 1; star <= PoliceManager::kMaxStars; ++star) sum += PoliceManager::OfficersForStar(star);
    return sum;
}

// A body lies in its ragdoll when its bones are not kinematic.
bool IsRagdoll(GameObject* rig) {
    if (!rig) return false;
    auto* bone = rig->GetComponentInChildren<Rigidbody>(true);
    return bone && !bone->isKinematic;
}

}  // namespace

Invariants::Invariants(InvariantSettings settings) : _settings(settings) {}

int64_t Invariants::ResidentBytes() {
    // Read with plain system calls: no allocation, so the frame's count stays the game's.
    int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return 0;
    char buffer[128];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buffer[n] = 0;
    char* end = nullptr;
    std::strtoll(buffer, &end, 10);                   // the total size
    long long pages = std::strtoll(end, nullptr, 10);  // resident
    return static_cast<int64_t>(pages) * ::sysconf(_SC_PAGESIZE);
}

void Invariants::Breach(const std::string& message) {
    if (isBreached()) return;
    _message = message;
    _breachFrame = Time::FrameCount();
}

void Invariants::Check(int64_t excludedAllocations) {
    if (isBreached()) return;
    // Measured first, so the checks' own work is not the frame's.
    CheckAllocations(excludedAllocations);
    Gather();
    CheckFinite();
    CheckPlayer();
    CheckPools();
    CheckWalkers();
    CheckMemory();
    _lastAllocations = AllocationCount();
    _lastMaking = MakingAllocations();
    _lastRefills = BlockPool::Refills();
}

int64_t Invariants::MakingAllocations() { return Engine::HasCurrent() ? Engine::Current().makingAllocations() : 0; }

void Invariants::Gather() {
    // Again whenever objects came or went (the police pool grows; the scene loads).
    auto& objects = Engine::Current().objects();
    if (objects.size() == _gatheredObjectCount) return;
    _gatheredObjectCount = objects.size();
    _buildings.clear();
    _bodies.clear();
    _agents.clear();
    _people.clear();
    // Officers keep their place in the list (objects keep their order), and with it their timer.
    _officersBefore.swap(_officers);
    _officerOffMeshBefore.swap(_officerOffMesh);
    _officers.clear();
    _officerOffMesh.clear();
    _guns.clear();
    for (const char* root : {"City/Buildings", "City/Boundary"}) {
        GameObject* g = FindObjectByPath(root);
        if (!g) continue;
        std::vector<BoxCollider*> boxes;
        g->GetComponentsInChildren<BoxCollider>(boxes, true);
        for (BoxCollider* box : boxes) {
            Transform& t = box->transform();
            Vector3 a = t.TransformPoint(box->center - box->size * 0.5f);
            Vector3 b = t.TransformPoint(box->center + box->size * 0.5f);
            _buildings.push_back({Vector3::Min(a, b), Vector3::Max(a, b)});
        }
    }
    for (auto& g : objects) {
        if (auto* body = g->GetComponent<Rigidbody>()) _bodies.emplace_back(body);
        if (auto* agent = g->GetComponent<NavMeshAgent>()) _agents.emplace_back(agent);
        if (auto* person = g->GetComponent<EnemyControllerZelto>()) _people.emplace_back(person);
        if (auto* officer = g->GetComponent<PoliceBotController>()) {
            size_t i = _officers.size();
            bool isSame = i < _officersBefore.size() && _officersBefore[i] == officer;
            _officers.emplace_back(officer);
            _officerOffMesh.push_back(isSame ? _officerOffMeshBefore[i] : 0);
        }
        if (auto* gun = g->GetComponent<Gun>()) _guns.emplace_back(gun);
    }
}

void Invariants::CheckFinite() {
    for (auto& g : Engine::Current().objects()) {
        Vector3 p = g->transform().position();
        if (!IsFinite(p)) return Breach("object \"" + ObjectPath(*g) + "\" is at a non-finite position " + Format(p));
    }
    for (auto& ref : _bodies)
        if (Rigidbody* body = ref.Get(); body && !IsFinite(body->velocity()))
            return Breach("the rigid body of \"" + ObjectPath(*body->gameObject()) + "\" has a non-finite velocity " +
                          Format(body->velocity()));
    for (auto& ref : _agents)
        if (NavMeshAgent* agent = ref.Get(); agent && !IsFinite(agent->velocity()))
            return Breach("the agent of \"" + ObjectPath(*agent->gameObject()) + "\" has a non-finite velocity " +
                          Format(agent->velocity()));
}

void Invariants::CheckPlayer() {
    PlayerController* player = PlayerController::I;
    if (!player) return;
    Vector3 centre = player->transform().position();
    if (player->isInCar) {
        Component* car = player->currentCar.Get();
        Vector3 at = car ? car->transform().position() : centre;
        if (at.y < -1.0f) return Breach("the player's car is below the ground, at " + Format(at));
        return;
    }
    CharacterController* capsule = player->characterController.Get();
    float half = capsule ? capsule->height * 0.5f : 0.9f;
    float radius = capsule ? capsule->radius : 0.35f;
    Vector3 feet = centre + (capsule ? capsule->center : Vector3{}) - Vector3{0, half, 0};
    if (feet.y < -kGroundTolerance) return Breach("the player is below the ground: feet at " + Format(feet));
    float reach = radius - kWallTolerance;
    for (const Box& b : _buildings) {
        bool inside = centre.x > b.min.x - reach && centre.x < b.max.x + reach && centre.z > b.min.z - reach &&
                      centre.z < b.max.z + reach && centre.y > b.min.y && centre.y < b.max.y;
        if (inside)
            return Breach("the player is inside a building: at " + Format(centre) + ", the block spans " + Format(b.min) +
                          " to " + Format(b.max));
    }
}

void Invariants::CheckPools() {
    if (PoliceBotPool* pool = PoliceBotPool::Instance) {
        int bound = std::max(pool->initialPoolSize, MostOfficersOut());
        if (static_cast<int>(pool->pool.size()) > bound)
            return Breach("the police pool holds " + std::to_string(pool->pool.size()) + " officers, more than the " +
                          std::to_string(bound) + " five stars ever send at once");
        if (PoliceManager* police = PoliceManager::I) {
            if (police->polices.size() > pool->pool.size())
                return Breach(std::to_string(police->polices.size()) + " officers chase, but the pool holds only " +
                              std::to_string(pool->pool.size()));
            // Stars go on counting past five (the HUD shows five), and keep their count after a chase
            // until the next crime; neither count goes below zero.
            if (police->starCount < 0 || police->deadCount < 0)
                return Breach("the wanted level is out of range: " + std::to_string(police->starCount) + " stars, " +
                              std::to_string(police->deadCount) + " crimes");
        }
    }
    if (MoneyPool* coins = MoneyPool::I)
        if (static_cast<int>(coins->moneyList.size()) != coins->value)
            return Breach("the coin pool holds " + std::to_string(coins->moneyList.size()) + " coins, not its " +
                          std::to_string(coins->value));
    if (MoneyManager* money = MoneyManager::I)
        if (money->totalMoney < 0) return Breach("the money balance is negative: " + std::to_string(money->totalMoney));
    if (PlayerController* player = PlayerController::I)
        if (HealthManager* health = player->healthManager.Get())
            if (health->Health() < 0 || health->Health() > health->maxHealth)
                return Breach("the player's health is out of range: " + std::to_string(health->Health()));
    for (auto& ref : _guns) {
        Gun* gun = ref.Get();
        if (!gun) continue;
        // The next trail wraps round when a shot uses it, so one past the last is still in bounds.
        int trails = static_cast<int>(gun->lineRenderers.size());
        if (gun->TrailCycle < 0 || gun->TrailCycle > trails || gun->trailsFade.size() != gun->lineRenderers.size())
            return Breach("the gun \"" + ObjectPath(*gun->gameObject()) + "\" has trail " + std::to_string(gun->TrailCycle) + " next, of " +
                          std::to_string(trails) + " lines and " + std::to_string(gun->trailsFade.size()) + " fades");
    }
}

void Invariants::CheckWalkers() {
    for (auto& ref : _people) {
        EnemyControllerZelto* person = ref.Get();
        if (!person || !person->isActiveAndEnabled() || person->isDead) continue;
        NavMeshAgent* agent = person->agent.Get();
        bool onMesh = agent && agent->isActiveAndEnabled() && agent->isOnNavMesh();
        if (!onMesh && !IsRagdoll(person->rig.Get()))
            return Breach("pedestrian \"" + ObjectPath(*person->gameObject()) + "\" is neither on the navigation mesh nor in a ragdoll (" +
                          (agent && agent->isActiveAndEnabled() ? "its agent off the mesh" : "its agent off") + "), at " +
                          Format(person->transform().position()));
    }
    for (size_t i = 0; i < _officers.size(); ++i) {
        PoliceBotController* officer = _officers[i].Get();
        float& offFor = _officerOffMesh[i];
        if (!officer || !officer->isActiveAndEnabled() || officer->isDead) {
            offFor = 0;
            continue;
        }
        NavMeshAgent* agent = officer->agent.Get();
        bool onMesh = agent && agent->isActiveAndEnabled() && agent->isOnNavMesh();
        // An officer joining the chase stands still, its agent off, for its first half second.
        offFor = onMesh || IsRagdoll(officer->rig.Get()) ? 0 : offFor + Time::DeltaTime();
        if (offFor > PoliceBotController::kSetOffSeconds + kOffMeshGrace)
            return Breach("officer \"" + ObjectPath(*officer->gameObject()) + "\" is neither on the navigation mesh nor in a ragdoll (" +
                          (agent && agent->isActiveAndEnabled() ? "its agent off the mesh" : "its agent off") + ") for " +
                          std::to_string(offFor) + " s, at " + Format(officer->transform().position()));
    }
}

void Invariants::CheckMemory() {
    double now = Time::RealTime();
    if (_residentAtStart == 0) {
        _residentAtStart = ResidentBytes();
        _residentMax = _residentNow = _residentAtStart;
        _nextSample = _settings.sampleSeconds;
        return;
    }
    if (now < _nextSample) return;
    _nextSample += _settings.sampleSeconds;
    _residentNow = ResidentBytes();
    _residentMax = std::max(_residentMax, _residentNow);
    if (now < _settings.warmUpSeconds) return;
    if (_residentAtWarmUp == 0) {
        _residentAtWarmUp = _residentNow;
        return;
    }
    double grownMB = static_cast<double>(_residentNow - _residentAtWarmUp) / (1024.0 * 1024.0);
    if (grownMB > _settings.memoryToleranceMB)
        Breach("resident memory grew " + std::to_string(grownMB) + " MB since the first minute (from " +
               std::to_string(_residentAtWarmUp / (1024 * 1024)) + " MB to " + std::to_string(_residentNow / (1024 * 1024)) +
               " MB), beyond the tolerance of " + std::to_string(_settings.memoryToleranceMB) + " MB");
}

void Invariants::CheckAllocations(int64_t excludedAllocations) {
    if (_lastAllocations < 0) return;
    // What making objects allocated (a thrown bomb, a one-shot sound, an officer's first outing) is
    // the game making things, not reusing them; a block pool's refill is its working set growing.
    // Engine's sum for making leaves refills out, so no allocation is counted twice.
    const int64_t making = MakingAllocations() - _lastMaking;
    const int64_t refills = BlockPool::Refills() - _lastRefills;
    const int64_t frame = AllocationCount() - _lastAllocations - excludedAllocations - making - refills;
    // The police pool makes new officers only when every one is out, and never beyond what five stars
    // send: a frame in which it grows builds whole officers, and may allocate.
    const size_t poolSize = PoliceBotPool::Instance ? PoliceBotPool::Instance->pool.size() : 0;
    const bool isPoolGrowing = poolSize > _lastPoolSize;
    _lastPoolSize = poolSize;
    if (Time::RealTime() < _settings.warmUpSeconds) return;
    auto tally = [](Exempt& kind, int64_t allocations) {
        if (allocations <= 0) return;
        ++kind.frames;
        kind.allocations += allocations;
    };
    tally(_making, making);
    tally(_refills, refills);
    if (isPoolGrowing) {
        tally(_poolGrowth, frame);
    } else if (frame > 0) {
        Breach("frame " + std::to_string(Time::FrameCount()) + " made " + std::to_string(frame) +
               (frame == 1 ? " heap allocation" : " heap allocations") +
               " once warmed up, where none may be made (but in making objects and in block pools' refills)");
    }
}

}  // namespace sb
