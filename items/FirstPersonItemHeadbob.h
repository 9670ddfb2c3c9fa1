// The held-item rig's bob, on the item manager's parent beside the rig's Animator. A jump or a landing
// plays a short bob ("Jump", "Land" clips; "State" 4 and 5) for one length of its clip; aiming holds
// the rig at rest ("State" 0), and so does standing, being in the air, climbing or sliding. While the
// player moves on the ground the state is left as it is.
#pragma once

#include "platform/Animation.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class PlayerController;
class PlayerState;

class FirstPersonItemHeadbob : public Component {
public:
    bool aiming = false;                 // set by FirstPersonAim
    bool playMovementAnimations = true;  // melee weapons clear it while held

    void PlayJumpHeadbob();
    void PlayLandingHeadbob();

    bool isJumpBobPlaying() const { return _playJumpHeadbob; }
    bool isLandBobPlaying() const { return _playLandHeadbob; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    Ref<PlayerController> _playerController;
    Ref<PlayerState> _playerState;
    Ref<Animator> _anim;
    float _jumpClipLength = 0;
    float _landClipLength = 0;
    bool _playJumpHeadbob = false;
    bool _playLandHeadbob = false;
    Subscriptions _subscriptions;
};

}  // namespace sb
