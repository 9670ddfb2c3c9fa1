/*
 * Converts layer masks between names, bits and JSON. Read accepts a number or a list of names, and
 * Write prefers names but falls back to the number, so that both forms can be loaded again. Layer
 * names are resolved through Layers.
 */
#include "platform/LayerMask.h"

namespace sb {

uint32_t LayerMask::Bit(std::string_view layerName) {
    int l = Layers::NameToLayer(layerName);
    // An unknown name yields no bits, so OR-ing the result into a mask changes nothing.
    return l < 0 ? 0u : 1u << l;
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& out, LoadContext& ctx) {
    if (j.is_number_integer()) {
        long long v = 0;
        std::string problem;
        // -1 is the usual way to write "everything"; anything else must fit in 32 bits.
        if (JsonToInteger(j, v, problem) && v == -1) { out = LayerMask::Everything(); return; }
        if (!problem.empty() || v < 0 || v > 0xFFFFFFFFll) return ctx.Error("a layer mask number must be -1 or in 0..4294967295");
        out = LayerMask(static_cast<uint32_t>(v));
        return;
    }
    if (!j.is_array()) return ctx.Error("expected a layer mask (a number or a list of layer names), found " + std::string(JsonTypeName(j)));
    // Bits gather in a local, so an unknown name halfway through the list leaves out untouched. An
    // empty list gives mask 0.
    uint32_t mask = 0;
    for (const Json& e : j) {
        if (!e.is_string()) return ctx.Error("a layer mask list holds layer names, found " + std::string(JsonTypeName(e)));
        int l = Layers::NameToLayer(e.get<std::string>());
        if (l < 0) return ctx.Error("unknown layer \"" + e.get<std::string>() + "\" (names come from project.json)");
        mask |= 1u << l;
    }
    out = LayerMask(mask);
}

Json FieldCodec<LayerMask>::Write(const LayerMask& m) {
    // Names read back through Read; a bit without a name forces the number form.
    Json names = Json::array();
    for (int l = 0; l < Layers::kCount; ++l) {
        if (!m.Contains(l)) continue;
        std::string_view n = Layers::LayerToName(l);
        // Drops the names gathered so far, because a list that left out this bit would read back
        // as a smaller mask.
        if (n.empty()) return m.value;
        names.push_back(std::string(n));
    }
    return names;
}

}  // namespace sb
