// The player's side of a car: the component on a car's root object, beside its vehicle controller,
// its AI driver (traffic cars) and its rigid body, that switches the car between scenery or traffic
// and the player's vehicle.
//
// The car's root object carries its trigger volume, tagged "Car": walking into it makes this the
// player's current car (the player controller's car zone), which offers the get-in button. Getting
// in hides the on-foot player and HUD, parents the player's objects to the car, turns on its physics,
// the chase camera and the dashboard, and hands the controls to the player; getting out puts the
// player back on foot at carExitPoint, upright. The nitro amount lives in the car while it is driven
// and in the player's globalNos otherwise.
//
// Authoring: playerObjects and playerCore name the player's root objects (body, camera rig, eye
// point); carObjects[0] carries the VehicleCamera, carObjects[1] the dashboard (VehicleDashboardDisplay
// and VehicleDashboardInputs); a collider tagged "CurrentCar" belongs among carObjects, so that only
// the driven car carries that tag. carExitPoint lies inside the car's trigger, so a player who got out
// is offered the car again. A parked car's body is authored kinematic.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"

namespace sb {

class AICarController;
class Collider;
class VehicleController;

enum class CarType : int32_t {
    Moving = 0,  // traffic, driven by the AI driver until the player takes it
    Idle = 1,    // parked
};

class CarControllerZelto : public Component, public IPlayerCar {
public:
    static constexpr float kNearDistance = 4;  // metres from the car's origin

    std::vector<Ref<GameObject>> playerObjects;  // hidden and carried by the car while driving
    std::vector<Ref<GameObject>> carObjects;     // shown only while driving: [0] camera, [1] dashboard
    std::vector<Ref<GameObject>> playerCore;     // put down at the exit point on getting out
    Ref<GameObject> carExitPoint;
    Ref<Collider> hitCol;  // enabled only while the player drives this car
    CarType myType = CarType::Idle;
    Ref<AICarController> aICarController;   // taken from this object
    Ref<VehicleController> vehicleController;
    Vector3 startPos;
    Quaternion startRot;
    Ref<GameObject> character;       // the driver figure shown while the player drives; may be empty
    Ref<GameObject> characterWoman;  // replaces `character` when the female character is chosen
    // The engine torque restored on getting in: captured by a parked car, authored for traffic.
    float startTorque = 0;

    // Whether the player sits in this car now.
    bool isDriven() const { return _isDriven; }

    void SetThis();
    // Back to the pose of the first frame, set up again, the driving objects hidden.
    void ResetThis();
    void SetAiCar();
    void SetIdleCar();
    static void SetObjectActive(const std::vector<Ref<GameObject>>& objects, bool active);
    bool IsPlayerNearCar() const;
    void CarStop();
    void CarGo();

    // ---- IPlayerCar ----
    Component* GetVehicleController() override;
    void SetNitro(float amount) override;
    void SetPlayerDriving(bool isPlayerDriving) override;
    // Get in; nothing while the player already drives a car.
    void OnClickCarInButton() override;
    // Get out; nothing unless the player drives this car.
    void OnClickCarOutButton() override;

    void Start() override;

private:
    bool _isDriven = false;
};

void RegisterCarControllerZeltoTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::CarType, "Moving", "Idle")
