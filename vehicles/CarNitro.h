// The game's nitro step: run by the vehicle package in every physics step of the car the player
// drives (getting in makes this the car's nitroHandler). It burns the tank while the boost and the
// throttle are both pressed and more than 5 is left, keeps the HUD's nitro slider up to date, plays
// the nitro sound while it burns and a blow-off when the burn stops, and offers the fill-nitro button
// once the tank is at 5 or less. Nothing refills it but a refill from the HUD.
// Scene singleton: the last one made wins.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Vehicle.h"

namespace sb {

class AudioClip;
class AudioSource;

class CarNitro : public Component, public IVehicleNitro {
public:
    static inline CarNitro* I = nullptr;
    static constexpr float kEmpty = 5;  // at or below this the tank is empty: no burn, a refill offered

    Ref<AudioSource> nitroSound;    // looped while the nitro burns
    Ref<AudioSource> blowOffSound;  // the hiss when it stops
    std::vector<Ref<AudioClip>> blowOffClips;  // one is picked at random for each blow-off

    void NitroStep(VehicleController& vehicle, float fixedDeltaTime) override;

    void Awake() override;
    void OnDestroy() override;
};

void RegisterCarNitroTypes();

}  // namespace sb
