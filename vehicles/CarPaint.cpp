/*
 * Turns the run's seed and the object's name into one number, which picks the palette entry and,
 * mixed once more, the shade. Apply keeps no random state, so calling it again gives the same
 * colour while seed, name and palette stay the same.
 */
#include "vehicles/CarPaint.h"

#include <cstdint>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Presentation.h"

namespace sb {

namespace {

// The car's own draw, apart from the game's shared random stream: adding a car changes nobody
// else's draws.
uint64_t Mix(uint64_t z) {
    // splitmix64's finaliser
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t NameHash(std::string_view name) {
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

}  // namespace

void CarPaint::Awake() { Apply(); }

void CarPaint::Apply() {
    if (paintColors.empty()) return;
    const uint64_t seed = Engine::HasCurrent() ? Engine::Current().settings().seed : 1;
    // Cars that share a name get the same pick, and so the same colour and shade.
    const uint64_t pick = Mix(seed ^ NameHash(gameObject()->name));
    const Color c = paintColors[static_cast<size_t>(pick % paintColors.size())];
    // The top 24 bits fit a float exactly, so the quotient cannot round up to 1.
    const float unit = static_cast<float>(Mix(pick) >> 40) / static_cast<float>(1ull << 24);  // [0, 1)
    // A unit of 0.75 gives a shade of 1.025, lifting a channel of 0.92 to 0.943; the clamp below
    // stops bright channels from passing 1.
    const float shade = 1 + (unit * 2 - 1) * kShadeJitter;
    color = {Mathf::Clamp01(c.r * shade), Mathf::Clamp01(c.g * shade), Mathf::Clamp01(c.b * shade), c.a};
    std::vector<MeshRenderer*> parts;
    gameObject()->GetComponentsInChildren<MeshRenderer>(parts, true);
    for (MeshRenderer* part : parts)
        if (part->gameObject()->name.starts_with("Paint")) part->color = color;
}

void RegisterCarPaintTypes() {
    Registry::Get()
        .Component<CarPaint>("CarPaint")
        .Field("paintColors", &CarPaint::paintColors)
        .Field("color", &CarPaint::color)
        .Operation("Apply", &CarPaint::Apply);
}

}  // namespace sb
