// The registry of authored types: components, data assets and plain records, each with the fields a
// file may set (with their defaults in the class) and, for components, the operations a scene may bind
// to an event. Loading, copying templates, inspecting and tracing all go through it.
//
//   Registry::Get().Component<Spinner>("Spinner")
//       .Field("degreesPerSecond", &Spinner::degreesPerSecond)
//       .Field("follower", &Spinner::follower)
//       .Operation("Reverse", &Spinner::Reverse);
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Event.h"
#include "platform/Scene.h"

namespace sb {

using Json = nlohmann::json;
class AssetDatabase;
class LoadContext;

// Records loaded once per run from a file under assets/ and shared by reference (items, inventories,
// animation controllers, sound recipes). They live as long as the asset database.
class DataAsset : public Object {
public:
    std::string assetPath;  // relative to the assets folder

    // Once, after the fields are read and references resolved: derived data (lookups, synthesised
    // samples) and checks that span fields. Problems go to ctx.Error and fail the load.
    virtual void OnAfterLoad(LoadContext& /*ctx*/) {}
};

// One problem found while loading a file: where it is and what is wrong.
struct LoadIssue {
    std::string file;
    std::string object;  // object path inside the file, empty for the file itself
    std::string field;
    std::string message;
    std::string ToString() const;
};

// State of one file being loaded. References by object path are resolved after the whole tree exists.
class LoadContext {
public:
    LoadContext(AssetDatabase& db, std::string fileName, std::vector<LoadIssue>& out)
        : assets(db), file(std::move(fileName)), issues(out) {}

    void Error(std::string message) { issues.push_back({file, objectPath, field, std::move(message)}); }
    // Queued work that needs every object of the file; it runs with the place it was queued from.
    void Defer(std::function<void(LoadContext&)> fixup);
    void RunDeferred();
    // Path from the top of this file: a scene's root objects, or a template's root ("" is the root).
    GameObject* FindByPath(std::string_view path) const;

    AssetDatabase& assets;
    std::string file;
    std::string objectPath;
    std::string field;
    std::vector<LoadIssue>& issues;
    std::vector<GameObject*> roots;
    GameObject* templateRoot = nullptr;

private:
    struct Fixup {
        std::string objectPath, field;
        std::function<void(LoadContext&)> run;
    };
    std::vector<Fixup> _deferred;
};

// Original to copy, for remapping references when a template is copied.
struct CloneMap {
    std::unordered_map<const Object*, Object*> map;
    Object* Remap(const Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? const_cast<Object*>(o) : it->second;
    }
};

// A path from the scene root (or the template root) to the object, names joined by '/'.
std::string ObjectPath(const GameObject& g);

// ---- Field codecs: how a field type reads from JSON, writes to JSON, and copies. ----

template <class E>
struct EnumNames {
    static constexpr std::span<const std::string_view> names{};
};
// Lets an enum be written by name in files: SB_ENUM_NAMES(ItemType, "Default", "Weapon", ...).
// The names are in value order starting from 0.
#define SB_ENUM_NAMES(E, ...)                                                        \
    namespace sb {                                                                   \
    template <>                                                                      \
    struct EnumNames<E> {                                                            \
        static constexpr std::string_view list[] = {__VA_ARGS__};                    \
        static constexpr std::span<const std::string_view> names{list};              \
    };                                                                               \
    }

const class TypeInfo* FindRecordType(std::type_index type);
std::string_view JsonTypeName(const Json& j);

// Parses the text of a file. On failure returns false and says what could not be read and where
// (line and column): malformed JSON, or a number too large for a double. Never throws.
bool ParseJsonText(std::string_view text, Json& out, std::string& problem);

// A JSON number as a whole number of type T: integers, and numbers with no fraction (3.0). False
// when it is not a number, has a fraction, or is outside T's range; `problem` says which.
template <class T>
bool JsonToInteger(const Json& j, T& out, std::string& problem) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    auto outOfRange = [&](const std::string& value) {
        problem = value + " is out of range " + std::to_string(std::numeric_limits<T>::min()) + ".." + std::to_string(std::numeric_limits<T>::max());
        return false;
    };
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (!std::in_range<T>(v)) return outOfRange("the integer " + std::to_string(v));
        out = static_cast<T>(v);
        return true;
    }
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (!std::in_range<T>(v)) return outOfRange("the integer " + std::to_string(v));
        out = static_cast<T>(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (d != std::floor(d)) {
            problem = "expected an integer, found a number with a fraction";
            return false;
        }
        // Beyond +-2^63 a double does not convert to an integer type at all.
        if (!(d > -9.2e18 && d < 9.2e18) || !std::in_range<T>(static_cast<int64_t>(d))) return outOfRange("the number " + j.dump());
        out = static_cast<T>(static_cast<int64_t>(d));
        return true;
    }
    problem = "expected an integer, found " + std::string(JsonTypeName(j));
    return false;
}

// A JSON number as a float: false when it is not a number or too large for a float.
bool JsonToFloat(const Json& j, float& out, std::string& problem);

template <class T, class = void>
struct FieldCodec;

class SceneEvent;
// Types with a codec of their own; every other default-constructible struct is read as a record.
template <class T> inline constexpr bool kHasOwnCodec = false;
template <class T> inline constexpr bool kHasOwnCodec<std::vector<T>> = true;
template <class T> inline constexpr bool kHasOwnCodec<Ref<T>> = true;
template <> inline constexpr bool kHasOwnCodec<std::string> = true;
template <> inline constexpr bool kHasOwnCodec<Vector2> = true;
template <> inline constexpr bool kHasOwnCodec<Vector3> = true;
template <> inline constexpr bool kHasOwnCodec<Quaternion> = true;
template <> inline constexpr bool kHasOwnCodec<Color> = true;
template <> inline constexpr bool kHasOwnCodec<SceneEvent> = true;
template <class T>
inline constexpr bool kIsRecord = std::is_class_v<T> && std::is_default_constructible_v<T> &&
                                  !std::is_base_of_v<Object, T> && !kHasOwnCodec<T>;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static constexpr const char* kName = std::is_same_v<T, bool> ? "bool" : (std::is_integral_v<T> ? "integer" : "number");
    static void Read(const Json& j, T& out, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) return ctx.Error(std::string("expected a bool, found ") + std::string(JsonTypeName(j)));
            out = j.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            std::string problem;
            if (!JsonToInteger(j, out, problem)) return ctx.Error(problem);
        } else if constexpr (std::is_same_v<T, float>) {
            std::string problem;
            if (!JsonToFloat(j, out, problem)) return ctx.Error(problem);
        } else {
            if (!j.is_number()) return ctx.Error(std::string("expected a number, found ") + std::string(JsonTypeName(j)));
            out = static_cast<T>(j.get<double>());
        }
    }
    static Json Write(const T& v) { return v; }
    static void Copy(const T& src, T& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* kName = "string";
    static void Read(const Json& j, std::string& out, LoadContext& ctx) {
        if (!j.is_string()) return ctx.Error("expected a string, found " + std::string(JsonTypeName(j)));
        out = j.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
    static void Copy(const std::string& src, std::string& dst, const CloneMap&) { dst = src; }
};

// The value of an enum written by name or by number; false with `problem` when it is neither one of
// the names nor the value of one (code reads an enum's names by its value, so no other value may in).
bool ReadEnumValue(const Json& j, std::span<const std::string_view> names, size_t& value, std::string& problem);

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static_assert(!EnumNames<E>::names.empty(), "an enum field needs its names: SB_ENUM_NAMES(E, ...)");
    static constexpr const char* kName = "enum";
    static void Read(const Json& j, E& out, LoadContext& ctx) {
        size_t value = 0;
        std::string problem;
        if (!ReadEnumValue(j, EnumNames<E>::names, value, problem)) return ctx.Error(problem);
        out = static_cast<E>(value);
    }
    static Json Write(const E& v) {
        auto names = EnumNames<E>::names;
        auto i = static_cast<size_t>(v);
        if (i < names.size()) return std::string(names[i]);
        return static_cast<int>(v);
    }
    static void Copy(const E& src, E& dst, const CloneMap&) { dst = src; }
};

void ReadFloats(const Json& j, float* out, int count, int minCount, LoadContext& ctx, const char* what);

template <>
struct FieldCodec<Vector2> {
    static constexpr const char* kName = "Vector2";
    static void Read(const Json& j, Vector2& v, LoadContext& ctx) { ReadFloats(j, &v.x, 2, 2, ctx, kName); }
    static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
    static void Copy(const Vector2& s, Vector2& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vector3> {
    static constexpr const char* kName = "Vector3";
    static void Read(const Json& j, Vector3& v, LoadContext& ctx) { ReadFloats(j, &v.x, 3, 3, ctx, kName); }
    static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(const Vector3& s, Vector3& d, const CloneMap&) { d = s; }
};
// Written as Euler angles in degrees.
template <>
struct FieldCodec<Quaternion> {
    static constexpr const char* kName = "rotation";
    static void Read(const Json& j, Quaternion& q, LoadContext& ctx) {
        Vector3 e;
        ReadFloats(j, &e.x, 3, 3, ctx, "Euler angles");
        q = Quaternion::Euler(e);
    }
    static Json Write(const Quaternion& q) { return FieldCodec<Vector3>::Write(q.EulerAngles()); }
    static void Copy(const Quaternion& s, Quaternion& d, const CloneMap&) { d = s; }
};
// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static constexpr const char* kName = "Color";
    static void Read(const Json& j, Color& c, LoadContext& ctx);
    static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Copy(const Color& s, Color& d, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* kName = "list";
    static void Read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
        if (!j.is_array()) return ctx.Error("expected a list, found " + std::string(JsonTypeName(j)));
        // Sized once before reading, so deferred references into elements stay valid.
        out.assign(j.size(), T{});
        std::string field = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = field + "[" + std::to_string(i) + "]";
            FieldCodec<T>::Read(j[i], out[i], ctx);
        }
        ctx.field = field;
    }
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::Write(e));
        return a;
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, const CloneMap& m) {
        d.assign(s.size(), T{});
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(s[i], d[i], m);
    }
};

GameObject* LoadTemplateFor(LoadContext& ctx, const std::string& path);
DataAsset* LoadAssetFor(LoadContext& ctx, const std::string& path);

// References: an object path within the file ("Player/Camera"), {"template": "templates/Coin.json"}
// for a template's root, or a data asset's path ("items/rifle.json"). null is an empty reference.
template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kName = "reference";
    static void Read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        out = nullptr;
        if (j.is_null()) return;
        if constexpr (std::is_base_of_v<DataAsset, T>) {
            if (!j.is_string()) return ctx.Error("expected an asset path, found " + std::string(JsonTypeName(j)));
            DataAsset* a = LoadAssetFor(ctx, j.get<std::string>());
            if (!a) return;
            T* t = dynamic_cast<T*>(a);
            if (!t) return ctx.Error("asset \"" + j.get<std::string>() + "\" is not of the expected type");
            out = t;
        } else {
            static_assert(std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>,
                          "Ref fields point at objects, components or data assets");
            if (j.is_object() && j.contains("template") && j["template"].is_string()) {
                GameObject* root = LoadTemplateFor(ctx, j["template"].get<std::string>());
                if (root) Assign(root, out, ctx);
                return;
            }
            if (!j.is_string()) return ctx.Error("expected an object path or {\"template\": path}, found " + std::string(JsonTypeName(j)));
            std::string path = j.get<std::string>();
            ctx.Defer([&out, path](LoadContext& c) {
                GameObject* g = c.FindByPath(path);
                if (!g) return c.Error("no object at path \"" + path + "\"");
                Assign(g, out, c);
            });
        }
    }
    static void Assign(GameObject* g, Ref<T>& out, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, GameObject>) {
            out = g;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            T* c = g->GetComponent<T>();
            if (!c) return ctx.Error("object \"" + g->name + "\" has no component of the referenced type");
            out = c;
        }
    }
    static Json Write(const Ref<T>& r) {
        T* t = r.Get();
        if (!t) return nullptr;
        if constexpr (std::is_base_of_v<DataAsset, T>) return t->assetPath;
        else if constexpr (std::is_same_v<T, GameObject>) return ObjectPath(*t);
        else return ObjectPath(*t->gameObject());
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, const CloneMap& m) {
        T* t = s.Get();
        if constexpr (std::is_base_of_v<DataAsset, T>) {
            d = t;
        } else {
            d = t ? static_cast<T*>(m.Remap(t)) : nullptr;
        }
    }
};

// Plain records (structs registered with Registry::Record) read field by field.

// ---- Type information ----

using OperationArg = std::variant<std::monostate, bool, int, float, std::string>;

struct FieldInfo {
    std::string name;
    std::string typeName;
    // `target` is the object as the type's kind erases it: Component* for components, DataAsset* for
    // assets, the record itself for records.
    std::function<void(void* target, const Json&, LoadContext&)> read;
    std::function<Json(const void* target)> write;
    std::function<void(const void* src, void* dst, const CloneMap&)> copy;
};

struct OperationInfo {
    std::string name;
    size_t argIndex = 0;  // which OperationArg alternative the operation takes; 0 = none
    // For an operation that takes an enum (passed as an int): its names, which bound the values a
    // file may give.
    std::span<const std::string_view> enumNames;
    std::function<void(Component&, const OperationArg&)> call;
};

class TypeInfo {
public:
    enum class Kind { Component, Asset, Record };
    std::string name;
    Kind kind = Kind::Component;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<DataAsset>()> createAsset;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Components: the frame callbacks the type has of its own (the frame profile times only those).
    bool hasFixedUpdate = true, hasUpdate = true, hasLateUpdate = true;

    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
    // Reads every key of `j` except the reserved ones into `target`; unknown keys are errors.
    void ReadFields(void* target, const Json& j, LoadContext& ctx, std::initializer_list<std::string_view> reserved) const;
    void CopyFields(const void* src, void* dst, const CloneMap& map) const;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    // Inherits the fields and operations of a registered base type.
    template <class B>
    TypeBuilder& Base();

    template <class C, class F>
    TypeBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the type or a base of it");
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldCodec<F>::kName;
        f.read = [member](void* target, const Json& j, LoadContext& ctx) { FieldCodec<F>::Read(j, Self(target)->*member, ctx); };
        f.write = [member](const void* target) { return FieldCodec<F>::Write(Self(const_cast<void*>(target))->*member); };
        f.copy = [member](const void* src, void* dst, const CloneMap& m) {
            FieldCodec<F>::Copy(Self(const_cast<void*>(src))->*member, Self(dst)->*member, m);
        };
        Replace(_info.fields, std::move(f));
        return *this;
    }

    template <class C>
    TypeBuilder& Operation(std::string name, void (C::*method)()) {
        return AddOp(std::move(name), 0, [method](T& t, const OperationArg&) { (t.*method)(); });
    }
    template <class C, class A>
    TypeBuilder& Operation(std::string name, void (C::*method)(A)) {
        using Plain = std::remove_cvref_t<A>;
        using Stored = std::conditional_t<std::is_enum_v<Plain>, int, Plain>;
        constexpr size_t index = IndexOf<Stored>();
        std::span<const std::string_view> enumNames;
        if constexpr (std::is_enum_v<Plain>) {
            static_assert(!EnumNames<Plain>::names.empty(), "an operation taking an enum needs its names: SB_ENUM_NAMES(E, ...)");
            enumNames = EnumNames<Plain>::names;
        }
        return AddOp(std::move(name), index, [method](T& t, const OperationArg& a) {
            if (a.index() == index) (t.*method)(static_cast<Plain>(std::get<index>(a)));
        }, enumNames);
    }

private:
    static T* Self(void* p) {
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(static_cast<Component*>(p));
        else if constexpr (std::is_base_of_v<DataAsset, T>) return static_cast<T*>(static_cast<DataAsset*>(p));
        else return static_cast<T*>(p);
    }
    template <class A>
    static constexpr size_t IndexOf() {
        if constexpr (std::is_same_v<A, bool>) return 1;
        else if constexpr (std::is_same_v<A, int>) return 2;
        else if constexpr (std::is_same_v<A, float>) return 3;
        else {
            static_assert(std::is_same_v<A, std::string>, "operations take nothing, a bool, an int, a float or a string");
            return 4;
        }
    }
    TypeBuilder& AddOp(std::string name, size_t index, std::function<void(T&, const OperationArg&)> fn,
                       std::span<const std::string_view> enumNames = {}) {
        static_assert(std::is_base_of_v<Component, T>, "only components have operations");
        OperationInfo op;
        op.name = std::move(name);
        op.argIndex = index;
        op.enumNames = enumNames;
        op.call = [fn = std::move(fn)](Component& c, const OperationArg& a) { fn(static_cast<T&>(c), a); };
        Replace(_info.operations, std::move(op));
        return *this;
    }
    template <class I>
    static void Replace(std::vector<I>& list, I item) {
        for (auto& e : list)
            if (e.name == item.name) { e = std::move(item); return; }
        list.push_back(std::move(item));
    }

    TypeInfo& _info;
};

class Registry {
public:
    static Registry& Get();

    template <class T>
    TypeBuilder<T> Component(std::string name) {
        static_assert(std::is_base_of_v<sb::Component, T>);
        TypeInfo& info = Add(std::move(name), TypeInfo::Kind::Component, typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.createComponent = [] { return std::unique_ptr<sb::Component>(new T()); };
        // One it overrides out of reach (private) is taken to be its own.
        info.hasFixedUpdate = [] { if constexpr (requires { &T::FixedUpdate; }) return HasOwn(&T::FixedUpdate); else return true; }();
        info.hasUpdate = [] { if constexpr (requires { &T::Update; }) return HasOwn(&T::Update); else return true; }();
        info.hasLateUpdate = [] { if constexpr (requires { &T::LateUpdate; }) return HasOwn(&T::LateUpdate); else return true; }();
        return TypeBuilder<T>(info);
    }
    template <class T>
    TypeBuilder<T> Asset(std::string name) {
        static_assert(std::is_base_of_v<DataAsset, T>);
        TypeInfo& info = Add(std::move(name), TypeInfo::Kind::Asset, typeid(T));
        if constexpr (!std::is_abstract_v<T>)
            info.createAsset = [] { return std::unique_ptr<DataAsset>(new T()); };
        return TypeBuilder<T>(info);
    }
    template <class T>
    TypeBuilder<T> Record(std::string name) {
        return TypeBuilder<T>(Add(std::move(name), TypeInfo::Kind::Record, typeid(T)));
    }

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const { return Find(std::type_index(typeid(T))); }
    const TypeInfo* FindFor(const sb::Component& c) const { return Find(std::type_index(typeid(c))); }
    const TypeInfo* FindFor(const DataAsset& a) const { return Find(std::type_index(typeid(a))); }

private:
    // A callback that some class between T and Component overrides: its member pointer is that class's.
    template <class C>
    static constexpr bool HasOwn(void (C::*)()) { return !std::is_same_v<C, sb::Component>; }
    TypeInfo& Add(std::string name, TypeInfo::Kind kind, std::type_index type);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> _byName;
    std::unordered_map<std::type_index, TypeInfo*> _byType;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = Registry::Get().template Find<B>();
    assert(base && "register the base type first");
    if (!base) return *this;
    for (const auto& f : base->fields) Replace(_info.fields, f);
    for (const auto& o : base->operations) Replace(_info.operations, o);
    return *this;
}

// Plain records (structs registered with Registry::Record) read field by field.
template <class T>
struct FieldCodec<T, std::enable_if_t<kIsRecord<T>>> {
    static constexpr const char* kName = "record";
    static void Read(const Json& j, T& out, LoadContext& ctx) {
        const TypeInfo* info = FindRecordType(typeid(T));
        if (!info) return ctx.Error("record type not registered");
        if (!j.is_object()) return ctx.Error("expected an object for " + info->name + ", found " + std::string(JsonTypeName(j)));
        std::string field = ctx.field;
        info->ReadFields(&out, j, ctx, {});
        ctx.field = field;
    }
    static Json Write(const T& v) {
        const TypeInfo* info = FindRecordType(typeid(T));
        Json o = Json::object();
        if (info)
            for (const auto& f : info->fields) o[f.name] = f.write(&v);
        return o;
    }
    static void Copy(const T& s, T& d, const CloneMap& m) {
        const TypeInfo* info = FindRecordType(typeid(T));
        if (info) info->CopyFields(&s, &d, m);
        else d = s;
    }
};

// An event a scene file can bind to operations of components on named objects, besides the
// listeners code adds. Persistent calls run first, in file order.
class SceneEvent {
public:
    struct Call {
        Ref<sb::Component> target;
        const OperationInfo* operation = nullptr;
        OperationArg arg;
    };

    ListenerId AddListener(std::function<void()> fn) { return _runtime.AddListener(std::move(fn)); }
    void RemoveListener(ListenerId id) { _runtime.RemoveListener(id); }
    void RemoveAllListeners() { _runtime.RemoveAllListeners(); }
    void ReserveListeners(size_t n) { _runtime.Reserve(n); }
    void Invoke();
    size_t ListenerCount() const { return _runtime.ListenerCount() + calls.size(); }

    std::vector<Call> calls;

private:
    Event<> _runtime;
};

// [{"object": "HUD/JumpButton", "component": "Button", "operation": "OnClickJump", "arg": 1}]
template <>
struct FieldCodec<SceneEvent> {
    static constexpr const char* kName = "event";
    static void Read(const Json& j, SceneEvent& out, LoadContext& ctx);
    static Json Write(const SceneEvent& e);
    static void Copy(const SceneEvent& s, SceneEvent& d, const CloneMap& m);
};

}  // namespace sb
