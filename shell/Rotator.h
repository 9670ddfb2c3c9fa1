// Spins its object in its own frame: RotationAxis x RotationSpeed degrees per second, as Euler angles.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class Rotator : public Component {
public:
    float RotationSpeed = 0;  // degrees per second
    Vector3 RotationAxis;

    void Update() override;
};

void RegisterRotatorTypes();

}  // namespace sb
