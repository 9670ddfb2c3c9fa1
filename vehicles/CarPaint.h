// Paints a car from a palette, so the city's cars, built from four templates, do not look cloned.
// Every part under the car whose name begins with "Paint" takes the one colour picked; glass,
// lights, bumpers, tyres and rims keep theirs. The pick is seeded by the run's seed and the car's
// name, so a run paints its cars the same way every time, and adding a car repaints no other.
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class CarPaint : public Component {
public:
    // Each colour is picked whole and then lightened or darkened by up to this fraction.
    static constexpr float kShadeJitter = 0.05f;

    // White, silver, black, red, blue, yellow, green.
    std::vector<Color> paintColors{{0.92f, 0.92f, 0.90f}, {0.68f, 0.70f, 0.72f}, {0.09f, 0.09f, 0.10f},
                                   {0.72f, 0.08f, 0.07f}, {0.12f, 0.28f, 0.62f}, {0.92f, 0.74f, 0.10f},
                                   {0.14f, 0.42f, 0.24f}};
    Color color;  // the colour picked (read-only)

    // Paints every "Paint..." part under this object, inactive ones too. Run at creation.
    void Apply();

    void Awake() override;
};

void RegisterCarPaintTypes();

}  // namespace sb
