// The trigger at the front of a traffic car: while the player, the player's car ("CurrentCar") or a
// pedestrian ("enemy") stands in it, the car's AI driver halts; once the last of them has left, it
// drives on.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class CarControllerZelto;

class CarStop : public Component {
public:
    Ref<CarControllerZelto> carController;  // among the ancestors, taken at the first frame

    // Whether `other` is someone the car stops for.
    static bool IsStoppedFor(const Collider& other);

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisable() override { _inFront = 0; }

private:
    // Colliders that stop the car and are in the trigger now. Exits follow enters, also for colliders
    // that are disabled or destroyed, so a count keeps track without a list; it starts again from
    // nothing when the trigger's object is switched off, which ends its overlaps unseen.
    int _inFront = 0;
};

void RegisterCarStopTypes();

}  // namespace sb
