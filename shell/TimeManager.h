// Slow motion: the engine's shared time scale and physics step lowered for a moment of real time.
// Scene singleton: the last one made wins.
#pragma once

#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace sb {

class TimeManager : public Component {
public:
    static inline TimeManager* I = nullptr;
    static constexpr float kFixedDeltaTime = 0.02f;  // the physics step at normal speed

    float slowdownFactor = 0.04f;  // the time scale while slowed
    float slowdownLenght = 1.5f;   // seconds of real time
    // Slow motion is running. The cars skip their per-frame and per-step work while it is set
    // (VehicleSettings::isSlowMo follows it).
    bool isSlowMo = false;

    // Slows the game down for slowdownLenght seconds of real time; ignored while slowed (and by a
    // manager that is not active, whose sequence could not run). Time scale and physics step are
    // shared: a rewarded video's pause writes them too, and the last writer wins.
    void DoSlowMotion();

    void Awake() override;
    // The sequence that restores normal speed ends with this object: restore it now instead of
    // leaving the next scene slowed down.
    void OnDisable() override;
    void OnDestroy() override;

private:
    Routine SlowMotion();
    void SetSlowMo(bool on);
    void EndSlowMotion();

    RoutineHandle _slowMotion;
};

void RegisterTimeManagerTypes();

}  // namespace sb
