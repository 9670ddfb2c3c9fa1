// The car radio: random songs one after another until it is switched off. The player's own off switch
// (radioIsOff) keeps it silent until cleared. Scene singleton: the last one made wins.
#pragma once

#include <vector>

#include "platform/Audio.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"

namespace sb {

class RadioManager : public Component, public IRadio {
public:
    static inline RadioManager* I = nullptr;
    static constexpr float kSongEndMargin = 0.1f;  // seconds before a song's end that the next one starts

    std::vector<Ref<AudioClip>> audioClips;  // the songs
    Ref<AudioSource> audioSource;
    bool radioIsOn = false;   // a song is playing
    bool radioIsOff = false;  // the player switched the radio off
    Ref<GameObject> radioOnButton, radioOffButton;  // the two faces of the radio button

    // Unless switched off: shows the on face and plays a song picked at random (the same song may
    // come twice). Without songs or a source nothing happens.
    void RadioOn();
    void RadioOff() override;  // also the player's death
    // The player's switch: radioIsOff := isOn, and the off face shows. Starts and stops nothing.
    void RadioOnOffButton(bool isOn);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

void RegisterRadioManagerTypes();

}  // namespace sb
