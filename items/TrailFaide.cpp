/*
 * Holds the line's start colour and rewrites it with a changing alpha.
 */
#include "items/TrailFaide.h"

#include "platform/Time.h"

namespace sb {

void TrailFaide::Start() {
    _lineRenderer = GetComponent<LineRenderer>();
    if (const LineRenderer* line = _lineRenderer.Get()) _color = line->startColor;
    _color.a = 0;
    Apply();
}

void TrailFaide::SetAlpha(int value) {
    _color.a = static_cast<float>(value);
    Apply();
}

void TrailFaide::Update() {
    // A 1/60 s frame removes 0.75 of the alpha; the clamp stops longer frames overshooting below
    // 0.
    _color.a += (0 - _color.a) * Mathf::Clamp01(Time::DeltaTime() * _speed);
    Apply();
}

void TrailFaide::Apply() {
    if (LineRenderer* line = _lineRenderer.Get()) line->SetColors(_color, _color);
}

}  // namespace sb
