// The controller: composing the slots into one move, measuring the real motion, the state flags it
// feeds, and the body modes (car zones, dance).
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "bench/AllocationCounter.h"
#include "platform/Audio.h"
#include "platform/Presentation.h"
#include "platform/UI.h"
#include "player/CameraLook.h"
#include "player/PlayerHooks.h"

using namespace sb;
using namespace sbtest;

namespace {

// A mechanic of the tests' own: one slot with a constant contribution.
class Push : public Component {
public:
    Vector3 v;
    // Stays -1 until Start claims a slot, and also if the array is full; SetSlot ignores that
    // index, so Update needs no check of its own.
    int slot = -1;
    void Start() override { slot = GetComponent<PlayerController>()->ClaimVelocitySlot(); }
    void Update() override { GetComponent<PlayerController>()->SetSlot(slot, v); }
};

Push* AddPush(Player& p, Vector3 v) {
    Push* push = p.object->AddComponent<Push>();
    // Set after AddComponent, which is early enough because v is read in Update and not in Start.
    push->v = v;
    return push;
}

using ControllerTest = PlayerWorld;

// Two velocities are compared throughout these tests: velocity is the sum of the slots, what the
// mechanics ask for, and playerVelocity is what the body really did, taken from its change of
// position over the frame. They agree here because nothing stands in the way.
TEST_F(ControllerTest, MovesByTheSumOfTheSlotsAndMeasuresWhatReallyHappened) {
    Player p = StandingPlayer();
    EXPECT_EQ(p.controller->velocityVectorsCount, 6) << "one slot per slot-owning mechanic";
    p.DisableMechanics();
    Frames(3);
    // Gravity has a slot too, so a zero sum also shows that it stopped pulling. The pushes added
    // below are then the whole of the sum.
    EXPECT_TRUE(Near(p.controller->velocity, {}, 1e-6f)) << "switched-off mechanics write zero";
    EXPECT_TRUE(Near(p.controller->playerVelocity, {}, 1e-4f)) << "and the player stands still";

    AddPush(p, {1, 0, 0});
    AddPush(p, {0, 0, 2});
    const Vector3 start = p.position();
    Frames(50);
    EXPECT_TRUE(Near(p.controller->velocity, {1, 0, 2}, 1e-5f));
    EXPECT_TRUE(Near(p.controller->playerVelocity, {1, 0, 2}, 1e-3f));
    // About a second of frames at 1 and 2 m/s (one frame of lag either way).
    EXPECT_NEAR(p.position().x - start.x, 1.0f, 0.03f);
    EXPECT_NEAR(p.position().z - start.z, 2.0f, 0.05f);
}

TEST_F(ControllerTest, AgainstAWallTheSumPointsIntoItAndTheMeasuredVelocityRunsAlongIt) {
    Player p = StandingPlayer();
    // The wall is 60 m wide so that sliding sideways for 60 frames, 1.2 s, cannot reach its end.
    Box({0, 2, 3}, {60, 4, 1}, Vector3::up(), 0);  // face at z = 2.5, not climbable
    hub->moveInput = {0.7f, 0.7f};                  // diagonal: forward-right, into the wall
    Frames(60);
    ASSERT_GT(p.position().z, 1.8f) << "reached the wall";
    EXPECT_GT(p.controller->velocity.z, 3.0f) << "the walk still points into the wall";
    EXPECT_NEAR(p.controller->playerVelocity.z, 0.0f, 0.05f);
    EXPECT_GT(p.controller->playerVelocity.x, 1.0f) << "slides along it";
    // With a capsule radius of 0.5 the centre can come no nearer than z = 2.0; the extra 0.01 is
    // tolerance.
    EXPECT_LT(p.position().z, 2.5f - 0.5f + 0.01f) << "never into it";
}

TEST_F(ControllerTest, WithTheCapsuleOffNothingMovesButTheMeasurementGoesOn) {
    Player p = StandingPlayer();
    p.DisableMechanics();
    AddPush(p, {3, 0, 0});
    p.capsule->SetEnabled(false);
    const Vector3 start = p.position();
    Frames(10);
    // The push of 3 m/s would have carried the player 3 * 10 * 0.02 = 0.6 m by now.
    EXPECT_TRUE(Near(p.position(), start, 1e-6f));
    EXPECT_TRUE(Near(p.controller->playerVelocity, {}, 1e-6f));
    // Something else moves the object (a respawn): the measurement shows it.
    p.object->transform().SetPosition(start + Vector3{0, 0, 0.5f});
    Frames(1);
    // 0.5 m within one frame of 0.02 s is 25 m/s. The measurement compares positions, so it does
    // not matter who moved the object.
    EXPECT_TRUE(Near(p.controller->playerVelocity, {0, 0, 25}, 1e-2f));
}

TEST_F(ControllerTest, AFullSlotArrayRefusesFurtherClaims) {
    Player p = StandingPlayer();
    // The ASSERT also guards the loop: a claim that failed early would leave the count unchanged
    // and the loop would never end, but here it leaves the test.
    while (p.controller->velocityVectorsCount < PlayerController::kMaxVelocitySlots)
        ASSERT_GE(p.controller->ClaimVelocitySlot(), 0);
    EXPECT_EQ(p.controller->ClaimVelocitySlot(), -1);
    p.controller->SetSlot(-1, {9, 9, 9});  // ignored, nothing written past the end
    EXPECT_EQ(p.controller->velocityVectorsCount, PlayerController::kMaxVelocitySlots);
}

TEST_F(ControllerTest, ZeroFrameTimeReadsAsStandingStill) {
    Player p = StandingPlayer();
    hub->moveInput = {0, 1};
    Frames(10);
    // Dividing the distance by a frame time of 0 would give NaN or infinity, so the controller
    // needs a case of its own for it. The ten frames before make sure there was a speed to clear,
    // and the tolerance of 0 demands an exact zero.
    engine->Tick(0);
    EXPECT_TRUE(Near(p.controller->playerVelocity, {}, 0)) << "finite, neither moving nor falling";
}

// ---- PlayerState ----

TEST_F(ControllerTest, StateRoundsTheMeasuredSpeedHalfToEven) {
    struct Case {
        const char* name;
        Vector3 measured;
        float walkSpeed;
        bool idle, walking;
    };
    // Walking begins when the rounded horizontal speed reaches walkSpeed. The halves are chosen to
    // tell the rounding modes apart: rounding them up would turn 2.5 into 3 and 0.5 into 1, making
    // the first and last cases walk. In the third, sqrt(1.5^2 + 2^2) = 2.5.
    const Case cases[] = {
        {"2.5 rounds to 2, below a walk speed of 3: idle", {2.5f, 0, 0}, 3, true, false},
        {"3.5 rounds to 4, a walk speed of 4: walking", {0, 0, 3.5f}, 4, false, true},
        {"2.5 rounds to 2, a walk speed of 2: walking", {1.5f, 0, 2.0f}, 2, false, true},
        {"only the horizontal speed counts", {0.5f, -9, 0}, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh world per case
        SetUp();
        Player p = StandingPlayer([&](Player& q) { q.walk->walkSpeed = c.walkSpeed; });
        // Freeze the measurement so the state sees exactly this velocity.
        p.controller->SetEnabled(false);
        p.controller->playerVelocity = c.measured;
        Frames(1);
        EXPECT_EQ(p.state->idle, c.idle);
        EXPECT_EQ(p.state->walking, c.walking);
        // In the last case the measured velocity falls at 9 m/s while the player stands on the
        // floor, so inAir must not be derived from vertical speed.
        EXPECT_FALSE(p.state->inAir);
    }
}

TEST_F(ControllerTest, StateFollowsWalkingRunningAndTheAir) {
    Player p = StandingPlayer();
    EXPECT_TRUE(p.state->idle);
    hub->moveInput = {1, 0};  // sideways walks
    Frames(10);
    EXPECT_TRUE(p.state->walking);
    EXPECT_FALSE(p.state->running || p.state->idle);
    hub->moveInput = {0, 1};
    Frames(10);
    EXPECT_TRUE(p.state->running);
    EXPECT_FALSE(p.state->walking);
    hub->JumpInputDown();
    Frames(5);
    EXPECT_TRUE(p.state->inAir);
    // The forward input is still held here, so being in the air has to override what the movement
    // would otherwise set.
    EXPECT_FALSE(p.state->running || p.state->walking || p.state->idle);
}

// ---- Car zones ----

class FakeCar : public Component, public IPlayerCar {
public:
    // Starts at -1 so that a car whose SetNitro was never called can be told from one that was
    // given an amount.
    float nitro = -1;
    bool isPlayerDriving = false;
    int ins = 0, outs = 0;
    // Returning the car itself lets a test compare the vehicle handed to the drift manager
    // directly with the car.
    Component* GetVehicleController() override { return this; }
    void SetNitro(float amount) override { nitro = amount; }
    void SetPlayerDriving(bool value) override { isPlayerDriving = value; }
    void OnClickCarInButton() override { ++ins; }
    void OnClickCarOutButton() override { ++outs; }
};

class FakeHud : public Component, public IPlayerHud {
public:
    Button* in = nullptr;
    Button* out = nullptr;
    int selfieOn = 0, selfieOff = 0;
    Button* GetCarButton() override { return in; }
    Button* GetCarOutButton() override { return out; }
    void SelfieModeOn() override { ++selfieOn; }
    void SelfieModeOff() override { ++selfieOff; }
};

class FakeDrift : public Component, public IDriftManager {
public:
    Component* driven = nullptr;
    bool isEffectOn = false;
    void SetDrivenVehicle(Component* v) override { driven = v; }
    void SetEffectOn(bool on) override { isEffectOn = on; }
};

struct CarZone {
    FakeCar* car;
    BoxCollider* trigger;
};

// The tag is what makes the controller take the collider for a car zone, and the car component
// sits on the same object as the trigger. The tests pass the trigger to OnTriggerEnter and
// OnTriggerExit by hand, so neither physics nor walking is involved.
CarZone MakeCarZone(const char* name) {
    GameObject* g = GameObject::Create(name);
    g->tag = "Car";
    auto* trigger = g->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    return {g->AddComponent<FakeCar>(), trigger};
}

class CarZoneTest : public PlayerWorld {
protected:
    // The HUD and the drift manager are registered before the player is made, so both are in place
    // when its components start. PlayerHooks is reached without an instance, so every SetUp has to
    // point it at the objects of the new world.
    void SetUp() override {
        PlayerWorld::SetUp();
        GameObject* hudObject = GameObject::Create("HUD");
        hud = hudObject->AddComponent<FakeHud>();
        hud->in = GameObject::Create("CarButton", &hudObject->transform())->AddComponent<Button>();
        hud->out = GameObject::Create("CarOutButton", &hudObject->transform())->AddComponent<Button>();
        // Hidden from the start, so that finding it active later proves that entering a zone
        // showed it.
        hud->in->gameObject()->SetActive(false);
        PlayerHooks::hud.Set(hud);
        drift = GameObject::Create("Drift")->AddComponent<FakeDrift>();
        PlayerHooks::driftManager.Set(drift);
        p = StandingPlayer([&](Player& q) { q.controller->driftManager = drift->gameObject(); });
    }
    FakeHud* hud = nullptr;
    FakeDrift* drift = nullptr;
    Player p;
};

TEST_F(CarZoneTest, TheFirstZoneBecomesTheCurrentCarAndAnyZoneLeftClearsIt) {
    CarZone a = MakeCarZone("CarA"), b = MakeCarZone("CarB");
    PlayerController& pc = *p.controller;

    pc.OnTriggerEnter(*a.trigger);
    EXPECT_EQ(pc.currentCar.Get(), a.car);
    EXPECT_EQ(a.car->nitro, 500.0f) << "the carried nitro goes into the car";
    EXPECT_TRUE(a.car->isPlayerDriving);
    EXPECT_EQ(drift->driven, a.car);
    EXPECT_TRUE(drift->isEffectOn);
    EXPECT_TRUE(hud->in->gameObject()->activeSelf());
    hud->in->onClick.Invoke();
    hud->out->onClick.Invoke();
    EXPECT_EQ(a.car->ins, 1);
    EXPECT_EQ(a.car->outs, 1);

    pc.OnTriggerEnter(*b.trigger);
    EXPECT_EQ(pc.currentCar.Get(), a.car) << "a second zone changes nothing";
    EXPECT_EQ(b.car->nitro, -1.0f);

    // The exit does not compare the zone with the current car: leaving B clears A, although the
    // player never left A's trigger.
    pc.OnTriggerExit(*b.trigger);  // leaving either zone clears the current car
    EXPECT_EQ(pc.currentCar.Get(), nullptr);
    EXPECT_FALSE(a.car->isPlayerDriving);
    EXPECT_FALSE(drift->isEffectOn);
    EXPECT_FALSE(hud->in->gameObject()->activeSelf());
    // Invoke runs the listeners even though the button is hidden, so the unchanged counts show
    // that the clicks were really cut off from the car.
    hud->in->onClick.Invoke();
    hud->out->onClick.Invoke();
    EXPECT_EQ(a.car->ins, 1) << "the buttons no longer drive that car";
    EXPECT_EQ(a.car->outs, 1);

    pc.OnTriggerExit(*a.trigger);  // without a current car: nothing
    EXPECT_EQ(pc.currentCar.Get(), nullptr);
}

TEST_F(CarZoneTest, SelfieModeNeitherEntersNorLeavesAZone) {
    CarZone a = MakeCarZone("CarA");
    GameObject* other = GameObject::Create("NotACar");
    auto* plain = other->AddComponent<BoxCollider>();
    PlayerController& pc = *p.controller;

    pc.OnTriggerEnter(*plain);
    EXPECT_EQ(pc.currentCar.Get(), nullptr) << "only \"Car\" zones count";
    pc.SelfieModeOn();
    // An entry during selfie mode is lost, not postponed: after SelfieModeOff the trigger has to
    // be entered again before the car is taken.
    pc.OnTriggerEnter(*a.trigger);
    EXPECT_EQ(pc.currentCar.Get(), nullptr);
    pc.SelfieModeOff();
    pc.OnTriggerEnter(*a.trigger);
    pc.SelfieModeOn();
    // The exit is ignored in the same way, so the car stays current and its button stays visible
    // even though the zone was left.
    pc.OnTriggerExit(*a.trigger);
    EXPECT_EQ(pc.currentCar.Get(), a.car);
    EXPECT_TRUE(hud->in->gameObject()->activeSelf());
}

TEST_F(CarZoneTest, ACarDestroyedInItsZoneLeavesTheButtonsHarmless) {
    CarZone a = MakeCarZone("CarA");
    p.controller->OnTriggerEnter(*a.trigger);
    Destroy(a.car->gameObject());
    // Gives the destruction a frame to take effect. No exit is reported for the zone, so the
    // button's listener still exists and has to cope with a car that is gone; a.car must not be
    // used from here on.
    Frames(1);
    hud->in->onClick.Invoke();  // must not reach the destroyed car
    EXPECT_EQ(p.controller->currentCar.Get(), nullptr);
}

// ---- Dance ----

TEST_F(ControllerTest, ADanceMutesEverySoundAndGivesEachItsVolumeBack) {
    Player p = StandingPlayer();
    GameObject* fps = GameObject::Create("FpsChar");
    GameObject* body = GameObject::Create("MainChar");
    // The two bodies start in opposite states because the dance swaps them: the first-person one
    // is hidden and the full one shown, and DanceEnd swaps them back.
    body->SetActive(false);
    p.controller->fpsChar = fps;
    p.controller->mainChar = body;
    GameObject* camera = GameObject::Create("Camera");
    // Nothing hands this camera to the controller; the tag is how it can be found.
    camera->tag = "MainCamera";
    camera->AddComponent<Camera>();
    auto* look = camera->AddComponent<CameraLook>();

    auto* music = GameObject::Create("Radio")->AddComponent<AudioSource>();
    music->volume = 0.4f;
    auto* doomed = GameObject::Create("Doomed")->AddComponent<AudioSource>();
    doomed->volume = 0.7f;

    p.controller->DanceStart();
    EXPECT_TRUE(p.controller->isDancing);
    EXPECT_EQ(music->volume, 0.0f);
    EXPECT_FALSE(fps->activeSelf());
    EXPECT_TRUE(body->activeSelf());
    EXPECT_TRUE(Near(camera->transform().localPosition(), {0, 1, -3.5f}, 1e-6f));
    EXPECT_FALSE(look->enabled()) << "the look would put the camera back on the eye";

    // Destroyed while its volume of 0.7 is still being kept for the end of the dance, so DanceEnd
    // has to skip a source that no longer exists and still restore the others.
    Destroy(doomed->gameObject());
    auto* late = GameObject::Create("Late")->AddComponent<AudioSource>();
    late->volume = 0.9f;
    // Lets the destruction finish before DanceEnd goes through the remembered sources.
    Frames(1);

    p.controller->DanceEnd();
    EXPECT_FALSE(p.controller->isDancing);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    EXPECT_FLOAT_EQ(late->volume, 0.9f) << "a source made during the dance keeps its own volume";
    EXPECT_TRUE(fps->activeSelf());
    EXPECT_FALSE(body->activeSelf());
    EXPECT_TRUE(Near(camera->transform().localPosition(), {}, 1e-6f));
    EXPECT_TRUE(look->enabled());
}

// The bot found a dance allocating: its list of every source grew each time.
TEST_F(ControllerTest, ADanceOnceWarmAllocatesNothing) {
    Player p = StandingPlayer();
    p.controller->fpsChar = GameObject::Create("FpsChar");
    p.controller->mainChar = GameObject::Create("MainChar");
    for (int i = 0; i < 40; ++i) GameObject::Create("Source")->AddComponent<AudioSource>();
    Frames(2);  // Start makes the room
    // The counter is shared by the whole program, so between the two readings there is nothing but
    // the dance calls, and the difference is theirs.
    const long before = gAllocations.load();
    // Two rounds, because a list that is not emptied between dances could still fit its reserved
    // room the first time and outgrow it the second.
    for (int round = 0; round < 2; ++round) {
        p.controller->DanceStart();
        p.controller->DanceEnd();
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
}

}  // namespace
