// The game's window: an SDL2 window with an OpenGL 3.3 core context, the frame loop that drives the
// engine, and the hooks through which the other frontend pieces (input, audio) join the loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"

union SDL_Event;
struct SDL_Window;

namespace sb {

class Engine;

// A part of the frontend that joins every window run: it sees the engine once it exists, every SDL
// event, and the start of every frame. Register one with a static WindowEventSinkRegistration in its
// own .cpp; the loop calls sinks in registration order and never needs editing for a new one.
class WindowEventSink {
public:
    virtual ~WindowEventSink() = default;
    // The window and the engine exist with the platform modules installed; the first scene is not
    // loaded yet. Add modules or sources to the engine here.
    virtual void WindowOpened(Engine& /*engine*/, SDL_Window* /*window*/) {}
    // Each SDL event, before the loop's own handling (which never swallows an event).
    virtual void HandleEvent(const SDL_Event& /*event*/) {}
    // Once per frame, after the frame's events and before the engine's frame.
    virtual void BeginFrame() {}
    // The engine is about to be destroyed; the window still exists.
    virtual void WindowClosing() {}
};

// Lists a sink for the process's window runs. The sink must outlive them (a static object does).
struct WindowEventSinkRegistration {
    explicit WindowEventSinkRegistration(WindowEventSink& sink);
};
const std::vector<WindowEventSink*>& WindowEventSinks();

// The name the desktop knows the game by: its menu entry is <kDesktopAppId>.desktop.
inline constexpr const char* kDesktopAppId = "org.streetbound.Streetbound";

struct WindowOptions {
    std::string title = "Streetbound";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool hidden = false;  // benchmarks draw without showing anything
    std::string iconFile;  // a PNG; none: the desktop's generic icon
};

// The SDL window and its GL context. One at a time.
class GlWindow {
public:
    GlWindow();
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // False with `error` set when there is no display or no OpenGL 3.3 core context.
    bool Open(const WindowOptions& options, std::string& error);
    SDL_Window* sdlWindow() const;
    // The size of the picture in pixels (differs from the window size on high-density screens).
    void DrawableSize(int& width, int& height) const;
    void SetFullscreen(bool fullscreen);
    bool isFullscreen() const;
    void SwapBuffers();
    // Blocks until every drawing command sent so far is done (for timing).
    void WaitForDrawing();
    // Saves what was drawn into the back buffer (call before SwapBuffers) as a PNG.
    bool SaveScreenshot(const std::string& path, std::string& error) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Plays the game in a window until it is closed (or for --frames frames, then saves --screenshot).
// Returns the process exit status: kNoWindowStatus when no window could be opened (no display, no
// OpenGL 3.3), before anything of the game ran.
inline constexpr int kNoWindowStatus = 69;
int RunWindow(const CommandLine& commandLine);

}  // namespace sb
