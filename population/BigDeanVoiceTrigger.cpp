/*
 * Greets the player who enters the trigger: a random line, the talking animation, and two routines
 * started side by side, one turning the boss towards the player, the other waiting before it
 * restores the idle pose and turns him back. Both turns go through LerpRotation and share
 * isRotating, and the way back needs the rotation that Start stored.
 */
#include "population/BigDeanVoiceTrigger.h"

#include "platform/Animation.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "population/BigDeanController.h"
#include "population/RotationLerp.h"
#include "shell/AudioManager.h"

namespace sb {

void BigDeanVoiceTrigger::Start() {
    if (const BigDeanController* boss = bigDeanController.Get()) initialRotation = boss->transform().rotation();
}

// A turn stopped midway cannot clear the flag itself, and a flag left set would make later turns
// be dropped.
void BigDeanVoiceTrigger::OnDisable() { isRotating = false; }

Routine BigDeanVoiceTrigger::LerpRotation(Quaternion targetRotation, float duration) {
    BigDeanController* boss = bigDeanController.Get();
    return LerpRotationOf(boss ? boss->gameObject() : nullptr, targetRotation, duration, isRotating);
}

void BigDeanVoiceTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject()->CompareTag("Player")) return;
    BigDeanController* boss = bigDeanController.Get();
    if (!boss) return;
    if (AudioManager* audio = AudioManager::I)
        audio->PlayAudio(AudioType::BigDeanEntrance, Random::Range(0, static_cast<int>(audio->bigDeanEntrance.size())), false);
    if (Animator* a = boss->animator.Get()) a->SetTrigger("Talking");
    const Transform& body = boss->transform();
    // This turn lasts 0.5 s and ResetTalk waits 2 s, so the turn has ended before the way back is
    // asked for.
    StartRoutine(LerpRotation(FacingRotation(body.position(), other.transform().position(), body.rotation()), kTurnSeconds));
    StartRoutine(ResetTalk());
}

Routine BigDeanVoiceTrigger::ResetTalk() {
    co_await WaitForSeconds(kTalkSeconds);
    if (BigDeanController* boss = bigDeanController.Get())
        if (Animator* a = boss->animator.Get()) {
            // A "Talking" trigger that is still pending would otherwise start the talk again after
            // "Idle".
            a->ResetTrigger("Talking");
            a->SetTrigger("Idle");
        }
    co_await LerpRotation(initialRotation, kTurnSeconds);
}

void RegisterBigDeanVoiceTriggerTypes() {
    Registry::Get()
        .Component<BigDeanVoiceTrigger>("BigDeanVoiceTrigger")
        .Field("bigDeanController", &BigDeanVoiceTrigger::bigDeanController)
        .Field("initialRotation", &BigDeanVoiceTrigger::initialRotation)
        .Field("lastTriggerTime", &BigDeanVoiceTrigger::lastTriggerTime)
        .Field("isRotating", &BigDeanVoiceTrigger::isRotating);
}

}  // namespace sb
