/*
 * Keeps the view's size and mode in one function-local static shared by the readers and the
 * window's setters; a reported 0x0 reads back as 1x1.
 */
#include "platform/Screen.h"

#include <algorithm>

namespace sb {

namespace {
struct ScreenState {
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
};
ScreenState& State() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
bool Screen::fullScreen() { return State().fullScreen; }

void Screen::SetSize(int w, int h) {
    State().width = std::max(1, w);
    State().height = std::max(1, h);
}

void Screen::SetFullScreen(bool f) { State().fullScreen = f; }

}  // namespace sb
