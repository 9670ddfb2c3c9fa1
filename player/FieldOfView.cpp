/*
 * Closes a share of the gap to targetFOV every frame.
 */
#include "player/FieldOfView.h"

#include "platform/Time.h"

namespace sb {

void FieldOfView::Start() {
    _mainCamera = GetComponent<Camera>();
    if (!_mainCamera) _mainCamera = Camera::main();
    if (Camera* cam = _mainCamera.Get()) targetFOV = initialFOV = cam->fieldOfView;
}

void FieldOfView::Update() {
    Camera* cam = _mainCamera.Get();
    if (!cam) return;
    // A 0.01 s frame covers 0.2 of the gap; from 0.05 s it covers all.
    const float k = Mathf::Clamp01(Time::DeltaTime() * 20);
    cam->fieldOfView += (targetFOV - cam->fieldOfView) * k;
}

}  // namespace sb
