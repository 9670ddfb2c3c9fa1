// Fades a bullet trail line: a shot sets its alpha to 1, and every frame the alpha falls towards 0 by
// frame time times _speed of what is left, so a trail flashes and is gone within a few frames.
#pragma once

#include "platform/Math.h"
#include "platform/Presentation.h"
#include "platform/Scene.h"

namespace sb {

class TrailFaide : public Component {
public:
    Color _color;       // only the alpha changes
    float _speed = 45;  // per second

    void SetAlpha(int value);

    void Start() override;
    void Update() override;

private:
    void Apply();
    Ref<LineRenderer> _lineRenderer;
};

}  // namespace sb
