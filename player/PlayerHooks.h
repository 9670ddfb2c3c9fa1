// Calls from the player's body modes, death and respawns into parts of the game built on top of the
// player: the character selection, the cars, the drift scorer, the HUD, the game's sounds, the radio,
// the notices, the police, the quest chain and the dance quest.
//
// Each target implements a small interface below. A scene singleton registers itself in PlayerHooks
// at creation (`PlayerHooks::hud.Set(this)`); per-object targets (a car, the quest) are found on their
// objects by interface. An empty hook makes the call do nothing, and what the player does itself never
// depends on what a hook does.
#pragma once

#include <string>
#include <string_view>

#include "platform/Math.h"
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
    virtual Component* GetVehicleController() = 0;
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
    // The HUD's fields carry the plain names (carButton, carOutButton).
    virtual Button* GetCarButton() = 0;
    virtual Button* GetCarOutButton() = 0;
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

// The police (PoliceManager): the arrest that every death of the player is. It marks the player
// arrested, clears the wanted level and takes the player out of any car.
class IPoliceArrest {
public:
    virtual ~IPoliceArrest() = default;
    virtual void Arrested() = 0;
};

// The radio (RadioManager), silenced by the player's death.
class IRadio {
public:
    virtual ~IRadio() = default;
    virtual void RadioOff() = 0;
};

// The drift scorer's end of a drift (DriftManager), called by the player's death.
class IDriftOut {
public:
    virtual ~IDriftOut() = default;
    virtual void DriftOut() = 0;
};

// What the death and the respawns show, hide and reset on the HUD (UiManagerVelk).
class IRespawnHud {
public:
    virtual ~IRespawnHud() = default;
    virtual GameObject* GetPhonePanel() = 0;
    virtual GameObject* GetPhoneButton() = 0;
    virtual GameObject* GetGameUi() = 0;
    virtual GameObject* GetDanceOn() = 0;
    virtual GameObject* GetDanceOff() = 0;
    virtual Button* GetSelfieButton() = 0;
    virtual void SetInCar(bool inCar) = 0;
    virtual void OnPlayerCarOut() = 0;
};

// The quest chain (QuestManager): a respawn cancels the quest that is running.
class IQuestRespawn {
public:
    virtual ~IQuestRespawn() = default;
    virtual bool questModeOn() const = 0;
    // DeactivateQuest of the quest at the current quest index.
    virtual void DeactivateCurrentQuest() = 0;
};

// The place-name notice (NotificationManager): "House", "City Police Station".
class INotifications {
public:
    virtual ~INotifications() = default;
    // Where the notice's label stands now; a notice that starts there goes on from the last one.
    virtual Vector3 textPosition() const = 0;
    virtual void ShowText(std::string_view text, Vector3 position, float fadeInDuration, float moveXDuration,
                          float fadeOutDuration, float xAmount) = 0;
};

// The scene singletons the player calls.
struct PlayerHooks {
    static inline InterfaceRef<ICharacterSelection> gameManager;
    static inline InterfaceRef<IDriftManager> driftManager;
    static inline InterfaceRef<IDriftOut> driftOut;
    static inline InterfaceRef<IPlayerHud> hud;
    static inline InterfaceRef<IRespawnHud> respawnHud;
    static inline InterfaceRef<IDanceMusic> audioManager;
    static inline InterfaceRef<IPoliceArrest> policeManager;
    static inline InterfaceRef<IRadio> radio;
    static inline InterfaceRef<IQuestRespawn> questManager;
    static inline InterfaceRef<INotifications> notifications;
};

}  // namespace sb
