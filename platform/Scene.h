// Scene objects, their transforms and their components, with the lifecycle of a component engine.
//
// Ownership: the engine owns every scene object; an object owns its components. Everything else holds
// a Ref<T>, which reads as empty once the target is destroyed. Destruction and scene loads are deferred
// to the end of the frame, so raw pointers obtained during a frame stay valid until then.
//
// The callbacks and the moment each runs (see docs/architecture.md, "One frame"):
//   Awake        once, when the object is made active in the hierarchy for the first time
//   OnEnable     each time the component becomes enabled and active in the hierarchy
//   Start        once, before its first Update (also for components made during a frame)
//   FixedUpdate  every fixed step, before the physics world steps
//   Update, LateUpdate   every frame
//   OnDisable    each time it stops being enabled and active; OnDestroy when it is destroyed
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace sb {

class GameObject;
class Component;
class Collider;
struct Collision;

// Position, rotation and scale relative to the parent, and the tree of objects.
class Transform {
public:
    explicit Transform(GameObject* owner) : _gameObject(owner) {}

    GameObject* gameObject() const { return _gameObject; }

    Vector3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; Touch(); }
    Quaternion localRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion q) { _localRotation = q.Normalized(); Touch(); }
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) { _localScale = s; Touch(); }
    Vector3 localEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    Vector3 TransformVector(Vector3 local) const;
    Vector3 InverseTransformVector(Vector3 world) const;

    enum class Space { World, Self };
    void Translate(Vector3 delta, Space space = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());

    Transform* parent() const { return _parent; }
    Transform* root();
    // Keeps the world pose by default; pass false to keep the local pose instead.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const { return _children.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return _children; }
    int GetSiblingIndex() const;
    // Finds a descendant by a path of names separated by '/', e.g. "Head/Camera".
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    // Grows whenever this transform or one of its parents changes; lets others cache world poses.
    uint64_t version() const;

private:
    friend class Engine;
    void Touch();

    GameObject* _gameObject;
    Vector3 _localPosition{};
    Quaternion _localRotation{};
    Vector3 _localScale{1, 1, 1};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    uint64_t _localVersion = 0;
    // version() as last worked out, good while no transform anywhere has changed since: the bones
    // of one body share their parents, and each would walk up every one of them.
    mutable uint64_t _version = 0;
    mutable uint64_t _versionCounted = ~uint64_t{0};
    // The world position and rotation as last worked out, with the version (plus one) they hold
    // for: animated bodies read them several times a frame, each a walk up every parent.
    mutable uint64_t _positionStamp = 0, _rotationStamp = 0;
    mutable Vector3 _worldPosition{};
    mutable Quaternion _worldRotation{};
};

// Thirty-two layers with names, as the project settings give them.
class Layers {
public:
    static constexpr int kCount = 32;
    static int NameToLayer(std::string_view name);  // -1 when no layer has that name
    static std::string_view LayerToName(int layer);
    // A mask of the named layers; unknown names are left out.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static void SetName(int layer, std::string name);
    static void ResetToDefaults();
};

class GameObject final : public Object {
public:
    // A new, active object at the scene root. During a frame it is live at once.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // The first active object with the tag, or nullptr.
    static GameObject* FindWithTag(std::string_view tag);
    static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);
    // An active object by path from the scene root ("City/Block1/Door"), or nullptr.
    static GameObject* Find(std::string_view path);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // A template is kept by the asset database and gets no callbacks; Instantiate copies it.
    bool isTemplate() const { return _isTemplate; }
    bool isPersistent() const { return _isPersistent; }
    bool isDestroyPending() const { return _isDestroyPending; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { Component* raw = c.get(); Attach(std::move(c)); return raw; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its parents. Inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &_transform; t; t = t->parent()) {
            const GameObject* g = t->gameObject();
            if (!includeInactive && !g->activeInHierarchy() && !g->isTemplate()) continue;
            if (T* c = g->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy() && !isTemplate()) return nullptr;
        if (T* c = GetComponent<T>()) return c;
        for (Transform* child : _transform.children())
            if (T* c = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy() && !isTemplate()) return;
        GetComponents<T>(out);
        for (Transform* child : _transform.children())
            child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Engine use only; the rest of the game goes through Create, Instantiate and Destroy.
    struct Internal;
    GameObject(std::string n, bool isTemplate);
    ~GameObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend struct Internal;
    void Attach(std::unique_ptr<Component> c);

    Transform _transform{this};
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _isTemplate = false;
    bool _isPersistent = false;
    bool _isDestroyPending = false;
    bool _isRegistered = false;  // in the engine's object list
    size_t _sceneIndex = 0;
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return _gameObject; }
    Transform& transform() const { return _gameObject->transform(); }
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy: the component gets frame callbacks.
    bool isActiveAndEnabled() const { return _isLive; }

    template <class T>
    T* GetComponent() const { return _gameObject->GetComponent<T>(); }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const { return _gameObject->GetComponentInParent<T>(includeInactive); }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const { return _gameObject->GetComponentInChildren<T>(includeInactive); }

    // Timed sequences owned by this component.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();
    // Calls `call` after `delaySeconds` of game time, like a routine that waits and then calls.
    RoutineHandle Invoke(std::function<void()> call, float delaySeconds);
    void CancelInvoke(RoutineHandle h) { StopRoutine(h); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    // The pointer went down on a collider of this object.
    virtual void OnMouseDown() {}

private:
    friend class Engine;
    friend class GameObject;
    friend struct GameObject::Internal;
    friend class RoutineScheduler;
    GameObject* _gameObject = nullptr;
    int _routineCount = 0;
    bool _enabled = true;
    bool _isLive = false;       // between OnEnable and OnDisable
    bool _isAwake = false;
    bool _isStarted = false;
    bool _isStartQueued = false;
    bool _isDestroyPending = false;
    size_t _liveSlot = 0;
};

// Copies a template (or any object) with its children and components. References inside the copied
// tree are remapped to the copy; references outside it are kept. The copy is active if the source is.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& originalComponent, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(*originalComponent.gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}
// Destroys an object (with its children) or a component at the end of the frame.
void Destroy(Object* object);
void Destroy(Object* object, float delaySeconds);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace sb
