// A trigger on an officer that halts it while the car the player drives is inside: the driven car's
// colliders carry the tag "CurrentCar". When the car leaves, the officer runs on at resumeSpeed.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class PoliceBotController;

class PoliceStop : public Component {
public:
    Ref<PoliceBotController> policeBotController;  // found among the parents at the first frame
    // The agent's speed once the car has left (metres per second). The officer's template sets it to
    // its own running speed.
    float resumeSpeed = 1.5f;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

void RegisterPoliceStopTypes();

}  // namespace sb
