// Fall damage: a landing from at least fallDamageHeightThreshold metres (exactly that height hurts)
// costs the player fallDamage health.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class HealthManager;

class DamageManager : public Component {
public:
    int fallDamage = 10;                 // within [0, 100]
    int fallDamageHeightThreshold = 5;   // metres, within [0, 100]

    // The probes' onFall listener: the height fallen, metres.
    void FallDamagePlayer(float height);

    void Awake() override;
    void Start() override;

private:
    Ref<HealthManager> _healthManager;
    Subscriptions _subscriptions;
};

void RegisterDamageManagerTypes();

}  // namespace sb
