#include "population/PoliceBotController.h"

#include <cmath>

#include "platform/Animation.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "population/HitBox.h"
#include "population/PoliceManager.h"
#include "population/PopulationHooks.h"
#include "population/RagdollThrow.h"
#include "shell/AudioManager.h"

namespace sb {

namespace {

template <class T>
void Enable(const Ref<T>& c, bool enabled) {
    if (T* t = c.Get()) t->SetEnabled(enabled);
}

struct TypeStats {
    float attackDistance;  // metres
    float canHitTime;      // seconds between attacks
};
constexpr TypeStats kTypeStats[] = {{2, 1.5f}, {3, 2}, {4, 2}};  // Cop, Pistol, Automatic

// The velocity of the car the player drives, found on the car's body above its trigger; zero when
// the player drives none.
Vector3 CurrentCarVelocity(const PlayerController& player) {
    const Component* car = player.currentCar.Get();
    const Rigidbody* body = car ? car->GetComponentInParent<Rigidbody>() : nullptr;
    return body ? body->velocity() : Vector3::zero();
}

// How far the agent runs while it brakes, at the speed it closes in on the player along `toPlayer`.
float BrakingDistance(const NavMeshAgent& agent, Vector3 toPlayer, Vector3 playerVelocity) {
    toPlayer.y = 0;
    const float closing = Vector3::Dot(agent.velocity() - playerVelocity, toPlayer.Normalized());
    return closing > 0 && agent.acceleration > 0 ? closing * closing / (2 * agent.acceleration) : 0;
}

}  // namespace

Vector3 PoliceBotController::SlotOffset(int slot) {
    struct Ring {
        int places;
        float radius;
    };
    static constexpr Ring kRings[] = {{8, 1.2f}, {12, 2.2f}, {16, 3.2f}};
    slot = slot < 0 ? 0 : slot % (8 + 12 + 16);
    for (const Ring& ring : kRings) {
        if (slot < ring.places) {
            // Each ring turned half a place from the one inside it, so no place hides behind another.
            const float angle = (static_cast<float>(slot) + (ring.places == 12 ? 0.5f : 0.0f)) * 2 * kPi / static_cast<float>(ring.places);
            return {std::sin(angle) * ring.radius, 0, std::cos(angle) * ring.radius};
        }
        slot -= ring.places;
    }
    return Vector3::zero();
}

// ---- Life cycle ----

void PoliceBotController::OnEnable() {
    Enable(agent, false);
    // Back on its root, which the wanted level has put where this officer joins the chase.
    transform().SetLocalPosition(Vector3::zero());
    // The pool's own enabling, at creation, is undone at once and leaves the agent off.
    if (openNum++ >= 1) Invoke([this] { invokeTest(); }, kSetOffSeconds);
}

void PoliceBotController::OnDisable() {
    // The dance's timer stops with the object; the dance must not outlast it, or the officer would
    // stand dancing through every later chase.
    isDancing = false;
}

void PoliceBotController::Start() { SetThis(); }

void PoliceBotController::SetThis() {
    GetRagdollColliders();
    RagdollOff();
    isDead = false;
    isDancing = false;
    const auto type = static_cast<size_t>(policeType);
    if (type < std::size(kTypeStats)) {
        attackDistance = kTypeStats[type].attackDistance;
        canHitTime = kTypeStats[type].canHitTime;
    }
    if (const NavMeshAgent* a = agent.Get()) _stoppingDistance = a->stoppingDistance;
    // The spine keeps its authored mass and the death throw moves the whole body (RagdollThrow),
    // as for the pedestrians.
}

// An officer killed in its first half second stays a body: its agent would carry it off.
void PoliceBotController::invokeTest() {
    if (!isDead) Enable(agent, true);
}

void PoliceBotController::GetRagdollColliders() {
    CollectRagdoll(rig.Get(), ragdoColliders, rbs, _bindPose);
    for (const Ref<Collider>& c : ragdoColliders) {
        HitBox* box = c->GetComponent<HitBox>();
        if (!box) box = c->gameObject()->AddComponent<HitBox>();
        box->policeController = this;
        box->isPolice = true;
    }
    if (GameObject* pack = moneyPack.Get()) _moneyPackPose = BonePose::Of(pack);
}

// ---- Every frame ----

void PoliceBotController::Update() {
    const PlayerController* player = PlayerController::I;
    const PoliceManager* police = PoliceManager::I;
    if (!player || player->isArrested || (police && police->isEscaped) || isDead) return;
    NavMeshAgent* a = agent.Get();
    if (isDancing) {
        if (a) a->ResetPath();
        return;
    }
    const Vector3 target = player->transform().position();
    const float d = Vector3::Distance(transform().position(), target);
    if (d <= attackDistance) {
        if (player->isInCar) return;
        if (hitTime <= 0) {
            AttackToPlayer(policeType);
            hitTime = canHitTime;
        } else {
            hitTime -= Time::DeltaTime();
        }
    }
    if (!a || !a->isActiveAndEnabled()) return;
    a->stoppingDistance = player->isInCar ? kCarStoppingDistance : _stoppingDistance;
    // Every type stops to attack, braking early enough to come to rest at its distance; the path is
    // kept, so the wanted level goes on measuring it.
    a->isStopped = d <= attackDistance + BrakingDistance(*a, target - transform().position(), player->playerVelocity);
    const bool isClosingIn = !player->isInCar && d <= kSlotRange;
    a->SetDestination(isClosingIn ? target + SlotOffset(chaseSlot) : target);
}

void PoliceBotController::AttackToPlayer(PoliceType policeTypee) {
    if (NavMeshAgent* a = agent.Get()) a->ResetPath();
    if (policeTypee != PoliceType::Cop) return;
    if (Animator* anim = animator.Get()) anim->SetTrigger("Hit");
    if (PlayerController* player = PlayerController::I)
        if (HealthManager* health = player->healthManager.Get()) health->Damage(kCopDamage);
}

// ---- Reactions ----

void PoliceBotController::Dance() {
    if (isDancing) return;
    isDancing = true;
    if (Animator* a = animator.Get()) a->SetTrigger("DanceTrigger");
    StartRoutine(ResetDance());
}

Routine PoliceBotController::ResetDance() {
    co_await WaitForSeconds(kDanceSeconds);
    isDancing = false;
}

void PoliceBotController::TakeHitAnim() {
    if (Animator* a = animator.Get()) a->SetTrigger("GetHit");
}

// ---- Death ----

void PoliceBotController::CheckisDead(HitBox* /*hitBox*/) {
    if (isDead || health > 0) return;
    Dead(0);
    const PlayerController* player = PlayerController::I;
    const Vector3 own = transform().position();
    RagdollThrow::Apply(rbs, RagdollThrow::Death(own, player ? player->transform().position() : own));
}

void PoliceBotController::CarDead(GameObject* car) {
    const PlayerController* player = PlayerController::I;
    if (isDead || !player || !player->isInCar) return;
    const Vector3 carVelocity = CurrentCarVelocity(*player);
    Dead(0);
    const Vector3 own = transform().position();
    RagdollThrow::Apply(rbs, RagdollThrow::Car(own, car ? car->transform().position() : own, carVelocity));
}

void PoliceBotController::Dead(float /*speed*/) {
    if (isDead) return;
    isDead = true;
    if (AudioManager* audio = AudioManager::I) audio->PlayAudio(AudioType::Death, -1, false);
    Enable(obstacle, false);
    PoliceManager* police = PoliceManager::I;
    if (police) police->IncreaseCrime();
    // The pack stays on the officer's object, which the ragdoll leaves behind where it stood.
    ShowMoneyPack(true);
    RagdollOn();
    Enable(agent, false);
    if (police) police->AddToPoliceToRemove(this);
}

// ---- Ragdoll ----

void PoliceBotController::RagdollOn() {
    LoosenRagdoll(ragdoColliders, rbs);
    Enable(animator, false);
}

void PoliceBotController::RagdollOff() {
    StiffenRagdoll(ragdoColliders, rbs, _bindPose);
    Enable(animator, true);
}

// ---- Back to the pool ----

void PoliceBotController::Reset() {
    RagdollOff();
    if (Animator* a = animator.Get()) a->Rebind();
    Enable(obstacle, true);
    Enable(agent, true);
    health = kHealth;
    if (GameObject* pack = moneyPack.Get()) {
        // Back where it was carried: a shown pack's body fell to the ground.
        pack->transform().SetParent(&transform(), false);
        if (_moneyPackPose.bone.Get() == pack) _moneyPackPose.Restore();
        if (auto packHook = InterfaceRef<IMoneyPack>::On(pack)) packHook->ResetThis();
    }
    ShowMoneyPack(false);
    transform().SetRotation(Quaternion::identity());
    isDead = false;
}

void PoliceBotController::ShowMoneyPack(bool shown) {
    if (GameObject* pack = moneyPack.Get()) pack->SetActive(shown);
}

// ---- Registration ----

void RegisterPoliceBotControllerTypes() {
    Registry::Get()
        .Component<PoliceBotController>("PoliceBotController")
        .Field("rig", &PoliceBotController::rig)
        .Field("animator", &PoliceBotController::animator)
        .Field("ragdoColliders", &PoliceBotController::ragdoColliders)
        .Field("rbs", &PoliceBotController::rbs)
        .Field("agent", &PoliceBotController::agent)
        .Field("health", &PoliceBotController::health)
        .Field("isDead", &PoliceBotController::isDead)
        .Field("spine", &PoliceBotController::spine)
        .Field("isDancing", &PoliceBotController::isDancing)
        .Field("currentWaypoint", &PoliceBotController::currentWaypoint)
        .Field("policeType", &PoliceBotController::policeType)
        .Field("moneyPack", &PoliceBotController::moneyPack)
        .Field("attackDistance", &PoliceBotController::attackDistance)
        .Field("hitTime", &PoliceBotController::hitTime)
        .Field("canHitTime", &PoliceBotController::canHitTime)
        .Field("openNum", &PoliceBotController::openNum)
        .Field("obstacle", &PoliceBotController::obstacle)
        .Field("chaseSlot", &PoliceBotController::chaseSlot)
        .Operation("SetThis", &PoliceBotController::SetThis)
        .Operation("invokeTest", &PoliceBotController::invokeTest)
        .Operation("GetRagdollColliders", &PoliceBotController::GetRagdollColliders)
        .Operation("AttackToPlayer", &PoliceBotController::AttackToPlayer)
        .Operation("Dance", &PoliceBotController::Dance)
        .Operation("TakeHitAnim", &PoliceBotController::TakeHitAnim)
        .Operation("Dead", &PoliceBotController::Dead)
        .Operation("Reset", &PoliceBotController::Reset)
        .Operation("RagdollOn", &PoliceBotController::RagdollOn)
        .Operation("RagdollOff", &PoliceBotController::RagdollOff);
}

}  // namespace sb
