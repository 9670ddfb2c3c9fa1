// The dashboard on the HUD canvas: what the car does, and the touch controls that drive it.
#include <cstdio>

#include "platform/UI.h"
#include "platform/Vehicle.h"

namespace sb {

namespace {

// An unassigned, disabled or inactive button reads as 0, so a control can be left out of the
// canvas. The result is exactly 0 or 1, with no partial pedal.
float Pressed(const Ref<PointerArea>& area) {
    const PointerArea* a = area.Get();
    return a && a->isActiveAndEnabled() && a->isPressed() ? 1.0f : 0.0f;
}

}  // namespace

// Texts change only when what they show does, so a steady drive writes no strings.
void VehicleDashboardDisplay::Update() {
    const VehicleController* v = vehicle.Get();
    if (!v) return;
    // Rounded before the comparison, so 79.6 and 80.4 both give 80 and cause no rewrite.
    const int kmh = static_cast<int>(std::lround(v->speed));
    if (Text* text = speedText.Get(); text && kmh != _shownSpeed) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", kmh);
        text->text = buffer;
        // Stored only after a write, so a text that is assigned later still gets its first number.
        _shownSpeed = kmh;
    }
    if (Text* text = gearText.Get(); text && v->currentGear != _shownGear) {
        char buffer[16];
        if (v->currentGear < 0) std::snprintf(buffer, sizeof buffer, "R");
        else if (v->currentGear == 0) std::snprintf(buffer, sizeof buffer, "N");
        else std::snprintf(buffer, sizeof buffer, "%d", v->currentGear);
        text->text = buffer;
        _shownGear = v->currentGear;
    }
    if (Image* bar = nitroBar.Get()) bar->SetFillAmount(v->nitroAmount / VehicleController::kFullNitro);
    // The floor of 1 keeps an unset maximum RPM from dividing by zero.
    if (Image* bar = rpmBar.Get()) bar->SetFillAmount(v->engineRPM / std::max(v->maxEngineRPM, 1.0f));
}

// The car being left gets empty inputs first, because Update will no longer write to it. Passing
// the same car again clears nothing, and null just detaches.
void VehicleDashboardInputs::SetVehicle(VehicleController* v) {
    if (VehicleController* old = vehicle.Get(); old && old != v) old->SetDashboardInputs({});
    vehicle = v;
}

void VehicleDashboardInputs::Update() {
    VehicleController* v = vehicle.Get();
    if (!v) return;
    VehicleInputs in;
    in.throttle = Pressed(throttleButton);
    in.brake = Pressed(brakeButton);
    // Right alone gives 1, left alone -1, and both together cancel to 0.
    in.steer = Pressed(rightButton) - Pressed(leftButton);
    in.handbrake = Pressed(handbrakeButton);
    in.boost = Pressed(boostButton);
    v->SetDashboardInputs(in);
}

// Update stops while this is disabled, so a button held at that moment has to be released here.
void VehicleDashboardInputs::OnDisable() {
    if (VehicleController* v = vehicle.Get()) v->SetDashboardInputs({});
}

}  // namespace sb
