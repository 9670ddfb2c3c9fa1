/*
 * Evaluates a curve that eases between neighbouring keys and holds its end values outside them.
 * Reading reports keys that are not finite or not in rising time order, which Evaluate relies on.
 */
#include "items/AnimationCurve.h"

#include <cmath>
#include <string>

namespace sb {

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    // Written as a negation so that a NaN time also ends here.
    if (!(time > keys.front().time)) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The last key lies after time, so the search stops inside the list.
    size_t i = 1;
    while (keys[i].time <= time) ++i;
    const Keyframe& a = keys[i - 1];
    const Keyframe& b = keys[i];
    const float t = (time - a.time) / (b.time - a.time);
    // Between (0, 0) and (2, 10), time 0.5 gives t = 0.25 and a value of 1.5625.
    return a.value + (b.value - a.value) * t * t * (3 - 2 * t);
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& out, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected a curve {\"keys\": [{\"time\": 0, \"value\": 0}, ...]}, found " + std::string(JsonTypeName(j)));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "keys") return ctx.Error("a curve has only \"keys\", not \"" + it.key() + "\"");
    out.keys.clear();
    if (!j.contains("keys")) return;
    // Errors below name the keys; the caller's field name is restored at the end.
    const std::string field = ctx.field;
    ctx.field = field + ".keys";
    FieldCodec<std::vector<Keyframe>>::Read(j["keys"], out.keys, ctx);
    for (size_t i = 0; i < out.keys.size(); ++i) {
        const Keyframe& k = out.keys[i];
        if (!std::isfinite(k.time) || !std::isfinite(k.value)) {
            ctx.Error("key " + std::to_string(i) + " has a time or value that is not a finite number");
        } else if (i > 0 && !(k.time > out.keys[i - 1].time)) {
            ctx.Error("keys are in time order: key " + std::to_string(i) + " at " + std::to_string(k.time) + " s does not come after key " +
                      std::to_string(i - 1) + " at " + std::to_string(out.keys[i - 1].time) + " s");
        }
    }
    ctx.field = field;
}

void RegisterAnimationCurveTypes() {
    Registry::Get().Record<Keyframe>("Keyframe").Field("time", &Keyframe::time).Field("value", &Keyframe::value);
}

}  // namespace sb
