/*
 * Passes a touch on to the pedestrian as a flinch and a cry, leaving its health and isHit as they
 * are.
 */
#include "population/CharacterFakeHit.h"

#include "platform/Physics.h"
#include "platform/Random.h"
#include "population/EnemyControllerZelto.h"
#include "shell/AudioManager.h"

namespace sb {

void CharacterFakeHit::OnTriggerEnter(Collider& other) {
    if (!other.gameObject()->CompareTag("enemy")) return;
    EnemyControllerZelto* pedestrian = other.GetComponent<EnemyControllerZelto>();
    // A fleeing pedestrian keeps running and a dead one stays a ragdoll, so neither flinches.
    if (!pedestrian || pedestrian->isHit || pedestrian->isDead) return;
    pedestrian->BotFakeHit();
    if (AudioManager* audio = AudioManager::I) audio->PlayAudio(AudioType::EnemyReaction, Random::Range(0, 4), pedestrian->isWoman);
}

void RegisterCharacterFakeHitTypes() { Registry::Get().Component<CharacterFakeHit>("CharacterFakeHit"); }

}  // namespace sb
