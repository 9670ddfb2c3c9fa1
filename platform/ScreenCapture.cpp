#include "platform/ScreenCapture.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace sb {

namespace {

struct CaptureRequest {
    std::string path;
    bool includeUi = false;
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

void ScreenCapture::Request(std::string path, bool includeUi, Done done) {
    CaptureState& s = State();
    if (!s.isAvailable) {
        if (done) done({false, std::move(path), "this run has no window to take a picture of"});
        return;
    }
    s.pending.push_back({std::move(path), includeUi, std::move(done)});
}

void ScreenCapture::SetAvailable(bool available) {
    CaptureState& s = State();
    s.isAvailable = available;
    if (!available) {
        s.pending.clear();
        s.answered.clear();
    }
}

bool ScreenCapture::HasPending(bool includeUi) {
    for (const CaptureRequest& r : State().pending)
        if (r.includeUi == includeUi) return true;
    return false;
}

void ScreenCapture::TakePending(bool includeUi, const Writer& write) {
    CaptureState& s = State();
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        if (it->includeUi != includeUi) {
            ++it;
            continue;
        }
        ScreenCaptureResult result{false, it->path, ""};
        std::filesystem::path folder = std::filesystem::path(it->path).parent_path();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) result.error = "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
        else result.isSaved = write(it->path, result.error);
        s.answered.emplace_back(std::move(it->done), std::move(result));
        it = s.pending.erase(it);
    }
}

void ScreenCapture::DeliverResults() {
    // Answers may ask for more pictures; those wait for the next frame.
    auto answered = std::exchange(State().answered, {});
    for (auto& [done, result] : answered)
        if (done) done(result);
}

}  // namespace sb
