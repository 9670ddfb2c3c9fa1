// Pulls the view towards a marked target near the crosshair. In every frame that has physics steps a
// sphere is cast along the view once they are done; if it hits an object with an AimAssistTarget,
// every frame the camera's pitch and yaw get a pull proportional to the target's angle off the view's
// centre and to `strength`. The pull stops as soon as the cast misses.
#pragma once

#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class CameraLook;

class AimAssist : public Component {
public:
    float radius = 0.3f;  // metres, within [0, 2]
    // Within [0, 100]; the drawn firearm sets it, and it stays after the firearm is put away.
    float strength = 0;
    Ref<CameraLook> cameraLook;  // this object's when not authored

    // Signed offsets of the target from the view's centre, degrees: xAngle positive to the right,
    // yAngle positive up.
    float xAngle = 0;
    float yAngle = 0;

    bool isTargetDetected() const { return _targetDetected; }

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;

private:
    static constexpr float kCastLength = 99;  // metres

    void CastForTarget();

    bool _isCastDue = false;  // a physics step ran since the last cast
    bool _targetDetected = false;
    Ref<GameObject> _target;  // the aim point
    Vector2 _targetRot;
};

}  // namespace sb
