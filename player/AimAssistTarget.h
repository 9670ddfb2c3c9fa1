// Marks an object the aim assist pulls the view towards, and the point to aim at (the chest).
#pragma once

#include "platform/Scene.h"

namespace sb {

class AimAssistTarget : public Component {
public:
    Ref<GameObject> target;
};

}  // namespace sb
