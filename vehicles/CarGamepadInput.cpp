#include "vehicles/CarGamepadInput.h"

#include <algorithm>

#include "platform/UI.h"
#include "platform/Vehicle.h"

namespace sb {

namespace {

float Held(KeyCode key) { return Input::GetKey(key) ? 1.0f : 0.0f; }

float Pressed(const Ref<PointerArea>& area) {
    const PointerArea* a = area.Get();
    return a && a->isActiveAndEnabled() && a->isPressed() ? 1.0f : 0.0f;
}

}  // namespace

void CarGamepadInput::Awake() {
    if (!dashboard) dashboard = GetComponent<VehicleDashboardInputs>();
}

// The dashboard hands the car its touch controls in Update and replaces them whole, so they are read
// again here and joined with the pad's.
void CarGamepadInput::LateUpdate() {
    const VehicleDashboardInputs* touch = dashboard.Get();
    VehicleController* vehicle = touch ? touch->vehicle.Get() : nullptr;
    if (!vehicle) return;
    VehicleInputs in;
    in.throttle = std::max(Pressed(touch->throttleButton), Held(throttle));
    in.brake = std::max(Pressed(touch->brakeButton), Held(brake));
    in.steer = Pressed(touch->rightButton) - Pressed(touch->leftButton);
    in.handbrake = Pressed(touch->handbrakeButton);
    in.boost = std::max(Pressed(touch->boostButton), Held(boost));
    vehicle->SetDashboardInputs(in);
}

void RegisterCarGamepadInputTypes() {
    Registry::Get()
        .Component<CarGamepadInput>("CarGamepadInput")
        .Field("throttle", &CarGamepadInput::throttle)
        .Field("brake", &CarGamepadInput::brake)
        .Field("boost", &CarGamepadInput::boost)
        .Field("dashboard", &CarGamepadInput::dashboard);
}

}  // namespace sb
