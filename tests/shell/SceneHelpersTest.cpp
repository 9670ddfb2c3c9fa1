// The small scene helpers: the spinning object, the bobbing marker, clicks on world objects, keys for
// on-screen buttons, trigger places, and the cut-out image of the UI's masks.
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "shell/ButtonShortcut.h"
#include "shell/CutoutMaskUI.h"
#include "shell/IndicatorAnim.h"
#include "shell/OnClickEvent.h"
#include "shell/OnTriggerEnterEvent.h"
#include "shell/Rotator.h"
#include "tests/shell/ShellFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

// The tests build their objects in code, drive them with the fixture's frames and injected input,
// and check what a helper component did to its own object. Movement is checked against a position
// or angle worked out from speed and time; events are checked by counters that listeners raise.
// Those counters are locals of the test body held by reference, so a listener may only run while
// the body does. The mask test differs: it runs no frames of its own, but lays the UI out once and
// compares the draw list entry by entry.
class SceneHelpersTest : public ShellTest {};

// A button that counts its clicks.
Button* CountingButton(GameObject& g, int& clicks) {
    auto* b = g.AddComponent<Button>();
    // This listener is added before the caller can add one to the returned button, so a click is
    // counted first and the caller's own reaction follows.
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
}

}  // namespace

TEST_F(SceneHelpersTest, TheRotatorTurnsInItsOwnFrame) {
    GameObject* g = GameObject::Create("Sign");
    // On its side, the sign's own up axis points along the world's x axis. From an upright start,
    // turning about the own axis and about the world's would give the same result, and the check
    // could not tell them apart.
    const Quaternion start = Quaternion::Euler(0, 0, 90);  // lying on its side
    g->transform().SetRotation(start);
    auto* r = g->AddComponent<Rotator>();
    r->RotationAxis = {0, 1, 0};
    r->RotationSpeed = 90;
    // Sixty frames make one second, so 90 degrees a second gives a quarter turn. One frame is
    // worth 1.5 degrees, more than the tolerance of 0.5.
    Frames(60);
    // A quarter turn about its own up axis (multiplied on the right), not the world's.
    EXPECT_LT(Quaternion::Angle(g->transform().rotation(), start * Quaternion::Euler(0, 90, 0)), 0.5f);
}

TEST_F(SceneHelpersTest, TheIndicatorBobsToTwoAndAHalfAndBackForEver) {
    GameObject* g = GameObject::Create("Marker");
    // The x of 4 is there for the last check: a bob that wrote a whole new position instead of the
    // height alone would lose it.
    g->transform().SetLocalPosition({4, 1, 2});
    g->AddComponent<IndicatorAnim>();
    Frames(1);  // the bob starts at the first frame
    const float y[] = {1.75f, 2.5f, 1.75f, 1.0f, 1.75f, 2.5f};  // every 0.75 s: eased half way, top, back, bottom, up again
    for (float expected : y) {
        // 45 frames are 0.75 s, a quarter of the 3 s there and back, so the six samples cover one
        // and a half rounds. The half-way height is 1 + 1.5 / 2 = 1.75.
        Frames(45);
        EXPECT_NEAR(g->transform().localPosition().y, expected, 0.02f);
    }
    EXPECT_EQ(g->transform().localPosition().x, 4) << "only the height moves";
}

TEST_F(SceneHelpersTest, AClickOnAWorldObjectClicksItsButton) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    int clicks = 0, bareClicks = 0;
    GameObject* radio = GameObject::Create("Boombox");
    radio->transform().SetPosition({0, 0, 5});
    radio->AddComponent<BoxCollider>();
    CountingButton(*radio, clicks);
    radio->AddComponent<OnClickEvent>();
    // The crate has the same collider and button as the radio and gets the same click, so the
    // missing OnClickEvent is the only difference that can keep its count at 0.
    GameObject* bare = GameObject::Create("Crate");  // a button without the helper hears nothing
    bare->transform().SetPosition({3, 0, 5});
    bare->AddComponent<BoxCollider>();
    CountingButton(*bare, bareClicks);
    Frames(1);
    for (Vector3 target : {radio->transform().position(), bare->transform().position()}) {
        // The point is worked out for each target in turn; its z is not a screen coordinate and is
        // dropped for the mouse position.
        Vector3 p = cam->GetComponent<Camera>()->WorldToScreenPoint(target);
        input().QueueMouseMove({p.x, p.y}, {});
        // Press and release each get a frame of their own, so the click is seen as a button going
        // down and then up.
        input().QueueMouseButton(0, true);
        Frames(1);
        input().QueueMouseButton(0, false);
        Frames(1);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(bareClicks, 0);
}

TEST_F(SceneHelpersTest, AShortcutClicksItsShownButtonOncePerPress) {
    // A switch of two faces on one key: a press shows the other face, which must not take it too.
    int onClicks = 0, offClicks = 0;
    GameObject* off = GameObject::Create("OffFace");
    GameObject* on = GameObject::Create("OnFace");
    for (GameObject* face : {off, on}) face->AddComponent<ButtonShortcut>()->key = KeyCode::M;
    // The swap happens inside the click, so the other face's shortcut becomes active while M is
    // still freshly pressed. If it answered the same press, onClicks would already be 1 after the
    // first PressKey.
    CountingButton(*off, offClicks)->onClick.AddListener([&] { off->SetActive(false), on->SetActive(true); });
    CountingButton(*on, onClicks)->onClick.AddListener([&] { on->SetActive(false), off->SetActive(true); });
    on->SetActive(false);
    PressKey(KeyCode::M);
    EXPECT_EQ(offClicks, 1);
    EXPECT_EQ(onClicks, 0);
    PressKey(KeyCode::M);
    EXPECT_EQ(onClicks, 1);
    EXPECT_EQ(offClicks, 1);
    // Two presses have brought the off face back, so the button disabled here is the one on show,
    // while the on face is hidden and cannot take the key either.
    off->GetComponent<Button>()->interactable = false;
    PressKey(KeyCode::M);
    PressKey(KeyCode::N);
    EXPECT_EQ(offClicks, 1) << "not while the button cannot be used, nor for another key";
}

TEST_F(SceneHelpersTest, ATriggerPlaceRaisesItsEventForTheTaggedOnly) {
    GameObject* zone = GameObject::Create("StuntJump");
    zone->transform().SetPosition({0, 1, 4});
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    // Centred on z = 4, the box spans z from 3.5 to 4.5 and x from -2 to 2, so both movers, at x =
    // -1 and x = 1, pass through it.
    box->size = {4, 2, 1};
    auto* place = zone->AddComponent<OnTriggerEnterEvent>();
    int entered = 0;
    place->onEnter.AddListener([&] { ++entered; });
    std::vector<CharacterController*> movers;
    for (const char* tag : {"Player", "Untagged"}) {
        GameObject* g = GameObject::Create(tag);
        g->tag = tag;
        // The list is still empty for the first mover, which puts the Player at x = -1 and the
        // Untagged one at x = 1, side by side and clear of each other.
        g->transform().SetPosition({movers.empty() ? -1.0f : 1.0f, 1, 0});
        movers.push_back(g->AddComponent<CharacterController>());
    }
    // Sixty steps of 0.1 take both movers from z = 0 to z = 6, in at one side of the box and out
    // at the other. The count of 1 therefore also shows that the frames spent inside raise nothing
    // more.
    for (int i = 0; i < 60; ++i) {
        for (CharacterController* cc : movers) cc->Move({0, 0, 0.1f});
        Frames(1);
    }
    EXPECT_EQ(entered, 1);
}

TEST_F(SceneHelpersTest, TheCutOutShowsOutsideTheMasksShapeAndPlainImagesInside) {
    GameObject* canvas = Canvas();
    auto widget = [](const char* name, GameObject* parent, auto* image) {
        GameObject* g = GameObject::Create(name, &parent->transform());
        g->AddComponent<RectTransform>();
        // The component takes ownership of the image made with new. Passing it as a pointer to the
        // base Image lets a CutoutMaskUI go in the same way as a plain one.
        g->AddComponent(std::unique_ptr<Image>(image));
        return g;
    };
    GameObject* viewfinder = widget("Viewfinder", canvas, new Image());
    viewfinder->AddComponent<Mask>()->showMaskGraphic = false;
    GameObject* inside = widget("Photo", viewfinder, new Image());
    GameObject* surround = widget("Surround", viewfinder, new CutoutMaskUI());
    GameObject* inner = widget("Inner", viewfinder, new Image());
    inner->AddComponent<Mask>();
    GameObject* deep = widget("Deep", inner, new Image());
    GameObject* after = widget("After", canvas, new Image());
    UISystem* ui = UISystem::Find();
    ui->Layout();

    using Op = UIDrawItem::StencilOp;
    struct Expect {
        GameObject* object;
        Op op;
        StencilComparison comparison;
        int ref;
        bool isColorWritten;
    };
    // The list follows the hierarchy: a mask pushes before its children and pops after the last of
    // them, so six widgets give eight entries. The reference is the mask depth: 1 inside the
    // viewfinder, 2 inside the nested mask, 0 outside both. The cut-out keeps its parent's
    // reference and only turns the comparison round.
    const Expect order[] = {
        {viewfinder, Op::Push, StencilComparison::Disabled, 1, false},  // written, not shown
        {inside, Op::Test, StencilComparison::Equal, 1, true},
        {surround, Op::Test, StencilComparison::NotEqual, 1, true},
        {inner, Op::Push, StencilComparison::Disabled, 2, true},  // a nested mask inside the first's shape
        {deep, Op::Test, StencilComparison::Equal, 2, true},
        {inner, Op::Pop, StencilComparison::Disabled, 2, false},
        {viewfinder, Op::Pop, StencilComparison::Disabled, 1, false},
        {after, Op::Test, StencilComparison::Disabled, 0, true},  // outside every mask: no test
    };
    const auto& items = ui->drawList().items;
    // A different length must stop the test here, because the loop uses the same index for both
    // lists.
    ASSERT_EQ(items.size(), std::size(order));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(order[i].object->name + " at " + std::to_string(i));
        EXPECT_EQ(items[i].source->gameObject(), order[i].object);
        EXPECT_EQ(items[i].stencilOp, order[i].op);
        EXPECT_EQ(items[i].stencilComparison, order[i].comparison);
        EXPECT_EQ(items[i].stencilRef, order[i].ref);
        EXPECT_EQ(items[i].isColorWritten, order[i].isColorWritten);
    }
    // Pins the number behind the name, so a reordering of the enum that moves NotEqual is noticed.
    EXPECT_EQ(static_cast<int>(StencilComparison::NotEqual), 6);
}
