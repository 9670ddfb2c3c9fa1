// The player's event types: the landing and jump signals, the fall event with its height, and a small
// helper that keeps track of listeners added to other components' events.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Registry.h"

namespace sb {

// Raised by Collisions when the player lands lower than where the fall began.
using landing = Event<>;
// Raised by Jumping for every jump, on the ground or in the air.
using PlayerJump = Event<>;

// A scene event with one float: the height fallen, in metres. Authored calls to an operation that
// takes a float and carry no "arg" receive the height; calls with an "arg" get that fixed value.
class FallEvent {
public:
    ListenerId AddListener(std::function<void(float)> fn) { return _runtime.AddListener(std::move(fn)); }
    void RemoveListener(ListenerId id) { _runtime.RemoveListener(id); }
    void RemoveAllListeners() { _runtime.RemoveAllListeners(); }
    void Invoke(float height);
    size_t ListenerCount() const { return _runtime.ListenerCount() + persistent.calls.size(); }

    // The authored calls, and for each whether it takes the raised height.
    SceneEvent persistent;
    std::vector<bool> isDynamic;

private:
    Event<float> _runtime;
};

template <>
inline constexpr bool kHasOwnCodec<FallEvent> = true;

template <>
struct FieldCodec<FallEvent> {
    static constexpr const char* kName = "event";
    static void Read(const Json& j, FallEvent& out, LoadContext& ctx);
    static Json Write(const FallEvent& e) { return FieldCodec<SceneEvent>::Write(e.persistent); }
    static void Copy(const FallEvent& s, FallEvent& d, const CloneMap& m) {
        FieldCodec<SceneEvent>::Copy(s.persistent, d.persistent, m);
        d.isDynamic = s.isDynamic;
    }
};

// Listeners a component added to events owned by other components. RemoveAll (and the destructor)
// take them off again, but only from owners that still exist, so teardown order does not matter.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() { RemoveAll(); }

    // `event` is a member of `owner`; nothing happens without an owner.
    template <class Owner, class E, class F>
    void Add(Owner* owner, E& event, F&& fn) {
        if (!owner) return;
        ListenerId id = event.AddListener(std::forward<F>(fn));
        _entries.push_back({Ref<Object>(static_cast<Object*>(owner)), [&event, id] { event.RemoveListener(id); }});
    }
    void RemoveAll() {
        for (auto& e : _entries)
            if (e.owner) e.remove();
        _entries.clear();
    }

private:
    struct Entry {
        Ref<Object> owner;
        std::function<void()> remove;
    };
    std::vector<Entry> _entries;
};

}  // namespace sb
