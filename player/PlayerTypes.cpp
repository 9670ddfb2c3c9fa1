/*
 * Gathers the registration of the player's component types behind one call. The platform's types
 * go in first, then each feature's own function adds its part, and a static flag turns repeated
 * calls into no-ops.
 */
#include "player/PlayerTypes.h"

#include "platform/PlatformTypes.h"
#include "player/Climbing.h"
#include "player/Collisions.h"
#include "player/Crouching.h"
#include "player/DamageManager.h"
#include "player/DefaultMovement.h"
#include "player/Gravity.h"
#include "player/HealthBar.h"
#include "player/HealthManager.h"
#include "player/InputManager.h"
#include "player/InputSourceSwitch.h"
#include "player/Jumping.h"
#include "player/OutOfWorldRescue.h"
#include "player/PlayerController.h"
#include "player/PlayerDamageScreenGFX.h"
#include "player/PlayerDeathUI.h"
#include "player/PlayerInputAndCameraTypes.h"
#include "player/PlayerRespawn.h"
#include "player/PlayerState.h"
#include "player/SetTargetFrameRate.h"
#include "player/SlopeSliding.h"
#include "player/Sliding.h"

namespace sb {

void RegisterPlayerTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a nested call made by one of the functions below would return
    // instead of recursing. A true flag therefore means started, not finished.
    done = true;
    RegisterPlatformTypes();
    // A new player component with its own registration function needs a call in this list to be
    // included.
    RegisterInputManagerTypes();
    RegisterInputSourceSwitchTypes();
    RegisterPlayerControllerTypes();
    RegisterPlayerStateTypes();
    RegisterSetTargetFrameRateTypes();
    RegisterCollisionsTypes();
    RegisterDefaultMovementTypes();
    RegisterGravityTypes();
    RegisterJumpingTypes();
    RegisterCrouchingTypes();
    RegisterSlidingTypes();
    RegisterSlopeSlidingTypes();
    RegisterClimbingTypes();
    RegisterOutOfWorldRescueTypes();
    RegisterPlayerInputAndCameraTypes();
    RegisterHealthManagerTypes();
    RegisterDamageManagerTypes();
    RegisterPlayerRespawnTypes();
    RegisterHealthBarTypes();
    RegisterPlayerDamageScreenGFXTypes();
    RegisterPlayerDeathUITypes();
}

}  // namespace sb
