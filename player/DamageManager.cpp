/*
 * Listens to the landing event of the Collisions on the same object and passes a fixed amount of
 * damage to HealthManager, however far the fall went beyond the threshold.
 */
#include "player/DamageManager.h"

#include "player/Collisions.h"
#include "player/HealthManager.h"

namespace sb {

void DamageManager::Awake() {
    _healthManager = GetComponent<HealthManager>();
}

void DamageManager::Start() {
    if (Collisions* probes = GetComponent<Collisions>())
        _subscriptions.Add(probes, probes->onFall, [this](float height) { FallDamagePlayer(height); });
}

void DamageManager::FallDamagePlayer(float height) {
    // With the default threshold 5, a fall of 4.9 stops here and one of 5.0 goes on.
    if (static_cast<float>(fallDamageHeightThreshold) > height) return;
    if (HealthManager* health = _healthManager.Get()) health->Damage(fallDamage);
}

void RegisterDamageManagerTypes() {
    Registry::Get()
        .Component<DamageManager>("DamageManager")
        .Field("fallDamage", &DamageManager::fallDamage)
        .Field("fallDamageHeightThreshold", &DamageManager::fallDamageHeightThreshold)
        .Operation("FallDamagePlayer", &DamageManager::FallDamagePlayer);
}

}  // namespace sb
