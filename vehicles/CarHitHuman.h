// The trigger through which the player's car knocks people down and smashes props. It sits on a
// direct child of each drivable car and only works while that car is the player's current car:
// above 10 km/h a person whose ragdoll it touches is run over (the hit box's CarDead: dead and
// thrown clear of the car), and a breakable prop breaks at any speed.
//
// Right after a run-over the car passes through ragdolls for a moment (its body goes to the layer
// "Car Through Bodies", which does not meet "Ragdoll"): a 1.2 t car pressing on a 70 kg body would
// shove it under its floor and climb onto it. The throw alone carries the body clear.
#pragma once

#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sb {

class CarHitHuman : public Component {
public:
    static constexpr float kKillSpeed = 10;              // km/h; at this speed or less nobody dies
    static constexpr float kThroughBodiesSeconds = 1.5f;  // how long the car passes through ragdolls
    static constexpr const char* kThroughBodiesLayer = "Car Through Bodies";

    void OnTriggerEnter(Collider& other) override;
    void OnDisable() override;

private:
    // The car's root object (the trigger's parent), or nullptr.
    GameObject* Car() const;
    bool IsPlayersCurrentCar() const;
    // Moves the car to the pass-through layer, or keeps it there a while longer.
    void PassThroughBodies();
    Routine RestoreLayerLater();
    void RestoreLayer();
    RoutineHandle _passing;
    int _carLayer = -1;  // the car's own layer while it passes through bodies, else -1
};

void RegisterCarHitHumanTypes();

}  // namespace sb
