// Tweens: a value carried from where it stands to a target over a duration, with an ease, a delay, loops
// and a completion call. Transforms (move, scale, rotate, shake, punch) and any float, vector or colour
// reached through a getter and a setter (a UI alpha, a slider, a camera's field of view).
//
//   Tween::LocalMoveY(marker, 2.5f, 1.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
//   Tween::Scale(label, 1.5f, 0.1f).SetEase(Ease::OutBack).OnComplete([&] { ... });
//
// Timing. A tween runs on game time (scaled: time scale 0 freezes it) unless SetUpdate(true) puts it on
// real time. It counts from the frame after the one it was made in, like a timed wait, so a 0.1 s tween
// made before five 0.02 s frames ends on the fifth. The start value is read when the delay is over (the
// first frame the tween moves), unless From() gave it; a delay is waited once, not before every loop.
// A duration of 0 writes the end value on that first frame. The ease is kDefaultEase until SetEase.
//
// Setters and completion calls may make, kill and complete tweens, their own included; tweens made
// while the runner walks them start on the next frame.
//
// Liveness. Every tween may have a target object (a transform's game object, or SetTarget). When the
// target is destroyed the tween ends silently: no further writes, no completion call, even when killed
// with complete. Tweens of a getter and setter without a target are the caller's to keep safe.
//
// Handles are ids: a handle of a tween that completed or was killed reads as inactive and every call on
// it does nothing. A new engine's tweens never answer to an old engine's handles.
//
// Per-frame advancement allocates nothing; making a tween may.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace sb {

class Transform;

// The standard Penner set, plus the flash family. Every ease maps 0 to 0; all but the flash family map
// 1 to 1 (Back and Elastic pass beyond the ends in between).
enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    // The flash family splits the duration into N equal steps that run start -> end, end -> start,
    // start -> end, ... each forward step shaped linear (Flash), quadratic-in (InFlash), quadratic-out
    // (OutFlash) or quadratic-in-out (InOutFlash), each return step the same shape played backwards in
    // time. An odd N settles on the end value, an even N back on the start. N is the integer part of
    // the ease's overshoot parameter, at least 1; by default it is 1, which makes Flash the same as
    // Linear and InFlash the same as InQuad, as in the well-known tween library when no flash count is
    // given. (That library's optional weighting of the flashes by the period parameter is left out.)
    Flash, InFlash, OutFlash, InOutFlash,
};

// The ease every tween has until SetEase: quadratic out, the well-known library's default.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

enum class LoopType : uint8_t {
    Restart,  // each loop runs from the start value to the end value again
    Yoyo,     // loops alternate forward and backward; a backward loop plays the eased curve in reverse
};

class Easing {
public:
    static constexpr float kBackOvershoot = 1.70158f;
    // t is the fraction of the duration, in [0, 1] (values outside are clamped).
    // Defaults: Back overshoot 1.70158; Elastic amplitude 1 and period 0.3 (0.45 for InOutElastic);
    // flash count 1.
    static float Evaluate(Ease ease, float t);
    // overshootOrAmplitude: Back's overshoot, Elastic's amplitude (below 1 counts as 1), the flash count
    // (integer part, at least 1); ignored by the others. period: Elastic's period as a fraction of the
    // duration (0 = default); ignored by the others.
    static float Evaluate(Ease ease, float t, float overshootOrAmplitude, float period);
};

// A tween's handle; copy it freely. Setters return a copy so calls chain.
class TweenHandle {
public:
    TweenHandle() = default;

    TweenHandle SetEase(Ease ease) const;
    TweenHandle SetEase(Ease ease, float overshootOrAmplitude, float period = 0) const;
    // Seconds to wait before starting; ignored once the tween has started.
    TweenHandle SetDelay(float seconds) const;
    // The number of plays in all (0 and 1 play once), or -1 for endless. An endless tween never
    // completes on its own.
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // Called once, after the final value is written, when the last loop ends or on Kill(true).
    TweenHandle OnComplete(std::function<void()> onComplete) const;
    // true: the tween runs on real (unscaled) time; false (the default): on game time.
    TweenHandle SetUpdate(bool isRealTime) const;
    // The object whose destruction ends the tween and that Tween::Kill(target) finds it by.
    TweenHandle SetTarget(const Object* target) const;
    // An explicit start value, written at once. Its type must be the tween's own (a float for a one-axis
    // move, Euler degrees or a rotation for a rotate, ...); shakes and punches take none.
    TweenHandle From(float value) const;
    TweenHandle From(Vector3 value) const;
    TweenHandle From(Quaternion value) const;
    TweenHandle From(Color value) const;

    // Stops the tween. With complete, first writes the final value (an endless tween: the end of its
    // current loop) and makes the completion call, unless the target is gone.
    void Kill(bool complete = false) const;
    void Pause() const;
    void Play() const;
    // Not yet completed, killed or ended by its target's destruction.
    bool IsActive() const;
    // Active and not paused (waiting out a delay counts as playing).
    bool IsPlaying() const;

    uint64_t id() const { return _id; }
    explicit operator bool() const { return IsActive(); }

private:
    friend class Tween;
    explicit TweenHandle(uint64_t id) : _id(id) {}
    uint64_t _id = 0;
};

// Shakes and punches run through a few offsets from the start value and end exactly on it.
// - Shake: vibrato is the number of swings per second: the path has n = max(2, int(vibrato x duration))
//   points, n - 1 random offsets then the start value. The first offset points in a random direction;
//   each next one points back the opposite way, turned by a random angle of up to `randomness` degrees
//   (0: back and forth on one line; 180: anywhere). An offset's length is `strength` (a float: the same
//   reach in every direction; a vector: the reach along each axis, 0 keeps that axis still), shrinking
//   linearly to nothing over the path when fadeOut is set; fading swings also grow longer in time, so
//   the shake settles. Draws come from Random, so a run is reproducible from its seed.
// - Punch: the value is thrown by `punch`, swings back past the start by punch x elasticity (0 to 1;
//   0 does not swing back) and on, alternating, each swing shorter, for n = max(2, int(vibrato x
//   duration)) points, the last the start value; later swings take longer.
// The tween's ease shapes each swing (segment), not the whole path. Snapping rounds every written
// component to a whole number. Shakes and punches of a transform act on its local values; a rotation's
// offsets are Euler degrees applied in the object's own frame.
class Tween {
public:
    // World position, whole or one axis (the other axes stay free for other tweens or code).
    static TweenHandle Move(Transform& t, Vector3 to, float duration);
    static TweenHandle MoveX(Transform& t, float to, float duration);
    static TweenHandle MoveY(Transform& t, float to, float duration);
    static TweenHandle MoveZ(Transform& t, float to, float duration);
    // Local position, whole or one axis.
    static TweenHandle LocalMove(Transform& t, Vector3 to, float duration);
    static TweenHandle LocalMoveX(Transform& t, float to, float duration);
    static TweenHandle LocalMoveY(Transform& t, float to, float duration);
    static TweenHandle LocalMoveZ(Transform& t, float to, float duration);
    // Local scale.
    static TweenHandle Scale(Transform& t, Vector3 to, float duration);
    static TweenHandle Scale(Transform& t, float to, float duration);
    // World or local rotation, always the shortest way (so a turn of 180 degrees or more is not a spin).
    static TweenHandle Rotate(Transform& t, Vector3 eulerTo, float duration);
    static TweenHandle Rotate(Transform& t, Quaternion to, float duration);
    static TweenHandle LocalRotate(Transform& t, Vector3 eulerTo, float duration);
    static TweenHandle LocalRotate(Transform& t, Quaternion to, float duration);

    // Any alpha (a UI image's or text's): the target keeps the getter and setter safe to call.
    static TweenHandle Fade(const Object* target, std::function<float()> getter,
                            std::function<void(float)> setter, float to, float duration);

    // Any value through a getter (read at the start) and a setter.
    static TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float to,
                          float duration);
    static TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to,
                          float duration);
    static TweenHandle To(std::function<Color()> getter, std::function<void(Color)> setter, Color to,
                          float duration);
    // From a given value, no getter needed.
    static TweenHandle To(std::function<void(float)> setter, float from, float to, float duration);
    static TweenHandle To(std::function<void(Vector3)> setter, Vector3 from, Vector3 to, float duration);
    static TweenHandle To(std::function<void(Color)> setter, Color from, Color to, float duration);

    static TweenHandle ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10,
                                     float randomness = 90, bool snapping = false, bool fadeOut = true);
    static TweenHandle ShakePosition(Transform& t, float duration, Vector3 strength, int vibrato = 10,
                                     float randomness = 90, bool snapping = false, bool fadeOut = true);
    static TweenHandle ShakeRotation(Transform& t, float duration, float strength = 90, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true);
    static TweenHandle ShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true);
    static TweenHandle ShakeScale(Transform& t, float duration, float strength = 1, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true);
    static TweenHandle ShakeScale(Transform& t, float duration, Vector3 strength, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true);
    // Any vector (a UI element's position), with a target for liveness.
    static TweenHandle Shake(const Object* target, std::function<Vector3()> getter,
                             std::function<void(Vector3)> setter, float duration, Vector3 strength,
                             int vibrato = 10, float randomness = 90, bool snapping = false, bool fadeOut = true);

    static TweenHandle PunchPosition(Transform& t, Vector3 punch, float duration, int vibrato = 10,
                                     float elasticity = 1, bool snapping = false);
    static TweenHandle PunchRotation(Transform& t, Vector3 punch, float duration, int vibrato = 10,
                                     float elasticity = 1);
    static TweenHandle PunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10,
                                  float elasticity = 1);
    static TweenHandle Punch(const Object* target, std::function<Vector3()> getter,
                             std::function<void(Vector3)> setter, Vector3 punch, float duration,
                             int vibrato = 10, float elasticity = 1, bool snapping = false);

    // Every tween of the target (a transform's tweens belong to its game object). Returns how many.
    static int Kill(const Object* target, bool complete = false);
    static int Kill(Transform& t, bool complete = false);
    static int KillAll(bool complete = false);
};

// Advances every tween once a frame, after the components' Update. InstallPlatformModules adds it (one
// at a time); without one, the Tween calls log an error and return an inactive handle.
class TweenRunner final : public EngineModule {
public:
    TweenRunner();
    ~TweenRunner() override;
    void Update() override;
    ProfileStage profileStage() const override { return ProfileStage::Tweens; }

    // Tweens that are still active.
    int activeCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace sb
