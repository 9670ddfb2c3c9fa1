#include "vehicles/CarControllerZelto.h"

#include <string>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "platform/Vehicle.h"
#include "player/PlayerController.h"
#include "vehicles/CarNitro.h"
#include "vehicles/DrivingHooks.h"

namespace sb {

namespace {

void Show(const Ref<GameObject>& g, bool visible) {
    if (GameObject* o = g.Get()) o->SetActive(visible);
}

void ShowButton(Button* b, bool visible) {
    if (b) b->gameObject()->SetActive(visible);
}

// The heading of `rotation` alone, upright: its forward laid flat (its up, for a car on its nose).
Quaternion Upright(Quaternion rotation) {
    Vector3 heading = rotation * Vector3::forward();
    heading.y = 0;
    if (heading.SqrMagnitude() < 1e-6f) {
        heading = rotation * Vector3::up();
        heading.y = 0;
    }
    return heading.SqrMagnitude() < 1e-6f ? Quaternion::identity() : Quaternion::LookRotation(heading.Normalized());
}

// Where the player steps out: the exit point, unless a building stands there (a car stopped with
// its door against a wall), then the other door, then ahead of the car, then behind it. A standing
// capsule's middle and upper body are what a wall must leave free. With every side against a
// building, or no building layer, the exit point.
Vector3 FreeExit(const Transform& car, Vector3 exit) {
    const int building = Layers::NameToLayer("Building");
    if (building < 0) return exit;
    const uint32_t mask = 1u << building;
    constexpr float kRadius = 0.4f, kAhead = 3.5f;
    const Vector3 local = car.InverseTransformPoint(exit);
    const Vector3 candidates[] = {exit, car.TransformPoint({-local.x, local.y, local.z}),
                                  car.TransformPoint({0, local.y, kAhead}), car.TransformPoint({0, local.y, -kAhead})};
    for (Vector3 at : candidates)
        if (!Physics::CheckSphere(at, kRadius, mask) && !Physics::CheckSphere(at + Vector3{0, 0.5f, 0}, kRadius, mask))
            return at;
    return exit;
}

// Where the player's centre stands when stepping out at `exit`: a car tipped nose-down or onto its
// side (against a kerb, half over the quay) can hold its door below the ground's top, and the
// player then stands on the ground there rather than in the slab. `feet` is how far below the
// centre the player's feet are.
Vector3 OnTheGround(Vector3 exit, float feet) {
    const int ground = Layers::NameToLayer("Ground");
    if (ground < 0) return exit;
    constexpr float kAbove = 2;  // the ray starts this far over the door, above any kerb
    RaycastHit hit;
    if (Physics::Raycast(exit + Vector3{0, kAbove, 0}, Vector3::down(), hit, kAbove + feet, 1u << ground) &&
        exit.y - feet < hit.point.y)
        exit.y = hit.point.y + feet;
    return exit;
}

}  // namespace

void CarControllerZelto::Start() { SetThis(); }

void CarControllerZelto::SetThis() {
    ICharacterSelection* selection = PlayerHooks::gameManager.Get();
    if (selection && selection->isSelectedCharacterWoman() && character && characterWoman) {
        Show(character, false);
        Show(characterWoman, false);
        character = characterWoman;
    }
    if (character) {
        Show(character, false);
        Show(characterWoman, false);
    }
    startPos = transform().position();
    startRot = transform().rotation();
    vehicleController = GetComponent<VehicleController>();
    aICarController = GetComponent<AICarController>();
    if (myType == CarType::Moving) SetAiCar();
    else SetIdleCar();
}

void CarControllerZelto::SetAiCar() {
    if (AICarController* ai = aICarController.Get()) ai->SetEnabled(true);
    // Traffic keeps its authored torque; without one the player's drive would have no engine.
    if (startTorque <= 0)
        Log::Error("CarControllerZelto on \"" + ObjectPath(*gameObject()) +
                   "\": a Moving car needs its startTorque (the engine torque restored on getting in), found " +
                   std::to_string(startTorque));
}

void CarControllerZelto::SetIdleCar() {
    VehicleController* vehicle = vehicleController.Get();
    if (vehicle && PlayerController::I) vehicle->nitroAmount = PlayerController::I->globalNos;
    if (vehicle) vehicle->SetEnabled(false);
    if (Collider* c = hitCol.Get()) c->SetEnabled(false);
    if (vehicle) startTorque = vehicle->maxEngineTorque;
}

void CarControllerZelto::ResetThis() {
    transform().SetPositionAndRotation(startPos, startRot);
    if (Rigidbody* rb = GetComponent<Rigidbody>()) {
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
    Physics::SyncTransforms();
    SetThis();
    SetObjectActive(carObjects, false);
}

void CarControllerZelto::SetObjectActive(const std::vector<Ref<GameObject>>& objects, bool active) {
    for (const Ref<GameObject>& g : objects) Show(g, active);
}

bool CarControllerZelto::IsPlayerNearCar() const {
    const PlayerController* player = PlayerController::I;
    return player && Vector3::Distance(player->transform().position(), transform().position()) < kNearDistance;
}

void CarControllerZelto::CarStop() {
    if (AICarController* ai = aICarController.Get()) ai->isOnFrontChar = true;
}

void CarControllerZelto::CarGo() {
    if (AICarController* ai = aICarController.Get()) ai->isOnFrontChar = false;
}

// ---- IPlayerCar ----

Component* CarControllerZelto::GetVehicleController() { return vehicleController.Get(); }

void CarControllerZelto::SetNitro(float amount) {
    if (VehicleController* vehicle = vehicleController.Get()) vehicle->nitroAmount = amount;
}

void CarControllerZelto::SetPlayerDriving(bool isPlayerDriving) {
    VehicleController* vehicle = vehicleController.Get();
    if (!vehicle) return;
    for (VehicleWheel* wheel : vehicle->wheels())
        if (wheel) wheel->isPlayerDriving = isPlayerDriving;
}

void CarControllerZelto::OnClickCarInButton() {
    PlayerController* player = PlayerController::I;
    VehicleController* vehicle = vehicleController.Get();
    if (!player || !vehicle || player->isInCar) return;
    _isDriven = true;

    vehicle->maxEngineTorque = startTorque;
    player->isInCar = true;

    IPlayerHud* buttons = PlayerHooks::hud.Get();
    ICarHud* hud = DrivingHooks::hud.Get();
    if (buttons) {
        ShowButton(buttons->GetCarOutButton(), true);
        // Part of the on-foot HUD: the car on offer is the one being driven.
        ShowButton(buttons->GetCarButton(), false);
    }
    if (hud) hud->ShowPlayerHuds(false);

    if (GameObject* cam = player->miniMapCam.Get()) cam->transform().SetParent(&transform());
    if (hud) hud->OnPlayerCarIn();

    Show(character, true);

    // The objects are still hidden here: look at inactive ones too.
    if (GameObject* cam = carObjects.size() > 0 ? carObjects[0].Get() : nullptr)
        if (auto* chase = cam->GetComponentInChildren<VehicleCamera>(true)) chase->SetTarget(vehicle);
    if (GameObject* dash = carObjects.size() > 1 ? carObjects[1].Get() : nullptr) {
        if (auto* display = dash->GetComponentInChildren<VehicleDashboardDisplay>(true)) display->SetVehicle(vehicle);
        if (auto* inputs = dash->GetComponentInChildren<VehicleDashboardInputs>(true)) inputs->SetVehicle(vehicle);
    }

    if (Collider* c = hitCol.Get()) c->SetEnabled(true);
    if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->isKinematic = false;
    // The package runs the game's nitro step in the driven car's physics steps.
    vehicle->nitroHandler = CarNitro::I;
    vehicle->SetEnabled(true);

    SetObjectActive(playerObjects, false);
    SetObjectActive(carObjects, true);
    for (const Ref<GameObject>& g : playerObjects)
        if (GameObject* o = g.Get()) o->transform().SetParent(&transform());

    if (myType == CarType::Moving) {
        if (AICarController* ai = aICarController.Get()) ai->SetEnabled(false);
        if (Collider* c = hitCol.Get()) c->SetEnabled(true);
    }
}

void CarControllerZelto::OnClickCarOutButton() {
    PlayerController* player = PlayerController::I;
    VehicleController* vehicle = vehicleController.Get();
    if (!player || !vehicle || !_isDriven) return;
    _isDriven = false;

    player->globalNos = vehicle->nitroAmount;
    player->isInCar = false;

    IPlayerHud* buttons = PlayerHooks::hud.Get();
    ICarHud* hud = DrivingHooks::hud.Get();
    if (buttons) {
        ShowButton(buttons->GetCarOutButton(), false);
        // Still standing in this car's zone, the player is offered it again.
        ShowButton(buttons->GetCarButton(), player->currentCar.Get() == this);
    }
    if (hud) {
        hud->ShowPlayerHuds(true);
        hud->OnPlayerCarOut();
    }

    if (GameObject* cam = player->miniMapCam.Get()) cam->transform().SetParent(&player->transform());

    Show(character, false);

    if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->isKinematic = true;
    if (Collider* c = hitCol.Get()) c->SetEnabled(false);
    vehicle->SetEnabled(false);
    vehicle->nitroHandler = nullptr;

    SetObjectActive(playerObjects, true);
    SetObjectActive(carObjects, false);

    const CharacterController* capsule = player->characterController.Get();
    const float feet = capsule ? capsule->height * 0.5f - capsule->center.y : 0.9f;
    const Vector3 exit =
        OnTheGround(FreeExit(transform(), carExitPoint ? carExitPoint->transform().position() : transform().position()), feet);
    for (const Ref<GameObject>& g : playerCore) {
        GameObject* o = g.Get();
        if (!o) continue;
        Transform& t = o->transform();
        t.SetPosition(exit);
        t.SetParent(nullptr);
        t.SetRotation(Upright(t.rotation()));
    }
    // The player's own probes later in this frame see it where it now stands.
    Physics::SyncTransforms();

    // A traffic car the player has used stays parked: its AI driver stays off.
    if (myType == CarType::Moving)
        if (Collider* c = hitCol.Get()) c->SetEnabled(false);
}

void RegisterCarControllerZeltoTypes() {
    Registry::Get()
        .Component<CarControllerZelto>("CarControllerZelto")
        .Field("playerObjects", &CarControllerZelto::playerObjects)
        .Field("carObjects", &CarControllerZelto::carObjects)
        .Field("playerCore", &CarControllerZelto::playerCore)
        .Field("carExitPoint", &CarControllerZelto::carExitPoint)
        .Field("hitCol", &CarControllerZelto::hitCol)
        .Field("myType", &CarControllerZelto::myType)
        .Field("aICarController", &CarControllerZelto::aICarController)
        .Field("vehicleController", &CarControllerZelto::vehicleController)
        .Field("startPos", &CarControllerZelto::startPos)
        .Field("startRot", &CarControllerZelto::startRot)
        .Field("character", &CarControllerZelto::character)
        .Field("characterWoman", &CarControllerZelto::characterWoman)
        .Field("startTorque", &CarControllerZelto::startTorque)
        .Operation("SetThis", &CarControllerZelto::SetThis)
        .Operation("ResetThis", &CarControllerZelto::ResetThis)
        .Operation("SetAiCar", &CarControllerZelto::SetAiCar)
        .Operation("SetIdleCar", &CarControllerZelto::SetIdleCar)
        .Operation("CarStop", &CarControllerZelto::CarStop)
        .Operation("CarGo", &CarControllerZelto::CarGo)
        .Operation("OnClickCarInButton", &CarControllerZelto::OnClickCarInButton)
        .Operation("OnClickCarOutButton", &CarControllerZelto::OnClickCarOutButton);
}

}  // namespace sb
