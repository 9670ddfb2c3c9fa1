// The four shipped cars as models and as cars: each drives as its kind (the van heavy and slow, the
// hatchback the quickest to turn), each carries what a car of the game needs, paint comes from the
// palette seeded per car; the menu car's three dances, and the menu car scene dancing them on a stage.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Presentation.h"
#include "platform/Vehicle.h"
#include "vehicles/CarControllerZelto.h"
#include "vehicles/CarHitHuman.h"
#include "vehicles/CarPaint.h"
#include "vehicles/CarStop.h"
#include "vehicles/MainMenuCarAnim.h"

using namespace sb;

namespace {

constexpr float kStep = 0.02f;
const char* const kStyles[] = {"Hatchback", "Sedan", "Van", "Pickup"};

class CarModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        Log::SetQuiet(true);
        VehicleSettings::Instance().behaviourIndex = 0;
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 3});
        InstallPlatformModules(*engine, {.headless = true});
        // 300 m wide and 6 km long, its top at y = 0: room for a top-speed run along +z.
        GameObject* ground = GameObject::Create("Ground");
        ground->layer = Layers::NameToLayer("Ground");
        ground->transform().SetPosition({0, -0.5f, 2900});
        ground->AddComponent<BoxCollider>()->size = {300, 1, 6000};
    }
    void TearDown() override {
        engine.reset();
        Log::SetQuiet(false);
    }
    GameObject* Copy(const std::string& style, Vector3 at, float yaw = 0) {
        std::vector<LoadIssue> issues;
        GameObject* t = engine->assets().LoadTemplate("templates/cars/" + style + ".json", issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].ToString());
        return t ? Instantiate(*t, at, Quaternion::Euler(0, yaw, 0)) : nullptr;
    }
    // A copy driven by the test's own inputs, settled on its wheels.
    VehicleController* Driven(const std::string& style, Vector3 at) {
        GameObject* g = Copy(style, at);
        g->GetComponent<CarControllerZelto>()->SetEnabled(false);  // no parking: the test drives it
        auto* vehicle = g->GetComponent<VehicleController>();
        vehicle->isExternallyDriven = true;
        Steps(50);
        return vehicle;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kStep);
    }
    float StepUntil(float seconds, const std::function<bool()>& done) {
        const int most = static_cast<int>(seconds / kStep);
        for (int i = 0; i < most; ++i) {
            engine->Tick(kStep);
            if (done()) return static_cast<float>(i + 1) * kStep;
        }
        return seconds;
    }
    std::unique_ptr<Engine> engine;
};

struct Figures {
    float zeroTo100 = 0, topSpeed = 0, circle = 0, mass = 0;
};

}  // namespace

TEST_F(CarModelTest, EachCarDrivesAsItsKind) {
    // 0-100 km/h in seconds, top speed in km/h, and the diameter of the circle its centre drives at
    // 15 km/h on full lock, in metres; bands round the figures of real cars of each kind.
    struct Band {
        float zeroTo100Low, zeroTo100High, topLow, topHigh, circleLow, circleHigh;
    };
    const std::map<std::string, Band> bands = {
        {"Hatchback", {6, 9, 150, 175, 7, 10}},
        {"Sedan", {5, 8, 165, 195, 8, 12}},
        {"Van", {8, 14, 120, 145, 10, 15}},
        {"Pickup", {6, 10, 140, 170, 10, 15}},
    };
    std::map<std::string, Figures> measured;
    float x = -120;
    for (const char* style : kStyles) {
        SCOPED_TRACE(style);
        Figures& f = measured[style];
        VehicleController* car = Driven(style, {x, 0, 0});
        f.mass = car->GetComponent<Rigidbody>()->mass;
        car->throttleInput = 1;
        f.zeroTo100 = StepUntil(30, [&] { return car->speed >= 100; });
        StepUntil(60, [] { return false; });
        f.topSpeed = car->speed;

        VehicleController* turner = Driven(style, {x + 30, 0, 0});
        float minX = 1e9f, maxX = -1e9f;
        for (int i = 0; i < static_cast<int>(16 / kStep); ++i) {
            turner->throttleInput = Mathf::Clamp01((15 - turner->speed) / 5);
            turner->steerInput = 1;
            engine->Tick(kStep);
            if (i * kStep < 8) continue;  // into the circle first
            minX = std::min(minX, turner->transform().position().x);
            maxX = std::max(maxX, turner->transform().position().x);
        }
        f.circle = maxX - minX;
        EXPECT_LT(Vector3::Angle(turner->transform().up(), Vector3::up()), 8) << "upright in the turn";
        std::printf("  %-10s %5.0f kg  0-100 %5.2f s  top %6.1f km/h  circle %5.2f m\n", style, f.mass, f.zeroTo100,
                    f.topSpeed, f.circle);
        const Band& b = bands.at(style);
        EXPECT_GE(f.zeroTo100, b.zeroTo100Low);
        EXPECT_LE(f.zeroTo100, b.zeroTo100High);
        EXPECT_GE(f.topSpeed, b.topLow);
        EXPECT_LE(f.topSpeed, b.topHigh);
        EXPECT_GE(f.circle, b.circleLow);
        EXPECT_LE(f.circle, b.circleHigh);
        x += 60;
    }
    for (const char* style : kStyles) {
        if (std::string(style) == "Van") continue;
        EXPECT_GT(measured["Van"].mass, measured[style].mass) << "the van is the heaviest";
        EXPECT_GT(measured["Van"].zeroTo100, measured[style].zeroTo100) << "and the slowest off the line, beside " << style;
        EXPECT_LT(measured["Van"].topSpeed, measured[style].topSpeed) << "and on top speed, beside " << style;
        if (std::string(style) != "Hatchback") {
            EXPECT_LT(measured["Hatchback"].circle, measured[style].circle) << "the hatchback turns tightest, beside " << style;
        }
    }
}

TEST_F(CarModelTest, EachCarCarriesWhatTheGameNeedsOfIt) {
    for (const char* style : kStyles) {
        SCOPED_TRACE(style);
        GameObject* g = Copy(style, {0, 0, 0});
        auto* car = g->GetComponent<CarControllerZelto>();
        ASSERT_TRUE(car);
        EXPECT_TRUE(g->CompareTag("Car"));
        // The "Car" trigger is the root's own, and the exit point lies inside it, so that a player
        // who got out is offered the car again.
        Collider* zone = g->GetComponent<Collider>();
        ASSERT_TRUE(zone && zone->isTrigger);
        ASSERT_TRUE(car->carExitPoint);
        Physics::SyncTransforms();
        EXPECT_TRUE(zone->bounds().Contains(car->carExitPoint->transform().position()));
        // The hit trigger is the car's hitCol, on a direct child, off until the player drives it.
        ASSERT_TRUE(car->hitCol);
        EXPECT_EQ(car->hitCol->transform().parent(), &g->transform());
        EXPECT_TRUE(car->hitCol->isTrigger);
        EXPECT_FALSE(car->hitCol->enabled());
        EXPECT_TRUE(car->hitCol->GetComponent<CarHitHuman>());
        // The front trigger lies ahead of the bumper, where traffic looks for people.
        auto* stop = g->GetComponentInChildren<CarStop>();
        ASSERT_TRUE(stop);
        EXPECT_GT(stop->GetComponent<Collider>()->bounds().min.z, 1.9f);
        EXPECT_TRUE(stop->GetComponent<Collider>()->isTrigger);
        // The "CurrentCar" collider waits hidden for the car objects to show it; the driver figures
        // wait in the seat.
        Transform* current = g->transform().Find("CurrentCar");
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->gameObject()->CompareTag("CurrentCar"));
        EXPECT_FALSE(current->gameObject()->activeSelf());
        EXPECT_TRUE(car->character && car->characterWoman);
        EXPECT_NE(car->character.Get(), car->characterWoman.Get());
        // Four wheels, each with a model that turns and steers.
        auto* vehicle = g->GetComponent<VehicleController>();
        for (VehicleWheel* w : vehicle->wheels()) {
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->wheelModel);
        }
        Destroy(g);
        Steps(1);
    }
}

TEST_F(CarModelTest, PaintComesFromThePaletteOnePerCarAndTheSameEveryRun) {
    std::set<std::string> seen;
    std::map<std::string, Color> first;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Parked" + std::to_string(i);
        GameObject* g = Copy(kStyles[i % 4], {static_cast<float>(i) * 8, 0, 0});
        g->name = name;
        auto* paint = g->GetComponent<CarPaint>();
        paint->Apply();
        first[name] = paint->color;
        seen.insert(std::to_string(static_cast<int>(paint->color.r * 10)) + std::to_string(static_cast<int>(paint->color.b * 10)));
        std::vector<MeshRenderer*> parts;
        g->GetComponentsInChildren<MeshRenderer>(parts, true);
        int painted = 0;
        for (MeshRenderer* p : parts) {
            const bool isPaint = p->gameObject()->name.starts_with("Paint");
            painted += isPaint;
            if (isPaint) EXPECT_EQ(p->color, paint->color) << p->gameObject()->name;
            else EXPECT_NE(p->color, paint->color) << p->gameObject()->name << " keeps its own colour";
        }
        EXPECT_GE(painted, 2) << name;
        paint->Apply();
        EXPECT_EQ(paint->color, first[name]) << "the same car, the same paint";
    }
    EXPECT_GE(seen.size(), 4u) << "a dozen cars show several colours";
}

TEST_F(CarModelTest, TheMenuCarDancesEachOfItsThreeDancesForEver) {
    // Body pose sampled over two seconds at the frame time of 0.02 s.
    struct Row {
        CarDance dance;
        // The extremes a dance must reach, and what must stay still.
        std::function<float(const Transform&)> measure;
        float low, high;
        std::function<float(const Transform&)> still;
    };
    auto pitch = [](const Transform& t) { return Mathf::DeltaAngle(0, t.localEulerAngles().x); };
    auto roll = [](const Transform& t) { return Mathf::DeltaAngle(0, t.localEulerAngles().z); };
    auto height = [](const Transform& t) { return t.localPosition().y; };
    const Row rows[] = {
        {CarDance::RightLeft, pitch, MainMenuCarAnim::kRightLeftPitch, 0, height},
        {CarDance::UpDown, height, MainMenuCarAnim::kUpDownLow, MainMenuCarAnim::kUpDownHigh, pitch},
        {CarDance::Rotation, roll, 0, MainMenuCarAnim::kRotationRoll, pitch},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.dance));
        GameObject* car = GameObject::Create("MenuCar");
        GameObject* body = GameObject::Create("Body", &car->transform());
        body->transform().SetLocalPosition({0, 1, 0});
        auto* anim = car->AddComponent<MainMenuCarAnim>();
        anim->carBody = body;
        anim->myType = r.dance;
        float low = 1e9f, high = -1e9f, stillLow = 1e9f, stillHigh = -1e9f;
        int turns = 0;
        float last = 0, lastDelta = 0;
        for (int i = 0; i < 100; ++i) {
            Steps(1);
            const float v = r.measure(body->transform());
            low = std::min(low, v);
            high = std::max(high, v);
            const float s = r.still(body->transform());
            stillLow = std::min(stillLow, s);
            stillHigh = std::max(stillHigh, s);
            const float delta = v - last;
            if (i > 1 && delta * lastDelta < 0) ++turns;
            if (std::fabs(delta) > 1e-5f) lastDelta = delta;
            last = v;
        }
        EXPECT_NEAR(low, r.low, 0.05f * std::fabs(r.high - r.low));
        EXPECT_NEAR(high, r.high, 0.05f * std::fabs(r.high - r.low));
        EXPECT_LT(stillHigh - stillLow, 1e-3f) << "nothing else moves";
        EXPECT_GE(turns, 3) << "back and forth, again and again";
        Destroy(car);
        Steps(1);
    }
}

TEST_F(CarModelTest, TheMenuCarSceneShowsTheThreeDancesOnItsStage) {
    ASSERT_TRUE(engine->LoadSceneNow("MenuCar").empty());
    ASSERT_TRUE(GameObject::Find("MenuCamera")->GetComponent<Camera>());
    // Each car's body against where its dance takes it; the stage and the cars' roots stay put.
    struct Row {
        const char* car;
        std::function<float(const Transform&)> measure;
        float low, high;
    };
    const Row rows[] = {
        {"RightLeftCar", [](const Transform& t) { return Mathf::DeltaAngle(0, t.localEulerAngles().x); }, MainMenuCarAnim::kRightLeftPitch, 0},
        {"UpDownCar", [](const Transform& t) { return t.localPosition().y; }, MainMenuCarAnim::kUpDownLow, MainMenuCarAnim::kUpDownHigh},
        {"RotationCar", [](const Transform& t) { return Mathf::DeltaAngle(0, t.localEulerAngles().z); }, 0, MainMenuCarAnim::kRotationRoll},
    };
    std::vector<float> low(3, 1e9f), high(3, -1e9f);
    std::vector<Vector3> roots;
    for (const Row& r : rows) roots.push_back(GameObject::Find(std::string("MenuCars/") + r.car)->transform().position());
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        for (size_t k = 0; k < 3; ++k) {
            const float v = rows[k].measure(GameObject::Find(std::string("MenuCars/") + rows[k].car + "/Body")->transform());
            low[k] = std::min(low[k], v);
            high[k] = std::max(high[k], v);
        }
    }
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(rows[k].car);
        const float span = rows[k].high - rows[k].low;
        EXPECT_NEAR(low[k], rows[k].low, 0.05f * span);
        EXPECT_NEAR(high[k], rows[k].high, 0.05f * span);
        EXPECT_EQ(GameObject::Find(std::string("MenuCars/") + rows[k].car)->transform().position(), roots[k]);
        GameObject* car = GameObject::Find(std::string("MenuCars/") + rows[k].car + "/Body/Car");
        EXPECT_TRUE(car->GetComponent<Rigidbody>()->isKinematic) << "a show car, not a body that falls off its stage";
        EXPECT_FALSE(car->GetComponent<CarControllerZelto>()->enabled());
    }
}
