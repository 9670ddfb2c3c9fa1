// What the player holds. The held items (bare hands, the phone, the dance bomb, the bat, the rifle,
// the shotgun, the sniper rifle) are this object's children, and a child's position is its item
// index; once an item is chosen exactly one of them is active. A switch is either instant
// (ActivateItem) or animated (SwitchToItem): everything below this object tilts down along
// itemSwitchAnimation (its value times 45 degrees about the local X axis), the new item takes over at
// switchThreshhold of the way, and the tilt comes back up.
//
// Scene singleton `I` (the last one made wins), on the object tagged "ItemManager" below the main
// camera; its parent carries the item bob. It is also the hub the held weapons reach the player, the
// input, the camera helpers, the HUD and a shared sound source through.
#pragma once

#include <vector>

#include "items/AnimationCurve.h"
#include "items/InventoryObject.h"
#include "platform/Audio.h"
#include "platform/Presentation.h"
#include "platform/Scene.h"

namespace sb {

class AimAssist;
class CameraLook;
class CameraRayCast;
class FieldOfView;
class FirstPersonItemHeadbob;
class InputManager;
class PlayerController;
class UIManager;

class ItemManager : public Component {
public:
    // The index that means nothing has been chosen yet; it names no held item.
    static constexpr int kNothingChosen = 9999;
    static constexpr float kSwitchTiltDegrees = 45;

    static inline ItemManager* I = nullptr;

    // Taken at creation: the main camera's helpers (found above this object), the bob on the parent,
    // the player's hub, the HUD tagged "UIManager" and the player tagged "Player".
    Ref<AimAssist> aimAssist;
    Ref<FieldOfView> fieldOfView;
    Ref<CameraLook> cameraLook;
    Ref<CameraRayCast> cameraRayCast;
    Ref<FirstPersonItemHeadbob> firstPersonItemHeadbob;
    Ref<InputManager> inputManager;
    Ref<UIManager> UIReference;
    Ref<Camera> secondaryCamera;  // draws the held items
    Ref<PlayerController> playerController;
    Ref<InventoryObject> playerInventory;
    Ref<AudioSource> audioSource;  // the held weapons' one-shot sounds

    AnimationCurve itemSwitchAnimation;  // seconds to a tilt factor
    float switchThreshhold = 0.5f;       // fraction of the switch after which the new item shows

    float _switchRot = 0;  // degrees about the local X axis
    bool switching = false;
    float _switchTimer = 0;
    float _lerpTime = 0;  // the curve's last key, seconds; set at the first frame
    std::vector<Ref<GameObject>> items;  // the children in child order, from the first frame
    int _switchIndex = 0;
    int _currentItemIndex = kNothingChosen;
    bool _switched = false;  // the running switch has shown its item

    // At once: the item at `index` is active and every other held item inactive. An index outside
    // the list hides them all and leaves _currentItemIndex as it was.
    void ActivateItem(int index);
    // With the tilt; nothing when `index` is already the current item. A switch during a switch
    // starts over towards the new index.
    void SwitchToItem(int index);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void TakeReferences();
};

void RegisterItemManagerTypes();

}  // namespace sb
