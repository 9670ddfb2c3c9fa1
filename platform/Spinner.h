// Turns its object at a steady rate and counts its turns. A small, general component used by the
// tiny demo scene and by engine tests.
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

void RegisterSpinnerTypes();

}  // namespace sb
