// The UI's per-frame cost: one layout pass (which also builds the draw list and the hit list) over a
// HUD-sized tree of 500 widgets, and the hit test and click a tap costs. The layout pass runs every
// frame, so it must not allocate once its lists have grown.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/UI.h"

namespace {

using namespace sb;

RectTransform* Add(Transform& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos, Vector2 size) {
    GameObject* g = GameObject::Create(name, &parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// 50 panels of 10 widgets each (the panel, a label, a button with its caption, a slider with fill
// and handle, a radial icon, a stacked list of two rows): 500 widgets, a fifth of them text.
void BuildHud(Canvas& canvas) {
    Transform& root = canvas.transform();
    for (int i = 0; i < 50; ++i) {
        float x = static_cast<float>(i % 10) * 120.0f - 540.0f, y = static_cast<float>(i / 10) * 130.0f - 260.0f;
        RectTransform* panel = Add(root, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {110, 120});
        panel->gameObject()->AddComponent<Image>()->sprite = "rounded";
        Transform& p = panel->transform();

        auto* label = Add(p, "Label", {0, 1}, {1, 1}, {0, -10}, {-10, 20})->gameObject()->AddComponent<Text>();
        label->text = "Panel " + std::to_string(i);
        label->alignment = TextAnchor::MiddleCenter;

        RectTransform* button = Add(p, "Button", {0, 0}, {1, 0}, {0, 15}, {-10, 24});
        button->gameObject()->AddComponent<Image>();
        button->gameObject()->AddComponent<Button>();
        auto* caption = Add(button->transform(), "Caption", {0, 0}, {1, 1}, {}, {})->gameObject()->AddComponent<Text>();
        caption->text = "Buy 150$";
        caption->alignment = TextAnchor::MiddleCenter;

        RectTransform* sliderRt = Add(p, "Slider", {0, 0.5f}, {1, 0.5f}, {0, 0}, {-10, 10});
        auto* slider = sliderRt->gameObject()->AddComponent<Slider>();
        RectTransform* fill = Add(sliderRt->transform(), "Fill", {0, 0}, {1, 1}, {}, {});
        fill->gameObject()->AddComponent<Image>();
        RectTransform* handle = Add(sliderRt->transform(), "Handle", {0, 0}, {0, 1}, {}, {10, 0});
        handle->gameObject()->AddComponent<Image>()->sprite = "circle";
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->SetValue(static_cast<float>(i) / 50.0f);

        auto* icon = Add(p, "Icon", {1, 1}, {1, 1}, {-10, -30}, {16, 16})->gameObject()->AddComponent<Image>();
        icon->fillMethod = Image::FillMethod::Radial360;
        icon->fillAmount = 0.7f;

        RectTransform* list = Add(p, "List", {0, 0.5f}, {1, 0.5f}, {0, 30}, {0, 0});
        auto* stack = list->gameObject()->AddComponent<VerticalLayoutGroup>();
        stack->isHeightFitted = true;
        stack->spacing = 2;
        for (int r = 0; r < 2; ++r) Add(list->transform(), "Row", {0, 0}, {0, 0}, {}, {0, 8})->gameObject()->AddComponent<Image>();
    }
}

struct HudFixture {
    HudFixture() : engine({"assets", 1}) {
        ui = engine.AddModule(std::make_unique<UISystem>());
        ui->SetScreenSize({2340, 1080});
        canvas = GameObject::Create("HUD")->AddComponent<Canvas>();
        canvas->matchWidthOrHeight = 0.5f;
        BuildHud(*canvas);
        ui->Layout();  // grows the lists and loads the font once
    }
    Engine engine;
    UISystem* ui = nullptr;
    Canvas* canvas = nullptr;
};

void BM_LayoutFiveHundredWidgets(benchmark::State& state) {
    RegisterPlatformTypes();
    HudFixture f;
    long before = gAllocations.load();
    for (auto _ : state) {
        f.ui->Layout();
        benchmark::DoNotOptimize(f.ui->drawList().items.data());
    }
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["draw items"] = static_cast<double>(f.ui->drawList().items.size());
    state.counters["glyphs"] = static_cast<double>(f.ui->drawList().glyphs.size());
}
BENCHMARK(BM_LayoutFiveHundredWidgets)->Unit(benchmark::kMicrosecond);

// A tap on a button: a fresh layout for the press, another for the release, and the click.
void BM_TapAButton(benchmark::State& state) {
    RegisterPlatformTypes();
    HudFixture f;
    Rect r = GameObject::Find("HUD")->transform().GetChild(27)->Find("Button")->gameObject()->GetComponent<RectTransform>()->rect();
    long clicks = 0;
    f.canvas->transform().GetChild(27)->Find("Button")->gameObject()->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    f.ui->PointerDown(0, r.center());  // the pointer list grows once
    f.ui->PointerUp(0, r.center());
    long before = gAllocations.load();
    for (auto _ : state) {
        f.ui->PointerDown(0, r.center());
        f.ui->PointerUp(0, r.center());
    }
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    if (clicks != static_cast<long>(state.iterations()) + 1) state.SkipWithError("a tap did not click");
}
BENCHMARK(BM_TapAButton)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
