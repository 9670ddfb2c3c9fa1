/*
 * Applies rate times frame time as a rotation, then places the follower from the new pose.
 */
#include "demo/Spinner.h"

#include <algorithm>
#include <cmath>

#include "platform/Time.h"

namespace sb {

void Spinner::Update() {
    Vector3 step = degreesPerSecond * Time::DeltaTime();
    transform().Rotate(step);
    // A step of (0, -90, 45) degrees adds 90 / 360 = 0.25 turns.
    float largest = std::max({std::fabs(step.x), std::fabs(step.y), std::fabs(step.z)});
    turns += largest / 360.0f;
    if (GameObject* f = follower.Get()) f->transform().SetPosition(transform().TransformPoint(followOffset));
}

}  // namespace sb
