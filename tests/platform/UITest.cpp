// The UI without a window: layout, hit testing, pointer events, the draw list and scene authoring.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "EngineFixture.h"
#include "demo/Spinner.h"
#include "platform/UI.h"

using namespace sb;
namespace fs = std::filesystem;

namespace {

// The tables below fill this by position, so the member order matters. Anchors and pivot are
// fractions of a rectangle; position and size are in canvas units. An explicit {} for the size
// means a zero Vector2, while leaving it out keeps the 100 x 100 default.
struct Place {
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{100, 100};
};

// Checks the four numbers separately without stopping, so one failure message set shows whether
// the position, the size or both went wrong.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what, float tolerance = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.width, want.width, tolerance) << what;
    EXPECT_NEAR(got.height, want.height, tolerance) << what;
}

}  // namespace

// Tests drive the UISystem directly with screen points and read back rectangles, hits and draw
// items. Most rely on the default 1280 x 720 screen, where one canvas unit is one pixel, so the
// numbers in a Place can be read as pixels.
class UITest : public sbtest::EngineTest {
protected:
    // The base call must come first because the module is added to the engine it prepares.
    // Ownership moves into the engine and ui is a plain pointer to the module, so replacing the
    // engine leaves ui dangling until it is assigned again.
    void SetUp() override {
        EngineTest::SetUp();
        ui = engine->AddModule(std::make_unique<UISystem>());
    }

    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name, parent);
        auto* c = g->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // The parent is any Component, so a Canvas or another RectTransform can be passed directly.
    // The result has no graphic, so it cannot be hit or drawn until a test adds something to it.
    RectTransform* Widget(const std::string& name, Component* parent, const Place& at) {
        GameObject* g = GameObject::Create(name, &parent->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = at.anchorMin;
        rt->anchorMax = at.anchorMax;
        rt->pivot = at.pivot;
        rt->anchoredPosition = at.position;
        rt->sizeDelta = at.size;
        return rt;
    }
    // A widget with an Image: the usual raycast target.
    RectTransform* Panel(const std::string& name, Component* parent, const Place& at) {
        RectTransform* rt = Widget(name, parent, at);
        rt->gameObject()->AddComponent<Image>();
        return rt;
    }
    // Turns a miss into an empty string, so a table can expect "" where nothing is under the
    // point.
    std::string TopName(Vector2 p) {
        GameObject* g = ui->FindTopmost(p);
        return g ? g->name : "";
    }
    // Press and release come at the same point with no frame between them, so whatever a click
    // triggers has already run when this returns.
    void Tap(Vector2 p, int id = 0) {
        ui->PointerDown(id, p);
        ui->PointerUp(id, p);
    }

    UISystem* ui = nullptr;
};

// Anchors, pivots, scale factors, nested widgets and canvases, and Transform scale, each against the
// rectangle a person would measure on the screen.
TEST_F(UITest, LayoutPlacesRectanglesFromAnchorsPivotsAndTheCanvasScale) {
    // One row is one canvas with a chain of nested widgets. Only the last link is measured, so an
    // error in any ancestor's anchors, scale or pivot shows up in the expected rectangle.
    struct Case {
        const char* name;
        Vector2 screen;
        Canvas::ScaleMode mode;
        float match;
        std::vector<Place> chain;  // each a child of the one before
        int movedIndex;            // the link whose Transform is scaled and moved (-1 none)
        Vector2 scale;
        Vector2 offset;
        int nestedCanvasIndex;     // the link that also carries a Canvas (-1 none)
        Rect expected;             // of the last link
    };
    // On a 1280 x 720 screen the anchor is (640, 360) and the offset moves the pivot to (650,
    // 380). Taking off half of 100 x 50 gives the corner (600, 355).
    const Place centred{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}};
    // With the anchors apart, sizeDelta is added to the span between them: 1280 - 20 by 720 - 40.
    // The centred pivot shares the loss between both sides, which leaves margins of 10 and 20.
    const Place stretched{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}};
    // The pivot is the widget's own top-right corner, so it sits at (1270, 710) and the rectangle
    // reaches back 200 x 100 from there to (1070, 610).
    const Place topRight{{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}};
    const Place cornerChild{{0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20}};
    // Leaves a margin of 50 on the four sides, so a cornerChild inside it starts at 50 + 10 = 60.
    const Place inset{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}};
    // These rows set no reference resolution and count on the canvas default being 1280 x 720.
    // Changing that default would shift the expected values of the rows that use this mode.
    const auto S = Canvas::ScaleMode::ScaleWithScreenSize;
    // The half-and-half row tells a geometric blend from a plain average: the ratios 1.828 and 1.5
    // average to 1.664, which would make the width 166.4 instead of 165.6. In the scaled-parent
    // row the parent's corner (540, 310) moves away from its pivot (640, 360) to (440, 260), and
    // the child's 20 units become 40. In the shake row the offset (5, -5) counts double, so the
    // corner (1200, 710) becomes (1210, 700).
    const std::vector<Case> cases = {
        {"centre anchor, centre pivot, offset", {1280, 720}, S, 0, {centred}, -1, {}, {}, -1, {600, 355, 100, 50}},
        {"stretched anchors shrink by sizeDelta", {1280, 720}, S, 0, {stretched}, -1, {}, {}, -1, {10, 20, 1260, 680}},
        {"top-right anchor and pivot", {1280, 720}, S, 0, {topRight}, -1, {}, {}, -1, {1070, 610, 200, 100}},
        {"twice the reference: offsets and sizes double", {2560, 1440}, S, 0, {topRight}, -1, {}, {}, -1, {2140, 1220, 400, 200}},
        {"phone 19.5:9, matched by height: scale 1.5", {2340, 1080}, S, 1, {centred}, -1, {}, {}, -1, {1170 - 75 + 15, 540 - 37.5f + 30, 150, 75}},
        // sqrt(2340/1280 * 1080/720) = 1.655955
        {"phone 19.5:9, half width half height", {2340, 1080}, S, 0.5f, {centred}, -1, {}, {}, -1,
         {1170 - 82.7977f + 16.5596f, 540 - 41.3989f + 33.1191f, 165.5955f, 82.7977f}},
        {"constant pixel size ignores the screen", {2340, 1080}, Canvas::ScaleMode::ConstantPixelSize, 0, {cornerChild}, -1, {}, {}, -1, {10, 10, 20, 20}},
        {"child inside an inset parent", {1280, 720}, S, 0, {inset, cornerChild}, -1, {}, {}, -1, {60, 60, 20, 20}},
        {"a scaled parent carries its child about the parent's pivot", {1280, 720}, S, 0,
         {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20}}}, 0, {2, 2}, {}, -1,
         {440, 260, 40, 40}},
        {"a nested canvas is laid out in its parent and uses the root's scale", {2560, 1440}, S, 0,
         {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}}, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
          {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}}},
         -1, {}, {}, 1, {1180, 620, 20, 20}},
        {"a Transform offset (a shake) moves the widget in canvas units", {2560, 1440}, S, 0, {centred}, 0, {1, 1}, {5, -5}, -1, {1210, 700, 200, 100}},
    };
    for (const Case& c : cases) {
        // The screen size differs between rows and outlives the canvas, so it is set for each row
        // rather than left from the one before.
        ui->SetScreenSize(c.screen);
        Canvas* canvas = MakeCanvas("Canvas");
        canvas->scaleMode = c.mode;
        canvas->constantScaleFactor = 1;
        canvas->matchWidthOrHeight = c.match;
        Component* parent = canvas;
        RectTransform* last = nullptr;
        for (size_t i = 0; i < c.chain.size(); ++i) {
            last = Widget("W" + std::to_string(i), parent, c.chain[i]);
            // The scale and offset go on the Transform, apart from the anchored layout values, so
            // a row can show how the two combine.
            if (static_cast<int>(i) == c.movedIndex) {
                last->transform().SetLocalScale({c.scale.x, c.scale.y, 1});
                last->transform().SetLocalPosition({c.offset.x, c.offset.y, 0});
            }
            // A reference of 1 x 1 would give a huge scale if the nested canvas used its own, so
            // the expected 20 x 20 can only come from the root's scale of 2.
            if (static_cast<int>(i) == c.nestedCanvasIndex) last->gameObject()->AddComponent<Canvas>()->referenceResolution = {1, 1};
            parent = last;
        }
        // This reads the rectangle before any layout pass has run for the new widgets, so it
        // covers the on-demand calculation by itself.
        ExpectRect(last->rect(), c.expected, c.name);
        // The layout pass agrees with the on-demand rectangle.
        last->gameObject()->AddComponent<Image>();
        // Only the last link is given an Image, so it is the one thing this canvas draws and must
        // be the back item of the list.
        ui->Layout();
        // An assertion rather than an expectation, because back() on an empty vector is undefined.
        ASSERT_FALSE(ui->drawList().items.empty()) << c.name;
        ExpectRect(ui->drawList().items.back().rect, c.expected, std::string(c.name) + " (draw list)");
        // The canvas is destroyed and a frame is run before the next row, so that an old image
        // cannot end up as the back item there.
        Destroy(canvas->gameObject());
        Frames(1);
    }
}

// Widgets are placed so that each rule for skipping or ordering targets has a point of its own. No
// layout call is made: hit testing has to reflect the hierarchy as it stands, including the
// changes at the end of the test.
TEST_F(UITest, ThePointerGoesToTheFrontMostVisibleTarget) {
    // Enabled first but sorted above the main canvas.
    Canvas* popup = MakeCanvas("PopupCanvas", 1);
    // The popup canvas is created before the main one, so if creation order decided, Back would
    // cover it. Only the sorting order 1 puts it in front.
    Panel("Popup", popup, {{0, 0}, {0, 0}, {0, 0}, {1000, 600}, {100, 100}});  // 1000..1100 x 600..700

    Canvas* main = MakeCanvas("Main", 0);
    // Back fills the whole screen. A target that is skipped therefore yields "Back" rather than
    // "", which shows that the pointer went through to what lies behind and was not simply
    // swallowed.
    Panel("Back", main, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    RectTransform* parent = Panel("Parent", main, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 400}});
    Panel("Child", parent, {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {50, 50}});  // 50..100
    Panel("First", main, {{0, 0}, {0, 0}, {0, 0}, {500, 0}, {100, 100}});  // 500..600
    Panel("Second", main, {{0, 0}, {0, 0}, {0, 0}, {550, 0}, {100, 100}});  // 550..650, later sibling
    RectTransform* hidden = Panel("Hidden", main, {{0, 0}, {0, 0}, {0, 0}, {700, 0}, {100, 100}});
    hidden->gameObject()->SetActive(false);
    RectTransform* disabled = Panel("DisabledImage", main, {{0, 0}, {0, 0}, {0, 0}, {700, 200}, {100, 100}});
    disabled->GetComponent<Image>()->SetEnabled(false);
    Panel("NotATarget", main, {{0, 0}, {0, 0}, {0, 0}, {850, 0}, {100, 100}})->GetComponent<Image>()->raycastTarget = false;
    RectTransform* ghost = Panel("Ghost", main, {{0, 0}, {0, 0}, {0, 0}, {850, 200}, {100, 100}});
    ghost->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    // This child has an ordinary Image and no group of its own. The point (900, 250) lies on both
    // it and Ghost, so getting "Back" there shows that the group's setting reaches its descendants
    // too.
    Panel("GhostChild", ghost, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    RectTransform* mask = Panel("Mask", main, {{0, 0}, {0, 0}, {0, 0}, {0, 500}, {100, 100}});  // 0..100 x 500..600
    mask->gameObject()->AddComponent<RectMask>();
    // The child is 300 wide inside a mask of 100. It is hit at x 50, but at x 200 it lies inside
    // its own rectangle and outside the mask, so the pointer must fall through.
    Panel("Overflow", mask, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {300, 100}});  // 0..300, clipped at 100
    RectTransform* areaHolder = Widget("Area", main, {{0, 0}, {0, 0}, {0, 0}, {1100, 300}, {100, 100}});
    areaHolder->gameObject()->AddComponent<PointerArea>();  // a target with no Image
    // Overlay has no graphic, so only OverPopup inside it can be hit. OverPopupTwin takes the same
    // 1150..1250 square on the popup canvas, which makes the sorting order the only thing that
    // separates the two.
    RectTransform* over = Widget("Overlay", main, {{0, 0}, {0, 0}, {0, 0}, {1150, 0}, {100, 100}});
    Canvas* nested = over->gameObject()->AddComponent<Canvas>();
    nested->overrideSorting = true;
    nested->sortingOrder = 5;
    Panel("OverPopup", over, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    Panel("OverPopupTwin", popup, {{0, 0}, {0, 0}, {0, 0}, {1150, 0}, {100, 100}});

    struct Case {
        Vector2 at;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{75, 75}, "Child"},             // a child is over its parent
        {{300, 300}, "Parent"},
        {{525, 50}, "First"},
        {{575, 50}, "Second"},           // the later sibling is on top where they overlap
        {{750, 50}, "Back"},             // an inactive object gets nothing
        {{750, 250}, "Back"},            // nor does a disabled Image
        {{900, 50}, "Back"},             // nor an Image that is no raycast target
        {{900, 250}, "Back"},            // a group that does not block lets it through
        {{50, 550}, "Overflow"},
        {{200, 550}, "Back"},            // clipped away by the mask
        {{1050, 650}, "Popup"},          // the higher canvas wins, whatever the enable order
        {{1150, 350}, "Area"},
        {{1200, 50}, "OverPopup"},       // a nested canvas with its own order 5 beats the popup's 1
        {{1280, 720}, ""},               // the screen's top-right edge is outside every rectangle
        {{-1, 10}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TopName(c.at), c.expected) << "at " << c.at.x << ", " << c.at.y;

    // Hiding the top widget hands the pointer to the one below; showing it again takes it back.
    popup->gameObject()->SetActive(false);
    // Back is the only other target at this point, so it is what must appear as soon as the popup
    // is hidden, with no frame in between.
    EXPECT_EQ(TopName({1050, 650}), "Back");
    popup->gameObject()->SetActive(true);
    EXPECT_EQ(TopName({1050, 650}), "Popup");
    // This disables the Canvas component, not its object. The popup canvas has nothing at (75,
    // 75), so an empty result means the whole main tree has stopped taking hits.
    main->SetEnabled(false);
    EXPECT_EQ(TopName({75, 75}), "");
}

// Each table row is a press and a release with its own preparation, and the number of clicks is
// the result. The later steps cover a button that changes state while held and one that refuses
// clicks.
TEST_F(UITest, AClickIsAPressAndAReleaseOverTheSameInteractableButton) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Panel("Button", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}});  // 100..300 x 100..200
    auto* button = rt->gameObject()->AddComponent<Button>();
    // The label stretches over the whole button and is drawn after it, so the pointer meets the
    // Text first. The press has to climb from there to the Button for the first row to count a
    // click.
    RectTransform* label = Widget("Label", rt, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    label->gameObject()->AddComponent<Text>()->text = "OK";
    Panel("Elsewhere", canvas, {{0, 0}, {0, 0}, {0, 0}, {400, 100}, {100, 100}});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    struct Case {
        const char* name;
        std::function<void()> setup;
        Vector2 down, up;
        int expected;
    };
    // The points on and onOtherEdge are 140 units apart, yet both lie on the button. A click
    // depends on where the press and the release land, not on how far apart they are.
    const Vector2 on{150, 150}, onOtherEdge{290, 190}, off{450, 150};
    const std::vector<Case> cases = {
        {"press and release on it (the label passes it up)", [] {}, on, onOtherEdge, 1},
        {"released elsewhere", [] {}, on, off, 0},
        {"pressed elsewhere, released on it", [] {}, off, on, 0},
        {"not interactable", [&] { button->interactable = false; }, on, on, 0},
        {"inside a group that is not interactable", [&] { canvas->gameObject()->AddComponent<CanvasGroup>()->interactable = false; }, on, on, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        // The preparation runs just before the press, because it changes state the rows share. The
        // lines after the check undo it.
        c.setup();
        ui->PointerDown(1, c.down);
        ui->PointerUp(1, c.up);
        EXPECT_EQ(clicks, c.expected) << c.name;
        button->interactable = true;
        // Only the last row adds a group. If it stayed, the button would remain blocked and the
        // held-button check below could not see it pressed. The frame after it lets the removal
        // finish.
        if (auto* g = canvas->GetComponent<CanvasGroup>()) Destroy(g);
        Frames(1);
    }

    // Hidden while held: the release clicks nothing.
    clicks = 0;
    ui->PointerDown(1, on);
    // Confirms that the press was taken. Otherwise the missing click below would prove nothing
    // about hiding the button.
    EXPECT_TRUE(button->isPressed());
    rt->gameObject()->SetActive(false);
    ui->PointerUp(1, on);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isPressed());
    rt->gameObject()->SetActive(true);

    // A non-interactable button still takes the pointer: nothing behind it is pressed.
    button->interactable = false;
    // The return value says whether the UI took the press, which is separate from whether the
    // button can be clicked. The selected object is the button's own object, although the label is
    // what lies under the pointer.
    EXPECT_TRUE(ui->PointerDown(2, on));
    EXPECT_EQ(ui->selectedObject(), rt->gameObject());
    ui->PointerUp(2, on);
}

// Listeners change the list while it is being walked. A removed listener that has not had its turn
// is skipped at once, while an added one waits for the next click.
TEST_F(UITest, ListenersAddedAndRemovedWhileAClickIsRaisedTakeEffectFromTheNextClick) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Panel("Button", canvas, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}});
    auto* button = rt->gameObject()->AddComponent<Button>();
    std::vector<std::string> log;
    // Both ids are captured by reference, because the value of each is known only after
    // AddListener returns. An empty id tests as false, which the first listener uses to mean that
    // its work is done.
    ListenerId second, self;
    button->onClick.AddListener([&] {
        log.push_back("first");
        // Limits the change to the first click. Without it, later clicks would keep adding
        // listeners and the expected logs would grow.
        if (second) {
            button->onClick.RemoveListener(second);  // not yet called: skipped this time
            second = {};
            button->onClick.AddListener([&] { log.push_back("added"); });  // first called next time
        }
    });
    second = button->onClick.AddListener([&] { log.push_back("second"); });
    self = button->onClick.AddListener([&] {
        log.push_back("once");
        button->onClick.RemoveListener(self);
    });

    Tap({50, 50});
    // Trace of the first click: "first" removes the second listener and adds a new one, the second
    // is skipped, "once" runs and removes itself, and the new one is not called yet.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "once"}));
    log.clear();
    Tap({50, 50});
    // What is left is the first listener and the one added during the previous click, in that
    // order. Both of the others are gone.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
    log.clear();
    // Raised from code: the same listeners, no pointer needed.
    button->onClick.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));

    // A listener that hides its own button and presses again does not confuse the pointer state.
    button->onClick.RemoveAllListeners();
    int clicks = 0;
    button->onClick.AddListener([&] {
        ++clicks;
        rt->gameObject()->SetActive(false);
        // Presses again with the id whose release is still being handled, after the only widget
        // has been hidden. The pointer must end up holding nothing, even though the outer release
        // finishes after this call.
        ui->PointerDown(0, {50, 50});
    });
    Tap({50, 50});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui->IsPointerCaptured(0));  // the second press found nothing
    ui->PointerUp(0, {50, 50});
}

// The handle position is a fraction of the slider's width, mapped onto the value range. The same
// rule is checked through the pointer, from code, with rounding and in the reversed direction.
TEST_F(UITest, SlidersFollowThePointerAndClampTheirValue) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Panel("Slider", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20}});  // 100..300
    auto* slider = rt->gameObject()->AddComponent<Slider>();
    RectTransform* fillArea = Widget("FillArea", rt, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    // With a sizeDelta of zero the fill is exactly the span between its anchors, so it starts with
    // no width and shows only what the slider gives it.
    RectTransform* fill = Panel("Fill", fillArea, {{0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {0, 0}});
    slider->fillRect = fill;
    slider->minValue = 0;
    slider->maxValue = 25;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    // (150 - 100) / 200 is a quarter, and a quarter of 25 is 6.25. The press alone sets the value,
    // without waiting for a drag, and the fill becomes 50 of 200 wide.
    ui->PointerDown(3, {150, 110});  // a quarter along
    EXPECT_NEAR(slider->value(), 6.25f, 1e-4f);
    ExpectRect(fill->rect(), {100, 100, 50, 20}, "fill at a quarter");
    ui->PointerMove(3, {250, 300});  // no threshold, and the height does not matter
    EXPECT_NEAR(slider->value(), 18.75f, 1e-4f);
    ui->PointerMove(3, {900, 110});  // beyond the end
    EXPECT_FLOAT_EQ(slider->value(), 25);
    ui->PointerMove(3, {950, 110});  // still beyond: no change, no event
    ui->PointerUp(3, {950, 110});
    // The three changes are 6.25, 18.75 and 25. The second move past the end and the release leave
    // the value at 25, so they must raise nothing.
    EXPECT_EQ(changes.size(), 3u);

    // Set from code, as the HUD's timers do.
    slider->SetValue(slider->value() + 100);
    EXPECT_FLOAT_EQ(slider->value(), 25);
    slider->SetValue(-3);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    slider->wholeNumbers = true;
    // With whole numbers on, 7.6 is rounded to the nearest integer rather than cut to 7.
    slider->SetValue(7.6f);
    EXPECT_FLOAT_EQ(slider->value(), 8);
    slider->direction = Slider::Direction::RightToLeft;
    // Whole numbers are turned off before the press. Left on, the expected 18.75 would be rounded.
    slider->wholeNumbers = false;
    // The same point gave 6.25 from left to right. Counted from the right edge it is three
    // quarters along, so the value is 18.75 and the fill covers 150..300.
    ui->PointerDown(3, {150, 110});
    EXPECT_NEAR(slider->value(), 18.75f, 1e-4f);
    ui->PointerUp(3, {150, 110});
    ExpectRect(fill->rect(), {150, 100, 150, 20}, "right-to-left fill");

    slider->interactable = false;
    // A press here would give (300 - 290) / 200 of 25, which is 1.25. The value staying at 18.75
    // therefore shows that the press was ignored.
    ui->PointerDown(3, {290, 110});
    ui->PointerUp(3, {290, 110});
    EXPECT_NEAR(slider->value(), 18.75f, 1e-4f);
}

// A phone message list: a clipped viewport, a stacked content taller than it, buttons on the items.
class UIScrollTest : public UITest {
protected:
    // Builds the list once for the tests of this class. The ids collected in clicked are item
    // indices, so a test can tell which button fired and not just that one did.
    void SetUp() override {
        UITest::SetUp();
        Canvas* canvas = MakeCanvas("Canvas");
        RectTransform* view = Panel("View", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 300}});  // y 100..400
        view->gameObject()->AddComponent<RectMask>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        // Anchors and pivot are on the viewport's top edge, so the content grows downwards from y
        // 400 as its height is fitted. A positive anchoredPosition.y moves it up and brings later
        // items into view.
        content = Widget("Content", view, {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
        auto* stack = content->gameObject()->AddComponent<VerticalLayoutGroup>();
        stack->spacing = 10;
        stack->paddingTop = 5;
        stack->paddingBottom = 5;
        stack->isHeightFitted = true;
        for (int i = 0; i < 10; ++i) {
            // The items give only a height. Their width and place come from the stack, so the
            // anchors and the zero width written here do not show in the result.
            RectTransform* item = Panel("Item" + std::to_string(i), content, {{0, 0}, {0, 0}, {0.5f, 0.5f}, {}, {0, 90}});
            auto* b = item->gameObject()->AddComponent<Button>();
            b->onClick.AddListener([this, i] { clicked.push_back(i); });
        }
        scroll->content = content;
        // The content starts with no height. This pass fits it and places the items, so that the
        // tests begin with a settled list and a known scroll range.
        ui->Layout();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<int> clicked;
};

TEST_F(UIScrollTest, TheStackPlacesItemsAndFitsTheContent) {
    // 5 + 10 * 90 + 9 * 10 + 5
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 1000);
    // The content's top is at 400. Less the padding of 5, the first item spans 305..395, and a
    // spacing of 10 puts the second at 205..295.
    ExpectRect(GameObject::Find("Canvas/View/Content/Item0")->GetComponent<RectTransform>()->rect(), {100, 305, 200, 90}, "first item");
    ExpectRect(GameObject::Find("Canvas/View/Content/Item1")->GetComponent<RectTransform>()->rect(), {100, 205, 200, 90}, "second item");
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    // Item 3 (y 5..95) lies below the viewport: drawn clipped, and not hit.
    EXPECT_EQ(TopName({200, 50}), "");
    // Looks the item up through its source object, because its index in the list depends on what
    // else is drawn. Staying null means it was left out altogether, which the assertion below
    // catches before the pointer is used.
    const UIDrawItem* item3 = nullptr;
    for (const auto& it : ui->drawList().items)
        if (it.source && it.source->gameObject()->name == "Item3") item3 = &it;
    ASSERT_NE(item3, nullptr);
    EXPECT_TRUE(item3->hasClip);
    // The clip is the viewport's rectangle, not the item's. An item outside it stays in the list,
    // and the clip is what hides it.
    ExpectRect(item3->clip, {100, 100, 200, 300}, "clip");
}

// The same press can end as a click or as a scroll, depending on how far the pointer travels. No
// frame runs in this test, so no glide can shift the positions between the steps.
TEST_F(UIScrollTest, DraggingScrollsWithinBoundsAndCancelsTheItemsClick) {
    // Item2 spans y 105..195 before any scrolling, so the press is well inside it and a move of 5
    // stays on it.
    ui->PointerDown(0, {200, 150});  // on Item2
    ui->PointerMove(0, {200, 155});  // under the threshold: still a press
    ui->PointerUp(0, {200, 155});
    EXPECT_EQ(clicked, std::vector<int>{2});
    clicked.clear();

    ui->PointerDown(0, {200, 150});
    // The distance used up in crossing the threshold is not scrolled. The content follows from
    // 165, so the next move to 265 gives exactly 100.
    ui->PointerMove(0, {200, 165});  // crosses the threshold: the drag takes over from here
    ui->PointerMove(0, {200, 265});
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_NEAR(content->anchoredPosition.y, 100, 1e-3f);
    ui->PointerMove(0, {200, 5000});  // far past the bottom of the content
    // The content is 1000 high and the viewport 300, so 700 is the furthest the list can scroll,
    // however far the pointer goes.
    EXPECT_NEAR(content->anchoredPosition.y, 700, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
    ui->PointerUp(0, {200, 5000});
    EXPECT_TRUE(clicked.empty());
    // Scrolled by 700, Item9 spans y 105..195, where Item2 was at the start. The hit test follows
    // the scrolled positions at once.
    EXPECT_EQ(TopName({200, 150}), "Item9");

    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3f);
    ui->PointerDown(0, {200, 150});
    // Moves down by 30, enough to start a drag, and then further. At the top of the list this
    // would need a negative offset, so the content stays at 0.
    ui->PointerMove(0, {200, 120});
    ui->PointerMove(0, {200, 50});  // above the top: refused
    EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3f);
    ui->PointerUp(0, {200, 50});
}

// Frames matter here, unlike in the other drag tests: speed can only be judged from movement over
// time, and the glide advances as frames run.
TEST_F(UIScrollTest, AFlickGlidesOnAndSlowsToAStop) {
    ui->PointerDown(0, {200, 150});
    // Crosses the threshold, so scrolling counts from 161. The release at 221 must then leave the
    // content at 60.
    ui->PointerMove(0, {200, 161});
    // Moves 20 units in each frame of 0.02 s, which is about 1000 units per second, so a clear
    // speed exists at the release.
    for (int i = 0; i < 3; ++i) {
        ui->PointerMove(0, {200, 161.0f + 20.0f * static_cast<float>(i + 1)});
        Frames(1, 0.02f);
    }
    ui->PointerUp(0, {200, 221});
    float released = content->anchoredPosition.y;
    EXPECT_NEAR(released, 60, 1e-3f);
    EXPECT_GT(scroll->velocity.y, 0);
    Frames(5, 0.02f);
    float after = content->anchoredPosition.y;
    EXPECT_GT(after, released);
    // Four seconds are enough for the glide to end. The exact comparison with zero requires the
    // speed to be cut off at last, not merely to become very small.
    Frames(200, 0.02f);
    EXPECT_EQ(scroll->velocity.y, 0);
    float stopped = content->anchoredPosition.y;
    Frames(5, 0.02f);
    // Exact equality again: once the speed is zero, further frames must not shift the content at
    // all.
    EXPECT_EQ(content->anchoredPosition.y, stopped);
    EXPECT_LE(stopped, 700);

    // A finger that stops before lifting leaves no glide.
    ui->PointerDown(0, {200, 150});
    ui->PointerMove(0, {200, 161});
    ui->PointerMove(0, {200, 200});
    Frames(1);
    // The pointer stays down without moving while frames pass, so the speed from the earlier moves
    // has to fade before the release.
    Frames(30);  // held still
    ui->PointerUp(0, {200, 200});
    EXPECT_LT(scroll->velocity.Magnitude(), 1.0f);
}

// Two areas share the screen and are used by two pointers whose events are interleaved. The log
// covers both, so it checks the order of events as well as their contents.
TEST_F(UITest, PointerAreasReportDownDragAndUpPerPointer) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* left = Widget("Stick", canvas, {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {}, {}});
    RectTransform* right = Widget("Swipe", canvas, {{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
    auto* stick = left->gameObject()->AddComponent<PointerArea>();
    auto* swipe = right->gameObject()->AddComponent<PointerArea>();
    std::vector<std::string> log;
    // Returns a listener that copies the two labels, since the parameters are gone once this
    // returns, and refers to the log, which must outlive the listeners. Positions are cut to
    // integers to keep the expected lines readable.
    auto record = [&](const char* area, const char* what) {
        return [&log, area, what](const PointerEventData& e) {
            log.push_back(std::string(area) + " " + what + " id" + std::to_string(e.pointerId) + " at " + std::to_string(int(e.position.x)) + "," +
                          std::to_string(int(e.position.y)) + " d " + std::to_string(int(e.delta.x)) + "," + std::to_string(int(e.delta.y)) +
                          " from " + std::to_string(int(e.pressPosition.x)));
        };
    };
    stick->onPointerDown.AddListener(record("stick", "down"));
    stick->onDrag.AddListener(record("stick", "drag"));
    stick->onPointerUp.AddListener(record("stick", "up"));
    swipe->onPointerDown.AddListener(record("swipe", "down"));
    swipe->onDrag.AddListener(record("swipe", "drag"));
    swipe->onPointerUp.AddListener(record("swipe", "up"));

    EXPECT_TRUE(ui->PointerDown(4, {100, 100}));
    ui->PointerDown(9, {1000, 300});
    ui->PointerMove(4, {103, 101});   // below any threshold, still a drag
    ui->PointerMove(9, {1010, 300});
    // The delta is measured from this pointer's own last position, (103, 101), which gives 797 and
    // -1. The other pointer's move in between must not affect it.
    ui->PointerMove(4, {900, 100});   // out of its area: the stick keeps the pointer
    ui->PointerMove(4, {900, 100});   // no movement, no event
    ui->PointerUp(4, {905, 100});     // the last step arrives as a drag before the release
    ui->PointerUp(9, {1010, 300});
    ui->PointerMove(9, {1020, 300});  // released: nothing
    // The "from" value stays at the press position through the whole drag. The release reports a
    // delta of zero, because the last movement has already been sent as a drag.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "stick down id4 at 100,100 d 0,0 from 100",
                       "swipe down id9 at 1000,300 d 0,0 from 1000",
                       "stick drag id4 at 103,101 d 3,1 from 100",
                       "swipe drag id9 at 1010,300 d 10,0 from 1000",
                       "stick drag id4 at 900,100 d 797,-1 from 100",
                       "stick drag id4 at 905,100 d 5,0 from 100",
                       "stick up id4 at 905,100 d 0,0 from 100",
                       "swipe up id9 at 1010,300 d 0,0 from 1000",
                   }));
    EXPECT_FALSE(stick->isPressed());

    // Destroyed while held: the release finds nothing and nothing breaks.
    ui->PointerDown(5, {100, 100});
    EXPECT_TRUE(stick->isPressed());
    // The object goes away while pointer 5 still holds it, and a frame passes before the next
    // move. From here on stick must not be used.
    Destroy(left->gameObject());
    Frames(1);
    ui->PointerMove(5, {120, 100});
    ui->PointerUp(5, {120, 100});
    // The last entry is still the press, so neither the move nor the release reached a listener of
    // the destroyed area.
    EXPECT_EQ(log.back(), "stick down id5 at 100,100 d 0,0 from 100");
}

// The order must follow the sorting orders and then the hierarchy, and each item must carry its
// final colour, clipped shape and glyphs, so that whatever draws it needs no widget logic.
TEST_F(UITest, TheDrawListGivesEachWidgetInOrderWithItsFinalLook) {
    // Created first but sorted last: its image must come at the end of the list, behind which lies
    // the whole main canvas.
    Canvas* top = MakeCanvas("Top", 2);
    Panel("TopImage", top, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}});
    Canvas* canvas = MakeCanvas("Main", 0);
    // The group's alpha multiplies that of the widgets below it. The bar's 0.8 becomes 0.4.
    canvas->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    RectTransform* bar = Panel("Bar", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20}});
    Image* barImage = bar->GetComponent<Image>();
    barImage->color = {1, 0, 0, 0.8f};
    barImage->sprite = "rounded";
    barImage->fillMethod = Image::FillMethod::Horizontal;
    // For a horizontal fill, origin 1 is the right edge. A quarter of the bar's 100..300 is
    // therefore 250..300.
    barImage->fillOrigin = 1;
    barImage->fillAmount = 0.25f;
    RectTransform* off = Panel("Disabled", canvas, {{0, 0}, {0, 0}, {0, 0}, {400, 100}, {100, 40}});
    off->gameObject()->AddComponent<Button>()->interactable = false;
    Text* label = off->gameObject()->AddComponent<Text>();
    label->text = "Hi";
    label->fontSize = 20;
    label->color = Color::white();
    label->alignment = TextAnchor::MiddleCenter;
    RectTransform* ring = Panel("Ring", canvas, {{0, 0}, {0, 0}, {0, 0}, {600, 100}, {50, 50}});
    ring->GetComponent<Image>()->fillMethod = Image::FillMethod::Radial360;
    ring->GetComponent<Image>()->fillAmount = 0.3f;
    // A fully transparent image has nothing to show, so it must be missing from the expected
    // order.
    Panel("Empty", canvas, {{0, 0}, {0, 0}, {0, 0}, {700, 100}, {50, 50}})->GetComponent<Image>()->color.a = 0;

    ui->Layout();
    const auto& items = ui->drawList().items;
    std::vector<std::string> order;
    // The object named Disabled yields two items, an image and a text. The suffix keeps them apart
    // and shows that the text comes after its background.
    for (const auto& it : items) order.push_back(it.source->gameObject()->name + (it.kind == UIDrawItem::Kind::Text ? ":text" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"Bar", "Disabled", "Disabled:text", "Ring", "TopImage"}));

    const UIDrawItem& b = items[0];
    ExpectRect(b.rect, {250, 100, 50, 20}, "a quarter filled from the right");
    ExpectRect(b.uvRect, {0.75f, 0, 0.25f, 1}, "its part of the sprite");
    EXPECT_EQ(b.sprite, "rounded");
    // A horizontal fill is already worked out as a smaller rectangle with matching texture
    // coordinates, so it arrives as a plain image. The radial one further down keeps its method,
    // because its shape is not a rectangle.
    EXPECT_EQ(b.fillMethod, Image::FillMethod::None);
    EXPECT_FLOAT_EQ(b.color.a, 0.4f);
    EXPECT_EQ(b.sortingOrder, 0);
    EXPECT_EQ(b.canvas, canvas);

    const UIDrawItem& d = items[1];
    EXPECT_FLOAT_EQ(d.color.r, 0.784f);  // tinted as disabled
    // The group accounts for a factor of 0.5, so the image and its disabled tint together leave
    // the other 0.5.
    EXPECT_FLOAT_EQ(d.color.a, 0.25f);

    const UIDrawItem& t = items[2];
    // The glyph checks mean nothing without a font, so the test stops here and prints the loader's
    // error.
    ASSERT_TRUE(Font::Get().isLoaded()) << Font::Get().error();
    ASSERT_EQ(t.glyphCount, 2u);
    // Grows a rectangle around the glyphs one by one. The alignment is judged by the union, which
    // does not depend on how the text is split into glyphs.
    Rect ink = ui->drawList().glyphs[t.firstGlyph].rect;
    for (uint32_t i = 1; i < t.glyphCount; ++i) {
        Rect g = ui->drawList().glyphs[t.firstGlyph + i].rect;
        ink = Rect::MinMax(std::min(ink.xMin(), g.xMin()), std::min(ink.yMin(), g.yMin()), std::max(ink.xMax(), g.xMax()), std::max(ink.yMax(), g.yMax()));
    }
    // "Hi" at 20 units: about 13 px of ink, centred in the 100 x 40 box.
    EXPECT_NEAR(ink.center().x, 450, 3);
    EXPECT_NEAR(ink.height, 13, 1.5f);
    EXPECT_GT(ink.yMin(), 100);
    EXPECT_LT(ink.yMax(), 140);
    const UIGlyph& h = ui->drawList().glyphs[t.firstGlyph];
    EXPECT_LT(h.uvTopLeft.x, h.uvBottomRight.x);
    EXPECT_LT(h.uvTopLeft.y, h.uvBottomRight.y);  // the first atlas row is the glyph's top

    EXPECT_EQ(items[3].fillMethod, Image::FillMethod::Radial360);
    EXPECT_EQ(items[4].sortingOrder, 2);
}

// The Text stands alone with no object or canvas: measuring needs only its own fields and the
// font. Sizes are compared with each other instead of with fixed numbers, so the test does not
// depend on the font's exact widths.
TEST_F(UITest, TextWrapsAtSpacesToFitItsWidth) {
    Text t;
    t.fontSize = 20;
    t.text = "one two three";
    Vector2 single = t.PreferredSize();
    // At 0.6 of the full width two of the three words still fit on a line and the third moves
    // down, which gives two lines.
    Vector2 wrapped = t.PreferredSize(single.x * 0.6f);
    EXPECT_NEAR(wrapped.y, 2 * single.y, 1e-3f);
    EXPECT_LE(wrapped.x, single.x * 0.6f);
    t.text = "one\ntwo";
    EXPECT_NEAR(t.PreferredSize().y, 2 * single.y, 1e-3f);
    t.text = "one\r\ntwo\r";  // carriage returns take no room
    EXPECT_NEAR(t.PreferredSize().y, 2 * single.y, 1e-3f);
    // The width is that of the widest line, here a single short word, so it is less than half of
    // the three-word line.
    EXPECT_LT(t.PreferredSize().x, single.x / 2);
    // A word wider than the line is split rather than lost.
    t.text = "abcdefghij";
    Vector2 whole = t.PreferredSize();
    Vector2 split = t.PreferredSize(whole.x / 3);
    // Three lines are the least that can hold the word at a third of its width. A fourth is
    // allowed, since a letter that does not fit moves down whole.
    EXPECT_GE(split.y, 3 * single.y - 1e-3f);
    EXPECT_LE(split.x, whole.x / 3 + 1e-3f);
}

// Checks the triangles by their total area, by one point inside and one outside, and by their
// texture coordinates, without fixing how many triangles there are.
TEST_F(UITest, RadialFillCoversTheFilledShareOfTheRectangle) {
    struct Case {
        float amount;
        int origin;
        bool clockwise;
        Vector2 inside, outside;  // points (relative to the unit rectangle) that are and are not covered
    };
    // The amounts are multiples of one eighth, where a share of the angle and a share of the area
    // agree. In between they differ: an angular sweep of 0.3 covers about 0.29 of the area, so
    // such a row would fail the area check.
    const std::vector<Case> cases = {
        {1.0f, 0, true, {0.1f, 0.1f}, {-1, -1}},
        {0.25f, 2, true, {0.9f, 0.9f}, {0.1f, 0.9f}},   // from the top clockwise: the top-right quarter
        {0.25f, 2, false, {0.1f, 0.9f}, {0.9f, 0.9f}},  // anticlockwise: the top-left quarter
        {0.5f, 0, true, {0.1f, 0.5f}, {0.9f, 0.5f}},    // from the bottom clockwise: the left half
        {0.125f, 1, true, {0.95f, 0.45f}, {0.95f, 0.55f}},  // from the right clockwise to the corner
    };
    // Twice the signed area of the triangle a, b, c. Its sign tells on which side of the line from
    // a to b the point c lies.
    auto cross = [](Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    // A point is inside a triangle when it is on the same side of its three edges. Both signs are
    // accepted, so the winding does not matter, and points on an edge count as covered.
    auto covered = [&](const std::vector<UIVertex>& tris, Vector2 p) {
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            float d1 = cross(tris[i].position, tris[i + 1].position, p), d2 = cross(tris[i + 1].position, tris[i + 2].position, p),
                  d3 = cross(tris[i + 2].position, tris[i].position, p);
            if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
        }
        return false;
    };
    for (const Case& c : cases) {
        UIDrawItem item;
        // The sides differ and the corner is not at the origin, so mixing up the axes or
        // forgetting the offset would show.
        item.rect = {10, 20, 200, 100};
        item.fillMethod = Image::FillMethod::Radial360;
        item.fillAmount = c.amount;
        item.fillOrigin = c.origin;
        item.fillClockwise = c.clockwise;
        std::vector<UIVertex> tris;
        BuildRadialFill(item, tris);
        float area = 0;
        // Adds the areas without regard to winding, so overlapping triangles push the sum too high
        // and gaps make it too low. A quarter should come to 5000.
        for (size_t i = 0; i + 2 < tris.size(); i += 3) area += std::fabs(cross(tris[i].position, tris[i + 1].position, tris[i + 2].position)) / 2;
        EXPECT_NEAR(area, c.amount * 200 * 100, 1.0f) << c.amount << " from " << c.origin;
        auto at = [](Vector2 f) { return Vector2{10 + 200 * f.x, 20 + 100 * f.y}; };
        EXPECT_TRUE(covered(tris, at(c.inside))) << c.amount << " from " << c.origin;
        EXPECT_FALSE(covered(tris, at(c.outside))) << c.amount << " from " << c.origin;
        for (const UIVertex& v : tris) {
            // The texture is mapped over the whole rectangle, not over the filled part. A vertex
            // at the centre (110, 70) has uv (0.5, 0.5) whatever the amount, so the picture does
            // not stretch as it fills.
            EXPECT_NEAR(v.uv.x, (v.position.x - 10) / 200, 1e-4f);
            EXPECT_NEAR(v.uv.y, (v.position.y - 20) / 100, 1e-4f);
        }
    }
    UIDrawItem none;
    none.fillAmount = 0;
    std::vector<UIVertex> tris;
    BuildRadialFill(none, tris);
    EXPECT_TRUE(tris.empty());
}

// Runs the whole path from a scene file to a click that calls an operation on another object, with
// no listener added in code.
TEST_F(UITest, ScenesAuthorWidgetsAndBindButtonClicks) {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    fs::path dir = fs::temp_directory_path() / ("ui-scene-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the engine reads it.
    std::ofstream(dir / "scenes/S.json") << R"({"kind": "scene", "objects": [
        {"name": "Turntable", "components": [{"type": "Spinner", "degreesPerSecond": [0, 90, 0]}]},
        {"name": "HUD", "components": [{"type": "Canvas", "referenceResolution": [640, 360], "matchWidthOrHeight": 1, "sortingOrder": 3}],
         "children": [
            {"name": "Reverse", "components": [
                {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-10, 10], "sizeDelta": [50, 50]},
                {"type": "Image", "sprite": "circle", "color": "#ff000080", "fillMethod": "Radial360", "fillAmount": 0.5},
                {"type": "Button", "onClick": [{"object": "Turntable", "component": "Spinner", "operation": "Reverse"}]}]},
            {"name": "Timer", "components": [{"type": "RectTransform"}, {"type": "Slider", "minValue": 0, "maxValue": 25, "value": 30}]},
            {"name": "Caption", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "Wanted", "alignment": "MiddleRight", "bold": true}]}
         ]}
    ]})";
    // The old engine is destroyed before the new one is made, so the two do not exist together.
    // This also ends the fixture's UISystem, which is why ui is assigned again below.
    engine.reset();
    engine = std::make_unique<Engine>(EngineSettings{dir.string(), 1});
    ui = engine->AddModule(std::make_unique<UISystem>());
    auto issues = engine->LoadSceneNow("S");
    // The files are removed before the result is checked, so a failed load leaves nothing behind.
    fs::remove_all(dir);
    // issues[0] is read only when the assertion fails, and then the list has at least one entry.
    ASSERT_TRUE(issues.empty()) << issues[0].ToString();

    // Matched by height: 720 / 360 = 2 pixels per unit, so the button is 100 px from the bottom-right.
    Rect r = GameObject::Find("HUD/Reverse")->GetComponent<RectTransform>()->rect();
    // The pivot is the button's bottom-right corner, 10 units or 20 px in from both edges. Its 50
    // units make 100 px, so it starts at x 1160.
    ExpectRect(r, {1280 - 20 - 100, 20, 100, 100}, "authored button");
    Image* img = GameObject::Find("HUD/Reverse")->GetComponent<Image>();
    EXPECT_EQ(img->sprite, "circle");
    // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(img->color.a, 128.0f / 255.0f, 1e-3f);
    EXPECT_FLOAT_EQ(GameObject::Find("HUD/Timer")->GetComponent<Slider>()->value(), 25);  // clamped on read
    EXPECT_EQ(GameObject::Find("HUD/Caption")->GetComponent<Text>()->alignment, TextAnchor::MiddleRight);

    auto* spinner = GameObject::Find("Turntable")->GetComponent<Spinner>();
    Tap(r.center());
    // The spinner was authored with 90 degrees per second about y. The changed sign shows that the
    // click found the object, component and operation by their names in the file.
    EXPECT_EQ(spinner->degreesPerSecond, Vector3(0, -90, 0));
    // No direct Layout call is made in this test, so the items checked next have to come from the
    // engine's own frame.
    engine->Tick(0.02f);
    EXPECT_FALSE(ui->drawList().items.empty());  // the frame's layout pass ran
}
