#include "player/HealthManager.h"

#include <algorithm>
#include <cstdint>

#include "player/PlayerController.h"
#include "player/PlayerHooks.h"

namespace sb {

void HealthManager::Awake() {
    _health = MaxHealth();
    _playerController = GetComponent<PlayerController>();
}

void HealthManager::SetHealth(int value) { _health = std::clamp(value, 0, MaxHealth()); }

void HealthManager::Damage(int amount) {
    if (_health <= 0) return;
    // In 64 bits, so no amount wraps the difference round.
    const int64_t next = static_cast<int64_t>(_health) - amount;
    _health = static_cast<int>(std::clamp<int64_t>(next, 0, MaxHealth()));
    OnDamage.Invoke();
    if (_health > 0) return;
    DeathPath();
}

void HealthManager::DeathPath() {
    // Only the player's death is an arrest: another body's health (the training enemy's) reaching 0
    // must not take the player to the police station.
    if (PlayerController* pc = _playerController.Get()) {
        // Every death ends at the police station, with or without a police force in the scene.
        pc->isArrested = true;
        // Its own 100-point damage does nothing: health is already 0.
        if (IPoliceArrest* police = PlayerHooks::policeManager.Get()) police->Arrested();
        if (IRadio* radio = PlayerHooks::radio.Get()) radio->RadioOff();
        if (IDriftOut* drift = PlayerHooks::driftOut.Get()) drift->DriftOut();
        if (IRespawnHud* hud = PlayerHooks::respawnHud.Get()) {
            if (GameObject* panel = hud->GetPhonePanel()) panel->SetActive(false);
            if (GameObject* button = hud->GetPhoneButton()) button->SetActive(true);
        }
    }
    OnDeath.Invoke();
}

void HealthManager::RestoreHealth() {
    _health = MaxHealth();
    OnRestore.Invoke();
}

void RegisterHealthManagerTypes() {
    Registry::Get()
        .Component<HealthManager>("HealthManager")
        .Field("maxHealth", &HealthManager::maxHealth)
        .Field("_health", &HealthManager::_health)
        .Field("OnDamage", &HealthManager::OnDamage)
        .Field("OnDeath", &HealthManager::OnDeath)
        .Field("OnRestore", &HealthManager::OnRestore)
        .Operation("Damage", &HealthManager::Damage)
        .Operation("RestoreHealth", &HealthManager::RestoreHealth);
}

}  // namespace sb
