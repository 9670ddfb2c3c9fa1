// A HUD control that swaps widgets when it is clicked: the dance buttons trade places, the fill-nitro
// button opens the refill offer, the phone's close button and the offers' close buttons put them away.
// The scene binds a button's click to Switch.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class HudSwitch : public Component {
public:
    std::vector<Ref<GameObject>> show;
    std::vector<Ref<GameObject>> hide;

    // Hides `hide`, then shows `show` (an object in both ends up shown).
    void Switch();
};

void RegisterHudSwitchTypes();

}  // namespace sb
