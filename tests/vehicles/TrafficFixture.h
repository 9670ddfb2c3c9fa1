// The people's flat yard (tests/population/PopulationFixture.h: a 120 x 120 m ground with its
// navigation mesh, the sounds, the shipped pedestrians) with the shipped cars on it: traffic on a
// straight route, the player's car held at a speed, and the player who drives it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/Vehicle.h"
#include "player/PlayerController.h"
#include "tests/population/PopulationFixture.h"
#include "vehicles/CarControllerZelto.h"

namespace sbtest {

class TrafficTest : public PopulationTest {
protected:
    // A copy of templates/cars/<style>.json at `at` heading `yaw` degrees from +z; it starts at the
    // next frame as `type` (a parked car's body is kinematic, as the scenes author it).
    sb::CarControllerZelto* Car(const std::string& style, sb::Vector3 at, float yaw = 0, sb::CarType type = sb::CarType::Idle,
                                const char* name = "Car") {
        std::vector<sb::LoadIssue> issues;
        sb::GameObject* t = engine->assets().LoadTemplate("templates/cars/" + style + ".json", issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].ToString());
        if (!t) return nullptr;
        sb::GameObject* g = sb::Instantiate(*t, at, sb::Quaternion::Euler(0, yaw, 0));
        g->name = name;
        auto* car = g->GetComponent<sb::CarControllerZelto>();
        car->myType = type;
        if (type == sb::CarType::Idle) g->GetComponent<sb::Rigidbody>()->isKinematic = true;
        return car;
    }
    // A traffic car at `at` heading +z, driving a straight route along x = at.x to z = 55.
    sb::CarControllerZelto* Traffic(sb::Vector3 at, float maximumSpeed = 35) {
        sb::CarControllerZelto* car = Car("Sedan", at, 0, sb::CarType::Moving, "Traffic");
        sb::GameObject* route = sb::GameObject::Create("Route");
        auto* container = route->AddComponent<sb::AIWaypointsContainer>();
        container->isLoop = false;
        for (float z : {at.z, 55.0f}) container->waypoints.emplace_back(Waypoint({at.x, 0, z}));
        auto* ai = car->GetComponent<sb::AICarController>();
        ai->waypointsContainer = container;
        ai->currentWaypoint = 1;
        ai->maximumSpeed = maximumSpeed;
        return car;
    }
    // The player's capsule with its controller; `car` (if any) becomes its current car, driven.
    sb::PlayerController* ThePlayer(sb::Vector3 at, sb::CarControllerZelto* car = nullptr) {
        auto* player = Player(at)->AddComponent<sb::PlayerController>();
        if (car) Drive(*player, *car);
        return player;
    }
    // What getting in does to the car itself: its body dynamic, its controller and hit trigger on,
    // the "CurrentCar" collider shown; and it is the player's current car.
    static void Drive(sb::PlayerController& player, sb::CarControllerZelto& car) {
        player.currentCar = &car;
        player.isInCar = true;
        car.GetComponent<sb::Rigidbody>()->isKinematic = false;
        car.hitCol->SetEnabled(true);
        car.transform().Find("CurrentCar")->gameObject()->SetActive(true);
        auto* vehicle = car.GetComponent<sb::VehicleController>();
        vehicle->SetEnabled(true);
        vehicle->isExternallyDriven = true;
    }
    // Throttle and brake that hold `kmh` straight ahead (the steering kept at 0).
    static void Hold(sb::VehicleController& v, float kmh) {
        const float error = kmh - v.speed;
        v.steerInput = 0;
        v.throttleInput = sb::Mathf::Clamp01(error / 4);
        v.brakeInput = sb::Mathf::Clamp01(-error / 4);
    }
    // Frames of the held speed, or until `done` holds.
    void DriveFor(sb::VehicleController& v, float kmh, float seconds, const std::function<bool()>& done = [] { return false; }) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            Hold(v, kmh);
            engine->Tick(kDt);
            if (done()) return;
        }
    }
    static float Tilt(const sb::Transform& t) { return sb::Vector3::Angle(t.up(), sb::Vector3::up()); }
};

}  // namespace sbtest
