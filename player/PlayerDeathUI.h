// The death screen (this object's first child) and its respawn button. The player's death shows it;
// pressing the button respawns the player at the police station and hides it again. Showing and
// hiding both toggle the inventory, which frees the cursor for the button and locks it again after.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"
#include "player/UIButton.h"

namespace sb {

class PlayerController;

class PlayerDeathUI : public Component {
public:
    Ref<UIButton> respawnButton;

    void EnablePlayerDeathUI(bool value);

    void Awake() override;
    void Start() override;

private:
    friend void RegisterPlayerDeathUITypes();
    void OnRespawnPressed();

    Ref<PlayerController> _playerController;  // of the object tagged "Player"
    Subscriptions _subscriptions;
};

void RegisterPlayerDeathUITypes();

}  // namespace sb
