#include "player/SetTargetFrameRate.h"

#include <climits>
#include <cstdlib>

#include "platform/Registry.h"
#include "platform/Time.h"

namespace sb {

void SetTargetFrameRate::Start() {
    // The absolute value of the smallest int does not fit; take the largest instead.
    Time::SetTargetFrameRate(targetFrameRate == INT_MIN ? INT_MAX : std::abs(targetFrameRate));
}

void RegisterSetTargetFrameRateTypes() {
    Registry::Get()
        .Component<SetTargetFrameRate>("SetTargetFrameRate")
        .Field("targetFrameRate", &SetTargetFrameRate::targetFrameRate);
}

}  // namespace sb
