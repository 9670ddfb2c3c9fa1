// The player's slap, on the slapping hand: a short ray along the hand's forward direction that hurts
// the pedestrian or officer it reaches through its hit box, and the fight club's opponent during a
// fight. Hit() is bound to the moment the slap connects (the bare hands' "Hit" clip event);
// PlaySlapSound() is there for clip events too.
//
// The ray starts on the view's centre line (at the item manager the hands hang from), not at the
// hand itself: the hand rests 20 cm right of and 20 cm below the eye, and a ray from there passes
// beside the person under the crosshair.
#pragma once

#include "platform/LayerMask.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class AudioSource;
class ItemManager;

class SlapHit : public Component {
public:
    static constexpr float kReach = 4.5f;  // metres; the ray tests every layer

    RaycastHit hit;  // the last ray's result
    // Authored and kept for the scenes that set them; the slap itself uses only `hit` and slapSound.
    Vector3 pos;
    Ref<GameObject> hitPos;
    float distance = 0;
    LayerMask mask;
    Ref<AudioSource> slapSound;

    void Hit();
    void PlaySlapSound();

    void Awake() override;

private:
    Ref<ItemManager> _itemManager;
};

void RegisterSlapHitTypes();

}  // namespace sb
