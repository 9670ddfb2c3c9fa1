/*
 * Shows the death screen when the player's health raises OnDeath, and on the button press respawns
 * the player and hides it again. Both paths end in EnablePlayerDeathUI, which also toggles the
 * inventory through the player's hub.
 */
#include "player/PlayerDeathUI.h"

#include "player/HealthManager.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerRespawn.h"

namespace sb {

void PlayerDeathUI::Awake() {
    if (GameObject* player = GameObject::FindWithTag("Player")) _playerController = player->GetComponent<PlayerController>();
}

void PlayerDeathUI::Start() {
    PlayerController* pc = _playerController.Get();
    // Read in Start because PlayerController fills healthManager in its own Awake.
    if (HealthManager* health = pc ? pc->healthManager.Get() : nullptr)
        _subscriptions.Add(health, health->OnDeath, [this] { EnablePlayerDeathUI(true); });
    if (UIButton* button = respawnButton.Get())
        _subscriptions.Add(button, button->OnButtonDown, [this] { OnRespawnPressed(); });
}

void PlayerDeathUI::OnRespawnPressed() {
    if (PlayerController* pc = _playerController.Get())
        if (PlayerRespawn* respawn = pc->playerRespawn.Get()) respawn->RespawnPlayer();
    EnablePlayerDeathUI(false);
}

void PlayerDeathUI::EnablePlayerDeathUI(bool value) {
    PlayerController* pc = _playerController.Get();
    // This flips whatever the value, so calls must come in pairs: true on death frees a locked
    // cursor for the button, false on respawn locks it again.
    if (InputManager* hub = pc ? pc->inputManager.Get() : nullptr) hub->ToggleInventoryUI();
    // Only the first child is switched; this object stays active.
    if (transform().childCount() > 0) transform().GetChild(0)->gameObject()->SetActive(value);
}

void RegisterPlayerDeathUITypes() {
    Registry::Get()
        .Component<PlayerDeathUI>("PlayerDeathUI")
        .Field("respawnButton", &PlayerDeathUI::respawnButton)
        .Field("_playerController", &PlayerDeathUI::_playerController)
        .Operation("EnablePlayerDeathUI", &PlayerDeathUI::EnablePlayerDeathUI);
}

}  // namespace sb
