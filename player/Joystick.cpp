#include "player/Joystick.h"

namespace sb {

void Joystick::Awake() {
    _inputManager = InputManager::Find();
}

void Joystick::OnEnable() { SetUp(); }
void Joystick::Start() {
    if (!_inputManager) _inputManager = InputManager::Find();  // the hub was made after this object
    SetUp();
}

void Joystick::SetUp() {
    _handleRange = std::fabs(_handleRange);
    if (!_background) _background = GetComponent<RectTransform>();
    if (!_handle && transform().childCount() > 0)
        _handle = transform().GetChild(0)->gameObject()->GetComponent<RectTransform>();
    if (!_canvas) _canvas = GetComponentInParent<Canvas>();

    RectTransform* base = _background.Get();
    if (base) {
        base->pivot = {0.5f, 0.5f};
        GameObject* baseObject = base->gameObject();
        PointerArea* area = baseObject->GetComponent<PointerArea>();
        if (!area) area = baseObject->AddComponent<PointerArea>();
        // Set-up runs on every enable: bind once per set-up, not once more each time.
        _pointer.RemoveAll();
        _pointer.Add(area, area->onPointerDown, [this](const PointerEventData& e) { OnPointerDown(e); });
        _pointer.Add(area, area->onDrag, [this](const PointerEventData& e) { OnDrag(e); });
        _pointer.Add(area, area->onPointerUp, [this](const PointerEventData& e) { OnPointerUp(e); });
    }
    // The knob goes to the centre, unless a finger already holds the stick (see OnDrag).
    if (RectTransform* knob = _handle.Get()) {
        knob->anchorMin = knob->anchorMax = knob->pivot = {0.5f, 0.5f};
        PlaceKnob();
    }
}

void Joystick::PlaceKnob() {
    RectTransform* knob = _handle.Get();
    RectTransform* base = _background.Get();
    if (!knob || !base) return;
    const float scale = _canvas ? _canvas->scaleFactor() : 1.0f;
    const Vector2 radius = base->rect().size() / scale * 0.5f;  // canvas units
    knob->anchoredPosition = {_input.x * radius.x * _handleRange, _input.y * radius.y * _handleRange};
}

void Joystick::OnDrag(const PointerEventData& e) {
    // Switched off, the stick still follows a finger (never the mouse, pointer -1): the finger that
    // switches to the touch controls goes down before the switch turns the stick on, and holds it
    // from then on. The hub hears of the stick only in Update, which runs while it is on.
    if (!isActiveAndEnabled() && e.pointerId < 0) return;
    RectTransform* base = _background.Get();
    if (!base) return;
    const float scale = _canvas ? _canvas->scaleFactor() : 1.0f;
    const Vector2 centre = base->screenPosition();
    const Vector2 radius = base->rect().size() / scale * 0.5f;  // canvas units
    const Vector2 offset = e.position - centre;
    // A base of no size has no stick to push: it reads as centred instead of dividing by zero.
    _input = {radius.x > 0 ? offset.x / (radius.x * scale) : 0, radius.y > 0 ? offset.y / (radius.y * scale) : 0};
    if (_input.Magnitude() > 1) _input = _input.Normalized();
    PlaceKnob();
}

void Joystick::OnPointerUp(const PointerEventData&) {
    _input = {};
    PlaceKnob();
}

void Joystick::Update() {
    if (InputManager* hub = _inputManager.Get()) hub->moveInput = _input;
}

void Joystick::OnDisable() {
    _input = {};
    SetUp();
    if (InputManager* hub = _inputManager.Get()) hub->moveInput = {};
}

}  // namespace sb
