#include "items/Baseball.h"

#include "platform/Random.h"
#include "player/IHitBox.h"
#include "player/InterfaceRef.h"
#include "shell/AudioManager.h"

namespace sb {

void Baseball::Hit() {
    const Transform& t = transform();
    // Triggers are left out: a pedestrian's reach and look volumes would stop the ray short of the body.
    if (!Physics::Raycast(t.position(), t.forward(), hit, kReach, Physics::kAllLayers, QueryTriggerInteraction::Ignore)) return;
    IHitBox* hitBox = InterfaceRef<IHitBox>::On(hit.gameObject()).Get();
    if (!hitBox) return;
    if (hitBox->IsPedestrian() && !hitBox->IsPedestrianHit() && !hitBox->IsPedestrianDead())
        if (AudioManager* audio = AudioManager::I)
            audio->PlayAudio(AudioType::EnemyReaction, Random::Range(0, kReactionVariants), hitBox->IsPedestrianWoman());
    hitBox->TakeDamage();
    // From the bat, which the player holds, as the slap throws from the hand.
    if (hitBox->IsPedestrian() && hitBox->IsPedestrianDead()) hitBox->PushStruckBody(t.position());
}

}  // namespace sb
