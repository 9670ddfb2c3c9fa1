// A trigger (on the player's body or car, as authored) that makes any calm pedestrian it touches
// flinch with a cry: a bump without damage. It reacts to the pedestrian's own collider, tagged
// "enemy", on the object that carries the pedestrian's controller.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class CharacterFakeHit : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
};

void RegisterCharacterFakeHitTypes();

}  // namespace sb
