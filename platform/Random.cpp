#include "platform/Random.h"

#include <random>

namespace sb {

namespace {
// mt19937_64 produces the same sequence everywhere; the distributions below are our own for the same
// reason (the standard library's are allowed to differ between implementations).
std::mt19937_64& Engine() {
    static std::mt19937_64 e(1);
    return e;
}
double Unit() { return static_cast<double>(Engine()() >> 11) * (1.0 / 9007199254740991.0); }  // [0, 1]
}  // namespace

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

float Random::Range(float min, float max) { return static_cast<float>(min + (max - min) * Unit()); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = Engine()(); while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Random::value() { return static_cast<float>(Unit()); }

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

}  // namespace sb
