// project.json: the layer names and the start scene, read as the engine reads them when it starts.
#include <filesystem>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/Assets.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& assets = sbfuzz::ScratchAssets();
    sbfuzz::WriteFile(assets + "/project.json", sbfuzz::Bytes(data, size));
    sb::Layers::ResetToDefaults();
    sb::AssetDatabase db(assets);
    std::vector<sb::LoadIssue> issues;
    db.LoadProjectSettings(issues);
    sbfuzz::RequireNamedProblems(issues.empty(), issues, "project.json");
    // The start scene is loaded next. Any name but a shipped scene's must be refused, never read from
    // outside the scenes folder; the shipped ones load in the scene target, so are not built here.
    std::error_code ec;
    if (std::filesystem::exists(assets + "/scenes/" + db.startScene() + ".json", ec)) return 0;
    std::vector<std::unique_ptr<sb::GameObject>> roots;
    std::vector<sb::LoadIssue> sceneIssues;
    bool isBuilt = db.BuildScene(db.startScene(), roots, sceneIssues);
    sbfuzz::RequireNamedProblems(isBuilt, sceneIssues, "the start scene");
    if (isBuilt) sbfuzz::Fault("a start scene \"" + db.startScene() + "\" that is not in the scenes folder was built");
    return 0;
}
