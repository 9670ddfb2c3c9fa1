// A thrown dance bomb. On its first contact with anything it bursts where it is: the ball's meshes
// hide, `particle` (the burst effect) shows, the body stops, and its sphere trigger switches on and
// grows by kGrowth metres a second until its radius reaches kBurstRadius, when the bomb is destroyed.
// Every hit box the growing sphere reaches is made to dance, once, as it enters.
//
// The trigger is the first SphereCollider marked as one on the bomb or below it, authored disabled;
// its authored radius is where the growth starts.
//
// A small bomb is fast for its size, and the physics' continuous collision does not guard a body
// (whose shape is always a compound) against passing through a thin wall within one step. So before
// each physics step the bomb sweeps its own sphere along the step's travel and, if that meets
// something, bursts at the point of contact.
#pragma once

#include "platform/Physics.h"
#include "platform/Scene.h"

namespace sb {

class ExplodeBomb : public Component {
public:
    static constexpr float kBurstRadius = 5;  // metres
    static constexpr float kGrowth = 2;       // metres a second

    Ref<GameObject> particle;  // the burst effect, hidden until the burst
    bool explode = false;      // the burst has started

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    SphereCollider* danceZone() const { return _danceZone.Get(); }

private:
    void Burst();

    Ref<SphereCollider> _danceZone;
    Ref<Rigidbody> _body;
    Ref<SphereCollider> _ball;  // the solid sphere that meets the world
};

}  // namespace sb
