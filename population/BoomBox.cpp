/*
 * Puts the object at its start height once and leaves the rest to an endless tween, so no
 * per-frame code is needed.
 */
#include "population/BoomBox.h"

#include "platform/Tween.h"

namespace sb {

void BoomBox::Start() {
    Transform& t = transform();
    Vector3 p = t.localPosition();
    p.y = startValue;
    t.SetLocalPosition(p);
    // -1 repeats without end, and Yoyo runs every second leg backwards.
    Tween::LocalMoveY(t, endValue, kLegSeconds).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
}

void RegisterBoomBoxTypes() {
    Registry::Get()
        .Component<BoomBox>("BoomBox")
        .Field("endValue", &BoomBox::endValue)
        .Field("startValue", &BoomBox::startValue);
}

}  // namespace sb
