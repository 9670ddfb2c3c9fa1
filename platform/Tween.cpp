/*
 * Evaluates easing curves and runs tweens, each a pooled slot that moves a value from start to end
 * over time. A factory takes a slot through Make and returns a handle with the slot's index and
 * serial; the handle's calls look it up with Find and do nothing once the tween is over. Update
 * steps live slots through Advance, which reads the start value, writes eased values and finishes
 * the last loop. Game code runs inside these steps, so ended slots are only marked dead until
 * ReleaseDead recycles them. The shared runner pointer has no lock: use one thread.
 */
#include "platform/Tween.h"

#include <cassert>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace sb {

// ---- Easing ----
// Written as Penner wrote them, with the duration normalised to 1.

namespace {

constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Four parabolas of the same steepness, 7.5625 being 2.75 squared, that meet at height 1. The
// second one spans 1/2.75 to 2/2.75 around 1.5/2.75: its lowest point is 0.75, and half a unit to
// either side adds 0.25, which gives 1 again.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
    if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Penner's elastic: amplitude a (at least 1), period p; s is where the sine starts.
float ElasticPhase(float a, float p) { return a <= 1 ? p / 4 : p / kTwoPi * std::asin(1 / a); }

// The flash family over N steps. Odd steps run start -> end; even steps run end -> start as the odd
// step played backwards in time (so an InFlash return leaves the end fast and slows into the start).
float FlashEase(Ease ease, float t, int n) {
    // With n = 4 and t = 0.3 the step is 0.25 and k = ceil(1.2) = 2, so u = 0.05 / 0.25 = 0.2,
    // turned to 0.8 because step 2 runs back. An even n therefore ends at 0, on the start value,
    // and an odd n ends at 1.
    const float step = 1.0f / static_cast<float>(n);
    int k = static_cast<int>(std::ceil(t * static_cast<float>(n)));
    // ceil gives 0 at t = 0, which would be a step before the first one.
    if (k < 1) k = 1;
    if (k > n) k = n;
    float u = (t - step * static_cast<float>(k - 1)) / step;  // 0 -> 1 within the step
    if (k % 2 == 0) u = 1 - u;
    switch (ease) {
        case Ease::InFlash: return u * u;
        case Ease::OutFlash: return -u * (u - 2);
        case Ease::InOutFlash: {
            float v = u * 2;
            return v < 1 ? 0.5f * v * v : -0.5f * ((v - 1) * (v - 3) - 1);
        }
        default: return u;
    }
}

// Depends on the order of the Ease enumerators: the flash family has to stay at the end, from
// Flash on.
bool IsFlash(Ease e) { return e >= Ease::Flash; }

}  // namespace

float Easing::Evaluate(Ease ease, float t) {
    // The defaults when no parameters were given: the period for the elastic eases, and an
    // amplitude of 1 that the back eases replace with their overshoot. For the flash family that 1
    // means a single step.
    float p = ease == Ease::InOutElastic ? 0.45f : 0.3f;
    float a = 1;
    if (ease == Ease::InBack || ease == Ease::OutBack || ease == Ease::InOutBack) a = kBackOvershoot;
    return Evaluate(ease, t, a, p);
}

float Easing::Evaluate(Ease ease, float t, float a, float p) {
    t = Mathf::Clamp01(t);
    // Handled before the exact-end checks below, because a flash with an even number of steps must
    // return 0 at t = 1.
    if (IsFlash(ease)) {
        // Here `a` is a step count: 4.7 is cut to 4, and anything below 1 becomes one step, which
        // also keeps the division by n valid.
        int n = std::max(1, static_cast<int>(a));
        return FlashEase(ease, t, n);
    }
    // Exact ends, whatever the rounding inside the formulas.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return -std::cos(t * kHalfPi) + 1;
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad:
            // The InOut eases double t and join two halves at t = 0.5. Here t = 0.75 becomes 1.5,
            // then 0.5 after the subtraction, and the result is -0.5 * (0.5 * -1.5 - 1) = 0.875.
            t *= 2;
            if (t < 1) return 0.5f * t * t;
            t -= 1;
            return -0.5f * (t * (t - 2) - 1);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: t -= 1; return t * t * t + 1;
        case Ease::InOutCubic:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t + 2);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: t -= 1; return -(t * t * t * t - 1);
        case Ease::InOutQuart:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t;
            t -= 2;
            return -0.5f * (t * t * t * t - 2);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: t -= 1; return t * t * t * t * t + 1;
        case Ease::InOutQuint:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t * t * t + 2);
        // The formula alone does not reach its end: at t = 0 it gives 2^-10, about 0.001. The
        // early returns for 0 and 1 hide that small step here and in the other exponential eases.
        case Ease::InExpo: return std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo: return -std::pow(2.0f, -10 * t) + 1;
        case Ease::InOutExpo:
            t *= 2;
            if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
            return 0.5f * (-std::pow(2.0f, -10 * (t - 1)) + 2);
        // t is already clamped to 0..1, so the square root never sees a negative number.
        case Ease::InCirc: return -(std::sqrt(1 - t * t) - 1);
        case Ease::OutCirc: t -= 1; return std::sqrt(1 - t * t);
        case Ease::InOutCirc:
            t *= 2;
            if (t < 1) return -0.5f * (std::sqrt(1 - t * t) - 1);
            t -= 2;
            return 0.5f * (std::sqrt(1 - t * t) + 1);
        case Ease::InElastic: {
            // The period is a divisor below, so 0 or less falls back to the same default that the
            // short Evaluate uses.
            if (p <= 0) p = 0.3f;
            // ElasticPhase takes asin(1 / a), which exists only for a of at least 1.
            a = std::max(a, 1.0f);
            float s = ElasticPhase(a, p);
            t -= 1;
            return -(a * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            if (p <= 0) p = 0.3f;
            a = std::max(a, 1.0f);
            float s = ElasticPhase(a, p);
            return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
        }
        case Ease::InOutElastic: {
            if (p <= 0) p = 0.45f;
            a = std::max(a, 1.0f);
            float s = ElasticPhase(a, p);
            // Maps 0..1 to -1..1: the growing swing fills the first half, the decaying one the
            // second, and both are scaled by a half.
            t = t * 2 - 1;
            if (t < 0) return -0.5f * (a * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / p));
            return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) * 0.5f + 1;
        }
        // Negative while t is below a / (a + 1), which is the pull back past the start; a larger
        // `a` pulls further.
        case Ease::InBack: return t * t * ((a + 1) * t - a);
        case Ease::OutBack: t -= 1; return t * t * ((a + 1) * t + a) + 1;
        case Ease::InOutBack: {
            // Each half covers only half of the range, so the overshoot is enlarged to remain
            // visible.
            float s = a * 1.525f;
            t *= 2;
            if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
            t -= 2;
            return 0.5f * (t * t * ((s + 1) * t + s) + 2);
        }
        // The In form is OutBounce mirrored in both time and value, so one set of parabolas serves
        // all three bounces.
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return (1 - OutBounce(1 - t * 2)) * 0.5f;
            return OutBounce(t * 2 - 1) * 0.5f + 0.5f;
        default: return t;
    }
}

// ---- The runner ----

namespace {

// Where a tween writes. The path channels (shakes and punches) add offsets to a start value.
enum class Channel : uint8_t {
    Float,
    Vector,
    Colour,
    Position,
    LocalPosition,
    PositionAxis,
    LocalPositionAxis,
    LocalScale,
    Rotation,
    LocalRotation,
    // The path channels must stay together at the end: IsPath takes this one and whatever follows
    // it as a path.
    PathVector,
    PathLocalPosition,
    PathLocalEuler,
    PathLocalScale,
};

// A slot goes from Free to Active in Make, to Dead in MarkDead and back to Free in ReleaseDead.
// Only Active slots can be reached through a handle.
enum class SlotState : uint8_t { Free, Active, Dead };

// Four floats that hold any tweened value: a float in x, a vector in xyz, a colour or a rotation in xyzw.
struct Value {
    float x = 0, y = 0, z = 0, w = 0;
    static Value Of(float f) { return {f, 0, 0, 0}; }
    static Value Of(Vector3 v) { return {v.x, v.y, v.z, 0}; }
    static Value Of(Color c) { return {c.r, c.g, c.b, c.a}; }
    static Value Of(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
    Vector3 V3() const { return {x, y, z}; }
    Color C() const { return {x, y, z, w}; }
    Quaternion Q() const { return {x, y, z, w}; }
};

// Not clamped, so an ease that leaves 0..1 carries the value past its ends: from 0 to 10 with e =
// 1.1 gives 11.
Value LerpValue(const Value& a, const Value& b, float e) {
    return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e, a.w + (b.w - a.w) * e};
}

// Summed frame times may fall a hair short of the duration; within this many seconds the loop
// counts as ended, instead of lasting one more frame.
constexpr float kTimeTolerance = 1e-5f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t NextSerial() {
    // Shared by every runner, so a handle from an earlier engine never matches a later tween.
    static uint32_t serial = 0;
    // Skips 0 when the counter wraps, so a built id is never 0, the value Find takes for "no
    // tween".
    if (++serial == 0) serial = 1;
    return serial;
}

// Rounds to whole units, with halves going away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Vector3 Snap(Vector3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

}  // namespace

// The whole state of one tween, reused from tween to tween. Make resets the plain fields, while
// ReleaseDead clears the target, the callbacks and the path, so a new field needs a place in one
// of the two.
struct TweenSlot {
    SlotState state = SlotState::Free;
    Channel channel = Channel::Float;
    uint8_t axis = 0;
    bool isStarted = false;
    bool hasFrom = false;
    bool isRealTime = false;
    bool isPaused = false;
    bool isSnapping = false;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    // Changes each time the slot is taken, which is how a handle to an earlier tween in the same
    // slot is told apart.
    uint32_t serial = 0;
    float easeA = kNaN;  // NaN: the ease's own defaults
    float easeB = 0;
    float duration = 0;
    float delayLeft = 0;
    float position = 0;  // seconds into the current loop
    int loops = 1;       // -1: endless
    // Counted from 0 and also the index of the current loop, whose parity gives the direction.
    int64_t completedLoops = 0;
    int64_t createdFrame = 0;
    Value from, to;
    // Rotations: the shortest turn from `from` to `to`.
    Vector3 turnAxis{0, 1, 0};
    float turnDegrees = 0;
    std::shared_ptr<ObjectAnchor> target;  // empty: no target
    // A raw pointer, set only for tweens made on a transform; the anchor in `target` is checked
    // before it is used.
    Transform* transform = nullptr;
    // Only the getter and setter that match the channel are filled; the transform channels use
    // none of them.
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<Vector3()> getVector;
    std::function<void(Vector3)> setVector;
    std::function<Color()> getColour;
    std::function<void(Color)> setColour;
    std::function<void()> onComplete;
    // Paths: the offsets and the normalised time at which each segment ends (the last is 1).
    std::vector<Vector3> points;
    std::vector<float> ends;

    // A tween without a target counts as alive until it ends. With one, the anchor outlives the
    // object, and its null `object` tells that the object is gone.
    bool IsAlive() const { return !target || target->object != nullptr; }
    // With a loop type other than Restart, loops 0, 2, 4 run forward and 1, 3, 5 run back.
    bool IsForward(int64_t loop) const { return loopType == LoopType::Restart || loop % 2 == 0; }
    bool IsPath() const { return channel >= Channel::PathVector; }
    // NaN marks "no parameters given", since 0 or a negative number could be meant as a real one.
    float EaseAt(float t) const {
        return std::isnan(easeA) ? Easing::Evaluate(ease, t) : Easing::Evaluate(ease, t, easeA, easeB);
    }
};

struct TweenRunner::Impl {
    // A deque keeps every slot where it is while callbacks make new tweens during the walk.
    std::deque<TweenSlot> slots;
    // Indices of Free slots, used as a stack: the slot released last is taken first.
    std::vector<uint32_t> freeList;
    // Above 0 while the runner walks the slots or runs game code: dead slots wait to be released, so a
    // setter or callback is never destroyed while it runs.
    int depth = 0;
    bool hasDead = false;
};

namespace {

// Null while no runner exists; then Find finds nothing, and the code that makes or kills tweens
// leaves early.
TweenRunner::Impl* gRunner = nullptr;

// An id holds the serial in its upper 32 bits and the slot index in the lower 32. A slot that is
// dead, free or taken again by another tween yields null, so stale handles are harmless no-ops.
TweenSlot* Find(uint64_t id) {
    if (!gRunner || id == 0) return nullptr;
    size_t index = static_cast<size_t>(id & 0xffffffffu);
    if (index >= gRunner->slots.size()) return nullptr;
    TweenSlot& s = gRunner->slots[index];
    if (s.serial != static_cast<uint32_t>(id >> 32) || s.state != SlotState::Active) return nullptr;
    return &s;
}

void ReleaseDead(TweenRunner::Impl& m) {
    // Inside a walk or a callback this does nothing and leaves hasDead set; the call made after
    // the outermost level has ended does the work.
    if (m.depth > 0 || !m.hasDead) return;
    m.hasDead = false;
    for (size_t i = 0; i < m.slots.size(); ++i) {
        TweenSlot& s = m.slots[i];
        if (s.state != SlotState::Dead) continue;
        s.state = SlotState::Free;
        s.target.reset();
        s.transform = nullptr;
        // Dropping the callbacks here also releases what they captured, which should not wait
        // until the slot is taken again.
        s.getFloat = nullptr;
        s.setFloat = nullptr;
        s.getVector = nullptr;
        s.setVector = nullptr;
        s.getColour = nullptr;
        s.setColour = nullptr;
        s.onComplete = nullptr;
        // clear() keeps the capacity, so the next path in this slot can reuse the memory.
        s.points.clear();
        s.ends.clear();
        m.freeList.push_back(static_cast<uint32_t>(i));  // capacity reserved when the slot was made
    }
}

// Only flags the slot; its callbacks may be running at this moment, so they stay intact until
// ReleaseDead.
void MarkDead(TweenSlot& s) {
    s.state = SlotState::Dead;
    gRunner->hasDead = true;
}

// The shortest turn from `from` to `to`, kept as an axis and an angle so eases may overshoot.
void PrepareTurn(TweenSlot& s) {
    Quaternion d = (s.to.Q() * Quaternion::Inverse(s.from.Q())).Normalized();
    // q and -q are the same rotation, but a negative w describes the long way round. With w = -0.5
    // the angle would come out as 240 degrees; flipped, it is 120 the other way.
    if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
    float sinHalf = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    s.turnDegrees = 2.0f * std::atan2(sinHalf, d.w) * kRad2Deg;
    // With almost no turn the axis cannot be found by division, so any unit axis will do: the
    // angle is then about 0.
    s.turnAxis = sinHalf > 1e-7f ? Vector3{d.x / sinHalf, d.y / sinHalf, d.z / sinHalf} : Vector3::up();
}

// The turn goes on the left of `from` because PrepareTurn built it as to * inverse(from); at e = 1
// the product is `to`.
Quaternion TurnAt(const TweenSlot& s, float e) {
    return Quaternion::AngleAxis(s.turnDegrees * e, s.turnAxis) * s.from.Q();
}

// Game code runs inside: callers must check the slot's state afterwards.
void Startup(TweenSlot& s) {
    // Set before any getter runs, so a getter that completes its own tween does not come back into
    // Startup.
    s.isStarted = true;
    Transform* t = s.transform;
    ++gRunner->depth;
    switch (s.channel) {
        // The start is read now and not when the tween was made, so a delayed tween leaves from
        // wherever the value is after the delay. From() takes precedence, and without a getter the
        // start stays 0.
        case Channel::Float: if (!s.hasFrom && s.getFloat) s.from = Value::Of(s.getFloat()); break;
        case Channel::Vector: if (!s.hasFrom && s.getVector) s.from = Value::Of(s.getVector()); break;
        case Channel::Colour: if (!s.hasFrom && s.getColour) s.from = Value::Of(s.getColour()); break;
        case Channel::Position: if (!s.hasFrom) s.from = Value::Of(t->position()); break;
        case Channel::LocalPosition: if (!s.hasFrom) s.from = Value::Of(t->localPosition()); break;
        case Channel::PositionAxis: if (!s.hasFrom) s.from = Value::Of(t->position()[s.axis]); break;
        case Channel::LocalPositionAxis: if (!s.hasFrom) s.from = Value::Of(t->localPosition()[s.axis]); break;
        case Channel::LocalScale: if (!s.hasFrom) s.from = Value::Of(t->localScale()); break;
        case Channel::Rotation:
            if (!s.hasFrom) s.from = Value::Of(t->rotation());
            // Computed again here even after From(), which covers the case where the start was
            // only just read.
            PrepareTurn(s);
            break;
        case Channel::LocalRotation:
            if (!s.hasFrom) s.from = Value::Of(t->localRotation());
            PrepareTurn(s);
            break;
        case Channel::PathVector: if (s.getVector) s.from = Value::Of(s.getVector()); break;
        case Channel::PathLocalPosition: s.from = Value::Of(t->localPosition()); break;
        // Holds a quaternion, although the path's offsets are Euler degrees; Write composes the
        // two.
        case Channel::PathLocalEuler: s.from = Value::Of(t->localRotation()); break;
        case Channel::PathLocalScale: s.from = Value::Of(t->localScale()); break;
    }
    --gRunner->depth;
}

// Finds the segment that t lies in and eases within it, so the ease restarts at each point. With
// ends 0.1, 0.3, 0.6 and 1, t = 0.2 falls in segment 1: u = (0.2 - 0.1) / 0.2 = 0.5, halfway from
// point 0 to point 1. The path must have at least one point, which PathPoints ensures.
Vector3 PathOffset(const TweenSlot& s, float t) {
    size_t n = s.points.size();
    size_t k = 0;
    while (k + 1 < n && t > s.ends[k]) ++k;
    float start = k == 0 ? 0.0f : s.ends[k - 1];
    float span = s.ends[k] - start;
    // A segment without length counts as finished, which avoids a division by zero.
    float u = span > 0 ? (t - start) / span : 1.0f;
    Vector3 prev = k == 0 ? Vector3::zero() : s.points[k - 1];
    return Vector3::LerpUnclamped(prev, s.points[k], s.EaseAt(u));
}

// Writes the value at fraction t of a loop played forward (the caller has already reversed a backward
// loop). Game code runs inside.
void Write(TweenSlot& s, float t) {
    Transform* tr = s.transform;
    ++gRunner->depth;
    if (s.IsPath()) {
        Vector3 offset = PathOffset(s, t);
        switch (s.channel) {
            case Channel::PathVector: {
                Vector3 v = s.from.V3() + offset;
                // The offset is added to the start value, not to the current one, so rounding and
                // earlier offsets never pile up.
                s.setVector(s.isSnapping ? Snap(v) : v);
                break;
            }
            case Channel::PathLocalPosition: {
                Vector3 v = s.from.V3() + offset;
                tr->SetLocalPosition(s.isSnapping ? Snap(v) : v);
                break;
            }
            // Multiplied on the right, so the offset turns about the object's own starting axes.
            case Channel::PathLocalEuler: tr->SetLocalRotation(s.from.Q() * Quaternion::Euler(offset)); break;
            case Channel::PathLocalScale: tr->SetLocalScale(s.from.V3() + offset); break;
            default: break;
        }
        --gRunner->depth;
        return;
    }
    float e = s.EaseAt(t);
    // Also computed for the rotation channels, which ignore it and use TurnAt.
    Value v = LerpValue(s.from, s.to, e);
    switch (s.channel) {
        case Channel::Float: s.setFloat(v.x); break;
        case Channel::Vector: s.setVector(v.V3()); break;
        case Channel::Colour: s.setColour(v.C()); break;
        case Channel::Position: tr->SetPosition(v.V3()); break;
        case Channel::LocalPosition: tr->SetLocalPosition(v.V3()); break;
        case Channel::PositionAxis: {
            // The vector is read afresh and only one component replaced, so separate tweens or
            // other code can move the remaining axes meanwhile.
            Vector3 p = tr->position();
            p[s.axis] = v.x;
            tr->SetPosition(p);
            break;
        }
        case Channel::LocalPositionAxis: {
            Vector3 p = tr->localPosition();
            p[s.axis] = v.x;
            tr->SetLocalPosition(p);
            break;
        }
        case Channel::LocalScale: tr->SetLocalScale(v.V3()); break;
        case Channel::Rotation: tr->SetRotation(TurnAt(s, e)); break;
        case Channel::LocalRotation: tr->SetLocalRotation(TurnAt(s, e)); break;
        default: break;
    }
    --gRunner->depth;
}

// Where a loop comes to rest: a tween with two alternating loops ends with loop index 1, which
// runs backward, so it finishes on its start value.
void WriteLoopEnd(TweenSlot& s, int64_t loop) { Write(s, s.IsForward(loop) ? 1.0f : 0.0f); }

// Final value, then the completion call. The slot is dead before game code sees it, so a setter or
// callback that kills or completes it again does nothing.
void Finish(TweenSlot& s, int64_t lastLoop) {
    MarkDead(s);
    WriteLoopEnd(s, lastLoop);
    if (!s.onComplete) return;
    // Moved to a local so that the slot no longer owns the function; the moved-from member is
    // unspecified, hence the explicit null.
    std::function<void()> call = std::move(s.onComplete);
    s.onComplete = nullptr;
    // Keeps the slot from being released and taken again while the completion call is still
    // running.
    ++gRunner->depth;
    call();
    --gRunner->depth;
}

// One frame's step for one tween. The order matters: the delay is used up first, then the start
// value is read, and only then does time count towards the loops.
void Advance(TweenSlot& s, float dt) {
    if (s.delayLeft > 0) {
        s.delayLeft -= dt;
        if (s.delayLeft > 0) return;
        // With 0.05 s of delay left and a frame of 0.08 s, delayLeft becomes -0.03 and the tween
        // gets the remaining 0.03 s.
        dt = -s.delayLeft;  // the rest of the frame goes to the tween
        s.delayLeft = 0;
    }
    if (!s.isStarted) {
        Startup(s);
        // A getter run by Startup may have killed or completed this tween.
        if (s.state != SlotState::Active) return;
    }
    s.position += dt;
    if (s.duration <= 0) {
        // An endless tween of no length would complete infinitely many loops at once, so it
        // rewrites its end value each frame until it is killed.
        if (s.loops < 0) {
            WriteLoopEnd(s, s.completedLoops);
            return;
        }
        Finish(s, s.loops - 1);
        return;
    }
    if (s.position + kTimeTolerance >= s.duration) {
        // A long frame may cross several loops; only the count and the parity matter.
        auto crossed = static_cast<int64_t>(std::floor((s.position + kTimeTolerance) / s.duration));
        // With a duration of 0.5 and a position of 1.3, two loops were crossed. If one of three
        // was done before, 1 + 2 reaches 3 and the tween finishes; with five loops it goes on at
        // position 0.3 in loop 3.
        if (s.loops >= 0 && s.completedLoops + crossed >= s.loops) {
            Finish(s, s.loops - 1);
            return;
        }
        s.completedLoops += crossed;
        // The tolerance can count a loop that is not quite full, which would leave a tiny negative
        // position.
        s.position = std::max(0.0f, s.position - static_cast<float>(crossed) * s.duration);
    }
    float t = s.position / s.duration;
    // Time is reversed before the ease is applied, so the way back retraces the way out.
    Write(s, s.IsForward(s.completedLoops) ? t : 1 - t);
}

// Ends one tween for all the kill calls. Without `complete`, or when the target is gone, it stops
// where it is and calls nothing; otherwise the remaining delay and loops are skipped and Finish
// runs.
void KillSlot(TweenSlot& s, bool complete) {
    if (s.state != SlotState::Active) return;
    if (!complete || !s.IsAlive()) {
        MarkDead(s);
        return;
    }
    ++gRunner->depth;  // nothing is released under this slot while it completes
    // A tween still in its delay has no start value, yet its end may depend on it: a path adds to
    // it, a rotation turns from it and an alternating loop can end on it.
    if (!s.isStarted) Startup(s);
    // An endless tween has no last loop, so it ends on the end of the current one.
    if (s.state == SlotState::Active) Finish(s, s.loops < 0 ? s.completedLoops : s.loops - 1);
    --gRunner->depth;
}

// ---- Making tweens ----

struct NewTween {
    // Null together with id 0 when the tween was refused. Otherwise it is meant for filling in the
    // new tween at once; keep the id, not the pointer, since the slot is reused later.
    TweenSlot* slot = nullptr;
    uint64_t id = 0;
};

// A new slot at the end, its index.
uint32_t AddSlot(TweenRunner::Impl& m) {
    const auto index = static_cast<uint32_t>(m.slots.size());
    // Adding at the end of a deque leaves references to existing elements valid, so tweens may be
    // made while a walk holds a slot.
    TweenSlot& made = m.slots.emplace_back();
    // Room for a short shake's or punch's path (the money counter's has two points), so that a
    // slot taken again for one allocates nothing.
    constexpr size_t kPathRoom = 8;
    made.points.reserve(kPathRoom);
    made.ends.reserve(kPathRoom);
    // Releasing a slot must not allocate in the frame, so the free list can always hold them all.
    if (m.freeList.capacity() < m.slots.size()) m.freeList.reserve(m.slots.size() * 2);
    return index;
}

// Takes a slot and gives it a clean start for any kind of tween. On failure it logs and returns an
// empty NewTween, so callers must test `slot` before filling it; the handle they return then does
// nothing.
NewTween Make(Channel channel, const Object* target, float duration, bool hasSetter = true) {
    if (!hasSetter) {
        Log::Error("Tween: a tween without a setter does nothing");
        return {};
    }
    if (!gRunner) {
        Log::Error("Tween: no TweenRunner is installed (InstallPlatformModules); the tween does nothing");
        return {};
    }
    TweenRunner::Impl& m = *gRunner;
    uint32_t index;
    if (!m.freeList.empty()) {
        index = m.freeList.back();
        m.freeList.pop_back();
    } else {
        index = AddSlot(m);
    }
    TweenSlot& s = m.slots[index];
    s.state = SlotState::Active;
    s.channel = channel;
    s.axis = 0;
    s.isStarted = s.hasFrom = s.isRealTime = s.isPaused = s.isSnapping = false;
    s.ease = kDefaultEase;
    s.loopType = LoopType::Restart;
    // The fresh serial is what cuts off handles to the tween that used this slot before.
    s.serial = NextSerial();
    s.easeA = kNaN;
    s.easeB = 0;
    // A negative duration becomes 0, and such a tween finishes on its first step.
    s.duration = std::max(0.0f, duration);
    s.delayLeft = 0;
    s.position = 0;
    s.loops = 1;
    s.completedLoops = 0;
    // Update skips tweens made in the current frame, so settings chained onto the handle are in
    // place before the first step.
    s.createdFrame = Time::FrameCount();
    s.from = s.to = Value{};
    s.turnAxis = Vector3::up();
    s.turnDegrees = 0;
    if (target) s.target = target->Anchor();
    // Serial 3 in slot 5 gives 0x0000000300000005.
    return {&s, (static_cast<uint64_t>(s.serial) << 32) | index};
}

NewTween MakeOnTransform(Channel channel, Transform& t, float duration, Value to) {
    // The game object becomes the target, so the tween ends with it and the raw transform pointer
    // is not followed afterwards.
    NewTween n = Make(channel, t.gameObject(), duration);
    if (n.slot) {
        n.slot->transform = &t;
        n.slot->to = to;
    }
    return n;
}

NewTween MakeAxis(Channel channel, Transform& t, int axis, float to, float duration) {
    NewTween n = MakeOnTransform(channel, t, duration, Value::Of(to));
    // 0, 1 and 2 stand for x, y and z, the index Write uses into the vector.
    if (n.slot) n.slot->axis = static_cast<uint8_t>(axis);
    return n;
}

// Segment i of a path ends at the running sum of its weights; weights (i + 1) make later swings longer.
void SetPathTimes(TweenSlot& s, bool isSlowing) {
    size_t n = s.points.size();
    s.ends.resize(n);
    // Four slowing segments weigh 1, 2, 3 and 4, which sum to 10, so they end at 0.1, 0.3, 0.6 and
    // 1.
    float sum = 0;
    for (size_t i = 0; i < n; ++i) sum += isSlowing ? static_cast<float>(i + 1) : 1.0f;
    float run = 0;
    for (size_t i = 0; i < n; ++i) {
        run += isSlowing ? static_cast<float>(i + 1) : 1.0f;
        s.ends[i] = run / sum;
    }
    // Set exactly, as the running sum may round to just under 1. It needs at least one point.
    s.ends[n - 1] = 1.0f;
}

int PathPoints(int vibrato, float duration) {
    // `vibrato` is points per second: 10 over 0.5 s gives 5. The minimum of 2 leaves room for one
    // swing and the closing return to zero.
    return std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
}

// A random direction within the axes that `mask` lets move, or zero when it lets none.
Vector3 Masked(Vector3 v, Vector3 mask) {
    return Vector3{mask.x != 0 ? v.x : 0, mask.y != 0 ? v.y : 0, mask.z != 0 ? v.z : 0}.Normalized();
}

Vector3 RandomDirection(Vector3 mask) {
    for (int tries = 0; tries < 32; ++tries) {
        Vector3 d = Masked(Random::insideUnitSphere(), mask);
        // Masked normalises, so a usable direction has length 1 and an unusable one is zero; the
        // threshold only has to tell these two apart.
        if (d.SqrMagnitude() > 0.25f) return d;
    }
    // Reached when the draws gave nothing usable. A mask of (1, 0, 1) gives about (0.71, 0, 0.71),
    // and a mask of all zeros gives zero.
    return Masked(Vector3::one(), mask);
}

// Fills the path with swings that go roughly back and forth. `strength` serves twice: its zero
// components block an axis, and the others set how far that axis swings.
void BuildShake(TweenSlot& s, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    int n = PathPoints(vibrato, duration);
    s.points.assign(static_cast<size_t>(n), Vector3::zero());
    Vector3 dir = RandomDirection(strength);
    // Stops one short of the end: the last point stays zero, so the shake comes back to its start
    // value.
    for (int i = 0; i + 1 < n; ++i) {
        if (i > 0) {
            // Back the other way, turned by up to `randomness` degrees about a random perpendicular axis.
            Vector3 axis = Vector3::Cross(dir, Random::insideUnitSphere());
            // The cross product vanishes when the two vectors are parallel; up, then right, stand
            // in so that AngleAxis gets a usable axis.
            if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(dir, Vector3::up());
            if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::right();
            Vector3 turned = Quaternion::AngleAxis(Random::Range(-randomness, randomness), axis) * -dir;
            Vector3 next = Masked(turned, strength);
            // Masking can remove nearly all of a turned direction, for example when only one axis
            // is allowed; then the swing simply goes straight back.
            dir = next.SqrMagnitude() > 0.25f ? next : -dir;
        }
        // With n = 5 a fading shake reaches 1, 0.8, 0.6 and 0.4 of the strength before the closing
        // zero.
        float reach = fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.0f;
        s.points[static_cast<size_t>(i)] = Vector3::Scale(dir, strength) * reach;
    }
    // Fading also makes the later swings longer, while a shake that does not fade has segments of
    // equal length.
    SetPathTimes(s, fadeOut);
}

void BuildPunch(TweenSlot& s, float duration, Vector3 punch, int vibrato, float elasticity) {
    int n = PathPoints(vibrato, duration);
    elasticity = Mathf::Clamp01(elasticity);
    s.points.assign(static_cast<size_t>(n), Vector3::zero());
    for (int i = 0; i + 1 < n; ++i) {
        float reach = static_cast<float>(n - i) / static_cast<float>(n);
        if (i == 0) s.points[0] = punch;
        else if (i % 2 != 0) s.points[static_cast<size_t>(i)] = -punch * (elasticity * reach);
        else s.points[static_cast<size_t>(i)] = punch * reach;
    }
    SetPathTimes(s, true);
}

uint64_t ShakeOn(Channel channel, Transform& t, float duration, Vector3 strength, int vibrato,
                 float randomness, bool snapping, bool fadeOut);
uint64_t PunchOn(Channel channel, Transform& t, Vector3 punch, float duration, int vibrato,
                 float elasticity, bool snapping);

}  // namespace

// ---- TweenRunner ----

TweenRunner::TweenRunner() : _impl(std::make_unique<Impl>()) {
    // Checked in debug builds only; otherwise the newest runner takes over the shared pointer.
    assert(!gRunner && "one tween runner at a time");
    gRunner = _impl.get();
    // Slots made ready now, so that play with more tweens at once than ever before (a shower of
    // coins, a chase's HUD) takes no new ones; the lowest index is taken first.
    constexpr uint32_t kReadySlots = 256;
    for (uint32_t i = 0; i < kReadySlots; ++i) AddSlot(*_impl);
    for (uint32_t i = kReadySlots; i-- > 0;) _impl->freeList.push_back(i);
}

TweenRunner::~TweenRunner() {
    // Clears the pointer only if it is still this runner's. It happens before the slots are
    // destroyed, so captured objects that use handles in their destructors find no tween.
    if (gRunner == _impl.get()) gRunner = nullptr;
}

// Steps every tween once; call it once per frame, after the clock has been advanced. Ended slots
// are recycled only after the walk.
void TweenRunner::Update() {
    Impl& m = *_impl;
    const int64_t frame = Time::FrameCount();
    const float gameDelta = Time::DeltaTime();
    const float realDelta = Time::UnscaledDeltaTime();
    ++m.depth;
    // Tweens made during the walk are appended and wait for the next frame anyway.
    const size_t count = m.slots.size();
    for (size_t i = 0; i < count; ++i) {
        TweenSlot& s = m.slots[i];
        // Skipping the frame of creation lets a tween take its first step in the next frame,
        // whether it was made before or during this walk.
        if (s.state != SlotState::Active || s.isPaused || s.createdFrame == frame) continue;
        if (!s.IsAlive()) {
            MarkDead(s);  // silently: the target is gone
            continue;
        }
        float dt = s.isRealTime ? realDelta : gameDelta;
        // With game time stopped, game-time tweens get no step at all, so even one of zero length
        // waits until time moves.
        if (dt > 0) Advance(s, dt);
    }
    --m.depth;
    ReleaseDead(m);
}

// Walks all slots. Paused and delayed tweens count; those whose target is gone do not, even before
// Update has marked them.
int TweenRunner::activeCount() const {
    int n = 0;
    for (const TweenSlot& s : _impl->slots) n += s.state == SlotState::Active && s.IsAlive();
    return n;
}

// ---- TweenHandle ----

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (TweenSlot* s = Find(_id)) {
        s->ease = ease;
        // Drops parameters from an earlier call, so the new ease gets its own defaults.
        s->easeA = kNaN;
    }
    return *this;
}

TweenHandle TweenHandle::SetEase(Ease ease, float overshootOrAmplitude, float period) const {
    if (TweenSlot* s = Find(_id)) {
        s->ease = ease;
        // The meaning depends on the ease: overshoot for the back family, amplitude for the
        // elastic one, number of steps for the flash one. The other eases ignore it.
        s->easeA = overshootOrAmplitude;
        s->easeB = period;
    }
    return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
    // Without effect once the tween has started, since the start value has been read by then.
    if (TweenSlot* s = Find(_id); s && !s->isStarted) s->delayLeft = std::max(0.0f, seconds);
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
    if (TweenSlot* s = Find(_id)) {
        // Any negative count means endless, and 0 is raised to one loop.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> onComplete) const {
    // Replaces an earlier callback. It runs when the tween finishes or is killed with `complete`,
    // not after a plain kill or the loss of the target.
    if (TweenSlot* s = Find(_id)) s->onComplete = std::move(onComplete);
    return *this;
}

TweenHandle TweenHandle::SetUpdate(bool isRealTime) const {
    // Real-time tweens take the unscaled frame time, so they keep moving while the time scale is
    // 0.
    if (TweenSlot* s = Find(_id)) s->isRealTime = isRealTime;
    return *this;
}

TweenHandle TweenHandle::SetTarget(const Object* target) const {
    if (TweenSlot* s = Find(_id)) {
        // The target decides when the tween ends by itself and which Kill(target) reaches it; null
        // unties it from both.
        if (target) s->target = target->Anchor();
        else s->target.reset();
    }
    return *this;
}

namespace {

enum class ValueKind { Float, Vector, Rotation, Colour, None };

ValueKind KindOf(Channel c) {
    switch (c) {
        case Channel::Float:
        case Channel::PositionAxis:
        case Channel::LocalPositionAxis: return ValueKind::Float;
        case Channel::Vector:
        case Channel::Position:
        case Channel::LocalPosition:
        case Channel::LocalScale: return ValueKind::Vector;
        case Channel::Rotation:
        case Channel::LocalRotation: return ValueKind::Rotation;
        case Channel::Colour: return ValueKind::Colour;
        // Paths have no end value to pair with a start, so they report None and SetFrom turns them
        // away.
        default: return ValueKind::None;
    }
}

void SetFrom(uint64_t id, ValueKind kind, Value v) {
    TweenSlot* s = Find(id);
    if (!s) return;
    // Checked because the start is stored as four bare floats: a colour read as a rotation would
    // go unnoticed.
    if (KindOf(s->channel) != kind) {
        assert(false && "From() with a value of another type than the tween's");
        Log::Error("Tween: From() with a value of another type than the tween's is ignored");
        return;
    }
    s->from = v;
    s->hasFrom = true;
    // The write below needs the turn, and Startup may not have run yet.
    if (kind == ValueKind::Rotation) PrepareTurn(*s);
    // Shows the start value at once, even if a delay follows. A setter that kills the tween here
    // only marks it dead; a later ReleaseDead frees the slot.
    if (s->IsAlive()) Write(*s, 0.0f);
}

}  // namespace

TweenHandle TweenHandle::From(float value) const {
    SetFrom(_id, ValueKind::Float, Value::Of(value));
    return *this;
}

TweenHandle TweenHandle::From(Vector3 value) const {
    // Euler degrees for a rotation.
    if (TweenSlot* s = Find(_id); s && KindOf(s->channel) == ValueKind::Rotation)
        SetFrom(_id, ValueKind::Rotation, Value::Of(Quaternion::Euler(value)));
    else
        SetFrom(_id, ValueKind::Vector, Value::Of(value));
    return *this;
}

TweenHandle TweenHandle::From(Quaternion value) const {
    // Normalised because TurnAt multiplies by this value in each write, and a length other than 1
    // would carry through.
    SetFrom(_id, ValueKind::Rotation, Value::Of(value.Normalized()));
    return *this;
}

TweenHandle TweenHandle::From(Color value) const {
    SetFrom(_id, ValueKind::Colour, Value::Of(value));
    return *this;
}

void TweenHandle::Kill(bool complete) const {
    if (TweenSlot* s = Find(_id)) {
        KillSlot(*s, complete);
        // Frees the slot right away when called from outside; from inside a callback it waits for
        // the running walk.
        ReleaseDead(*gRunner);
    }
}

void TweenHandle::Pause() const {
    // Update then skips the slot altogether, so a remaining delay stands still as well.
    if (TweenSlot* s = Find(_id)) s->isPaused = true;
}

void TweenHandle::Play() const {
    if (TweenSlot* s = Find(_id)) s->isPaused = false;
}

bool TweenHandle::IsActive() const {
    TweenSlot* s = Find(_id);
    // Turns false as soon as the target is gone, without waiting for the next Update.
    return s && s->IsAlive();
}

bool TweenHandle::IsPlaying() const {
    TweenSlot* s = Find(_id);
    return s && s->IsAlive() && !s->isPaused;
}

// ---- Tween ----

TweenHandle Tween::Move(Transform& t, Vector3 to, float duration) {
    // Only the end is stored here; the start is read from the transform at the first step after
    // the delay.
    return TweenHandle(MakeOnTransform(Channel::Position, t, duration, Value::Of(to)).id);
}
TweenHandle Tween::MoveX(Transform& t, float to, float duration) {
    return TweenHandle(MakeAxis(Channel::PositionAxis, t, 0, to, duration).id);
}
TweenHandle Tween::MoveY(Transform& t, float to, float duration) {
    return TweenHandle(MakeAxis(Channel::PositionAxis, t, 1, to, duration).id);
}
TweenHandle Tween::MoveZ(Transform& t, float to, float duration) {
    return TweenHandle(MakeAxis(Channel::PositionAxis, t, 2, to, duration).id);
}
TweenHandle Tween::LocalMove(Transform& t, Vector3 to, float duration) {
    return TweenHandle(MakeOnTransform(Channel::LocalPosition, t, duration, Value::Of(to)).id);
}
TweenHandle Tween::LocalMoveX(Transform& t, float to, float duration) {
    return TweenHandle(MakeAxis(Channel::LocalPositionAxis, t, 0, to, duration).id);
}
TweenHandle Tween::LocalMoveY(Transform& t, float to, float duration) {
    return TweenHandle(MakeAxis(Channel::LocalPositionAxis, t, 1, to, duration).id);
}
TweenHandle Tween::LocalMoveZ(Transform& t, float to, float duration) {
    return TweenHandle(MakeAxis(Channel::LocalPositionAxis, t, 2, to, duration).id);
}
TweenHandle Tween::Scale(Transform& t, Vector3 to, float duration) {
    return TweenHandle(MakeOnTransform(Channel::LocalScale, t, duration, Value::Of(to)).id);
}
TweenHandle Tween::Scale(Transform& t, float to, float duration) { return Scale(t, Vector3{to, to, to}, duration); }
TweenHandle Tween::Rotate(Transform& t, Vector3 eulerTo, float duration) {
    // Going through a quaternion loses whole turns and the direction: 270 degrees from rest turns
    // 90 the other way, and 360 does not turn.
    return Rotate(t, Quaternion::Euler(eulerTo), duration);
}
TweenHandle Tween::Rotate(Transform& t, Quaternion to, float duration) {
    return TweenHandle(MakeOnTransform(Channel::Rotation, t, duration, Value::Of(to.Normalized())).id);
}
TweenHandle Tween::LocalRotate(Transform& t, Vector3 eulerTo, float duration) {
    return LocalRotate(t, Quaternion::Euler(eulerTo), duration);
}
TweenHandle Tween::LocalRotate(Transform& t, Quaternion to, float duration) {
    return TweenHandle(MakeOnTransform(Channel::LocalRotation, t, duration, Value::Of(to.Normalized())).id);
}

TweenHandle Tween::Fade(const Object* target, std::function<float()> getter, std::function<void(float)> setter,
                        float to, float duration) {
    // `target` only ties the tween to an object's life; the value itself goes through the two
    // functions.
    return To(std::move(getter), std::move(setter), to, duration).SetTarget(target);
}

TweenHandle Tween::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    // No target is set, so what the functions capture must outlive the tween unless SetTarget ties
    // it to an object.
    NewTween n = Make(Channel::Float, nullptr, duration, static_cast<bool>(setter));
    if (!n.slot) return {};
    n.slot->getFloat = std::move(getter);
    n.slot->setFloat = std::move(setter);
    n.slot->to = Value::Of(to);
    return TweenHandle(n.id);
}

TweenHandle Tween::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to,
                      float duration) {
    NewTween n = Make(Channel::Vector, nullptr, duration, static_cast<bool>(setter));
    if (!n.slot) return {};
    n.slot->getVector = std::move(getter);
    n.slot->setVector = std::move(setter);
    n.slot->to = Value::Of(to);
    return TweenHandle(n.id);
}

TweenHandle Tween::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration) {
    NewTween n = Make(Channel::Colour, nullptr, duration, static_cast<bool>(setter));
    if (!n.slot) return {};
    n.slot->getColour = std::move(getter);
    n.slot->setColour = std::move(setter);
    n.slot->to = Value::Of(to);
    return TweenHandle(n.id);
}

TweenHandle Tween::To(std::function<void(float)> setter, float from, float to, float duration) {
    // From() calls the setter with `from` before this returns. A missing setter gives an empty
    // handle, on which From() does nothing.
    return To(std::function<float()>{}, std::move(setter), to, duration).From(from);
}

TweenHandle Tween::To(std::function<void(Vector3)> setter, Vector3 from, Vector3 to, float duration) {
    return To(std::function<Vector3()>{}, std::move(setter), to, duration).From(from);
}

TweenHandle Tween::To(std::function<void(Color)> setter, Color from, Color to, float duration) {
    return To(std::function<Color()>{}, std::move(setter), to, duration).From(from);
}

namespace {

uint64_t ShakeOn(Channel channel, Transform& t, float duration, Vector3 strength, int vibrato,
                 float randomness, bool snapping, bool fadeOut) {
    // The end value is left at zero because a path uses its points instead.
    NewTween n = MakeOnTransform(channel, t, duration, Value{});
    if (!n.slot) return 0;
    n.slot->isSnapping = snapping;
    BuildShake(*n.slot, duration, strength, vibrato, randomness, fadeOut);
    return n.id;
}

uint64_t PunchOn(Channel channel, Transform& t, Vector3 punch, float duration, int vibrato, float elasticity,
                 bool snapping) {
    NewTween n = MakeOnTransform(channel, t, duration, Value{});
    if (!n.slot) return 0;
    n.slot->isSnapping = snapping;
    BuildPunch(*n.slot, duration, punch, vibrato, elasticity);
    return n.id;
}

}  // namespace

TweenHandle Tween::ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness,
                                 bool snapping, bool fadeOut) {
    // One number shakes all three axes equally; pass a vector with zeros to keep an axis still.
    return ShakePosition(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, snapping, fadeOut);
}
TweenHandle Tween::ShakePosition(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                                 bool snapping, bool fadeOut) {
    return TweenHandle(
        ShakeOn(Channel::PathLocalPosition, t, duration, strength, vibrato, randomness, snapping, fadeOut));
}
TweenHandle Tween::ShakeRotation(Transform& t, float duration, float strength, int vibrato, float randomness,
                                 bool fadeOut) {
    return ShakeRotation(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
}
TweenHandle Tween::ShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                                 bool fadeOut) {
    // The strength is in degrees, and snapping is off, as Write does not apply it to rotations.
    return TweenHandle(ShakeOn(Channel::PathLocalEuler, t, duration, strength, vibrato, randomness, false, fadeOut));
}
TweenHandle Tween::ShakeScale(Transform& t, float duration, float strength, int vibrato, float randomness,
                              bool fadeOut) {
    return ShakeScale(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
}
TweenHandle Tween::ShakeScale(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                              bool fadeOut) {
    return TweenHandle(ShakeOn(Channel::PathLocalScale, t, duration, strength, vibrato, randomness, false, fadeOut));
}

TweenHandle Tween::Shake(const Object* target, std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                         float duration, Vector3 strength, int vibrato, float randomness, bool snapping,
                         bool fadeOut) {
    // A setter is required, but a missing getter is accepted: the offsets are then added to zero.
    NewTween n = Make(Channel::PathVector, target, duration, static_cast<bool>(setter));
    if (!n.slot) return {};
    n.slot->getVector = std::move(getter);
    n.slot->setVector = std::move(setter);
    n.slot->isSnapping = snapping;
    BuildShake(*n.slot, duration, strength, vibrato, randomness, fadeOut);
    return TweenHandle(n.id);
}

TweenHandle Tween::PunchPosition(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity,
                                 bool snapping) {
    return TweenHandle(PunchOn(Channel::PathLocalPosition, t, punch, duration, vibrato, elasticity, snapping));
}
TweenHandle Tween::PunchRotation(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    return TweenHandle(PunchOn(Channel::PathLocalEuler, t, punch, duration, vibrato, elasticity, false));
}
TweenHandle Tween::PunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    return TweenHandle(PunchOn(Channel::PathLocalScale, t, punch, duration, vibrato, elasticity, false));
}

TweenHandle Tween::Punch(const Object* target, std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                         Vector3 punch, float duration, int vibrato, float elasticity, bool snapping) {
    NewTween n = Make(Channel::PathVector, target, duration, static_cast<bool>(setter));
    if (!n.slot) return {};
    n.slot->getVector = std::move(getter);
    n.slot->setVector = std::move(setter);
    n.slot->isSnapping = snapping;
    // Built last, once Make has succeeded, since it writes into the slot.
    BuildPunch(*n.slot, duration, punch, vibrato, elasticity);
    return TweenHandle(n.id);
}

namespace {

template <class Match>
int KillWhere(Match&& match, bool complete) {
    if (!gRunner) return 0;
    TweenRunner::Impl& m = *gRunner;
    int killed = 0;
    // Holds back the release, so completion calls that kill further tweens cannot recycle a slot
    // under this walk.
    ++m.depth;
    // Tweens made by completion calls during the walk are not part of it.
    const size_t count = m.slots.size();
    for (size_t i = 0; i < count; ++i) {
        TweenSlot& s = m.slots[i];
        // Tweens already ended by an earlier completion call in this walk are neither matched nor
        // counted.
        if (s.state != SlotState::Active || !match(s)) continue;
        KillSlot(s, complete);
        ++killed;
    }
    --m.depth;
    ReleaseDead(m);
    return killed;
}

}  // namespace

int Tween::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const ObjectAnchor* anchor = target->Anchor().get();
    // Compares anchors, the identity SetTarget stored; tweens without a target never match, as
    // `anchor` belongs to a real object.
    return KillWhere([anchor](const TweenSlot& s) { return s.target.get() == anchor; }, complete);
}

// Reaches whatever is tied to the game object, fades and shakes included, not just tweens that
// move this transform.
int Tween::Kill(Transform& t, bool complete) { return Kill(t.gameObject(), complete); }

int Tween::KillAll(bool complete) {
    return KillWhere([](const TweenSlot&) { return true; }, complete);
}

}  // namespace sb
