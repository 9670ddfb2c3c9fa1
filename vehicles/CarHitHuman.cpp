/*
 * Acts on a trigger entry only while the parent object is the player's current car. A hit box is
 * killed above the speed limit, and a prop breaks whatever the speed. A kill also moves the parent
 * to another layer and starts a routine that moves it back; _carLayer keeps the layer to return to
 * and doubles as the sign that the swap is on.
 */
#include "vehicles/CarHitHuman.h"

#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "player/PlayerController.h"
#include "player/PlayerHooks.h"
#include "population/HitBox.h"
#include "vehicles/Breakable.h"

namespace sb {

GameObject* CarHitHuman::Car() const {
    Transform* parent = transform().parent();
    return parent ? parent->gameObject() : nullptr;
}

bool CarHitHuman::IsPlayersCurrentCar() const {
    const PlayerController* player = PlayerController::I;
    GameObject* car = Car();
    if (!player || !car || !player->currentCar) return false;
    // A car without an IPlayerCar gives null here, which cannot match, as currentCar was found set
    // above.
    return dynamic_cast<Component*>(car->GetComponent<IPlayerCar>()) == player->currentCar.Get();
}

void CarHitHuman::OnTriggerEnter(Collider& other) {
    if (!IsPlayersCurrentCar()) return;
    const VehicleController* vehicle = Car()->GetComponent<VehicleController>();
    if (vehicle && vehicle->speed > kKillSpeed)
        if (HitBox* box = other.GetComponent<HitBox>()) {
            box->CarDead(PlayerController::I->gameObject());
            PassThroughBodies();
        }
    if (Breakable* prop = other.GetComponent<Breakable>()) prop->Break(prop->myType);
}

void CarHitHuman::PassThroughBodies() {
    GameObject* car = Car();
    const int through = Layers::NameToLayer(kThroughBodiesLayer);
    if (!car || through < 0) return;
    // The layer is saved on the first hit alone. A second hit during the swap would otherwise save
    // the pass-through layer as the car's own and leave the car on it.
    if (_carLayer < 0) {
        _carLayer = car->layer;
        car->layer = through;
    }
    // The wait starts afresh with each kill: hits at 0 s and 1 s bring the layer back at 2.5 s.
    StopRoutine(_passing);
    _passing = StartRoutine(RestoreLayerLater());
}

Routine CarHitHuman::RestoreLayerLater() {
    co_await WaitForSeconds(kThroughBodiesSeconds);
    RestoreLayer();
}

void CarHitHuman::RestoreLayer() {
    if (_carLayer < 0) return;
    if (GameObject* car = Car()) car->layer = _carLayer;
    _carLayer = -1;
}

// Deactivated while passing through bodies (the routine stops with it): the car's layer comes back.
void CarHitHuman::OnDisable() {
    StopRoutine(_passing);
    RestoreLayer();
}

void RegisterCarHitHumanTypes() { Registry::Get().Component<CarHitHuman>("CarHitHuman"); }

}  // namespace sb
