// The user interface: canvases of widgets laid out in screen pixels, hit testing, pointer input, and a
// draw list that the window's renderer walks. Everything here works without a window.
//
// Coordinates: screen pixels, origin at the bottom-left corner of the screen, x right, y up (as in
// mainstream engines). Layout values (anchoredPosition, sizeDelta, fontSize, padding) are canvas units:
// the root canvas's scaleFactor() turns one unit into that many pixels.
//
// The widget tree is the object tree. A root Canvas covers the whole screen; every object below it
// with a RectTransform is placed in the rectangle of its nearest ancestor (an object without one
// passes its parent's rectangle on). An inactive object hides its subtree; a disabled component is
// neither drawn nor hit. Placement of a RectTransform inside its parent's rectangle P (pixels, s the
// scale factor):
//   corners of the anchor box  A0 = P.min + P.size * anchorMin,  A1 = P.min + P.size * anchorMax
//   size                        (A1 - A0) + sizeDelta * s
//   pivot point                 A0 + (A1 - A0) * pivot + anchoredPosition * s
// The object's Transform local position (x, y) adds to anchoredPosition, in canvas units, so Transform
// tweens move widgets; its local scale (x, y) then scales the widget and its subtree about the pivot.
// The Transform's rotation is not used by the layout.
//
// Draw order, back to front: canvases by sortingOrder (equal orders by the order they were enabled);
// inside a canvas, parents before children, siblings in order; on one object its Image before its
// Text. Hit testing gives the pointer to the front-most raycast target under it (an Image or Text
// with raycastTarget, or a PointerArea), then the event goes to the nearest handler at or above that
// object: a press to a Button, Slider or PointerArea, a drag to a Slider, ScrollRect or PointerArea.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Event.h"
#include "platform/Font.h"
#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class UISystem;
class Canvas;
class RectTransform;

// The base of the UI components: lets the layout pass sort an object's components with one cast.
class UIBehaviour : public Component {
public:
    enum class Kind { Canvas, RectTransform, Image, Text, Button, Slider, ScrollRect, PointerArea, CanvasGroup, RectMask, VerticalLayoutGroup, Mask };
    Kind uiKind() const { return _kind; }

protected:
    explicit UIBehaviour(Kind kind) : _kind(kind) {}

private:
    Kind _kind;
};

// A screen overlay holding widgets. A canvas below another canvas is nested: it is laid out like any
// other widget and uses the root canvas's scale factor; with overrideSorting it draws (and is hit) in
// its own sortingOrder instead of in its place in the parent.
class Canvas : public UIBehaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    // The screen size the layout was authored for (ScaleWithScreenSize).
    Vector2 referenceResolution{1280, 720};
    // 0 scales by the width ratio, 1 by the height ratio, between them a logarithmic blend, so the
    // layout holds from a phone's 19.5:9 to a 16:9 window.
    float matchWidthOrHeight = 0;
    float constantScaleFactor = 1;  // ConstantPixelSize
    int sortingOrder = 0;
    bool overrideSorting = false;   // nested canvases only

    Canvas() : UIBehaviour(Kind::Canvas) {}
    // Pixels per canvas unit; a nested canvas answers with its root canvas's.
    float scaleFactor() const;
    // The top-most canvas at or above this one.
    const Canvas* rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas() == this; }
    // Active, enabled, and no canvas above it disabled: a disabled canvas hides every canvas below.
    bool isShown() const;

    void OnEnable() override;
    void OnDisable() override;
};

class RectTransform : public UIBehaviour {
public:
    Vector2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};      // fraction of this rectangle
    Vector2 anchoredPosition{};     // canvas units, pivot from the anchor reference point
    Vector2 sizeDelta{100, 100};    // canvas units added to the anchor box's size

    RectTransform() : UIBehaviour(Kind::RectTransform) {}
    // This widget's rectangle in screen pixels, computed now from the current fields of the tree
    // (a widget outside any canvas is placed against the whole screen at scale 1).
    Rect rect() const;
    // The pivot point in screen pixels (where mainstream engines put the widget's world position).
    Vector2 screenPosition() const;
    // The nearest canvas at or above this object, or nullptr.
    const Canvas* canvas() const;
};

// How a drawn item compares the stencil that Masks write with its reference value. Numbered as the
// graphics APIs' comparison codes are in the well-known engine's materials, so NotEqual is 6.
enum class StencilComparison : uint8_t { Disabled, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

class Image : public UIBehaviour {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };

    Color color = Color::white();
    // A name the renderer resolves: its own "circle", "ring", "outline" (a thin ring) or "rounded", else an
    // image under the assets (sprites/NAME.png, or a path with its extension). "" is a plain rectangle.
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1 of the picture shown, for the fill methods
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360
    bool raycastTarget = true;

    Image() : UIBehaviour(Kind::Image) {}
    void SetFillAmount(float amount) { fillAmount = Mathf::Clamp01(amount); }
    // How the image meets the Masks above it: Equal, the default, shows it only inside their shape.
    StencilComparison maskComparison() const { return _maskComparison; }

protected:
    StencilComparison _maskComparison = StencilComparison::Equal;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public UIBehaviour {
public:
    std::string text;  // UTF-8; '\n' breaks lines, a tab is a space, other control characters are skipped
    int fontSize = 14; // canvas units, the height of a line without its gap
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines at spaces to fit the width; a word wider than a line is split
    bool bold = false;
    float lineSpacing = 1;
    bool raycastTarget = true;

    Text() : UIBehaviour(Kind::Text) {}
    void SetText(std::string value) { text = std::move(value); }
    // The width of the widest line and the height of all lines, in canvas units, when wrapped at
    // `wrapWidth` canvas units (0: only at '\n').
    Vector2 PreferredSize(float wrapWidth = 0) const;
};

// A click is a press and a release over the same button. The Image on the same object is tinted by
// the button's state colours.
class Button : public UIBehaviour {
public:
    SceneEvent onClick;
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};

    // Room for the listeners play adds and takes away again (a car's buttons, while the player is in
    // its zone), made with the button, so that adding them allocates nothing.
    static constexpr size_t kListenerRoom = 2;
    Button() : UIBehaviour(Kind::Button) { onClick.ReserveListeners(kListenerRoom); }
    // Its own flag and every enclosing CanvasGroup's.
    bool IsInteractable() const;
    bool isPressed() const { return _pressCount > 0; }
    // The tint the layout multiplies into this object's Image colour.
    Color CurrentTint() const;

private:
    friend class UISystem;
    int _pressCount = 0;
};

// A value between minValue and maxValue, shown by a fill and a handle and set by pressing or dragging.
// The fill's and handle's anchors are driven along the slider's direction; dragging maps the pointer
// along the handle's parent rectangle (else the fill's parent, else the slider's own).
class Slider : public UIBehaviour {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    Slider() : UIBehaviour(Kind::Slider) {}
    // Always within [minValue, maxValue] (rounded with wholeNumbers).
    float value() const;
    // Clamps, moves the fill and handle, and raises onValueChanged when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);
    bool IsInteractable() const;

    void OnEnable() override { UpdateVisuals(); }

private:
    friend class UISystem;
    friend void RegisterUITypes();
    float Clamped(float v) const;
    void UpdateVisuals();
    float _value = 0;
};

// Scrolls `content` inside `viewport` (this object's rectangle if unset) by dragging, clamped so the
// content covers the viewport; content smaller than the viewport stays at its top-left. After a drag
// the content glides on and slows by decelerationRate per second (unscaled time, so menus scroll
// while the game is paused).
class ScrollRect : public UIBehaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Vector2 velocity{};               // canvas units per second
    Event<Vector2> onValueChanged;    // (horizontal, vertical) normalized position

    ScrollRect() : UIBehaviour(Kind::ScrollRect) {}
    // 0 at the bottom, 1 at the top (1 when the content fits).
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    // 0 at the left, 1 at the right (0 when the content fits).
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float h);
    bool isDragging() const { return _isDragging; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UISystem;
    // Moves content by `delta` canvas units, clamped; returns the part of the move that was refused.
    Vector2 MoveContent(Vector2 delta);
    Vector2 Normalized() const;
    bool _isDragging = false;
    Vector2 _dragMoved{};  // canvas units moved by the drag since the last frame
};

// What a PointerArea listener gets. Transient: copy what you need.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;       // screen pixels
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where the pointer went down
};

// A rectangle that reports a pointer going down on it, every move while it is held (no threshold),
// and its release (wherever it happens). It is a raycast target by itself, so it needs no Image:
// the on-screen joystick and the swipe area are built on it.
class PointerArea : public UIBehaviour {
public:
    bool raycastTarget = true;
    Event<const PointerEventData&> onPointerDown;
    Event<const PointerEventData&> onDrag;
    Event<const PointerEventData&> onPointerUp;

    PointerArea() : UIBehaviour(Kind::PointerArea) {}
    bool isPressed() const { return _pressCount > 0; }

private:
    friend class UISystem;
    int _pressCount = 0;
};

// Fades and switches a subtree: alpha multiplies every colour below; interactable false makes the
// buttons and sliders below ignore the pointer (they still take it, nothing behind gets it);
// blocksRaycasts false lets the pointer pass through the whole subtree.
class CanvasGroup : public UIBehaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    CanvasGroup() : UIBehaviour(Kind::CanvasGroup) {}
};

// Clips this object and everything below it to its rectangle, for drawing and for hit testing.
class RectMask : public UIBehaviour {
public:
    RectMask() : UIBehaviour(Kind::RectMask) {}
};

// Limits the images and texts below this object to the shape its Image draws (where the sprite is not
// transparent), through the stencil: the Image writes the shape, and shows too unless showMaskGraphic
// is false. Masks nest. An image below a mask may ask for the opposite test (CutoutMaskUI) to show
// only outside the shape. Hit testing ignores the shape, and a canvas with overrideSorting below a
// mask draws on its own, unmasked. Without an Image the mask does nothing.
class Mask : public UIBehaviour {
public:
    bool showMaskGraphic = true;

    Mask() : UIBehaviour(Kind::Mask) {}
};

// Stacks the active children with a RectTransform from the top down at each layout pass: their
// vertical anchors and pivot go to the top, their heights stay theirs. It can also stretch their
// widths to this rectangle less the padding, and fit its own height to the stack (a message list's
// content inside a ScrollRect).
class VerticalLayoutGroup : public UIBehaviour {
public:
    float spacing = 0;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    bool isChildWidthControlled = true;
    bool isHeightFitted = false;

    VerticalLayoutGroup() : UIBehaviour(Kind::VerticalLayoutGroup) {}
};

// ---- What the renderer draws ----

struct UIGlyph {
    Rect rect;             // screen pixels
    Vector2 uvTopLeft;     // Font::Get().atlas() coordinates of the rect's top-left corner
    Vector2 uvBottomRight;
};

struct UIDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Rect rect;                   // screen pixels; for Horizontal and Vertical fills already cropped
    Color color;                 // final colour, CanvasGroup alpha and button tint applied
    std::string_view sprite;     // Image: "" is a plain rectangle
    Rect uvRect{0, 0, 1, 1};     // Image: the part of the sprite in `rect`, (0, 0) its bottom-left
    Image::FillMethod fillMethod = Image::FillMethod::None;  // only Radial360 is left to draw
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool hasClip = false;        // clip (scissor) to `clip`, screen pixels
    Rect clip;
    uint32_t firstGlyph = 0;     // Text: its quads in UIDrawList::glyphs
    uint32_t glyphCount = 0;
    int sortingOrder = 0;        // of the canvas it is drawn with
    // The stencil, for Masks. A mask's shape is drawn with Push: where the stencil holds
    // stencilRef - 1 it becomes stencilRef. After the mask's subtree the same shape comes again with
    // Pop, back to stencilRef - 1. Other items Test the stencil against stencilRef with
    // stencilComparison, which is Disabled (no test) outside every mask.
    enum class StencilOp : uint8_t { Test, Push, Pop };
    StencilOp stencilOp = StencilOp::Test;
    StencilComparison stencilComparison = StencilComparison::Disabled;
    uint8_t stencilRef = 0;
    bool isColorWritten = true;  // false for a mask shape that is not shown, and for every Pop
    const Canvas* canvas = nullptr;
    const UIBehaviour* source = nullptr;  // the Image or Text
};

// Rebuilt by every layout pass (each frame in the modules' LateUpdate, before Render). The pointers
// and names in it are valid until the end of the frame: do not keep them.
struct UIDrawList {
    std::vector<UIDrawItem> items;  // back to front
    std::vector<UIGlyph> glyphs;
};

struct UIVertex {
    Vector2 position;  // screen pixels
    Vector2 uv;        // sprite coordinates, (0, 0) bottom-left
};
// Triangles (three vertices each) covering the shown part of a Radial360 item, appended to `out`.
void BuildRadialFill(const UIDrawItem& item, std::vector<UIVertex>& out);

// ---- The facility ----

// Owns the screen size, lays out the canvases, and turns pointer input into widget events. The input
// facility calls the pointer operations from the mouse and touches; tests call them directly. Events
// are raised inside those calls.
class UISystem : public EngineModule {
public:
    static constexpr float kDragThreshold = 10;  // pixels a press moves before a scroll drag begins

    UISystem();
    ~UISystem() override;
    // The current engine's UI module, or nullptr.
    static UISystem* Find();

    Vector2 screenSize() const { return _screenSize; }
    void SetScreenSize(Vector2 pixels);  // headless default 1280 x 720

    // Runs the layout pass now: layout groups, slider visuals, the draw list and the hit list.
    void Layout();
    const UIDrawList& drawList() const { return _drawList; }

    // The raycast target's object under a screen point after a fresh layout, or nullptr.
    GameObject* FindTopmost(Vector2 screenPos);
    bool IsPointerOverUI(Vector2 screenPos) { return FindTopmost(screenPos) != nullptr; }

    // Pointer input by pointer id (a finger, or the mouse). PointerDown returns whether a widget took
    // the pointer; while it is held its moves and release go to what it pressed.
    bool PointerDown(int pointerId, Vector2 screenPos);
    void PointerMove(int pointerId, Vector2 screenPos);
    void PointerUp(int pointerId, Vector2 screenPos);
    // The pointer is down and went down on a widget.
    bool IsPointerCaptured(int pointerId) const;

    // The button or slider last pressed, as an event system's current selection.
    GameObject* selectedObject() const { return _selected.Get(); }
    void SetSelectedObject(GameObject* object) { _selected = object; }

    void Update() override;      // scroll drags' velocity and inertia
    void LateUpdate() override;  // the layout pass
    void SceneUnloading() override;
    ProfileStage profileStage() const override { return ProfileStage::UI; }

private:
    friend class Canvas;
    friend class ScrollRect;
    struct Impl;
    std::unique_ptr<Impl> _impl;
    UIDrawList _drawList;
    Vector2 _screenSize{1280, 720};
    Ref<GameObject> _selected;
};

void RegisterUITypes();

}  // namespace sb

SB_ENUM_NAMES(sb::Canvas::ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize")
SB_ENUM_NAMES(sb::Image::FillMethod, "None", "Horizontal", "Vertical", "Radial360")
SB_ENUM_NAMES(sb::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")
SB_ENUM_NAMES(sb::Slider::Direction, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")
