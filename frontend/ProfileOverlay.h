// The F2 overlay: the frame profile live over the game, in the window's top-left corner. It shows the
// frame rate, the frame's time and each stage's as means over about the last second, the slowest
// component types, and the renderer's draw calls and triangles, the navigation's agents and the
// physics world's bodies. F2 (the engine's key, so from a script too) shows it and switches profiling
// on; F2 again hides it and switches profiling off, unless it was on before (a --profile run).
//
// It is drawn by the renderer over the UI from a draw list of its own, so it is no scene object: the
// game's scripts, pointer input and scene loads never meet it.
#pragma once

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/UI.h"

namespace sb {

class GlRenderer;

class ProfileOverlay final : public EngineModule {
public:
    // The text is laid out again this often (seconds): numbers that change every frame cannot be read.
    static constexpr double kRefreshSeconds = 0.25;
    static constexpr int kTypeLines = 8;  // the slowest component types shown

    ProfileOverlay(Engine& engine, GlRenderer& renderer);
    ~ProfileOverlay() override;

    // The window's overlay while a window run is open, else nullptr.
    static ProfileOverlay* Current();

    bool isShown() const { return _isShown; }
    void SetShown(bool shown);
    void Toggle() { SetShown(!_isShown); }

    // The rows shown, each a label and its figure ("" for a heading).
    struct Row {
        std::string label, value;
        int indent = 0;
    };
    const std::vector<Row>& rows() const { return _rows; }
    const UIDrawList& drawList() const { return _drawList; }

    void LateUpdate() override;  // F2; after the UI's layout, before drawing

private:
    void Refresh();
    void Layout();

    Engine& _engine;
    GlRenderer& _renderer;
    bool _isShown = false;
    bool _wasProfiling = false;  // profiling was on before the overlay was shown
    int64_t _lastRefresh = 0;
    std::vector<Row> _rows;
    UIDrawList _drawList;
    int _laidOutHeight = 0;
};

}  // namespace sb
