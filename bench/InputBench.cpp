// The cost of latching a frame's input, and a check that a steady frame of it allocates nothing.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Input.h"

namespace {

using namespace sb;

// A busy frame on a phone with a keyboard attached: two fingers dragging (one lifts and comes back
// every few frames), a tap, the mouse moving, a key tapped, and a gamepad stick.
void QueueBusyFrame(InputSystem& in, int frame) {
    Vector2 a{200.0f + static_cast<float>(frame % 50), 200}, b{1000, 300.0f + static_cast<float>(frame % 40)};
    if (frame % 8 == 0) in.QueueTouch(TouchPhase::Began, 0, a);
    else if (frame % 8 == 7) in.QueueTouch(TouchPhase::Ended, 0, a);
    else in.QueueTouch(TouchPhase::Moved, 0, a);
    in.QueueTouch(TouchPhase::Moved, 1, b);
    in.QueueTouch(TouchPhase::Moved, 1, b + Vector2{1, 1});
    in.QueueTouch(TouchPhase::Began, 2, {640, 360});
    in.QueueTouch(TouchPhase::Ended, 2, {640, 360});
    in.QueueMouseMove(a, {1, -1});
    in.QueueKey(KeyCode::Space, frame % 2 == 0);
    in.QueueAxisLevel(InputAxis::Horizontal, static_cast<float>(frame % 10) / 10.0f, InputDevice::Gamepad);
}

void BM_LatchBusyFrame(benchmark::State& state) {
    InputSystem input;
    input.QueueTouch(TouchPhase::Began, 1, {1000, 300});
    int frame = 0;
    for (int i = 0; i < 64; ++i) {  // warm up the queues' capacity
        QueueBusyFrame(input, frame++);
        input.BeginFrame();
    }
    long before = gAllocations.load();
    long frames = 0;
    for (auto _ : state) {
        QueueBusyFrame(input, frame++);
        input.BeginFrame();
        benchmark::DoNotOptimize(Input::GetAxisRaw("Horizontal"));
        benchmark::DoNotOptimize(Input::touchCount());
        ++frames;
    }
    long allocations = gAllocations.load() - before;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    if (allocations != 0) state.SkipWithError("a steady frame of input allocated");
}
BENCHMARK(BM_LatchBusyFrame);

// What game code pays per read.
void BM_ReadAxisAndKeys(benchmark::State& state) {
    InputSystem input;
    input.QueueKey(KeyCode::D, true);
    input.BeginFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Input::GetAxisRaw("Horizontal"));
        benchmark::DoNotOptimize(Input::GetAxisRaw("Mouse Y"));
        benchmark::DoNotOptimize(Input::GetKeyDown(KeyCode::Space));
    }
}
BENCHMARK(BM_ReadAxisAndKeys);

}  // namespace

BENCHMARK_MAIN();
