/*
 * Sorts the player's motion into idle, walking, running or airborne once per frame. Update gives
 * way to the special movement flags first, then looks for ground speed high enough to count as
 * moving, and settles the rest by ground contact alone. The controller found in Awake leads to the
 * velocity, the ground probe and the chosen speed; without it the player counts as airborne.
 */
#include "player/PlayerState.h"

#include <cmath>

#include "platform/Registry.h"
#include "player/Collisions.h"
#include "player/DefaultMovement.h"
#include "player/PlayerController.h"

namespace sb {

void PlayerState::Awake() { playerController = GetComponent<PlayerController>(); }

void PlayerState::Update() {
    if (sliding || climbing || slopeSliding) {
        inAir = idle = walking = running = false;
        return;
    }
    PlayerController* pc = playerController.Get();
    Collisions* col = pc ? pc->collisions.Get() : nullptr;
    DefaultMovement* dm = pc ? pc->defaultMovement.Get() : nullptr;
    const bool grounded = col && col->isGrounded;
    if (grounded && dm) {
        // Halves go to the even neighbour (the default rounding mode): 2.5 is 2, 3.5 is 4.
        const Vector3 v = pc->playerVelocity;
        // Height is left out, and rounding widens the walking band: with a walkSpeed of 4, a
        // measured 3.6 becomes 4 and passes, while 3.4 becomes 3 and ends up idle.
        const float speed = std::nearbyint(std::sqrt(v.x * v.x + v.z * v.z));
        if (speed >= dm->walkSpeed) {
            // All four derived flags can be false after this: a player who lands crouched at speed
            // was neither walking nor running in the air.
            idle = false;
            inAir = false;
            // Any other chosen speed (crouched) keeps the previous walking and running.
            if (dm->speed == dm->walkSpeed) {
                walking = true;
                running = false;
            } else if (dm->speed == dm->runSpeed) {
                walking = false;
                running = true;
            }
            return;
        }
    }
    walking = false;
    running = false;
    idle = grounded;
    inAir = !grounded;
}

void RegisterPlayerStateTypes() {
    Registry::Get()
        .Component<PlayerState>("PlayerState")
        .Field("idle", &PlayerState::idle)
        .Field("walking", &PlayerState::walking)
        .Field("running", &PlayerState::running)
        .Field("slopeSliding", &PlayerState::slopeSliding)
        .Field("sliding", &PlayerState::sliding)
        .Field("climbing", &PlayerState::climbing)
        .Field("crouching", &PlayerState::crouching)
        .Field("inAir", &PlayerState::inAir)
        .Field("playerController", &PlayerState::playerController);
}

}  // namespace sb
