/*
 * Holds the car while colliders with the chosen tags are in the trigger, counting them in and out
 * so that it goes again when the last one leaves.
 */
#include "vehicles/CarStop.h"

#include "platform/Physics.h"
#include "vehicles/CarControllerZelto.h"

namespace sb {

bool CarStop::IsStoppedFor(const Collider& other) {
    const GameObject& g = *other.gameObject();
    return g.CompareTag("Player") || g.CompareTag("CurrentCar") || g.CompareTag("enemy");
}

void CarStop::Start() { carController = GetComponentInParent<CarControllerZelto>(); }

void CarStop::OnTriggerEnter(Collider& other) {
    if (!IsStoppedFor(other)) return;
    ++_inFront;
    if (CarControllerZelto* car = carController.Get()) car->CarStop();
}

void CarStop::OnTriggerExit(Collider& other) {
    if (!IsStoppedFor(other) || _inFront == 0) return;
    // With two people in front, the first to leave brings the count to 1 and the car stays
    // stopped.
    if (--_inFront > 0) return;
    if (CarControllerZelto* car = carController.Get()) car->CarGo();
}

void RegisterCarStopTypes() {
    Registry::Get().Component<CarStop>("CarStop").Field("carController", &CarStop::carController);
}

}  // namespace sb
