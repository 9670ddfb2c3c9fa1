/*
 * Gathers the registration functions of the shell's component headers behind one call, so a caller
 * needs a single include; a new shell component has to be added both to the includes and to the
 * list to be registered with the rest.
 */
#include "shell/ShellTypes.h"

#include "shell/AudioManager.h"
#include "shell/ButtonShortcut.h"
#include "shell/CityMap.h"
#include "shell/CityRoutes.h"
#include "shell/CutoutMaskUI.h"
#include "shell/GameOptions.h"
#include "shell/IndicatorAnim.h"
#include "shell/NotificationManager.h"
#include "shell/OnClickEvent.h"
#include "shell/OnTriggerEnterEvent.h"
#include "shell/OptionsScreen.h"
#include "shell/RadioManager.h"
#include "shell/Rotator.h"
#include "shell/SelfieCam.h"
#include "shell/TimeManager.h"
#include "shell/TrafficRoutes.h"
#include "shell/WarningPanel.h"

namespace sb {

void RegisterShellTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so even a call made from within one of them would return at once
    // instead of starting the list again.
    done = true;
    RegisterCityMapTypes();
    RegisterCityRoutesTypes();
    RegisterTrafficRoutesTypes();
    RegisterAudioManagerTypes();
    RegisterNotificationManagerTypes();
    RegisterWarningPanelTypes();
    RegisterTimeManagerTypes();
    RegisterSelfieCamTypes();
    RegisterRadioManagerTypes();
    RegisterIndicatorAnimTypes();
    RegisterRotatorTypes();
    RegisterCutoutMaskUITypes();
    RegisterOnClickEventTypes();
    RegisterOnTriggerEnterEventTypes();
    RegisterButtonShortcutTypes();
    RegisterGameOptionsTypes();
    RegisterOptionsScreenTypes();
}

}  // namespace sb
