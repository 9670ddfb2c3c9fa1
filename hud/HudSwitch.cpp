/*
 * Applies a click's swap to two authored lists, skipping references that resolve to nothing, and
 * registers the component under the names a scene binds to.
 */
#include "hud/HudSwitch.h"

namespace sb {

void HudSwitch::Switch() {
    for (const Ref<GameObject>& g : hide)
        if (GameObject* o = g.Get()) o->SetActive(false);
    for (const Ref<GameObject>& g : show)
        if (GameObject* o = g.Get()) o->SetActive(true);
}

void RegisterHudSwitchTypes() {
    Registry::Get()
        .Component<HudSwitch>("HudSwitch")
        .Field("show", &HudSwitch::show)
        .Field("hide", &HudSwitch::hide)
        .Operation("Switch", &HudSwitch::Switch);
}

}  // namespace sb
