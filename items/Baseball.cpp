/*
 * Turns one swing into one ray test and passes what it finds to the struck object's IHitBox. Awake
 * finds the item manager whose position starts the ray; Hit does the rest and keeps nothing
 * between swings but the public `hit`.
 */
#include "items/Baseball.h"

#include "items/ItemManager.h"
#include "platform/Random.h"
#include "player/IHitBox.h"
#include "player/InterfaceRef.h"
#include "shell/AudioManager.h"

namespace sb {

void Baseball::Awake() { _itemManager = GetComponentInParent<ItemManager>(true); }

void Baseball::Hit() {
    const ItemManager* m = _itemManager.Get();
    const Vector3 from = m ? m->transform().position() : transform().position();
    // Triggers are left out: a pedestrian's reach and look volumes would stop the ray short of the body.
    if (!Physics::Raycast(from, transform().forward(), hit, kReach, Physics::kAllLayers, QueryTriggerInteraction::Ignore)) return;
    IHitBox* hitBox = InterfaceRef<IHitBox>::On(hit.gameObject()).Get();
    if (!hitBox) return;
    // Asked before TakeDamage, so the cry depends on the state the person was in when the bat
    // arrived.
    if (hitBox->IsPedestrian() && !hitBox->IsPedestrianHit() && !hitBox->IsPedestrianDead())
        if (AudioManager* audio = AudioManager::I)
            audio->PlayAudio(AudioType::EnemyReaction, Random::Range(0, kReactionVariants), hitBox->IsPedestrianWoman());
    hitBox->TakeDamage();
    // Dead is read again after the damage, so a killing hit pushes the body at once; a body
    // already dead passes this test too.
    if (hitBox->IsPedestrian() && hitBox->IsPedestrianDead()) hitBox->PushStruckBody(from);
}

}  // namespace sb
