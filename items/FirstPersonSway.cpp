/*
 * Turns the look input into a tilt of limited size and eases the model's rotation toward it, so
 * the model swings with a turn and settles when the input stops. FirstPersonAim changes the
 * strength through swayMultiplier.
 */
#include "items/FirstPersonSway.h"

#include "items/ItemManager.h"
#include "platform/Time.h"
#include "player/InputManager.h"

namespace sb {

void FirstPersonSway::Start() {
    swayMultiplier = 1;
    // The item manager is two levels up: manager > held item > this.
    if (ItemManager* manager = GetComponentInParent<ItemManager>(true)) _inputManager = manager->inputManager;
    if (!_inputManager) _inputManager = InputManager::Find();
}

void FirstPersonSway::Update() {
    const InputManager* input = _inputManager.Get();
    if (!input) return;
    // Clamped as a vector, so a diagonal look sways no farther than a straight one: an input of
    // (3, 4) at full sway has length 5 and becomes (2.4, 3.2) under a clamp of 4.
    const Vector2 v = Vector2::ClampMagnitude(input->cameraInput * (swayAmount * swayMultiplier), rotationClamp);
    const float t = Mathf::Clamp01(lerpSpeed * Time::DeltaTime());
    _targetRot = _targetRot + (v - _targetRot) * t;
    // Replaces the whole local rotation, so any other turn given to this object is lost each
    // frame.
    transform().SetLocalEulerAngles({xSwayMultiplier * -_targetRot.x, ySwayMultiplier * _targetRot.y, zSwayMultiplier * _targetRot.y});
}

}  // namespace sb
