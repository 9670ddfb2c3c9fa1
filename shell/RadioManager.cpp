/*
 * Keeps songs coming by polling: RadioOn picks and starts a clip, and Update calls it again once
 * that song has ended or is about to. Two flags steer this: radioIsOn tells Update to watch the
 * source, while radioIsOff makes RadioOn return without starting anything.
 */
#include "shell/RadioManager.h"

#include "platform/Random.h"

namespace sb {

namespace {

void Show(const Ref<GameObject>& g, bool visible) {
    if (GameObject* o = g.Get()) o->SetActive(visible);
}

}  // namespace

void RadioManager::Awake() {
    I = this;
    PlayerHooks::radio.Set(this);
}

void RadioManager::OnDestroy() {
    if (I == this) I = nullptr;
    PlayerHooks::radio.Clear(this);
}

void RadioManager::RadioOn() {
    if (radioIsOff) return;
    AudioSource* source = audioSource.Get();
    if (!source || audioClips.empty()) return;
    Show(radioOffButton, false);
    Show(radioOnButton, true);
    // With 3 songs the call is Range(0, 3) and the index has to be 0, 1 or 2, so the upper end
    // must be exclusive.
    source->clip = audioClips[static_cast<size_t>(Random::Range(0, static_cast<int>(audioClips.size())))];
    source->Play();
    radioIsOn = true;
}

void RadioManager::RadioOff() {
    if (AudioSource* source = audioSource.Get()) source->Stop();
    // Has to fall together with Stop, or the next Update would find the source silent and start
    // another song.
    radioIsOn = false;
}

void RadioManager::RadioOnOffButton(bool isOn) {
    // A song already playing runs to its end, and then RadioOn refuses the next one. radioIsOn is
    // left as it was, so once the switch is cleared Update can start a song by itself.
    radioIsOff = isOn;
    Show(radioOffButton, true);
    Show(radioOnButton, false);
}

void RadioManager::Update() {
    if (!radioIsOn) return;
    AudioSource* source = audioSource.Get();
    // A paused or disabled source may report that it is not playing; returning here keeps that
    // from passing for the end of a song.
    if (!source || !source->isActiveAndEnabled() || source->isPaused()) return;
    // A song that ended between two frames (a long frame) counts as ending too.
    const AudioClip* song = source->clip.Get();
    // With the margin of 0.1 s, a song of 180 s gives way once its time passes 179.9 s.
    if (!source->isPlaying() || (song && song->length() - source->time() < kSongEndMargin)) RadioOn();
}

void RegisterRadioManagerTypes() {
    Registry::Get()
        .Component<RadioManager>("RadioManager")
        .Field("audioClips", &RadioManager::audioClips)
        .Field("audioSource", &RadioManager::audioSource)
        .Field("radioIsOn", &RadioManager::radioIsOn)
        .Field("radioIsOff", &RadioManager::radioIsOff)
        .Field("radioOnButton", &RadioManager::radioOnButton)
        .Field("radioOffButton", &RadioManager::radioOffButton)
        .Operation("RadioOn", &RadioManager::RadioOn)
        .Operation("RadioOff", &RadioManager::RadioOff)
        .Operation("RadioOnOffButton", &RadioManager::RadioOnOffButton);
}

}  // namespace sb
