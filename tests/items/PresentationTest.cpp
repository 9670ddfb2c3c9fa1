// How the held item is presented: aiming down the sights, the sway against the look, the rig's jump
// and landing bob, the scope view, and switching items from keys, the wheel and the HUD button.
#include <algorithm>

#include "ItemsFixture.h"
#include "items/ItemSwitchInput.h"
#include "items/ScopeOverlay.h"
#include "platform/Input.h"
#include "platform/Time.h"

using namespace sb;
using namespace sbtest;

namespace {

// A held weapon is set up in a small scene, driven through aim calls, hub input events, jumps and
// queued keys, and checked by the values it leaves on the shared camera, look, walk, crosshair and
// bob objects. Tests that need special weapon settings make them before the held objects are
// built, because the held components take them over from there. Draw then starts the scene,
// activates the gun and keeps its handles in g. Timed effects are checked by counting frames of
// 0.02 s. The switching tests add a bag of owned items and read which index the item manager heads
// for after one frame of input.
class HeldWorld : public ItemsWorld {
protected:
    void SetUp() override {
        ItemsWorld::SetUp();
        ammo.stackable = true;
        rifle = MakeWeapon(&ammo, 30, 0.1f, 1.0f);
        // The assignment replaces the whole container, and the derived switching fixture then
        // appends its own slots behind these two.
        inventory.container = {std::make_shared<InventorySlot>(rifle.get(), 1), std::make_shared<InventorySlot>(&ammo, 100)};
    }
    // The single frame lets the gun's first-frame setup run before a test touches it. Weapon
    // fields such as holdAds therefore have to be set before this call.
    void Draw() {
        MakeHeldItems({{4, rifle.get()}});
        Start();
        manager->ActivateItem(4);
        Frames(1);
        g = guns.front();
    }
    // Both conditions are needed: a voice that has ended may still be listed, and only an active
    // one playing this very clip object counts.
    bool Playing(const AudioClip* clip) {
        auto& shots = sound->oneShots();
        return std::any_of(shots.begin(), shots.end(), [&](auto& v) { return v.isActive && v.clip.Get() == clip; });
    }

    AmmunitionObject ammo;
    std::unique_ptr<WeaponObject> rifle;
    HeldGun g;
};

TEST_F(HeldWorld, AimingNarrowsTheViewSlowsTheLookStopsRunningAndHidesTheCrosshairHalfATransitionLater) {
    Draw();
    g.aim->SwitchAiming(true);
    // This is the goal and changes at once, while the camera's own field of view eases towards it.
    // That is why the latter is checked only after the transition.
    EXPECT_FLOAT_EQ(fov->targetFOV, 30);
    EXPECT_FLOAT_EQ(look->sensitivityMultiplier, 0.4f);
    EXPECT_FALSE(walk->canRun);
    EXPECT_FLOAT_EQ(g.sway->swayMultiplier, 0.25f);
    EXPECT_TRUE(bob->aiming);
    EXPECT_TRUE(crosshair->activeSelf()) << "not yet";
    // Half of the 0.2 s transition: the crosshair goes and walking is forced on the first frame past it.
    const int hidden = FramesUntil([&] { return !crosshair->activeSelf(); }, 20);
    // Half the transition is 0.1 s, which is 5 frames of 0.02 s. A sixth is allowed because the
    // timer has to get past the mark.
    EXPECT_GE(hidden, 5);
    EXPECT_LE(hidden, 6);
    EXPECT_TRUE(walk->forceWalkSpeed);
    Frames(20);
    EXPECT_LT(Vector3::Distance(g.object->transform().localPosition(), kAimed), 1e-3f) << "the sights at the eye";
    EXPECT_NEAR(camera->fieldOfView, 30, 0.1f);

    g.aim->SwitchAiming(false);
    EXPECT_FLOAT_EQ(fov->targetFOV, 60) << "back to the camera's own";
    EXPECT_FLOAT_EQ(look->sensitivityMultiplier, 1);
    EXPECT_TRUE(walk->canRun);
    // Showing the crosshair and lifting the forced walk wait for the aim timer, unlike the values
    // above, so 0.6 s is allowed for the 0.2 s transition.
    Frames(30);
    EXPECT_TRUE(crosshair->activeSelf());
    EXPECT_FALSE(walk->forceWalkSpeed);
    EXPECT_LT(Vector3::Distance(g.object->transform().localPosition(), kHip), 1e-3f);
}

TEST_F(HeldWorld, TheAimPressTogglesAimingUnlessTheGunHoldsItAndAHoldToAimReleaseStopsIt) {
    rifle->cancelAimSFX = Load<AudioClip>("sounds/AimOut.json");
    rifle->holdAds = true;
    Draw();
    hub->ADSInputDown();
    EXPECT_TRUE(g.aim->isAiming) << "the press toggles";
    hub->ADSInputUp();
    EXPECT_FALSE(g.aim->isAiming) << "a hold-to-aim weapon stops on the release";
    EXPECT_TRUE(Playing(rifle->cancelAimSFX.Get()));

    // holdAim is read at the first frame, so it takes a gun drawn for the first time.
    HeldGun second = MakeGun("Second", rifle.get());
    second.aim->holdAim = true;
    // The new gun must land at index 7 of the manager's list, because the next call activates it
    // by that number.
    manager->items.push_back(second.object);
    manager->ActivateItem(7);
    Frames(1);
    hub->ADSInputDown();
    EXPECT_FALSE(second.aim->isAiming) << "with holdAim the press does nothing";
}

TEST_F(HeldWorld, SwitchingAwayWhileAimingRestoresOnlyTheViewAndTheSway) {
    Draw();
    g.aim->SwitchAiming(true);
    // Ten frames are 0.2 s, past the halfway mark, so the crosshair is already hidden and walking
    // already forced when the gun is put away. Under five frames, the later checks on them would
    // fail.
    Frames(10);
    manager->ActivateItem(0);
    EXPECT_FALSE(g.aim->isAiming);
    EXPECT_FLOAT_EQ(fov->targetFOV, 60);
    EXPECT_FLOAT_EQ(g.sway->swayMultiplier, 1);
    Frames(10);
    EXPECT_FALSE(walk->canRun) << "kept until the next aim switch";
    EXPECT_FLOAT_EQ(look->sensitivityMultiplier, 0.4f);
    EXPECT_FALSE(crosshair->activeSelf()) << "kept until a firearm's aim timer runs again";
    EXPECT_TRUE(walk->forceWalkSpeed);
    EXPECT_TRUE(bob->aiming);
}

TEST_F(HeldWorld, TheSwayFollowsTheLookPerAxisWithinItsClampAndEasesBack) {
    Draw();
    g.sway->swayAmount = 0.2f;
    g.sway->rotationClamp = 4;
    g.sway->lerpSpeed = 6;
    g.sway->ySwayMultiplier = 1;
    g.sway->zSwayMultiplier = 0.5f;
    hub->cameraInput = {10, 0};  // looking up: 2 degrees, inside the clamp
    Frames(1);
    EXPECT_NEAR(g.sway->_targetRot.x, 2 * 0.12f, 1e-4f) << "6 per second at 0.02 s: 12 % of the way a frame";
    Frames(100);
    // The wanted angle is +2 but the transform turns the other way about x, and its Euler angles
    // are reported from 0 to 360, so -2 reads as 358.
    EXPECT_NEAR(g.sway->transform().localEulerAngles().x, 358, 0.01f) << "tipped by -2 degrees";
    hub->cameraInput = {0, 100};  // a fast turn: clamped to 4 degrees
    Frames(100);
    const Vector3 e = g.sway->transform().localEulerAngles();
    EXPECT_NEAR(e.y, 4, 0.01f);
    // The z multiplier acts on the clamped angle: 100 * 0.2 = 20 is cut to 4, then halved to 2.
    // Clamping after the multiplier would give 10 cut to 4.
    EXPECT_NEAR(e.z, 2, 0.01f);
    g.aim->SwitchAiming(true);
    Frames(100);
    EXPECT_NEAR(g.sway->transform().localEulerAngles().y, 4, 0.01f) << "100 * 0.2 * 0.25 is still above the clamp";
    hub->cameraInput = {};
    // Each frame keeps 88 % of the remaining angle, so after 100 frames only about three
    // millionths of it is left.
    Frames(100);
    EXPECT_LT(g.sway->_targetRot.Magnitude(), 1e-3f);
}

TEST_F(HeldWorld, JumpsAndLandingsBobTheRigForTheirClipsAndAimingHoldsItStill) {
    auto* anim = rig->AddComponent<Animator>();
    anim->runtimeAnimatorController = Load<AnimatorController>("animation/ItemHeadbob.json");
    Draw();
    // The lengths come from the loaded clips, so the expected durations follow the asset when it
    // is edited.
    const float jumpLength = anim->FindClip("Jump")->length, landLength = anim->FindClip("Land")->length;
    // The movement flag decides what the bob leaves behind: a standing player's State returns to
    // 0, a walking one's does not.
    state->idle = true;
    jumping->OnJump.Invoke();
    Frames(1);
    EXPECT_EQ(anim->GetInteger("State"), 4);
    const int jumpFrames = FramesUntil([&] { return anim->GetInteger("State") != 4; }, 100);
    EXPECT_NEAR(jumpFrames * kDt, jumpLength, 2.5f * kDt);
    EXPECT_EQ(anim->GetInteger("State"), 0) << "standing";

    state->idle = false;
    state->walking = true;
    collisions->OnLand.Invoke();
    Frames(1);
    EXPECT_EQ(anim->GetInteger("State"), 5);
    // The cast rounds the clip's length down to whole frames, and the extra three carry the timer
    // safely past its end.
    Frames(static_cast<int>(landLength / kDt) + 3);
    EXPECT_FALSE(bob->isLandBobPlaying());
    EXPECT_EQ(anim->GetInteger("State"), 5) << "moving on the ground leaves the state as it is";

    // The first jump's clear ends the second jump's bob early.
    jumping->OnJump.Invoke();
    Frames(10);
    jumping->OnJump.Invoke();
    const int early = FramesUntil([&] { return !bob->isJumpBobPlaying(); }, 100);
    // The second jump comes 10 frames, or 0.2 s, after the first, so the first one's clear leaves
    // it about jumpLength - 0.2 s. The limit of 0.1 s less leaves room for frame rounding.
    EXPECT_LT(early * kDt, jumpLength - 0.1f);

    g.aim->SwitchAiming(true);
    jumping->OnJump.Invoke();
    Frames(1);
    EXPECT_FALSE(bob->isJumpBobPlaying()) << "a jump while aiming plays no bob";
    // The player is still marked as walking here, so the 0 comes from aiming and not from
    // standing.
    EXPECT_EQ(anim->GetInteger("State"), 0);
}

TEST_F(HeldWorld, AHiddenRigDropsItsBobsInsteadOfHoldingThem) {
    Draw();
    jumping->OnJump.Invoke();
    EXPECT_TRUE(bob->isJumpBobPlaying());
    rig->SetActive(false);  // a selfie hides the first-person view
    Frames(40);
    rig->SetActive(true);
    // No frame runs between showing the rig and this check, so the bob must have been dropped
    // already and not merely on the next update.
    EXPECT_FALSE(bob->isJumpBobPlaying());
}

TEST_F(HeldWorld, TheSniperScopeShowsOnceAimedAndTakesTheHeldModelOffTheSecondCamera) {
    rifle->sniper = true;
    GameObject* second = GameObject::Create("FPS Camera", &camera->transform());
    manager->secondaryCamera = second->AddComponent<Camera>();
    GameObject* picture = GameObject::Create("Scope");
    picture->SetActive(false);
    MakeHeldItems({{6, rifle.get()}});
    auto* scope = guns.front().object->AddComponent<ScopeOverlay>();
    scope->overlay = picture;
    // The delay is 5 frames of 0.02 s, so the checks below sit on either side of it, at 3 frames
    // (0.06 s) and 6 frames (0.12 s).
    scope->delay = 0.1f;
    Start();
    manager->ActivateItem(6);
    Frames(1);
    const uint32_t arms = LayerMask::Bit("FPS Arms");
    // With an unknown layer the mask would be 0, and the check that the arms are off the second
    // camera would pass without testing anything.
    ASSERT_NE(arms, 0u);
    ASSERT_TRUE(guns.front().aim->sniper) << "copied from the weapon";
    guns.front().aim->SwitchAiming(true);
    Frames(3);
    EXPECT_FALSE(picture->activeSelf()) << "not while the rifle comes up";
    Frames(3);
    EXPECT_TRUE(picture->activeSelf());
    EXPECT_EQ(manager->secondaryCamera->cullingMask.value & arms, 0u);
    guns.front().aim->SwitchAiming(false);
    Frames(1);
    EXPECT_FALSE(picture->activeSelf());
    EXPECT_NE(manager->secondaryCamera->cullingMask.value & arms, 0u);

    guns.front().aim->SwitchAiming(true);
    Frames(10);
    manager->ActivateItem(0);
    // No frame is run after the switch, so the picture and the camera mask must both be restored
    // within the call itself.
    EXPECT_FALSE(picture->activeSelf()) << "switching away takes the scope down";
    EXPECT_NE(manager->secondaryCamera->cullingMask.value & arms, 0u);
}

// The items the player owns: bare hands, two dance bombs, the bat and the rifle; no shotgun or sniper.
class SwitchWorld : public HeldWorld {
protected:
    void SetUp() override {
        HeldWorld::SetUp();
        for (auto& [item, index] : std::initializer_list<std::pair<ItemObject*, int>>{{&bomb, 2}, {&bat, 3}, {rifle.get(), 4}, {&shotgun, 5}}) {
            item->isFirstPersonItem = true;
            item->FPItemIndex = index;
        }
        inventory.container.push_back(std::make_shared<InventorySlot>(&bomb, 2));
        inventory.container.push_back(std::make_shared<InventorySlot>(&bat, 1));
        // A slot with amount 0 differs from no slot at all: index 5 tests the amount, while index
        // 6 has no item in the bag.
        inventory.container.push_back(std::make_shared<InventorySlot>(&shotgun, 0));
        switcher = managerObject->AddComponent<ItemSwitchInput>();
        // The bat at index 3 has no key here, so these tests reach it only by stepping.
        switcher->itemKeys = {{KeyCode::Alpha1, 0}, {KeyCode::Alpha2, 2}, {KeyCode::Alpha3, 4}, {KeyCode::Alpha4, 5}, {KeyCode::Alpha5, 6}};
        MakeHeldItems();
        Start();
    }
    // The index the item manager is switching to after one frame of this input.
    int After(const std::function<void(InputSystem&)>& input) {
        InputSystem& in = *InputSystem::Current();
        input(in);
        Frames(1);
        const int target = manager->switching ? manager->_switchIndex : manager->_currentItemIndex;
        Frames(30);
        return target;
    }
    // Press and release are queued together, so a tap that begins and ends within one frame must
    // still count.
    static std::function<void(InputSystem&)> Key(KeyCode k) {
        return [k](InputSystem& in) {
            in.QueueKey(k, true);
            in.QueueKey(k, false);
        };
    }
    static std::function<void(InputSystem&)> Wheel(float notches) {
        return [notches](InputSystem& in) { in.QueueScroll(notches); };
    }

    ItemObject bomb, bat, shotgun;
    ItemSwitchInput* switcher = nullptr;
};

TEST_F(SwitchWorld, NumberKeysSwitchToTheirItemsOnlyWhenOwned) {
    struct Row {
        KeyCode key;
        int index;  // afterwards
    };
    // The rows build on one another: the last two expect 0 because Alpha1 has just selected the
    // bare hands and a refused key leaves them in place.
    const Row rows[] = {
        {KeyCode::Alpha3, 4}, {KeyCode::Alpha2, 2}, {KeyCode::Alpha1, 0},
        {KeyCode::Alpha4, 0},  // no shotgun shells in the bag: the shotgun slot's amount is 0
        {KeyCode::Alpha5, 0},  // no sniper at all
    };
    for (const Row& r : rows) EXPECT_EQ(After(Key(r.key)), r.index) << KeyCodeName(r.key);
    Time::SetTimeScale(0);  // the pause screen is open
    EXPECT_EQ(After(Key(KeyCode::Alpha3)), 0);
    EXPECT_EQ(After(Wheel(-1)), 0);
    Time::SetTimeScale(1);
}

TEST_F(SwitchWorld, TheWheelAndTheButtonStepThroughOwnedItemsInOrderSkippingThePhone) {
    // From bare hands, which the scene shows before any choice: towards the player is the next item.
    EXPECT_EQ(After(Wheel(-1)), 2) << "the phone is skipped";
    EXPECT_EQ(After(Wheel(-1)), 3);
    EXPECT_EQ(After(Wheel(-1)), 4);
    EXPECT_EQ(After(Wheel(-1)), 0) << "round again past the items not owned";
    EXPECT_EQ(After(Wheel(1)), 4) << "away from the player steps back";
    // Starting from index 4, the first notch wraps round to 0 and the second goes on to 2.
    EXPECT_EQ(After(Wheel(-2)), 2) << "one step a notch";
    EXPECT_EQ(After([&](InputSystem&) { switcher->NextItem(); }), 3) << "the HUD button";
    bomb.FPItemIndex = 99;  // no item names index 2 any more
    // Stepping back from the bat at 3 now finds nothing at 2, passes the phone at 1 and ends at 0.
    EXPECT_EQ(After(Wheel(1)), 0);
}

}  // namespace
