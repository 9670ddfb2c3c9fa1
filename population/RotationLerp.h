// The turn that the look trigger and the boss's voice trigger share: a character turns to a rotation
// over a duration, stepped at the end of every frame, one turn at a time.
#pragma once

#include <functional>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace sb {

class GameObject;

// A turn asked for while `isRotating` is set is dropped, not queued. `isRotating` belongs to the
// component that runs the routine, so it lives as long as the routine does. When `isOver` is given
// and says so, the turn stops where it is (a pedestrian who dies mid-turn lies as it fell).
Routine LerpRotationOf(Ref<GameObject> character, Quaternion targetRotation, float duration, bool& isRotating,
                       std::function<bool()> isOver = {});

// The rotation that faces `to` from `from`, turning about the vertical only: a character looking at
// someone taller or shorter stays upright.
Quaternion FacingRotation(Vector3 from, Vector3 to, Quaternion otherwise);

}  // namespace sb
