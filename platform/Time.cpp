/*
 * Forwards to the one Clock that the engine drives; the setters drop or normalise out-of-range
 * values without reporting them.
 */
#include "platform/Time.h"

namespace sb {

Clock& Clock::Global() {
    static Clock clock;
    return clock;
}

float Time::DeltaTime() {
    // Picking the step here lets the same update code run unchanged from a frame or a physics
    // step.
    const Clock& c = Clock::Global();
    return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::UnscaledDeltaTime() { return Clock::Global().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return Clock::Global().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    if (seconds > 0) Clock::Global().fixedDeltaTime = seconds;
}
float Time::TimeScale() { return Clock::Global().timeScale; }
void Time::SetTimeScale(float scale) {
    if (scale >= 0) Clock::Global().timeScale = scale;
}
double Time::GameTime() { return Clock::Global().gameTime; }
double Time::RealTime() { return Clock::Global().realTime; }
int64_t Time::FrameCount() { return Clock::Global().frameCount; }
bool Time::InFixedStep() { return Clock::Global().inFixedStep; }
int Time::TargetFrameRate() { return Clock::Global().targetFrameRate; }
// 0 and negative rates are all stored as -1, so readers have one value to test.
void Time::SetTargetFrameRate(int fps) { Clock::Global().targetFrameRate = fps <= 0 ? -1 : fps; }

}  // namespace sb
