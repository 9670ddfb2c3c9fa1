// streetbound: plays the game in a window, or runs it headless, or checks its assets.
#include <iostream>

#include "app/CommandLine.h"
#include "app/Run.h"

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
        // The window arrives with the frontend; until then a plain run plays the scene headless.
        std::cerr << "streetbound: no window yet; running the scene headless\n";
        if (cl->frames < 0) cl->frames = 600;
    }
    return sb::RunHeadless(*cl, std::cout, std::cerr);
}
