// Mouse or swipe look for the first-person camera. The camera sits in a rig that is not a child of
// the player: rig root (follows the eye point, turns with the player's yaw) > head-bob object >
// camera (pitches). The hub's cameraInput.x pitches the camera, cameraInput.y turns the player's body
// and the rig together.
//
// Turning uses the engine's fixed physics step rather than the frame time, so one input delta turns
// the view by the same angle at any frame rate: a yaw input of 10 at sensitivity 5 and a 0.02 s step
// turns by 1 degree.
#pragma once

#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class InputManager;
class PlayerController;

class CameraLook : public Component {
public:
    float sensitivity = 5;            // within [0, 100]
    float sensitivityMultiplier = 1;  // lowered while aiming down sights; 1 at the first frame
    // x: accumulated pitch, degrees in [-90, 90], negative looks up. y: this frame's yaw rate.
    Vector2 rot;
    // Extra pitch (x) and yaw rate (y) added every frame by the aim assist; zero without a target.
    Vector2 additionalRot;
    // While false (the inventory screen is open) the view neither pitches nor turns, but the rig still
    // follows the eye point.
    bool canRotateCamera = true;
    // The player's "invert look" option: the pitch input tilts the view the other way.
    bool isLookInverted = false;
    Ref<InputManager> inputManager;

    // Moves the rig root to a world position (the respawn).
    void SetPosition(Vector3 position);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    // The camera's grandparent; its parent when it has no grandparent.
    Transform* RigRoot() const;

    Ref<GameObject> _cameraPositionReference;  // the eye point
    Ref<GameObject> _playerTransform;
    Ref<PlayerController> _playerController;
    float _xRotation = 0;  // the pitch applied to the camera, degrees
};

}  // namespace sb
