// A data asset of any registered kind (item definitions, inventories, sound recipes, animation
// controllers and clips, meshes, materials): written as data/FuzzInput.json and loaded as the game
// loads one, its own checks (a sound's synthesis, a controller's states) included.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/Assets.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& assets = sbfuzz::ScratchAssets();
    sbfuzz::WriteFile(assets + "/data/FuzzInput.json", sbfuzz::Bytes(data, size));
    sb::Layers::ResetToDefaults();
    sb::AssetDatabase db(assets);
    std::vector<sb::LoadIssue> issues;
    sb::DataAsset* asset = db.LoadData("data/FuzzInput.json", issues);
    sbfuzz::RequireNamedProblems(asset != nullptr, issues, "the data asset");
    return 0;
}
