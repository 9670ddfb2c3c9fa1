/*
 * Keeps a slider and a label in step with the health of the object tagged "Player": Awake finds
 * the parts, Start subscribes the redraw to damage and restore, and each redraw reads the current
 * health afresh.
 */
#include "player/HealthBar.h"

#include <string>

#include "player/HealthManager.h"

namespace sb {

void HealthBar::Awake() {
    _healthBarSlider = GetComponent<Slider>();
    if (GameObject* player = GameObject::FindWithTag("Player")) _healthManager = player->GetComponent<HealthManager>();
}

void HealthBar::Start() {
    HealthManager* health = _healthManager.Get();
    if (!health) return;
    _subscriptions.Add(health, health->OnDamage, [this] { UpdatePlayerHealthUI(); });
    _subscriptions.Add(health, health->OnRestore, [this] { UpdatePlayerHealthUI(); });
    // The health component fills itself in its Awake without raising an event, so the first
    // picture has to be drawn here.
    UpdatePlayerHealthUI();
}

void HealthBar::UpdatePlayerHealthUI() {
    const HealthManager* health = _healthManager.Get();
    if (!health) return;
    // The casts keep the fraction: 30 of 100 gives 0.3, where whole-number division would give 0.
    if (Slider* slider = _healthBarSlider.Get())
        slider->SetValue(health->maxHealth > 0 ? static_cast<float>(health->Health()) / static_cast<float>(health->maxHealth) : 0.0f);
    if (Text* label = healthcoutner.Get()) label->SetText(std::to_string(health->Health()));
}

void RegisterHealthBarTypes() {
    Registry::Get()
        .Component<HealthBar>("HealthBar")
        .Field("healthcoutner", &HealthBar::healthcoutner)
        .Field("_healthManager", &HealthBar::_healthManager)
        .Field("_healthBarSlider", &HealthBar::_healthBarSlider)
        .Operation("UpdatePlayerHealthUI", &HealthBar::UpdatePlayerHealthUI);
}

}  // namespace sb
