#include "population/RagdollThrow.h"

#include "platform/Physics.h"

namespace sb {

namespace {

// The horizontal part of a vector, as a unit vector (zero when it has none).
Vector3 FlatDirection(Vector3 v) { return Vector3{v.x, 0, v.z}.Normalized(); }

}  // namespace

Vector3 RagdollThrow::Death(Vector3 body, Vector3 player) {
    return Vector3::up() * kDeathUp + FlatDirection(player - body) * kDeathTowardPlayer;
}

Vector3 RagdollThrow::Car(Vector3 body, Vector3 car, Vector3 carVelocity) {
    Vector3 away = FlatDirection(body - car);
    const Vector3 way = FlatDirection(carVelocity);
    if (way.SqrMagnitude() > 0) {
        // Forward with the car and out to the side the pedestrian stood on, off the car's path.
        Vector3 side = FlatDirection(away - way * Vector3::Dot(away, way));
        if (side.SqrMagnitude() == 0) side = Vector3::Cross(Vector3::up(), way);
        away = (way + side * 0.7f).Normalized();
    }
    if (away.SqrMagnitude() == 0) away = Vector3::forward();
    const bool fast = carVelocity.Magnitude() >= kCarFastSpeed;
    return away * (fast ? kCarFastAway : kCarSlowAway) + Vector3::up() * (fast ? kCarFastUp : kCarSlowUp);
}

Vector3 RagdollThrow::Strike(Vector3 body, Vector3 striker) {
    return FlatDirection(body - striker) * kStrikeAway + Vector3::up() * kStrikeUp;
}

void RagdollThrow::Apply(const std::vector<Ref<Rigidbody>>& bodies, Vector3 velocityChange) {
    for (const Ref<Rigidbody>& b : bodies)
        if (Rigidbody* rb = b.Get()) rb->AddForce(velocityChange, ForceMode::VelocityChange);
}

}  // namespace sb
