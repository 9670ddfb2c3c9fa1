// Eases the main camera's field of view towards targetFOV (aiming narrows it and widens it back).
#pragma once

#include "platform/Presentation.h"
#include "platform/Scene.h"

namespace sb {

class FieldOfView : public Component {
public:
    // Degrees; both are the camera's field of view at the first frame.
    float targetFOV = 60;
    float initialFOV = 60;

    void Start() override;
    void Update() override;

private:
    Ref<Camera> _mainCamera;
};

}  // namespace sb
