#include "frontend/WindowMemory.h"

#include <SDL.h>

#include <limits>
#include <string>

#include "frontend/Window.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace sb {

namespace {

constexpr int32_t kNoInt = std::numeric_limits<int32_t>::min();

// `fallback` for a missing key; for a stored value outside [lo, hi] or of the other type too, with
// a warning.
int ReadInt(const char* key, int lo, int hi, int fallback) {
    if (!Prefs::HasKey(key)) return fallback;
    int32_t v = Prefs::GetInt(key, kNoInt);
    if (v >= lo && v <= hi) return v;
    std::string held = v == kNoInt ? "something other than a whole number" : "the whole number " + std::to_string(v);
    Log::Warning(std::string("saved setting ") + key + " holds " + held + ", not a whole number from " + std::to_string(lo) +
                 " to " + std::to_string(hi) + "; using " + std::to_string(fallback));
    return fallback;
}

// The last state loaded, which the window run opened the window with.
WindowMemory gLoaded;

}  // namespace

WindowMemory WindowMemory::Load() {
    WindowMemory m;
    m.width = ReadInt(kWidthKey, kMinSize, kMaxSize, m.width);
    m.height = ReadInt(kHeightKey, kMinSize, kMaxSize, m.height);
    m.isFullscreen = ReadInt(kFullscreenKey, 0, 1, 0) == 1;
    gLoaded = m;
    return m;
}

void WindowMemory::Save() const {
    Prefs::SetInt(kWidthKey, width);
    Prefs::SetInt(kHeightKey, height);
    Prefs::SetInt(kFullscreenKey, isFullscreen ? 1 : 0);
    Prefs::Save();
}

namespace {

// Follows the open window: full screen or not, and its size whenever it is windowed (so the size
// from before going full screen is the one kept), and saves that when the window closes.
class WindowMemorySink final : public WindowEventSink {
public:
    void WindowOpened(Engine& /*engine*/, SDL_Window* window) override {
        _window = window;
        _memory = gLoaded;
        Observe();
    }
    void HandleEvent(const SDL_Event& e) override {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Observe();
    }
    void WindowClosing() override {
        if (!_window) return;
        Observe();
        _memory.Save();
        _window = nullptr;
    }

private:
    void Observe() {
        if (!_window) return;
        Uint32 flags = SDL_GetWindowFlags(_window);
        _memory.isFullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // A minimised window's size is not one to open with.
        if (_memory.isFullscreen || (flags & SDL_WINDOW_MINIMIZED)) return;
        int w = 0, h = 0;
        SDL_GetWindowSize(_window, &w, &h);
        if (w >= WindowMemory::kMinSize && h >= WindowMemory::kMinSize) {
            _memory.width = w;
            _memory.height = h;
        }
    }

    SDL_Window* _window = nullptr;
    WindowMemory _memory;
};

WindowMemorySink gSink;
WindowEventSinkRegistration gRegistration(gSink);

}  // namespace

}  // namespace sb
