// A marker that bobs up and down for ever: to a local height of 2.5 and back, 1.5 s each way.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class IndicatorAnim : public Component {
public:
    static constexpr float kHeight = 2.5f;    // local height at the top of the bob
    static constexpr float kDuration = 1.5f;  // seconds each way

    Ref<GameObject> targetPosition;  // authored with the marker; nothing reads it

    void Start() override;
};

void RegisterIndicatorAnimTypes();

}  // namespace sb
