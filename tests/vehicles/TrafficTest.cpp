// Traffic cars halting for whoever stands in front of them: the player on foot, the player's car and
// pedestrians; driving on once the last of them has left.
#include "tests/vehicles/TrafficFixture.h"

using namespace sb;
using namespace sbtest;

namespace {

class TrafficStopTest : public TrafficTest {};

float FrontOf(const CarControllerZelto& car) { return car.transform().position().z + 2.35f; }  // the sedan's bumper

}  // namespace

TEST_F(TrafficStopTest, TrafficHaltsForWhoeverStandsInFrontAndDrivesOnWhenTheLastHasGone) {
    // Each case puts its blockers in the lane 3 m ahead of a traffic car coming at 20 km/h (its speed
    // at the crossings before a junction), then takes them away one by one.
    struct Row {
        const char* what;
        std::function<std::vector<GameObject*>(Vector3 at)> block;
    };
    const Row rows[] = {
        {"the player on foot", [this](Vector3 at) { return std::vector<GameObject*>{ThePlayer(at + Vector3{0, 0.95f, 0})->gameObject()}; }},
        {"a pedestrian", [this](Vector3 at) { return std::vector<GameObject*>{Pedestrian(at)->gameObject()}; }},
        {"two pedestrians", [this](Vector3 at) {
             return std::vector<GameObject*>{Pedestrian(at + Vector3{-0.5f, 0, 0})->gameObject(),
                                             Pedestrian(at + Vector3{0.6f, 0, 0.8f})->gameObject()};
         }},
        {"the player's car, across the lane", [this](Vector3 at) {
             CarControllerZelto* car = Car("Hatchback", at + Vector3{0, 0, 2}, 90);
             Frames(2);
             Drive(*ThePlayer({at.x + 30, 0.95f, at.z}), *car);
             return std::vector<GameObject*>{car->gameObject()};
         }},
    };
    float x = -45;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CarControllerZelto* traffic = Traffic({x, 0, -50}, 20);
        auto* ai = traffic->GetComponent<AICarController>();
        auto* vehicle = traffic->GetComponent<VehicleController>();
        Seconds(6);
        ASSERT_GT(vehicle->speed, 17);
        const Vector3 spot{x, 0, FrontOf(*traffic) + 3};
        std::vector<GameObject*> blockers = r.block(spot);
        Seconds(4);
        EXPECT_TRUE(ai->isOnFrontChar);
        EXPECT_LT(vehicle->speed, 1.0f);
        EXPECT_LT(FrontOf(*traffic), spot.z - 0.5f) << "it stops short of them";
        EXPECT_GT(FrontOf(*traffic), spot.z - 3) << "and not far off";

        for (size_t i = 0; i < blockers.size(); ++i) {
            // Off the road and out of its rays.
            blockers[i]->transform().SetPosition(blockers[i]->transform().position() + Vector3{12, 0, 0});
            if (auto* agent = blockers[i]->GetComponent<NavMeshAgent>()) agent->Warp(blockers[i]->transform().position());
            const float stoppedAt = traffic->transform().position().z;
            Seconds(4);
            const bool isLast = i + 1 == blockers.size();
            EXPECT_EQ(ai->isOnFrontChar, !isLast) << "after " << i + 1 << " left";
            if (isLast) EXPECT_GT(traffic->transform().position().z, stoppedAt + 5) << "it drives on";
            else EXPECT_LT(traffic->transform().position().z, stoppedAt + 0.5f) << "it waits for the other";
        }
        x += 25;
    }
}
