// Sways a held model against the look input, on the first child of a firearm's held object: the model
// lags a turn by up to rotationClamp degrees and eases back. Turning left and right swings it about
// both its vertical and its forward axis; looking up and down tips it.
#pragma once

#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class InputManager;

class FirstPersonSway : public Component {
public:
    float swayAmount = 1;        // degrees per unit of look input
    float rotationClamp = 4;     // degrees, the largest sway
    float lerpSpeed = 6;         // per second
    float aimSwayMultiplier = 0.3f;
    float swayMultiplier = 1;    // the current factor: aimSwayMultiplier while aiming, else 1
    Vector2 _targetRot;          // the smoothed sway, degrees
    float xSwayMultiplier = 1, ySwayMultiplier = 1, zSwayMultiplier = 1;

    void AimSway(bool value) { swayMultiplier = value ? aimSwayMultiplier : 1; }

    void Start() override;
    void Update() override;

private:
    Ref<InputManager> _inputManager;
};

}  // namespace sb
