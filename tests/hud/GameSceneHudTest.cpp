// The HUD of the game scene as a player meets it: what each situation shows and hides (on foot, in a
// car's zone, driving, wanted, arrested, escaped, dead, selfie, dancing, the phone open), the switch
// of layouts on getting in and out, and, at four window shapes from 4:3 to 21:9, that no two visible
// widgets overlap and that every label fits its rectangle at a legible size. Headless: the rectangles
// come from the RectTransforms.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "bench/AllocationCounter.h"
#include "hud/UiManagerVelk.h"
#include "platform/Engine.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/UI.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "player/PlayerRespawn.h"
#include "vehicles/CarControllerZelto.h"

using namespace sb;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Shape {
    int width, height;
};
constexpr Shape kShapes[] = {{1280, 720}, {2400, 1080}, {1024, 768}, {2520, 1080}};

// Widgets that cover the view on purpose, each over the HUD while it is open: the layout check
// leaves them out (the text check does not).
const char* const kOverlays[] = {"HUD/DeathScreen", "HUD/Options/Panel", "HUD/PhonePanel", "HUD/Driving/NosPanel",
                                 "HUD/SelfiePanel", "HUD/Quest/QuestCompletePanel", "HUD/FightClub/FightEndPanel",
                                 "HUD/FightClub/CountDownText", "HUD/DamageFlash", "HUD/ScopeView"};

std::string PathOf(const GameObject* g) {
    std::string path = g->name;
    for (const Transform* t = g->transform().parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    return path;
}

bool IsOverlay(const std::string& path) {
    for (const char* o : kOverlays)
        if (path == o) return true;
    return false;
}

bool HasArea(const Rect& r) { return r.width > 0.5f && r.height > 0.5f; }

// What of the object is drawn: a live image or a label with text, of some opacity.
bool DrawsItself(const GameObject* g) {
    if (const auto* image = g->GetComponent<Image>(); image && image->enabled() && image->color.a > 0.02f) return true;
    const auto* text = g->GetComponent<Text>();
    return text && text->enabled() && text->color.a > 0.02f && !text->text.empty();
}

// The screen rectangle of everything drawn at and under `g`, and whether there is any.
bool DrawnBounds(const GameObject* g, Rect& bounds) {
    if (!g->activeInHierarchy()) return false;
    bool any = false;
    if (const auto* rt = g->GetComponent<RectTransform>(); rt && DrawsItself(g) && HasArea(rt->rect())) {
        bounds = rt->rect();
        any = true;
    }
    for (int i = 0; i < g->transform().childCount(); ++i) {
        Rect child;
        if (!DrawnBounds(g->transform().GetChild(i)->gameObject(), child)) continue;
        bounds = any ? Rect::MinMax(std::min(bounds.xMin(), child.xMin()), std::min(bounds.yMin(), child.yMin()),
                                    std::max(bounds.xMax(), child.xMax()), std::max(bounds.yMax(), child.yMax()))
                     : child;
        any = true;
    }
    return any;
}

struct Box {
    std::string path;
    Rect rect;
};

// The widgets under `g`: an object as wide and tall as the screen is a layer that holds widgets;
// anything smaller is one widget, as large as what is drawn of it (a gauge whose button is hidden
// is the gauge).
void CollectWidgets(const GameObject* g, Vector2 screen, std::vector<Box>& out) {
    if (!g->activeInHierarchy() || IsOverlay(PathOf(g))) return;
    const auto* rt = g->GetComponent<RectTransform>();
    const bool isLayer = !rt || g->GetComponent<Canvas>() ||
                         (rt->rect().width >= 0.95f * screen.x && rt->rect().height >= 0.95f * screen.y);
    if (!isLayer) {
        if (Rect drawn; DrawnBounds(g, drawn)) out.push_back({PathOf(g), drawn});
        return;
    }
    for (int i = 0; i < g->transform().childCount(); ++i) CollectWidgets(g->transform().GetChild(i)->gameObject(), screen, out);
}

void CollectTexts(const GameObject* g, std::vector<const Text*>& out) {
    if (!g->activeInHierarchy()) return;
    if (const auto* text = g->GetComponent<Text>(); text && text->enabled() && !text->text.empty()) out.push_back(text);
    for (int i = 0; i < g->transform().childCount(); ++i) CollectTexts(g->transform().GetChild(i)->gameObject(), out);
}

class GameSceneHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
        // Whether or not the scene plays its opening (the HUD hidden and the player held for 4.15 s),
        // everything here happens once the player has control.
        Frames(270);
        ui = UiManagerVelk::I;
        ASSERT_TRUE(ui);
        player = PlayerController::I;
        ASSERT_TRUE(player);
        ASSERT_TRUE(Find("HUD")->activeInHierarchy()) << "the HUD is back after the opening";
    }
    void TearDown() override {
        if (UISystem* system = UISystem::Find()) system->SetScreenSize({1280, 720});
        engine.reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kDt))); }
    // By path from the HUD or another root, hidden objects too.
    static GameObject* Find(std::string_view path) {
        const size_t slash = path.find('/');
        GameObject* g = GameObject::Find(path.substr(0, slash));
        for (size_t at = slash; g && at != std::string_view::npos;) {
            const size_t next = path.find('/', at + 1);
            const std::string_view name = path.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
            GameObject* child = nullptr;
            for (int i = 0; i < g->transform().childCount() && !child; ++i)
                if (g->transform().GetChild(i)->gameObject()->name == name) child = g->transform().GetChild(i)->gameObject();
            g = child;
            at = next;
        }
        EXPECT_TRUE(g) << path;
        return g;
    }
    static bool Shown(const char* path) {
        const GameObject* g = Find(path);
        return g && g->activeInHierarchy();
    }
    static void Click(const char* path) {
        GameObject* g = Find(path);
        auto* button = g ? g->GetComponent<Button>() : nullptr;
        ASSERT_TRUE(button) << path;
        button->onClick.Invoke();
    }
    bool OnFootShown() const {
        for (const auto& g : ui->playerHuds)
            if (!g || !g->activeSelf()) return false;
        return true;
    }
    bool OnFootHidden() const {
        for (const auto& g : ui->playerHuds)
            if (!g || g->activeSelf()) return false;
        return true;
    }
    int LitStars() const {
        int n = 0;
        for (const auto& star : ui->starImages) n += star && star->isActiveAndEnabled() ? 1 : 0;
        return n;
    }
    // Into the first parked car's zone, by its door.
    CarControllerZelto* StandByParkedCar() {
        GameObject* car = Find("ParkedCars/Parked1");
        const Vector3 exit = Find("ParkedCars/Parked1/ExitPoint")->transform().position();
        player->transform().SetPosition({exit.x, car->transform().position().y + 1.0f, exit.z});
        Physics::SyncTransforms();
        Frames(3);
        return car->GetComponent<CarControllerZelto>();
    }

    // Every widget pair that overlaps and every label that does not fit or is too small to read, at
    // each window shape, as one report ("" when there is none).
    static std::string LayoutProblems(const char* situation) {
        UISystem* system = UISystem::Find();
        std::ostringstream problems;
        const GameObject* hud = GameObject::Find("HUD");
        for (const Shape& shape : kShapes) {
            const Vector2 screen{static_cast<float>(shape.width), static_cast<float>(shape.height)};
            system->SetScreenSize(screen);
            const float scale = hud->GetComponent<Canvas>()->scaleFactor();
            const std::string at = std::string(situation) + " at " + std::to_string(shape.width) + "x" + std::to_string(shape.height) + ": ";
            std::vector<Box> widgets;
            CollectWidgets(hud, screen, widgets);
            for (size_t i = 0; i < widgets.size(); ++i) {
                const Rect& a = widgets[i].rect;
                if (a.xMin() < -0.5f || a.yMin() < -0.5f || a.xMax() > screen.x + 0.5f || a.yMax() > screen.y + 0.5f)
                    problems << at << widgets[i].path << " reaches off the screen\n";
                for (size_t j = i + 1; j < widgets.size(); ++j) {
                    const Rect& b = widgets[j].rect;
                    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.xMin(), b.xMin());
                    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.yMin(), b.yMin());
                    if (w > 0.5f && h > 0.5f) problems << at << widgets[i].path << " overlaps " << widgets[j].path << "\n";
                }
            }
            std::vector<const Text*> texts;
            CollectTexts(hud, texts);
            for (const Text* text : texts) {
                const Rect r = text->GetComponent<RectTransform>()->rect();
                if (!HasArea(r)) continue;  // a badge at scale 0
                const float shown = r.width / text->transform().localScale().x;  // the label's own scale aside
                const float units = shown / scale;
                const Vector2 size = text->PreferredSize(text->wrap ? units : 0);
                if (size.x > units + 1 || size.y > r.height / text->transform().localScale().y / scale + 1)
                    problems << at << "\"" << text->text << "\" (" << PathOf(text->gameObject()) << ") does not fit\n";
                if (text->fontSize * scale < 14)
                    problems << at << "\"" << text->text << "\" (" << PathOf(text->gameObject()) << ") is under 14 px\n";
            }
        }
        system->SetScreenSize({1280, 720});
        return problems.str();
    }

    std::unique_ptr<Engine> engine;
    UiManagerVelk* ui = nullptr;
    PlayerController* player = nullptr;
};

}  // namespace

TEST_F(GameSceneHudTest, EverySituationShowsItsWidgetsAndHidesTheOthers) {
    ASSERT_TRUE(Font::Get().isLoaded());
    // On foot.
    EXPECT_TRUE(OnFootShown());
    EXPECT_FALSE(Shown("HUD/CarButton"));
    EXPECT_FALSE(Shown("HUD/CarOutButton"));
    EXPECT_FALSE(Shown("HUD/Driving"));
    EXPECT_TRUE(Shown("HUD/DanceOn"));
    EXPECT_FALSE(Shown("HUD/DanceOff"));
    EXPECT_TRUE(Shown("HUD/PhoneButton"));
    EXPECT_EQ(LitStars(), 0);
    EXPECT_FALSE(Shown("HUD/Wanted/Arresting"));
    EXPECT_FALSE(Shown("HUD/Wanted/Escaping"));
    EXPECT_FALSE(Shown("HUD/Quest/QuestTipPanel"));
    EXPECT_FALSE(Shown("HUD/FightClub/FightClubButton"));
    EXPECT_FALSE(Shown("HUD/DeathScreen/Screen"));
    EXPECT_TRUE(LayoutProblems("on foot").empty()) << LayoutProblems("on foot");

    // Wanted, an officer close.
    ui->UpdateStarImages(3);
    ui->Arresting();
    Frames(1);
    EXPECT_EQ(LitStars(), 3);
    EXPECT_TRUE(Shown("HUD/Wanted/Arresting"));
    EXPECT_GT(ui->arrestTimerSlider->value(), 0);
    // The officers far.
    ui->Escaping();
    Frames(1);
    EXPECT_FALSE(Shown("HUD/Wanted/Arresting"));
    EXPECT_TRUE(Shown("HUD/Wanted/Escaping"));
    EXPECT_LT(ui->escapeTimerSlider->value(), 25);
    // Got away: the badge pops up where the panels were.
    ui->Escaped(false);
    Seconds(0.4f);
    EXPECT_EQ(LitStars(), 0);
    EXPECT_FALSE(Shown("HUD/Wanted/Escaping"));
    EXPECT_FLOAT_EQ(Find("HUD/Wanted/Escaped")->transform().localScale().x, 1);
    EXPECT_TRUE(LayoutProblems("escaped").empty()) << LayoutProblems("escaped");
    Seconds(1.5f);
    EXPECT_FLOAT_EQ(Find("HUD/Wanted/Escaped")->transform().localScale().x, 0);

    // The phone, opened and put away.
    Click("HUD/PhoneButton");
    Seconds(0.3f);
    const Rect phone = Find("HUD/PhonePanel")->GetComponent<RectTransform>()->rect();
    EXPECT_GE(phone.yMin(), -0.5f);
    EXPECT_LE(phone.yMax(), 720.5f) << "the open phone stands on the screen's bottom edge";
    Click("HUD/PhonePanel/CloseButton");
    Seconds(0.3f);
    EXPECT_LT(Find("HUD/PhonePanel")->GetComponent<RectTransform>()->rect().yMax(), 0) << "below the screen";

    // Dancing: the view is cleared but for the stop button, which brings everything back.
    Click("HUD/DanceOn");
    Frames(1);
    EXPECT_TRUE(player->isDancing);
    EXPECT_TRUE(Shown("HUD/DanceOff"));
    EXPECT_FALSE(Shown("HUD/DanceOn"));
    for (const auto& g : ui->selfieModeObjects) EXPECT_FALSE(g->activeSelf()) << g->name;
    Click("HUD/DanceOff");
    Frames(1);
    EXPECT_FALSE(player->isDancing);
    EXPECT_TRUE(Shown("HUD/DanceOn"));
    EXPECT_FALSE(Shown("HUD/DanceOff"));
    for (const auto& g : ui->selfieModeObjects) EXPECT_TRUE(g->activeSelf()) << g->name;

    // Inside the fight club (as the club switches them): its button, no dance or phone button.
    Find("HUD/FightClub/FightClubButton")->SetActive(true);
    Find("HUD/DanceOn")->SetActive(false);
    Find("HUD/PhoneButton")->SetActive(false);
    EXPECT_TRUE(LayoutProblems("in the fight club").empty()) << LayoutProblems("in the fight club");
    ui->SetFightUi();
    Seconds(0.5f);
    EXPECT_FALSE(Shown("HUD/FightClub/FightClubButton"));
    EXPECT_TRUE(Shown("HUD/FightClub/CountDownText"));
    for (const auto& g : ui->fightClubObjects) EXPECT_FALSE(g->activeSelf()) << g->name;
    Seconds(4);
    EXPECT_FALSE(Shown("HUD/FightClub/CountDownText"));
    ui->ResetFightUi();
    Find("HUD/DanceOn")->SetActive(true);
    Find("HUD/PhoneButton")->SetActive(true);

    // Selfie mode, then out of it again.
    Click("HUD/SelfieButton");
    Frames(1);
    for (const auto& g : ui->selfieModeObjects) EXPECT_FALSE(g->activeSelf()) << g->name;
    EXPECT_TRUE(Shown("HUD/SelfieButton")) << "the way out";
    Click("HUD/SelfieButton");
    Frames(1);
    for (const auto& g : ui->selfieModeObjects) EXPECT_TRUE(g->activeSelf()) << g->name;

    // Dead: every death is an arrest; the death screen offers the respawn.
    ui->UpdateStarImages(2);
    player->healthManager.Get()->Damage(1000);
    Frames(2);
    EXPECT_TRUE(Shown("HUD/DeathScreen/Screen"));
    EXPECT_TRUE(Shown("HUD/DeathScreen/Screen/RespawnButton"));
    EXPECT_EQ(LitStars(), 0) << "the arrest ends the chase";
    EXPECT_TRUE(Shown("HUD/PhoneButton"));
    EXPECT_FALSE(Shown("HUD/PhonePanel")) << "the death puts the phone away";
    EXPECT_TRUE(LayoutProblems("dead").empty()) << LayoutProblems("dead");
    Click("HUD/PhoneButton");
    Seconds(0.3f);
    EXPECT_TRUE(Shown("HUD/PhonePanel")) << "and it opens again";
}

// The bot found a getaway's badge allocating: its tweens' callbacks held more than fits their own
// storage. Each badge's pop, once warm, allocates nothing.
TEST_F(GameSceneHudTest, ABadgePopOnceWarmAllocatesNothing) {
    auto allocationsOfASecond = [&](void (*pop)(UiManagerVelk&)) {
        pop(*ui);
        Seconds(3);
        const long before = gAllocations.load();
        pop(*ui);
        Seconds(3);
        return gAllocations.load() - before;
    };
    EXPECT_EQ(allocationsOfASecond([](UiManagerVelk& hud) { hud.OnEscaped(); }), 0) << "a getaway";
    EXPECT_EQ(allocationsOfASecond([](UiManagerVelk& hud) { hud.OnDestinationReached(); }), 0) << "a destination";
}

TEST_F(GameSceneHudTest, GettingInSwapsTheOnFootControlsForTheDrivingOnesAndGettingOutSwapsThemBack) {
    CarControllerZelto* car = StandByParkedCar();
    ASSERT_TRUE(car);
    ASSERT_EQ(player->currentCar.Get(), car);
    EXPECT_TRUE(Shown("HUD/CarButton"));
    EXPECT_FALSE(Shown("HUD/CarOutButton"));
    ui->SetCurrentQuest();
    Find("HUD/Quest/QuestTipPanel/QuestTipTxt")->GetComponent<Text>()->SetText("Take the car to the garage by the park");
    ui->UpdateStarImages(5);
    ui->Arresting();
    Frames(1);
    EXPECT_TRUE(LayoutProblems("on foot by a car, wanted, a quest on").empty())
        << LayoutProblems("on foot by a car, wanted, a quest on");

    Click("HUD/CarButton");
    Frames(2);
    ASSERT_TRUE(player->isInCar);
    EXPECT_TRUE(ui->inCar);
    EXPECT_TRUE(OnFootHidden());
    EXPECT_FALSE(Shown("HUD/CarButton"));
    EXPECT_TRUE(Shown("HUD/CarOutButton"));
    EXPECT_TRUE(Shown("HUD/Driving"));
    EXPECT_TRUE(Shown("HUD/Driving/Nitro/Gauge"));
    EXPECT_NEAR(ui->nosSlider->value(), player->globalNos / 500, 1e-4f);
    ui->UpdateNosSlider(125);
    EXPECT_FLOAT_EQ(ui->nosSlider->value(), 0.25f);
    EXPECT_TRUE(LayoutProblems("driving").empty()) << LayoutProblems("driving");
    // The drift panel, and the refill offered in the nitro button's place.
    Click("HUD/Driving/DriftButton");
    Find("HUD/Driving/Nitro/Button")->SetActive(false);
    Find("HUD/Driving/FillNosButton")->SetActive(true);
    Frames(1);
    EXPECT_TRUE(Shown("HUD/Driving/DriftHud"));
    EXPECT_TRUE(LayoutProblems("drifting, out of nitro").empty()) << LayoutProblems("drifting, out of nitro");
    Click("HUD/Driving/FillNosButton");
    EXPECT_TRUE(Shown("HUD/Driving/NosPanel"));
    Click("HUD/Driving/NosPanel/CloseButton");
    EXPECT_FALSE(Shown("HUD/Driving/NosPanel"));

    Click("HUD/CarOutButton");
    Frames(2);
    EXPECT_FALSE(player->isInCar);
    EXPECT_FALSE(ui->inCar);
    EXPECT_TRUE(OnFootShown());
    EXPECT_FALSE(Shown("HUD/Driving"));
    EXPECT_FALSE(Shown("HUD/CarOutButton"));
    EXPECT_TRUE(Shown("HUD/CarButton")) << "still by the car";
}

// The desktop keys go through the HUD's buttons, so what the scene binds to them (the in-car flag)
// follows E and R as it follows a tap.
TEST_F(GameSceneHudTest, TheCarKeysSwitchTheHudAsTheButtonsDo) {
    CarControllerZelto* car = StandByParkedCar();
    ASSERT_TRUE(car);
    InputSystem* input = engine->FindModule<InputSystem>();
    const auto tap = [&](KeyCode key) {
        input->QueueKey(key, true);
        Frames(1);
        input->QueueKey(key, false);
        Frames(2);
    };
    tap(KeyCode::E);
    ASSERT_TRUE(player->isInCar);
    EXPECT_TRUE(ui->inCar);
    EXPECT_TRUE(OnFootHidden());
    tap(KeyCode::R);
    EXPECT_FALSE(player->isInCar);
    EXPECT_FALSE(ui->inCar);
    EXPECT_TRUE(OnFootShown());
}
