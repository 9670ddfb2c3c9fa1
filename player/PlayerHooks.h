// Calls from the player's body modes into parts of the game built on top of the player: the character
// selection, the cars, the drift scorer, the HUD, the game's sounds and the dance quest.
//
// Each target implements a small interface below. A scene singleton registers itself in PlayerHooks
// at creation (`PlayerHooks::hud.Set(this)`); per-object targets (a car, the quest) are found on their
// objects by interface. An empty hook makes the call do nothing, and what the player does itself never
// depends on what a hook does.
#pragma once

#include "platform/Object.h"
#include "platform/Scene.h"
#include "player/InterfaceRef.h"

namespace sb {

class AudioSource;
class Button;

// Whether the female character was chosen in the menu (GameManager).
class ICharacterSelection {
public:
    virtual ~ICharacterSelection() = default;
    virtual bool isSelectedCharacterWoman() const = 0;
};

// A car the player can get into (CarControllerZelto), on the object of the car's "Car" trigger.
class IPlayerCar {
public:
    virtual ~IPlayerCar() = default;
    // The car's vehicle controller, handed to the drift scorer.
    virtual Component* vehicleController() = 0;
    // The vehicle's nitro amount (500 is a full tank).
    virtual void SetNitro(float amount) = 0;
    // `isPlayerDriving` of the vehicle's four wheel colliders.
    virtual void SetPlayerDriving(bool isPlayerDriving) = 0;
    virtual void OnClickCarInButton() = 0;
    virtual void OnClickCarOutButton() = 0;
};

// The drift scorer (DriftManager).
class IDriftManager {
public:
    virtual ~IDriftManager() = default;
    virtual void SetDrivenVehicle(Component* vehicleController) = 0;
    virtual void SetEffectOn(bool isEffectOn) = 0;
};

// The in-game HUD (UiManagerVelk).
class IPlayerHud {
public:
    virtual ~IPlayerHud() = default;
    virtual Button* carButton() = 0;
    virtual Button* carOutButton() = 0;
    virtual void SelfieModeOn() = 0;
    virtual void SelfieModeOff() = 0;
};

// The game's sounds (AudioManager): the music the character dances to.
class IDanceMusic {
public:
    virtual ~IDanceMusic() = default;
    virtual AudioSource* characterDance() = 0;
};

// The quest that waits for the player to dance on a spot (QuestDance).
class IDanceQuest {
public:
    virtual ~IDanceQuest() = default;
    virtual void SetDancing(bool isDancing) = 0;
};

// The scene singletons the player calls.
struct PlayerHooks {
    static inline InterfaceRef<ICharacterSelection> gameManager;
    static inline InterfaceRef<IDriftManager> driftManager;
    static inline InterfaceRef<IPlayerHud> hud;
    static inline InterfaceRef<IDanceMusic> audioManager;
};

}  // namespace sb
