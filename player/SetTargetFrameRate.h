// Sets the engine's target frame rate once, at its first frame.
#pragma once

#include "platform/Scene.h"

namespace sb {

class SetTargetFrameRate : public Component {
public:
    int targetFrameRate = 60;  // its absolute value is used

    void Start() override;
};

void RegisterSetTargetFrameRateTypes();

}  // namespace sb
