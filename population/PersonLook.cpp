#include "population/PersonLook.h"

#include "platform/Engine.h"
#include "platform/Presentation.h"

namespace sb {

namespace {

// A small generator of the person's own: the look does not draw from the game's shared random
// stream, so adding a person changes no one else's draws.
struct LookRandom {
    uint64_t state;
    uint64_t Next() {
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }  // [0, 1)
};

uint64_t NameHash(std::string_view name) {
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

// A palette entry, shaded a little.
Color Pick(const std::vector<Color>& palette, LookRandom& random) {
    const Color c = palette[static_cast<size_t>(random.Next() % palette.size())];
    const float shade = 1 + (random.Unit() * 2 - 1) * PersonLook::kShadeJitter;
    return {Mathf::Clamp01(c.r * shade), Mathf::Clamp01(c.g * shade), Mathf::Clamp01(c.b * shade), c.a};
}

}  // namespace

void PersonLook::Awake() { Apply(); }

void PersonLook::Apply() {
    const uint64_t seed = Engine::HasCurrent() ? Engine::Current().settings().seed : 1;
    LookRandom random{seed ^ NameHash(gameObject()->name)};
    struct Group {
        std::string_view prefix;
        const std::vector<Color>& palette;
        Color color;
    };
    Group groups[] = {{"Skin", skinTones, {}}, {"Hair", hairColors, {}}, {"Shirt", shirtColors, {}},
                      {"Trousers", trousersColors, {}}, {"Shoes", shoesColors, {}}};
    // Drawn in a fixed order, so a template's part order does not change anyone's look.
    for (Group& g : groups)
        if (!g.palette.empty()) g.color = Pick(g.palette, random);
    std::vector<MeshRenderer*> parts;
    gameObject()->GetComponentsInChildren<MeshRenderer>(parts, true);
    for (MeshRenderer* part : parts)
        for (const Group& g : groups)
            if (part->gameObject()->name.starts_with(g.prefix)) {
                if (!g.palette.empty()) part->color = g.color;
                break;
            }
}

void RegisterPersonLookTypes() {
    Registry::Get()
        .Component<PersonLook>("PersonLook")
        .Field("skinTones", &PersonLook::skinTones)
        .Field("hairColors", &PersonLook::hairColors)
        .Field("shirtColors", &PersonLook::shirtColors)
        .Field("trousersColors", &PersonLook::trousersColors)
        .Field("shoesColors", &PersonLook::shoesColors)
        .Operation("Apply", &PersonLook::Apply);
}

}  // namespace sb
