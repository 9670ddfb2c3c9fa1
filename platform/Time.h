// Game time, as the frame loop sets it. Read anywhere on the main thread.
#pragma once

#include <cstdint>

namespace sb {

class Time {
public:
    // Seconds this frame took, scaled and capped at MaximumDeltaTime() before scaling.
    // Inside a physics-step callback it is the fixed step.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // ignored unless > 0
    static float MaximumDeltaTime() { return 0.333f; }
    // 1 is normal speed, 0 stops fixed steps and game-time waits. Negative values are rejected (ignored).
    static float TimeScale();
    static void SetTimeScale(float scale);
    // Seconds since the run started: game time (scaled) and real time (unscaled).
    static double GameTime();
    static double RealTime();
    static int64_t FrameCount();
    static bool InFixedStep();
    // Frames per second the window loop aims for; -1 means as fast as the display allows.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

// The clock the engine drives. Game code reads Time instead.
struct Clock {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double gameTime = 0;
    double realTime = 0;
    double fixedAccumulator = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = 60;

    static Clock& Global();
    void Reset() { *this = Clock{}; }
};

}  // namespace sb
