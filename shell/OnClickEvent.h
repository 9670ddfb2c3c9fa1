// Turns a click on a world object (the pointer pressed on its collider) into a click of the Button on
// the same object, so scenes bind world objects' clicks as they bind on-screen buttons.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class OnClickEvent : public Component {
public:
    void OnMouseDown() override;
};

void RegisterOnClickEventTypes();

}  // namespace sb
