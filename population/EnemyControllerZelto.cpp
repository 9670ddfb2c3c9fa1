/*
 * Runs a pedestrian through calm, dancing, fleeing and dead, held in the flags isDancing, isHit
 * and isDead, which Update tests with death first, then the dance, then the flight. Hit boxes
 * report damage through CheckisDead and CarDead; both lead to Dead, which loosens the ragdoll and
 * starts the revival timer, and then throw the loosened bodies. Reset is the common way back,
 * reached from that timer or from Update after a long flight. SetThis has to run first, because it
 * collects the bones and poses that the later steps rely on.
 */
#include "population/EnemyControllerZelto.h"

#include "platform/Animation.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "player/PlayerController.h"
#include "population/HitBox.h"
#include "population/PopulationHooks.h"
#include "population/RagdollThrow.h"
#include "shell/AudioManager.h"

namespace sb {

namespace {

template <class T>
void Enable(const Ref<T>& c, bool enabled) {
    if (T* t = c.Get()) t->SetEnabled(enabled);
}

// The velocity of the car the player drives, found on the car's body above its trigger; zero when
// the player drives none.
Vector3 CurrentCarVelocity() {
    // Each link may be missing (no player, no car, no body above it), and any gap gives a zero
    // velocity.
    const PlayerController* player = PlayerController::I;
    const Component* car = player ? player->currentCar.Get() : nullptr;
    const Rigidbody* body = car ? car->GetComponentInParent<Rigidbody>() : nullptr;
    return body ? body->velocity() : Vector3::zero();
}

// The first component of the object or its descendants that implements I.
template <class I>
I* FindInChildren(const GameObject& g) {
    // The object itself is asked first, then its children depth first, so the search ends at the
    // first match on the way down.
    if (I* found = InterfaceRef<I>::On(&g).Get()) return found;
    for (const Transform* child : g.transform().children())
        if (I* found = FindInChildren<I>(*child->gameObject())) return found;
    return nullptr;
}

}  // namespace

void EnemyControllerZelto::Start() { SetThis(); }

void EnemyControllerZelto::SetThis() {
    // Collecting comes first: RagdollOff works on the lists and the bind pose that this call
    // fills.
    GetRagdollColliders();
    RagdollOff();
    isDead = false;
    isHit = false;
    // Reset warps back to this point, so it is taken before the walker sets off.
    startPos = transform().position();
    if (aiType == AiType::Walk) StartRoutine(StartMoving());
    // The spine keeps its authored mass: a 0.06 kg bone between limbs of kilograms is more than the
    // solver holds together, and the death throw moves the whole body instead (RagdollThrow).
}

void EnemyControllerZelto::GetRagdollColliders() {
    CollectRagdoll(rig.Get(), ragdoColliders, rbs, _bindPose);
    for (const Ref<Collider>& c : ragdoColliders) {
        // An existing hit box is reused, so a second call adds no duplicates and only points the
        // box at this owner again.
        HitBox* box = c->GetComponent<HitBox>();
        if (!box) box = c->gameObject()->AddComponent<HitBox>();
        box->enemyController = this;
    }
    // Taken while the pack still hangs on the body, since AttachMoneyPack restores this pose after
    // the pack has been dropped.
    if (GameObject* pack = moneyPack.Get()) _moneyPackPose = BonePose::Of(pack);
}

// ---- Every frame ----

void EnemyControllerZelto::Update() {
    if (isDead) return;
    NavMeshAgent* a = agent.Get();
    if (isDancing) {
        // Dancing calms a fleeing pedestrian.
        if (a) a->ResetPath();
        isHit = false;
        return;
    }
    if (isHit) {
        // An NPC stays where it is when hit, and the flight clock below does not run for it.
        if (aiType == AiType::NPC) return;
        if (a) {
            // The goal is set anew each frame 2.5 m ahead, so it moves along with the runner and
            // is not reached; the run follows the current facing.
            a->SetDestination(transform().position() + transform().forward() * kFleeLookAhead);
            a->speed = kFleeSpeed;
        }
        // Frame times add up to 70 s of flight before the pedestrian is put back at its start; at
        // 0.02 s a frame that is about 3500 frames.
        resetTime += Time::DeltaTime();
        if (resetTime >= kFleeResetSeconds) {
            Reset();
            resetTime = 0;
        }
        return;
    }
    if (aiType == AiType::Walk || aiType == AiType::Attack) MoveBetweenWaypoints();
}

// ---- Patrol ----

void EnemyControllerZelto::MoveBetweenWaypoints() {
    const NavMeshAgent* a = agent.Get();
    if (!a || waypoints.empty()) return;
    // While a path is still being computed the remaining distance says nothing about the new goal,
    // and trusting it could skip a waypoint.
    if (a->remainingDistance() <= a->stoppingDistance && !a->pathPending()) {
        // Wraps at the end of the loop: with three waypoints the index goes 0, 1, 2, 0. The empty
        // list was turned away above, so the modulo never divides by zero.
        currentWaypoint = (currentWaypoint + 1) % static_cast<int>(waypoints.size());
        SetDestinationToWaypoint();
    }
}

void EnemyControllerZelto::SetDestinationToWaypoint() {
    NavMeshAgent* a = agent.Get();
    // The index is also a registered field and may hold a value outside the list; then, as with an
    // empty list, the present destination stays.
    if (!a || currentWaypoint < 0 || currentWaypoint >= static_cast<int>(waypoints.size())) return;
    if (const GameObject* point = waypoints[static_cast<size_t>(currentWaypoint)].Get())
        a->SetDestination(point->transform().position());
}

Routine EnemyControllerZelto::StartMoving() {
    co_await WaitForSeconds(kStartMovingSeconds);
    SetDestinationToWaypoint();
}

// ---- Reactions ----

void EnemyControllerZelto::Dance() {
    // A second call during a dance neither restarts the animation nor prolongs it, so only one
    // ResetDance timer runs for a dance.
    if (isDancing) return;
    isDancing = true;
    if (Animator* a = animator.Get()) a->SetTrigger("DanceTrigger");
    lastAnimationKey = "DanceTrigger";
    StartRoutine(ResetDance());
}

Routine EnemyControllerZelto::ResetDance() {
    co_await WaitForSeconds(kDanceSeconds);
    isDancing = false;
}

void EnemyControllerZelto::BotFakeHit() {
    if (Animator* a = animator.Get()) a->SetTrigger("FakeHit");
    // The flinch sets no state flag, so walking or fleeing goes on in Update while this timer
    // runs.
    StartRoutine(ResetFakeHit());
}

Routine EnemyControllerZelto::ResetFakeHit() {
    co_await WaitForSeconds(kFakeHitSeconds);
    Animator* a = animator.Get();
    if (!a) co_return;
    // Back to what the flinch interrupted: running away after a hit, else the last dance.
    if (lastAnimationKey == "Hit") a->SetBool("FakeHitRun", true);
    else if (!lastAnimationKey.empty()) a->SetTrigger(lastAnimationKey);
}

void EnemyControllerZelto::TakeHitAnim() {
    if (Animator* a = animator.Get()) a->SetTrigger("Hit");
    // Remembered so that ResetFakeHit can return to the run after a later flinch.
    lastAnimationKey = "Hit";
}

// ---- Death ----

void EnemyControllerZelto::CheckisDead(HitBox* /*hitBox*/) {
    // Set before the death check, so a hit that leaves health above zero still starts the flight
    // in the next Update.
    isHit = true;
    if (isDead || health > 0) return;
    // Dead has to come before the throw: it loosens the bodies, which are kinematic while the
    // pedestrian lives and would not take the push.
    Dead(0);
    const GameObject* player = GameObject::FindWithTag("Player");
    const Vector3 own = transform().position();
    // Without a player the pedestrian's own position stands in for the striker's.
    RagdollThrow::Apply(rbs, RagdollThrow::Death(own, player ? player->transform().position() : own));
    if (auto* quest = dynamic_cast<IQuestKill*>(questKill.Get())) quest->QuestProgress();
}

void EnemyControllerZelto::CarDead(GameObject* car) {
    if (isDead) return;
    const Vector3 carVelocity = CurrentCarVelocity();
    // The quest is completed only by the first run-over: MarkCompleted makes later calls return at
    // the check below, before any death or throw.
    if (ILillyQuest* lilly = FindInChildren<ILillyQuest>(*gameObject())) {
        if (lilly->IsCompleted()) return;  // once her quest is done, cars pass through her
        if (IQuestChain* chain = PopulationHooks::questManager.Get()) chain->CompleteCurrentQuest();
        lilly->MarkCompleted();
    }
    Dead(0);
    const Vector3 own = transform().position();
    RagdollThrow::Apply(rbs, RagdollThrow::Car(own, car ? car->transform().position() : own, carVelocity));
}

void EnemyControllerZelto::Dead(float /*speed*/) {
    // Keeps one death from counting twice, as sound, crime, money pack and revival timer all
    // follow from here.
    if (isDead) return;
    isDead = true;
    if (AudioManager* audio = AudioManager::I) audio->PlayAudio(AudioType::Death, -1, isWoman);
    if (ICrimeCounter* police = PopulationHooks::policeManager.Get()) police->IncreaseCrime();
    ShowMoneyPack(true);
    RagdollOn();
    // The pack stays where the body fell while the ragdoll moves on.
    DetachMoneyPack();
    StartRoutine(ResetThis());
}

Routine EnemyControllerZelto::ResetThis() {
    co_await WaitForSeconds(kReviveSeconds);
    Reset();
}

// ---- Ragdoll ----

void EnemyControllerZelto::RagdollOn() {
    LoosenRagdoll(ragdoColliders, rbs);
    Enable(animator, false);
    // An agent left on would go on steering the object while physics moves the bones.
    Enable(agent, false);
}

void EnemyControllerZelto::RagdollOff() {
    // Bones go back to the bind pose before the animator takes them over again.
    StiffenRagdoll(ragdoColliders, rbs, _bindPose);
    Enable(animator, true);
    Enable(agent, true);
}

// ---- Revival ----

void EnemyControllerZelto::Reset() {
    // Must come first, since it switches on the animator and the agent that Rebind and Warp below
    // act on.
    RagdollOff();
    health = kHealth;
    if (Animator* a = animator.Get()) a->Rebind();
    AttachMoneyPack();
    if (auto pack = InterfaceRef<IMoneyPack>::On(moneyPack.Get())) pack->ResetThis();
    ShowMoneyPack(false);
    if (NavMeshAgent* a = agent.Get()) {
        a->speed = kWalkSpeed;
        // Warp places the agent directly instead of walking it there; the ResetPath below then
        // drops the destination left from before.
        a->Warp(startPos);
    }
    transform().SetRotation(Quaternion::identity());
    if (NavMeshAgent* a = agent.Get()) a->ResetPath();
    // Cleared last, once body, pack and position are restored, so Update resumes with a whole
    // pedestrian.
    isDead = false;
    isHit = false;
    resetTime = 0;
}

// ---- Money pack ----

void EnemyControllerZelto::ShowMoneyPack(bool shown) {
    if (GameObject* pack = moneyPack.Get()) pack->SetActive(shown);
}

void EnemyControllerZelto::DetachMoneyPack() {
    // With true the pack keeps its world position as it leaves the parent.
    if (GameObject* pack = moneyPack.Get()) pack->transform().SetParent(nullptr, true);
}

void EnemyControllerZelto::AttachMoneyPack() {
    GameObject* pack = moneyPack.Get();
    if (!pack) return;
    pack->transform().SetParent(&transform(), false);
    // The stored pose is used only for the pack it was taken from; a pack assigned later keeps its
    // own local pose.
    if (_moneyPackPose.bone.Get() == pack) _moneyPackPose.Restore();
}

// ---- Registration ----

void RegisterEnemyControllerZeltoTypes() {
    Registry::Get()
        .Component<EnemyControllerZelto>("EnemyControllerZelto")
        .Field("rig", &EnemyControllerZelto::rig)
        .Field("animator", &EnemyControllerZelto::animator)
        .Field("questKill", &EnemyControllerZelto::questKill)
        .Field("ragdoColliders", &EnemyControllerZelto::ragdoColliders)
        .Field("rbs", &EnemyControllerZelto::rbs)
        .Field("agent", &EnemyControllerZelto::agent)
        .Field("waypoints", &EnemyControllerZelto::waypoints)
        .Field("health", &EnemyControllerZelto::health)
        .Field("spine", &EnemyControllerZelto::spine)
        .Field("currentWaypoint", &EnemyControllerZelto::currentWaypoint)
        .Field("moneyPack", &EnemyControllerZelto::moneyPack)
        .Field("aiType", &EnemyControllerZelto::aiType)
        .Field("isWoman", &EnemyControllerZelto::isWoman)
        .Field("isDead", &EnemyControllerZelto::isDead)
        .Field("isHit", &EnemyControllerZelto::isHit)
        .Field("isDancing", &EnemyControllerZelto::isDancing)
        .Field("startPos", &EnemyControllerZelto::startPos)
        .Field("questSlap", &EnemyControllerZelto::questSlap)
        .Field("lastAnimationKey", &EnemyControllerZelto::lastAnimationKey)
        .Field("resetTime", &EnemyControllerZelto::resetTime)
        .Operation("SetThis", &EnemyControllerZelto::SetThis)
        .Operation("Dance", &EnemyControllerZelto::Dance)
        .Operation("BotFakeHit", &EnemyControllerZelto::BotFakeHit)
        .Operation("TakeHitAnim", &EnemyControllerZelto::TakeHitAnim)
        .Operation("Dead", &EnemyControllerZelto::Dead)
        .Operation("MoveBetweenWaypoints", &EnemyControllerZelto::MoveBetweenWaypoints)
        .Operation("SetDestinationToWaypoint", &EnemyControllerZelto::SetDestinationToWaypoint)
        .Operation("RagdollOn", &EnemyControllerZelto::RagdollOn)
        .Operation("RagdollOff", &EnemyControllerZelto::RagdollOff)
        .Operation("GetRagdollColliders", &EnemyControllerZelto::GetRagdollColliders)
        .Operation("Reset", &EnemyControllerZelto::Reset);
}

}  // namespace sb
