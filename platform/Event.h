// Multicast callback lists.
//
// A listener may add or remove listeners (itself included) while the event is being raised: a removed
// listener that has not been called yet is skipped, an added one is first called at the next raise.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sb {

struct ListenerId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const ListenerId&) const = default;
};

template <class... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

    ListenerId AddListener(Callback callback) {
        ListenerId id{++_nextId};
        (_raising > 0 ? _added : _listeners).push_back({id, std::move(callback)});
        return id;
    }
    // Binds a member function of a component or any object that outlives the subscription.
    template <class C>
    ListenerId AddListener(C* target, void (C::*method)(Args...)) {
        return AddListener([target, method](Args... args) { (target->*method)(args...); });
    }
    void RemoveListener(ListenerId id) {
        if (!id) return;
        for (auto* list : {&_listeners, &_added})
            for (auto& l : *list)
                if (l.id == id) { l.id = {}; _hasHoles = true; }
        if (_raising == 0) Compact();
    }
    // Room for `n` listeners, so that adding up to that many allocates nothing but their callbacks.
    void Reserve(size_t n) { _listeners.reserve(n); }
    void RemoveAllListeners() {
        for (auto& l : _listeners) l.id = {};
        _added.clear();
        _hasHoles = true;
        if (_raising == 0) Compact();
    }
    // Raises the event. Raising it again from inside a listener is allowed.
    void Invoke(Args... args) {
        ++_raising;
        // The list is not modified while raising, so indices and the running callback stay valid.
        for (size_t i = 0, n = _listeners.size(); i < n; ++i)
            if (_listeners[i].id) _listeners[i].fn(args...);
        if (--_raising == 0) Compact();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto* list : {&_listeners, &_added})
            for (auto& l : *list) n += l.id ? 1 : 0;
        return n;
    }

private:
    struct Listener {
        ListenerId id;
        Callback fn;
    };
    void Compact() {
        if (_hasHoles) {
            std::erase_if(_listeners, [](const Listener& l) { return !l.id; });
            std::erase_if(_added, [](const Listener& l) { return !l.id; });
            _hasHoles = false;
        }
        for (auto& l : _added) _listeners.push_back(std::move(l));
        _added.clear();
    }

    std::vector<Listener> _listeners;
    std::vector<Listener> _added;  // subscribed while raising
    uint32_t _nextId = 0;
    int _raising = 0;
    bool _hasHoles = false;
};

}  // namespace sb
