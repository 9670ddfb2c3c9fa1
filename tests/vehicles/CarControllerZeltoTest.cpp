// Getting into, driving and leaving cars: what getting in hides, shows, carries and switches on, the
// exit pose, the nitro carried between cars, the zones' offers, the desktop keys, traffic left parked,
// the controls at the wheel and on foot.
#include <algorithm>
#include <cmath>
#include <vector>

#include "DrivingFixture.h"
#include "platform/Physics.h"
#include "shell/TimeManager.h"

using namespace sb;
using namespace sbtest;

namespace {

using CarTest = DrivingWorld;

// Degrees between two headings on the ground.
float HeadingDifference(Quaternion a, Quaternion b) {
    // Rotating forward and dropping its height leaves the compass direction alone. Roll turns
    // about forward and so changes nothing, and a car nosed up 25 degrees still compares as 0
    // against a level one facing the same way. The angle has no sign, so a left and a right turn
    // of 90 both give 90.
    Vector3 fa = a * Vector3::forward(), fb = b * Vector3::forward();
    fa.y = fb.y = 0;
    return Vector3::Angle(fa, fb);
}

// Each case walks one car through the whole cycle: parked, offered, entered, driven, tilted, left,
// offered again. The checks depend on that order, since each stage starts from the state the one
// before it left behind.
TEST_F(CarTest, GettingInHandsTheCarToThePlayerAndGettingOutPutsThePlayerBackUprightAtTheDoor) {
    struct Case {
        const char* name;
        float carYaw;
        Vector3 tiltAtExit;  // Euler degrees the car is turned by just before getting out
        float playerYaw;     // the player's heading at getting in, relative to the car's
    };
    const Case cases[] = {
        {"level", 0, {0, 0, 0}, 0},
        {"rolled 35 degrees onto its side", 90, {0, 0, 35}, 0},
        {"nose up 25 degrees and rolled 20", -40, {-25, 0, 20}, 0},
        {"rolled 35 degrees the other way", 30, {0, 0, -35}, 0},
        {"got in facing across the car: keeps that angle to it", 0, {10, 0, 0}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp and TearDown once per test, not per loop turn, so each case
        // rebuilds the world by hand. Otherwise the car of the last case would still stand at the
        // same spot.
        TearDown();
        SetUp();
        YardCar car = Car("Car", {0, 0, 10}, c.carYaw);
        Frames(2);
        EXPECT_FALSE(car.vehicle->enabled()) << "a parked car is scenery";
        EXPECT_FALSE(car.hitCol->enabled());
        EXPECT_FALSE(Shown(car.driver));
        EXPECT_FALSE(Shown(hud->carButton.Get()));

        // The offset is turned with the car, so the player stands two metres off its left side at
        // any yaw. For the car turned by 90 degrees the two metres run along z instead of x.
        StandAt(car.position() + Quaternion::Euler(0, c.carYaw, 0) * Vector3{-2, 0, 0}, c.carYaw + c.playerYaw);
        ASSERT_EQ(p.controller->currentCar.Get(), car.car) << "walking into its zone offers the car";
        EXPECT_TRUE(Shown(hud->carButton.Get()));
        // The wheels and the drift display already belong to this car while it is merely offered,
        // before GetIn.
        for (VehicleWheel* w : car.vehicle->wheels()) EXPECT_TRUE(w->isPlayerDriving);
        EXPECT_EQ(drift->drivenVehicle.Get(), car.vehicle);
        EXPECT_TRUE(drift->isEffectOn);

        GetIn();
        EXPECT_TRUE(p.controller->isInCar);
        EXPECT_EQ(car.vehicle->maxEngineTorque, car.car->startTorque);
        // The player, the eye and the rig become children of the car, so they move with it while
        // hidden. Getting out has to undo both the hiding and the parenting for all three.
        for (GameObject* g : {p.object, eye, rig}) {
            EXPECT_FALSE(Shown(g)) << g->name;
            EXPECT_EQ(g->transform().parent(), &car.object->transform()) << g->name << " rides with the car";
        }
        for (GameObject* g : {chaseCamera->gameObject(), dashboard, car.currentCarCollider}) EXPECT_TRUE(Shown(g)) << g->name;
        EXPECT_EQ(chaseCamera->targetVehicle.Get(), car.vehicle);
        EXPECT_EQ(display->vehicle.Get(), car.vehicle);
        EXPECT_EQ(touch->vehicle.Get(), car.vehicle);
        EXPECT_EQ(Camera::main(), chaseCamera->GetComponent<Camera>()) << "the chase camera shows the drive";
        EXPECT_TRUE(Shown(car.driver));
        EXPECT_FALSE(car.body->isKinematic);
        EXPECT_TRUE(car.vehicle->enabled());
        EXPECT_TRUE(car.hitCol->enabled());
        EXPECT_FALSE(Shown(onFoot));
        EXPECT_FALSE(Shown(hud->carButton.Get()));
        EXPECT_TRUE(Shown(hud->carOutButton.Get()));
        Frames(30);
        EXPECT_TRUE(car.vehicle->isSimulating());

        // Multiplying on the right tilts the car about its own axes, on top of the pose it settled
        // into. No frames run between this and GetOut, so the car has no time to drop back onto
        // its wheels.
        const Quaternion tilted = car.object->transform().rotation() * Quaternion::Euler(c.tiltAtExit);
        car.object->transform().SetRotation(tilted);
        GetOut();
        EXPECT_FALSE(p.controller->isInCar);
        // The door's place, but standing on the ground where a tilted car holds its door below it.
        const CharacterController& capsule = *p.controller->characterController.Get();
        // Height of the player's transform above the ground when the bottom of the capsule touches
        // it. A capsule 2 m tall centred on its transform gives 2 * 0.5 - 0 = 1.
        const float feet = capsule.height * 0.5f - capsule.center.y;
        Vector3 door = car.exitPoint->transform().position();
        // With feet at 1, a door tilted down to 0.6 is raised to 1, while a door tilted up to 1.4
        // stays there and the player drops the rest.
        door.y = std::max(door.y, feet);
        for (GameObject* g : {p.object, eye, rig}) {
            SCOPED_TRACE(g->name);
            EXPECT_TRUE(Shown(g));
            EXPECT_EQ(g->transform().parent(), nullptr) << "back at the scene root";
            EXPECT_LT(Vector3::Angle(g->transform().up(), Vector3::up()), 0.01f) << "upright";
        }
        // The player's yaw is applied within the tilted car's frame and both headings are then
        // flattened. In the last case the player must face 90 degrees away from the car, although
        // the car is also pitched by 10.
        EXPECT_LT(HeadingDifference(p.object->transform().rotation(), tilted * Quaternion::Euler(0, c.playerYaw, 0)), 0.5f)
            << "the car's heading, and the angle the player had to it";
        EXPECT_TRUE(Near(eye->transform().position(), door, 1e-4f));
        EXPECT_TRUE(Near(p.position(), door, 0.05f)) << "at the exit point";
        for (GameObject* g : {chaseCamera->gameObject(), dashboard, car.currentCarCollider}) EXPECT_FALSE(Shown(g)) << g->name;
        EXPECT_TRUE(car.body->isKinematic);
        EXPECT_FALSE(car.vehicle->enabled());
        EXPECT_FALSE(car.hitCol->enabled());
        EXPECT_FALSE(Shown(car.driver));
        EXPECT_TRUE(Shown(onFoot));
        EXPECT_FALSE(Shown(hud->carOutButton.Get()));

        // Checked before further frames run, because the ground could push a sunken capsule back
        // up and hide the mistake.
        EXPECT_GE(p.position().y - feet, -1e-3f) << "never in the ground";
        Frames(40);  // a door high on a tilted car drops the player a little
        EXPECT_GT(p.position().y, 0.97f) << "standing";
        EXPECT_EQ(health->Health(), 100) << "getting out is not a fall";
        EXPECT_LT(p.controller->playerVelocity.Magnitude(), 1.0f) << "nor a dash from where the player got in";
        EXPECT_EQ(p.controller->currentCar.Get(), car.car) << "still in its zone, the car is offered again";
        EXPECT_TRUE(Shown(hud->carButton.Get()));
    }
}

TEST_F(CarTest, GettingOutBesideABuildingStepsOutWhereNoneStands) {
    // Walls of a building (2 m thick, 6 m tall) beside, ahead of and behind a car at (0, 0, 10),
    // whose door is on its left (-x).
    struct Wall {
        Vector3 centre, size;
    };
    // On the ground plan the left wall covers x -3.2 to -1.2, the right one 1.2 to 3.2, both over
    // z 6 to 14, and the one ahead z 13.2 to 15.2. Each wall therefore covers the spot that the
    // case before it expects: x 1.8 lies in the right wall, z 13.5 in the one ahead.
    const Wall left{{-2.2f, 3, 10}, {2, 6, 8}}, right{{2.2f, 3, 10}, {2, 6, 8}}, ahead{{0, 3, 14.2f}, {8, 6, 2}};
    struct Case {
        const char* name;
        std::vector<Wall> walls;
        Vector3 steppedOut;  // where the player stands, on the ground plan
    };
    const Case cases[] = {
        {"the door against a wall: out of the other door", {left}, {1.8f, 0, 10}},
        {"walls on both sides: out ahead of the car", {left, right}, {0, 0, 13.5f}},
        {"walls on both sides and ahead: out behind it", {left, right, ahead}, {0, 0, 6.5f}},
    };
    constexpr int kBuildingLayer = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Layer names are set through a static call and not through this case's world, so the name
        // is given after SetUp and cleared again at the end of the loop.
        Layers::SetName(kBuildingLayer, "Building");
        for (const Wall& w : c.walls) Box(w.centre, w.size, Vector3::up(), kBuildingLayer);
        YardCar car = Car("Car", {0, 0, 10});
        Frames(2);
        // Behind the car at z 7.2 and x 0, which is clear of the walls in all three cases. The
        // usual place at x -2 would be inside the left wall.
        StandAt(car.position() + Vector3{0, 0, -2.8f});
        ASSERT_EQ(p.controller->currentCar.Get(), car.car);
        GetIn();
        Frames(5);
        GetOut();
        Vector3 at = p.position();
        EXPECT_NEAR(at.x, c.steppedOut.x, 0.1f);
        EXPECT_NEAR(at.z, c.steppedOut.z, 0.1f);
        // The expected spots allow 0.1 m of error, so this separately rules out a position within
        // a wall's outline.
        for (const Wall& w : c.walls) {
            bool inside = std::abs(at.x - w.centre.x) < w.size.x / 2 && std::abs(at.z - w.centre.z) < w.size.z / 2;
            EXPECT_FALSE(inside) << "in the wall at " << w.centre.x << ", " << w.centre.z;
        }
        Layers::SetName(kBuildingLayer, "");
    }
}

TEST_F(CarTest, NitroUsedInOneCarIsMissingInTheNext) {
    // Thirty metres apart, so that the player has left A's zone well before reaching B's.
    YardCar a = Car("CarA", {0, 0, 10}), b = Car("CarB", {30, 0, 10});
    Frames(2);
    EXPECT_EQ(p.controller->globalNos, 500.0f);
    StandAt({-2, 0, 10});
    GetIn();
    Frames(20);  // settle on the wheels
    Key(KeyCode::W, true);
    Key(KeyCode::LeftShift, true);
    // Fifty frames of 0.02 s burn 50 of the 500, leaving 450. One frame burns 1 unit, so the
    // tolerance of 1.5 forgives a frame more or less at either end of the key press.
    Frames(50);  // one second of nitro at 50 a second
    Key(KeyCode::LeftShift, false);
    Key(KeyCode::W, false);
    Frames(1);
    EXPECT_NEAR(a.vehicle->nitroAmount, 450, 1.5f);
    // The slider runs from 0 to 1 of a full tank of 500, so about 0.9 here.
    EXPECT_NEAR(hud->nosSlider->value(), a.vehicle->nitroAmount / 500, 1e-4f) << "the slider follows the burn";
    GetOut();
    EXPECT_FLOAT_EQ(p.controller->globalNos, a.vehicle->nitroAmount);

    // B gets its nitro on the offer alone; the player does not get in.
    StandAt({28, 0, 10});
    EXPECT_EQ(p.controller->currentCar.Get(), b.car);
    EXPECT_FLOAT_EQ(b.vehicle->nitroAmount, p.controller->globalNos) << "entering the zone hands the tank over";
}

TEST_F(CarTest, TheFirstCarInReachStaysOfferedAndLeavingAnyCarZoneEndsTheOffer) {
    // Parked nose to tail, their zones overlap between them.
    YardCar a = Car("CarA", {0, 0, 10}), b = Car("CarB", {0, 0, 16});
    Frames(2);
    StandAt({-2, 0, 11});
    ASSERT_EQ(p.controller->currentCar.Get(), a.car);
    // This spot is 3.2 m along z from A's centre and 2.8 m from B's. The offer staying with A
    // shows that the order of entering decides, not the distance.
    StandAt({-2, 0, 13.2f});  // in both zones now
    EXPECT_EQ(p.controller->currentCar.Get(), a.car) << "the second car's zone changes nothing";
    EXPECT_FALSE(b.vehicle->wheels()[0]->isPlayerDriving);

    StandAt({-2, 0, 16});  // out of A's zone, still in B's
    EXPECT_EQ(p.controller->currentCar.Get(), nullptr) << "leaving A's zone ends the offer, though B is near";
    EXPECT_FALSE(Shown(hud->carButton.Get()));
    for (VehicleWheel* w : a.vehicle->wheels()) EXPECT_FALSE(w->isPlayerDriving);
    // The button is hidden by now, but invoking it directly shows that its listener is gone too,
    // not just its picture.
    hud->carButton->onClick.Invoke();
    EXPECT_FALSE(p.controller->isInCar) << "the button no longer gets into A";

    // The player steps out of B's zone first, so that the next step crosses into it again, this
    // time in selfie mode.
    StandAt({-8, 0, 16});
    p.controller->SelfieModeOn();
    StandAt({-2, 0, 16});
    EXPECT_EQ(p.controller->currentCar.Get(), nullptr) << "in selfie mode a zone is not entered";
    p.controller->SelfieModeOff();
    // Out and in once more, because the crossing made in selfie mode did not count and standing
    // inside the zone is not a new entry.
    StandAt({-8, 0, 16});
    StandAt({-2, 0, 16});
    ASSERT_EQ(p.controller->currentCar.Get(), b.car);
    p.controller->SelfieModeOn();
    StandAt({-8, 0, 16});
    EXPECT_EQ(p.controller->currentCar.Get(), b.car) << "nor left";
}

// The keys bypass the buttons' own clicks, so the listeners added with an offer must be cleaned up
// on this path as well.
TEST_F(CarTest, TheDesktopKeysGetInAndOutAndLeaveNoButtonBoundToTheCar) {
    YardCar a = Car("CarA", {0, 0, 10}), b = Car("CarB", {30, 0, 10});
    Frames(2);
    StandAt({-2, 0, 10});
    Tap(KeyCode::R);
    EXPECT_TRUE(Near(p.position(), {-2, 1, 10}, 0.05f)) << "R on foot does not put the player at the door";
    Tap(KeyCode::E);
    ASSERT_TRUE(a.car->isDriven());
    Tap(KeyCode::E);
    EXPECT_TRUE(a.car->isDriven()) << "E at the wheel does nothing";
    Tap(KeyCode::R);
    EXPECT_FALSE(p.controller->isInCar);
    Frames(2);
    EXPECT_EQ(p.controller->currentCar.Get(), a.car) << "standing in its zone, offered again";
    // A listener left over from the first offer would make the count 2 here, and one click would
    // then act twice.
    EXPECT_EQ(hud->carButton->onClick.ListenerCount(), 1u) << "one get-in listener, not one per R";
    EXPECT_EQ(hud->carOutButton->onClick.ListenerCount(), 1u);

    StandAt({28, 0, 10});
    ASSERT_EQ(p.controller->currentCar.Get(), b.car);
    GetIn();
    EXPECT_TRUE(b.car->isDriven());
    // A listener of A surviving the walk to B would show up here as A being driven as well.
    EXPECT_FALSE(a.car->isDriven()) << "the get-in button drives B alone";
    GetOut();
    EXPECT_TRUE(Near(p.position(), b.exitPoint->transform().position(), 0.05f)) << "the get-out button, B's door";
}

TEST_F(CarTest, ATrafficCarThePlayerGotOutOfStaysParked) {
    YardCar car = Car("Traffic", {0, 0, 10}, 0, CarType::Moving);
    Frames(100);
    ASSERT_GT(car.vehicle->speed, 10.0f) << "the AI driver drives it";
    // Catch up with it and get in at its side.
    StandAt(car.position() + Vector3{-2, 0, 0});
    Frames(1);
    ASSERT_EQ(p.controller->currentCar.Get(), car.car);
    GetIn();
    auto* ai = car.object->GetComponent<AICarController>();
    EXPECT_FALSE(ai->enabled()) << "the player drives now";
    EXPECT_TRUE(car.hitCol->enabled());
    Frames(100);  // no throttle: it rolls to a stop
    GetOut();
    EXPECT_FALSE(ai->enabled());
    EXPECT_TRUE(car.body->isKinematic);
    EXPECT_FALSE(car.hitCol->enabled());
    // The resting place is read after getting out. The player then goes far off and 3 s pass,
    // longer than the 2 s in which the same car had passed a speed of 10 under its AI driver.
    const Vector3 parked = car.position();
    StandAt({-30, 0, 0});
    Frames(150);
    EXPECT_TRUE(Near(car.position(), parked, 1e-4f)) << "it does not drive off by itself";
}

TEST_F(CarTest, AtTheWheelTheCarsControlsWorkAndOnFootOnlyThePlayersDo) {
    YardCar car = Car("Car", {0, 0, 10});
    Frames(2);
    StandAt({-2, 0, 10});
    // W is held while the car is offered but not entered, the state in which a key could reach
    // both the player and the car.
    Key(KeyCode::W, true);
    Frames(50);
    EXPECT_GT(p.position().z, 10.5f) << "W walks on foot";
    EXPECT_TRUE(Near(car.position(), {0, 0, 10}, 1e-4f)) << "and does not drive the parked car";
    Key(KeyCode::W, false);
    Frames(5);
    // The walk has carried the player along z, so the player is put back beside the car before
    // getting in.
    StandAt({-2, 0, 10});
    GetIn();
    Frames(20);

    // Position relative to the car, so it stays comparable after the car has driven off. The jump
    // and crouch keys at the end must leave it unchanged.
    const Vector3 seat = p.object->transform().localPosition();
    struct Drive {
        const char* name;
        KeyCode key;
        // A plain function pointer is enough, since none of the lambdas below captures anything.
        bool (*check)(const VehicleController&);
    };
    const Drive drives[] = {
        {"W: throttle", KeyCode::W, [](const VehicleController& v) { return v.throttleInput == 1; }},
        {"S: brake", KeyCode::S, [](const VehicleController& v) { return v.brakeInput == 1; }},
        {"A: steer left", KeyCode::A, [](const VehicleController& v) { return v.steerInput < -0.9f; }},
        {"Space: handbrake", KeyCode::Space, [](const VehicleController& v) { return v.handbrakeInput == 1; }},
        {"Left Shift: boost", KeyCode::LeftShift, [](const VehicleController& v) { return v.boostInput == 1; }},
        {"right trigger: throttle", KeyCode::JoystickButton11, [](const VehicleController& v) { return v.throttleInput == 1; }},
        {"left trigger: brake", KeyCode::JoystickButton10, [](const VehicleController& v) { return v.brakeInput == 1; }},
        {"X: boost", KeyCode::JoystickButton2, [](const VehicleController& v) { return v.boostInput == 1; }},
    };
    for (const Drive& d : drives) {
        SCOPED_TRACE(d.name);
        Key(d.key, true);
        Frames(2);
        EXPECT_TRUE(d.check(*car.vehicle));
        // Releasing the key and running two frames clears the input before the next row. W and the
        // right trigger share one check, as do other pairs, so an input left on could let a later
        // row pass by itself.
        Key(d.key, false);
        Frames(2);
    }

    Key(KeyCode::JoystickButton11, true);
    Frames(60);
    EXPECT_GT(car.vehicle->speed, 15.0f) << "the right trigger drives";
    Key(KeyCode::JoystickButton11, false);
    Tap(KeyCode::Space);  // the jump key, at the wheel the handbrake
    Tap(KeyCode::C);
    EXPECT_TRUE(Near(p.object->transform().localPosition(), seat, 1e-5f)) << "the jump and crouch keys leave the seat alone";
}

TEST_F(CarTest, ACarFallingOutOfTheWorldTakesThePlayerWithoutARescueFight) {
    YardCar car = Car("Car", {0, 0, 10});
    Frames(2);
    StandAt({-2, 0, 10});
    GetIn();
    car.object->transform().SetPosition({0, 0, 150});  // off the yard's edge
    // The car was moved through its transform, so the physics side is brought up to date before
    // the next step.
    Physics::SyncTransforms();
    Frames(150);
    // A precondition for the next check: had the car not dropped below the kill height, a rescue
    // count of 0 would prove nothing.
    ASSERT_LT(car.position().y, rescue->killHeight);
    EXPECT_EQ(rescue->rescueCount, 0) << "the player's rescue rests while the player rides";
    EXPECT_EQ(p.object->transform().parent(), &car.object->transform());
}

TEST_F(CarTest, SlowMotionStopsTheCars) {
    GameObject* services = GameObject::Create("Services");
    auto* time = services->AddComponent<TimeManager>();
    // One call sets the flag the cars read as well as the manager's own. Both must clear by
    // themselves once the 2 s have run, with no second call to end it.
    time->DoSlowMotion();
    EXPECT_TRUE(VehicleSettings::isSlowMo);
    Frames(100, 0.02f);  // 2 s of real time
    EXPECT_FALSE(time->isSlowMo);
    EXPECT_FALSE(VehicleSettings::isSlowMo);
}

}  // namespace
