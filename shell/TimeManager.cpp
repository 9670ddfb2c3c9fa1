#include "shell/TimeManager.h"

#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace sb {

void TimeManager::Awake() { I = this; }

void TimeManager::OnDisable() {
    if (!isSlowMo) return;
    StopRoutine(_slowMotion);
    EndSlowMotion();
}

void TimeManager::OnDestroy() {
    if (I == this) I = nullptr;
}

void TimeManager::DoSlowMotion() {
    if (isSlowMo || !isActiveAndEnabled()) return;
    SetSlowMo(true);
    Time::SetTimeScale(slowdownFactor);
    // The physics step shrinks with the time scale, so bodies keep moving smoothly in slow motion.
    Time::SetFixedDeltaTime(kFixedDeltaTime * Time::TimeScale());
    _slowMotion = StartRoutine(SlowMotion());
}

Routine TimeManager::SlowMotion() {
    // Counted in real time: at a time scale of 0.04 a game-time wait would last 25 times longer.
    float timer = 0;
    while (timer < slowdownLenght) {
        SetSlowMo(true);
        co_await NextFrame();
        timer += Time::UnscaledDeltaTime();
    }
    EndSlowMotion();
}

// The cars' package reads its own flag.
void TimeManager::SetSlowMo(bool on) {
    isSlowMo = on;
    VehicleSettings::isSlowMo = on;
}

void TimeManager::EndSlowMotion() {
    SetSlowMo(false);
    Time::SetTimeScale(1);
    Time::SetFixedDeltaTime(kFixedDeltaTime);
}

void RegisterTimeManagerTypes() {
    Registry::Get()
        .Component<TimeManager>("TimeManager")
        .Field("slowdownFactor", &TimeManager::slowdownFactor)
        .Field("slowdownLenght", &TimeManager::slowdownLenght)
        .Field("isSlowMo", &TimeManager::isSlowMo)
        .Operation("DoSlowMotion", &TimeManager::DoSlowMotion);
}

}  // namespace sb
