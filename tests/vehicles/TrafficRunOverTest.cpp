// The player's car running people over: faster than 10 km/h the pedestrian dies and is thrown clear
// of the car, never into the sky, and the car goes on over the spot without climbing the body; at
// 10 km/h or less nobody dies; no other car kills anyone.
#include "tests/vehicles/TrafficFixture.h"

#include "vehicles/CarHitHuman.h"

using namespace sb;
using namespace sbtest;

namespace {

class RunOverTest : public TrafficTest {};

CarHitHuman* HitTrigger(CarControllerZelto& car) { return car.hitCol->GetComponent<CarHitHuman>(); }

}  // namespace

TEST_F(RunOverTest, OnlyThePlayersCurrentCarAbove10KmhKills) {
    // The hit trigger told of a pedestrian's bone, the car's speed as the row says.
    struct Row {
        const char* what;
        float kmh;
        bool isCurrentCar;
        bool dies;
    };
    const Row rows[] = {
        {"the player's car at 10 km/h", 10.0f, true, false},
        {"the player's car just above 10 km/h", 10.01f, true, true},
        {"the player's car at 80 km/h", 80, true, true},
        {"another car at 80 km/h", 80, false, false},
    };
    float x = -40;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CarControllerZelto* car = Car("Sedan", {x, 0, 0});
        CarControllerZelto* current = r.isCurrentCar ? car : Car("Hatchback", {x, 0, 20});
        EnemyControllerZelto* person = Pedestrian({x + 6, 0, 0});
        Frames(2);
        ThePlayer({x, 0.95f, -20})->currentCar = current;
        car->vehicleController->speed = r.kmh;  // a parked car's controller leaves it as set
        HitTrigger(*car)->OnTriggerEnter(*person->ragdoColliders.front());
        EXPECT_EQ(person->isDead, r.dies);
        Destroy(GameObject::FindWithTag("Player"));
        Frames(1);
        x += 20;
    }
}

TEST_F(RunOverTest, ARunOverBodyIsThrownClearAndTheCarDrivesOnLevel) {
    // The player's sedan held at a speed along +z through a pedestrian standing in its way.
    struct Row {
        const char* what;
        float kmh;
        bool dies;
    };
    const Row rows[] = {
        {"at walking pace the car bumps into a living person", 8, false},
        {"at 30 km/h", 30, true},
        {"at 60 km/h", 60, true},
    };
    float x = -40;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CarControllerZelto* car = Car("Sedan", {x, 0, -50});
        EnemyControllerZelto* person = Pedestrian({x + 0.3f, 0, 0}, AiType::Idle, 90);
        Frames(2);
        PlayerController* player = ThePlayer({x + 15, 0.95f, -50}, car);
        VehicleController& vehicle = *car->vehicleController;
        const Transform& body = car->transform();
        DriveFor(vehicle, r.kmh, 30, [&] { return body.position().z > -12; });
        ASSERT_NEAR(vehicle.speed, r.kmh, 2) << "held before the hit";

        const float rideHeight = body.position().y;
        float highestBone = 0, tilt = 0, rise = 0;
        DriveFor(vehicle, r.kmh, 2.5f, [&] {
            for (auto& b : person->rbs) highestBone = std::max(highestBone, b->worldCenterOfMass().y);
            tilt = std::max(tilt, Tilt(body));
            rise = std::max(rise, body.position().y - rideHeight);
            return false;
        });
        EXPECT_EQ(person->isDead, r.dies);
        EXPECT_LT(tilt, 4) << "the car stays level";
        EXPECT_LT(rise, 0.08f) << "and on its wheels";
        if (!r.dies) {
            EXPECT_LT(body.position().z, -1.5f) << "stopped by the person";
        } else {
            EXPECT_GT(body.position().z - 2.35f, 1) << "it drove on over the spot";
            EXPECT_GT(highestBone, 1.2f) << "the body is thrown";
            EXPECT_LT(highestBone, 4) << "but not into the sky";
            DriveFor(vehicle, 0, 3);
            // Clear of the car: no bone within the car's footprint grown by half a metre.
            const Vector3 carAt = body.position();
            for (auto& b : person->rbs) {
                const Vector3 p = b->worldCenterOfMass();
                const bool isUnderCar = std::fabs(p.x - carAt.x) < 1.4f && std::fabs(p.z - carAt.z) < 2.9f;
                EXPECT_FALSE(isUnderCar) << b->gameObject()->name;
                EXPECT_LT(p.y, 0.5f) << b->gameObject()->name << " lies on the ground";
            }
            EXPECT_EQ(car->gameObject()->layer, Layers::NameToLayer("Car")) << "the car meets bodies again";
        }
        Destroy(player->gameObject());
        Frames(1);
        x += 25;
    }
}
