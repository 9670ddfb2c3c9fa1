// Aiming down the sights, on each firearm's held object. Aiming slides the model to aimPosition,
// narrows the main camera to aimFieldOfView, slows the look by aimSensitivityMultiplier, calms the
// sway, stops running and (half a transition later) hides the crosshair and holds the player to
// walking. The aim press toggles it unless holdAim is set.
#pragma once

#include "items/ItemObject.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class FirstPersonSway;
class ItemManager;

class FirstPersonAim : public Component {
public:
    float aimFieldOfView = 40;         // degrees
    float aimTransitionDuration = 0.2f;  // seconds
    float _aimTransitionTimer = 0;
    bool isAiming = false;
    bool holdAim = false;  // the aim press does not toggle aiming
    float aimSensitivityMultiplier = 0.5f;
    bool canAim = true;    // false while reloading
    bool sniper = false;   // copied from the weapon by its gun
    Vector3 aimPosition;   // local position while aiming
    Vector3 _initialPosition;
    Vector3 _targetPosition;

    void SwitchAiming(bool _aim);
    // true hides the held items (takes "FPS Arms" off the second camera), false shows them again.
    void ShowFirstPersonItemGFX(bool value);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    static constexpr float kPositionSpeed = 20;  // fraction of the remaining way per second

    void TakeReferences();

    Ref<ItemManager> _itemManager;
    Ref<FirstPersonSway> _firstPersonSway;
    Ref<WeaponObject> _weaponItem;
    Subscriptions _subscriptions;
};

}  // namespace sb
