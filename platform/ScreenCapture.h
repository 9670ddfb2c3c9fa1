// Pictures of the game's view saved as PNG files (the selfie). Game code asks; the window's renderer
// takes the picture while it draws the frame, after the cameras and before the UI goes over them, and
// writes the file; the answer comes when that frame has ended. A run without a window (headless) has no
// picture to take: it refuses at once.
#pragma once

#include <functional>
#include <string>

namespace sb {

struct ScreenCaptureResult {
    bool isSaved = false;
    std::string path;   // the file asked for
    std::string error;  // why nothing was saved (empty when saved)
};

class ScreenCapture {
public:
    using Done = std::function<void(const ScreenCaptureResult&)>;
    // Saves the current framebuffer to `path` as a PNG; false with `error` when it cannot.
    using Writer = std::function<bool(const std::string& path, std::string& error)>;

    // A window draws this run, so pictures can be taken.
    static bool isAvailable();

    // Saves the view of the frame being drawn (the next one, when asked after this frame's drawing)
    // as a PNG at `path`, making its folder when missing. `done` is called once, on the main thread:
    // after that frame ends, or before Request returns when no picture can be taken. Keep what it
    // captures safe with Ref handles.
    static void Request(std::string path, Done done);

    // ---- For the window ----
    // Set while a renderer draws frames. Going unavailable drops what waits, without answers: the
    // run is ending.
    static void SetAvailable(bool available);
    static bool HasPending();
    // Writes every waiting picture with `write` (the renderer, once the cameras have drawn) and keeps
    // the answers for DeliverResults.
    static void TakePending(const Writer& write);
    // Answers every picture taken so far. The window calls it after each frame.
    static void DeliverResults();
};

}  // namespace sb
