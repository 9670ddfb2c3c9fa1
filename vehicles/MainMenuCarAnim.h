// The main menu's car, dancing for ever on its stage: its body rocks on its nose and tail
// (RightLeft), bobs up and down (UpDown) or rolls to one side and back (Rotation). The dance starts
// at the first frame; the car itself (wheels, stage) stays put, only `carBody` moves.
#pragma once

#include <cstdint>

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

enum class CarDance : int32_t { RightLeft = 0, UpDown = 1, Rotation = 2 };

class MainMenuCarAnim : public Component {
public:
    static constexpr float kRightLeftPitch = -11;   // degrees about the body's x axis
    static constexpr float kRightLeftSeconds = 0.4f;
    static constexpr float kUpDownLow = 0.98f;      // local heights of the body, metres
    static constexpr float kUpDownHigh = 1.2f;
    static constexpr float kUpDownSeconds = 0.3f;
    static constexpr float kRotationRoll = 8;       // degrees about the body's z axis
    static constexpr float kRotationSeconds = 0.2f;

    Ref<GameObject> carBody;
    CarDance myType = CarDance::RightLeft;

    void CarDanceStart(CarDance type);
    // From pitch `startValue` to kRightLeftPitch and back; `endValue` is not used.
    void DoRightLeftDance(float startValue, float endValue);
    // Between the local heights `startValue` and `endValue`.
    void DoUpDownDance(float startValue, float endValue);
    // From the body's rotation now to kRotationRoll and back.
    void DoRotationDance();

    void Start() override;
};

void RegisterMainMenuCarAnimTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::CarDance, "RightLeft", "UpDown", "Rotation")
