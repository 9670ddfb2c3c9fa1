// The game's one source of randomness. Seeded once per run, so a run is reproducible from its seed.
#pragma once

#include <cstdint>

#include "platform/Math.h"

namespace sb {

class Random {
public:
    static void InitState(uint64_t seed);
    // A float in [min, max], both ends included.
    static float Range(float min, float max);
    // An integer in [min, max): the maximum is excluded. Returns min when max <= min.
    static int Range(int min, int max);
    // A float in [0, 1].
    static float value();
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
};

}  // namespace sb
