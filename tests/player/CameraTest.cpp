// The first-person camera: look and its limits, the eye point, the head-bob states, the field of
// view, the aim assist and the centre-of-view probe with the interact prompt.
#include <cmath>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Presentation.h"
#include "platform/UI.h"
#include "player/AimAssist.h"
#include "player/AimAssistTarget.h"
#include "player/CameraHeadbob.h"
#include "player/CameraLook.h"
#include "player/CameraRayCast.h"
#include "player/FieldOfView.h"
#include "player/FootstepSFXTrigger.h"
#include "player/IInteractInfo.h"
#include "player/SetCameraReferencePosition.h"

using namespace sb;
using namespace sbtest;

namespace {

// Heading in degrees from +z towards +x, in the range -180 to 180: a forward of (1, 0, 0) gives
// 90. Pitch cancels out because it scales x and z alike, but near straight up or down both go to
// zero and the result means little.
float Yaw(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
}

// The rig as a scene builds it: root (follows the eye, turns with the player) > head-bob > camera.
struct Rig {
    GameObject* root = nullptr;
    GameObject* headbob = nullptr;
    Camera* camera = nullptr;
    CameraLook* look = nullptr;
};

// Adds to the player world an eye point, a capsule and a camera rig, each built on request so that
// a test makes only the parts it needs. The helpers keep the latest eye and capsule in members, so
// a second call to BarePlayer replaces both pointers without destroying the old objects.
class CameraWorld : public PlayerWorld {
protected:
    // Only what the camera reads of a player: its capsule and the eye point, at rest (no mechanics).
    GameObject* BarePlayer(Vector3 position, Vector3 eyeAt) {
        eye = GameObject::Create("Eye");
        eye->transform().SetPosition(eyeAt);
        GameObject* p = GameObject::Create("Player");
        // Inactive while it is put together, so that tag, layer, position and cameraReference are
        // all in place by the time the object becomes active.
        p->SetActive(false);
        p->tag = "Player";
        p->layer = kPlayerLayer;
        p->transform().SetPosition(position);
        capsule = p->AddComponent<CharacterController>();
        p->AddComponent<SetCameraReferencePosition>()->cameraReference = eye;
        p->SetActive(true);
        return p;
    }
    // Only the root is moved and turned with the player; the camera hangs two levels below it and
    // takes over that position and yaw. The sensitivity is set before the first frame runs.
    Rig MakeRig(float sensitivity = 5) {
        Rig r;
        r.root = GameObject::Create("Rig");
        r.headbob = GameObject::Create("Headbob", &r.root->transform());
        GameObject* cam = GameObject::Create("Camera", &r.headbob->transform());
        cam->tag = "MainCamera";
        r.camera = cam->AddComponent<Camera>();
        r.look = cam->AddComponent<CameraLook>();
        r.look->sensitivity = sensitivity;
        return r;
    }

    GameObject* eye = nullptr;
    CharacterController* capsule = nullptr;
};

// ---- Look ----

TEST_F(CameraWorld, PitchStopsAtStraightUpAndStraightDown) {
    BarePlayer({0, 1, 0}, {0, 1.9f, 0});
    Rig rig = MakeRig();
    hub->cameraInput = {1000, 0};  // positive looks up
    Frames(10);
    // Upwards is negative in rot.x, the opposite sign to the input. The exact -90 can only come
    // from a clamp, since the input keeps pushing for all ten frames.
    EXPECT_FLOAT_EQ(rig.look->rot.x, -90);
    // The height of a unit forward vector is the cosine of its angle from straight up, so a value
    // above cos(1 degree), about 0.9998, means less than a degree off.
    EXPECT_GT(rig.camera->transform().forward().y, std::cos(1 * kDeg2Rad)) << "looking straight up, within a degree";
    hub->cameraInput = {-1000, 0};
    Frames(10);
    EXPECT_FLOAT_EQ(rig.look->rot.x, 90);
    EXPECT_LT(rig.camera->transform().forward().y, -std::cos(1 * kDeg2Rad));
}

TEST_F(CameraWorld, YawTurnsByTheFixedStepNotTheFrameTime) {
    // Input 10 at sensitivity 5 with a 0.02 s fixed step: 1 degree per frame at any frame rate.
    for (float dt : {0.02f, 0.05f, 0.01f}) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        GameObject* player = BarePlayer({0, 1, 0}, {0, 1.9f, 0});
        Rig rig = MakeRig(5);
        // One frame without input lets the new rig take its place before the ten counted frames.
        Frames(1, dt);
        hub->cameraInput = {0, 10};
        Frames(10, dt);
        // Each frame turns 10 * 5 * 0.02 = 1 degree, so ten frames give 10 in each pass. Scaled by
        // the frame time instead, the 0.05 s pass would reach 25 and the 0.01 s pass only 5.
        EXPECT_NEAR(Yaw(player->transform()), 10, 1e-3f);
        EXPECT_NEAR(Yaw(rig.root->transform()), 10, 1e-3f) << "the rig turns with the body";
        EXPECT_NEAR(Yaw(rig.camera->transform()), 10, 1e-3f) << "the camera itself only pitches";
        // Cleared here because the hub outlives the pass, and the next one's first frame must not
        // turn anything.
        hub->cameraInput = {};
        Destroy(player);
        Destroy(rig.root);
        // The eye is a separate object, not a child of the player, so it needs its own Destroy,
        // and before BarePlayer overwrites the pointer. The frame that follows runs before the
        // next pass creates objects with the same names and tags.
        Destroy(eye);
        Frames(1, dt);
    }
}

TEST_F(CameraWorld, WithRotationOffTheInputDoesNothingButTheRigFollowsTheEye) {
    GameObject* player = BarePlayer({0, 1, 0}, {0, 1.9f, 0});
    Rig rig = MakeRig();
    Frames(1);
    rig.look->canRotateCamera = false;
    hub->cameraInput = {50, 50};
    player->transform().SetPosition({3, 1, 4});
    Frames(20);
    EXPECT_EQ(rig.look->rot, Vector2{});
    EXPECT_NEAR(Yaw(player->transform()), 0, 1e-5f);
    // Tighter than the check below: the rig sits on the eye itself, while the eye only closes a
    // fraction of its remaining way per frame and so comes near its goal without quite landing on
    // it.
    EXPECT_TRUE(Near(rig.root->transform().position(), eye->transform().position(), 1e-5f));
    // The height of 1.9 is the eye's resting place on a 2 m capsule centred at y = 1: 1 + 2 * 0.5
    // - 0.1.
    EXPECT_TRUE(Near(rig.root->transform().position(), {3, 1.9f, 4}, 1e-3f)) << "the eye reached the moved player";

    // Checked with no frame in between, because the next one would put the rig back on the eye.
    rig.look->SetPosition({-5, 2, 0});
    EXPECT_TRUE(Near(rig.root->transform().position(), {-5, 2, 0}, 1e-6f));
}

// ---- The eye point ----

TEST_F(CameraWorld, TheEyePointFollowsTheCapsuleHeightByTwentyFiveTimesTheFrameTime) {
    struct Case {
        float dt;
        float fraction;  // of the remaining way, per frame
    };
    // The fraction is 25 times the frame time, at most 1: 0.02 gives 0.5 and 0.01 gives 0.25,
    // while 0.06 would give 1.5 and is held at 1, so a slow frame lands on the target instead of
    // passing it.
    for (const Case& c : {Case{0.02f, 0.5f}, Case{0.01f, 0.25f}, Case{0.06f, 1.0f}}) {
        SCOPED_TRACE("frame time " + std::to_string(c.dt));
        // The eye starts far below its target, so that every frame has a clear step to measure.
        GameObject* player = BarePlayer({0, 5, 0}, {0, 0, 0});
        capsule->height = 2;
        float y = 0;
        for (int frame = 0; frame < 4; ++frame) {
            if (frame == 2) capsule->height = 1;  // crouched: the eye goes 0.5 m lower
            Frames(1, c.dt);
            // Half the capsule above its centre, less 0.1 m. At 0.02 s the target is 5.9 and y
            // goes 2.95, 4.425; after the crouch the target is 5.4 and y goes 4.9125, 5.15625. The
            // change of target does not restart the easing.
            const float target = 5 + capsule->height * 0.5f - 0.1f;
            y += (target - y) * c.fraction;
            EXPECT_NEAR(eye->transform().position().y, y, 1e-4f) << "frame " << frame;
        }
        Destroy(player);
        Destroy(eye);
        Frames(1, c.dt);
    }
}

// ---- Head-bob ----

// Stands in for the player's sound effects: counts the footfalls.
class Footfalls : public Component, public IFootstepSounds {
public:
    int walks = 0, runs = 0;
    void PlayWalkSFX() override { ++walks; }
    void PlayRunSFX() override { ++runs; }
};

// Plays the real head-bob controller on the rig's middle object. The tests write the player's
// flags or fire its jump and land events, CameraHeadbob turns those into the animator's State, and
// the footfalls in the clips come back as counts in Footfalls.
class HeadbobTest : public CameraWorld {
protected:
    void SetUp() override {
        CameraWorld::SetUp();
        // The controller and clips the game ships.
        gameAssets = std::make_unique<AssetDatabase>(std::string(SB_SOURCE_DIR) + "/assets");
        std::vector<LoadIssue> issues;
        auto* controller = gameAssets->Load<AnimatorController>("animation/CameraHeadbob.json", issues);
        // The message is evaluated only when the assertion fails, so front() is not called on an
        // empty list. A fatal failure in SetUp also keeps the test body from running with the
        // pointers below still null.
        ASSERT_TRUE(issues.empty()) << issues.front().ToString();
        ASSERT_NE(controller, nullptr);

        player = StandingPlayer();
        player.state->SetEnabled(false);  // the test sets the flags
        footfalls = player.object->AddComponent<Footfalls>();
        rig = MakeRig();
        animator = rig.headbob->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        headbob = rig.headbob->AddComponent<CameraHeadbob>();
        rig.headbob->AddComponent<FootstepSFXTrigger>();
        Frames(1);
    }
    // Writes all six flags every time, so nothing carries over from an earlier case.
    void Flags(bool idle, bool walking, bool running, bool inAir, bool climbing, bool sliding) {
        PlayerState& s = *player.state;
        s.idle = idle, s.walking = walking, s.running = running, s.inAir = inAir, s.climbing = climbing, s.sliding = sliding;
    }
    // As the tests below use it: 0 is at rest, 1 walking, 2 running, 3 the jump bob and 4 the
    // landing bob.
    int State() const { return animator->GetInteger("State"); }

    // Held as a member so that the database lives as long as the test that plays the controller
    // loaded from it.
    std::unique_ptr<AssetDatabase> gameAssets;
    Player player;
    Rig rig;
    Animator* animator = nullptr;
    CameraHeadbob* headbob = nullptr;
    Footfalls* footfalls = nullptr;
};

TEST_F(HeadbobTest, TheStateFollowsThePlayersFlagsLaterRulesWinning) {
    struct Case {
        const char* name;
        bool idle, walking, running, inAir, climbing, sliding;
        int state;
    };
    // The order matters: all cases run on one rig, and the last one expects the 1 left behind by
    // the case before it.
    const std::vector<Case> cases = {
        {"idle", true, false, false, false, false, false, 0},
        {"walking", false, true, false, false, false, false, 1},
        {"running", false, false, true, false, false, false, 2},
        {"in the air", false, false, false, true, false, false, 0},
        {"walking and running: running wins", false, true, true, false, false, false, 2},
        {"climbing", false, false, false, false, true, false, 0},
        {"walking while sliding: walking wins", false, true, false, false, false, true, 1},
        {"no flag (a slope slide) keeps the last state", false, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        Flags(c.idle, c.walking, c.running, c.inAir, c.climbing, c.sliding);
        Frames(1);
        EXPECT_EQ(State(), c.state) << c.name;
    }
}

TEST_F(HeadbobTest, TheWalkingAndRunningClipsPlayTheFootfallSounds) {
    Flags(false, true, false, false, false, false);
    Frames(100);  // two seconds of the walking clip: two footfalls a second
    // Two seconds at two a second make 4; the margin of one covers a footfall that falls just
    // inside or outside the counted time.
    EXPECT_NEAR(footfalls->walks, 4, 1);
    EXPECT_EQ(footfalls->runs, 0);
    Flags(false, false, true, false, false, false);
    Frames(100);  // two seconds of the running clip: three footfalls a second
    EXPECT_NEAR(footfalls->runs, 6, 1);
}

TEST_F(HeadbobTest, JumpAndLandingBobsLastOneClipFromTheLatestEventAndSelfiePausesIt) {
    const float jumpLength = animator->FindClip("JumpHeadbob")->length;
    // Also keeps the frames - 3 below positive: more than 0.1 s is at least 5 frames of 0.02 s.
    ASSERT_GT(jumpLength, 0.1f);
    const int frames = static_cast<int>(std::lround(jumpLength / 0.02f));
    Flags(false, true, false, false, false, false);
    Frames(1);
    ASSERT_EQ(State(), 1);

    player.jumping->OnJump.Invoke();
    Frames(frames - 3);
    EXPECT_EQ(State(), 3);
    player.jumping->OnJump.Invoke();  // a second jump within the clip restarts it
    // Taken together the two waits outlast a single clip. With a clip of 0.5 s, for instance, that
    // is 25 frames and each wait is 22, so State is still 3 at frame 44 only if the second jump
    // started the time afresh.
    Frames(frames - 3);
    EXPECT_EQ(State(), 3) << "a full clip from the second jump";
    // Reaches two frames past the end of the second clip.
    Frames(5);
    EXPECT_EQ(State(), 1) << "back to walking once it is over";

    player.jumping->OnJump.Invoke();
    Frames(2);
    player.collisions->OnLand.Invoke();
    Frames(1);
    EXPECT_EQ(State(), 4) << "a landing cuts the jump bob short";
    EXPECT_FALSE(headbob->isJumpBobActive());

    // Lets the landing bob run out, so that State is back at 1 for the walking flag, still set,
    // before the pause begins.
    Frames(60);
    player.controller->selfieMode = true;
    // Would make State 2 if the head-bob were still at work, which is what shows the pause holding
    // it at 1 and the first frame afterwards catching up.
    Flags(false, false, true, false, false, false);
    Frames(2);
    EXPECT_FALSE(animator->enabled());
    EXPECT_EQ(State(), 1) << "nothing is set while paused";
    player.controller->selfieMode = false;
    Frames(1);
    EXPECT_TRUE(animator->enabled());
    EXPECT_EQ(State(), 2);
}

// ---- Field of view ----

TEST_F(CameraWorld, TheFieldOfViewEasesTowardsItsTargetByTwentyTimesTheFrameTime) {
    // The fraction is 20 times the frame time, at most 1. Without that limit the 0.1 s pass would
    // use 2 and swing from 70 past the target of 40 to 10.
    for (auto [dt, fraction] : {std::pair{0.02f, 0.4f}, std::pair{0.01f, 0.2f}, std::pair{0.1f, 1.0f}}) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        GameObject* g = GameObject::Create("Camera");
        auto* cam = g->AddComponent<Camera>();
        // Set before FieldOfView is added, which takes the camera's own value as initialFOV and as
        // its first target.
        cam->fieldOfView = 70;
        auto* fov = g->AddComponent<FieldOfView>();
        Frames(1, dt);
        EXPECT_EQ(fov->initialFOV, 70);
        EXPECT_FLOAT_EQ(cam->fieldOfView, 70) << "at rest at its target";
        fov->targetFOV = 40;
        float expected = 70;
        for (int i = 0; i < 3; ++i) {
            Frames(1, dt);
            // At 0.02 s the view goes 70, 58, 50.8, 46.48: each step is 0.4 of what is left, not
            // of the whole way.
            expected += (40 - expected) * fraction;
            EXPECT_NEAR(cam->fieldOfView, expected, 1e-4f);
        }
        Destroy(g);
        Frames(1, dt);
    }
}

// ---- Aim assist ----

TEST_F(CameraWorld, AMarkedTargetRightOfTheCrosshairPullsTheViewRightUntilTheCastMisses) {
    GameObject* player = BarePlayer({0, 1, 0}, {0, 1.9f, 0});
    Rig rig = MakeRig();
    auto* assist = rig.camera->gameObject()->AddComponent<AimAssist>();
    assist->radius = 1;
    assist->strength = 10;
    GameObject* target = GameObject::Create("Target");
    const float a = 10 * kDeg2Rad;
    // Ten degrees to the right at 5 m and level with the eye, about (0.87, 1.9, 4.92). The line of
    // sight passes 0.87 m from the centre of a 0.3 m sphere, so a thin ray would miss it and the
    // assist's radius of 1 is needed to find it.
    target->transform().SetPosition({5 * std::sin(a), 1.9f, 5 * std::cos(a)});
    target->AddComponent<SphereCollider>()->radius = 0.3f;
    target->AddComponent<AimAssistTarget>()->target = target;

    Frames(2);
    EXPECT_TRUE(assist->isTargetDetected());
    // Still close to the full 10 degrees, as two frames have hardly turned the view.
    EXPECT_GT(assist->xAngle, 9);
    EXPECT_NEAR(assist->yAngle, 0, 0.5f);
    Frames(40);
    const float yaw = Yaw(player->transform());
    EXPECT_GT(yaw, 5) << "turned towards the target";
    EXPECT_LT(yaw, 10.5f) << "without overshooting it far";
    // The angle is measured from the current view, so it shrinks as the player turns towards the
    // target.
    EXPECT_LT(std::fabs(assist->xAngle), 5);

    // About 80 degrees to the right, while the view has turned by 10.5 at most.
    target->transform().SetPosition({30, 1.9f, 5});  // well off the view
    Frames(2);
    EXPECT_FALSE(assist->isTargetDetected());
    // The pull has to be set back to zero on a miss; a value left over would go on turning the
    // player.
    EXPECT_EQ(rig.look->additionalRot, Vector2{});
    const float stopped = Yaw(player->transform());
    Frames(10);
    EXPECT_NEAR(Yaw(player->transform()), stopped, 1e-4f) << "no pull once the cast misses";
}

// ---- The centre-of-view probe ----

class Door : public Component, public IInteractable, public IInteractInfo {
public:
    std::string caption = "Open door";
    int interactions = 0;
    void Interact() override { ++interactions; }
    const std::string& InteractInfo() const override { return caption; }
};

// The bodies are empty because the probe is tested only for noticing that the hit object has these
// interfaces.
class Enemy : public Component, public IDamageable, public IHitBox {
public:
    void Damage(int) override {}
    void TakeDamage() override {}
    void DanceAnimator() override {}
    void CarDead(GameObject*) override {}
};

// Stands in for the item HUD and hands out the button to show or hide and the text to fill in.
class Prompt : public Component, public IInteractPrompt {
public:
    Ref<GameObject> button;
    Ref<Text> caption;
    GameObject* InteractPromptObject() const override { return button.Get(); }
    Text* InteractPromptText() const override { return caption.Get(); }
};

// A camera with the probe, a HUD with the interact button and a door to look at. There is no
// player or rig: the tests place the camera and the door directly.
class ProbeTest : public CameraWorld {
protected:
    void SetUp() override {
        CameraWorld::SetUp();
        GameObject* hud = GameObject::Create("ItemHud");
        hud->tag = "UIManager";
        prompt = hud->AddComponent<Prompt>();
        GameObject* button = GameObject::Create("InteractButton", &hud->transform());
        prompt->button = button;
        prompt->caption = button->AddComponent<Text>();

        GameObject* cam = GameObject::Create("Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 1, 0});
        camera = cam->AddComponent<Camera>();
        probe = cam->AddComponent<CameraRayCast>();
        probe->interactDistance = 2;

        GameObject* d = GameObject::Create("Door");
        // One metre deep, so the near face lies 0.5 m before the centre, which is why DoorAt adds
        // 0.5: for a distance of 1.5 the centre goes to z = 2.
        d->AddComponent<BoxCollider>()->size = {2, 2, 1};
        door = d->AddComponent<Door>();
    }
    // Puts the door's near face `distance` metres ahead of the camera.
    void DoorAt(float distance) { door->transform().SetPosition({0, 1, distance + 0.5f}); }
    bool ButtonShown() const { return prompt->button->activeSelf(); }
    const std::string& Caption() const { return prompt->caption->text; }

    Prompt* prompt = nullptr;
    Camera* camera = nullptr;
    CameraRayCast* probe = nullptr;
    Door* door = nullptr;
};

TEST_F(ProbeTest, TheInteractButtonShowsOnlyWithinReachAndStaysWhenTheViewTurnsToTheSky) {
    DoorAt(3);
    Frames(1);
    EXPECT_FALSE(ButtonShown()) << "3 m is out of reach of 2 m; the first frame without one hides it";
    EXPECT_FALSE(probe->interactableDetected);
    EXPECT_EQ(Caption(), "");

    DoorAt(1.5f);
    Frames(1);
    EXPECT_TRUE(ButtonShown());
    EXPECT_TRUE(probe->interactableDetected);
    EXPECT_EQ(Caption(), "Open door");
    EXPECT_EQ(probe->hit.collider->gameObject(), door->gameObject());

    // Negative pitch looks up. At 80 degrees the ray is some 8.5 m above the camera by the time it
    // reaches the door's face, far over its top, and so hits nothing.
    camera->transform().SetRotation(Quaternion::Euler(-80, 0, 0));  // the open sky
    Frames(3);
    EXPECT_TRUE(ButtonShown()) << "a miss keeps the last hit's results";
    EXPECT_EQ(probe->interactbale.Get(), static_cast<IInteractable*>(door));
    EXPECT_EQ(Caption(), "Open door");
    // Sent while the camera still faces the sky, so the call goes to the door kept from the last
    // hit.
    hub->InteractInputDown();
    EXPECT_EQ(door->interactions, 1) << "the interact input acts on what is detected";

    camera->transform().SetRotation(Quaternion::identity());
    // Unlike the sky, this is a hit, only beyond the reach of 2 m. A hit refreshes the results, so
    // the button goes and the next interact input finds nothing to act on.
    DoorAt(2.5f);
    Frames(1);
    EXPECT_FALSE(ButtonShown()) << "stepping back out of reach hides it";
    EXPECT_EQ(Caption(), "");
    hub->InteractInputDown();
    EXPECT_EQ(door->interactions, 1);
}

TEST_F(ProbeTest, DamageableTargetsAndHitBoxesAreFoundAtAnyRangeAndIgnoredLayersAreSeenThrough) {
    GameObject* e = GameObject::Create("Enemy");
    // Twenty times the interact distance, which limits only interactable things.
    e->transform().SetPosition({0, 1, 40});
    e->AddComponent<BoxCollider>();
    e->AddComponent<Enemy>();
    GameObject* glass = GameObject::Create("Glass");
    glass->layer = 2;  // "Ignore Raycast", in the default ignored layers
    glass->transform().SetPosition({0, 1, 5});
    glass->AddComponent<BoxCollider>()->size = {4, 4, 0.1f};
    // Not placed in this test, the door would stand at the origin with its top edge right at the
    // camera.
    door->gameObject()->SetActive(false);

    Frames(1);
    EXPECT_EQ(probe->hit.collider->gameObject(), e);
    EXPECT_TRUE(probe->damageableDetected);
    EXPECT_TRUE(probe->myEnemy);
    EXPECT_TRUE(probe->hitBox);
    EXPECT_FALSE(probe->interactableDetected);

    glass->layer = 0;
    Frames(1);
    EXPECT_EQ(probe->hit.collider->gameObject(), glass) << "the same pane on a probed layer blocks the view";
    // The pane has none of the interfaces, and hitting it clears all three results, where a miss
    // would have kept them.
    EXPECT_FALSE(probe->damageableDetected);
    EXPECT_FALSE(probe->myEnemy);
    EXPECT_FALSE(probe->hitBox);
}

}  // namespace
