#include "population/AiLookPlayer.h"

#include "items/ItemManager.h"
#include "platform/Animation.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "population/EnemyControllerZelto.h"
#include "population/RotationLerp.h"
#include "shell/AudioManager.h"

namespace sb {

namespace {

// Bare hands, the phone, or nothing chosen yet: what lets a fleeing pedestrian flinch at the player.
bool IsPlayerUnarmed() {
    const ItemManager* items = ItemManager::I;
    const int held = items ? items->_currentItemIndex : ItemManager::kNothingChosen;
    return held < 2 || held == ItemManager::kNothingChosen;
}

void SetAgentSpeed(EnemyControllerZelto& pedestrian, float speed) {
    if (NavMeshAgent* a = pedestrian.agent.Get()) a->speed = speed;
}

void SetFacing(EnemyControllerZelto& pedestrian, bool isFacing) {
    if (Animator* a = pedestrian.animator.Get()) a->SetBool("OnFrontCharacter", isFacing);
}

}  // namespace

void AiLookPlayer::Start() {
    actionRange = 3;
    enemyController = GetComponentInParent<EnemyControllerZelto>();
}

void AiLookPlayer::OnDisable() {
    // A turn stopped by deactivation leaves no turn running.
    isRotating = false;
}

Routine AiLookPlayer::LerpRotation(Quaternion targetRotation, float duration) {
    EnemyControllerZelto* pedestrian = enemyController.Get();
    // A pedestrian who dies mid-turn is a ragdoll below the root that turns: turning on would swing it.
    // The check holds only `this` (the routine is this component's, so it ends before it does): a
    // handle would not fit the callback's own storage, and every turn would allocate.
    return LerpRotationOf(pedestrian ? pedestrian->gameObject() : nullptr, targetRotation, duration, isRotating,
                          [this] { const EnemyControllerZelto* p = enemyController.Get(); return !p || p->isDead; });
}

void AiLookPlayer::OnTriggerEnter(Collider& other) {
    if (!other.gameObject()->CompareTag("Player")) return;
    EnemyControllerZelto* pedestrian = enemyController.Get();
    // A body run over by a car is dead without having been hit; turning its root would swing the
    // ragdoll lying on the ground with it.
    if (!pedestrian || pedestrian->isHit || pedestrian->isDead) return;
    const Transform& body = pedestrian->transform();
    initialRotation = body.rotation();
    SetAgentSpeed(*pedestrian, 0);
    StartRoutine(LerpRotation(FacingRotation(body.position(), other.transform().position(), body.rotation()), kTurnSeconds));
    SetFacing(*pedestrian, true);
    lastTriggerTime = static_cast<float>(Time::GameTime());
}

void AiLookPlayer::OnTriggerStay(Collider& other) {
    if (!other.gameObject()->CompareTag("Player")) return;
    EnemyControllerZelto* pedestrian = enemyController.Get();
    if (!pedestrian || !pedestrian->isHit || pedestrian->aiType == AiType::NPC) return;
    const float now = static_cast<float>(Time::GameTime());
    if (now - lastTriggerTime < cooldownTime) return;
    if (!IsPlayerUnarmed()) return;
    if (Vector3::Distance(transform().position(), other.transform().position()) > actionRange) return;
    if (pedestrian->isDead) return;
    SetFacing(*pedestrian, false);
    pedestrian->BotFakeHit();
    if (AudioManager* audio = AudioManager::I) audio->PlayAudio(AudioType::EnemyReaction, Random::Range(0, 4), pedestrian->isWoman);
    lastTriggerTime = now;
}

void AiLookPlayer::OnTriggerExit(Collider& other) {
    if (!other.gameObject()->CompareTag("Player")) return;
    EnemyControllerZelto* pedestrian = enemyController.Get();
    if (!pedestrian || pedestrian->isDead) return;
    SetFacing(*pedestrian, false);
    SetAgentSpeed(*pedestrian, EnemyControllerZelto::kWalkSpeed);
    StartRoutine(LerpRotation(initialRotation, kTurnSeconds));
}

void RegisterAiLookPlayerTypes() {
    Registry::Get()
        .Component<AiLookPlayer>("AiLookPlayer")
        .Field("enemyController", &AiLookPlayer::enemyController)
        .Field("initialRotation", &AiLookPlayer::initialRotation)
        .Field("actionRange", &AiLookPlayer::actionRange)
        .Field("cooldownTime", &AiLookPlayer::cooldownTime)
        .Field("lastTriggerTime", &AiLookPlayer::lastTriggerTime)
        .Field("isRotating", &AiLookPlayer::isRotating);
}

}  // namespace sb
