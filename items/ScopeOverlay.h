// The sniper rifle's scope view: once the rifle has been aimed for `delay` seconds (the model has
// reached the eye), the scope picture on the HUD shows and the held model is hidden, so the player
// looks through the scope at the narrowed view. Only for a weapon whose definition is a sniper.
#pragma once

#include "platform/Scene.h"

namespace sb {

class FirstPersonAim;

class ScopeOverlay : public Component {
public:
    Ref<GameObject> overlay;  // the scope picture on the HUD
    float delay = 0.15f;      // seconds
    bool isShown = false;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void SetShown(bool shown);

    Ref<FirstPersonAim> _aim;
    float _aimedFor = 0;
};

}  // namespace sb
