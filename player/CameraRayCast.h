// The centre-of-view probe on the main camera: what the crosshair rests on. It finds interactable
// objects within reach (and drives the item HUD's interact prompt), damageable targets and NPC hit
// boxes for the weapons, and calls Interact on the interact input.
//
// When the ray hits nothing (the open sky) every result keeps the value of the last hit, so the
// prompt stays up while the player looks away from a door into the air.
#pragma once

#include "platform/LayerMask.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Scene.h"
#include "player/IDamageable.h"
#include "player/IHitBox.h"
#include "player/IInteractPrompt.h"
#include "player/IInteractable.h"
#include "player/InterfaceRef.h"
#include "player/PlayerEvents.h"

namespace sb {

class CameraRayCast : public Component {
public:
    float interactDistance = 2;   // metres, within [0, 25]
    float rayRange = 200;         // metres, within [0, 1000]
    LayerMask raycastIgnoredLayers{1u << 2};  // "Ignore Raycast"

    // Results, read by the weapons and the HUD.
    bool interactableDetected = false;
    InterfaceRef<IInteractable> interactbale;
    bool damageableDetected = false;
    InterfaceRef<IDamageable> damageable;
    bool myEnemy = false;
    InterfaceRef<IHitBox> hitBox;
    RaycastHit hit;

    InterfaceRef<IInteractPrompt> UIReference;

    // Subscribed to the hub's interact press.
    void InteractInputDown();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<Camera> _camera;
    Vector3 _rayPosition{0.5f, 0.5f, 0};
    bool _interactButtonEnabled = true;
    Subscriptions _subscriptions;
};

}  // namespace sb
