// The three kinds of police officer. They differ in how near they come before they attack and how
// often; only the cop, who strikes at close range, deals damage.
#pragma once

#include <cstdint>

#include "platform/Registry.h"

namespace sb {

enum class PoliceType : int32_t {
    Cop = 0,        // strikes from 2 m every 1.5 s, 10 damage a blow
    Pistol = 1,     // stops at 3 m
    Automatic = 2,  // stops at 4 m
};

}  // namespace sb

SB_ENUM_NAMES(sb::PoliceType, "Cop", "Pistol", "Automatic")
