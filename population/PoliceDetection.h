// A wanted level kept on an object for whoever wants to show it; the police's own logic reads the
// crimes and stars on PoliceManager instead.
#pragma once

#include <cstdint>

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class PoliceDetection : public Component {
public:
    int32_t wantedLevel = 0;
};

void RegisterPoliceDetectionTypes();

}  // namespace sb
