// The asset database: scenes, templates and data assets read from JSON files under one folder.
//
// File kinds, told apart by their "kind" key:
//   {"kind": "scene", "objects": [OBJECT, ...]}
//   {"kind": "template", "root": OBJECT}
//   {"kind": "asset", "type": "WeaponObject", FIELD: VALUE, ...}
//   {"kind": "project", "startScene": NAME, "layers": {"8": "Ground", ...}}   (assets/project.json)
// OBJECT = {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees), "scale",
//           "components": [{"type": NAME, "enabled": bool, FIELD: VALUE, ...}], "children": [OBJECT],
//           "template": PATH (this object is a copy of that template, with the keys above applied over it),
//           "comment": TEXT (ignored; objects, components and data assets may say why a value was chosen)}
// Everything in a file is checked before anything of it runs; problems name the file, the object path
// and the field. Paths are relative to the assets folder and may not leave it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace sb {

class GameObject;
class DataAsset;
class LoadContext;
struct LoadIssue;

class AssetDatabase {
public:
    explicit AssetDatabase(std::string root);
    ~AssetDatabase();

    const std::string& root() const { return _root; }
    // The full path of an asset, or "" if the relative path is absolute or climbs out of the folder.
    std::string Resolve(std::string_view relativePath) const;

    // Loaded once and kept for the run; nullptr (and problems added to `issues`) on failure.
    GameObject* LoadTemplate(std::string_view path, std::vector<LoadIssue>& issues);
    DataAsset* LoadData(std::string_view path, std::vector<LoadIssue>& issues);
    template <class T>
    T* Load(std::string_view path, std::vector<LoadIssue>& issues) { return dynamic_cast<T*>(LoadData(path, issues)); }
    // Parsed JSON of any file under the folder, cached.
    const nlohmann::json* ReadJson(std::string_view path, std::vector<LoadIssue>& issues);

    // Builds a scene's objects as detached templates; the caller adopts them into the engine.
    // Returns false (objects deleted, problems in `issues`) on any problem.
    bool BuildScene(std::string_view sceneName, std::vector<std::unique_ptr<GameObject>>& roots, std::vector<LoadIssue>& issues);

    // Checks every .json file under the folder, as the game would load it.
    std::vector<LoadIssue> CheckAll();

    // Reads assets/project.json (layer names, the start scene) if it exists.
    void LoadProjectSettings(std::vector<LoadIssue>& issues);
    // The scene a run starts in when none is named ("startScene" in project.json).
    const std::string& startScene() const { return _startScene; }

private:
    // The loads themselves; the public calls above turn whatever they throw into problems.
    GameObject* BuildTemplate(const std::string& key, std::vector<LoadIssue>& issues);
    DataAsset* BuildData(const std::string& key, std::vector<LoadIssue>& issues);
    bool BuildSceneObjects(std::string_view sceneName, const std::string& file, std::vector<std::unique_ptr<GameObject>>& roots,
                           std::vector<LoadIssue>& issues);
    void ReadProjectSettings(std::vector<LoadIssue>& issues);
    // A detached object and its children.
    std::unique_ptr<GameObject> BuildObject(const nlohmann::json& j, LoadContext& ctx, const std::string& parentPath);
    void ApplyComponent(GameObject& g, const nlohmann::json& j, LoadContext& ctx);

    std::string _root;
    std::string _startScene = "GameScene";
    std::unordered_map<std::string, std::unique_ptr<nlohmann::json>> _json;
    std::unordered_map<std::string, std::unique_ptr<GameObject>> _templates;
    std::unordered_map<std::string, std::unique_ptr<DataAsset>> _data;
    std::vector<std::string> _loading;  // files being loaded, to catch cycles
};

}  // namespace sb
