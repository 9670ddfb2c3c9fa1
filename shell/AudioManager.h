// The game's one-shot sounds by kind, and the music the character dances to. Scene singleton: the
// last one made wins.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Audio.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"

namespace sb {

// The kinds of sound the game plays by name. The values are part of the contract with callers.
enum class AudioType : int32_t {
    Death = 0,            // deathSfx, or deathSfxWoman
    Police = 1,           // policeSfx
    Dance = 2,            // danceMusic
    EnemyReaction = 3,    // enemyReaction[index], or enemyReactionWomen[index]
    Quest = 4,            // questCompletedSfx
    BigDeanEntrance = 5,  // bigDeanEntrance[index]
    FlyingRocket = 6,     // flyingRocket
    RocketExplode = 7,    // rocketExplode
    RingSound = 8,        // ringSound
    BoxDamage = 9,        // boxDamage
};

}  // namespace sb

SB_ENUM_NAMES(sb::AudioType, "Death", "Police", "Dance", "EnemyReaction", "Quest", "BigDeanEntrance", "FlyingRocket",
              "RocketExplode", "RingSound", "BoxDamage")

namespace sb {

// The player's dance asks its hook for `characterDance()`, which is also the name of the authored
// source below; answering here, one class up, lets both keep their names.
class DanceMusicHook : public Component, public IDanceMusic {
public:
    AudioSource* characterDance() override { return DanceMusicSource(); }

protected:
    virtual AudioSource* DanceMusicSource() = 0;
};

class AudioManager : public DanceMusicHook {
public:
    static inline AudioManager* I = nullptr;

    Ref<AudioClip> deathSfx, deathSfxWoman;
    Ref<AudioClip> policeSfx;
    Ref<AudioClip> danceMusic;
    std::vector<Ref<AudioClip>> enemyReaction, enemyReactionWomen;  // at least 4 each
    Ref<AudioClip> questCompletedSfx;
    std::vector<Ref<AudioClip>> bigDeanEntrance;
    Ref<AudioClip> flyingRocket, rocketExplode;
    Ref<AudioClip> ringSound;
    Ref<AudioClip> boxDamage;
    // Authored: the dance music, played and stopped by the player's dance.
    Ref<AudioSource> characterDance;
    // Made on this object at the first frame; the people's reactions play on it.
    Ref<AudioSource> danceAudioSource;

    // The clip of a kind: `index` picks among the variants of EnemyReaction and BigDeanEntrance,
    // `isWoman` the women's clips of Death and EnemyReaction. nullptr when unassigned, and for an
    // index outside the list.
    AudioClip* ClipFor(AudioType audioType, int index, bool isWoman) const;
    // Plays the kind's clip once: reactions on danceAudioSource, everything else at the main camera.
    // Nothing happens without a clip. Callers pass index -1 and isWoman false unless the kind uses them.
    void PlayAudio(AudioType audioType, int index, bool isWoman);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    AudioSource* DanceMusicSource() override { return characterDance.Get(); }
};

void RegisterAudioManagerTypes();

}  // namespace sb
