// A trigger near the boss: each time the player walks in, Big Dean says one of his lines, talks and
// turns to face the player, and 2 s later goes back to his idle pose and his first rotation. The voice
// plays on every entry, without a cooldown.
#pragma once

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class BigDeanController;

class BigDeanVoiceTrigger : public Component {
public:
    static constexpr float kTurnSeconds = 0.5f;
    static constexpr float kTalkSeconds = 2;

    Ref<BigDeanController> bigDeanController;
    Quaternion initialRotation;  // the boss's rotation at the first frame
    float lastTriggerTime = 0;   // kept for the scenes that set it; the greeting has no cooldown
    bool isRotating = false;     // a turn runs; a new one is dropped

    Routine LerpRotation(Quaternion targetRotation, float duration);
    Routine ResetTalk();

    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
};

void RegisterBigDeanVoiceTriggerTypes();

}  // namespace sb
