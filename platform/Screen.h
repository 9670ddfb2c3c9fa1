// The size of the picture the game draws into, in pixels. The window sets it; a headless run keeps
// the default 1280x720 so screen-space logic (UI layout, screen rays) behaves as in a window.
#pragma once

namespace sb {

class Screen {
public:
    static int width();
    static int height();
    static bool fullScreen();
    // Called by the window when its drawable size or mode changes; sizes below 1 are raised to 1.
    static void SetSize(int width, int height);
    static void SetFullScreen(bool fullScreen);
};

}  // namespace sb
