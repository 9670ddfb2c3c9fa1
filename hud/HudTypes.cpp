/*
 * Runs the HUD components' own registration functions, guarded by a flag against repeat calls.
 */
#include "hud/HudTypes.h"

#include "hud/HudSwitch.h"
#include "hud/UiManagerVelk.h"

namespace sb {

void RegisterHudTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUiManagerVelkTypes();
    RegisterHudSwitchTypes();
}

}  // namespace sb
