// Frames per second of the window's renderer under whatever OpenGL the display gives (Mesa's
// software rasteriser under Xvfb): an empty scene, a city of 2,000 static boxes (merged), the same
// city with 100 moving bodies, and the city drawn box by box for comparison. Needs a display:
// xvfb-run -a build/bench/bench_RenderBench
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "frontend/GlRenderer.h"
#include "frontend/Window.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Presentation.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

namespace {

using namespace sb;

constexpr int kWidth = 1280, kHeight = 720;

// One hidden window for the whole program: opening one per benchmark would measure SDL, not us.
GlWindow* SharedWindow(std::string& error) {
    static GlWindow window;
    static bool isOpen = false, isTried = false;
    if (!isTried) {
        isTried = true;
        WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.hidden = true;
        isOpen = window.Open(o, error);
    }
    return isOpen ? &window : nullptr;
}

// Drives a body round a circle, as traffic or a falling prop would move every frame.
class Mover : public Component {
public:
    Vector3 centre;
    float radius = 5, speed = 1, phase = 0;
    void Update() override {
        phase += speed * Time::DeltaTime();
        transform().SetPosition(centre + Vector3{std::cos(phase) * radius, 1.0f + std::sin(phase * 2.0f), std::sin(phase) * radius});
        transform().SetEulerAngles({0, phase * kRad2Deg, 0});
    }
};

enum class Scene { Empty, City, CityWithMovers, CityUnmerged };

void BuildScene(Scene scene) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 45, -190});
    cam->transform().SetEulerAngles({18, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 800;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    auto* settings = GameObject::Create("Settings")->AddComponent<RenderSettings>();
    settings->isFogEnabled = true;
    if (scene == Scene::Empty) return;

    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetLocalScale({60, 1, 60});
    auto* g = ground->AddComponent<MeshRenderer>();
    g->mesh = PrimitiveShape::Plane;
    g->color = {0.3f, 0.32f, 0.34f, 1};
    g->isStatic = true;
    // 50 x 40 blocks, 8 m apart, of varied heights with windows.
    for (int i = 0; i < 2000; ++i) {
        int x = i % 50, z = i / 50;
        float h = 4.0f + static_cast<float>((x * 7 + z * 13) % 27);
        GameObject* b = GameObject::Create("Block");
        b->transform().SetPosition({(static_cast<float>(x) - 25) * 8, h * 0.5f, static_cast<float>(z) * 8 - 100});
        b->transform().SetLocalScale({6, h, 6});
        auto* r = b->AddComponent<MeshRenderer>();
        r->color = {0.55f + 0.01f * static_cast<float>(x % 20), 0.5f, 0.45f, 1};
        r->pattern = TexturePattern::Windows;
        r->tiling = {1.0f / 3.0f, 1.0f / 3.0f};
        r->isWorldTiling = true;
        r->isStatic = scene != Scene::CityUnmerged;
    }
    if (scene != Scene::CityWithMovers) return;
    for (int i = 0; i < 100; ++i) {
        GameObject* m = GameObject::Create("Body");
        m->transform().SetLocalScale({1.5f, 1.5f, 3});
        auto* r = m->AddComponent<MeshRenderer>();
        r->color = {static_cast<float>(i % 3) * 0.4f, 0.3f, 1.0f - static_cast<float>(i % 5) * 0.2f, 1};
        auto* mover = m->AddComponent<Mover>();
        mover->centre = {(static_cast<float>(i % 10) - 5) * 16 + 4, 0, static_cast<float>(i / 10) * 16 - 96};
        mover->radius = 3;
        mover->speed = 0.5f + static_cast<float>(i % 7) * 0.1f;
        mover->phase = static_cast<float>(i);
    }
}

void BM_Render(benchmark::State& state, Scene scene) {
    std::string error;
    GlWindow* window = SharedWindow(error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    RegisterPlatformTypes();
    {
        Engine engine({"assets", 1});
        InstallPlatformModules(engine, {.headless = false});
        auto* renderer = engine.AddModule(std::make_unique<GlRenderer>("assets"));
        if (!renderer->Initialise(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        int w = 0, h = 0;
        window->DrawableSize(w, h);
        Screen::SetSize(w, h);
        if (UISystem* ui = UISystem::Find()) ui->SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        BuildScene(scene);
        // Warm up: merging, uploads, and the driver's shader variants.
        for (int i = 0; i < 5; ++i) {
            engine.Tick(1.0f / 60.0f);
            window->SwapBuffers();
        }
        window->WaitForDrawing();
        long before = gAllocations.load();
        for (auto _ : state) {
            engine.Tick(1.0f / 60.0f);
            window->SwapBuffers();
            window->WaitForDrawing();
        }
        long allocations = gAllocations.load() - before;
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["draw_calls"] = renderer->stats().drawCalls;
        state.counters["merged_batches"] = renderer->stats().staticBatches;
        state.counters["triangles"] = renderer->stats().triangles;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    }
}

BENCHMARK_CAPTURE(BM_Render, EmptyScene, Scene::Empty)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, City2000StaticBoxes, Scene::City)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, City2000StaticBoxes100Moving, Scene::CityWithMovers)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, City2000BoxesUnmerged, Scene::CityUnmerged)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
