// A handle to an interface that a component implements (IInteractable, IDamageable, ...). It reads as
// empty once the component is destroyed, like Ref<T>, which needs a type derived from Object.
#pragma once

#include "platform/Object.h"
#include "platform/Scene.h"

namespace sb {

template <class I>
class InterfaceRef {
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    // The component that implements I, or nullptr.
    explicit InterfaceRef(Component* c) : _owner(c), _interface(c ? dynamic_cast<I*>(c) : nullptr) {
        if (!_interface) _owner = nullptr;
    }

    I* Get() const { return _owner ? _interface : nullptr; }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    Component* component() const { return _owner.Get(); }
    bool operator==(const InterfaceRef& o) const { return Get() == o.Get(); }

    // Points the handle at `c` (empty if it does not implement I).
    void Set(Component* c) { *this = InterfaceRef(c); }
    // Empties the handle only if it still points at `c`.
    void Clear(Component* c) {
        if (component() == c) *this = {};
    }

    // The first component of the object that implements I, or an empty handle.
    static InterfaceRef On(const GameObject* object) {
        if (!object) return {};
        for (const auto& c : object->components())
            if (dynamic_cast<I*>(c.get())) return InterfaceRef(c.get());
        return {};
    }

private:
    Ref<Component> _owner;
    I* _interface = nullptr;
};

}  // namespace sb
