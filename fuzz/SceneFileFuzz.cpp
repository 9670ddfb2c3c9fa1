// A scene file: written as scenes/FuzzInput.json beside the shipped scenes and templates it may use,
// and built as the game builds a scene before handing it to the engine.
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/Assets.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& assets = sbfuzz::ScratchAssets();
    sbfuzz::WriteFile(assets + "/scenes/FuzzInput.json", sbfuzz::Bytes(data, size));
    sb::Layers::ResetToDefaults();
    sb::AssetDatabase db(assets);
    std::vector<sb::LoadIssue> projectIssues;
    db.LoadProjectSettings(projectIssues);
    if (!projectIssues.empty()) sbfuzz::Fault("the shipped project.json: " + projectIssues.front().ToString());
    std::vector<std::unique_ptr<sb::GameObject>> roots;
    std::vector<sb::LoadIssue> issues;
    bool isBuilt = db.BuildScene("FuzzInput", roots, issues);
    sbfuzz::RequireNamedProblems(isBuilt, issues, "the scene");
    return 0;
}
