// A set of layers as a bit mask (bit i = layer i). Scene files write it as a number or as a list of
// layer names: "cullingMask": ["Default", "FPS Arms"]. An unknown name fails the load.
#pragma once

#include <cstdint>

#include "platform/Registry.h"

namespace sb {

struct LayerMask {
    uint32_t value = 0xFFFFFFFFu;

    constexpr LayerMask() = default;
    constexpr LayerMask(uint32_t v) : value(v) {}
    constexpr operator uint32_t() const { return value; }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer & 1u) != 0; }
    LayerMask& operator|=(uint32_t bits) { value |= bits; return *this; }
    LayerMask& operator&=(uint32_t bits) { value &= bits; return *this; }

    static constexpr LayerMask Everything() { return {0xFFFFFFFFu}; }
    static constexpr LayerMask Nothing() { return {0u}; }
    // The bit of a named layer, 0 when no layer has that name.
    static uint32_t Bit(std::string_view layerName);
};

template <>
inline constexpr bool kHasOwnCodec<LayerMask> = true;

template <>
struct FieldCodec<LayerMask> {
    static constexpr const char* kName = "layer mask";
    static void Read(const Json& j, LayerMask& out, LoadContext& ctx);
    static Json Write(const LayerMask& m);
    static void Copy(const LayerMask& s, LayerMask& d, const CloneMap&) { d = s; }
};

}  // namespace sb
