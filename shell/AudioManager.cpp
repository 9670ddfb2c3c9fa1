/*
 * Maps a kind of sound to a clip and plays it in one of two ways. PlayAudio asks ClipFor for the
 * clip, drops the request if there is none, then sends a pedestrian's reaction to danceAudioSource
 * and the other kinds to a one-time sound at the camera. Awake publishes the object both as the
 * static `I` and in PlayerHooks, and OnDestroy withdraws it; the source for reactions is made
 * later, in Start.
 */
#include "shell/AudioManager.h"

#include "platform/Presentation.h"

namespace sb {

namespace {

// With four clips, index 3 is the last that passes; 4 and -1 give nullptr, as does an unassigned
// entry. The negative test must come before the cast to size_t, which would turn -1 into a huge
// index.
AudioClip* Variant(const std::vector<Ref<AudioClip>>& clips, int index) {
    if (index < 0 || index >= static_cast<int>(clips.size())) return nullptr;
    return clips[static_cast<size_t>(index)].Get();
}

}  // namespace

void AudioManager::Awake() {
    I = this;
    PlayerHooks::audioManager.Set(this);
}

void AudioManager::Start() {
    AudioSource* s = gameObject()->AddComponent<AudioSource>();
    s->playOnAwake = false;
    // Replaces whatever the scene gave this field, so the reactions play from a source on this
    // object.
    danceAudioSource = s;
}

void AudioManager::OnDestroy() {
    // Checked so that an older manager destroyed after a newer one's Awake does not wipe the newer
    // one's pointer.
    if (I == this) I = nullptr;
    PlayerHooks::audioManager.Clear(this);
}

AudioClip* AudioManager::ClipFor(AudioType audioType, int index, bool isWoman) const {
    switch (audioType) {
        case AudioType::Death: return (isWoman ? deathSfxWoman : deathSfx).Get();
        case AudioType::Police: return policeSfx.Get();
        case AudioType::Dance: return danceMusic.Get();
        case AudioType::EnemyReaction: return Variant(isWoman ? enemyReactionWomen : enemyReaction, index);
        case AudioType::Quest: return questCompletedSfx.Get();
        case AudioType::BigDeanEntrance: return Variant(bigDeanEntrance, index);
        case AudioType::FlyingRocket: return flyingRocket.Get();
        case AudioType::RocketExplode: return rocketExplode.Get();
        case AudioType::RingSound: return ringSound.Get();
        case AudioType::BoxDamage: return boxDamage.Get();
    }
    // Reached by a value outside the enum, such as one cast from the integer 10; the switch has no
    // default.
    return nullptr;
}

void AudioManager::PlayAudio(AudioType audioType, int index, bool isWoman) {
    AudioClip* clip = ClipFor(audioType, index, isWoman);
    if (!clip) return;
    if (audioType == AudioType::EnemyReaction) {
        // There is no fallback to the camera here: without a source the reaction is dropped.
        if (AudioSource* s = danceAudioSource.Get()) s->PlayOneShot(clip);
        return;
    }
    // At the camera, so the sound is as loud as a flat one wherever the listener is.
    Camera* camera = Camera::main();
    AudioSource::PlayClipAtPoint(clip, camera ? camera->transform().position() : transform().position());
}

void RegisterAudioManagerTypes() {
    Registry::Get()
        .Component<AudioManager>("AudioManager")
        .Field("deathSfx", &AudioManager::deathSfx)
        .Field("deathSfxWoman", &AudioManager::deathSfxWoman)
        .Field("policeSfx", &AudioManager::policeSfx)
        .Field("danceMusic", &AudioManager::danceMusic)
        .Field("enemyReaction", &AudioManager::enemyReaction)
        .Field("enemyReactionWomen", &AudioManager::enemyReactionWomen)
        .Field("questCompletedSfx", &AudioManager::questCompletedSfx)
        .Field("bigDeanEntrance", &AudioManager::bigDeanEntrance)
        .Field("flyingRocket", &AudioManager::flyingRocket)
        .Field("rocketExplode", &AudioManager::rocketExplode)
        .Field("ringSound", &AudioManager::ringSound)
        .Field("boxDamage", &AudioManager::boxDamage)
        .Field("characterDance", &AudioManager::characterDance)
        .Field("danceAudioSource", &AudioManager::danceAudioSource);
}

}  // namespace sb
