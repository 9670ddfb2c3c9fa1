/*
 * Resumes suspended coroutines when their waits come due and frees their frames when they end or
 * are stopped. Each wait's await_suspend writes into the promise what it waits for; ResumeTimed
 * and ResumeEndOfFrame ask IsDue about the promise of each record's leaf and resume it. Awaiting
 * another routine moves leaf to the child, and the child's end moves it back. Finish leaves a null
 * in _records instead of erasing, and Compact removes those holes once _iterating is back at zero,
 * so indices hold during a pass.
 */
#include "platform/Routine.h"

#include <algorithm>

#include "platform/BlockPool.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace sb {

namespace {
// Set while end-of-frame waits resume, so a new end-of-frame wait means the next frame's end.
bool gInEndOfFrame = false;
// Rounding in the sum of frame times must not cost a whole frame on a wait.
constexpr double kTimeTolerance = 1e-5;

// Stamps the wait with the current frame, which IsDue compares so that a timed or next-frame wait
// lasts into a later frame.
Routine::promise_type& Begin(Routine::Handle h, WaitKind kind) {
    auto& p = h.promise();
    p.wait = kind;
    p.waitFrame = Clock::Global().frameCount;
    return p;
}
}  // namespace

BlockPool& RoutineFrames() {
    // Never destroyed: a routine held by a static object may be freed during the exit, after it.
    // It starts with a chunk of each size the game's routines' frames come in (128 to 256 bytes),
    // so that the first routine of a kind in play (the respawn's, the police's) takes no refill.
    static constexpr BlockPool::Blocks kStart[] = {{128, 1}, {144, 1}, {160, 1}, {176, 1}, {192, 1},
                                                   {208, 1}, {224, 1}, {240, 1}, {256, 1}};
    static BlockPool* pool = new BlockPool(kStart);
    return *pool;
}

void* Routine::promise_type::operator new(std::size_t size) { return RoutineFrames().Allocate(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { RoutineFrames().Free(frame, size); }

// Hands control straight to the parent, whose co_await then goes on. A root has no parent, so
// control returns to Resume, which sees root.done() and finishes the record.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.parent) {
        if (p.record) p.record->leaf = p.parent;
        p.parent.promise().wait = WaitKind::None;
        return p.parent;
    }
    return std::noop_coroutine();
}

// The child has been suspended since its creation, and returning its handle starts it. It shares
// the caller's record, so the scheduler polls the child's wait while the caller stands at
// WaitKind::Child.
std::coroutine_handle<> Routine::await_suspend(Handle caller) noexcept {
    auto& child = _h.promise();
    child.parent = caller;
    child.record = caller.promise().record;
    if (child.record) child.record->leaf = _h;
    caller.promise().wait = WaitKind::Child;
    return _h;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    Begin(h, WaitKind::GameSeconds).resumeAt = Clock::Global().gameTime + seconds;
}
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    Begin(h, WaitKind::RealSeconds).resumeAt = Clock::Global().realTime + seconds;
}
void NextFrame::await_suspend(Routine::Handle h) const noexcept { Begin(h, WaitKind::NextFrame); }
void WaitForEndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = Begin(h, WaitKind::EndOfFrame);
    // Begun in the end-of-frame pass of frame 10, the wait gets 11 and is first due in frame 11;
    // begun earlier in frame 10, it is due in that frame's own pass.
    if (gInEndOfFrame) p.waitFrame += 1;
}
void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    auto& p = Begin(h, WaitKind::Until);
    p.until = std::move(condition);
    p.untilValue = true;
}
void WaitWhile::await_suspend(Routine::Handle h) noexcept {
    auto& p = Begin(h, WaitKind::Until);
    p.until = std::move(condition);
    p.untilValue = false;
}

// ---- Scheduler ----

RoutineScheduler::~RoutineScheduler() {
    // Clear moves the live records to _spare, so the loop below frees them too.
    Clear();
    for (RoutineRecord* r : _spare) delete r;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    // Release has moved the frame's ownership here; an empty routine gives a handle with id 0 and
    // leaves no record.
    if (!h) return {};
    RoutineRecord* rec = nullptr;
    if (_spare.empty()) {
        rec = new RoutineRecord;
    } else {
        rec = _spare.back();
        _spare.pop_back();
    }
    *rec = RoutineRecord{_nextId++, owner, h, h, false, false};
    h.promise().record = rec;
    if (owner) owner->_routineCount += 1;
    _records.push_back(rec);
    // Taken before the first run, since a routine without a wait ends inside Resume and its record
    // may already be reused.
    RoutineHandle handle{rec->id};
    // The guard keeps indices stable if the routine starts or stops others before its first wait.
    ++_iterating;
    Resume(_records.size() - 1);
    if (--_iterating == 0) Compact();
    return handle;
}

void RoutineScheduler::Resume(size_t index) {
    RoutineRecord* r = _records[index];
    r->isRunning = true;
    r->leaf.promise().wait = WaitKind::None;
    r->leaf.resume();
    r->isRunning = false;
    if (r->root.done() || r->isStopRequested) Finish(index);
}

// Destroying the root can run destructors that start or stop routines, so the slot is emptied, the
// owner's count lowered and the root handle copied out before that.
void RoutineScheduler::Finish(size_t index) {
    RoutineRecord* r = _records[index];
    if (!r) return;
    _records[index] = nullptr;
    _hasHoles = true;
    if (r->owner) r->owner->_routineCount -= 1;
    Routine::Handle root = r->root;
    _spare.push_back(r);
    root.destroy();  // a stopped routine's locals (and awaited children) go with it
    if (_iterating == 0) Compact();
}

// Ids are not handed out twice, so a stale handle matches nothing even after its record was
// reused.
void RoutineScheduler::Stop(RoutineHandle h) {
    if (!h) return;
    for (size_t i = 0; i < _records.size(); ++i) {
        RoutineRecord* r = _records[i];
        if (!r || r->id != h.id) continue;
        // A routine stopping itself runs on to its next wait, then ends.
        if (r->isRunning) r->isStopRequested = true;
        else Finish(i);
        return;
    }
}

void RoutineScheduler::StopAll(const Component* owner) {
    if (!owner || owner->_routineCount == 0) return;
    ++_iterating;
    for (size_t i = 0; i < _records.size(); ++i) {
        RoutineRecord* r = _records[i];
        if (!r || r->owner != owner) continue;
        if (r->isRunning) r->isStopRequested = true;
        else Finish(i);
    }
    if (--_iterating == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    for (auto* r : _records)
        if (r && r->id == h.id) return !r->isStopRequested;
    return false;
}

bool RoutineScheduler::IsDue(const RoutineRecord& r, bool endOfFrame) const {
    const auto& p = r.leaf.promise();
    const Clock& c = Clock::Global();
    switch (p.wait) {
        // With the tolerance a time of 0.499995 already meets a resumeAt of 0.5, as 0.499995 +
        // 0.00001 = 0.500005.
        case WaitKind::GameSeconds: return !endOfFrame && c.frameCount > p.waitFrame && c.gameTime + kTimeTolerance >= p.resumeAt;
        case WaitKind::RealSeconds: return !endOfFrame && c.frameCount > p.waitFrame && c.realTime + kTimeTolerance >= p.resumeAt;
        case WaitKind::NextFrame: return !endOfFrame && c.frameCount > p.waitFrame;
        case WaitKind::EndOfFrame: return endOfFrame && c.frameCount >= p.waitFrame;
        // No frame check here, so a wait begun earlier in this frame can be met in the same
        // frame's pass.
        case WaitKind::Until: return !endOfFrame && p.until() == p.untilValue;
        case WaitKind::None:
        case WaitKind::Child: return false;
    }
    return false;
}

void RoutineScheduler::ResumeTimed() {
    ++_iterating;
    // The count is taken once: a routine started during the pass has already run to its first wait
    // and is looked at in the next pass.
    for (size_t i = 0, n = _records.size(); i < n; ++i) {
        RoutineRecord* r = _records[i];
        if (r && !r->isRunning && IsDue(*r, false)) Resume(i);
    }
    if (--_iterating == 0) Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    ++_iterating;
    gInEndOfFrame = true;
    for (size_t i = 0, n = _records.size(); i < n; ++i) {
        RoutineRecord* r = _records[i];
        if (r && !r->isRunning && IsDue(*r, true)) Resume(i);
    }
    gInEndOfFrame = false;
    if (--_iterating == 0) Compact();
}

size_t RoutineScheduler::Count() const {
    return static_cast<size_t>(std::count_if(_records.begin(), _records.end(), [](auto* r) { return r != nullptr; }));
}

void RoutineScheduler::Clear() {
    ++_iterating;
    for (size_t i = 0; i < _records.size(); ++i)
        if (_records[i]) Finish(i);
    --_iterating;
    _records.clear();
    _hasHoles = false;
}

void RoutineScheduler::Compact() {
    if (!_hasHoles) return;
    std::erase(_records, nullptr);
    _hasHoles = false;
}

}  // namespace sb
