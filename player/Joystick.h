// The phone move source: an on-screen stick. Pressing or dragging on its base puts the knob under the
// finger (held inside the base's circle) and the hub's moveInput follows: the knob's offset over the
// base's radius, each axis in [-1, 1], length at most 1. Letting go centres it.
//
// The base needs a PointerArea (one is added if the scene has none). Canvases here are screen
// overlays, so screen points need no camera.
#pragma once

#include "platform/Scene.h"
#include "platform/UI.h"
#include "player/InputManager.h"
#include "player/PlayerEvents.h"

namespace sb {

class Joystick : public Component {
public:
    float _handleRange = 1;           // how far the knob may travel, in base radii
    Ref<RectTransform> _background;   // this object's when not authored
    Ref<RectTransform> _handle;       // the first child's when not authored
    Ref<Canvas> _canvas;              // the enclosing canvas when not authored

    // Read by the helicopter's sticks.
    float Horizontal() const { return _input.x; }
    float Vertical() const { return _input.y; }
    float HandleRange() const { return _handleRange; }
    void SetHandleRange(float range) { _handleRange = std::fabs(range); }

    void OnPointerDown(const PointerEventData& e) { OnDrag(e); }
    void OnDrag(const PointerEventData& e);
    void OnPointerUp(const PointerEventData& e);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void SetUp();
    void PlaceKnob();  // at _input times the radius and the handle range

    Ref<InputManager> _inputManager;
    Vector2 _input;
    Subscriptions _pointer;  // on the base's PointerArea
};

}  // namespace sb
