#include "population/PoliceManager.h"

#include <algorithm>
#include <limits>

#include "platform/Navigation.h"
#include "platform/Random.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "population/PoliceBotController.h"
#include "population/PoliceBotPool.h"
#include "shell/AudioManager.h"

namespace sb {

namespace {

// The officers each new star sends, on top of those already chasing (index: the star).
constexpr int kOfficersForStar[PoliceManager::kMaxStars + 1] = {0, 3, 6, 9, 8, 8};

// The nearest point of the officer's ground to `spot`: close by, else further round (a spot inside
// a building or out on the water). The spot itself when there is no mesh to stand on.
Vector3 OnWalkableGround(Vector3 spot, const NavMeshAgent* agent) {
    const NavigationWorld* navigation = NavigationWorld::Current();
    const NavMesh* mesh = navigation ? navigation->navMesh() : nullptr;
    const uint32_t areas = agent ? agent->areaMask() : kAllNavMeshAreas;
    Vector3 hit;
    if (mesh && (mesh->SamplePosition(spot, 2, hit, areas) || mesh->SamplePosition(spot, PoliceManager::kSpawnReach, hit, areas)))
        return hit;
    return spot;
}

PoliceBotController* OfficerOn(const GameObject* g) { return g ? g->GetComponentInChildren<PoliceBotController>(true) : nullptr; }

}  // namespace

void PoliceManager::Awake() {
    I = this;
    // Room for the five-star chase, so that a star sending more officers than ever allocates nothing.
    const size_t fiveStars = static_cast<size_t>(kOfficersForStar[1] + kOfficersForStar[2] + kOfficersForStar[3] +
                                                 kOfficersForStar[4] + kOfficersForStar[5]);
    polices.reserve(fiveStars);
    policeToRemove.reserve(fiveStars);
    PopulationHooks::policeManager.Set(this);
    PlayerHooks::policeManager.Set(this);
}

void PoliceManager::OnDestroy() {
    if (I == this) I = nullptr;
    PopulationHooks::policeManager.Clear(this);
    PlayerHooks::policeManager.Clear(this);
}

void PoliceManager::Update() { CheckEscape(); }

int PoliceManager::OfficersForStar(int star) { return star >= 1 && star <= kMaxStars ? kOfficersForStar[star] : 0; }

// ---- Crimes and stars ----

void PoliceManager::IncreaseCrime() {
    ++deadCount;
    starCount = deadCount / kCrimesPerStar;
    if (deadCount % kCrimesPerStar == 0) CheckWantedLevel(deadCount / kCrimesPerStar);
}

void PoliceManager::CheckWantedLevel(int star) {
    if (star < 1 || star > kMaxStars) return;
    SpawnPolice(OfficersForStar(star), PlayerController::I);
    if (IWantedHud* hud = PopulationHooks::wantedHud.Get()) hud->UpdateStarImages(starCount);
    if (AudioManager* audio = AudioManager::I) audio->PlayAudio(AudioType::Police, -1, false);
    isWanted = true;
    isEscaped = false;
}

void PoliceManager::SpawnPolice(int amount, PlayerController* playerTransform) {
    PoliceBotPool* pool = PoliceBotPool::Instance;
    if (!pool || !playerTransform) return;
    const Vector3 at = playerTransform->transform().position();
    for (int i = 0; i < amount; ++i) {
        PoliceBotController* officer = pool->GetPoliceBotFromPool();
        if (!officer) return;
        const float r = Random::Range(kSpawnMin, kSpawnMax);
        const Vector3 spot{at.x + r, at.y, at.z + r};
        // The officer snaps back onto its root (the template's root object) when enabled.
        Transform* root = officer->transform().parent();
        (root ? *root : officer->transform()).SetPosition(OnWalkableGround(spot, officer->agent.Get()));
        officer->chaseSlot = _nextSlot++;
        officer->gameObject()->SetActive(true);
        polices.emplace_back(officer->gameObject());
    }
}

// ---- The chase, every frame ----

void PoliceManager::CheckEscape() {
    nearestPathDistance = -1;
    if (!isWanted) return;
    GameObject* nearest = FindNearestPolice();
    if (!nearest) {
        Escaped();
        return;
    }
    const NavMeshAgent* agent = nearest->GetComponentInChildren<NavMeshAgent>(true);
    // Off for the first 0.5 s after an officer joins: no escape, no arrest this frame.
    if (!agent || !agent->isActiveAndEnabled()) return;
    const float remaining = agent->remainingDistance();
    nearestPathDistance = remaining;
    if (remaining >= kLostDistance) {
        Escaped();
        return;
    }
    const PlayerController* pc = PlayerController::I;
    arrestDistanceThreshold = pc && pc->isInCar ? kArrestDistanceInCar : kArrestDistanceOnFoot;
    IWantedHud* hud = PopulationHooks::wantedHud.Get();
    if (agent->hasPath() && remaining < arrestDistanceThreshold) {
        if (hud) hud->Arresting();
        return;
    }
    if (agent->hasPath() && remaining > escapeDistanceThreshold) {
        if (hud) hud->Escaping();
        return;
    }
    if (!hud) return;
    // Neither close nor far: both timers keep their values.
    if (GameObject* panel = hud->arresting()) panel->SetActive(false);
    if (GameObject* panel = hud->escaping()) panel->SetActive(false);
}

GameObject* PoliceManager::FindNearestPolice() const {
    const PlayerController* pc = PlayerController::I;
    if (!pc) return nullptr;
    const Vector3 at = pc->transform().position();
    float best = std::numeric_limits<float>::max();
    GameObject* nearest = nullptr;
    for (const Ref<GameObject>& entry : polices) {
        GameObject* g = entry.Get();
        if (!g || !g->GetComponentInChildren<NavMeshAgent>(true) || g->transform().childCount() == 0) continue;
        // The first child is the ragdoll's root, which is where the body is.
        const float d = Vector3::Distance(at, g->transform().GetChild(0)->position());
        if (d < best) {
            best = d;
            nearest = g;
        }
    }
    return nearest;
}

// ---- The end of a chase ----

void PoliceManager::Escaped() {
    isWanted = false;
    isEscaped = true;
    RemovePolice();
    deadCount = 0;
    if (IWantedHud* hud = PopulationHooks::wantedHud.Get()) hud->Escaped(false);
}

void PoliceManager::Arrested() {
    isWanted = false;
    isEscaped = true;
    PlayerController* pc = PlayerController::I;
    if (pc) pc->isArrested = true;
    // Kills the player; the death path comes back here, and this run's steps below then find
    // nothing left to do.
    if (pc)
        if (HealthManager* health = pc->healthManager.Get()) health->Damage(kArrestDamage);
    if (pc) {
        pc->isInCar = false;
        // Getting out of a car that is not driven does nothing, so the second run leaves it be.
        if (auto car = InterfaceRef<IPlayerCar>(pc->currentCar.Get())) car->OnClickCarOutButton();
    }
    RemovePolice();
    if (GameObject* controls = drivingControls.Get()) controls->SetActive(false);
    deadCount = 0;
    if (IWantedHud* hud = PopulationHooks::wantedHud.Get()) hud->Escaped(true);
}

// ---- Officers ----

void PoliceManager::AddToPoliceToRemove(PoliceBotController* police) {
    if (!police) return;
    GameObject* g = police->gameObject();
    policeToRemove.emplace_back(g);
    std::erase_if(polices, [g](const Ref<GameObject>& entry) { return entry.Get() == g; });
    RemovePolice();
}

void PoliceManager::RemovePolice() {
    const PlayerController* pc = PlayerController::I;
    if (isEscaped || (pc && pc->isArrested)) RemoveAllPolices();
}

void PoliceManager::RemoveAllPolices() {
    PoliceBotPool* pool = PoliceBotPool::Instance;
    for (auto* list : {&polices, &policeToRemove})
        for (const Ref<GameObject>& entry : *list)
            if (PoliceBotController* officer = OfficerOn(entry.Get())) {
                if (pool) pool->ReturnPoliceBotToPool(officer);
                officer->Reset();
            }
    polices.clear();
    policeToRemove.clear();
    _nextSlot = 0;
}

void RegisterPoliceManagerTypes() {
    Registry::Get()
        .Component<PoliceManager>("PoliceManager")
        .Field("deadCount", &PoliceManager::deadCount)
        .Field("policeTemplate", &PoliceManager::policeTemplate)
        .Field("polices", &PoliceManager::polices)
        .Field("starCount", &PoliceManager::starCount)
        .Field("player", &PoliceManager::player)
        .Field("isWanted", &PoliceManager::isWanted)
        .Field("isEscaped", &PoliceManager::isEscaped)
        .Field("arrestDistanceThreshold", &PoliceManager::arrestDistanceThreshold)
        .Field("escapeDistanceThreshold", &PoliceManager::escapeDistanceThreshold)
        .Field("drivingControls", &PoliceManager::drivingControls)
        .Field("policeToRemove", &PoliceManager::policeToRemove)
        .Field("nearestPathDistance", &PoliceManager::nearestPathDistance)
        .Operation("IncreaseCrime", &PoliceManager::IncreaseCrime)
        .Operation("CheckWantedLevel", &PoliceManager::CheckWantedLevel)
        .Operation("CheckEscape", &PoliceManager::CheckEscape)
        .Operation("Escaped", &PoliceManager::Escaped)
        .Operation("Arrested", &PoliceManager::Arrested)
        .Operation("RemovePolice", &PoliceManager::RemovePolice)
        .Operation("RemoveAllPolices", &PoliceManager::RemoveAllPolices);
}

}  // namespace sb
