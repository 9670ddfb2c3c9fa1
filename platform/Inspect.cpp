/*
 * Resolves text queries such as "Player/Camera.turns" to a JSON value read from a live object.
 * InspectField splits the query into object path and field, FindObjectByPath walks the scene, and
 * the field is then sought among the built-ins and after that in the registered fields of the
 * object's components. Nothing is cached, so each query sees the current state. Failures come back
 * as a null value plus an error text.
 */
#include "platform/Inspect.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace sb {

GameObject* FindObjectByPath(std::string_view path) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& g : Engine::Current().objects()) {
        // Only root objects may match the first segment. When two roots share a name and the first
        // lacks the child path, the loop goes on to the next one.
        if (g->transform().parent() || g->name != first) continue;
        if (slash == std::string_view::npos) return g.get();
        if (Transform* t = g->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

namespace {
// Joined piece by piece: GCC 12 misreports string concatenation here as an overlapping copy.
std::string Message(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) s.append(p);
    return s;
}

Json Builtin(const GameObject& g, std::string_view field, bool& found) {
    found = true;
    const Transform& t = g.transform();
    if (field == "position") return FieldCodec<Vector3>::Write(t.position());
    if (field == "localPosition") return FieldCodec<Vector3>::Write(t.localPosition());
    if (field == "rotation") return FieldCodec<Vector3>::Write(t.eulerAngles());
    if (field == "localRotation") return FieldCodec<Vector3>::Write(t.localEulerAngles());
    if (field == "scale") return FieldCodec<Vector3>::Write(t.localScale());
    if (field == "activeSelf") return g.activeSelf();
    if (field == "activeInHierarchy") return g.activeInHierarchy();
    if (field == "name") return g.name;
    if (field == "tag") return g.tag;
    if (field == "layer") return g.layer;
    found = false;
    return nullptr;
}
}  // namespace

Json InspectField(std::string_view query, std::string& error) {
    size_t lastSlash = query.rfind('/');
    // Searching from the last slash lets parent names contain dots. In
    // "Player/Camera.Spinner.turns" the slash is at 6 and the dot at 13, giving "Player/Camera"
    // and "Spinner.turns".
    size_t dot = query.find('.', lastSlash == std::string_view::npos ? 0 : lastSlash);
    if (dot == std::string_view::npos) {
        error = Message({"\"", query, "\" is not PATH.field"});
        return nullptr;
    }
    std::string_view path = query.substr(0, dot), rest = query.substr(dot + 1);
    GameObject* g = FindObjectByPath(path);
    if (!g) {
        error = Message({"no object at \"", path, "\""});
        return nullptr;
    }
    bool found = false;
    // Built-ins are tried first, so a component field called "name" or "layer" is reachable only
    // with its type in front. The separate flag is needed because a null value alone can't tell
    // failure from success.
    Json v = Builtin(*g, rest, found);
    if (found) return v;
    size_t dot2 = rest.find('.');
    std::string_view typeName = dot2 == std::string_view::npos ? std::string_view{} : rest.substr(0, dot2);
    std::string_view field = dot2 == std::string_view::npos ? rest : rest.substr(dot2 + 1);
    for (auto& c : g->components()) {
        const TypeInfo* info = Registry::Get().FindFor(*c);
        // With no type given, components are tried in order and the first one owning the field
        // wins.
        if (!info || (!typeName.empty() && info->name != typeName)) continue;
        if (const FieldInfo* f = info->FindField(field)) return f->write(static_cast<const void*>(c.get()));
    }
    error = Message({"\"", path, "\" has no field \"", rest, "\""});
    return nullptr;
}

}  // namespace sb
