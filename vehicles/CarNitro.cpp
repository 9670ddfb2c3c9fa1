/*
 * Burns nitro in fixed steps and passes the result to the HUD and the sounds. A step with the
 * boost requested drains the tank and returns early; any other step offers the refill if the tank
 * is low and ends the burn sound. That sound's playing state is the sole record here that a burn
 * was on.
 */
#include "vehicles/CarNitro.h"

#include <algorithm>

#include "platform/Audio.h"
#include "platform/Random.h"
#include "vehicles/DrivingHooks.h"

namespace sb {

void CarNitro::Awake() { I = this; }

void CarNitro::OnDestroy() {
    if (I == this) I = nullptr;
}

void CarNitro::NitroStep(VehicleController& vehicle, float fixedDeltaTime) {
    ICarHud* hud = DrivingHooks::hud.Get();
    AudioSource* sound = nitroSound.Get();
    if (vehicle.isBoostRequested()) {
        // At a consumption of 10, a step of 0.02 s takes 0.2; the floor keeps the last step from
        // going below zero.
        vehicle.nitroAmount = std::max(vehicle.nitroAmount - vehicle.nitroConsumption * fixedDeltaTime, 0.0f);
        if (hud) hud->UpdateNosSlider(vehicle.nitroAmount);
        if (sound && !sound->isPlaying()) sound->Play();
        return;
    }
    if (vehicle.nitroAmount <= kEmpty && hud) {
        if (GameObject* fill = hud->GetFillNoSButton()) fill->SetActive(true);
        if (GameObject* boost = hud->GetNosButton()) boost->SetActive(false);
    }
    // Stopping the sound makes the next idle step skip this block, so one burn gives one blow-off.
    if (sound && sound->isPlaying()) {
        sound->Stop();
        if (AudioSource* blowOff = blowOffSound.Get()) {
            if (!blowOffClips.empty())
                blowOff->clip = blowOffClips[static_cast<size_t>(Random::Range(0, static_cast<int>(blowOffClips.size())))];
            blowOff->Play();
        }
    }
}

void RegisterCarNitroTypes() {
    Registry::Get()
        .Component<CarNitro>("CarNitro")
        .Field("nitroSound", &CarNitro::nitroSound)
        .Field("blowOffSound", &CarNitro::blowOffSound)
        .Field("blowOffClips", &CarNitro::blowOffClips);
}

}  // namespace sb
