#include "player/UIButton.h"

namespace sb {

void UIButton::Awake() {
    PointerArea* area = GetComponent<PointerArea>();
    // A button authored without its area still works as a rectangle of its object.
    if (!area) area = gameObject()->AddComponent<PointerArea>();
    _area = area;
    _downId = area->onPointerDown.AddListener([this](const PointerEventData&) { OnPointerDown(); });
    _upId = area->onPointerUp.AddListener([this](const PointerEventData&) { OnPointerUp(); });
}

void UIButton::OnDestroy() {
    if (PointerArea* area = _area.Get()) {
        area->onPointerDown.RemoveListener(_downId);
        area->onPointerUp.RemoveListener(_upId);
    }
}

void UIButton::OnPointerDown() {
    OnButtonDown.Invoke();
    PointerDown = true;
    PointerUp = false;
}

void UIButton::OnPointerUp() {
    OnButtonUp.Invoke();
    PointerDown = false;
    PointerUp = true;
}

}  // namespace sb
