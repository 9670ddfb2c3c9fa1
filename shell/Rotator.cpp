/*
 * Scales the turn by the frame time, so the speed does not depend on the frame rate: 90 about one
 * unit axis gives 1.5 degrees in a frame of 1/60 s.
 */
#include "shell/Rotator.h"

#include "platform/Time.h"

namespace sb {

void Rotator::Update() { transform().Rotate(RotationAxis * (RotationSpeed * Time::DeltaTime()), Transform::Space::Self); }

void RegisterRotatorTypes() {
    Registry::Get()
        .Component<Rotator>("Rotator")
        .Field("RotationSpeed", &Rotator::RotationSpeed)
        .Field("RotationAxis", &Rotator::RotationAxis);
}

}  // namespace sb
