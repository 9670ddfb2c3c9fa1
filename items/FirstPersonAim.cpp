/*
 * Switches a firearm between hip and sights and spreads that one choice over the camera, the look,
 * the movement, the sway and the bob. SwitchAiming applies the immediate effects and restarts the
 * timer; Update slides the model every frame and applies the delayed effects when the timer runs
 * down. Both work from isAiming. Gun lowers the sights and holds canAim false for the length of a
 * reload.
 */
#include "items/FirstPersonAim.h"

#include "items/FirstPersonItemHeadbob.h"
#include "items/FirstPersonSway.h"
#include "items/ItemManager.h"
#include "items/ItemSettings.h"
#include "items/UIManager.h"
#include "platform/Time.h"
#include "player/CameraLook.h"
#include "player/DefaultMovement.h"
#include "player/FieldOfView.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"

namespace sb {

namespace {
// Null when any link on the way to the movement is missing, so callers need a single check.
DefaultMovement* PlayerMovement(const ItemManager* m) {
    const PlayerController* pc = m ? m->playerController.Get() : nullptr;
    return pc ? pc->defaultMovement.Get() : nullptr;
}
}  // namespace

// Takes the sway from the first child and the manager from the direct parent, so the order and
// depth of the hierarchy matter. An item that is not a WeaponObject leaves _weaponItem null, and
// aiming then makes no sound.
void FirstPersonAim::TakeReferences() {
    if (transform().childCount() > 0) _firstPersonSway = transform().GetChild(0)->gameObject()->GetComponent<FirstPersonSway>();
    if (Transform* parent = transform().parent()) _itemManager = parent->gameObject()->GetComponent<ItemManager>();
    const ItemSettings* settings = GetComponent<ItemSettings>();
    _weaponItem = settings ? dynamic_cast<WeaponObject*>(settings->item.Get()) : nullptr;
}

// Taken at creation too, so the gun's reload can stop the aim before this component's first frame.
void FirstPersonAim::Awake() { TakeReferences(); }

void FirstPersonAim::Start() {
    canAim = true;
    isAiming = false;
    TakeReferences();
    // The local position held at Start becomes the resting place that every return from aiming
    // slides back to.
    _initialPosition = transform().localPosition();
    _targetPosition = _initialPosition;
    _aimTransitionTimer = aimTransitionDuration;
    if (holdAim) return;
    if (ItemManager* m = _itemManager.Get())
        if (InputManager* input = m->inputManager.Get())
            _subscriptions.Add(input, input->onADSInputDown, [this] { SwitchAiming(!isAiming); });
}

void FirstPersonAim::SwitchAiming(bool _aim) {
    // canAim bars only raising the sights. Lowering them passes whenever the object is active, so
    // a reload can end an aim in progress.
    if ((_aim && !canAim) || !gameObject()->activeInHierarchy()) return;
    ItemManager* m = _itemManager.Get();
    if (m && _weaponItem)
        if (AudioSource* source = m->audioSource.Get()) source->PlayOneShot(_aim ? _weaponItem->aimSFX.Get() : _weaponItem->cancelAimSFX.Get());

    isAiming = _aim;
    _aimTransitionTimer = aimTransitionDuration;
    if (m && m->firstPersonItemHeadbob) m->firstPersonItemHeadbob->aiming = _aim;
    if (m && m->cameraLook) m->cameraLook->sensitivityMultiplier = _aim ? aimSensitivityMultiplier : 1;
    if (DefaultMovement* walk = PlayerMovement(m)) walk->canRun = !_aim;
    if (FirstPersonSway* sway = _firstPersonSway.Get()) sway->AimSway(_aim);
    if (m && m->fieldOfView) m->fieldOfView->targetFOV = _aim ? aimFieldOfView : m->fieldOfView->initialFOV;
}

void FirstPersonAim::ShowFirstPersonItemGFX(bool value) {
    const ItemManager* m = _itemManager.Get();
    Camera* camera = m ? m->secondaryCamera.Get() : nullptr;
    if (!camera) return;
    const uint32_t arms = LayerMask::Bit("FPS Arms");
    // Only the arms' bit changes; the camera's other layers keep their state.
    if (value) camera->cullingMask &= ~arms;
    else camera->cullingMask |= arms;
}

void FirstPersonAim::Update() {
    const float dt = Time::DeltaTime();
    _targetPosition = isAiming ? aimPosition : _initialPosition;
    const Vector3 p = transform().localPosition();
    // Covers a share of the remaining way: at 0.02 seconds a frame that is 20 * 0.02 = 0.4 of it.
    // The clamp keeps a frame longer than 0.05 seconds from carrying the model past its target.
    transform().SetLocalPosition(p + (_targetPosition - p) * Mathf::Clamp01(dt * kPositionSpeed));

    // The crosshair and the walking hold follow the aim half a transition late, and are set again
    // every half transition.
    _aimTransitionTimer -= dt;
    // SwitchAiming sets the timer to the full duration, so with 0.2 seconds this first passes
    // about 0.1 seconds after the switch.
    if (_aimTransitionTimer < aimTransitionDuration * 0.5f) {
        _aimTransitionTimer = aimTransitionDuration;
        const ItemManager* m = _itemManager.Get();
        if (const UIManager* ui = m ? m->UIReference.Get() : nullptr)
            if (GameObject* crosshair = ui->crosshair.Get()) crosshair->SetActive(!isAiming);
        if (DefaultMovement* walk = PlayerMovement(m)) walk->forceWalkSpeed = isAiming;
    }
}

// Only the view and the sway come back; the crosshair, the walking hold, running, the look speed and
// the bob's aiming stay until the next aim change or aim timer.
void FirstPersonAim::OnDisable() {
    // Set here directly because SwitchAiming returns early for an inactive object, and would play
    // the cancel sound for an active one.
    isAiming = false;
    _targetPosition = _initialPosition;
    if (FirstPersonSway* sway = _firstPersonSway.Get()) sway->swayMultiplier = 1;
    const ItemManager* m = _itemManager.Get();
    if (m && m->fieldOfView) m->fieldOfView->targetFOV = m->fieldOfView->initialFOV;
}

}  // namespace sb
