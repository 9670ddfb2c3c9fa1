// A pack of money lying in the world: dropped by a person who dies, or placed loose for the
// collect-money quest. Walking over it pulls it to the player in 0.4 s; then it pays its value, once,
// and hides.
//
// ResetThis re-arms it: a pack that a revived person drops again pays again. A pack carried by
// someone keeps the place its carrier gave it; a loose one goes back to where it lay at the first
// frame.
#pragma once

#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "population/PopulationHooks.h"

namespace sb {

class MoneyPack : public Component, public IMoneyPack {
public:
    static constexpr float kPullSeconds = 0.4f;

    MoneyPack() { _colliders.reserve(4); }  // its own collider and its pick-up trigger's, and room

    int value = 10;  // dollars paid on pick-up
    Vector3 startPos;
    Ref<Component> quest;  // the collect-money quest (an IQuestCollectMoney), or none
    bool inLock = false;   // paid out: never pays again until ResetThis

    // Also the revival of the person carrying it.
    void ResetThis() override;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void Pay();
    void EnableColliders(bool enabled);

    Ref<Rigidbody> _body;
    bool _isBodyKinematic = false;  // as authored
    // EnableColliders' list, kept so that a reset allocates nothing. Room is made when the pack is
    // made: a pack on an officer who never died is reset without ever having woken.
    std::vector<Collider*> _colliders;
};

void RegisterMoneyPackTypes();

}  // namespace sb
