// Whole-number health with a maximum. Damage lowers it (a negative amount heals) and RestoreHealth
// fills it. When the player's health reaches 0 the player dies, and every death is an arrest: the
// police take the player, the radio and any drift stop, the phone is put away, then OnDeath is raised,
// exactly once until health is restored; damage to a dead body is ignored.
//
// Other bodies may carry one too (the training enemy); theirs only raises its own events.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class PlayerController;

class HealthManager : public Component {
public:
    int maxHealth = 100;

    SceneEvent OnDamage;   // after every damage, the death's included, with the new health in place
    SceneEvent OnDeath;    // once per death, last in the death path
    SceneEvent OnRestore;  // after RestoreHealth

    int Health() const { return _health; }
    // Clamped to [0, maxHealth] (a negative maximum counts as 0).
    void SetHealth(int value);

    void Damage(int amount);
    void RestoreHealth();

    void Awake() override;

private:
    friend void RegisterHealthManagerTypes();
    int MaxHealth() const { return maxHealth > 0 ? maxHealth : 0; }
    void DeathPath();

    int _health = 0;
    Ref<PlayerController> _playerController;  // on this object for the player's own health
};

void RegisterHealthManagerTypes();

}  // namespace sb
