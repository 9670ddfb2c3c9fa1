// Colours a person's parts from palettes, so a crowd built from one template does not look cloned.
// Parts are named by the palette they take (Skin..., Hair..., Shirt..., Trousers..., Shoes...; see
// assets/templates/people/README.md); other parts keep their colour, as does a group whose palette
// is empty (an officer's uniform). The choice is seeded by the run's seed and the person's name, so
// the same run dresses the same crowd the same way.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class PersonLook : public Component {
public:
    // Each colour is picked whole and then lightened or darkened by up to this fraction.
    static constexpr float kShadeJitter = 0.06f;

    // Light to dark.
    std::vector<Color> skinTones{{0.96f, 0.80f, 0.69f}, {0.92f, 0.74f, 0.60f}, {0.86f, 0.66f, 0.52f},
                                 {0.78f, 0.58f, 0.43f}, {0.67f, 0.48f, 0.34f}, {0.55f, 0.38f, 0.26f},
                                 {0.43f, 0.29f, 0.19f}, {0.33f, 0.22f, 0.15f}};
    std::vector<Color> hairColors{{0.08f, 0.07f, 0.06f}, {0.20f, 0.13f, 0.08f}, {0.36f, 0.22f, 0.12f},
                                  {0.52f, 0.26f, 0.12f}, {0.80f, 0.66f, 0.38f}, {0.62f, 0.60f, 0.58f}};
    std::vector<Color> shirtColors{{0.92f, 0.92f, 0.90f}, {0.75f, 0.18f, 0.18f}, {0.22f, 0.42f, 0.72f},
                                   {0.26f, 0.56f, 0.32f}, {0.90f, 0.74f, 0.22f}, {0.90f, 0.48f, 0.18f},
                                   {0.48f, 0.30f, 0.62f}, {0.20f, 0.58f, 0.60f}, {0.45f, 0.46f, 0.48f},
                                   {0.14f, 0.14f, 0.16f}, {0.88f, 0.52f, 0.64f}};
    std::vector<Color> trousersColors{{0.16f, 0.20f, 0.34f}, {0.10f, 0.10f, 0.11f}, {0.68f, 0.60f, 0.44f},
                                      {0.40f, 0.41f, 0.43f}, {0.28f, 0.40f, 0.60f}, {0.36f, 0.25f, 0.17f},
                                      {0.34f, 0.38f, 0.24f}};
    std::vector<Color> shoesColors{{0.08f, 0.08f, 0.08f}, {0.32f, 0.20f, 0.12f}, {0.90f, 0.90f, 0.88f},
                                   {0.45f, 0.45f, 0.47f}, {0.62f, 0.16f, 0.14f}};

    // Colours every part under this object (inactive ones too). Run at creation.
    void Apply();

    void Awake() override;
};

void RegisterPersonLookTypes();

}  // namespace sb
