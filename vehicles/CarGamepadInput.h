// A game controller's driving controls, beside the dashboard's touch controls: the right trigger is
// the throttle, the left trigger the brake, X the nitro. The left stick steers (and its up and down
// work the pedals) and A pulls the handbrake through the keys the vehicle reads itself ("Horizontal",
// "Vertical", Space). On the dashboard's object, which is shown only while the player drives.
#pragma once

#include "platform/Input.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class VehicleDashboardInputs;

class CarGamepadInput : public Component {
public:
    KeyCode throttle = KeyCode::JoystickButton11;
    KeyCode brake = KeyCode::JoystickButton10;
    KeyCode boost = KeyCode::JoystickButton2;

    Ref<VehicleDashboardInputs> dashboard;  // taken from this object when not set

    void Awake() override;
    // After the dashboard's Update, so the pads and the touch controls reach the car together.
    void LateUpdate() override;
};

void RegisterCarGamepadInputTypes();

}  // namespace sb
