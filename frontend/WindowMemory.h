// The window's size and full-screen state between runs, in the saved settings under WindowWidth,
// WindowHeight (the windowed size, in the desktop's units, kept while the window is full screen) and
// WindowFullscreen (0 or 1). The window run opens the window as Load finds it, unless the command line
// says otherwise; while the window is open its state is followed and saved when it closes.
#pragma once

namespace sb {

struct WindowMemory {
    static constexpr const char* kWidthKey = "WindowWidth";
    static constexpr const char* kHeightKey = "WindowHeight";
    static constexpr const char* kFullscreenKey = "WindowFullscreen";
    static constexpr int kMinSize = 64, kMaxSize = 16384;

    int width = 1280, height = 720;
    bool isFullscreen = false;

    // What the window had when it last closed (Prefs must be open). Missing keys keep the defaults;
    // a malformed one does too, with a warning that names it.
    static WindowMemory Load();
    // Writes the keys and makes them durable.
    void Save() const;
};

}  // namespace sb
