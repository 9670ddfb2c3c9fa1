/*
 * Turns a character with a coroutine that blends from the rotation it held at the start to the
 * target, and works out upright facing rotations. The caller's `isRotating` flag is the lock: set
 * once a turn begins, cleared on each way out of the loop.
 */
#include "population/RotationLerp.h"

#include "platform/Scene.h"
#include "platform/Time.h"

namespace sb {

Routine LerpRotationOf(Ref<GameObject> character, Quaternion targetRotation, float duration, bool& isRotating,
                       std::function<bool()> isOver) {
    if (isRotating) co_return;
    GameObject* g = character.Get();
    if (!g) co_return;
    isRotating = true;
    const Quaternion start = g->transform().rotation();
    float elapsed = 0;
    for (;;) {
        co_await WaitForEndOfFrame();
        g = character.Get();
        if (!g || (isOver && isOver())) break;
        if (elapsed < duration) {
            // With a duration of 1 s and frames of 0.25 s the blend goes 0, 0.25, 0.5, 0.75, and
            // the fifth frame sets the exact target. A zero duration skips this division and lands
            // there on the first.
            g->transform().SetRotation(Quaternion::Slerp(start, targetRotation, elapsed / duration));
            elapsed += Time::DeltaTime();
        } else {
            g->transform().SetRotation(targetRotation);
            break;
        }
    }
    isRotating = false;
}

Quaternion FacingRotation(Vector3 from, Vector3 to, Quaternion otherwise) {
    const Vector3 flat{to.x - from.x, 0, to.z - from.z};
    // 1e-8 is a squared distance: within 0.1 mm on the level there is no direction to face, so
    // `otherwise` is returned.
    return flat.SqrMagnitude() > 1e-8f ? Quaternion::LookRotation(flat) : otherwise;
}

}  // namespace sb
