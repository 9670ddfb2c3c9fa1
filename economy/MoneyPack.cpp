/*
 * Takes a pack from touch to payout: the player's entry freezes the body, turns the colliders off
 * and starts a tween whose completion pays. Paying sets inLock and hides the object; a reset
 * clears the lock and restores colliders and body for another pick-up.
 */
#include "economy/MoneyPack.h"

#include <vector>

#include "economy/EconomyHooks.h"
#include "economy/MoneyManager.h"
#include "platform/Tween.h"
#include "player/PlayerController.h"

namespace sb {

void MoneyPack::Awake() {
    _body = GetComponent<Rigidbody>();
    if (Rigidbody* body = _body.Get()) _isBodyKinematic = body->isKinematic;
}

void MoneyPack::Start() { startPos = transform().position(); }

void MoneyPack::OnTriggerEnter(Collider& other) {
    if (!other.gameObject()->CompareTag("Player")) return;
    PlayerController* pc = other.gameObject()->GetComponent<PlayerController>();
    if (!pc) return;
    if (Rigidbody* body = _body.Get()) body->isKinematic = true;
    // Off, so no second entry starts another pull.
    EnableColliders(false);
    // The destination is read once, at the touch; the pull does not follow a player who moves on.
    Tween::Move(transform(), pc->transform().position(), kPullSeconds).SetEase(Ease::Linear).OnComplete([this] { Pay(); });
}

void MoneyPack::Pay() {
    if (inLock) return;
    if (auto* collect = dynamic_cast<IQuestCollectMoney*>(quest.Get())) {
        collect->AddCollected();
        collect->QuestProgress();
    }
    if (MoneyManager* money = MoneyManager::I) money->AddMoney(value);
    gameObject()->SetActive(false);
    inLock = true;
}

void MoneyPack::ResetThis() {
    // Comes first: a pull still running would go on moving the pack and then pay after the reset.
    Tween::Kill(transform());
    if (!transform().parent()) transform().SetPosition(startPos);
    inLock = false;
    EnableColliders(true);
    // A pack that never woke has an empty _body, so the unrecorded default is not applied.
    if (Rigidbody* body = _body.Get()) body->isKinematic = _isBodyKinematic;
}

void MoneyPack::EnableColliders(bool enabled) {
    _colliders.clear();
    gameObject()->GetComponentsInChildren<Collider>(_colliders, true);
    for (Collider* c : _colliders) c->SetEnabled(enabled);
}

void RegisterMoneyPackTypes() {
    Registry::Get()
        .Component<MoneyPack>("MoneyPack")
        .Field("value", &MoneyPack::value)
        .Field("startPos", &MoneyPack::startPos)
        .Field("quest", &MoneyPack::quest)
        .Field("inLock", &MoneyPack::inLock)
        .Operation("ResetThis", &MoneyPack::ResetThis);
}

}  // namespace sb
