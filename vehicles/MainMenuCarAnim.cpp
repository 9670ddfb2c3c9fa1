/*
 * Moves the menu car's body with endless tweens. Start passes myType to CarDanceStart, which
 * starts one of three dances; each sets up a single looping tween, so no per-frame code is needed.
 * Without a linked body nothing moves.
 */
#include "vehicles/MainMenuCarAnim.h"

#include "platform/Tween.h"

namespace sb {

void MainMenuCarAnim::Start() { CarDanceStart(myType); }

void MainMenuCarAnim::CarDanceStart(CarDance type) {
    switch (type) {
        // The first 0 is the level pitch the rocking starts from.
        case CarDance::RightLeft: DoRightLeftDance(0, 0); break;
        case CarDance::UpDown: DoUpDownDance(kUpDownLow, kUpDownHigh); break;
        case CarDance::Rotation: DoRotationDance(); break;
    }
}

void MainMenuCarAnim::DoRightLeftDance(float startValue, float /*endValue*/) {
    GameObject* body = carBody.Get();
    if (!body) return;
    Tween::LocalRotate(body->transform(), Vector3{kRightLeftPitch, 0, 0}, kRightLeftSeconds)
        .From(Vector3{startValue, 0, 0})
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo);
}

void MainMenuCarAnim::DoUpDownDance(float startValue, float endValue) {
    GameObject* body = carBody.Get();
    if (!body) return;
    Tween::LocalMoveY(body->transform(), endValue, kUpDownSeconds)
        .From(startValue)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo);
}

// Unlike the other two dances this one sets no starting value, so the pose the body has when the
// tween starts is one end of the swing.
void MainMenuCarAnim::DoRotationDance() {
    GameObject* body = carBody.Get();
    if (!body) return;
    Tween::LocalRotate(body->transform(), Vector3{0, 0, kRotationRoll}, kRotationSeconds)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo);
}

void RegisterMainMenuCarAnimTypes() {
    Registry::Get()
        .Component<MainMenuCarAnim>("MainMenuCarAnim")
        .Field("carBody", &MainMenuCarAnim::carBody)
        .Field("myType", &MainMenuCarAnim::myType)
        .Operation("CarDanceStart", &MainMenuCarAnim::CarDanceStart)
        .Operation("DoRotationDance", &MainMenuCarAnim::DoRotationDance);
}

}  // namespace sb
