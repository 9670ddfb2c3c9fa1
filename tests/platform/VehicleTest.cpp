// The vehicle package driving the test car on flat ground: its measured figures against those of a
// small arcade street car, the handbrake drift, kerbs, nitro, the wheel rays, the AI driver on a
// loop, the slow-motion skip and a disabled controller.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scenario.h"
#include "platform/UI.h"
#include "tests/platform/VehicleFixture.h"

using namespace sb;
using sbtest::DriveTest;

namespace {


class FiguresTest : public DriveTest {
protected:
    float ZeroTo100(VehicleController& car, float boost) {
        Inputs(car, 1, 0, 0, 0, boost);
        return StepUntil(20, [&] { return car.speed >= 100; });
    }
    float TopSpeed(VehicleController& car) {
        Inputs(car, 1);
        StepUntil(60, [] { return false; });
        return car.speed;
    }
    // Metres from 100 km/h to a stop with the brake held.
    float BrakingDistance(VehicleController& car) {
        Inputs(car, 1);
        StepUntil(20, [&] { return car.speed >= 100; });
        const Vector3 from = car.transform().position();
        Inputs(car, 0, 1);
        StepUntil(20, [&] { return ForwardKmh(car) < 0.5f; });
        return Vector3::Distance(from, car.transform().position());
    }
    // Diameter of the circle the car's centre drives at 15 km/h on full lock.
    float TurningCircle(VehicleController& car) {
        float minX = 1e9f, maxX = -1e9f;
        const int laps = static_cast<int>(14 / kStep);
        for (int i = 0; i < laps; ++i) {
            Inputs(car, Mathf::Clamp01((15 - car.speed) / 5), 0, 1);
            engine->Tick(kStep);
            if (i * kStep < 7) continue;  // settle into the circle first
            minX = std::min(minX, car.transform().position().x);
            maxX = std::max(maxX, car.transform().position().x);
        }
        return maxX - minX;
    }
};

}  // namespace

// The reference is a small arcade street car: 0-100 km/h in 5 to 7 s, a top speed of 160 to
// 200 km/h, a stop from 100 km/h in about 35 to 45 m (a grippy 0.9 to 1.1 g), and a turning circle
// of 8 to 12 m measured at the car's centre (a city car's kerb-to-kerb circle is 9.5 to 10.5 m).
TEST_F(FiguresTest, TheCarMeasuresLikeASmallArcadeStreetCar) {
    struct Figure {
        const char* what;
        std::function<float(VehicleController&)> measure;
        float low, high;
    };
    const Figure figures[] = {
        {"0-100 km/h (s)", [this](VehicleController& c) { return ZeroTo100(c, 0); }, 5, 7},
        {"top speed (km/h)", [this](VehicleController& c) { return TopSpeed(c); }, 160, 200},
        {"braking from 100 km/h (m)", [this](VehicleController& c) { return BrakingDistance(c); }, 30, 45},
        {"turning circle at 15 km/h (m)", [this](VehicleController& c) { return TurningCircle(c); }, 8, 12},
    };
    float x = -80;
    for (const Figure& f : figures) {
        VehicleController* car = Car({x, 0, 0});
        x += 30;
        ASSERT_TRUE(car);
        const float value = f.measure(*car);
        std::printf("  %-32s %7.2f   [%g, %g]\n", f.what, value, f.low, f.high);
        EXPECT_GE(value, f.low) << f.what;
        EXPECT_LE(value, f.high) << f.what;
        EXPECT_LT(Tilt(*car), 10) << f.what;
    }
}

namespace {

// The car at 70 km/h, then full right lock and the handbrake for 0.6 s, then straight on at a
// little throttle: the drift angle's peak, the seconds until it settles under 0.05 with the yaw
// at rest, the skid marks laid and whether the tyres squealed.
struct HandbrakeTurn {
    float peak = 0;
    float settled = -1;
    int marks = 0;
    float tilt = 0;
    bool squealed = false;
};

class DriftTest : public DriveTest {
protected:
    HandbrakeTurn Turn(VehicleController& car) {
        HandbrakeTurn r;
        Inputs(car, 1);
        StepUntil(20, [&] { return car.speed >= 70; });
        Inputs(car, 0, 0, 1, 1);
        for (int i = 0; i < 250; ++i) {
            if (i == 30) Inputs(car, 0.3f);
            engine->Tick(kStep);
            r.peak = std::max(r.peak, std::fabs(car.driftAngle));
            r.tilt = std::max(r.tilt, Tilt(car));
            for (VehicleWheel* w : car.wheels()) r.squealed = r.squealed || w->tyreSound->isPlaying();
            const bool calm = std::fabs(car.driftAngle) < 0.05f && std::fabs(car.GetComponent<Rigidbody>()->angularVelocity().y) < 0.1f;
            if (i > 30 && calm && r.settled < 0) r.settled = static_cast<float>(i - 30) * kStep;
            if (!calm) r.settled = -1;
        }
        if (VehicleSkidmarks* marks = VehicleSkidmarks::Current()) r.marks = marks->markCount();
        return r;
    }
};

}  // namespace

// The handbrake swings the rear of the player's car out past the drifting threshold, skid marks
// and the tyres' squeal follow, and the car comes straight by itself once it is let go. Wheels the
// player is not at neither measure their slip nor mark the road nor squeal: the drift angle stays 0.
TEST_F(DriftTest, AHandbrakeTurnDriftsAndRecovers) {
    struct Case {
        const char* what;
        bool isPlayerDriving;
        int preset;
    };
    const Case cases[] = {
        {"the player's car, default handling", true, 0},
        {"the player's car in the drift preset", true, 2},
        {"a car the player is not at", false, 0},
    };
    for (const Case& c : cases) {
        VehicleSettings::Instance().behaviourIndex = c.preset;
        GameObject* marksObject = GameObject::Create("Skidmarks");
        marksObject->AddComponent<VehicleSkidmarks>();
        VehicleController* car = Car({-60, 0, 0});
        ASSERT_TRUE(car);
        for (VehicleWheel* w : car->wheels()) w->isPlayerDriving = c.isPlayerDriving;
        const HandbrakeTurn r = Turn(*car);
        std::printf("  %-40s peak %.2f, straight after %.2f s, %d marks, tilt %.1f\n", c.what, r.peak, r.settled, r.marks, r.tilt);
        if (c.isPlayerDriving) {
            EXPECT_GT(r.peak, VehicleController::kDriftThreshold) << c.what;
            EXPECT_GT(r.marks, 10) << c.what;
            EXPECT_TRUE(r.squealed) << c.what;
            EXPECT_GE(r.settled, 0) << c.what << ": still sliding after 4.4 s";
            EXPECT_LT(r.settled, 3) << c.what;
        } else {
            EXPECT_EQ(r.peak, 0) << c.what;
            EXPECT_EQ(r.marks, 0) << c.what;
            EXPECT_FALSE(r.squealed) << c.what;
        }
        EXPECT_LT(r.tilt, 10) << c.what;
        Destroy(marksObject);
        Destroy(car->gameObject());
        Steps(1);
    }
}

// A kerb 0.15 m high hit at speed, square on and at a slant with the wheels of one side first:
// the car stays on its wheels and is driving straight on again soon after.
TEST_F(DriveTest, TheCarStaysUprightOverAKerbAtSpeed) {
    struct Case {
        const char* what;
        float kmh;
        float kerbYaw;  // degrees; 90 is square across the road
    };
    const Case cases[] = {
        {"square on at 90 km/h", 90, 90},
        {"at 30 degrees at 80 km/h", 80, 30},
        {"at 12 degrees at 100 km/h", 100, 12},
    };
    for (const Case& c : cases) {
        BoxCollider* kerb = Box("Kerb", {0, 0.075f, 120}, {0.3f, 0.15f, 40}, Quaternion::Euler(0, c.kerbYaw, 0));
        VehicleController* car = Car({-2, 0, 0});
        ASSERT_TRUE(car);
        Inputs(*car, 1);
        StepUntil(20, [&] { return car->speed >= c.kmh; });
        Inputs(*car, 0.4f);
        float worst = 0, bump = 0;
        const float seconds = StepUntil(10, [&] {
            worst = std::max(worst, Tilt(*car));
            for (VehicleWheel* w : car->wheels()) bump = std::max(bump, w->compression);
            return car->transform().position().z > 150;
        });
        EXPECT_LT(seconds, 10) << c.what << ": it never got over the kerb";
        StepUntil(1, [&] {
            worst = std::max(worst, Tilt(*car));
            return false;
        });
        bool allDown = true;
        for (VehicleWheel* w : car->wheels()) allDown = allDown && w->isGrounded;
        std::printf("  %-28s worst tilt %.1f, after %.1f, at %.0f km/h, most compression %.2f m\n", c.what, worst, Tilt(*car), car->speed, bump);
        EXPECT_GT(bump, 0.15f) << c.what << ": the wheels never met the kerb";
        EXPECT_LT(worst, 10) << c.what;
        EXPECT_LT(Tilt(*car), 3) << c.what;
        EXPECT_TRUE(allDown) << c.what;
        EXPECT_GT(car->speed, c.kmh * 0.6f) << c.what;
        Destroy(kerb->gameObject());
        Destroy(car->gameObject());
        Steps(1);
    }
}

namespace {

// The game's nitro step: counts its calls and burns twice the car's rate.
class DoubleBurn : public Component, public IVehicleNitro {
public:
    int calls = 0;
    void NitroStep(VehicleController& v, float dt) override {
        ++calls;
        if (v.isBoostRequested()) v.nitroAmount -= 2 * v.nitroConsumption * dt;
    }
};

}  // namespace

// Nitro shortens the sprint to 100 km/h and burns nitroConsumption per second while boost and
// throttle are held; at 5 or less it neither burns nor boosts. The game's nitro step, when there is
// one, replaces the package's burn and runs every physics step.
TEST_F(DriveTest, NitroShortensTheSprintAndDrainsAtItsRate) {
    auto sprint = [&](float nitro, bool boost, Component** hook, float& left, bool& boosted) {
        VehicleController* car = Car({-20, 0, 0});
        if (hook) *hook = car->gameObject()->AddComponent<DoubleBurn>();
        if (hook) car->nitroHandler = *hook;
        car->nitroAmount = nitro;
        Inputs(*car, 1, 0, 0, 0, boost ? 1.0f : 0.0f);
        boosted = false;
        const float seconds = StepUntil(20, [&] {
            boosted = boosted || car->isBoosting;
            return car->speed >= 100;
        });
        left = car->nitroAmount;
        Destroy(car->gameObject());
        Steps(1);
        return seconds;
    };
    float left = 0;
    bool boosted = false;
    const float plain = sprint(500, false, nullptr, left, boosted);
    EXPECT_FALSE(boosted);
    EXPECT_EQ(left, 500);
    const float boostedTime = sprint(500, true, nullptr, left, boosted);
    std::printf("  0-100 km/h %.2f s, with nitro %.2f s, nitro left %.1f\n", plain, boostedTime, left);
    EXPECT_TRUE(boosted);
    EXPECT_LT(boostedTime, plain - 0.3f);
    EXPECT_NEAR(left, 500 - 50 * boostedTime, 50 * kStep * 1.01f);  // the default rate, to a step

    const float empty = sprint(5, true, nullptr, left, boosted);
    EXPECT_FALSE(boosted);
    EXPECT_EQ(left, 5);
    EXPECT_NEAR(empty, plain, kStep * 0.5f);

    Component* hook = nullptr;
    const float hooked = sprint(500, true, &hook, left, boosted);
    EXPECT_TRUE(boosted);
    EXPECT_NEAR(left, 500 - 100 * hooked, 100 * kStep * 1.01f);
}

// The wheels stand on the ground and on solid things in wheelLayers only: never on triggers,
// people (character controllers) or ragdoll parts (bodies with joints), which the car would climb
// onto or launch off. Each thing is 0.2 m tall under one wheel: standing on it, the car leans.
TEST_F(DriveTest, WheelsStandOnTheGroundNotOnPeopleRagdollsOrTriggers) {
    constexpr int kGroundLayer = 8;  // "Ground" in the fixtures' project.json
    struct Case {
        const char* what;
        std::function<void(GameObject&)> make;
        bool isStoodOn;
        uint32_t wheelLayers = ~(1u << 2);
    };
    const Case cases[] = {
        {"a solid box", [](GameObject&) {}, true},
        {"a trigger", [](GameObject& g) { g.GetComponent<BoxCollider>()->isTrigger = true; }, false},
        {"a ragdoll's part (a body in a joint)",
         [](GameObject& g) {
             g.AddComponent<Rigidbody>()->isKinematic = true;
             g.AddComponent<HingeJoint>();
         },
         false},
        {"a box outside wheelLayers", [](GameObject& g) { g.layer = kGroundLayer; }, false, ~(1u << kGroundLayer)},
    };
    for (const Case& c : cases) {
        BoxCollider* thing = Box("Thing", {-0.78f, 0.1f, 1.25f}, {0.6f, 0.2f, 0.6f});  // under the front left wheel
        c.make(*thing->gameObject());
        VehicleController* car = Car();
        ASSERT_TRUE(car);
        car->wheelLayers = c.wheelLayers;
        Steps(25);
        EXPECT_EQ(Tilt(*car) > 2, c.isStoodOn) << c.what << ": the car leans " << Tilt(*car) << " degrees";
        Destroy(thing->gameObject());
        Destroy(car->gameObject());
        Steps(1);
    }
    // A person: our character controller's capsule, 0.2 m tall.
    GameObject* person = GameObject::Create("Person");
    person->transform().SetPosition({-0.78f, 0.1f, 1.25f});
    auto* capsule = person->AddComponent<CharacterController>();
    capsule->height = 0.2f;
    capsule->radius = 0.1f;
    capsule->skinWidth = 0.01f;
    VehicleController* car = Car();
    Steps(25);
    EXPECT_LT(Tilt(*car), 2) << "a person";
}

// A chassis left standing longer than bodies take to fall asleep still answers the throttle.
TEST_F(DriveTest, AParkedCarStaysAwakeForTheThrottle) {
    VehicleController* car = Car();
    Steps(250);
    Inputs(*car, 1);
    Steps(50);
    EXPECT_GT(car->transform().position().z, 2);
}

// A disabled controller does not simulate: no wheel holds the body up or drives it, whatever the
// inputs; enabled again, the car drives.
TEST_F(DriveTest, ADisabledControllerDoesNotSimulate) {
    VehicleController* car = Car();
    const Vector3 start = car->transform().position();
    car->SetEnabled(false);
    EXPECT_FALSE(car->isSimulating());
    Inputs(*car, 1);
    Steps(100);
    const Vector3 parked = car->transform().position();
    EXPECT_NEAR(parked.z, start.z, 0.05f);
    EXPECT_LT(parked.y, start.y - 0.15f) << "the body settles onto its own colliders";
    car->SetEnabled(true);
    EXPECT_TRUE(car->isSimulating());
    Steps(100);
    EXPECT_GT(car->transform().position().z, start.z + 5);
    EXPECT_NEAR(car->transform().position().y, start.y, 0.05f);
}

namespace {

// A loop of six waypoints round a 120 x 60 m block, with a brake zone on its far straight.
class AIDriverTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        GameObject* loop = GameObject::Create("Loop");
        const Vector3 points[] = {{0, 0, 20}, {0, 0, 100}, {30, 0, 130}, {60, 0, 100}, {60, 0, 20}, {30, 0, -10}};
        for (Vector3 p : points) GameObject::Create("Waypoint", &loop->transform())->transform().SetPosition(p);
        route = loop->AddComponent<AIWaypointsContainer>();
        BoxCollider* zone = Box("SlowZone", {60, 1, 60}, {8, 2, 30});
        zone->isTrigger = true;
        zone->gameObject()->AddComponent<AIBrakeZone>()->targetSpeed = 20;
        car = Car({0, 0, 0});
        ai = car->gameObject()->AddComponent<AICarController>();
        ai->waypointsContainer = route;
    }
    // Metres from the route's nearest leg.
    float OffRoute(Vector3 p) const {
        float best = 1e9f;
        for (int i = 0; i < route->WaypointCount(); ++i) {
            Vector3 a = route->WaypointPosition(i), b = route->WaypointPosition(i + 1);
            Vector3 ab = b - a;
            float t = Mathf::Clamp01(Vector3::Dot(p - a, ab) / ab.SqrMagnitude());
            best = std::min(best, Vector3::Distance(Vector3::ProjectOnPlane(p - (a + ab * t), Vector3::up()), Vector3::zero()));
        }
        return best;
    }
    AIWaypointsContainer* route = nullptr;
    VehicleController* car = nullptr;
    AICarController* ai = nullptr;
};

}  // namespace

// The driver follows the loop waypoint by waypoint, lap after lap, slows in the brake zone, and
// stops while someone stands in front of the car, its route where it was; then it drives on.
TEST_F(AIDriverTest, FollowsALoopAndStopsWhileSomeoneIsInFront) {
    std::vector<int> visited{ai->currentWaypoint};
    float worstOff = 0, zoneSpeed = 0, topSpeed = 0;
    StepUntil(90, [&] {
        if (ai->currentWaypoint != visited.back()) visited.push_back(ai->currentWaypoint);
        if (visited.size() > 1) worstOff = std::max(worstOff, OffRoute(car->transform().position()));  // once on the route
        if (ai->isInBrakeZone) zoneSpeed = car->speed;  // as it leaves the zone
        topSpeed = std::max(topSpeed, car->speed);
        return ai->lapCount >= 2;
    });
    std::printf("  2 laps: %zu waypoints passed, at most %.1f m off the route, top %.0f km/h, %.0f km/h leaving the brake zone\n",
                visited.size() - 1, worstOff, topSpeed, zoneSpeed);
    ASSERT_GE(ai->lapCount, 2);
    for (size_t i = 1; i < visited.size(); ++i) EXPECT_EQ(visited[i], (visited[i - 1] + 1) % 6) << "waypoint " << i;
    EXPECT_LT(worstOff, 8);
    EXPECT_GT(topSpeed, 45);
    EXPECT_LT(zoneSpeed, 25);

    StepUntil(10, [&] { return car->speed > 30; });
    ai->isOnFrontChar = true;
    const float stopped = StepUntil(5, [&] { return car->speed < 1; });
    EXPECT_LT(stopped, 5) << "still at " << car->speed << " km/h";
    const int waypoint = ai->currentWaypoint;
    const Vector3 at = car->transform().position();
    Steps(150);
    EXPECT_EQ(ai->currentWaypoint, waypoint);
    EXPECT_LT(Vector3::Distance(car->transform().position(), at), 0.3f) << "it creeps or backs up";
    ai->isOnFrontChar = false;
    EXPECT_LT(StepUntil(6, [&] { return car->speed > 20; }), 6);
}

// While slow motion runs, the AI driver, the vehicle and its wheels skip their work: the inputs,
// the read-outs and the wheels keep their values, though the body still moves under physics.
TEST_F(AIDriverTest, SlowMotionSkipsEveryVehicleWheelAndAIUpdate) {
    StepUntil(10, [&] { return car->speed > 40; });
    struct Snapshot {
        float throttle, steer, speed, target, compression, rpm;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [&] {
        return Snapshot{car->throttleInput, car->steerInput, car->speed, ai->targetSpeed, car->rearLeftWheel->compression,
                        car->rearLeftWheel->rpm};
    };
    const Snapshot before = snapshot();
    const Vector3 at = car->transform().position();
    VehicleSettings::isSlowMo = true;
    Steps(25);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_GT(Vector3::Distance(car->transform().position(), at), 1) << "physics stopped too";
    VehicleSettings::isSlowMo = false;
    Steps(2);
    EXPECT_FALSE(snapshot() == before);
}

// The test-drive scene (tests/fixtures/scenes/TestDrive.json) with its script, as `streetbound
// --assets tests/fixtures --scene TestDrive --headless --script tests/scripts/TestDrive.json`
// plays it: the keys drive the player's car over the kerb and through a handbrake turn, nitro burns,
// the touch pads drive it on, the dashboard shows it, and the traffic car goes round its loop.
TEST(TestDriveScene, TheScriptedDriveGoesAsAPlayerWouldDriveIt) {
    RegisterPlatformTypes();
    VehicleSettings::Instance().behaviourIndex = 0;
    auto engine = std::make_unique<Engine>(EngineSettings{SB_TEST_FIXTURES, 1});
    InstallPlatformModules(*engine, {.headless = true});
    std::ifstream file(SB_SOURCE_DIR "/tests/scripts/TestDrive.json");
    nlohmann::json script = nlohmann::json::parse(file);
    std::ostringstream trace;
    std::string error;
    ScenarioPlayer* player = InstallScenario(*engine, script, "TestDrive.json", trace, error);
    ASSERT_TRUE(player) << error;
    ASSERT_TRUE(engine->LoadSceneNow("TestDrive").empty());
    auto* car = GameObject::Find("PlayerCar")->GetComponent<VehicleController>();
    auto* traffic = GameObject::Find("TrafficCar")->GetComponent<AICarController>();
    const int startWaypoint = traffic->currentWaypoint;
    float drift = 0, kerbBump = 0;
    for (int64_t frame = 1; frame <= player->lastFrame(); ++frame) {
        engine->Tick(1.0f / 60);
        drift = std::max(drift, std::fabs(car->driftAngle));
        if (car->transform().position().z < 60) kerbBump = std::max(kerbBump, car->rearLeftWheel->compression);
    }
    player->Finish();
    EXPECT_EQ(player->errorCount(), 0) << trace.str();
    EXPECT_GT(kerbBump, 0.15f) << "over the kerb";
    EXPECT_GT(drift, VehicleController::kDriftThreshold) << "the handbrake turn";
    EXPECT_NEAR(car->nitroAmount, 500 - 50 * 2, 1) << "two seconds of nitro";
    EXPECT_GT(car->speed, 50) << "the touch pad's gas";
    EXPECT_GT(VehicleSkidmarks::Current()->markCount(), 20);
    EXPECT_EQ(GameObject::Find("Dashboard/Gauge/Speed")->GetComponent<Text>()->text, std::to_string(std::lround(car->speed)));
    EXPECT_GT(traffic->currentWaypoint + traffic->lapCount * 8, startWaypoint + 3) << "the traffic car drives its loop";
    EXPECT_LT(Vector3::Angle(car->transform().up(), Vector3::up()), 5);
}

// A car authored without one of its wheels says which object and what is missing, and stays put.
TEST_F(DriveTest, ACarMissingAWheelSaysSoAndDoesNotDrive) {
    std::vector<std::string> errors;
    const int sink = Log::AddSink([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    VehicleController* car = Car();
    const Vector3 start = car->transform().position();
    car->rearRightWheel = nullptr;
    Inputs(*car, 1);
    Steps(50);
    EXPECT_FALSE(car->isSimulating());
    EXPECT_LT(car->transform().position().z - start.z, 0.1f);
    errors.clear();
    GameObject* broken = GameObject::Create("Broken");
    broken->AddComponent<Rigidbody>();
    broken->AddComponent<VehicleController>();
    Steps(2);
    Log::RemoveSink(sink);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Broken\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("rearRightWheel"), std::string::npos) << errors[0];
}
