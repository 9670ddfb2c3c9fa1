// streetbound: plays the game in a window, or runs it headless, or checks its assets.
#include <iostream>

#include "app/CommandLine.h"
#include "app/Run.h"
#ifdef SB_HAS_WINDOW
#include "frontend/SdlInput.h"
#include "frontend/Window.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = sb::ParseCommandLine(args, error);
    if (!cl) {
        std::cerr << "streetbound: " << error << "\n" << sb::UsageText();
        return 64;
    }
    if (cl->help) {
        std::cout << sb::UsageText();
        return 0;
    }
    if (cl->checkAssets) return sb::CheckAssets(*cl, std::cout, std::cerr);
    if (!cl->headless) {
#ifdef SB_HAS_WINDOW
        sb::SetMouseAsTouch(cl->mouseAsTouch);
        int status = sb::RunWindow(*cl);
        // A picture or a recording was asked for: without a window there is none to give.
        if (status != sb::kNoWindowStatus || !cl->screenshot.empty() || !cl->record.empty()) return status;
        std::cerr << "streetbound: no window; running the scene headless\n";
#else
        std::cerr << "streetbound: built without a window; running the scene headless\n";
#endif
        if (cl->frames < 0 && cl->script.empty()) cl->frames = 600;  // a script runs to its own end
    }
    return sb::RunHeadless(*cl, std::cout, std::cerr);
}
