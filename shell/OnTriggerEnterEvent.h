// Raises a scene event when a collider of an object with the tag enters this object's trigger
// volume, so a scene binds a place to operations (the stunt jump's slow motion).
#pragma once

#include <string>

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class OnTriggerEnterEvent : public Component {
public:
    std::string tagFilter = "Player";
    SceneEvent onEnter;

    void OnTriggerEnter(Collider& other) override;
};

void RegisterOnTriggerEnterEventTypes();

}  // namespace sb
