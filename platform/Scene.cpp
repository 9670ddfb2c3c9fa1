/*
 * Builds and searches the tree of scene objects and hands lifecycle work to the engine. A
 * transform stores its pose relative to its parent; world values come from walking up the parents,
 * with position and rotation cached against one change counter shared by all transforms. Objects
 * and components update their own flags and lists here, then ask Engine::Current() to refresh
 * whatever is registered, so an engine must exist before scene objects are made, searched or
 * destroyed. New objects are made between BeginMaking and EndMaking. Layer names live in one table
 * for the whole program.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <array>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneInternal.h"

namespace sb {

// ---- Transform ----

namespace {
// One count for all transforms, so a single comparison tells a cached version that nothing
// anywhere has moved since it was worked out.
uint64_t& VersionCounter() {
    static uint64_t counter = 0;
    return counter;
}
}  // namespace

// Every write to a local pose or to the parent link must end here, or this transform and its
// descendants keep serving stale world values.
void Transform::Touch() { _localVersion = ++VersionCounter(); }

// The newest change on the path to the root: with this transform last touched at 5 and its parent
// at 9, the result is 9. The parent chain is walked again only after some transform has changed.
uint64_t Transform::version() const {
    const uint64_t counted = VersionCounter();
    if (_versionCounted != counted) {
        _version = _parent ? std::max(_localVersion, _parent->version()) : _localVersion;
        _versionCounted = counted;
    }
    return _version;
}

Vector3 Transform::position() const {
    if (!_parent) return _localPosition;
    // The plus one keeps a transform that was never touched (version 0) from matching the initial
    // stamp of 0 and returning a world position that was never computed.
    const uint64_t stamp = version() + 1;
    if (stamp != _positionStamp) {
        _worldPosition = _parent->TransformPoint(_localPosition);
        _positionStamp = stamp;
    }
    return _worldPosition;
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const {
    if (!_parent) return _localRotation;
    const uint64_t stamp = version() + 1;
    if (stamp != _rotationStamp) {
        _worldRotation = (_parent->rotation() * _localRotation).Normalized();
        _rotationStamp = stamp;
    }
    return _worldRotation;
}

void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(_parent ? Quaternion::Inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplies the scales axis by axis and ignores rotation, so it is exact only while no rotated
// child sits under an unevenly scaled parent. Scales of 2 and 3 along the chain give 6.
Vector3 Transform::lossyScale() const {
    Vector3 s = _localScale;
    for (const Transform* t = _parent; t; t = t->_parent) s = Vector3::Scale(s, t->_localScale);
    return s;
}

// Scale, then rotate, then move, one level at a time up to the root. With scale 2, no rotation and
// position (5,0,0), local (1,0,0) becomes (7,0,0) in the parent's space.
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = _localPosition + _localRotation * Vector3::Scale(local, _localScale);
    return _parent ? _parent->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, starting from the root: the parent's inverse runs first, then
// this level's move, rotation and scale. From (7,0,0) above, (7 - 5) / 2 gives 1 again.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = _parent ? _parent->InverseTransformPoint(world) : world;
    Vector3 l = Quaternion::Inverse(_localRotation) * (p - _localPosition);
    // An axis scaled to nearly zero has no inverse; it gives 0 instead of an infinity that would
    // spread into stored positions.
    auto div = [](float a, float b) { return std::fabs(b) < kEpsilon ? 0.0f : a / b; };
    return {div(l.x, _localScale.x), div(l.y, _localScale.y), div(l.z, _localScale.z)};
}

// Like TransformPoint but without the positions, so a displacement is scaled and rotated but not
// moved.
Vector3 Transform::TransformVector(Vector3 local) const {
    Vector3 v = _localRotation * Vector3::Scale(local, _localScale);
    return _parent ? _parent->TransformVector(v) : v;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    Vector3 v = _parent ? _parent->InverseTransformVector(world) : world;
    Vector3 l = Quaternion::Inverse(_localRotation) * v;
    auto div = [](float a, float b) { return std::fabs(b) < kEpsilon ? 0.0f : a / b; };
    return {div(l.x, _localScale.x), div(l.y, _localScale.y), div(l.z, _localScale.z)};
}

// In Self space the delta is rotated but not scaled, so a delta of length 1 moves the object one
// world unit whatever its scale.
void Transform::Translate(Vector3 delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes; on the left, as in the World
    // case, about the world's.
    if (space == Space::Self) SetLocalRotation(_localRotation * q);
    else SetRotation(q * rotation());
}

// Swings the offset from the point and turns the object by the same angle. Around (2,0,0), half a
// turn about the y axis takes (3,0,0) to (1,0,0).
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 d = worldTarget - position();
    // A target almost at this position gives no direction to look in, so the rotation is left as
    // it is.
    if (d.SqrMagnitude() > kEpsilon) SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    auto& c = _parent->_children;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

// Counts a transform as a child of itself; SetParent relies on that to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == other) return true;
    return false;
}

// Takes the first child with a matching name at each level and does not go back: with two children
// named "Head", only the first is searched for "Camera". An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : t->_children)
            if (c->_gameObject->name == part) { next = c; break; }
        t = next;
    }
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent: cannot parent \"" + _gameObject->name + "\" to its own descendant");
        return;
    }
    // The two kinds are owned differently: a template deletes its children, while the engine owns
    // each scene object. A mixed tree would break that ownership.
    if (newParent && newParent->_gameObject->isTemplate() != _gameObject->isTemplate()) {
        Log::Error("SetParent: cannot mix a template and a scene object (\"" + _gameObject->name + "\")");
        return;
    }
    // The world pose has to be read before the link changes, since afterwards these calls would
    // answer for the new parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    if (_parent) std::erase(_parent->_children, this);
    _parent = newParent;
    if (_parent) _parent->_children.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = _parent ? _parent->lossyScale() : Vector3::one();
        // Unlike the inverse transforms, a nearly zero parent scale keeps the world value as the
        // local one, so the object's own scale is not wiped out. Otherwise a world scale of 6
        // under a parent of scale 2 becomes 3.
        auto div = [](float a, float b) { return std::fabs(b) < kEpsilon ? a : a / b; };
        _localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Needed even when the local pose is kept, because the new parent alone changes the world
    // pose; it also covers the scale written directly above.
    Touch();
    if (_gameObject->_isRegistered) Engine::Current().RefreshHierarchy(_gameObject);
}

// ---- Layers ----

namespace {
using LayerNameTable = std::array<std::string, Layers::kCount>;

// The layers every project has, whatever project.json adds.
LayerNameTable DefaultLayerNames() {
    // Slots not set here stay empty, and NameToLayer skips them.
    LayerNameTable n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}

LayerNameTable& LayerNames() {
    static LayerNameTable names = DefaultLayerNames();
    return names;
}
}  // namespace

// If two layers share a name, the lower number wins.
int Layers::NameToLayer(std::string_view name) {
    auto& names = LayerNames();
    for (int i = 0; i < kCount; ++i)
        if (!names[i].empty() && names[i] == name) return i;
    return -1;
}

// The view points into the shared table, so don't hold it across SetName or ResetToDefaults.
std::string_view Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return LayerNames()[static_cast<size_t>(layer)];
}

// With the default names, "Water" (4) and "UI" (5) give 16 + 32 = 48.
uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kCount) LayerNames()[static_cast<size_t>(layer)] = std::move(name);
}

void Layers::ResetToDefaults() { LayerNames() = DefaultLayerNames(); }

// ---- GameObject ----

GameObject::GameObject(std::string n, bool isTemplateObject) : name(std::move(n)), _isTemplate(isTemplateObject) {}

// Deleting a child runs this destructor for it too, so one delete frees a whole template tree. A
// dying child does not remove itself from its parent's list, which keeps the loop below valid.
GameObject::~GameObject() {
    // Components go first, while the object they point at still exists.
    _components.clear();
    // A detached tree (a template, or a scene being built) owns its children; scene objects are each
    // owned by the engine.
    if (_isTemplate)
        for (Transform* c : _transform.children()) delete c->gameObject();
}

// Registered before it is parented, because SetParent refreshes only registered objects. The local
// pose is kept, so the new object starts at the parent's origin. A template as parent is refused
// by SetParent, and the object stays at the root.
GameObject* GameObject::Create(std::string name, Transform* parent) {
    Engine& e = Engine::Current();
    e.BeginMaking();
    auto* g = new GameObject(std::move(name), false);
    e.Register(g);
    if (parent) g->_transform.SetParent(parent, false);
    e.RefreshHierarchy(g);
    e.EndMaking();
    return g;
}

namespace {
// Active by the tree as it stands. While a scene is being loaded, objects later in the file are not
// marked active yet when earlier ones get their creation callbacks, but they are found all the same.
bool IsActiveNow(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (!t->gameObject()->activeSelf()) return false;
    return true;
}
}  // namespace

GameObject* GameObject::FindWithTag(std::string_view t) {
    for (auto& g : Engine::Current().objects())
        if (g->tag == t && IsActiveNow(*g)) return g.get();
    return nullptr;
}

// Appends to `out` without clearing it.
void GameObject::FindGameObjectsWithTag(std::string_view t, std::vector<GameObject*>& out) {
    for (auto& g : Engine::Current().objects())
        if (g->tag == t && IsActiveNow(*g)) out.push_back(g.get());
}

// Several roots may share the first name: when the rest of the path fails under one, or leads to
// an inactive object, the search goes on with the next.
GameObject* GameObject::Find(std::string_view path) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& g : Engine::Current().objects()) {
        if (g->_transform.parent() || g->name != first) continue;
        Transform* t = slash == std::string_view::npos ? &g->_transform : g->_transform.Find(path.substr(slash + 1));
        if (t && IsActiveNow(*t->gameObject())) return t->gameObject();
    }
    return nullptr;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (_isRegistered) Engine::Current().RefreshHierarchy(this);
}

// The component is linked and in the list before Awake runs, so Awake can use its object and find
// itself there. On an inactive or unregistered object Awake is not called here.
void GameObject::Attach(std::unique_ptr<Component> c) {
    c->_gameObject = this;
    Component* raw = c.get();
    _components.push_back(std::move(c));
    if (_isRegistered && _activeInHierarchy) {
        raw->_isAwake = true;
        raw->Awake();
        Engine::Current().RefreshComponent(raw);
    }
}

// ---- Component ----

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (_gameObject && _gameObject->_isRegistered) Engine::Current().RefreshComponent(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Only the object's activity counts: a component that is itself disabled can still start a
    // routine.
    if (!_gameObject || !_gameObject->activeInHierarchy()) {
        Log::Warning("StartRoutine: \"" + (_gameObject ? _gameObject->name : std::string("?")) +
                     "\" is inactive, so the routine does not start");
        return {};
    }
    return Engine::Current().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle h) { Engine::Current().routines().Stop(h); }

void Component::StopAllRoutines() { Engine::Current().routines().StopAll(this); }

namespace {
// The parameters are taken by value so that they live in the coroutine's frame; references would
// dangle once Invoke has returned.
Routine DelayedCall(float delay, std::function<void()> call) {
    co_await WaitForSeconds(delay);
    call();
}
}  // namespace

// On an inactive object this returns an empty handle and the call is dropped, not postponed.
RoutineHandle Component::Invoke(std::function<void()> call, float delaySeconds) {
    return StartRoutine(DelayedCall(delaySeconds, std::move(call)));
}

// ---- Free functions ----

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    Engine& e = Engine::Current();
    e.BeginMaking();
    GameObject* copy = CloneTree(original);
    // The suffix adds up: a copy of "Box(Clone)" is named "Box(Clone)(Clone)".
    copy->name += "(Clone)";
    e.Adopt(copy, parent, false);
    e.EndMaking();
    return copy;
}

GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
    Engine& e = Engine::Current();
    e.BeginMaking();
    GameObject* copy = CloneTree(original);
    copy->name += "(Clone)";
    // Placed before it is adopted, so its creation callbacks already see the final pose.
    if (parent) {
        // The copy has no parent yet, so the world pose is converted by hand. Under an unrotated
        // parent at (10,0,0) with scale 2, world (14,0,0) becomes local (2,0,0). The scale is not
        // converted, so the copy still grows with its parent.
        copy->transform().SetLocalPosition(parent->InverseTransformPoint(position));
        copy->transform().SetLocalRotation(Quaternion::Inverse(parent->rotation()) * rotation);
    } else {
        copy->transform().SetLocalPosition(position);
        copy->transform().SetLocalRotation(rotation);
    }
    e.Adopt(copy, parent, false);
    e.EndMaking();
    return copy;
}

void Destroy(Object* object) { Destroy(object, 0.0f); }

void Destroy(Object* object, float delaySeconds) {
    if (object) Engine::Current().QueueDestroy(object, delaySeconds);
}

// Marks the whole tree from the root down, so calling it on a child also keeps its siblings.
// Children attached later are not marked by this call.
void DontDestroyOnLoad(GameObject* object) {
    if (!object || object->isTemplate()) return;
    Transform* root = object->transform().root();
    if (root != &object->transform()) {
        Log::Warning("DontDestroyOnLoad: \"" + object->name + "\" is not a root object; keeping its root instead");
    }
    struct Mark {
        static void Tree(Transform& t) {
            GameObject::Internal::SetPersistent(*t.gameObject());
            for (Transform* c : t.children()) Tree(*c);
        }
    };
    Mark::Tree(*root);
}

}  // namespace sb
