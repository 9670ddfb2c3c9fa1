// Pictures of the game's frame saved as PNG files (the selfie). Game code asks; the window's renderer
// takes the picture while it draws the frame and writes the file, and the answer comes when that frame
// has ended. A run without a window (headless) has no picture to take: it refuses at once.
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

    // Saves the picture of the frame being drawn (the next one, when asked after this frame's
    // drawing) as a PNG at `path`, making its folder when missing. With `includeUi` false the picture
    // is the cameras' view before the UI is drawn over it. `done` is called once, on the main thread:
    // after that frame ends, or before Request returns when no picture can be taken. It holds no
    // engine lock; keep what it captures safe with Ref handles.
    static void Request(std::string path, bool includeUi, Done done);

    // ---- For the window ----
    // Set while a renderer draws frames. Going unavailable drops what waits, without answers: the
    // run is ending.
    static void SetAvailable(bool available);
    static bool HasPending(bool includeUi);
    // Writes every waiting picture of that kind with `write` (the renderer, at the point of its
    // drawing the kind asks for) and keeps the answers for DeliverResults.
    static void TakePending(bool includeUi, const Writer& write);
    // Answers every picture taken so far. The window calls it after each frame.
    static void DeliverResults();
};

}  // namespace sb
