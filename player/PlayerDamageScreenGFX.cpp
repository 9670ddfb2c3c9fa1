/*
 * Replays an animation on this object whenever the tagged player's HealthManager raises OnDamage.
 * Start makes the subscription once, so without a player or its health component at that moment
 * nothing plays on damage.
 */
#include "player/PlayerDamageScreenGFX.h"

#include "player/HealthManager.h"

namespace sb {

void PlayerDamageScreenGFX::Awake() { _animator = GetComponent<Animator>(); }

void PlayerDamageScreenGFX::Start() {
    GameObject* player = GameObject::FindWithTag("Player");
    if (HealthManager* health = player ? player->GetComponent<HealthManager>() : nullptr)
        _subscriptions.Add(health, health->OnDamage, [this] { PlayDamageAnimation(); });
}

void PlayerDamageScreenGFX::PlayDamageAnimation() {
    // The explicit time 0 restarts the state when a hit lands mid-flash.
    if (Animator* a = _animator.Get()) a->Play(kDamageState, -1, 0);
}

void RegisterPlayerDamageScreenGFXTypes() {
    Registry::Get()
        .Component<PlayerDamageScreenGFX>("PlayerDamageScreenGFX")
        .Field("_animator", &PlayerDamageScreenGFX::_animator)
        .Operation("PlayDamageAnimation", &PlayerDamageScreenGFX::PlayDamageAnimation);
}

}  // namespace sb
