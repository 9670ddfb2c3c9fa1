// Timed sequences: C++20 coroutines that the engine resumes once per frame on the main thread.
//
//   Routine Blink() {
//       co_await WaitForSeconds(0.5f);   // game time: stands still at time scale 0
//       co_await NextFrame();
//       co_await OtherRoutine();          // runs the other routine to its end first
//   }
//   RoutineHandle h = StartRoutine(Blink());
//
// A routine runs at once until its first wait. It belongs to the component that started it: it stops
// when that component is destroyed or its object deactivated, not when the component is disabled.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace sb {

class BlockPool;
class Component;
struct RoutineRecord;

enum class WaitKind : uint8_t { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until, Child };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;       // game or real time for the second waits
        int64_t waitFrame = 0;     // the frame in which the wait began
        std::function<bool()> until;
        bool untilValue = true;    // WaitWhile waits for the condition to become false
        std::coroutine_handle<promise_type> parent;
        RoutineRecord* record = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        // Game logic throws nothing; an exception escaping a routine is a programming error.
        void unhandled_exception() { std::terminate(); }
        // Frames come from a pool (RoutineFrames), so that starting a routine during play makes no
        // heap allocation once the pool holds as many frames as ran at once.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); _h = std::exchange(o._h, {}); }
        return *this;
    }
    ~Routine() { Reset(); }

    // Awaiting a routine runs it as a child: the caller continues when it ends.
    bool await_ready() const noexcept { return !_h || _h.done(); }
    std::coroutine_handle<> await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

    Handle Release() { return std::exchange(_h, {}); }

private:
    void Reset() { if (_h) { _h.destroy(); _h = {}; } }
    Handle _h;
};

// Waits. Each is a plain value to co_await.
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// Checked once a frame, after the every-frame callbacks.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return !condition(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// The pool that routines' frames come from.
BlockPool& RoutineFrames();

// Names one started routine. Stale handles (the routine ended or was stopped) are harmless.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// One started routine, as the scheduler keeps it.
struct RoutineRecord {
    uint64_t id = 0;
    Component* owner = nullptr;
    Routine::Handle root;
    Routine::Handle leaf;  // the innermost routine, the one that is waiting
    bool isRunning = false;
    bool isStopRequested = false;
};

// The scheduler, owned by the engine. Game code reaches it through Component.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle h);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle h) const;
    // Resumes what waits on time, frames or conditions (frame step 4).
    void ResumeTimed();
    // Resumes what waits for the end of the frame (frame step 7).
    void ResumeEndOfFrame();
    size_t Count() const;
    void Clear();

private:
    bool IsDue(const RoutineRecord& r, bool endOfFrame) const;
    void Resume(size_t index);
    void Finish(size_t index);
    void Compact();

    std::vector<RoutineRecord*> _records;  // stable pointers: promises point back at their record
    std::vector<RoutineRecord*> _spare;    // finished records, for the next start
    uint64_t _nextId = 1;
    int _iterating = 0;
    bool _hasHoles = false;
    bool _inEndOfFrame = false;
};

}  // namespace sb
