/*
 * Lays out the UI tree, turns it into a draw list and a list of hit rectangles, and routes
 * pointers to buttons, sliders, scroll views and pointer areas. An object is scanned for its UI
 * components and gets a Node derived from its parent's, from which its widgets and hits are
 * emitted before its children's. Queries between layouts, such as RectTransform::rect, redo the
 * same arithmetic up the parent chain through NodeOf. A layout rebuilds both lists from nothing,
 * back to front, so hit tests read the hits from the end and PointerDown lays out first. Listeners
 * can change the pointers and scroll views in the middle of a call, which is why state is stored
 * before they are invoked.
 */
#include "platform/UI.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/Time.h"

namespace sb {

namespace {

// Stands in for the screen size while no UISystem exists, so rectangles and scale factors can
// still be computed.
constexpr Vector2 kDefaultScreen{1280, 720};
// A Mask nested deeper than this is drawn as a plain image, since one more level would wrap the
// uint8_t depth to 0.
constexpr uint8_t kMaxMaskDepth = 255;  // an 8-bit stencil

Vector2 CurrentScreen() {
    UISystem* ui = UISystem::Find();
    return ui ? ui->screenSize() : kDefaultScreen;
}

// Returns a reference, so that Slider::UpdateVisuals can write one axis of an anchor in place.
float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The UI components of one object, found with one cast per component.
struct Parts {
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;  // enabled or not: a disabled canvas hides its subtree
    // From here down a pointer is set only for an enabled component, so non-null means that it
    // takes effect.
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    ScrollRect* scroll = nullptr;
    PointerArea* area = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    Mask* shapeMask = nullptr;
    VerticalLayoutGroup* stack = nullptr;
};

// The UI behaviour a component is, or nullptr. The layout pass asks this of every component every
// frame and dynamic_cast dominated it (libstdc++ compares type names by strcmp), so the engine's own
// UI types are first recognised by the address of their type_info; anything else (a type derived from
// them, or type_info objects that are not unique) falls back to the cast.
UIBehaviour* AsUI(Component* c) {
    static const std::type_info* const known[] = {&typeid(RectTransform), &typeid(Image), &typeid(Text), &typeid(Button),
                                                  &typeid(Slider), &typeid(Canvas), &typeid(ScrollRect), &typeid(PointerArea),
                                                  &typeid(CanvasGroup), &typeid(RectMask), &typeid(VerticalLayoutGroup),
                                                  &typeid(Mask)};
    // The component must exist: typeid of a dereferenced null pointer throws std::bad_typeid.
    const std::type_info* t = &typeid(*c);
    for (const std::type_info* k : known)
        if (t == k) return static_cast<UIBehaviour*>(c);
    return dynamic_cast<UIBehaviour*>(c);
}

// The first component of a kind wins, in component order, and later duplicates are ignored. The
// kind comes from uiKind(), so a derived type counts as whatever kind it reports.
Parts Scan(const GameObject& g) {
    Parts p;
    for (const auto& c : g.components()) {
        UIBehaviour* u = AsUI(c.get());
        if (!u) continue;
        using K = UIBehaviour::Kind;
        // A RectTransform places the object whether or not it is enabled, as mainstream engines do.
        if (u->uiKind() == K::RectTransform) { if (!p.rect) p.rect = static_cast<RectTransform*>(u); continue; }
        if (u->uiKind() == K::Canvas) { if (!p.canvas) p.canvas = static_cast<Canvas*>(u); continue; }
        // A disabled component counts as absent from here on: a disabled CanvasGroup does not fade
        // its subtree and a disabled Mask does not cut it.
        if (!u->enabled()) continue;
        switch (u->uiKind()) {
            case K::Image: if (!p.image) p.image = static_cast<Image*>(u); break;
            case K::Text: if (!p.text) p.text = static_cast<Text*>(u); break;
            case K::Button: if (!p.button) p.button = static_cast<Button*>(u); break;
            case K::Slider: if (!p.slider) p.slider = static_cast<Slider*>(u); break;
            case K::ScrollRect: if (!p.scroll) p.scroll = static_cast<ScrollRect*>(u); break;
            case K::PointerArea: if (!p.area) p.area = static_cast<PointerArea*>(u); break;
            case K::CanvasGroup: if (!p.group) p.group = static_cast<CanvasGroup*>(u); break;
            case K::RectMask: if (!p.mask) p.mask = static_cast<RectMask*>(u); break;
            case K::VerticalLayoutGroup: if (!p.stack) p.stack = static_cast<VerticalLayoutGroup*>(u); break;
            case K::Mask: if (!p.shapeMask) p.shapeMask = static_cast<Mask*>(u); break;
            default: break;
        }
    }
    return p;
}

// One object's place. Its rectangle `r` lives in a frame that `map` (scale, then offset) takes to
// screen pixels; children are laid out in the same frame, so a scaled parent carries them along.
struct Node {
    // Already in pixels, with the canvas scale applied, but before `map`, so it is not yet a
    // screen rectangle once something above is scaled.
    Rect r;
    Vector2 mapScale{1, 1};
    Vector2 mapOffset{};
    // Pixels per canvas unit, by which sizeDelta and anchoredPosition are multiplied.
    float canvasScale = 1;
    // The product of the CanvasGroup alphas down to this object.
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool hasClip = false;
    // In screen pixels, and meaningful only while hasClip is set.
    Rect clip;
    uint8_t stencilDepth = 0;        // Masks at or above it: the stencil value inside all their shapes
    const Canvas* canvas = nullptr;  // the canvas it draws with

    Vector2 ToScreen(Vector2 p) const { return mapOffset + Mul(mapScale, p); }
    // A negative scale swaps the corners, hence the min and max. For example, 0..100 under scale
    // -1 and offset 200 maps to 200..100 and comes back as 100..200.
    Rect World() const {
        Vector2 a = ToScreen(r.min()), b = ToScreen(r.max());
        return Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
};

// Expects a node whose place is final and whose other values still come from the parent. Alphas
// multiply, so 0.5 inside 0.5 gives 0.25, and a flag turned off above cannot be turned on again
// below.
void ApplyGroupsAndMask(Node& n, const Parts& p) {
    if (p.group) {
        n.alpha *= Mathf::Clamp01(p.group->alpha);
        n.interactable = n.interactable && p.group->interactable;
        n.blocksRaycasts = n.blocksRaycasts && p.group->blocksRaycasts;
    }
    // The clip is set before the object is emitted, so a RectMask cuts its own widgets as well as
    // its children. Intersecting means that a nested mask can narrow the visible area but not
    // widen it.
    if (p.mask) {
        Rect w = n.World();
        n.clip = n.hasClip ? Rect::Intersect(n.clip, w) : w;
        n.hasClip = true;
    }
}

Node ScreenNode(Vector2 screen) {
    Node n;
    n.r = Rect(0, 0, screen.x, screen.y);
    return n;
}

// A root canvas fills the screen: its own RectTransform and local scale are not read.
Node RootNode(const Canvas& c, Vector2 screen, const Parts& p) {
    Node n = ScreenNode(screen);
    n.canvasScale = c.scaleFactor();
    n.canvas = &c;
    ApplyGroupsAndMask(n, p);
    return n;
}

Node ChildNode(const Node& parent, const GameObject& g, const Parts& p) {
    Node n = parent;
    // An object without a RectTransform takes over its parent's rectangle and map unchanged, yet
    // its group and masks still apply.
    if (const RectTransform* rt = p.rect) {
        const float s = parent.canvasScale;
        // The anchors mark a box inside the parent and sizeDelta is added to its size. With a
        // parent 800 wide starting at 0, anchors 0.25 and 0.75 and sizeDelta -20 at canvas scale
        // 2, the box spans 200..600 and the width is 400 - 40 = 360.
        Vector2 a0 = parent.r.min() + Mul(parent.r.size(), rt->anchorMin);
        Vector2 a1 = parent.r.min() + Mul(parent.r.size(), rt->anchorMax);
        Vector2 size = (a1 - a0) + rt->sizeDelta * s;
        // The Transform's local position adds to anchoredPosition, so Transform tweens (moves,
        // shakes, punches) move widgets as they would in a mainstream engine.
        Vector3 lp = g.transform().localPosition();
        // The pivot is a fraction of the anchor box here and of the final size on the next line.
        // In the example above, pivot 0.5 lands at 200 + 200 = 400 and the left edge at 400 - 180
        // = 220.
        Vector2 pivotPos = a0 + Mul(a1 - a0, rt->pivot) + (rt->anchoredPosition + Vector2{lp.x, lp.y}) * s;
        Vector2 lo = pivotPos - Mul(size, rt->pivot);
        n.r = Rect(lo.x, lo.y, size.x, size.y);
        Vector3 ls = g.transform().localScale();
        Vector2 scale{ls.x, ls.y};
        if (scale.x != 1 || scale.y != 1) {
            // Scaling about the pivot: the pivot keeps its screen point.
            Vector2 pivotScreen = parent.ToScreen(pivotPos);
            n.mapScale = Mul(parent.mapScale, scale);
            // Solves mapOffset + mapScale * pivotPos = pivotScreen for the offset. With an
            // unscaled parent, pivot 400 and scale 2 the offset is 400 - 800 = -400, so 220..580
            // becomes 40..760, still centred on 400.
            n.mapOffset = pivotScreen - Mul(n.mapScale, pivotPos);
        }
    }
    // A nested canvas without overrideSorting leaves its subtree drawing with the canvas above.
    if (p.canvas && p.canvas->enabled() && p.canvas->overrideSorting) n.canvas = p.canvas;
    ApplyGroupsAndMask(n, p);
    return n;
}

// The place of any object, computed from the root canvas down.
Node NodeOf(const GameObject& g, Vector2 screen) {
    // Recurses to the nearest root canvas, or to the screen when there is none, and scans every
    // object on the way, so callers keep the result instead of asking twice. It reads the fields
    // as they stand and does not apply stacks or slider anchors. Nor does it count Masks:
    // stencilDepth stays 0.
    Parts p = Scan(g);
    if (p.canvas && p.canvas->isRootCanvas()) return RootNode(*p.canvas, screen, p);
    const Transform* parent = g.transform().parent();
    Node base = parent ? NodeOf(*parent->gameObject(), screen) : ScreenNode(screen);
    return ChildNode(base, g, p);
}

// Walks the live parent chain, so it can be asked between layouts, when no Node is at hand. One
// enabled group that refuses blocks everything below it, whatever nearer groups say.
bool GroupsAllowInteraction(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        for (const auto& c : t->gameObject()->components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->enabled() && !group->interactable) return false;
    return true;
}

// ---- Text ----

uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    // Needs i < s.size(). At least this byte is consumed, so loops that call this always advance.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    // A stray continuation byte is replaced by U+FFFD on its own.
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes. E2
    // 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC, the euro sign.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A sequence cut short leaves the offending byte unread, so the character after it is
        // decoded normally.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Offsets count bytes of the UTF-8 string. The gap between `end` and `next` is the newline or the
// spaces swallowed by the break, and is empty when a word is split.
struct Line {
    size_t end = 0;   // one past the last character drawn
    size_t next = 0;  // where the next line starts
    float width = 0;  // without trailing spaces
};

// The next line from `begin`, broken at '\n' and, when wrapWidth > 0, at the last space that keeps
// the line within the width (or inside a word that alone is wider than the line).
Line NextLine(std::string_view s, size_t begin, float wrapWidth, float scale, bool bold) {
    const Font& font = Font::Get();
    // `width` counts spaces and decides where to wrap. `inked` stops at the last character that is
    // not a space, so trailing spaces do not shift centred or right-aligned text.
    float width = 0, inked = 0;
    bool hasBreak = false;
    Line atBreak;
    size_t i = begin;
    while (i < s.size()) {
        size_t at = i;
        uint32_t cp = DecodeUtf8(s, i);
        // The newline belongs to the line it ends. Callers stop at the end of the string, so "a\n"
        // is one line and "\n\na" is three.
        if (cp == '\n') return {at, i, inked};
        if (cp < ' ' && cp != '\t') continue;  // other control characters take no room
        if (cp == '\t') cp = ' ';
        float advance = font.Glyph(cp, bold).advance * scale;
        // A space does not trigger a wrap itself: it may hang over the edge, and the next visible
        // character decides. Each space replaces the remembered break, so the last one wins.
        if (cp == ' ') {
            hasBreak = true;
            atBreak = {at, i, inked};
            width += advance;
            continue;
        }
        // With advances of 10 and a limit of 40, "ab cd" reaches 40 at 'c', which fits, and 50 at
        // 'd', which does not, so the line is "ab", 20 wide, and the next starts at 'c'. The 0.01
        // slack keeps float rounding from wrapping a line that fits exactly. The test on `begin`
        // puts at least one character on a line, without which a narrow width would loop forever.
        if (wrapWidth > 0 && width + advance > wrapWidth + 0.01f && at > begin) {
            // No space to fall back to: the word is split in front of the character that did not
            // fit.
            if (!hasBreak) return {at, at, inked};
            while (atBreak.next < s.size() && s[atBreak.next] == ' ') ++atBreak.next;
            return atBreak;
        }
        width += advance;
        inked = width;
    }
    return {s.size(), s.size(), inked};
}

float LineHeight(bool bold, float scaleY, float lineSpacing) {
    const Font& f = Font::Get();
    return (f.Ascent(bold) + f.Descent(bold) + f.LineGap(bold)) * scaleY * lineSpacing;
}

// Appends the glyph quads of `t` laid out in screen rectangle `w`; returns how many.
uint32_t LayoutText(const Text& t, const Rect& w, const Node& n, std::vector<UIGlyph>& out) {
    const Font& font = Font::Get();
    if (!font.isLoaded() || t.text.empty() || t.fontSize <= 0) return 0;
    // Glyph metrics are for kBakeSize, so a fontSize equal to it on a canvas of scale 2 gives a
    // factor of 2.
    const float unitsToPx = n.canvasScale / Font::kBakeSize * static_cast<float>(t.fontSize);
    // The absolute value keeps text readable in a mirrored widget: the rectangle moves, the glyphs
    // are not flipped.
    const float sx = unitsToPx * std::fabs(n.mapScale.x), sy = unitsToPx * std::fabs(n.mapScale.y);
    if (sx <= 0 || sy <= 0) return 0;
    const std::string_view s = t.text;
    // NextLine takes 0 as "do not wrap", so a wrapped text in an empty rectangle is given one
    // pixel instead.
    const float wrapWidth = t.wrap ? std::max(w.width, 1.0f) : 0.0f;
    const float lineHeight = LineHeight(t.bold, sy, t.lineSpacing);

    int lines = 0;
    // A first pass counts the lines, which middle and bottom alignment need before anything is
    // placed. It must break lines with the same arguments as the second pass, or the block would
    // sit at the wrong height.
    for (size_t at = 0; at < s.size(); at = NextLine(s, at, wrapWidth, sx, t.bold).next) ++lines;
    const float blockHeight = static_cast<float>(lines) * lineHeight;

    // Alignment values run row by row over a 3 by 3 grid: value 5 gives column 2 and row 1, so
    // right and middle.
    const int column = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
    // y grows upwards, so text hangs down from yMax and the baseline falls line by line.
    float top = row == 0 ? w.yMax() : row == 1 ? w.center().y + blockHeight * 0.5f : w.yMin() + blockHeight;
    float baseline = top - font.Ascent(t.bold) * sy;

    uint32_t count = 0;
    for (size_t at = 0; at < s.size();) {
        Line line = NextLine(s, at, wrapWidth, sx, t.bold);
        float x = column == 0 ? w.xMin() : column == 1 ? w.center().x - line.width * 0.5f : w.xMax() - line.width;
        // Whole pixels keep the glyphs crisp.
        x = std::round(x);
        float y = std::round(baseline);
        for (size_t i = at; i < line.end;) {
            uint32_t cp = DecodeUtf8(s, i);
            // Skips the same characters as NextLine. If the two differed, the drawn text would not
            // match the measured width.
            if (cp < ' ' && cp != '\t') continue;
            const FontGlyph& g = font.Glyph(cp == '\t' ? ' ' : cp, t.bold);
            // Glyphs without ink, such as the space, move x on but add no quad.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                out.push_back({Rect::MinMax(x + g.x0 * sx, y + g.y0 * sy, x + g.x1 * sx, y + g.y1 * sy), {g.u0, g.v0}, {g.u1, g.v1}});
                ++count;
            }
            x += g.advance * sx;
        }
        baseline -= lineHeight;
        at = line.next;
    }
    return count;
}

}  // namespace

// ---- Components ----

const Canvas* Canvas::rootCanvas() const {
    // Overwritten at each canvas on the way up, so the outermost one remains, or this one when
    // there is none above.
    const Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

bool Canvas::isShown() const {
    // Being active and enabled is not enough, since a disabled canvas anywhere above hides this
    // one too.
    if (!isActiveAndEnabled()) return false;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && !c->enabled()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    // A nested canvas uses the root's factor and ignores its own scale settings. A root is its own
    // root canvas, so this recursion goes one step at most.
    if (root != this) return root->scaleFactor();
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    Vector2 screen = CurrentScreen();
    // Keeps zero and negative sizes out of the division and the logarithm.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending logarithms treats doubling and halving as equal and opposite. For a 1000x1000
    // reference on a 2000x500 screen the logs are 1 and -1, and a match of 0.5 gives 2^0 = 1,
    // where averaging 2 and 0.5 would give 1.25.
    float byWidth = std::log2(screen.x / referenceResolution.x);
    float byHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(Mathf::Lerp(byWidth, byHeight, matchWidthOrHeight));
}

// In screen pixels with scaling included, computed anew on each call from the current fields.
Rect RectTransform::rect() const { return NodeOf(*gameObject(), CurrentScreen()).World(); }

// Maps the pivot itself instead of taking a fraction of rect(), whose corners are swapped under a
// negative scale and would put the pivot on the wrong side.
Vector2 RectTransform::screenPosition() const {
    Node n = NodeOf(*gameObject(), CurrentScreen());
    return n.ToScreen(n.r.min() + Mul(n.r.size(), pivot));
}

// The nearest canvas, starting with the object's own, unlike rootCanvas, which finds the
// outermost.
const Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

// Works in canvas units, without the canvas scale or any Transform scale, and wrapWidth must be in
// the same units. Zero or less means no wrapping. Empty text measures 0 by 0, not one line high.
Vector2 Text::PreferredSize(float wrapWidth) const {
    const Font& font = Font::Get();
    if (!font.isLoaded() || fontSize <= 0) return {};
    const float scale = static_cast<float>(fontSize) / Font::kBakeSize;
    const std::string_view s = text;
    float width = 0;
    int lines = 0;
    for (size_t at = 0; at < s.size();) {
        Line line = NextLine(s, at, wrapWidth, scale, bold);
        width = std::max(width, line.width);
        ++lines;
        at = line.next;
    }
    return {width, static_cast<float>(lines) * LineHeight(bold, scale, lineSpacing)};
}

bool Button::IsInteractable() const { return interactable && GroupsAllowInteraction(*gameObject()); }

// Disabled wins over pressed. Emit makes the same choice from its Node's flag, so the two must
// change together.
Color Button::CurrentTint() const {
    if (!IsInteractable()) return disabledColor;
    return isPressed() ? pressedColor : normalColor;
}

float Slider::Clamped(float v) const {
    // std::clamp needs lo <= hi, while a slider may run downwards with minValue above maxValue.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

// Clamps on reading too, because the limits are open fields and the registered "value" field
// refers to _value directly.
float Slider::value() const { return Clamped(_value); }

// Moves the fill and the handle but does not raise onValueChanged.
void Slider::SetValueWithoutNotify(float v) {
    _value = Clamped(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    // Compares clamped values, so dragging on past the end of the track raises no further events.
    float before = value();
    SetValueWithoutNotify(v);
    if (value() != before) onValueChanged.Invoke(value());
}

float Slider::normalizedValue() const {
    // Equal limits leave no range to divide by, so the slider shows as empty.
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value());
}

// For limits 10 and 20, t = 0.25 gives 12.5, which wholeNumbers rounds to 13. The clamp on t keeps
// a pointer beyond the track at its end.
void Slider::SetNormalizedValue(float t) { SetValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(t))); }

bool Slider::IsInteractable() const { return interactable && GroupsAllowInteraction(*gameObject()); }

// Writes anchors only, and only along the slider's axis; the layout turns them into positions. At
// t = 0.3, RightToLeft gives the fill 0.7..1 and puts the handle at 0.7.
void Slider::UpdateVisuals() {
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        Axis(fill->anchorMin, axis) = reversed ? 1 - t : 0;
        Axis(fill->anchorMax, axis) = reversed ? 1 : t;
    }
    if (RectTransform* handle = handleRect.Get()) {
        Axis(handle->anchorMin, axis) = reversed ? 1 - t : t;
        Axis(handle->anchorMax, axis) = reversed ? 1 - t : t;
    }
}

// ---- ScrollRect ----

namespace {

Rect ViewRect(const ScrollRect& s) {
    if (const RectTransform* v = s.viewport.Get()) return v->rect();
    if (const RectTransform* own = s.GetComponent<RectTransform>()) return own->rect();
    Vector2 screen = CurrentScreen();
    return Rect(0, 0, screen.x, screen.y);
}

// Screen pixels per canvas unit of the content's anchoredPosition.
Vector2 PixelsPerUnit(const RectTransform& content) {
    // anchoredPosition is applied in the parent's frame, so the parent's scale counts and the
    // content's own does not.
    const Transform* parent = content.transform().parent();
    Node n = parent ? NodeOf(*parent->gameObject(), CurrentScreen()) : ScreenNode(CurrentScreen());
    Vector2 ppu{std::fabs(n.mapScale.x) * n.canvasScale, std::fabs(n.mapScale.y) * n.canvasScale};
    // Under a parent scaled to zero the ratio falls back to 1, so callers can divide by it.
    return {ppu.x > kEpsilon ? ppu.x : 1.0f, ppu.y > kEpsilon ? ppu.y : 1.0f};
}

}  // namespace

// Moves the content, measures it, pushes it back inside the view and returns the part of `delta`
// that was refused, in canvas units. If 50 up leaves the bottom edge 20 above the view's, the fix
// is -20 and 20 is returned. Without content the whole delta is refused.
Vector2 ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* c = content.Get();
    if (!c) return delta;
    Vector2 before = Normalized();
    c->anchoredPosition += delta;
    Rect cr = c->rect(), vr = ViewRect(*this);
    Vector2 fix{};
    if (vertical) {
        // Content shorter than the view is pinned to its top. Taller content may not show a gap
        // above its top or below its bottom edge.
        if (cr.height <= vr.height || cr.yMax() < vr.yMax()) fix.y = vr.yMax() - cr.yMax();
        else if (cr.yMin() > vr.yMin()) fix.y = vr.yMin() - cr.yMin();
    }
    if (horizontal) {
        // The same along x, with content that fits pinned to the left edge.
        if (cr.width <= vr.width || cr.xMin() > vr.xMin()) fix.x = vr.xMin() - cr.xMin();
        else if (cr.xMax() < vr.xMax()) fix.x = vr.xMax() - cr.xMax();
    }
    Vector2 ppu = PixelsPerUnit(*c);
    // The overshoot was measured in screen pixels and has to become canvas units before it is
    // added to anchoredPosition.
    Vector2 fixUnits{fix.x / ppu.x, fix.y / ppu.y};
    c->anchoredPosition += fixUnits;
    Vector2 after = Normalized();
    // Compares where the scroll ended, not what was asked, so pushing against an edge raises no
    // event.
    if (!(after == before)) onValueChanged.Invoke(after);
    return -fixUnits;
}

Vector2 ScrollRect::Normalized() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

float ScrollRect::verticalNormalizedPosition() const {
    const RectTransform* c = content.Get();
    if (!c) return 1;
    Rect cr = c->rect(), vr = ViewRect(*this);
    // 1 is the top and 0 the bottom. Content that fits counts as being at the top, which also
    // keeps the divisor below positive. With a view of 0..100 and content 300 tall starting at
    // -50, the result is 50 / 200 = 0.25.
    if (cr.height <= vr.height) return 1;
    return (vr.yMin() - cr.yMin()) / (cr.height - vr.height);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect cr = c->rect(), vr = ViewRect(*this);
    // The inverse of verticalNormalizedPosition: 0.25 with 200 of overflow puts the content's
    // bottom 50 below the view's. MoveContent then applies the limits and raises the event.
    float want = cr.height <= vr.height ? cr.yMin() : vr.yMin() - Mathf::Clamp01(v) * (cr.height - vr.height);
    MoveContent({0, (want - cr.yMin()) / PixelsPerUnit(*c).y});
}

float ScrollRect::horizontalNormalizedPosition() const {
    const RectTransform* c = content.Get();
    if (!c) return 0;
    Rect cr = c->rect(), vr = ViewRect(*this);
    // Here 0 is the left end and 1 the right, and content that fits, like missing content, reports
    // 0.
    if (cr.width <= vr.width) return 0;
    return (vr.xMin() - cr.xMin()) / (cr.width - vr.width);
}

void ScrollRect::SetHorizontalNormalizedPosition(float h) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect cr = c->rect(), vr = ViewRect(*this);
    // Mirrors the vertical setter: the left edge goes h times the overflow to the left of the
    // view's.
    float want = cr.width <= vr.width ? cr.xMin() : vr.xMin() - Mathf::Clamp01(h) * (cr.width - vr.width);
    MoveContent({(want - cr.xMin()) / PixelsPerUnit(*c).x, 0});
}

// ---- The facility ----

struct UISystem::Impl {
    // One canvas drawn as a unit: a shown root canvas, or a shown nested one that overrides
    // sorting.
    struct Batch {
        const Canvas* canvas;
        size_t order;
    };
    // One raycast target in screen pixels, listed in draw order. The object is a plain pointer, so
    // hits are read directly after a layout, as FindTopmost does.
    struct Hit {
        GameObject* object;
        Rect rect;
        bool hasClip;
        Rect clip;
    };
    // Exists from PointerDown to PointerUp, or until the scene unloads. `press` and `drag` may be
    // different components: for a button in a list they are the Button and the ScrollRect.
    struct Pointer {
        int id = 0;
        Vector2 pressPosition, lastPosition;
        Ref<UIBehaviour> press;  // Button, Slider or PointerArea
        Ref<UIBehaviour> drag;   // Slider, ScrollRect or PointerArea
        // Set at once when one component takes both press and drag, otherwise after the pointer
        // has passed the drag threshold.
        bool isDragging = false;
        // While this is true the pointer holds one count in its button's _pressCount. Whoever
        // clears it or ends the press must give that count back exactly once.
        bool isClickEligible = false;
    };

    UISystem& ui;
    std::vector<Canvas*> canvases;  // in the order they were enabled
    std::vector<ScrollRect*> scrolls;
    std::vector<Batch> batches;
    std::vector<Hit> hits;
    std::vector<Pointer> pointers;
    bool isUpdatingScrolls = false;

    explicit Impl(UISystem& owner) : ui(owner) {}

    // Ignores a canvas already listed, since a second entry would make Layout draw it twice.
    void AddCanvas(Canvas* c) {
        if (std::find(canvases.begin(), canvases.end(), c) == canvases.end()) canvases.push_back(c);
    }
    void RemoveCanvas(Canvas* c) { std::erase(canvases, c); }
    // A second entry would make Update glide the same scroll view twice in one frame.
    void AddScroll(ScrollRect* s) {
        if (std::find(scrolls.begin(), scrolls.end(), s) == scrolls.end()) scrolls.push_back(s);
    }
    void RemoveScroll(ScrollRect* s) {
        // Update may be walking the list: leave a hole and let it compact.
        for (auto& e : scrolls)
            if (e == s) e = nullptr;
        if (!isUpdatingScrolls) std::erase(scrolls, nullptr);
    }

    // The pointer leads into a vector: it is invalid once a listener presses or releases
    // something, so look it up again afterwards.
    Pointer* FindPointer(int id) {
        for (auto& p : pointers)
            if (p.id == id) return &p;
        return nullptr;
    }
    void ErasePointer(int id) {
        std::erase_if(pointers, [id](const Pointer& p) { return p.id == id; });
    }

    // ---- layout ----

    void ApplyStack(GameObject& g, const VerticalLayoutGroup& stack, RectTransform* own) {
        // `y` is the distance below the stack's top edge. With paddingTop 10, spacing 5 and
        // heights 40 and 30, the children go to -10 and -55, `y` ends at 85, and paddingBottom 10
        // makes a fitted height of 95.
        float y = stack.paddingTop;
        bool first = true;
        for (Transform* t : g.transform().children()) {
            GameObject* child = t->gameObject();
            // Inactive children take up neither height nor spacing.
            if (!child->activeSelf()) continue;
            RectTransform* rt = child->GetComponent<RectTransform>();
            if (!rt) continue;
            if (!first) y += stack.spacing;
            first = false;
            // With both anchors and the pivot at the top, anchoredPosition.y is the child's top
            // edge and sizeDelta.y its full height, which the running sum relies on.
            rt->anchorMin.y = rt->anchorMax.y = 1;
            rt->pivot.y = 1;
            rt->anchoredPosition.y = -y;
            if (stack.isChildWidthControlled) {
                rt->anchorMin.x = 0;
                rt->anchorMax.x = 1;
                rt->sizeDelta.x = -(stack.paddingLeft + stack.paddingRight);
                // Puts the left edge at paddingLeft for any pivot. With paddings 10 and 30, a
                // parent 200 wide and pivot 0.5, the child is 160 wide, its pivot lands at 100 -
                // 10 = 90 and its left edge at 90 - 80 = 10.
                rt->anchoredPosition.x = stack.paddingLeft - (stack.paddingLeft + stack.paddingRight) * rt->pivot.x;
            }
            y += rt->sizeDelta.y;
        }
        if (stack.isHeightFitted && own) own->sizeDelta.y = y + stack.paddingBottom;
    }

    // Draws the object's own widgets. A Mask raises `n`'s stencil depth for what follows (its own
    // text and its subtree); the index of the shape it pushed, or kNoPush, goes back for the Pop.
    static constexpr size_t kNoPush = static_cast<size_t>(-1);
    size_t Emit(GameObject& g, const Parts& p, Node& n) {
        UIDrawList& list = ui._drawList;
        size_t pushed = kNoPush;
        const Rect w = n.World();
        if (p.image) {
            const Image& img = *p.image;
            Color tint = Color::white();
            if (p.button) {
                const Button& b = *p.button;
                // Uses the flag gathered on the way down, which saves Button::IsInteractable's
                // walk up the parents.
                tint = !(b.interactable && n.interactable) ? b.disabledColor : b.isPressed() ? b.pressedColor : b.normalColor;
            }
            Color c = Mul(img.color, tint);
            c.a *= n.alpha;
            UIDrawItem item;
            item.kind = UIDrawItem::Kind::Image;
            item.rect = w;
            item.color = c;
            item.sprite = img.sprite;
            item.fillMethod = img.fillMethod;
            item.fillAmount = Mathf::Clamp01(img.fillAmount);
            item.fillOrigin = img.fillOrigin;
            item.fillClockwise = img.fillClockwise;
            const float amount = item.fillAmount;
            bool hasArea = w.width > 0 && w.height > 0;
            if (img.fillMethod == Image::FillMethod::Horizontal || img.fillMethod == Image::FillMethod::Vertical) {
                // Crop here, so the renderer only ever draws whole quads and radial fans.
                const int axis = img.fillMethod == Image::FillMethod::Horizontal ? 0 : 1;
                const bool fromFar = img.fillOrigin == 1;
                float& pos = axis == 0 ? item.rect.x : item.rect.y;
                float& len = axis == 0 ? item.rect.width : item.rect.height;
                float& uvPos = axis == 0 ? item.uvRect.x : item.uvRect.y;
                float& uvLen = axis == 0 ? item.uvRect.width : item.uvRect.height;
                // The texture is cut along with the rectangle, so the picture is revealed and not
                // squeezed. At amount 0.25 from the far end, a width of 200 becomes 50 starting at
                // +150, with texture range 0.75..1.
                if (fromFar) {
                    pos += len * (1 - amount);
                    uvPos = 1 - amount;
                }
                len *= amount;
                uvLen = amount;
                // The quad is now cropped, so the renderer must not apply the fill again.
                item.fillMethod = Image::FillMethod::None;
                hasArea = hasArea && amount > 0;
            } else if (img.fillMethod == Image::FillMethod::Radial360) {
                hasArea = hasArea && amount > 0;
            }
            if (p.shapeMask && n.stencilDepth < kMaxMaskDepth) {
                // Below an empty shape the depth still rises, so what is masked stays hidden.
                item.stencilOp = UIDrawItem::StencilOp::Push;
                // Raises the depth first: a mask at depth 0 writes 1, and its own text and subtree
                // then test against 1.
                item.stencilRef = ++n.stencilDepth;
                // Turns off only the colour. The shape still goes into the stencil when it is
                // invisible, which is why alpha is not tested below.
                item.isColorWritten = p.shapeMask->showMaskGraphic && c.a > 0;
                if (hasArea) {
                    // An index, not a pointer, because drawing the subtree appends to the list and
                    // may move its storage.
                    pushed = list.items.size();
                    Push(item, n, &img);
                }
            } else {
                SetStencilTest(item, n, img.maskComparison());
                if (hasArea && c.a > 0) Push(item, n, &img);
            }
            // Registers the full rectangle, not the cropped one, and ignores alpha: a bar filled
            // to a tenth, or a fully transparent image, still catches the pointer across its whole
            // area.
            if (img.raycastTarget && n.blocksRaycasts) hits.push_back({&g, w, n.hasClip, n.clip});
        }
        if (p.text) {
            const Text& t = *p.text;
            Color c = t.color;
            c.a *= n.alpha;
            if (c.a > 0) {
                UIDrawItem item;
                item.kind = UIDrawItem::Kind::Text;
                item.rect = w;
                item.color = c;
                // Must be read before LayoutText appends its glyphs, as the item refers to them by
                // first index and count.
                item.firstGlyph = static_cast<uint32_t>(list.glyphs.size());
                item.glyphCount = LayoutText(t, w, n, list.glyphs);
                SetStencilTest(item, n, StencilComparison::Equal);
                if (item.glyphCount > 0) Push(item, n, &t);
            }
            if (t.raycastTarget && n.blocksRaycasts) hits.push_back({&g, w, n.hasClip, n.clip});
        }
        // A PointerArea draws nothing and exists in the layout only as this hit.
        if (p.area && p.area->raycastTarget && n.blocksRaycasts) hits.push_back({&g, w, n.hasClip, n.clip});
        return pushed;
    }

    static void SetStencilTest(UIDrawItem& item, const Node& n, StencilComparison comparison) {
        item.stencilRef = n.stencilDepth;
        // Outside any Mask there is nothing to compare with, so the test is off whatever
        // comparison was asked for.
        item.stencilComparison = n.stencilDepth > 0 ? comparison : StencilComparison::Disabled;
    }

    // Takes a mask's shape out of the stencil again once its subtree is drawn.
    void PopMask(size_t pushed) {
        if (pushed == kNoPush) return;
        // Repeats the pushed item with the same rectangle, fill, clip and stencil value, so it
        // covers the pixels that the push covered. Pops must come in the reverse order of pushes,
        // which the recursion ensures.
        UIDrawItem pop = ui._drawList.items[pushed];
        pop.stencilOp = UIDrawItem::StencilOp::Pop;
        pop.isColorWritten = false;
        ui._drawList.items.push_back(pop);
    }

    void Push(UIDrawItem& item, const Node& n, const UIBehaviour* source) {
        item.hasClip = n.hasClip;
        item.clip = n.clip;
        item.canvas = n.canvas;
        item.sortingOrder = n.canvas ? n.canvas->sortingOrder : 0;
        item.source = source;
        ui._drawList.items.push_back(item);
    }

    // Work an object's own components do before its place is computed.
    void Prepare(GameObject& g, const Parts& p) {
        // Both calls write anchors, positions or sizes, so they must run before the node of this
        // object or of its children is computed.
        if (p.stack) ApplyStack(g, *p.stack, p.rect);
        if (p.slider) p.slider->UpdateVisuals();
    }

    // Depth first in child order, so children draw over their parent and later siblings over
    // earlier ones. A mask is popped after its subtree and before the next sibling.
    void VisitChildren(GameObject& g, const Node& parent) {
        for (Transform* t : g.transform().children()) {
            GameObject& child = *t->gameObject();
            if (!child.activeSelf()) continue;
            Parts p = Scan(child);
            if (p.canvas && (!p.canvas->enabled() || p.canvas->overrideSorting)) continue;  // hidden, or its own batch
            Prepare(child, p);
            Node n = ChildNode(parent, child, p);
            size_t pushed = Emit(child, p, n);
            VisitChildren(child, n);
            PopMask(pushed);
        }
    }

    void Layout() {
        // clear() keeps the capacity, so a layout no larger than earlier ones allocates nothing
        // for these lists.
        ui._drawList.items.clear();
        ui._drawList.glyphs.clear();
        hits.clear();
        batches.clear();
        for (size_t i = 0; i < canvases.size(); ++i) {
            const Canvas* c = canvases[i];
            // Nested canvases without overrideSorting are left out here, as VisitChildren draws
            // them within their parent.
            if ((c->overrideSorting || c->isRootCanvas()) && c->isShown()) batches.push_back({c, i});
        }
        // Insertion sort: stable, in place (std::stable_sort would allocate every frame), and there
        // are only a handful of canvases.
        for (size_t i = 1; i < batches.size(); ++i)
            for (size_t j = i; j > 0 && batches[j].canvas->sortingOrder < batches[j - 1].canvas->sortingOrder; --j)
                std::swap(batches[j], batches[j - 1]);
        for (const Batch& b : batches) {
            GameObject& g = *b.canvas->gameObject();
            Parts p = Scan(g);
            Prepare(g, p);
            // A nested canvas takes its place, alpha and clip from its parents through NodeOf, but
            // starts at stencil depth 0, outside the Masks above it.
            Node n = b.canvas->isRootCanvas() ? RootNode(*b.canvas, ui._screenSize, p) : NodeOf(g, ui._screenSize);
            n.canvas = b.canvas;
            size_t pushed = Emit(g, p, n);
            VisitChildren(g, n);
            PopMask(pushed);
        }
    }

    GameObject* Topmost(Vector2 pos) const {
        // Walks backwards so that what was drawn last wins. A target scrolled out of its RectMask
        // is passed over, and the search goes on to what lies beneath.
        for (size_t i = hits.size(); i-- > 0;) {
            const Hit& h = hits[i];
            if (h.rect.Contains(pos) && (!h.hasClip || h.clip.Contains(pos))) return h.object;
        }
        return nullptr;
    }

    // ---- pointer ----

    static void Handlers(GameObject* hit, UIBehaviour*& press, UIBehaviour*& drag) {
        // Climbs from the hit object and settles press and drag separately, so a label inside a
        // button inside a list yields the Button and the ScrollRect. On one object, a Button goes
        // before a Slider and a PointerArea for the press, and a Slider before a ScrollRect and a
        // PointerArea for the drag.
        press = drag = nullptr;
        for (Transform* t = hit ? &hit->transform() : nullptr; t && !(press && drag); t = t->parent()) {
            Parts p = Scan(*t->gameObject());
            if (!press) press = p.button ? static_cast<UIBehaviour*>(p.button) : p.slider ? static_cast<UIBehaviour*>(p.slider) : p.area;
            if (!drag) drag = p.slider ? static_cast<UIBehaviour*>(p.slider) : p.scroll ? static_cast<UIBehaviour*>(p.scroll) : p.area;
        }
    }

    static void SlideTo(Slider& s, Vector2 pos) {
        if (!s.IsInteractable()) return;
        // The track is the handle's parent, else the fill's parent, else the slider itself.
        // UpdateVisuals sets anchors within that same parent, so the handle ends up under the
        // pointer.
        const RectTransform* area = nullptr;
        if (const RectTransform* h = s.handleRect.Get(); h && h->transform().parent()) area = h->transform().parent()->gameObject()->GetComponent<RectTransform>();
        if (!area)
            if (const RectTransform* f = s.fillRect.Get(); f && f->transform().parent()) area = f->transform().parent()->gameObject()->GetComponent<RectTransform>();
        if (!area) area = s.GetComponent<RectTransform>();
        if (!area) return;
        Rect r = area->rect();
        const bool horizontalAxis = s.direction == Slider::Direction::LeftToRight || s.direction == Slider::Direction::RightToLeft;
        // On a track from 100 that is 200 wide, a pointer at 150 gives 0.25, or 0.75 for
        // RightToLeft. Values outside 0..1 are clamped by SetNormalizedValue, and a track without
        // size counts as 0.
        float t = horizontalAxis ? (r.width > 0 ? (pos.x - r.x) / r.width : 0) : (r.height > 0 ? (pos.y - r.y) / r.height : 0);
        if (s.direction == Slider::Direction::RightToLeft || s.direction == Slider::Direction::TopToBottom) t = 1 - t;
        s.SetNormalizedValue(t);
    }
};

// Room the layout's lists start with, well above what the game's busiest screen draws (the death
// screen over the HUD: more than 256 glyphs), so that a screen with more than any before takes none
// in play. Few pointers are down at once: touches on a phone.
constexpr size_t kDrawItemRoom = 512, kGlyphRoom = 4096, kHitRoom = 256, kPointerRoom = 10;

UISystem::UISystem() : _impl(std::make_unique<Impl>(*this)) {
    _drawList.items.reserve(kDrawItemRoom);
    _drawList.glyphs.reserve(kGlyphRoom);
    _impl->hits.reserve(kHitRoom);
    _impl->pointers.reserve(kPointerRoom);
    // Canvases and scroll views enabled before the module existed.
    if (!Engine::HasCurrent()) return;
    // Their OnEnable found no UISystem and did nothing, so they are collected here. One that is
    // also added later is not listed twice.
    for (const auto& g : Engine::Current().objects())
        for (const auto& c : g->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* canvas = dynamic_cast<Canvas*>(c.get())) _impl->AddCanvas(canvas);
            if (auto* scroll = dynamic_cast<ScrollRect*>(c.get())) _impl->AddScroll(scroll);
        }
}

// Defined here, where Impl is a complete type, as std::unique_ptr needs in order to delete it.
UISystem::~UISystem() = default;

// Null without an engine or without this module, so callers have to check.
UISystem* UISystem::Find() { return Engine::HasCurrent() ? Engine::Current().FindModule<UISystem>() : nullptr; }

// At least one pixel each way, which keeps the scale factor's logarithms finite.
void UISystem::SetScreenSize(Vector2 pixels) { _screenSize = {std::max(1.0f, pixels.x), std::max(1.0f, pixels.y)}; }

void UISystem::Layout() { _impl->Layout(); }

GameObject* UISystem::FindTopmost(Vector2 screenPos) {
    // Lays out first, so the answer fits the current state and not the last frame's. This also
    // rebuilds the draw list, so indices into it do not survive the call.
    _impl->Layout();
    return _impl->Topmost(screenPos);
}

bool UISystem::PointerDown(int pointerId, Vector2 screenPos) {
    // A second press with the same id first ends the old one where it was last seen. Otherwise its
    // press count would stay raised.
    if (Impl::Pointer* old = _impl->FindPointer(pointerId)) PointerUp(pointerId, old->lastPosition);
    GameObject* hit = FindTopmost(screenPos);
    UIBehaviour *press, *drag;
    Impl::Handlers(hit, press, drag);

    Impl::Pointer p;
    p.id = pointerId;
    p.pressPosition = p.lastPosition = screenPos;
    p.press = press;
    p.drag = drag;
    // A slider or pointer area that takes both roles follows from the first pixel. The threshold
    // serves to tell a click from a drag.
    p.isDragging = drag && drag == press;
    // Pressing empty space, or a pointer area, clears the selection.
    _selected = press && press->uiKind() != UIBehaviour::Kind::PointerArea ? press->gameObject() : nullptr;

    auto* button = press && press->uiKind() == UIBehaviour::Kind::Button ? static_cast<Button*>(press) : nullptr;
    auto* area = press && press->uiKind() == UIBehaviour::Kind::PointerArea ? static_cast<PointerArea*>(press) : nullptr;
    if (button) {
        // A count and not a flag, because several fingers can hold one button.
        ++button->_pressCount;
        p.isClickEligible = true;
    }
    if (area) ++area->_pressCount;
    // Touching a gliding list stops it.
    if (drag && drag->uiKind() == UIBehaviour::Kind::ScrollRect) static_cast<ScrollRect*>(drag)->velocity = {};
    // Stored before any listener runs, so a listener that releases this pointer finds it.
    _impl->pointers.push_back(p);

    // Listeners run last: they may press, release or destroy anything.
    if (press && press->uiKind() == UIBehaviour::Kind::Slider) Impl::SlideTo(*static_cast<Slider*>(press), screenPos);
    if (area) area->onPointerDown.Invoke(PointerEventData{pointerId, screenPos, {}, screenPos});
    // Only compares the pointer, since a listener may have destroyed the object by now.
    return hit != nullptr;
}

void UISystem::PointerMove(int pointerId, Vector2 screenPos) {
    Impl::Pointer* p = _impl->FindPointer(pointerId);
    if (!p) return;
    const Vector2 delta = screenPos - p->lastPosition;
    p->lastPosition = screenPos;
    if (delta == Vector2{}) return;
    UIBehaviour* drag = p->drag.Get();
    if (!drag) return;
    if (!p->isDragging) {
        // Measured from where the press began, so a slow drag made of tiny moves still gets past
        // the threshold.
        if ((screenPos - p->pressPosition).Magnitude() < kDragThreshold) return;
        p->isDragging = true;
        // The press gives way to the drag: a button under a scrolled list does not click.
        if (UIBehaviour* press = p->press.Get(); press && press->uiKind() == UIBehaviour::Kind::Button && p->isClickEligible) {
            // Gives back the button's count and clears the flag with it, so that PointerUp neither
            // lowers the count again nor clicks.
            --static_cast<Button*>(press)->_pressCount;
            p->isClickEligible = false;
        }
        if (drag->uiKind() == UIBehaviour::Kind::ScrollRect) {
            auto* s = static_cast<ScrollRect*>(drag);
            s->_isDragging = true;
            s->_dragMoved = {};
            return;  // the scroll follows from here, without a jump over the threshold
        }
    }
    // Copied, because a listener called below may release the pointer and leave `p` dangling.
    const Vector2 pressPosition = p->pressPosition;
    switch (drag->uiKind()) {
        case UIBehaviour::Kind::Slider: Impl::SlideTo(*static_cast<Slider*>(drag), screenPos); break;
        case UIBehaviour::Kind::ScrollRect: {
            auto* s = static_cast<ScrollRect*>(drag);
            RectTransform* c = s->content.Get();
            if (!c) break;
            Vector2 ppu = PixelsPerUnit(*c);
            Vector2 units{s->horizontal ? delta.x / ppu.x : 0, s->vertical ? delta.y / ppu.y : 0};
            Vector2 refused = s->MoveContent(units);
            // Counts only what the content really moved: 30 units with 10 refused adds 20. Update
            // turns this sum into a speed.
            s->_dragMoved += units - refused;
            break;
        }
        case UIBehaviour::Kind::PointerArea:
            static_cast<PointerArea*>(drag)->onDrag.Invoke(PointerEventData{pointerId, screenPos, delta, pressPosition});
            break;
        default: break;
    }
}

void UISystem::PointerUp(int pointerId, Vector2 screenPos) {
    if (!_impl->FindPointer(pointerId)) return;
    // Delivers the last stretch of movement, which may still start a drag and so cancel the click.
    PointerMove(pointerId, screenPos);
    Impl::Pointer* found = _impl->FindPointer(pointerId);  // a drag listener may have released it
    if (!found) return;
    // Copied and erased before any listener runs, so that a listener can press again with the same
    // id.
    Impl::Pointer p = *found;
    _impl->ErasePointer(pointerId);

    UIBehaviour* press = p.press.Get();
    UIBehaviour* drag = p.drag.Get();
    // From here Update treats the scroll as released and lets it glide at the speed gathered
    // during the drag.
    if (drag && drag->uiKind() == UIBehaviour::Kind::ScrollRect && p.isDragging) static_cast<ScrollRect*>(drag)->_isDragging = false;
    if (!press) return;
    if (press->uiKind() == UIBehaviour::Kind::Button && p.isClickEligible) {
        auto* b = static_cast<Button*>(press);
        --b->_pressCount;
        UIBehaviour *overPress, *overDrag;
        Impl::Handlers(FindTopmost(screenPos), overPress, overDrag);
        // Compares the component that would take a press here, so releasing over the button's
        // label still clicks. Sliding off the button, or the button being disabled meanwhile,
        // drops the click.
        if (overPress == b && b->isActiveAndEnabled() && b->IsInteractable()) b->onClick.Invoke();
    } else if (press->uiKind() == UIBehaviour::Kind::PointerArea) {
        auto* area = static_cast<PointerArea*>(press);
        --area->_pressCount;
        // Sent wherever the pointer is released, on the area or off it.
        area->onPointerUp.Invoke(PointerEventData{pointerId, screenPos, {}, p.pressPosition});
    }
}

// False for a press that hit something without a handler, such as a plain image, although
// PointerDown returned true for it.
bool UISystem::IsPointerCaptured(int pointerId) const {
    for (const auto& p : _impl->pointers)
        if (p.id == pointerId) return p.press || p.drag;
    return false;
}

void UISystem::Update() {
    const float dt = Time::UnscaledDeltaTime();
    _impl->isUpdatingScrolls = true;
    // Goes by index because MoveContent runs listeners, which may enable further scroll views and
    // so move the vector's storage.
    for (size_t i = 0; i < _impl->scrolls.size(); ++i) {
        ScrollRect* s = _impl->scrolls[i];
        if (!s) continue;
        // PointerMove moves the content during a drag, and this branch only estimates its speed.
        if (s->_isDragging) {
            // Follow the finger's recent speed, so a drag that stops before release does not glide.
            if (dt > 0) s->velocity = Vector2::Lerp(s->velocity, s->_dragMoved / dt, dt * 10);
            // Starts the next frame's sum from zero, so a resting finger pulls the speed down. At
            // dt = 0.02 the weight is 0.2: 10 units moved mean 500 per second, and a speed of 0
            // rises to 100.
            s->_dragMoved = {};
        } else if (!s->inertia) {
            s->velocity = {};
        } else if (dt > 0 && !(s->velocity == Vector2{})) {
            Vector2 refused = s->MoveContent(s->velocity * dt);
            // An edge stops the glide along its own axis and leaves the other running.
            if (refused.x != 0) s->velocity.x = 0;
            if (refused.y != 0) s->velocity.y = 0;
            // The rate is the share of speed left after one second, whatever the frame rate: at
            // 0.25, a speed of 1000 falls to 500 in half a second.
            s->velocity *= std::pow(Mathf::Clamp01(s->decelerationRate), dt);
            // Exponential decay does not reach zero by itself, so anything below one unit per
            // second ends here.
            if (s->velocity.Magnitude() < 1) s->velocity = {};
        }
    }
    _impl->isUpdatingScrolls = false;
    std::erase(_impl->scrolls, nullptr);
}

void UISystem::LateUpdate() { _impl->Layout(); }

void UISystem::SceneUnloading() {
    // Presses end without onPointerUp or onClick, so no listener runs from here.
    _impl->pointers.clear();
    _selected = nullptr;
}

void Canvas::OnEnable() {
    if (UISystem* ui = UISystem::Find()) ui->_impl->AddCanvas(this);
}
void Canvas::OnDisable() {
    if (UISystem* ui = UISystem::Find()) ui->_impl->RemoveCanvas(this);
}
void ScrollRect::OnEnable() {
    if (UISystem* ui = UISystem::Find()) ui->_impl->AddScroll(this);
}
void ScrollRect::OnDisable() {
    // Clears the drag and the speed, so that the scroll view does not resume an old glide when it
    // is enabled again.
    _isDragging = false;
    velocity = {};
    if (UISystem* ui = UISystem::Find()) ui->_impl->RemoveScroll(this);
}

// ---- Radial fill ----

void BuildRadialFill(const UIDrawItem& item, std::vector<UIVertex>& out) {
    // Appends a fan as separate triangles, three vertices each with the centre first, and nothing
    // for an empty fill. Earlier contents of `out` are kept.
    const float amount = Mathf::Clamp01(item.fillAmount);
    if (amount <= 0) return;
    // Angles are measured in the unit square [-1, 1]^2 and mapped onto the rectangle, so a full fill
    // covers it exactly; the sweep turns at the square's corners (45 degrees + k * 90).
    const float originAngles[4] = {270, 0, 90, 180};  // bottom, right, top, left
    const float start = originAngles[std::clamp(item.fillOrigin, 0, 3)];
    // Angles grow counter-clockwise with y pointing up, so a clockwise fill runs through them
    // backwards.
    const float sign = item.fillClockwise ? -1.0f : 1.0f;
    const Vector2 centre = item.rect.center(), half = item.rect.size() * 0.5f;
    const Vector2 uvCentre = item.uvRect.center(), uvHalf = item.uvRect.size() * 0.5f;
    auto at = [&](float degrees) {
        float rad = degrees * kDeg2Rad;
        Vector2 d{std::cos(rad), std::sin(rad)};
        // Dividing by the larger component pushes the direction out to the square's edge: 45
        // degrees gives (0.707, 0.707), which becomes (1, 1). Sine and cosine are not zero
        // together, so the divisor is safe from zero.
        float m = std::max(std::fabs(d.x), std::fabs(d.y));
        Vector2 sq = d / m;
        return UIVertex{centre + Mul(sq, half), uvCentre + Mul(sq, uvHalf)};
    };
    const UIVertex c{centre, uvCentre};
    const float sweep = amount * 360.0f;
    float done = 0;
    // Goes from corner to corner, since one triangle across a corner would cut it off. A clockwise
    // quarter from the top goes 90 to 45, then 45 to 0: two triangles. The tolerance avoids a
    // final sliver left by rounding.
    while (done < sweep - 1e-4f) {
        float angle = start + sign * done;
        float r = std::fmod(angle - 45.0f, 90.0f);
        // std::fmod keeps the sign of its first argument, and clockwise angles can go below zero.
        if (r < 0) r += 90.0f;
        float toCorner = sign > 0 ? 90.0f - r : r;
        // Standing on a corner, the next one is a full 90 degrees away. A step of zero here would
        // keep the loop from ending.
        if (toCorner < 1e-4f) toCorner = 90.0f;
        float step = std::min(toCorner, sweep - done);
        out.push_back(c);
        out.push_back(at(angle));
        out.push_back(at(angle + sign * step));
        done += step;
    }
}

// ---- Registration ----

void RegisterUITypes() {
    // The strings are the names the Registry gets for types, fields and operations, and they need
    // not match the members they point to.
    Registry& r = Registry::Get();
    r.Component<Canvas>("Canvas")
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("constantScaleFactor", &Canvas::constantScaleFactor)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
    r.Component<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
    r.Component<Image>("Image")
        .Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("raycastTarget", &Image::raycastTarget)
        .Operation("SetFillAmount", &Image::SetFillAmount);
    r.Component<Text>("Text")
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("raycastTarget", &Text::raycastTarget)
        .Operation("SetText", &Text::SetText);
    // onClick is the one event registered here; the sliders', scroll views' and pointer areas'
    // events are not.
    r.Component<Button>("Button")
        .Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable)
        .Field("normalColor", &Button::normalColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor);
    // "value" is bound to the raw _value, so a write through this field skips the clamping and the
    // event, unlike the SetValue operation.
    r.Component<Slider>("Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::_value)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("interactable", &Slider::interactable)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Operation("SetValue", &Slider::SetValue);
    // velocity is left out: it is running state that Update and the pointer calls manage.
    r.Component<ScrollRect>("ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Operation("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition)
        .Operation("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition);
    r.Component<PointerArea>("PointerArea").Field("raycastTarget", &PointerArea::raycastTarget);
    r.Component<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    // Has no settings: its presence and enabled state are what matter, and the clip comes from its
    // object's rectangle.
    r.Component<RectMask>("RectMask");
    r.Component<Mask>("Mask").Field("showMaskGraphic", &Mask::showMaskGraphic);
    r.Component<VerticalLayoutGroup>("VerticalLayoutGroup")
        .Field("spacing", &VerticalLayoutGroup::spacing)
        .Field("paddingLeft", &VerticalLayoutGroup::paddingLeft)
        .Field("paddingRight", &VerticalLayoutGroup::paddingRight)
        .Field("paddingTop", &VerticalLayoutGroup::paddingTop)
        .Field("paddingBottom", &VerticalLayoutGroup::paddingBottom)
        .Field("isChildWidthControlled", &VerticalLayoutGroup::isChildWidthControlled)
        .Field("isHeightFitted", &VerticalLayoutGroup::isHeightFitted);
}

}  // namespace sb
