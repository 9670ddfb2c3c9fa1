// Turns its object at a steady rate and counts its turns. Demo content: the tiny scene shows it, and
// the engine's tests use it as a component with a field of each common kind and an operation.
#pragma once

#include "platform/Scene.h"

namespace sb {

class Spinner : public Component {
public:
    Vector3 degreesPerSecond{0, 90, 0};
    Ref<GameObject> follower;  // moved to stay `followOffset` from this object, if set

    Vector3 followOffset{0, 0, 2};
    float turns = 0;  // whole and partial turns about the largest axis so far

    void Update() override;
    void Reverse() { degreesPerSecond = -degreesPerSecond; }
};

}  // namespace sb
