#include "frontend/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include "app/Run.h"
#include "frontend/GlRenderer.h"
#include "frontend/SdlInput.h"
#include "frontend/WindowMemory.h"
#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Registry.h"
#include "platform/Scenario.h"
#include "platform/ScreenCapture.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_image.h>  // its implementation is in GlRenderer.cpp

namespace sb {

// ---- Sinks ----

namespace {
std::vector<WindowEventSink*>& SinkList() {
    static std::vector<WindowEventSink*> sinks;
    return sinks;
}
}  // namespace

WindowEventSinkRegistration::WindowEventSinkRegistration(WindowEventSink& sink) { SinkList().push_back(&sink); }
const std::vector<WindowEventSink*>& WindowEventSinks() { return SinkList(); }

// ---- GlWindow ----

struct GlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool isSdlStarted = false;
    int windowedWidth = 0, windowedHeight = 0;  // the size to come back to from full screen
};

GlWindow::GlWindow() : _impl(std::make_unique<Impl>()) {}

GlWindow::~GlWindow() {
    if (_impl->context) SDL_GL_DeleteContext(_impl->context);
    if (_impl->window) SDL_DestroyWindow(_impl->window);
    if (_impl->isSdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// The window's icon in the task bar and the window switcher; without it the desktop shows a generic one.
void SetWindowIcon(SDL_Window* window, const std::string& file) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!pixels) return;
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    stbi_image_free(pixels);
}

}  // namespace

bool GlWindow::Open(const WindowOptions& o, std::string& error) {
    // The desktop matches the window to its menu entry by this name (the .desktop file's); a value
    // already in the environment wins.
    ::setenv("SDL_VIDEO_X11_WMCLASS", kDesktopAppId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopAppId, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, o.title.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display for a window (") + SDL_GetError() + ")";
        return false;
    }
    _impl->isSdlStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the UI's masks
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    _impl->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    _impl->windowedWidth = o.width;
    _impl->windowedHeight = o.height;
    if (!_impl->window) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    if (!o.iconFile.empty()) SetWindowIcon(_impl->window, o.iconFile);
    _impl->context = SDL_GL_CreateContext(_impl->window);
    if (!_impl->context) {
        error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + "); try LIBGL_ALWAYS_SOFTWARE=1";
        return false;
    }
    SDL_GL_MakeCurrent(_impl->window, _impl->context);
    if (epoxy_gl_version() < 33) {
        error = "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10) +
                " is too old; 3.3 is needed (try LIBGL_ALWAYS_SOFTWARE=1)";
        return false;
    }
    // Vsync when the driver has it; the loop paces itself to the target frame rate either way.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    return true;
}

SDL_Window* GlWindow::sdlWindow() const { return _impl->window; }

void GlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(_impl->window, &width, &height); }

void GlWindow::SetFullscreen(bool fullscreen) {
    if (fullscreen == isFullscreen()) return;
    if (fullscreen) SDL_GetWindowSize(_impl->window, &_impl->windowedWidth, &_impl->windowedHeight);
    SDL_SetWindowFullscreen(_impl->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back at the windowed size, also where the desktop would leave the window as large as the screen
    // (without a window manager, or when the game started full screen).
    if (!fullscreen) SDL_SetWindowSize(_impl->window, _impl->windowedWidth, _impl->windowedHeight);
}

bool GlWindow::isFullscreen() const { return (SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void GlWindow::SwapBuffers() { SDL_GL_SwapWindow(_impl->window); }

void GlWindow::WaitForDrawing() { glFinish(); }

bool GlWindow::SaveScreenshot(const std::string& path, std::string& error) const {
    int w = 0, h = 0;
    DrawableSize(w, h);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows go up from the bottom; a PNG's go down from the top.
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 3] = 255;
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// ---- The frame loop ----

namespace {

void ApplyDrawableSize(const GlWindow& window) {
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    Screen::SetSize(w, h);
    if (UISystem* ui = UISystem::Find()) ui->SetScreenSize({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

std::string ScreenshotName() {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return std::string("streetbound-") + stamp + ".png";
}

}  // namespace

int RunWindow(const CommandLine& c) {
    Log::SetVerbose(c.verbose);
    if (!c.screenshot.empty() && (c.frames == 0 || (c.frames < 0 && c.script.empty()))) {
        // Otherwise the run would go on until the window closes (or draw nothing) and save nothing.
        std::cerr << "streetbound: --screenshot needs --frames N with N >= 1, or a --script (the frame to save)\n";
        return 64;
    }
    // Before the window, which opens as it was when the game last closed.
    Prefs::Open(c.dataDir.empty() ? Prefs::DefaultDataDir() : c.dataDir);
    struct CloseStore {
        ~CloseStore() { Prefs::Close(); }
    } closeStore;
    std::string assetsDir = FindAssetsDir(c);
    GlWindow window;
    std::string error;
    WindowOptions options;
    WindowMemory remembered = WindowMemory::Load();
    options.width = c.width > 0 ? c.width : remembered.width;
    options.height = c.height > 0 ? c.height : remembered.height;
    options.fullscreen = c.fullscreen || (c.width <= 0 && remembered.isFullscreen);
    options.iconFile = assetsDir + "/icons/streetbound.png";
    if (!window.Open(options, error)) {
        std::cerr << "streetbound: " << error << "\n";
        return kNoWindowStatus;
    }

    RegisterAllTypes();
    Engine engine({assetsDir, ScenarioRunSeed(c)});
    InstallPlatformModules(engine, {.headless = false});
    auto* renderer = engine.AddModule(std::make_unique<GlRenderer>(assetsDir));
    renderer->SetDebugViewOn(c.debugView);
    if (!renderer->Initialise(error)) {
        std::cerr << "streetbound: " << error << "\n";
        return 70;
    }
    ApplyDrawableSize(window);
    for (WindowEventSink* s : WindowEventSinks()) s->WindowOpened(engine, window.sdlWindow());
    struct NotifyClosing {
        ~NotifyClosing() {
            for (WindowEventSink* s : WindowEventSinks()) s->WindowClosing();
        }
    } notifyClosing;

    // A script plays over the real input. It is installed before the scene loads, so the trace has
    // that load, and it steps the fixed frame time, so its trace is the headless run's trace.
    ScenarioPlayer* scenario = nullptr;
    if (!c.script.empty() || !c.trace.empty()) {
        scenario = InstallScenario(engine, {c.script, c.trace}, error);
        if (!scenario) {
            std::cerr << "streetbound: " << error << "\n";
            return 2;
        }
    }

    std::string scene = ScenarioRunScene(c, scenario, engine);
    // Records what the window's devices queue, and the script's entries, from the first frame on.
    ScenarioRecorder* recorder = nullptr;
    if (!c.record.empty()) {
        if (!ScenarioRecorder::CanWrite(c.record, error)) {
            std::cerr << "streetbound: " << error << "\n";
            return 2;
        }
        recorder = engine.AddModule(std::make_unique<ScenarioRecorder>(c.record, scene, ScenarioRunSeed(c)));
        if (scenario) scenario->CopyEntriesTo(*recorder);
        if (SdlInput* input = CurrentSdlInput()) input->SetRecorder(recorder);
    }
    if (!engine.LoadSceneNow(scene).empty()) {
        std::cerr << "streetbound: cannot run scene \"" << scene << "\"\n";
        return 2;
    }

    // After the load, which is not a frame.
    if (c.profile) engine.SetProfiling(true);

    // Play goes on after a script ends (the player takes over), unless there is a picture to take:
    // then the script's last frame is the one to save, and the run ends with it.
    const int64_t lastFrame = c.frames >= 0 ? c.frames : (scenario && !c.screenshot.empty() ? scenario->lastFrame() : -1);
    if (!c.screenshot.empty() && lastFrame < 1) {
        std::cerr << "streetbound: the script ends before its first frame, so there is nothing for --screenshot to save; give --frames N\n";
        return 64;
    }

    // A run for a screenshot steps a fixed frame time, so the picture does not depend on the machine.
    const bool isFixedStep = c.frames >= 0 || !c.script.empty();
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool isRunning = true, isMinimised = false, isUnfocused = false, isScreenshotWanted = false;
    int64_t framesDone = 0;
    while (isRunning && (lastFrame < 0 || framesDone < lastFrame)) {
        SDL_Event e;
        // While minimised or unfocused the game is paused: wait for events instead of spinning.
        bool hasEvent = isMinimised || isUnfocused ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
        while (hasEvent) {
            for (WindowEventSink* s : WindowEventSinks()) s->HandleEvent(e);
            if (e.type == SDL_QUIT) {
                isRunning = false;
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED: isMinimised = true; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN: isMinimised = false; break;
                    // Another window has the keyboard. A run with --frames or --script plays on, so
                    // what it shows and records does not depend on where the desktop's focus is.
                    case SDL_WINDOWEVENT_FOCUS_LOST: isUnfocused = !isFixedStep; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: isUnfocused = false; break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: ApplyDrawableSize(window); break;
                    default: break;
                }
            } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_F3) renderer->SetDebugViewOn(!renderer->isDebugViewOn());
                if (e.key.keysym.sym == SDLK_F12) isScreenshotWanted = true;
                if (e.key.keysym.sym == SDLK_F11) {
                    window.SetFullscreen(!window.isFullscreen());
                    ApplyDrawableSize(window);
                }
            }
            hasEvent = SDL_PollEvent(&e) != 0;
        }
        if (!isRunning) break;
        // Away (minimised or unfocused), the game is paused: OnApplicationPause, and no game time
        // passes. A minimised window runs no frames; an unfocused one is still drawn, in frames of
        // no time, so it shows the game as it was left.
        const bool isAway = isMinimised || isUnfocused;
        if (isAway != engine.isApplicationPaused()) {
            engine.SetApplicationPaused(isAway);
            if (!isAway) last = Clock::now();  // the time away is not a frame
        }
        if (isMinimised) continue;

        auto now = Clock::now();
        float dt = isUnfocused ? 0.0f : isFixedStep ? c.dt : std::chrono::duration<float>(now - last).count();
        // A recording played in a window steps its own frame times.
        if (scenario && !isUnfocused) dt = scenario->PrepareNextFrame(dt, false);
        last = now;
        for (WindowEventSink* s : WindowEventSinks()) s->BeginFrame();
        engine.Tick(dt);  // draws in the engine's Render step
        ++framesDone;
        ScreenCapture::DeliverResults();  // pictures the game asked for in this frame

        bool isLast = lastFrame >= 0 && framesDone >= lastFrame;
        if (isLast && !c.screenshot.empty()) {
            if (!window.SaveScreenshot(c.screenshot, error)) {
                std::cerr << "streetbound: " << error << "\n";
                return 1;
            }
        }
        if (isScreenshotWanted) {
            isScreenshotWanted = false;
            std::string name = ScreenshotName();
            if (window.SaveScreenshot(name, error)) std::cerr << "streetbound: saved " << name << "\n";
            else std::cerr << "streetbound: " << error << "\n";
        }
        window.SwapBuffers();

        int target = Time::TargetFrameRate();
        if (!isFixedStep && target > 0) {
            auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
            if (Clock::now() < frameEnd) std::this_thread::sleep_until(frameEnd);
        }
    }

    int status = 0;
    // Before anything else can fail: the session played so far is the point of a recording.
    if (recorder && !recorder->Finish(error)) {
        std::cerr << "streetbound: " << error << "\n";
        status = 1;
    }
    if (scenario) {
        scenario->Finish();
        if (scenario->errorCount() > 0) {
            std::cerr << "streetbound: the script met " << scenario->errorCount() << " problem(s); see the trace\n";
            status = 4;
        }
    }
    if (c.profile) PrintProfile(engine, c, std::cout, std::cerr);
    if (c.inspect.empty()) return status;
    Json result = Json::object();
    for (const auto& spec : c.inspect) {
        std::string inspectError;
        Json v = InspectField(spec, inspectError);
        if (!inspectError.empty()) {
            std::cerr << "streetbound: --inspect " << spec << ": " << inspectError << "\n";
            status = 3;
        }
        result[spec] = v;
    }
    std::cout << result.dump() << "\n";
    return status;
}

}  // namespace sb
