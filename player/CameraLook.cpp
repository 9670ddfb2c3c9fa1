#include "player/CameraLook.h"

#include "platform/Time.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/SetCameraReferencePosition.h"

namespace sb {

void CameraLook::Awake() {
    GameObject* player = GameObject::FindWithTag("Player");
    _playerTransform = player;
    if (!player) return;
    _playerController = player->GetComponent<PlayerController>();
    if (auto* eye = player->GetComponent<SetCameraReferencePosition>()) _cameraPositionReference = eye->cameraReference;
    if (PlayerController* pc = _playerController.Get()) inputManager = pc->inputManager;
    if (!inputManager) inputManager = InputManager::Find();
    // The body starts facing where the rig faces.
    if (Transform* parent = transform().parent())
        player->transform().SetRotation(Quaternion::LookRotation(parent->forward()));
}

void CameraLook::Start() {
    // The player or the hub may have been made after the camera.
    if (!_playerTransform) Awake();
    if (!inputManager) inputManager = InputManager::Find();
    sensitivityMultiplier = 1;
    canRotateCamera = true;
}

void CameraLook::Update() {
    InputManager* hub = inputManager.Get();
    if (!canRotateCamera || !hub) return;
    const float gain = sensitivity * sensitivityMultiplier;
    const float pitchInput = isLookInverted ? -hub->cameraInput.x : hub->cameraInput.x;
    rot.x = Mathf::Clamp(additionalRot.x + rot.x - Time::FixedDeltaTime() * pitchInput * gain, -90, 90);
    rot.y = additionalRot.y + hub->cameraInput.y * gain;
    // Plus the x component of the camera's world rotation quaternion: a small offset (below one
    // degree) that the authored feel of the look was tuned with.
    _xRotation = rot.x + transform().rotation().x;
}

void CameraLook::LateUpdate() {
    Transform* rig = RigRoot();
    if (canRotateCamera) {
        transform().SetLocalRotation(Quaternion::AngleAxis(_xRotation, Vector3::right()));
        const float yaw = rot.y * Time::FixedDeltaTime();
        if (GameObject* player = _playerTransform.Get()) player->transform().Rotate({0, yaw, 0});
        if (rig) rig->Rotate({0, yaw, 0});
    }
    if (GameObject* eye = _cameraPositionReference.Get())
        if (rig) rig->SetPosition(eye->transform().position());
}

void CameraLook::SetPosition(Vector3 position) {
    if (Transform* rig = RigRoot()) rig->SetPosition(position);
}

Transform* CameraLook::RigRoot() const {
    Transform* parent = transform().parent();
    if (!parent) return nullptr;
    return parent->parent() ? parent->parent() : parent;
}

}  // namespace sb
