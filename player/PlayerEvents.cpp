#include "player/PlayerEvents.h"

namespace sb {

void FallEvent::Invoke(float height) {
    const OperationArg heightArg = height;
    for (size_t i = 0; i < persistent.calls.size(); ++i) {
        const SceneEvent::Call& call = persistent.calls[i];
        Component* c = call.target.Get();
        if (!c || !call.operation) continue;
        call.operation->call(*c, i < isDynamic.size() && isDynamic[i] ? heightArg : call.arg);
    }
    _runtime.Invoke(height);
}

void FieldCodec<FallEvent>::Read(const Json& j, FallEvent& out, LoadContext& ctx) {
    out.isDynamic.clear();
    if (!j.is_array()) return FieldCodec<SceneEvent>::Read(j, out.persistent, ctx);  // reports the error
    // A float operation without an "arg" is bound to the raised height: give the scene-event reader a
    // placeholder argument and remember which calls take the height.
    Json calls = j;
    out.isDynamic.assign(calls.size(), false);
    for (size_t i = 0; i < calls.size(); ++i) {
        Json& e = calls[i];
        if (!e.is_object() || e.contains("arg") || !e.contains("component") || !e.contains("operation")) continue;
        if (!e["component"].is_string() || !e["operation"].is_string()) continue;
        const TypeInfo* type = Registry::Get().Find(e["component"].get<std::string>());
        const OperationInfo* op = type ? type->FindOperation(e["operation"].get<std::string>()) : nullptr;
        if (op && op->argIndex == 3) {
            e["arg"] = 0.0;
            out.isDynamic[i] = true;
        }
    }
    FieldCodec<SceneEvent>::Read(calls, out.persistent, ctx);
}

}  // namespace sb
