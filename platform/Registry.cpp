/*
 * Turns JSON text into field values of registered components, assets and records, reporting
 * problems as a list of issues. ParseJsonText builds the tree, then TypeInfo::ReadFields looks up
 * each key and hands its value to a field codec, which stores it or calls LoadContext::Error. The
 * context carries the current object path and field name, so an error raised deep in a codec still
 * says where it belongs. References by object path wait in a queue, and RunDeferred has to run
 * once the objects exist. One process-wide registry owns the type entries, and loaded events keep
 * raw pointers into them.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Assets.h"

namespace sb {

// Empty parts are left out: a problem with the file itself reads "a.json: message", one with a
// field reads "a.json: object "Player": field "speed": message".
std::string LoadIssue::ToString() const {
    std::string s = file;
    if (!object.empty()) s += ": object \"" + object + "\"";
    if (!field.empty()) s += ": field \"" + field + "\"";
    return s + ": " + message;
}

void LoadContext::Defer(std::function<void(LoadContext&)> fixup) {
    // The path and field are copied here because both will have moved on by the time the fixup
    // runs.
    _deferred.push_back({objectPath, field, std::move(fixup)});
}

void LoadContext::RunDeferred() {
    // Fixups may queue more (a reference inside a nested record); run until none are left.
    while (!_deferred.empty()) {
        // The batch is moved out first: a fixup that calls Defer appends to _deferred, which could
        // reallocate the vector under the loop.
        auto batch = std::move(_deferred);
        // A moved-from vector has unspecified contents, so it is emptied explicitly before fixups
        // add to it.
        _deferred.clear();
        for (auto& f : batch) {
            // Puts back the place the fixup was queued from, so its errors name the field that
            // holds the reference.
            objectPath = f.objectPath;
            field = f.field;
            f.run(*this);
        }
    }
    // Errors raised after this point concern the file as a whole, not the last fixup's field.
    objectPath.clear();
    field.clear();
}

GameObject* LoadContext::FindByPath(std::string_view path) const {
    // Inside a template the path starts below the root and leaves out its name; in a scene the
    // first part names a root object. "Player/Camera" in a scene means the child "Camera" of the
    // root "Player".
    if (templateRoot) {
        if (path.empty() || path == ".") return templateRoot;
        Transform* t = templateRoot->transform().Find(path);
        return t ? t->gameObject() : nullptr;
    }
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // Several roots may share a name. A bare name gives the first of them, while a longer path
    // moves on to the next when the rest isn't found under this one.
    for (GameObject* r : roots) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// Climbs the parents, putting each name in front. The topmost object's name is included, as in the
// scene form of FindByPath.
std::string ObjectPath(const GameObject& g) {
    std::string path = g.name;
    for (const Transform* t = g.transform().parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    return path;
}

// The article is part of the text because callers append it directly after "found ".
std::string_view JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

namespace {
// Keeps nothing but where a parse stopped, for the problems whose message does not say.
struct ErrorLocator final : Json::json_sax_t {
    size_t position = 0;
    std::string token;
    // Returning true tells the parser to carry on, so these handlers let it run up to the token
    // that fails.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& lastToken, const Json::exception&) override {
        position = at;
        token = lastToken;
        return false;
    }
};

// nlohmann's messages start with a tag ("[json.exception.parse_error.101] ") that says nothing to a reader.
std::string Untagged(const char* what) {
    std::string_view m(what);
    if (m.starts_with("[json.exception.")) m.remove_prefix(std::min(m.size(), m.find("] ") + 2));
    return std::string(m);
}
}  // namespace

bool ParseJsonText(std::string_view text, Json& out, std::string& problem) {
    try {
        // Parsing throws on failure. parse_error derives from Json::exception, so its handler has
        // to come first or the general one would take malformed text too.
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        problem = "malformed JSON: " + Untagged(e.what());  // the message has the line and column
    } catch (const Json::exception& e) {
        // A number beyond a double's range (1e999) is good JSON that nlohmann refuses without a place.
        ErrorLocator locator;
        // Parses the text a second time, on this failure path only, because the exception carries
        // no position.
        Json::sax_parse(text.begin(), text.end(), &locator);
        // The parser stops just after the token; the place to show is where it starts.
        size_t start = std::min(text.size(), locator.position - std::min(locator.position, locator.token.size()));
        std::string_view before = text.substr(0, start);
        size_t lineEnd = before.rfind('\n');
        size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
        size_t column = start - (lineEnd == std::string_view::npos ? 0 : lineEnd + 1) + 1;
        std::string where = "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
        // 406 is nlohmann's id for a number out of range; other problems keep the library's
        // wording.
        problem = e.id == 406 ? where + "the number " + locator.token + " is too large to read" : where + Untagged(e.what());
    }
    return false;
}

bool JsonToFloat(const Json& j, float& out, std::string& problem) {
    if (!j.is_number()) {
        problem = "expected a number, found " + std::string(JsonTypeName(j));
        return false;
    }
    double d = j.get<double>();
    // Checked as a double before the cast, since converting a value outside float's range is
    // undefined. 1e39 is refused, while 1e-50 passes and becomes 0. On failure `out` is left as it
    // was.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        problem = "the number " + j.dump() + " is too large (a float holds up to about 3.4e38)";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool ReadEnumValue(const Json& j, std::span<const std::string_view> names, size_t& value, std::string& problem) {
    // Builds the hint for the error messages. It lists at most 12 names but counts them all: an
    // enum with 15 names shows the first 12 and "(15 names)".
    auto expected = [&] {
        std::string known;
        size_t count = 0;
        for (auto n : names)
            if (!n.empty() && ++count <= 12) known += (known.empty() ? "" : ", ") + std::string(n);
        if (count > 12) return "a name such as " + known + ", ... (" + std::to_string(count) + " names), or the number of one";
        return "one of " + known + ", or the number of one (0.." + std::to_string(names.size() - 1) + ")";
    };
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // The match is exact, including case. An empty entry marks a number without a name, so the
        // string "" can't select it.
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty() && names[i] == s) {
                value = i;
                return true;
            }
        problem = "unknown value \"" + s + "\" (expected " + expected() + ")";
        return false;
    }
    if (!j.is_number()) {
        problem = "expected an enum name or integer, found " + std::string(JsonTypeName(j));
        return false;
    }
    size_t v = 0;
    std::string ignored;
    // Reading into a size_t refuses negatives, and 3.0 counts as 3. The range test must come
    // before names[v]. The conversion's own message is dropped in favour of one that lists the
    // names.
    if (JsonToInteger(j, v, ignored) && v < names.size() && !names[v].empty()) {
        value = v;
        return true;
    }
    problem = "the value " + j.dump() + " is not one of this enum's (expected " + expected() + ")";
    return false;
}

// `out` must have room for `count` floats. A list may be shorter, down to minCount, and the
// entries it omits keep the caller's values. A bad element ends the read with the earlier ones
// already stored.
void ReadFloats(const Json& j, float* out, int count, int minCount, LoadContext& ctx, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > count)
        return ctx.Error(std::string("expected ") + what + " as a list of " + std::to_string(count) + " numbers, found " +
                         std::string(JsonTypeName(j)));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return ctx.Error(std::string("expected numbers in ") + what);
        std::string problem;
        if (!JsonToFloat(j[i], out[i], problem)) return ctx.Error(std::string(what) + ": " + problem);
    }
}

void FieldCodec<Color>::Read(const Json& j, Color& c, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        auto hex = [](char ch) -> int {
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
            return -1;
        };
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        float v[4] = {1, 1, 1, 1};
        // Takes one pair of digits per channel, at i + 1 and i + 2 to step over the '#'. "#ff8000"
        // gives 255/255 = 1, 128/255 = about 0.502 and 0, and alpha stays 1.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi < 0 || lo < 0) return ctx.Error("bad hexadecimal digit in colour \"" + s + "\"");
            v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        // Assigned only after the whole string has been read, so a bad digit leaves the colour
        // unchanged.
        c = {v[0], v[1], v[2], v[3]};
        return;
    }
    float v[4] = {1, 1, 1, 1};
    // Three numbers are enough; alpha then keeps the 1 set above.
    ReadFloats(j, v, 4, 3, ctx, "a colour");
    c = {v[0], v[1], v[2], v[3]};
}

// Problems inside the template go to a list of their own, so the error at the referring field
// comes first and the causes follow it. A null result has already been reported, and the caller
// can simply return.
GameObject* LoadTemplateFor(LoadContext& ctx, const std::string& path) {
    std::vector<LoadIssue> nested;
    GameObject* g = ctx.assets.LoadTemplate(path, nested);
    if (!g) {
        ctx.Error("the template \"" + path + "\" could not be loaded");
        ctx.issues.insert(ctx.issues.end(), nested.begin(), nested.end());
    }
    return g;
}

// Same reporting order as LoadTemplateFor. The result is only known to be a DataAsset; the
// reference codec checks the concrete type.
DataAsset* LoadAssetFor(LoadContext& ctx, const std::string& path) {
    std::vector<LoadIssue> nested;
    DataAsset* a = ctx.assets.LoadData(path, nested);
    if (!a) {
        ctx.Error("the asset \"" + path + "\" could not be loaded");
        ctx.issues.insert(ctx.issues.end(), nested.begin(), nested.end());
    }
    return a;
}

const TypeInfo* FindRecordType(std::type_index type) {
    const TypeInfo* t = Registry::Get().Find(type);
    // The kind matters because accessors take a type-erased pointer: a record's expect the record
    // itself, a component's expect a Component*.
    return t && t->kind == TypeInfo::Kind::Record ? t : nullptr;
}

// ---- TypeInfo ----

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// The pointer leads into the operations vector, and SceneEvent calls keep it. Adding operations to
// a type after events have been loaded could reallocate the vector and leave those pointers
// dangling.
const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

// `target` must be the pointer form that FieldInfo describes for this kind. Fields missing from
// the JSON keep their current values. Json keeps object keys sorted, so fields are read in key
// order, not file order.
void TypeInfo::ReadFields(void* target, const Json& j, LoadContext& ctx, std::initializer_list<std::string_view> reserved) const {
    std::string outer = ctx.field;
    for (auto& [key, value] : j.items()) {
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        // Extends the location for nested records: key "hp" read under "stats" becomes "stats.hp".
        // The outer value is restored at the end.
        ctx.field = outer.empty() ? key : outer + "." + key;
        const FieldInfo* f = FindField(key);
        if (!f) {
            // An unknown key doesn't stop the loop, so one load can report several mistakes.
            ctx.Error("\"" + name + "\" has no field \"" + key + "\"");
            continue;
        }
        f->read(target, value, ctx);
    }
    ctx.field = outer;
}

void TypeInfo::CopyFields(const void* src, void* dst, const CloneMap& map) const {
    for (auto& f : fields) f.copy(src, dst, map);
}

// ---- Registry ----

Registry& Registry::Get() {
    // Built on first use, so types can be registered during static initialisation whatever order
    // the source files run in.
    static Registry r;
    return r;
}

TypeInfo& Registry::Add(std::string name, TypeInfo::Kind kind, std::type_index type) {
    auto it = _byName.find(name);
    // Registering a name again reuses its entry, so pointers handed out earlier stay valid. Its
    // fields remain too, and TypeBuilder overwrites those with the same name.
    if (it == _byName.end()) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        it = _byName.emplace(std::move(name), std::move(info)).first;
    }
    TypeInfo& info = *it->second;
    info.kind = kind;
    info.type = type;
    // This index doesn't own the entry; _byName does.
    _byType[type] = &info;
    return info;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : it->second.get();
}

// Matches the exact type only: a class derived from a registered one isn't found unless it is
// registered itself.
const TypeInfo* Registry::Find(std::type_index type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

// ---- SceneEvent ----

void SceneEvent::Invoke() {
    // A call whose target is null is skipped. The operation needs no check, because Read stores it
    // before queuing the fixup that sets the target.
    for (auto& call : calls)
        if (Component* c = call.target.Get()) call.operation->call(*c, call.arg);
    _runtime.Invoke();
}

namespace {
// The argument a scene event gives an operation, read as the type the operation takes.
bool ReadOperationArg(const Json& a, const OperationInfo& op, OperationArg& arg, std::string& problem) {
    // The cases follow the order of the OperationArg alternatives. A break leads to the shared
    // type message below, while a direct return false keeps the more exact problem already
    // written.
    switch (op.argIndex) {
        case 1:
            if (!a.is_boolean()) break;
            arg = a.get<bool>();
            return true;
        case 2: {
            if (!op.enumNames.empty()) {
                size_t value = 0;
                if (!ReadEnumValue(a, op.enumNames, value, problem)) return false;
                // Enums travel as int, the type TypeBuilder registers for them, and it casts back
                // when calling.
                arg = static_cast<int>(value);
                return true;
            }
            int value = 0;
            if (!JsonToInteger(a, value, problem)) return false;
            arg = value;
            return true;
        }
        case 3: {
            float value = 0;
            if (!JsonToFloat(a, value, problem)) return false;
            // The local's type picks the variant alternative, and it has to match argIndex: the
            // stored call does nothing when they differ. A JSON integer is accepted here, so 1
            // becomes 1.0f.
            arg = value;
            return true;
        }
        case 4:
            if (!a.is_string()) break;
            arg = a.get<std::string>();
            return true;
        default: break;
    }
    // Indexed by argIndex, so the order must follow OperationArg.
    static constexpr const char* kTakes[] = {"nothing", "a bool", "an integer", "a number", "a string"};
    problem = std::string("takes ") + kTakes[std::min<size_t>(op.argIndex, 4)] + ", found " + std::string(JsonTypeName(a));
    return false;
}
}  // namespace

void FieldCodec<SceneEvent>::Read(const Json& j, SceneEvent& out, LoadContext& ctx) {
    out.calls.clear();
    if (!j.is_array()) return ctx.Error("expected a list of calls, found " + std::string(JsonTypeName(j)));
    // Sized once, before any fixup is queued, because the fixups address their call by index.
    out.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        if (!e.is_object() || !e.contains("object") || !e.contains("component") || !e.contains("operation") ||
            !e["object"].is_string() || !e["component"].is_string() || !e["operation"].is_string())
            return ctx.Error("each call needs \"object\", \"component\" and \"operation\" strings");
        std::string path = e["object"], typeName = e["component"], opName = e["operation"];
        const TypeInfo* type = Registry::Get().Find(typeName);
        if (!type || type->kind != TypeInfo::Kind::Component) return ctx.Error("unknown component type \"" + typeName + "\"");
        const OperationInfo* op = type->FindOperation(opName);
        if (!op) return ctx.Error("\"" + typeName + "\" has no operation \"" + opName + "\"");
        OperationArg arg;
        std::string problem;
        // Checked both ways: an argument for an operation that takes none is an error, as is a
        // missing one.
        if (e.contains("arg") != (op->argIndex != 0))
            return ctx.Error("\"" + opName + "\" takes " + (op->argIndex == 0 ? "no argument" : "an \"arg\""));
        if (op->argIndex != 0 && !ReadOperationArg(e["arg"], *op, arg, problem))
            return ctx.Error("\"" + opName + "\": " + problem);
        out.calls[i].operation = op;
        out.calls[i].arg = arg;
        // `out` is captured by reference, so the event has to stay at the same address until
        // RunDeferred. The path is copied because the local is gone by then.
        ctx.Defer([&out, i, path, type](LoadContext& c) {
            GameObject* g = c.FindByPath(path);
            if (!g) return c.Error("no object at path \"" + path + "\"");
            // Compares exact registered types, so a component of a derived type doesn't match.
            // With several of the same type, the first is taken.
            for (auto& comp : g->components())
                if (Registry::Get().FindFor(*comp) == type) { out.calls[i].target = comp.get(); return; }
            c.Error("object \"" + path + "\" has no \"" + type->name + "\"");
        });
    }
}

Json FieldCodec<SceneEvent>::Write(const SceneEvent& e) {
    Json a = Json::array();
    for (auto& call : e.calls) {
        Component* c = call.target.Get();
        // A call without a target is written with a null object.
        a.push_back({{"object", c ? Json(ObjectPath(*c->gameObject())) : Json(nullptr)},
                     {"operation", call.operation ? call.operation->name : ""}});
    }
    return a;
}

void FieldCodec<SceneEvent>::Copy(const SceneEvent& s, SceneEvent& d, const CloneMap& m) {
    // Copies the calls with their operation pointers, then redirects the targets. Remap returns
    // objects outside the copied template unchanged, so calls to those still reach the original.
    // Listeners added by code aren't copied.
    d.calls = s.calls;
    for (auto& call : d.calls)
        if (Component* c = call.target.Get()) call.target = static_cast<Component*>(m.Remap(c));
}

}  // namespace sb
