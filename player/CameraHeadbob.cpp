#include "player/CameraHeadbob.h"

#include "player/Collisions.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void CameraHeadbob::Awake() {
    _headbobAnimator = GetComponent<Animator>();
    if (GameObject* player = GameObject::FindWithTag("Player")) {
        _playerController = player->GetComponent<PlayerController>();
        _playerState = player->GetComponent<PlayerState>();
    }
}

void CameraHeadbob::Start() {
    if (!_playerController) Awake();  // the player was made after the rig
    if (Animator* a = _headbobAnimator.Get()) {
        if (const AnimationClip* jump = a->FindClip("JumpHeadbob")) _jumpAnimationLength = jump->length;
        if (const AnimationClip* land = a->FindClip("LandHeadbob")) _landAnimationLength = land->length;
    }
    if (PlayerController* pc = _playerController.Get()) {
        GameObject* player = pc->gameObject();
        if (auto* jumping = player->GetComponent<Jumping>())
            _subscriptions.Add(jumping, jumping->OnJump, [this] { PlayJumpHeadbob(); });
        if (auto* collisions = player->GetComponent<Collisions>())
            _subscriptions.Add(collisions, collisions->OnLand, [this] { PlayLandingHeadbob(); });
    }
}

void CameraHeadbob::Update() {
    Animator* animator = _headbobAnimator.Get();
    PlayerController* pc = _playerController.Get();
    if (!animator || !pc) return;
    if (pc->selfieMode) {
        animator->SetEnabled(false);
        return;
    }
    animator->SetEnabled(true);

    if (_playJumpHeadbob || _playLandingHeadbob) {
        if (_playLandingHeadbob) _playJumpHeadbob = false;
        animator->SetInteger("State", _playLandingHeadbob ? 4 : 3);
        return;
    }
    const PlayerState* s = _playerState.Get();
    if (!s) return;
    // Later rules win; with none of the flags set (a slope slide) the state stays as it was.
    int state = -1;
    if (s->idle || s->inAir || s->climbing || s->sliding) state = 0;
    if (s->walking) state = 1;
    if (s->running) state = 2;
    if (state >= 0) animator->SetInteger("State", state);
}

// A rig made inactive loses its pending clears; drop the bobs with them rather than hold one for ever.
void CameraHeadbob::OnDisable() {
    CancelInvoke(_jumpClear);
    CancelInvoke(_landClear);
    _playJumpHeadbob = _playLandingHeadbob = false;
}

void CameraHeadbob::PlayJumpHeadbob() {
    _playJumpHeadbob = true;
    // A second jump within the clip restarts the clock, so it gets a full bob.
    CancelInvoke(_jumpClear);
    _jumpClear = Invoke([this] { _playJumpHeadbob = false; }, _jumpAnimationLength);
}

void CameraHeadbob::PlayLandingHeadbob() {
    _playLandingHeadbob = true;
    CancelInvoke(_landClear);
    _landClear = Invoke([this] { _playLandingHeadbob = false; }, _landAnimationLength);
}

}  // namespace sb
