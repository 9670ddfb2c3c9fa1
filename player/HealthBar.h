// The HUD's health: a slider of health over the maximum and the number beside it, redrawn whenever
// the player is hurt or healed.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "player/PlayerEvents.h"

namespace sb {

class HealthManager;

class HealthBar : public Component {
public:
    Ref<Text> healthcoutner;  // the number (named as it has always been)

    void UpdatePlayerHealthUI();

    void Awake() override;
    void Start() override;

private:
    friend void RegisterHealthBarTypes();
    Ref<HealthManager> _healthManager;  // of the object tagged "Player"
    Ref<Slider> _healthBarSlider;       // on this object
    Subscriptions _subscriptions;
};

void RegisterHealthBarTypes();

}  // namespace sb
