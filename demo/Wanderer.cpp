/*
 * Moves towards a target each frame and draws the next on arrival, around the origin that Start
 * records.
 */
#include "demo/Wanderer.h"

#include "platform/Random.h"
#include "platform/Time.h"

namespace sb {

void Wanderer::Start() {
    _origin = transform().position();
    PickTarget();
}

void Wanderer::PickTarget() {
    _target = _origin + Vector3{Random::Range(-halfExtent, halfExtent), 0, Random::Range(-halfExtent, halfExtent)};
}

void Wanderer::Update() {
    Vector3 p = Vector3::MoveTowards(transform().position(), _target, speed * Time::DeltaTime());
    transform().SetPosition(p);
    // Compares squared distance: 1e-6 means within 0.001 of the target.
    if ((p - _target).SqrMagnitude() < 1e-6f) {
        ++legs;
        PickTarget();
    }
}

}  // namespace sb
