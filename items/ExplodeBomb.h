// A thrown dance bomb. On its first contact with anything it bursts where it is: the ball's meshes
// hide, `particle` (the burst effect) shows, the body stops, and its sphere trigger switches on and
// grows by kGrowth metres a second until its radius reaches kBurstRadius, when the bomb is destroyed.
// Every hit box the growing sphere reaches is made to dance, once, as it enters.
//
// The trigger is the first SphereCollider marked as one on the bomb or below it, authored disabled;
// its authored radius is where the growth starts. The bomb's body has continuous collision, so a fast
// throw meets a thin wall instead of passing it between two physics steps.
//
// A bomb that touches nothing on its way (thrown off the edge of the world) never bursts; it is
// destroyed once it falls below killHeight.
#pragma once

#include <vector>

#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Scene.h"

namespace sb {

class ExplodeBomb : public Component {
public:
    static constexpr float kBurstRadius = 5;  // metres
    static constexpr float kGrowth = 2;       // metres a second

    Ref<GameObject> particle;  // the burst effect, hidden until the burst
    float killHeight = -20;    // world height below which a bomb in flight is gone
    bool explode = false;      // the burst has started

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    SphereCollider* danceZone() const { return _danceZone.Get(); }

private:
    void Burst();

    Ref<SphereCollider> _danceZone;
    Ref<Rigidbody> _body;
    std::vector<MeshRenderer*> _meshes;  // the burst's list, sized while the bomb is made
};

}  // namespace sb
