// The desktop's car keys: E gets into the player's current car, R gets out of it. Getting out this
// way ends the car's offer at once, as walking away from it does; standing in its zone offers it
// again.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class ArabaPcTest : public Component {
public:
    void Update() override;
};

void RegisterArabaPcTestTypes();

}  // namespace sb
