// Calls from the cars and the drift scorer into parts of the game built on top of them: the HUD's
// car and nitro widgets (UiManagerVelk) and the drift quest (QuestDrift).
//
// The HUD registers itself in DrivingHooks at creation (its get-in and get-out buttons go through
// PlayerHooks::hud, which the player controller binds); the quest is linked to the drift scorer by
// its `questDrift` field and found there by interface. An empty hook makes the call do nothing, and
// what the cars and the drift scorer do themselves never depends on what a hook does.
#pragma once

#include "platform/Scene.h"
#include "player/InterfaceRef.h"

namespace sb {

// The HUD's widgets for driving.
class ICarHud {
public:
    virtual ~ICarHud() = default;
    // The on-foot HUD group: shown on foot, hidden while driving.
    virtual void ShowPlayerHuds(bool shown) = 0;
    // The minimap's player icon follows the current car, and the player again.
    virtual void OnPlayerCarIn() = 0;
    virtual void OnPlayerCarOut() = 0;
    // The nitro slider shows `nos` / 500.
    virtual void UpdateNosSlider(float nos) = 0;
    // The fill-nitro button (offered when the tank is at 5 or less) and the nitro (boost) button;
    // the HUD's fields carry the plain names.
    virtual GameObject* GetFillNoSButton() = 0;
    virtual GameObject* GetNosButton() = 0;
};

// The quest that waits for a drift of some score (QuestDrift).
class IQuestDrift {
public:
    virtual ~IQuestDrift() = default;
    virtual void SetCurrentDriftScore(float score) = 0;
    virtual void QuestProgress() = 0;
};

struct DrivingHooks {
    static inline InterfaceRef<ICarHud> hud;
};

}  // namespace sb
