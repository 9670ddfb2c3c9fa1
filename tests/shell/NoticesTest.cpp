// The notification label's fades and slide, the warning banner, and the singleton rules of the small
// scene services.
#include "bench/AllocationCounter.h"
#include "platform/Animation.h"
#include "shell/AudioManager.h"
#include "shell/NotificationManager.h"
#include "shell/RadioManager.h"
#include "shell/TimeManager.h"
#include "shell/WarningPanel.h"
#include "tests/shell/ShellFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

// Drives the notification label and the warning banner frame by frame and checks what a player
// would see: alpha, position, text and scale. The notice tests build a label through
// Notifications(), start a notice with House() or ShowText(), step time with Frames(), and read
// the result from the fixture's pointers. Two of them also compare the allocation counter before
// and after a repeat notice. The last test makes two of each scene service and checks which one
// its static instance points to.
class NoticesTest : public ShellTest {
protected:
    // The HUD's label as the template builds it: a text with a backdrop at 0.6 on its own object.
    NotificationManager* Notifications() {
        // The panel stays inactive until textDisplay is assigned, so the manager already has its
        // label when it is activated.
        GameObject* panel = Inactive("Notification", Canvas());
        GameObject* labelObject = GameObject::Create("Label", &panel->transform());
        labelObject->AddComponent<RectTransform>();
        labelObject->AddComponent<Image>()->color = {0, 0, 0, 0.6f};
        label = labelObject->AddComponent<Text>();
        label->color.a = 0;
        backdrop = labelObject->GetComponent<Image>();
        auto* n = panel->AddComponent<NotificationManager>();
        n->textDisplay = label;
        panel->SetActive(true);
        return n;
    }
    // Half a second of fade-in, a slide of 50 units over 4 s that starts together with it, then
    // half a second of fade-out: about 4.5 s, or 270 frames.
    void House(NotificationManager& n) { n.ShowText("House", label->transform().position(), 0.5f, 4, 0.5f, 50); }
    float X() const { return label->transform().position().x; }

    // Both pointers are null until Notifications() has run, so call it before House() or X().
    Text* label = nullptr;
    Image* backdrop = nullptr;
};

}  // namespace

TEST_F(NoticesTest, ANoticeFadesInSlidesFiftyUnitsFadesOutAndClears) {
    NotificationManager* n = Notifications();
    EXPECT_FLOAT_EQ(backdrop->color.a, 0) << "the backdrop starts as faded as the text";
    House(*n);
    EXPECT_EQ(label->text, "House");
    Frames(31);  // 0.5 s
    EXPECT_NEAR(label->color.a, 1, 1e-4);
    EXPECT_NEAR(backdrop->color.a, 0.6f, 1e-4) << "the backdrop fades with the text, at its own strength";
    // 31 + 90 = 121 frames is about 2 s, half of the 4 s slide, hence 25 of the 50 units.
    Frames(90);  // 2 s into the slide: linear
    EXPECT_NEAR(X(), 25, 0.5f);
    Frames(120);  // the slide is over; the fade-out has begun
    EXPECT_NEAR(X(), 50, 1e-3);
    EXPECT_GT(label->color.a, 0.9f);
    // 272 frames in all, just past the 4.5 s at which the fade-out ends and the text is cleared.
    Frames(31);
    EXPECT_NEAR(label->color.a, 0, 1e-4);
    EXPECT_EQ(label->text, "");
    EXPECT_NEAR(X(), 50, 1e-3) << "the label is not moved back";
}

TEST_F(NoticesTest, ANoticeOnceWarmAllocatesNothingAndOneCutShortByItsManagerGoingEndsThere) {
    NotificationManager* n = Notifications();
    House(*n);
    Frames(300);  // the whole notice: every tween slot and label list at its size
    // Read only after a complete notice, so that first-use growth of buffers is not counted.
    const long before = gAllocations.load();
    House(*n);
    Frames(300);
    EXPECT_EQ(gAllocations.load() - before, 0) << "allocations of a whole second notice";
    EXPECT_EQ(label->text, "");

    House(*n);
    // One second in, the label is fully faded in and still sliding, so a surviving tween would go
    // on to clear the text.
    Frames(60);
    Destroy(n);
    Frames(300);  // its fades and slide ended with it: nothing runs on a manager that is gone
    EXPECT_EQ(label->text, "House") << "left as it was";
}

// The respawn's notices alternate, and the longer one's text does not fit a string's own storage.
TEST_F(NoticesTest, NoticesOfTextsTooLongForAStringsOwnStorageAllocateNothingOnceWarm) {
    NotificationManager* n = Notifications();
    auto show = [&](const char* text) {
        n->ShowText(text, label->transform().position(), 0.5f, 4, 0.5f, 50);
        // 300 frames outlast the 4.5 s notice, so each one finishes before the next begins.
        Frames(300);
    };
    // Both texts are shown before counting starts, so the longer one has already claimed its
    // storage.
    show("City Police Station");
    show("House");
    const long before = gAllocations.load();
    show("City Police Station");
    show("House");
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_EQ(label->text, "");
}

TEST_F(NoticesTest, ANoticeFromTheLabelsPositionEndsFiftyUnitsFurtherRight) {
    NotificationManager* n = Notifications();
    House(*n);
    Frames(320);
    EXPECT_NEAR(X(), 50, 1e-3);
    // House() passes the label's current position, now 50, so the second slide runs from 50 to
    // 100.
    House(*n);
    Frames(320);
    EXPECT_NEAR(X(), 100, 1e-3);
}

TEST_F(NoticesTest, ASecondNoticeIsNotCutShortByTheFirstOnesFadeOut) {
    NotificationManager* n = Notifications();
    House(*n);
    Frames(120);
    n->ShowText("City Police Station", label->transform().position(), 0.5f, 4, 0.5f, 50);
    // 120 + 150 frames is 4.5 s after the first notice began, when its fade-out would have cleared
    // the label; the second is only 2.5 s in and still fully opaque.
    Frames(150);  // past where the first notice's slide would have ended
    EXPECT_EQ(label->text, "City Police Station");
    EXPECT_NEAR(label->color.a, 1, 1e-4);
}

TEST_F(NoticesTest, AWarningTakesItsColourAndTextAndRunsTheBanner) {
    GameObject* banner = Inactive("WarningBanner", Canvas());
    banner->AddComponent<RectTransform>();
    auto* animator = banner->AddComponent<Animator>();
    std::vector<LoadIssue> issues;
    animator->runtimeAnimatorController = engine->assets().Load<AnimatorController>("animation/WarningBanner.json", issues);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    ASSERT_TRUE(issues.empty()) << issues.front().ToString();
    GameObject* labelObject = GameObject::Create("Label", &banner->transform());
    auto* text = labelObject->AddComponent<Text>();
    // Set before the banner is activated, because the panel records this colour as its normal one.
    text->color = {0.9f, 0.9f, 0.9f, 1};
    auto* panel = banner->AddComponent<WarningPanel>();
    panel->animator = animator;
    panel->warningText = text;
    banner->SetActive(true);
    Frames(2);
    EXPECT_EQ(panel->normalColor, (Color{0.9f, 0.9f, 0.9f, 1})) << "recorded at creation";
    EXPECT_FLOAT_EQ(banner->transform().localScale().y, 0) << "hidden until a warning";

    panel->ShowWarning("+250$", {0, 1, 0, 1});
    EXPECT_EQ(text->text, "+250$");
    EXPECT_EQ(text->color, (Color{0, 1, 0, 1}));
    Frames(30);
    EXPECT_TRUE(animator->IsInState("Run"));
    EXPECT_NEAR(banner->transform().localScale().y, 1, 1e-3) << "open";
    // 180 frames, 3 s after the warning, the animator has returned to its hidden state unaided.
    Frames(150);
    EXPECT_TRUE(animator->IsInState("Hidden"));
    EXPECT_FLOAT_EQ(banner->transform().localScale().y, 0) << "folded away again";
}

TEST_F(NoticesTest, SingletonsKeepTheInstanceTheirRuleSays) {
    // Both instances exist before any frame runs, so the checks up to Frames(1) see the rule
    // applied at creation.
    auto twice = [](auto make) {
        auto* first = make();
        auto* second = make();
        return std::pair{first, second};
    };
    auto [tm1, tm2] = twice([] { return GameObject::Create("T")->AddComponent<TimeManager>(); });
    auto [nm1, nm2] = twice([] { return GameObject::Create("N")->AddComponent<NotificationManager>(); });
    auto [am1, am2] = twice([] { return GameObject::Create("A")->AddComponent<AudioManager>(); });
    auto [rm1, rm2] = twice([] { return GameObject::Create("R")->AddComponent<RadioManager>(); });
    auto [wp1, wp2] = twice([] { return GameObject::Create("W")->AddComponent<WarningPanel>(); });
    EXPECT_EQ(TimeManager::I, tm2) << "last wins";
    EXPECT_EQ(NotificationManager::I, nm2) << "last wins";
    EXPECT_EQ(AudioManager::I, am2) << "last wins";
    EXPECT_EQ(PlayerHooks::audioManager.component(), am2) << "the dance asks the latest manager too";
    EXPECT_EQ(RadioManager::I, rm2) << "last wins";
    EXPECT_EQ(WarningPanel::I, wp1) << "first wins";
    // A Ref tests false once its object is destroyed, whereas the raw wp2 would dangle after the
    // frame below.
    Ref<WarningPanel> copy = wp2;
    Frames(1);
    EXPECT_FALSE(copy) << "the later banner removes itself";
    EXPECT_EQ(WarningPanel::I, wp1);
    (void)tm1, (void)nm1, (void)am1, (void)rm1;
}
