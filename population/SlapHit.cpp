/*
 * Casts one ray per slap and passes what it meets down two paths. An object with a HitBox gets the
 * cry, the damage, the slap sound and the push, in that order. After that the fight club's
 * opponent is looked for on the same object, but only while a fight runs.
 */
#include "population/SlapHit.h"

#include "items/ItemManager.h"
#include "platform/Audio.h"
#include "platform/Random.h"
#include "population/EnemyControllerZelto.h"
#include "population/HitBox.h"
#include "population/PopulationHooks.h"
#include "shell/AudioManager.h"

namespace sb {

void SlapHit::Awake() { _itemManager = GetComponentInParent<ItemManager>(true); }

void SlapHit::Hit() {
    const ItemManager* m = _itemManager.Get();
    // With no item manager above it, the ray starts at the hand itself; its direction is the
    // hand's in both cases.
    const Vector3 from = m ? m->transform().position() : transform().position();
    if (!Physics::Raycast(from, transform().forward(), hit, kReach, Physics::kAllLayers)) return;
    GameObject* object = hit.gameObject();
    if (!object) return;
    if (HitBox* box = object->GetComponent<HitBox>()) {
        EnemyControllerZelto* pedestrian = box->enemyController.Get();
        // The cry comes first, so only a pedestrian not yet hurt cries out.
        if (pedestrian && !pedestrian->isHit && !pedestrian->isDead)
            if (AudioManager* audio = AudioManager::I)
                audio->PlayAudio(AudioType::EnemyReaction, Random::Range(0, 4), pedestrian->isWoman);
        box->TakeDamage();
        PlaySlapSound();
        // A box with no pedestrian behind it has taken its damage and sounded by now; it is
        // neither pushed nor tested as a fighter.
        if (!pedestrian) return;
        box->PushStruckBody(from);
    }
    const IFightClub* club = PopulationHooks::fightClubManager.Get();
    if (club && club->IsFightStarted())
        if (auto fighter = InterfaceRef<IFighter>::On(object)) {
            // The index -1 passed below is ignored, since BoxDamage has a single clip.
            fighter->Damage();
            if (AudioManager* audio = AudioManager::I) audio->PlayAudio(AudioType::BoxDamage, -1, false);
        }
}

void SlapHit::PlaySlapSound() {
    if (AudioSource* sound = slapSound.Get()) sound->Play();
}

void RegisterSlapHitTypes() {
    Registry::Get()
        .Component<SlapHit>("SlapHit")
        .Field("pos", &SlapHit::pos)
        .Field("hitPos", &SlapHit::hitPos)
        .Field("distance", &SlapHit::distance)
        .Field("mask", &SlapHit::mask)
        .Field("slapSound", &SlapHit::slapSound)
        .Operation("Hit", &SlapHit::Hit)
        .Operation("PlaySlapSound", &SlapHit::PlaySlapSound);
}

}  // namespace sb
