/*
 * Brings the component types the city's people depend on into the registry, in one fixed sequence
 * behind a run-once flag. The player, item and shell registrars run first, then those of the
 * population itself. The function holds nothing but the flag and the list, so a new population
 * component needs its registrar called here.
 */
#include "population/PopulationTypes.h"

#include "items/ItemsTypes.h"
#include "player/PlayerTypes.h"
#include "population/AiLookPlayer.h"
#include "population/AiManager.h"
#include "population/BigDeanController.h"
#include "population/BigDeanVoiceTrigger.h"
#include "population/BoomBox.h"
#include "population/CharacterFakeHit.h"
#include "population/EnemyControllerZelto.h"
#include "population/HitBox.h"
#include "population/PersonLook.h"
#include "population/PoliceBotController.h"
#include "population/PoliceBotPool.h"
#include "population/PoliceDetection.h"
#include "population/PoliceManager.h"
#include "population/PoliceStop.h"
#include "population/SlapHit.h"
#include "shell/ShellTypes.h"

namespace sb {

void RegisterPopulationTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so a registrar below that came back here would return at once instead
    // of recursing.
    done = true;
    RegisterPlayerTypes();
    RegisterItemsTypes();
    RegisterShellTypes();
    RegisterEnemyControllerZeltoTypes();
    RegisterHitBoxTypes();
    RegisterAiLookPlayerTypes();
    RegisterCharacterFakeHitTypes();
    RegisterSlapHitTypes();
    RegisterBigDeanControllerTypes();
    RegisterBigDeanVoiceTriggerTypes();
    RegisterBoomBoxTypes();
    RegisterAiManagerTypes();
    RegisterPersonLookTypes();
    RegisterPoliceManagerTypes();
    RegisterPoliceDetectionTypes();
    RegisterPoliceBotControllerTypes();
    RegisterPoliceBotPoolTypes();
    RegisterPoliceStopTypes();
}

}  // namespace sb
