// Every shipped asset loads, with every type of the game registered. (Test fixtures may use types
// that only their tests register; their own tests load them.)
#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Assets.h"
#include "platform/Registry.h"

TEST(AssetCheck, TheShippedAssetsAreClean) {
    sb::RegisterAllTypes();
    sb::AssetDatabase db(SB_SOURCE_DIR "/assets");
    for (auto& i : db.CheckAll()) ADD_FAILURE() << i.ToString();
}
