#include "items/FirstPersonItemHeadbob.h"

#include "player/Collisions.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void FirstPersonItemHeadbob::Awake() {
    if (GameObject* player = GameObject::FindWithTag("Player")) _playerController = player->GetComponent<PlayerController>();
}

void FirstPersonItemHeadbob::Start() {
    if (!_playerController) Awake();  // the player was made after the rig
    PlayerController* pc = _playerController.Get();
    _playerState = pc ? pc->GetComponent<PlayerState>() : nullptr;
    playMovementAnimations = true;
    _anim = GetComponent<Animator>();
    if (Animator* a = _anim.Get())
        for (const AnimationClip* clip : a->clips()) {
            if (clip->name == "Jump") _jumpClipLength = clip->length;
            if (clip->name == "Land") _landClipLength = clip->length;
        }
    if (pc) {
        if (auto* jumping = pc->GetComponent<Jumping>()) _subscriptions.Add(jumping, jumping->OnJump, [this] { PlayJumpHeadbob(); });
        if (auto* collisions = pc->GetComponent<Collisions>())
            _subscriptions.Add(collisions, collisions->OnLand, [this] { PlayLandingHeadbob(); });
    }
}

// A bob's clear is a timed call, and an inactive rig (hidden for a selfie or a dance) loses its timed
// calls; dropping the bobs here keeps one from holding the rig for good.
void FirstPersonItemHeadbob::OnDisable() { _playJumpHeadbob = _playLandHeadbob = false; }

// An earlier bob's clear is not cancelled: it ends a newer bob of the same kind at its own time.
void FirstPersonItemHeadbob::PlayJumpHeadbob() {
    if (aiming || !gameObject()->activeInHierarchy()) return;
    Invoke([this] { _playJumpHeadbob = false; }, _jumpClipLength);
    _playJumpHeadbob = true;
}

void FirstPersonItemHeadbob::PlayLandingHeadbob() {
    if (aiming || !gameObject()->activeInHierarchy()) return;
    Invoke([this] { _playLandHeadbob = false; }, _landClipLength);
    _playLandHeadbob = true;
}

void FirstPersonItemHeadbob::Update() {
    Animator* anim = _anim.Get();
    if (!anim) return;
    const PlayerState* s = _playerState.Get();
    if (aiming) anim->SetInteger("State", 0);
    else if (_playLandHeadbob) anim->SetInteger("State", 5);
    else if (_playJumpHeadbob) anim->SetInteger("State", 4);
    else if (!playMovementAnimations || (s && (s->idle || s->inAir || s->climbing || s->sliding))) anim->SetInteger("State", 0);
}

}  // namespace sb
