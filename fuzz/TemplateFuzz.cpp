// A template file: written as templates/FuzzInput.json beside the shipped templates it may nest, and
// loaded as a scene's "template" key loads it.
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/Assets.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& assets = sbfuzz::ScratchAssets();
    sbfuzz::WriteFile(assets + "/templates/FuzzInput.json", sbfuzz::Bytes(data, size));
    sb::Layers::ResetToDefaults();
    sb::AssetDatabase db(assets);
    std::vector<sb::LoadIssue> projectIssues;
    db.LoadProjectSettings(projectIssues);
    std::vector<sb::LoadIssue> issues;
    sb::GameObject* root = db.LoadTemplate("templates/FuzzInput.json", issues);
    sbfuzz::RequireNamedProblems(root != nullptr, issues, "the template");
    return 0;
}
