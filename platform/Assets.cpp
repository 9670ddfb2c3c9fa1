/*
 * Turns the JSON files under one root folder into object trees, data assets and project settings,
 * and reports what is wrong as entries in a caller's issue list. The public loads reduce a path to
 * a normalised key and run a Build or Read method inside Guarded, which turns exceptions into
 * issues. Parsed JSON, finished templates and data assets are cached by that key, while scenes are
 * built anew on each call. Builders carry on past most problems in objects and decide success at
 * the end by whether the issue list has grown. Project settings have to be read before files that
 * use layer names, because ReadLayer looks those names up.
 */
#include "platform/Assets.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Registry.h"
#include "platform/SceneInternal.h"

namespace sb {

namespace fs = std::filesystem;

namespace {
// Removes a file from the in-progress list when the load of it ends, however it ends.
struct LoadingGuard {
    // Loads nest, so the last entry belongs to the innermost load still running. Declaring the
    // guard directly after the push keeps pushes and pops paired, and the list must outlive the
    // guard.
    std::vector<std::string>& list;
    ~LoadingGuard() { list.pop_back(); }
};

// Leaves the layer as it was when the value is bad. BuildObject ignores the returned bool, because
// the error added to the context is what makes the load fail.
bool ReadLayer(const Json& j, int& layer, LoadContext& ctx) {
    if (j.is_number()) {
        int l = -1;
        std::string problem;
        // The detail in the problem string is dropped: a fraction, a negative number and one past
        // the last layer all get the same message.
        if (!JsonToInteger(j, l, problem) || l < 0 || l >= Layers::kCount) {
            ctx.Error("layer " + j.dump() + " is not a layer number 0..31");
            return false;
        }
        layer = l;
        return true;
    }
    if (j.is_string()) {
        int l = Layers::NameToLayer(j.get<std::string>());
        if (l < 0) {
            ctx.Error("unknown layer \"" + j.get<std::string>() + "\" (names come from project.json)");
            return false;
        }
        layer = l;
        return true;
    }
    ctx.Error("expected a layer name or number, found " + std::string(JsonTypeName(j)));
    return false;
}
}  // namespace

AssetDatabase::AssetDatabase(std::string root) : _root(std::move(root)) {}

AssetDatabase::~AssetDatabase() = default;

// Works on the text of the path alone, so the file need not exist. "a/../b.json" becomes "b.json"
// and is accepted, while "a/../../b.json" becomes "../b.json" and gives an empty result.
std::string AssetDatabase::Resolve(std::string_view relativePath) const {
    fs::path rel = fs::path(std::string(relativePath)).lexically_normal();
    // A Windows path such as "C:x.json" has a root name without being absolute, so both tests are
    // needed.
    if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return {};
    auto first = rel.begin();
    // Normalising moves any ".." that cannot be cancelled to the front, so looking at the first
    // part is enough.
    if (first != rel.end() && *first == "..") return {};
    return (fs::path(_root) / rel).string();
}

// The returned pointer stays good when the cache grows, because the map holds unique_ptrs and
// rehashing does not move the documents. Failures are not cached, so asking again reads the file
// again and reports the problem again.
const Json* AssetDatabase::ReadJson(std::string_view path, std::vector<LoadIssue>& issues) {
    // Different spellings must share one entry: "data/./a.json" and "data/a.json" both give
    // "data/a.json".
    std::string key = fs::path(std::string(path)).lexically_normal().generic_string();
    if (auto it = _json.find(key); it != _json.end()) return it->second.get();
    std::string full = Resolve(path);
    if (full.empty()) {
        issues.push_back({std::string(path), "", "", "asset paths are relative to the assets folder and stay inside it"});
        return nullptr;
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        issues.push_back({std::string(path), "", "", "cannot read " + full});
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = std::make_unique<Json>();
    std::string problem;
    if (!ParseJsonText(text.str(), *parsed, problem)) {
        issues.push_back({std::string(path), "", "", problem});
        return nullptr;
    }
    // Callers look up string keys straight away, which works on objects only.
    if (!parsed->is_object()) {
        issues.push_back({std::string(path), "", "", "the file must hold a JSON object"});
        return nullptr;
    }
    return _json.emplace(key, std::move(parsed)).first->second.get();
}

namespace {
// Anything a file's load throws (a codec's or an asset's own check gone wrong, memory running out)
// becomes a problem of that file instead of ending the game.
template <class Load>
auto Guarded(std::string_view file, std::vector<LoadIssue>& issues, Load&& load) -> decltype(load()) {
    try {
        return load();
    } catch (const std::exception& e) {
        issues.push_back({std::string(file), "", "", std::string("cannot be loaded: ") + e.what()});
        // The value-initialised result is nullptr for the pointer loads and false for a scene, so
        // callers see an exception as an ordinary failure. Exceptions not derived from
        // std::exception pass through.
        if constexpr (!std::is_void_v<decltype(load())>) return {};
    }
}

// The order of the tests matters: indexing a const document by a missing key is not allowed, and
// get<std::string>() throws on a value of another type.
bool CheckKind(const Json& j, std::string_view kind, std::string_view path, std::vector<LoadIssue>& issues) {
    if (!j.contains("kind") || !j["kind"].is_string() || j["kind"].get<std::string>() != kind) {
        issues.push_back({std::string(path), "", "kind", "expected \"kind\": \"" + std::string(kind) + "\""});
        return false;
    }
    return true;
}
}  // namespace

GameObject* AssetDatabase::LoadTemplate(std::string_view path, std::vector<LoadIssue>& issues) {
    std::string key = fs::path(std::string(path)).lexically_normal().generic_string();
    return Guarded(key, issues, [&] { return BuildTemplate(key, issues); });
}

// Looks in the cache first, then for a cycle. If A is loading B and B asks for A, _loading holds A
// and B, so the second request for A is reported instead of recursing without end.
GameObject* AssetDatabase::BuildTemplate(const std::string& key, std::vector<LoadIssue>& issues) {
    if (auto it = _templates.find(key); it != _templates.end()) return it->second.get();
    if (std::find(_loading.begin(), _loading.end(), key) != _loading.end()) {
        issues.push_back({key, "", "", "the template contains itself"});
        return nullptr;
    }
    const Json* j = ReadJson(key, issues);
    if (!j || !CheckKind(*j, "template", key, issues)) return nullptr;
    if (!j->contains("root") || !(*j)["root"].is_object()) {
        issues.push_back({key, "", "root", "a template needs a \"root\" object"});
        return nullptr;
    }
    _loading.push_back(key);
    LoadingGuard guard{_loading};
    // The list may already hold problems from earlier files, so success means that it did not
    // grow, not that it is empty.
    size_t before = issues.size();
    LoadContext ctx(*this, key, issues);
    std::unique_ptr<GameObject> root = BuildObject((*j)["root"], ctx, "");
    // The deferred work runs once the whole tree exists and its root is known, and before the
    // count is compared, so problems found there also fail the template.
    ctx.templateRoot = root.get();
    ctx.RunDeferred();
    // A failed tree is deleted here and never cached, so a later request builds it afresh.
    if (issues.size() != before) return nullptr;
    return _templates.emplace(key, std::move(root)).first->second.get();
}

DataAsset* AssetDatabase::LoadData(std::string_view path, std::vector<LoadIssue>& issues) {
    std::string key = fs::path(std::string(path)).lexically_normal().generic_string();
    return Guarded(key, issues, [&] { return BuildData(key, issues); });
}

DataAsset* AssetDatabase::BuildData(const std::string& key, std::vector<LoadIssue>& issues) {
    // Present while loading too, so assets that refer to each other load.
    if (auto it = _data.find(key); it != _data.end()) return it->second.get();
    const Json* j = ReadJson(key, issues);
    if (!j || !CheckKind(*j, "asset", key, issues)) return nullptr;
    if (!j->contains("type") || !(*j)["type"].is_string()) {
        issues.push_back({key, "", "type", "a data asset needs a \"type\""});
        return nullptr;
    }
    std::string typeName = (*j)["type"];
    const TypeInfo* info = Registry::Get().Find(typeName);
    // The kind test stops a component's type name from being accepted here, although both kinds
    // live in the same registry.
    if (!info || info->kind != TypeInfo::Kind::Asset || !info->createAsset) {
        issues.push_back({key, "", "type", "unknown data asset type \"" + typeName + "\""});
        return nullptr;
    }
    size_t before = issues.size();
    std::unique_ptr<DataAsset> asset = info->createAsset();
    asset->assetPath = key;
    DataAsset* raw = asset.get();
    // This has to come before the fields are read. If A refers to B and B back to A, the inner
    // request finds this entry and gets a pointer to an A whose fields may not be filled yet.
    _data.emplace(key, std::move(asset));
    // Out again unless the whole load succeeds, also when something in it throws.
    struct Uncommitted {
        // Erasing the entry also deletes the asset. The context is declared after this guard and
        // so is destroyed before it, while the asset still exists.
        std::unordered_map<std::string, std::unique_ptr<DataAsset>>& data;
        const std::string& key;
        bool isCommitted = false;
        ~Uncommitted() {
            if (!isCommitted) data.erase(key);
        }
    } pending{_data, key};
    LoadContext ctx(*this, key, issues);
    info->ReadFields(raw, *j, ctx, {"kind", "type", "comment"});
    ctx.RunDeferred();
    // The hook sees the asset only when its fields were read without problems. It can report
    // problems of its own, as AudioClip does, which is why the count is compared once more below.
    if (issues.size() == before) raw->OnAfterLoad(ctx);
    if (issues.size() != before) return nullptr;
    pending.isCommitted = true;
    return raw;
}

// The caller gets all the roots or none. Clearing again after a failure also drops the objects
// already built when an exception cut the load short.
bool AssetDatabase::BuildScene(std::string_view sceneName, std::vector<std::unique_ptr<GameObject>>& roots, std::vector<LoadIssue>& issues) {
    roots.clear();
    std::string file = "scenes/" + std::string(sceneName) + ".json";
    bool isBuilt = Guarded(file, issues, [&] { return BuildSceneObjects(sceneName, file, roots, issues); });
    if (!isBuilt) roots.clear();
    return isBuilt;
}

bool AssetDatabase::BuildSceneObjects(std::string_view sceneName, const std::string& file, std::vector<std::unique_ptr<GameObject>>& roots,
                                      std::vector<LoadIssue>& issues) {
    // The name becomes part of a path, so separators and ".." are refused before anything is read.
    // The test is broad: "a..b" is refused too.
    if (sceneName.empty() || sceneName.find_first_of("/\\") != std::string_view::npos || sceneName.find("..") != std::string_view::npos) {
        issues.push_back({file, "", "", "a scene name is a plain file name"});
        return false;
    }
    const Json* j = ReadJson(file, issues);
    if (!j || !CheckKind(*j, "scene", file, issues)) return false;
    if (!j->contains("objects") || !(*j)["objects"].is_array()) {
        issues.push_back({file, "", "objects", "a scene needs an \"objects\" list"});
        return false;
    }
    size_t before = issues.size();
    LoadContext ctx(*this, file, issues);
    for (const Json& o : (*j)["objects"]) {
        roots.push_back(BuildObject(o, ctx, ""));
        // The context keeps plain pointers. They survive the growth of the vector, since only the
        // unique_ptrs move, and the deferred work below can count on the complete list of roots.
        ctx.roots.push_back(roots.back().get());
    }
    ctx.RunDeferred();
    return issues.size() == before;
}

// Starts from a template copy or a new object, then applies the simple keys, the components and
// the children. It never returns null: after a problem it carries on with what it has, so one load
// can report many mistakes, and the caller discards the tree when issues were added.
std::unique_ptr<GameObject> AssetDatabase::BuildObject(const Json& j, LoadContext& ctx, const std::string& parentPath) {
    if (!j.is_object()) {
        ctx.objectPath = parentPath;
        ctx.field = "";
        ctx.Error("expected an object, found " + std::string(JsonTypeName(j)));
        return std::make_unique<GameObject>("?", true);
    }
    std::string name = "GameObject";
    if (j.contains("name")) {
        if (j["name"].is_string()) name = j["name"].get<std::string>();
        else { ctx.objectPath = parentPath; ctx.field = "name"; ctx.Error("expected a string"); }
    }
    // A "Gun" under "Player" is reported as "Player/Gun".
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.objectPath = path;
    ctx.field = "";

    std::unique_ptr<GameObject> g;
    if (j.contains("template")) {
        ctx.field = "template";
        GameObject* source = j["template"].is_string() ? LoadTemplateFor(ctx, j["template"].get<std::string>()) : nullptr;
        if (!j["template"].is_string()) ctx.Error("expected a template path");
        // The template itself stays in the cache untouched; this object is a separate copy that
        // the keys below may change.
        if (source) g.reset(CloneTree(*source));
        ctx.objectPath = path;
        ctx.field = "";
    }
    // Without a usable template a plain object takes its place, so the remaining keys are still
    // checked.
    if (!g) g = std::make_unique<GameObject>(name, true);
    g->name = name;

    static const std::string_view kKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "template", "comment"};
    // Keys that are absent leave the copied template's values alone. Components and children pass
    // through here without a branch, because they are handled after the loop.
    for (auto& [key, value] : j.items()) {
        ctx.field = key;
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
            ctx.Error("unknown key (an object has name, tag, layer, active, position, rotation, scale, components, children, template, comment)");
            continue;
        }
        if (key == "tag") FieldCodec<std::string>::Read(value, g->tag, ctx);
        else if (key == "layer") ReadLayer(value, g->layer, ctx);
        else if (key == "active") {
            bool active = true;
            FieldCodec<bool>::Read(value, active, ctx);
            GameObject::Internal::SetActiveSelf(*g, active);
        } else if (key == "position") {
            Vector3 p;
            FieldCodec<Vector3>::Read(value, p, ctx);
            g->transform().SetLocalPosition(p);
        } else if (key == "rotation") {
            Quaternion q;
            FieldCodec<Quaternion>::Read(value, q, ctx);
            g->transform().SetLocalRotation(q);
        } else if (key == "scale") {
            Vector3 s{1, 1, 1};
            // A single number scales all axes alike: 2 gives (2, 2, 2).
            if (value.is_number()) {
                float uniform = 1;
                FieldCodec<float>::Read(value, uniform, ctx);
                s = Vector3::one() * uniform;
            } else {
                FieldCodec<Vector3>::Read(value, s, ctx);
            }
            g->transform().SetLocalScale(s);
        }
    }
    if (j.contains("components")) {
        const Json& comps = j["components"];
        if (!comps.is_array()) {
            ctx.field = "components";
            ctx.Error("expected a list of components");
        } else {
            for (const Json& c : comps) {
                ctx.objectPath = path;
                ApplyComponent(*g, c, ctx);
            }
        }
    }
    // Children are added to those a template copy already has; they are not matched by name.
    if (j.contains("children")) {
        const Json& children = j["children"];
        ctx.objectPath = path;
        ctx.field = "children";
        if (!children.is_array()) ctx.Error("expected a list of objects");
        else
            for (const Json& c : children) BuildObject(c, ctx, path).release()->transform().SetParent(&g->transform(), false);
    }
    // Building children left the context pointing at the last of them, so it is set back to this
    // object for whatever is reported next.
    ctx.objectPath = path;
    ctx.field = "";
    return g;
}

// An entry whose type is missing or unknown is reported and leaves the object as it was.
void AssetDatabase::ApplyComponent(GameObject& g, const Json& j, LoadContext& ctx) {
    ctx.field = "components";
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        ctx.Error("each component needs a \"type\"");
        return;
    }
    std::string typeName = j["type"];
    const TypeInfo* info = Registry::Get().Find(typeName);
    if (!info || info->kind != TypeInfo::Kind::Component || !info->createComponent) {
        ctx.Error("unknown component type \"" + typeName + "\"");
        return;
    }
    // On a copy of a template, a component of a type the template has already is overridden.
    Component* c = nullptr;
    // The search runs for plain objects as well, so two entries of one type in the same list end
    // up on one component, with the later values read over the earlier ones.
    for (auto& existing : g.components())
        if (Registry::Get().FindFor(*existing) == info) { c = existing.get(); break; }
    if (!c) c = g.AddComponent(info->createComponent());
    ctx.field = typeName;
    // Without this key, a component copied from a template keeps the state it had there.
    if (j.contains("enabled")) {
        bool enabled = true;
        ctx.field = typeName + ".enabled";
        FieldCodec<bool>::Read(j["enabled"], enabled, ctx);
        GameObject::Internal::SetComponentEnabled(*c, enabled);
    }
    ctx.field = typeName;
    // The pointer is made from a Component*, not from the derived type, and ReadFields has to
    // treat it as such. The listed keys are the ones that are not fields.
    info->ReadFields(static_cast<void*>(c), j, ctx, {"type", "enabled", "comment"});
    ctx.field = "";
}

void AssetDatabase::LoadProjectSettings(std::vector<LoadIssue>& issues) {
    Guarded("project.json", issues, [&] { ReadProjectSettings(issues); });
}

void AssetDatabase::ReadProjectSettings(std::vector<LoadIssue>& issues) {
    std::error_code ec;
    // The file is optional: without it the start scene keeps its default. The error_code overload
    // reports a failed lookup as false instead of throwing.
    if (Resolve("project.json").empty() || !fs::exists(Resolve("project.json"), ec)) return;
    const Json* j = ReadJson("project.json", issues);
    if (!j || !CheckKind(*j, "project", "project.json", issues)) return;
    if (j->contains("startScene")) {
        if ((*j)["startScene"].is_string()) _startScene = (*j)["startScene"].get<std::string>();
        else issues.push_back({"project.json", "", "startScene", "expected a scene name"});
    }
    if (!j->contains("layers")) return;
    const Json& layers = (*j)["layers"];
    if (!layers.is_object()) {
        issues.push_back({"project.json", "", "layers", "expected an object of layer number to name"});
        return;
    }
    for (auto& [key, value] : layers.items()) {
        int layer = -1;
        // The whole key has to be a number: "8" gives 8, while "8a" leaves text over and an empty
        // key fails to parse, so both become -1 and are reported.
        auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), layer);
        if (error != std::errc() || end != key.data() + key.size()) layer = -1;
        if (layer < 0 || layer >= Layers::kCount || !value.is_string()) {
            issues.push_back({"project.json", "", "layers." + key, "expected a layer number 0..31 and a name"});
            // One bad entry does not stop the rest; the valid names are still set.
            continue;
        }
        Layers::SetName(layer, value.get<std::string>());
    }
}

// Runs the same loads as the game, so the caches are filled along the way.
std::vector<LoadIssue> AssetDatabase::CheckAll() {
    std::vector<LoadIssue> issues;
    if (!fs::is_directory(_root)) {
        issues.push_back({_root, "", "", "the assets folder does not exist"});
        return issues;
    }
    LoadProjectSettings(issues);
    std::vector<std::string> files;
    // If walking the folder throws, that becomes one issue and the files found so far are still
    // checked.
    Guarded(_root, issues, [&] {
        for (auto& e : fs::recursive_directory_iterator(_root))
            if (e.is_regular_file() && e.path().extension() == ".json")
                files.push_back(fs::relative(e.path(), _root).generic_string());
    });
    // Directory order is unspecified; sorting keeps the report in the same order from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        const Json* j = ReadJson(f, issues);
        if (!j) continue;
        std::string kind = j->contains("kind") && (*j)["kind"].is_string() ? (*j)["kind"].get<std::string>() : "";
        if (kind == "scene") {
            std::string name = fs::path(f).stem().string();
            // BuildScene makes the path from the bare name, so a scene in any other folder, even
            // "scenes/old", could not be found by it.
            if (fs::path(f).parent_path() != "scenes") {
                issues.push_back({f, "", "", "scene files live in scenes/"});
                continue;
            }
            // The objects are built for their problems alone and are deleted at the end of this
            // branch.
            std::vector<std::unique_ptr<GameObject>> roots;
            BuildScene(name, roots, issues);
        } else if (kind == "template") {
            LoadTemplate(f, issues);
        } else if (kind == "asset") {
            LoadData(f, issues);
        } else if (kind != "project") {
            // A missing kind, or one that is not a string, arrives here as an empty string.
            issues.push_back({f, "", "kind", "unknown kind \"" + kind + "\" (scene, template, asset or project)"});
        }
    }
    return issues;
}

}  // namespace sb
