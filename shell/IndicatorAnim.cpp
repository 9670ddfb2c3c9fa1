/*
 * Starts one endless tween between the marker's starting local height and kHeight, so the bob
 * needs no per-frame code.
 */
#include "shell/IndicatorAnim.h"

#include "platform/Tween.h"

namespace sb {

void IndicatorAnim::Start() {
    Tween::LocalMoveY(transform(), kHeight, kDuration).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

void RegisterIndicatorAnimTypes() {
    Registry::Get().Component<IndicatorAnim>("IndicatorAnim").Field("targetPosition", &IndicatorAnim::targetPosition);
}

}  // namespace sb
