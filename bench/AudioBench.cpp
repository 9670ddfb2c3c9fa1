// Mixing: 32 playing sources (looping, pitched, placed in the world, with one-shots on top) into one
// frame of stereo output, and the allocations of a mix (there must be none).
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Audio.h"
#include "platform/PlatformTypes.h"

namespace {

using namespace sb;

std::unique_ptr<AudioClip> Tone(float frequency, float seconds) {
    auto c = std::make_unique<AudioClip>();
    AudioVoice v;
    v.wave = AudioWave::Saw;
    v.frequency = frequency;
    v.duration = seconds;
    v.lowPass = 2000;
    c->voices = {v};
    c->Synthesize();
    return c;
}

struct Scene {
    Engine engine{EngineSettings{".", 1}};
    AudioSystem* audio = nullptr;
    std::vector<std::unique_ptr<AudioClip>> clips;
    std::vector<AudioSource*> sources;

    explicit Scene(int count) {
        InstallPlatformModules(engine, {});
        audio = engine.FindModule<AudioSystem>();
        GameObject::Create("Listener")->AddComponent<AudioListener>();
        clips.push_back(Tone(220, 0.15f));  // the one-shot
        for (int i = 0; i < count; ++i) {
            clips.push_back(Tone(110.0f * static_cast<float>(1 + i % 7), 1.0f + 0.1f * static_cast<float>(i)));
            auto* s = GameObject::Create("Source")->AddComponent<AudioSource>();
            s->transform().SetPosition({static_cast<float>(i % 5) - 2, 0, static_cast<float>(i % 3) + 1});
            s->clip = clips.back().get();
            s->loop = true;
            s->volume = 0.5f;
            s->pitch = i % 4 == 0 ? 1.25f : 1.0f;
            s->spatialBlend = i % 2 == 0 ? 1.0f : 0.0f;
            s->Play();
            sources.push_back(s);
        }
    }
};

// One 60 Hz frame of output (735 stereo frames) from `count` sources.
void BM_MixSources(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RegisterPlatformTypes();
    Scene scene(count);
    std::vector<float> out(2 * 735);
    scene.audio->Mix(out.data(), 735);
    long before = gAllocations.load();
    int frame = 0;
    for (auto _ : state) {
        // Gunfire on a few sources, as in a fight: voices start, overlap and end.
        if (frame++ % 6 == 0) scene.sources[static_cast<size_t>(frame % count)]->PlayOneShot(scene.clips[0].get());
        scene.audio->Mix(out.data(), 735);
        benchmark::DoNotOptimize(out.data());
    }
    long allocs = gAllocations.load() - before;
    state.counters["per_source_frame"] = benchmark::Counter(static_cast<double>(count) * 735,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_mix"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError("a mix allocated");
}
BENCHMARK(BM_MixSources)->Arg(32)->Unit(benchmark::kMicrosecond);

// The whole audio frame of the engine: mix, hand to the output buffer, the silent device empties it.
void BM_AudioFrame(benchmark::State& state) {
    RegisterPlatformTypes();
    Scene scene(32);
    scene.engine.Tick(1.0f / 60);
    long before = gAllocations.load();
    for (auto _ : state) scene.audio->LateUpdate();
    long allocs = gAllocations.load() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError("an audio frame allocated");
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
