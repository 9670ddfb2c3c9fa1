/*
 * Turns the engine's profile into rows of text and lays them out as a panel and glyphs for the
 * renderer to draw over the UI. A window sink adds an overlay to an engine that has a GlRenderer,
 * and LateUpdate then drives it. While the overlay is shown, Refresh rebuilds the rows on a timer
 * and ends in a layout, and a changed screen height causes a layout alone. The renderer holds a
 * pointer to the overlay's draw list, so SetShown lends it and both hiding and destruction take it
 * back.
 */
#include "frontend/ProfileOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/GlRenderer.h"
#include "frontend/Window.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Screen.h"

namespace sb {

namespace {

ProfileOverlay* gCurrent = nullptr;

std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Keeps figures short for a narrow column: 9999 stays as it is, 12345 becomes 12.3k and 250000
// becomes 250k.
std::string Count(int value) {
    if (value >= 100000) return Format("%.0fk", value / 1000.0);
    if (value >= 10000) return Format("%.1fk", value / 1000.0);
    return std::to_string(value);
}

// The window run's part: adds the overlay to each window's engine.
class OverlaySink final : public WindowEventSink {
public:
    void WindowOpened(Engine& engine, SDL_Window*) override {
        if (auto* renderer = engine.FindModule<GlRenderer>()) engine.AddModule(std::make_unique<ProfileOverlay>(engine, *renderer));
    }
};

OverlaySink gSink;
WindowEventSinkRegistration gRegistration(gSink);

}  // namespace

ProfileOverlay::ProfileOverlay(Engine& engine, GlRenderer& renderer) : _engine(engine), _renderer(renderer) { gCurrent = this; }

ProfileOverlay::~ProfileOverlay() {
    // The renderer was given only a pointer to _drawList, which dies with this object. The
    // renderer must therefore still exist here.
    _renderer.SetOverlay(nullptr);
    if (gCurrent == this) gCurrent = nullptr;
}

ProfileOverlay* ProfileOverlay::Current() { return gCurrent; }

void ProfileOverlay::SetShown(bool shown) {
    // A second call to show must stop here: it would store the overlay's own profiling as
    // _wasProfiling, and hiding would then leave profiling on.
    if (shown == _isShown) return;
    _isShown = shown;
    if (shown) {
        _wasProfiling = _engine.isProfiling();
        _engine.SetProfiling(true);
        _lastRefresh = 0;
        Refresh();
    } else {
        if (!_wasProfiling) _engine.SetProfiling(false);
        _drawList.items.clear();
        _drawList.glyphs.clear();
    }
    _renderer.SetOverlay(shown ? &_drawList : nullptr);
}

void ProfileOverlay::LateUpdate() {
    // F2 comes through the engine's input, so a scenario script can show the overlay too.
    if (Input::GetKeyDown(KeyCode::F2)) Toggle();
    if (!_isShown) return;
    const int64_t now = Profiler::Now();
    // The clock counts nanoseconds, so 0.25 s is a wait of 250,000,000. Between refreshes the same
    // rows are laid out again only if the height changed.
    if (now - _lastRefresh >= static_cast<int64_t>(kRefreshSeconds * 1e9)) Refresh();
    else if (_laidOutHeight != Screen::height()) Layout();
}

void ProfileOverlay::Refresh() {
    _lastRefresh = Profiler::Now();
    _rows.clear();
    const Profiler* profiler = _engine.profiler();
    if (!profiler) return;
    const GlRenderer::Stats& draw = _renderer.stats();
    const NavigationWorld* navigation = NavigationWorld::Current();
    const PhysicsWorld* physics = PhysicsWorld::Current();
    _rows.push_back({"frames a second", Format("%.0f", profiler->recentFrameRate())});
    _rows.push_back({"draw calls", Count(draw.drawCalls)});
    _rows.push_back({"triangles", Count(draw.triangles)});
    // A dash means there is no such world, which is not the same as a world with 0 agents.
    _rows.push_back({"agents", navigation ? Count(navigation->agentCount()) : "-"});
    _rows.push_back({"bodies", physics ? Count(physics->stats().bodies) : "-"});
    _rows.push_back({"ms a frame, last second", ""});
    for (const Profiler::Line& l : profiler->StageLines()) _rows.push_back({l.name, Format("%.2f", l.recentMs), l.depth});
    _rows.push_back({"slowest components", ""});
    std::vector<Profiler::Line> types = profiler->TypeLines(true);
    for (size_t i = 0; i < types.size() && i < static_cast<size_t>(kTypeLines); ++i)
        _rows.push_back({types[i].name, Format("%.2f", types[i].recentMs), 1});
    Layout();
}

// Works in two passes over the rows: the first measures the widest label and value, because the
// panel's size must be known before the second places any text.
void ProfileOverlay::Layout() {
    _drawList.items.clear();
    _drawList.glyphs.clear();
    _laidOutHeight = Screen::height();
    const Font& font = Font::Get();
    if (!font.isLoaded() || _rows.empty()) return;
    // About 46 lines fit the screen's height: 16 px a line at 720, 23 at 1080, never below 13 px.
    const float size = std::max(13.0f, std::round(static_cast<float>(Screen::height()) / 46.0f));
    const float scale = size / Font::kBakeSize;
    // At a height of 1080 the size is 23, which gives lines of 28 px and a margin of 14 px.
    const float lineHeight = std::round(size * 1.2f), margin = std::round(size * 0.6f), indent = size;
    auto width = [&](const std::string& s, bool bold) {
        float w = 0;
        for (unsigned char ch : s) w += font.Glyph(ch, bold).advance * scale;
        return w;
    };
    float labelWidth = 0, valueWidth = 0;
    for (const Row& r : _rows) {
        labelWidth = std::max(labelWidth, r.indent * indent + width(r.label, r.value.empty()));
        valueWidth = std::max(valueWidth, width(r.value, false));
    }
    const float gap = size * 1.5f;
    const float panelWidth = std::round(margin * 2 + labelWidth + gap + valueWidth);
    const float panelHeight = margin * 2 + lineHeight * static_cast<float>(_rows.size());
    const float top = static_cast<float>(Screen::height()) - margin;  // screen pixels, y up
    const float left = margin;

    UIDrawItem panel;
    panel.rect = Rect::MinMax(left, top - panelHeight, left + panelWidth, top);
    panel.color = {0.05f, 0.06f, 0.08f, 0.86f};
    _drawList.items.push_back(panel);

    auto text = [&](const std::string& s, float x, float baseline, bool bold, Color color) {
        UIDrawItem item;
        item.kind = UIDrawItem::Kind::Text;
        item.color = color;
        // A text item names a run in the shared glyph array. Its length is taken after the loop,
        // because characters without a visible area add no glyph and only move x on.
        item.firstGlyph = static_cast<uint32_t>(_drawList.glyphs.size());
        // Whole pixels keep the small glyphs crisp.
        x = std::round(x);
        baseline = std::round(baseline);
        for (unsigned char ch : s) {
            const FontGlyph& g = font.Glyph(ch, bold);
            if (g.x1 > g.x0 && g.y1 > g.y0)
                _drawList.glyphs.push_back({Rect::MinMax(x + g.x0 * scale, baseline + g.y0 * scale, x + g.x1 * scale, baseline + g.y1 * scale),
                                            {g.u0, g.v0}, {g.u1, g.v1}});
            x += g.advance * scale;
        }
        item.glyphCount = static_cast<uint32_t>(_drawList.glyphs.size()) - item.firstGlyph;
        _drawList.items.push_back(item);
    };
    const Color label{0.86f, 0.88f, 0.9f, 1}, heading{1.0f, 0.82f, 0.35f, 1}, value{1, 1, 1, 1};
    // The first baseline lies one ascent below the margin, and later ones go down by subtraction
    // because y points up.
    float baseline = top - margin - font.Ascent(false) * scale;
    for (const Row& r : _rows) {
        const bool isHeading = r.value.empty();
        text(r.label, left + margin + r.indent * indent, baseline, isHeading, isHeading ? heading : label);
        // Values are aligned to the right, so each starts its own width before the panel's inner
        // edge.
        if (!isHeading) text(r.value, left + panelWidth - margin - width(r.value, false), baseline, false, value);
        baseline -= lineHeight;
    }
}

}  // namespace sb
