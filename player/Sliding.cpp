/*
 * Runs a slide from the crouch press to its end. CheckForSlide decides whether one starts and sets
 * _slide; Update then counts the time down, holds walking off and writes a fading velocity into
 * the slot claimed in Start. Landing, standing up, a front collision or the end of the time all
 * lead to CancelSlide, which resets the slide, while walking is handed back by Update.
 */
#include "player/Sliding.h"

#include "platform/Time.h"
#include "player/Collisions.h"
#include "player/Crouching.h"
#include "player/DefaultMovement.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void Sliding::Awake() {
    _playerController = GetComponent<PlayerController>();
    _playerState = GetComponent<PlayerState>();
    _collisions = GetComponent<Collisions>();
    _defaultMovement = GetComponent<DefaultMovement>();
    _crouching = GetComponent<Crouching>();
    // A landing ends a slide even before this component's first frame.
    if (Collisions* col = _collisions.Get()) _subscriptions.Add(col, col->OnLand, [this] { CancelSlide(); });
}

void Sliding::Start() {
    // Overrides a value authored as off; switching the mechanic off has to happen after this.
    mechanicEnabled = true;
    PlayerController* pc = _playerController.Get();
    _inputManager = pc && pc->inputManager ? pc->inputManager.Get() : InputManager::Find();
    _slideDuration = slideDuration;
    if (InputManager* hub = _inputManager.Get())
        _subscriptions.Add(hub, hub->onCrouchInputDown, [this] { CheckForSlide(); });
    if (pc) _slot = pc->ClaimVelocitySlot();
}

void Sliding::SetVelocityVector(Vector3 v) {
    // The slot is still -1 until Start has run, and a landing can already bring a call here
    // through CancelSlide.
    if (PlayerController* pc = _playerController.Get()) pc->SetSlot(_slot, v);
}

void Sliding::CheckForSlide() {
    const Collisions* col = _collisions.Get();
    const PlayerController* pc = _playerController.Get();
    if (!mechanicEnabled || _slide || !col || !pc) return;
    // The timer starts at 0, so the first slide has to wait until Update has counted
    // timeBetweenSlides seconds. A press refused here does not restart the cooldown.
    if (col->frontCollision || _slideTimer < timeBetweenSlides) return;
    _slideTimer = 0;  // the cooldown restarts even if no slide follows
    const Vector3 v = pc->playerVelocity;
    const float s = Vector3(v.x, 0, v.z).Magnitude();
    if (s > slidingSpeedThreshold) {
        // A fast press in the air starts nothing but has used up the cooldown. Once started, the
        // slide needs the crouching flag set by the next grounded Update, or it ends there.
        _slide = col->isGrounded;
        if (_slide) OnSlide.Invoke();
    } else {
        _slide = false;
    }
}

// Also runs on landings without a slide, so with endOfSlideCancelsCrouch set a crouched player is
// told to stand up then too.
void Sliding::CancelSlide() {
    _slide = false;
    PlayerState* state = _playerState.Get();
    if (state) state->sliding = false;
    // Refilled here because CheckForSlide does not do it; the next slide relies on finding the
    // full time.
    _slideDuration = slideDuration;
    if (state && state->crouching && endOfSlideCancelsCrouch)
        if (Crouching* c = _crouching.Get()) c->Crouch(false);
    SetVelocityVector(Vector3::zero());
}

void Sliding::Update() {
    if (!mechanicEnabled) {
        // Written in each disabled frame, so the slot does not keep pushing with the last slide's
        // velocity.
        SetVelocityVector(Vector3::zero());
        return;
    }
    PlayerState* state = _playerState.Get();
    const Collisions* col = _collisions.Get();
    if (!state || !col) return;
    const float dt = Time::DeltaTime();

    // 1. The direction follows the input until a slide starts, then stays frozen.
    const InputManager* hub = _inputManager.Get();
    const Vector2 input = hub ? hub->moveInput : Vector2{};
    // With no input the last direction stays, so a crouch press just after letting go still slides
    // the way the player was heading.
    if (input.SqrMagnitude() >= 1e-10f && !_slide)
        _slideDirection = (transform().right() * input.x + transform().forward() * input.y).Normalized();

    // 2. The slide's time runs on the ground while crouched; standing up ends it. In the air it waits.
    if (!_slide) {
        state->sliding = false;
    } else if (col->isGrounded) {
        if (state->crouching) {
            _slideDuration -= dt;
            state->sliding = true;
            if (_slideDuration <= 0) CancelSlide();
        } else {
            _slideDuration = 0;
            CancelSlide();
        }
    }

    // 3. Walking is suspended for the slide and given back once after it.
    if (DefaultMovement* dm = _defaultMovement.Get()) {
        // _reset makes the return of walking a single write, so another component can switch
        // walking off between slides without being overruled every frame. It starts false, so the
        // first frame without a slide also enables walking.
        if (_slide) {
            dm->mechanicEnabled = false;
            _reset = false;
        } else if (!_reset) {
            dm->mechanicEnabled = true;
            _reset = true;
        }
    }

    // 4. Running into something ends the slide.
    if (col->frontCollision && _slide) CancelSlide();

    // 5. The speed falls linearly from slidingVelocity to zero.
    if (_slideTimer < timeBetweenSlides) _slideTimer += dt;
    // With the defaults, 0.25 s left gives 10 * 0.25 / 1 = 2.5 m/s. Coming after the cancelling
    // steps, this leaves the zero written by CancelSlide in place and sees no negative time on the
    // ground.
    if (_slide && slideDuration > 0)
        SetVelocityVector(_slideDirection * slidingVelocity * (_slideDuration / slideDuration));
}

void RegisterSlidingTypes() {
    Registry::Get()
        .Component<Sliding>("Sliding")
        .Field("mechanicEnabled", &Sliding::mechanicEnabled)
        .Field("slidingVelocity", &Sliding::slidingVelocity)
        .Field("slideDuration", &Sliding::slideDuration)
        .Field("slidingSpeedThreshold", &Sliding::slidingSpeedThreshold)
        .Field("timeBetweenSlides", &Sliding::timeBetweenSlides)
        .Field("endOfSlideCancelsCrouch", &Sliding::endOfSlideCancelsCrouch)
        .Field("OnSlide", &Sliding::OnSlide)
        .Operation("CheckForSlide", &Sliding::CheckForSlide)
        .Operation("CancelSlide", &Sliding::CancelSlide)
        .Operation("EnableMovementMechanic", &Sliding::EnableMovementMechanic);
}

}  // namespace sb
