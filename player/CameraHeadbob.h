// Drives the head-bob animation of the camera rig from the player's state. The integer parameter
// "State" of its Animator: 0 still, 1 walking, 2 running, 3 jump bob, 4 landing bob. A jump or landing
// bob lasts one length of its clip ("JumpHeadbob", "LandHeadbob") from the latest jump or landing, and
// a landing cuts a jump bob short. In selfie mode the animator is switched off.
#pragma once

#include "platform/Animation.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class PlayerController;
class PlayerState;

class CameraHeadbob : public Component {
public:
    void PlayJumpHeadbob();
    void PlayLandingHeadbob();

    bool isJumpBobActive() const { return _playJumpHeadbob; }
    bool isLandingBobActive() const { return _playLandingHeadbob; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    Ref<PlayerController> _playerController;
    Ref<PlayerState> _playerState;
    Ref<Animator> _headbobAnimator;
    bool _playJumpHeadbob = false;
    bool _playLandingHeadbob = false;
    float _jumpAnimationLength = 0;
    float _landAnimationLength = 0;
    RoutineHandle _jumpClear, _landClear;
    Subscriptions _subscriptions;
};

}  // namespace sb
