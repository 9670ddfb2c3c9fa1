// A loudspeaker that pumps: its object moves up and down between two local heights for ever, 0.2 s
// each way.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class BoomBox : public Component {
public:
    static constexpr float kLegSeconds = 0.2f;

    float endValue = 0;    // local heights, metres
    float startValue = 0;

    void Start() override;
};

void RegisterBoomBoxTypes();

}  // namespace sb
