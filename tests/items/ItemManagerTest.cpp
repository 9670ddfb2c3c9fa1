// The item manager: which held item shows after an instant switch, and the timing of the animated one
// against its curve and threshold.
#include <cmath>

#include "ItemsFixture.h"
#include "items/AnimationCurve.h"

using namespace sb;
using namespace sbtest;

namespace {

TEST_F(ItemsWorld, ActivateItemShowsExactlyTheItemAtTheIndexAndAnIndexOutsideHidesThemAll) {
    MakeHeldItems();
    Start();
    EXPECT_EQ(manager->_currentItemIndex, ItemManager::kNothingChosen);
    EXPECT_EQ(Shown(), "1000000") << "before any choice the scene's own state stands";
    struct Row {
        int index;
        const char* shown;
        int current;  // afterwards
    };
    const Row rows[] = {
        {0, "1000000", 0}, {2, "0010000", 2}, {4, "0000100", 4}, {5, "0000010", 5}, {6, "0000001", 6},
        {ItemManager::kNothingChosen, "0000000", 6}, {7, "0000000", 6}, {-1, "0000000", 6}, {4, "0000100", 4},
    };
    for (const Row& r : rows) {
        manager->ActivateItem(r.index);
        EXPECT_EQ(Shown(), r.shown) << "index " << r.index;
        EXPECT_EQ(manager->_currentItemIndex, r.current) << "index " << r.index;
    }
}

TEST_F(ItemsWorld, AnAnimatedSwitchShowsTheNewItemAtTheThresholdAndEndsAtTheLastKey) {
    // Value 0.1 at time 0, so the tilt after the switch shows that it reads the curve at 0.
    manager->itemSwitchAnimation.keys = {{0, 0.1f}, {0.15f, 1}, {0.29f, 0}};
    MakeHeldItems();
    Start();
    manager->ActivateItem(0);
    manager->SwitchToItem(4);
    int shownAt = -1, endedAt = -1;
    float deepest = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        Frames(1);
        if (shownAt < 0 && held[4]->activeSelf()) shownAt = frame;
        if (shownAt < 0) {
            EXPECT_EQ(Shown(), "1000000") << "the old item stays until the threshold, frame " << frame;
        }
        if (endedAt < 0 && !manager->switching) endedAt = frame;
        if (manager->switching) {
            const float expected = manager->itemSwitchAnimation.Evaluate(manager->_switchTimer) * 45;
            EXPECT_NEAR(manager->_switchRot, expected, 1e-4f);
            deepest = std::max(deepest, manager->_switchRot);
        }
    }
    // 0.29 s of curve at 0.5: the item shows on the first frame past 0.145 s, the switch ends on the
    // first past 0.29 s.
    EXPECT_EQ(shownAt, 8);
    EXPECT_EQ(endedAt, 15);
    EXPECT_EQ(Shown(), "0000100");
    EXPECT_EQ(manager->_currentItemIndex, 4);
    EXPECT_GT(deepest, 40.0f) << "the items swing down almost 45 degrees";
    EXPECT_NEAR(manager->_switchRot, 4.5f, 1e-4f) << "the curve's value at time 0, not at its last key";
    EXPECT_NEAR(managerObject->transform().localEulerAngles().x, 4.5f, 1e-3f);
}

TEST_F(ItemsWorld, ASwitchDuringASwitchStartsOverAndTheCurrentItemIsNeverSwitchedTo) {
    MakeHeldItems();
    Start();
    manager->ActivateItem(0);
    manager->SwitchToItem(4);
    Frames(5);  // 0.1 s: before the threshold
    manager->SwitchToItem(0);
    EXPECT_EQ(manager->_switchIndex, 4) << "asking for the item already held does nothing, even mid-switch";
    EXPECT_NEAR(manager->_switchTimer, 0.1f, 1e-4f);
    manager->SwitchToItem(6);
    EXPECT_EQ(manager->_switchTimer, 0.0f);
    EXPECT_EQ(FramesUntil([&] { return !manager->switching; }, 40), 15) << "a full switch from the second request";
    EXPECT_EQ(Shown(), "0000001") << "the first target never showed";
}

// Above 1 the switch ends before its activation point. (At exactly 1 both come on the same frame, and
// the activation is checked first.)
TEST_F(ItemsWorld, AThresholdAboveOneEndsTheSwitchWithoutShowingTheItem) {
    manager->switchThreshhold = 1.5f;
    MakeHeldItems();
    Start();
    manager->ActivateItem(0);
    manager->SwitchToItem(5);
    EXPECT_GT(FramesUntil([&] { return !manager->switching; }, 40), 0);
    EXPECT_EQ(Shown(), "1000000");
    EXPECT_EQ(manager->_currentItemIndex, 0);
}

TEST(AnimationCurve, EasesBetweenKeysAndHoldsOutside) {
    AnimationCurve c;
    c.keys = {{0, 0}, {1, 2}, {3, 0}};
    EXPECT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1) << "halfway between two keys, halfway in value";
    EXPECT_LT(c.Evaluate(0.1f), 0.2f) << "eases out of a key";
    EXPECT_FLOAT_EQ(c.Evaluate(1), 2);
    EXPECT_FLOAT_EQ(c.Evaluate(5), 0);
    EXPECT_FLOAT_EQ(c.lastKeyTime(), 3);
    EXPECT_EQ(AnimationCurve{}.Evaluate(1), 0);
}

TEST(AnimationCurve, AFileWithKeysOutOfOrderFailsToLoad) {
    RegisterItemsTypes();
    AssetDatabase db(SB_SOURCE_DIR "/assets");
    std::vector<LoadIssue> issues;
    AnimationCurve c;
    LoadContext ctx(db, "scenes/Test.json", issues);
    ctx.field = "itemSwitchAnimation";
    FieldCodec<AnimationCurve>::Read(Json::parse(R"({"keys": [{"time": 0, "value": 0}, {"time": 0.3, "value": 1}, {"time": 0.2, "value": 0}]})"), c, ctx);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].ToString().find("\"itemSwitchAnimation.keys\": keys are in time order: key 2"), std::string::npos) << issues[0].ToString();
}

}  // namespace
