/*
 * Queues picture requests and answers them in two later steps. A request waits in `pending` until
 * TakePending passes it to the writer, then its callback waits in `answered` until DeliverResults
 * runs it. Both lists live in one static state without a lock, so the calls belong on one thread.
 */
#include "platform/ScreenCapture.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace sb {

namespace {

struct CaptureRequest {
    std::string path;
    ScreenCapture::Done done;
};

struct CaptureState {
    bool isAvailable = false;
    std::vector<CaptureRequest> pending;
    std::vector<std::pair<ScreenCapture::Done, ScreenCaptureResult>> answered;
};

CaptureState& State() {
    static CaptureState s;
    return s;
}

}  // namespace

bool ScreenCapture::isAvailable() { return State().isAvailable; }

void ScreenCapture::Request(std::string path, Done done) {
    CaptureState& s = State();
    if (!s.isAvailable) {
        if (done) done({false, std::move(path), "this run has no window to take a picture of"});
        return;
    }
    s.pending.push_back({std::move(path), std::move(done)});
}

void ScreenCapture::SetAvailable(bool available) {
    CaptureState& s = State();
    s.isAvailable = available;
    if (!available) {
        s.pending.clear();
        s.answered.clear();
    }
}

bool ScreenCapture::HasPending() { return !State().pending.empty(); }

void ScreenCapture::TakePending(const Writer& write) {
    CaptureState& s = State();
    // `write` must not call Request: a push into `pending` would invalidate this loop.
    for (CaptureRequest& r : s.pending) {
        ScreenCaptureResult result{false, r.path, ""};
        std::filesystem::path folder = std::filesystem::path(r.path).parent_path();
        std::error_code ec;
        // A bare file name such as "a.png" has an empty parent path, so there is no folder to make
        // and `ec` stays clear.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) result.error = "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
        else result.isSaved = write(r.path, result.error);
        s.answered.emplace_back(std::move(r.done), std::move(result));
    }
    s.pending.clear();
}

void ScreenCapture::DeliverResults() {
    // Answers may ask for more pictures; those wait for the next frame.
    auto answered = std::exchange(State().answered, {});
    for (auto& [done, result] : answered)
        if (done) done(result);
}

}  // namespace sb
