// Walks its object from one random point to the next inside a square around where it started.
// Demo content for the tiny scene; a run is the same for the same seed.
#pragma once

#include "platform/Scene.h"

namespace sb {

class Wanderer : public Component {
public:
    float halfExtent = 5;  // metres around the start
    float speed = 2;       // metres per second
    int legs = 0;          // targets reached so far

    void Start() override;
    void Update() override;

private:
    void PickTarget();
    Vector3 _origin;
    Vector3 _target;
};

}  // namespace sb
