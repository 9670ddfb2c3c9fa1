// A value over time, authored as keys: {"keys": [{"time": 0, "value": 0}, {"time": 0.2, "value": 1}]}.
// Between two keys the value eases out of the first and into the second (flat at every key, as an
// editor's default curve), so a key is a turning point; before the first key and after the last the
// value holds. Keys are in time order; a file with keys out of order fails to load.
#pragma once

#include <vector>

#include "platform/Registry.h"

namespace sb {

struct Keyframe {
    float time = 0;  // seconds
    float value = 0;
};

struct AnimationCurve {
    std::vector<Keyframe> keys;

    // 0 without keys.
    float Evaluate(float time) const;
    // The time of the last key; 0 without keys.
    float lastKeyTime() const { return keys.empty() ? 0 : keys.back().time; }
};

void RegisterAnimationCurveTypes();

template <>
inline constexpr bool kHasOwnCodec<AnimationCurve> = true;

template <>
struct FieldCodec<AnimationCurve> {
    static constexpr const char* kName = "AnimationCurve";
    static void Read(const Json& j, AnimationCurve& out, LoadContext& ctx);
    static Json Write(const AnimationCurve& c) { return Json{{"keys", FieldCodec<std::vector<Keyframe>>::Write(c.keys)}}; }
    static void Copy(const AnimationCurve& s, AnimationCurve& d, const CloneMap&) { d = s; }
};

}  // namespace sb
