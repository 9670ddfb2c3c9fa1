// A minute of the game scene's traffic as the city lives it, ten cars on their three loops among the
// pedestrians, and a person stepping into a lane in front of one.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Navigation.h"
#include "platform/Vehicle.h"
#include "population/EnemyControllerZelto.h"
#include "shell/CityMap.h"

using namespace sb;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct CarLog {
    AICarController* ai = nullptr;
    VehicleController* vehicle = nullptr;
    float offRoad = 0;          // seconds with a corner of the car off the road's cells
    float worstTilt = 0;        // degrees
    float longestStand = 0;     // seconds below 2 km/h with nothing in front of it
    float standing = 0;
    int waypointsPassed = 0;
    int lastWaypoint = 0;
    float closestPersonAtSpeed = 1e9f;  // metres from its front bumper, while above 10 km/h
};

class GameSceneTraffic : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        data = std::filesystem::temp_directory_path() / ("sb-traffic-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        ASSERT_TRUE(Prefs::Open(data.string()));
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
        city = GameObject::Find("City")->GetComponent<CityMap>();
        for (Transform* t : GameObject::Find("TrafficCars")->transform().children())
            cars.push_back({t->gameObject()->GetComponent<AICarController>(), t->gameObject()->GetComponent<VehicleController>()});
        for (Transform* t : GameObject::Find("People")->transform().children())
            if (auto* p = t->gameObject()->GetComponent<EnemyControllerZelto>()) people.push_back(p);
    }
    void TearDown() override {
        engine.reset();
        Prefs::Close();
        std::filesystem::remove_all(data);
    }
    bool IsRoad(Vector3 at) const {
        const Vector3 origin = city->CellCenter(0, 0);
        const Vector3 column = city->CellCenter(1, 0) - origin, row = city->CellCenter(0, 1) - origin;
        const int c = static_cast<int>(std::lround(Vector3::Dot(at - origin, column) / column.SqrMagnitude()));
        const int r = static_cast<int>(std::lround(Vector3::Dot(at - origin, row) / row.SqrMagnitude()));
        return city->CellAt(c, r) == '.';
    }
    void Seconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            engine->Tick(kDt);
            for (CarLog& log : cars) Watch(log);
        }
    }
    static void Put(EnemyControllerZelto& person, Vector3 at) {
        person.transform().SetPosition(at);
        if (auto* agent = person.GetComponent<NavMeshAgent>()) agent->Warp(at);
    }
    void Watch(CarLog& log) const {
        const Transform& t = log.vehicle->transform();
        bool onRoad = true;
        for (float x : {-0.9f, 0.9f})
            for (float z : {-2.3f, 2.3f}) onRoad = onRoad && IsRoad(t.TransformPoint({x, 0, z}));
        if (!onRoad) log.offRoad += kDt;
        log.worstTilt = std::max(log.worstTilt, Vector3::Angle(t.up(), Vector3::up()));

        const bool isStill = log.vehicle->speed < 2;
        log.standing = isStill && !log.ai->isOnFrontChar ? log.standing + kDt : 0;
        log.longestStand = std::max(log.longestStand, log.standing);
        if (log.ai->currentWaypoint != log.lastWaypoint) ++log.waypointsPassed;
        log.lastWaypoint = log.ai->currentWaypoint;

        const Vector3 bumper = t.TransformPoint({0, 0, 2.4f});
        if (log.vehicle->speed > 10)
            for (const EnemyControllerZelto* p : people)
                log.closestPersonAtSpeed = std::min(log.closestPersonAtSpeed, Vector3::Distance(bumper, p->transform().position()));
    }

    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
    CityMap* city = nullptr;
    std::vector<CarLog> cars;
    std::vector<EnemyControllerZelto*> people;
};

}  // namespace

TEST_F(GameSceneTraffic, AMinuteOfTrafficKeepsToTheRoadsAndDrivesOnAndAPersonInTheLaneStopsIt) {
    ASSERT_EQ(cars.size(), 10u);
    // The opening, if the scene plays it, does not hold up the traffic: the minute starts at once.
    Seconds(60);
    for (const CarLog& log : cars) {
        SCOPED_TRACE(log.vehicle->gameObject()->name);
        EXPECT_LT(log.offRoad, 0.01f) << "seconds with a corner off the road (on a pavement, in a building)";
        EXPECT_LT(log.worstTilt, 10) << "it stays on its wheels";
        EXPECT_LT(log.longestStand, 8) << "seconds standing with nothing in front of it";
        EXPECT_GE(log.waypointsPassed, 8) << "it goes on round its loop";
        EXPECT_GT(log.closestPersonAtSpeed, 1.0f) << "it never drives into anyone";
    }

    // The walkers cross only where no loop drives, so a person who stands about steps into the lane
    // 15 m ahead of a traffic car on its way down a street: it stops short, and drives on once they
    // have gone back.
    EnemyControllerZelto* person = nullptr;
    for (EnemyControllerZelto* p : people)
        if (p->aiType == AiType::Idle && !person) person = p;
    ASSERT_TRUE(person);
    const Vector3 home = person->transform().position();
    CarLog* car = nullptr;
    Vector3 spot;
    for (int tries = 0; tries < 600 && !car; ++tries) {
        Seconds(kDt);
        for (CarLog& log : cars) {
            const Transform& t = log.vehicle->transform();
            spot = t.TransformPoint({0, 0, 2.4f + 15});
            if (log.vehicle->speed > 20 && IsRoad(spot) && IsRoad(t.TransformPoint({0, 0, 2.4f + 25}))) {
                car = &log;
                break;
            }
        }
    }
    ASSERT_TRUE(car) << "a car on a straight";
    SCOPED_TRACE(car->vehicle->gameObject()->name);
    Put(*person, spot);
    Seconds(4);
    EXPECT_LT(car->vehicle->speed, 1) << "its rays or its front trigger stop it";
    const float gap = car->vehicle->transform().InverseTransformPoint(person->transform().position()).z - 2.4f;
    EXPECT_GT(gap, 0.3f) << "short of the person";
    EXPECT_LT(gap, 12) << "and not far off";
    EXPECT_FALSE(person->isDead);

    Put(*person, home);
    Seconds(5);
    EXPECT_GT(car->vehicle->speed, 10) << "it drives on";
}
