// The red flash over the view when the player is hurt: each damage plays the animation state
// "DamageAnimation" from its start.
#pragma once

#include "platform/Animation.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class PlayerDamageScreenGFX : public Component {
public:
    static constexpr const char* kDamageState = "DamageAnimation";

    void PlayDamageAnimation();

    void Awake() override;
    void Start() override;

private:
    friend void RegisterPlayerDamageScreenGFXTypes();
    Ref<Animator> _animator;  // on this object
    Subscriptions _subscriptions;
};

void RegisterPlayerDamageScreenGFXTypes();

}  // namespace sb
