// How a pedestrian behaves at rest and when hit.
#pragma once

#include <cstdint>

#include "platform/Registry.h"

namespace sb {

enum class AiType : int32_t {
    Idle = 0,    // stands still; runs away when hit
    Walk = 1,    // walks its waypoint loop; runs away when hit
    Attack = 2,  // walks its loop from the first frame; no attack of its own; runs away when hit
    NPC = 3,     // stands still and stays where it is when hit
};

}  // namespace sb

SB_ENUM_NAMES(sb::AiType, "Idle", "Walk", "Attack", "NPC")
