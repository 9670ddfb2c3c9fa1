// The probe that finds a free spot in front of the player for a car bought in the car store: a
// trigger volume (with a kinematic rigid body, so it notices static geometry too) carried as a child
// of the player and hidden until the store shows it and calls GetCleanPosition.
//
// The search puts the probe 2 m ahead and checks it for 0.1 s; while anything stays in it the probe
// steps `directionz` further ahead (and `directionx` sideways) and checks again. Ground, bridges and
// the player's camera never block it; a level boundary ("LvelEnd") sends it back to 3 m ahead. A
// free spot goes to the car store as the probe's world position and rotation, and the probe hides.
// A search that is still blocked after kMaxSteps checks gives up and hides the probe.
#pragma once

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sb {

// The car store's side (GiftStoreManager): where the bought car appears.
class ICarSpawnStore {
public:
    virtual ~ICarSpawnStore() = default;
    virtual void GetSpawnPosStart(Vector3 position, Quaternion rotation) = 0;
};

class CarSpawnCol : public Component {
public:
    static constexpr Vector3 kStartPosition{0, 0, 2};    // local, in the player's space
    static constexpr Vector3 kLevelEndPosition{0, 0, 3};
    static constexpr float kCheckSeconds = 0.1f;
    // Checks before the search gives up: 2 m apart, 40 of them reach some 80 m ahead, past any
    // street's parked cars and people.
    static constexpr int kMaxSteps = 40;

    Ref<Component> giftStoreManager;  // the car store (an ICarSpawnStore); empty: nobody is told
    float directionz = 2;             // forward step of the search
    float directionx = 0;             // sideways step
    Vector3 cleanPos;                 // the probe's local position while blocked; zero means free
    int searchSteps = 0;              // checks the last search made (read-only)

    void GetCleanPosition();

    void OnTriggerStay(Collider& other) override;

private:
    Routine Search();
    RoutineHandle _search;
};

void RegisterCarSpawnColTypes();

}  // namespace sb
