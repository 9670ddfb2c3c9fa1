// Every shipped asset loads, with every type of the game registered. (Test fixtures may use types
// that only their tests register; their own tests load them.)
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Assets.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

TEST(AssetCheck, TheShippedAssetsAreClean) {
    sb::RegisterAllTypes();
    sb::AssetDatabase db(SB_SOURCE_DIR "/assets");
    for (auto& i : db.CheckAll()) ADD_FAILURE() << i.ToString();
}

// A number too large for a double used to escape the loader as an exception and end the game.
TEST(AssetCheck, ANumberTooLargeToReadIsAProblemOfItsFileInTheCheckAndInPlay) {
    fs::path dir = fs::temp_directory_path() / ("sb-big-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/Big.json") << "{\"kind\": \"scene\", \"objects\": [\n  {\"name\": \"A\", \"big\": 1e999}]}";
    sb::CommandLine c;
    c.assetsDir = dir.string();
    c.dataDir = (dir / "data").string();
    std::ostringstream out, err;
    EXPECT_EQ(sb::CheckAssets(c, out, err), 1);
    EXPECT_NE(err.str().find("scenes/Big.json: at line 2, column 24: the number 1e999 is too large"), std::string::npos) << err.str();

    c.headless = true;
    c.frames = 1;
    c.scene = "Big";
    std::ostringstream playOut, playErr;
    EXPECT_EQ(sb::RunHeadless(c, playOut, playErr), 2);
    EXPECT_NE(playErr.str().find("cannot run scene \"Big\""), std::string::npos) << playErr.str();
    fs::remove_all(dir);
}
