// Frames per second of the window's renderer under whatever OpenGL the display gives (Mesa's
// software rasteriser under Xvfb), with draw calls, triangles, the processor time of a frame and its
// allocations: an empty scene, a city of 2,000 static boxes (merged), the same city with 100 moving
// bodies, the city's boxes not merged, a street with 60 people from the person templates and the
// held rifle with its arms (about 2,000 moving parts), and the game scene seen from above with all
// its people; the last two instanced and one draw per part. Needs a display, and the assets folder
// in the working directory:
// xvfb-run -a build/bench/bench_RenderBench
// The main thread's time (CPU) is steadier than the wall clock on a busy machine; LP_NUM_THREADS=0
// makes Mesa draw on that thread too, so it holds the whole frame's work.
// With SB_RENDER_BENCH_SHOT=DIR set, each scene's last frame is saved as DIR/<scene>.png.
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "app/Run.h"
#include "frontend/GlRenderer.h"
#include "frontend/Window.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Presentation.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "player/PlayerRespawn.h"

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

// Seconds of processor time the whole process has used, every thread: under a software OpenGL the
// driver's drawing threads do much of a frame's work (their waiting for work counts too).
double ProcessSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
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

// Walks a person to and fro along the pavement, turning at each end.
class Stroller : public Component {
public:
    float fromZ = 0, toZ = 10, speed = 1.2f;
    void Update() override {
        Vector3 p = transform().position();
        p.z += speed * Time::DeltaTime();
        if (p.z > toZ || p.z < fromZ) speed = -speed;
        transform().SetPosition(p);
        transform().SetEulerAngles({0, speed > 0 ? 0.0f : 180.0f, 0});
    }
};

enum class Scene { Empty, City, CityWithMovers, CityUnmerged, Street60People, GameSceneOverview };
const char* const kSceneNames[] = {"Empty", "City", "CityWithMovers", "CityUnmerged", "Street60People", "GameSceneOverview"};

// A street seen from a player's eyes down its middle: road, pavements and facades (static), 60 men
// and women from the person templates on the pavements and crossing (idle, talking, dancing, running,
// strolling), and the held rifle with its arms drawn by a second camera, as in the game.
bool BuildStreet(std::string& error) {
    std::vector<LoadIssue> issues;
    AssetDatabase& assets = Engine::Current().assets();
    assets.LoadProjectSettings(issues);
    const GameObject* man = assets.LoadTemplate("templates/people/Person.json", issues);
    const GameObject* woman = assets.LoadTemplate("templates/people/PersonWoman.json", issues);
    const GameObject* rifle = assets.LoadTemplate("templates/fps/Rifle.json", issues);
    if (!man || !woman || !rifle) {
        error = issues.empty() ? "templates missing" : issues.front().ToString();
        return false;
    }
    const uint32_t arms = LayerMask::Bit("FPS Arms");

    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 1.7f, 0});
    cam->transform().SetEulerAngles({4, 0, 0});
    auto* main = cam->AddComponent<Camera>();
    main->nearClipPlane = 0.05f;
    main->farClipPlane = 400;
    main->cullingMask = ~arms;
    GameObject* armsCam = GameObject::Create("Arms Camera", &cam->transform());
    auto* second = armsCam->AddComponent<Camera>();
    second->clearFlags = CameraClearFlags::Depth;
    second->depth = 1;
    second->nearClipPlane = 0.01f;
    second->farClipPlane = 5;
    second->cullingMask = arms;
    GameObject* held = Instantiate(*rifle, &cam->transform());
    held->transform().SetLocalPosition({0.25f, -0.25f, 0.5f});

    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>()->color = {1, 0.96f, 0.88f, 1};
    auto* settings = GameObject::Create("Settings")->AddComponent<RenderSettings>();
    settings->ambientLight = {0.45f, 0.48f, 0.55f, 1};
    settings->isFogEnabled = true;
    settings->fogStartDistance = 60;
    settings->fogEndDistance = 260;

    auto slab = [](const char* name, Vector3 centre, Vector3 size, Color color, TexturePattern pattern) {
        GameObject* g = GameObject::Create(name);
        g->transform().SetPosition(centre);
        g->transform().SetLocalScale(size);
        auto* r = g->AddComponent<MeshRenderer>();
        r->color = color;
        r->pattern = pattern;
        r->isStatic = true;
        return r;
    };
    MeshRenderer* road = slab("Road", {0, -0.05f, 100}, {8, 0.1f, 220}, {0.2f, 0.21f, 0.23f, 1}, TexturePattern::Road);
    road->patternColor = {0.9f, 0.9f, 0.85f, 1};
    road->tiling = {1, 40};
    for (float side : {-1.0f, 1.0f}) {
        slab("Pavement", {side * 7, 0.05f, 100}, {6, 0.1f, 220}, {0.6f, 0.6f, 0.58f, 1}, TexturePattern::None);
        for (int i = 0; i < 14; ++i) {
            float h = 9.0f + static_cast<float>((i * 7 + (side > 0 ? 3 : 0)) % 5) * 4.0f;
            MeshRenderer* b = slab("Facade", {side * 16, h * 0.5f, static_cast<float>(i) * 15 + 6}, {12, h, 14},
                                   {0.55f + 0.03f * static_cast<float>(i % 4), 0.5f, 0.45f, 1}, TexturePattern::Windows);
            b->tiling = {1.0f / 3.0f, 1.0f / 3.0f};
            b->isWorldTiling = true;
        }
    }

    // Rows on each pavement from 8 m to 68 m ahead, and a few on the road, each dressed from the
    // palettes by the names of the parts, as a crowd is: colours must not cost draws.
    const char* states[] = {"Idle", "Talking", "Dance", "RunAway"};
    const Color skins[] = {{0.96f, 0.8f, 0.69f}, {0.87f, 0.67f, 0.52f}, {0.76f, 0.55f, 0.4f}, {0.6f, 0.42f, 0.3f}, {0.45f, 0.3f, 0.2f}, {0.3f, 0.2f, 0.14f}};
    const Color clothes[] = {{0.24f, 0.45f, 0.62f}, {0.7f, 0.2f, 0.2f}, {0.2f, 0.5f, 0.3f}, {0.85f, 0.75f, 0.3f}, {0.5f, 0.3f, 0.6f}, {0.9f, 0.9f, 0.88f}, {0.15f, 0.15f, 0.17f}};
    const Color hair[] = {{0.1f, 0.08f, 0.06f}, {0.35f, 0.22f, 0.1f}, {0.8f, 0.65f, 0.35f}, {0.55f, 0.25f, 0.1f}};
    std::vector<MeshRenderer*> parts;
    auto dress = [&](GameObject& person, int i) {
        parts.clear();
        person.GetComponentsInChildren(parts);
        for (MeshRenderer* r : parts) {
            std::string_view name = r->gameObject()->name;
            if (name.starts_with("Skin")) r->color = skins[i % 6];
            else if (name.starts_with("Hair")) r->color = hair[i % 4];
            else if (name.starts_with("Shirt")) r->color = clothes[i % 7];
            else if (name.starts_with("Trousers")) r->color = clothes[(i * 3 + 2) % 7];
            else if (name.starts_with("Shoes")) r->color = clothes[(i + 5) % 7];
        }
    };
    for (int i = 0; i < 60; ++i) {
        float side = i % 2 == 0 ? -1.0f : 1.0f;
        float z = 8.0f + static_cast<float>(i / 2) * 2.0f;
        float x = side * (5.0f + static_cast<float>(i % 5) * 0.6f);
        if (i % 10 == 9) x = side * 1.5f;
        GameObject* person = Instantiate(i % 3 == 1 ? *woman : *man, {x, 0.1f, z}, Quaternion::Euler(0, side * -70.0f, 0));
        dress(*person, i);
        if (auto* animator = person->GetComponent<Animator>()) animator->Play(states[i % 4]);
        if (i % 4 == 3) {
            auto* walk = person->AddComponent<Stroller>();
            walk->fromZ = z - 3;
            walk->toZ = z + 3;
        }
    }
    return true;
}

// The game's own scene, with its HUD, held items and every pedestrian, seen from high above the
// middle of the city, so the whole city and all its people are in view at once: the game's worst
// frame for draw calls. The player's camera stays in the scene, switched off.
bool BuildGameOverview(std::string& error) {
    std::vector<LoadIssue> issues = Engine::Current().LoadSceneNow("GameScene");
    if (!issues.empty()) {
        error = issues.front().ToString();
        return false;
    }
    Camera* player = Camera::main();
    if (!player) {
        error = "the game scene has no main camera";
        return false;
    }
    player->SetEnabled(false);
    player->gameObject()->tag = "Untagged";
    // No opening: it hides the HUD for 4.15 s, and this is a frame of the game as it is played.
    if (GameObject* body = GameObject::FindWithTag("Player"))
        if (auto* respawn = body->GetComponent<PlayerRespawn>()) respawn->SetEnabled(false);
    GameObject* eye = GameObject::Create("Overview");
    eye->tag = "MainCamera";
    eye->transform().SetPosition({22, 170, -24});
    eye->transform().SetEulerAngles({90, 0, 0});
    auto* overview = eye->AddComponent<Camera>();
    overview->farClipPlane = 600;
    overview->cullingMask = ~LayerMask::Bit("FPS Arms");
    return true;
}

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

void BM_Render(benchmark::State& state, Scene scene, bool isInstanced) {
    std::string error;
    GlWindow* window = SharedWindow(error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    RegisterAllTypes();
    // The game scene's saved settings go to a scratch folder, not the player's.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "sb-render-bench";
    Prefs::Open(data.string());
    struct CloseStore {
        std::filesystem::path folder;
        ~CloseStore() {
            Prefs::Close();
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } closeStore{data};
    {
        Engine engine({"assets", 1});
        InstallPlatformModules(engine, {.headless = false});
        auto* renderer = engine.AddModule(std::make_unique<GlRenderer>("assets"));
        if (!renderer->Initialise(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        renderer->SetInstancingOn(isInstanced);
        int w = 0, h = 0;
        window->DrawableSize(w, h);
        Screen::SetSize(w, h);
        if (UISystem* ui = UISystem::Find()) ui->SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        if (scene == Scene::Street60People || scene == Scene::GameSceneOverview) {
            if (!(scene == Scene::Street60People ? BuildStreet(error) : BuildGameOverview(error))) {
                state.SkipWithError(error.c_str());
                return;
            }
        } else {
            BuildScene(scene);
        }
        // Warm up: merging, uploads, and the driver's shader variants.
        for (int i = 0; i < 5; ++i) {
            engine.Tick(1.0f / 60.0f);
            window->SwapBuffers();
        }
        window->WaitForDrawing();
        long before = gAllocations.load();
        double processBefore = ProcessSeconds();
        for (auto _ : state) {
            engine.Tick(1.0f / 60.0f);
            window->SwapBuffers();
            window->WaitForDrawing();
        }
        long allocations = gAllocations.load() - before;
        double processSeconds = ProcessSeconds() - processBefore;
        if (const char* dir = std::getenv("SB_RENDER_BENCH_SHOT")) {
            engine.Tick(1.0f / 60.0f);
            std::string file = std::string(dir) + "/" + kSceneNames[static_cast<int>(scene)] + (isInstanced ? "" : "OneDrawPerPart") + ".png";
            if (!window->SaveScreenshot(file, error))
                state.SkipWithError(error.c_str());
            window->SwapBuffers();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["draw_calls"] = renderer->stats().drawCalls;
        state.counters["merged_batches"] = renderer->stats().staticBatches;
        state.counters["triangles"] = renderer->stats().triangles;
        state.counters["moving_parts"] = renderer->stats().dynamicRenderers;
        state.counters["moving_draws"] = renderer->stats().dynamicDraws;
        state.counters["process_cpu_ms"] = processSeconds * 1000.0 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    }
}

BENCHMARK_CAPTURE(BM_Render, EmptyScene, Scene::Empty, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, City2000StaticBoxes, Scene::City, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, City2000StaticBoxes100Moving, Scene::CityWithMovers, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, City2000BoxesUnmerged, Scene::CityUnmerged, true)->UseRealTime()->Unit(benchmark::kMillisecond);
// The street with every moving part a draw call of its own, as before instancing, and as it is now.
BENCHMARK_CAPTURE(BM_Render, Street60PeopleOneDrawPerPart, Scene::Street60People, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, Street60People, Scene::Street60People, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, GameSceneOverviewOneDrawPerPart, Scene::GameSceneOverview, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, GameSceneOverview, Scene::GameSceneOverview, true)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
