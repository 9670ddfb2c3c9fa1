// Moves the eye point (the object the camera rig follows) towards 0.1 m below the top of the
// player's capsule, smoothly, so crouching lowers the view over a few frames instead of at once.
// The eye point must not be a child of the capsule's moving parts.
#pragma once

#include "platform/Physics.h"
#include "platform/Scene.h"

namespace sb {

class SetCameraReferencePosition : public Component {
public:
    Ref<GameObject> cameraReference;  // authored: the eye point

    void Awake() override;
    void Update() override;

private:
    Ref<CharacterController> _CC;
};

}  // namespace sb
