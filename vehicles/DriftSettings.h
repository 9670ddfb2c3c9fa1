// One stage of a drift: once the slide has lasted longer than driftTime, its multiplier applies
// (shown as "2x", "3x", ...) and its name shows in the warning banner.
#pragma once

#include <cstdint>
#include <string>

namespace sb {

struct DriftSettings {
    float driftTime = 0;           // seconds of sliding before the stage applies
    std::string driftName;         // shown in the warning banner when the stage is reached
    int32_t driftCoefficient = 1;  // points per second it adds; shown followed by "x"
};

void RegisterDriftSettingsTypes();

}  // namespace sb
