// Animated bodies: 100 humanoids of 16 bones stepped and posed every frame, with hits cross-fading in
// and out, and the allocations of a steady frame (there must be none).
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Animation.h"
#include "platform/PlatformTypes.h"

namespace {

using namespace sb;

std::string AssetsDir() { return (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string(); }

// The bone names the game's humanoid clips animate.
GameObject* Humanoid() {
    GameObject* body = GameObject::Create("Pedestrian");
    auto bone = [](const char* name, GameObject* parent, Vector3 at) {
        GameObject* g = GameObject::Create(name, &parent->transform());
        g->transform().SetLocalPosition(at);
        return g;
    };
    GameObject* hips = bone("Hips", body, {0, 0.95f, 0});
    GameObject* spine = bone("Spine", hips, {0, 0.1f, 0});
    GameObject* chest = bone("Chest", spine, {0, 0.25f, 0});
    GameObject* neck = bone("Neck", chest, {0, 0.25f, 0});
    bone("Head", neck, {0, 0.1f, 0});
    for (float side : {-1.0f, 1.0f}) {
        const bool left = side < 0;
        GameObject* upperArm = bone(left ? "LeftUpperArm" : "RightUpperArm", chest, {0.2f * side, 0.2f, 0});
        GameObject* lowerArm = bone(left ? "LeftLowerArm" : "RightLowerArm", upperArm, {0, -0.28f, 0});
        bone(left ? "LeftHand" : "RightHand", lowerArm, {0, -0.25f, 0});
        GameObject* upperLeg = bone(left ? "LeftUpperLeg" : "RightUpperLeg", hips, {0.1f * side, -0.05f, 0});
        GameObject* lowerLeg = bone(left ? "LeftLowerLeg" : "RightLowerLeg", upperLeg, {0, -0.42f, 0});
        bone(left ? "LeftFoot" : "RightFoot", lowerLeg, {0, -0.42f, 0});
    }
    return body;
}

void BM_AnimatedBodies(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RegisterPlatformTypes();
    Engine engine({AssetsDir(), 1});
    InstallPlatformModules(engine, {});
    std::vector<LoadIssue> issues;
    auto* controller = engine.assets().Load<AnimatorController>("animation/PedestrianWalking.json", issues);
    if (!controller) {
        state.SkipWithError("cannot load animation/PedestrianWalking.json");
        return;
    }
    std::vector<Animator*> animators;
    for (int i = 0; i < count; ++i) {
        auto* a = Humanoid()->AddComponent<Animator>();
        a->runtimeAnimatorController = controller;
        a->Play("Walk", -1, static_cast<float>(i) / static_cast<float>(count));  // out of step
        animators.push_back(a);
    }
    auto* system = engine.FindModule<AnimationSystem>();
    engine.Tick(1.0f / 60);  // binds and sets the frame time the system steps by
    long before = gAllocations.load();
    int frame = 0;
    for (auto _ : state) {
        // A few bodies are hit each frame: transitions, trigger use and cross-fades are in the mix.
        animators[static_cast<size_t>(frame % count)]->SetTrigger("Hit");
        ++frame;
        system->Update();
    }
    long allocs = gAllocations.load() - before;
    state.counters["per_body"] = benchmark::Counter(static_cast<double>(count),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_AnimatedBodies)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
