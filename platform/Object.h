// The base of everything a handle can point at, and the handle itself.
// A Ref<T> reads as empty once its object has been destroyed, instead of dangling.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace sb {

class Object;

// Shared by an object and every handle to it; the object clears it when it dies.
struct ObjectAnchor {
    Object* object = nullptr;
};

class Object {
public:
    Object() : _anchor(std::make_shared<ObjectAnchor>(ObjectAnchor{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { _anchor->object = nullptr; }

    const std::shared_ptr<ObjectAnchor>& Anchor() const { return _anchor; }

private:
    std::shared_ptr<ObjectAnchor> _anchor;
};

// A handle that cannot dangle. Copying it is cheap but not free (a shared count), so store it,
// do not rebuild it in per-frame loops.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _anchor(p ? static_cast<const Object*>(p)->Anchor() : nullptr) {}
    // Only upcasts convert implicitly; a downcast goes through Get() and dynamic_cast.
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {
        static_assert(std::is_convertible_v<U*, T*>, "Ref only converts to a base type");
    }

    T* Get() const {
        if (!_anchor || !_anchor->object) return nullptr;
        return static_cast<T*>(_anchor->object);
    }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing an empty or destroyed reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() { _anchor.reset(); }

private:
    std::shared_ptr<ObjectAnchor> _anchor;
};

}  // namespace sb
