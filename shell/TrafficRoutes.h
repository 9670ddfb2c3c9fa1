// The city's traffic, on the CityMap it names: loops through the junctions, driven on the right.
// - Routes. Each child with a TrafficRoute and an AIWaypointsContainer is a loop through the
//   junctions it lists (road cells where streets meet), in driving order; consecutive junctions lie
//   in one row or one column with road all the way between them, and the last leads back to the
//   first. The builder makes the loop's waypoints as children of the route: the lane `laneOffset`
//   to the right of each street's centre line, a point on the lane in the middle of a junction that
//   is driven straight through, and an arc at each turn (`rightTurnRadius`, `leftTurnRadius`; a
//   right turn hugs the corner, a left one swings round the junction's middle).
// - Brake zones. Every lane that a route drives into a junction on gets a trigger with an
//   AIBrakeZone over its last `brakeZoneLength` metres before the junction, `brakeZoneWidth` across
//   the lane, taking in the zebra crossing there, so AI drivers come to turns and crossings at
//   `brakeZoneSpeed`.
// - Cars. The AI drivers a route lists are spread evenly along it from `startOffset` metres past
//   its first junction, each facing the way it drives and heading for the next waypoint.
// All of it is made at creation, before the cars' first frame. The map may be turned by quarter
// turns only, as for CityRoutes.
#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class AICarController;
class AIWaypointsContainer;
class CityMap;

// A junction of the map: the road cell where the streets meet.
struct TrafficJunction {
    int column = 0;
    int row = 0;
};

class TrafficRoute : public Component {
public:
    std::vector<TrafficJunction> junctions;  // in driving order; at least four
    std::vector<Ref<AICarController>> cars;  // spread along the route at creation
    float startOffset = 0;                   // metres along the route where the first car stands

    float length = 0;  // metres round the loop (read-only)
};

class TrafficRoutes : public Component {
public:
    Ref<CityMap> cityMap;
    float laneOffset = 2;          // metres from the centre line to the lane's middle
    float rightTurnRadius = 6.5f;  // of the lane's arc through a right turn
    float leftTurnRadius = 8;
    float arcStepDegrees = 30;     // waypoints along an arc at most this far apart
    float brakeZoneLength = 14;    // metres of lane before a junction
    // Across the lane, centred on it. A car's triggers reach beyond its body, and the AI driver
    // slows for a zone any of them touches: a zone as wide as the half road would catch cars in the
    // other lane.
    float brakeZoneWidth = 3;
    float brakeZoneSpeed = 20;     // km/h
    std::string brakeZoneLayer = "Trigger";

    int routeCount = 0;      // loops built
    int waypointCount = 0;   // over all routes
    int brakeZoneCount = 0;

    void Awake() override;

private:
    bool Validate(const TrafficRoute& route, const std::string& name) const;
    void BuildRoute(TrafficRoute& route, AIWaypointsContainer& container);
    void BrakeZone(Vector3 junction, Vector3 along);
    void PlaceCars(TrafficRoute& route, AIWaypointsContainer& container) const;

    Transform* _zones = nullptr;
    std::vector<std::pair<Vector3, Vector3>> _zonesMade;  // junction and direction of each zone
};

void RegisterTrafficRoutesTypes();

}  // namespace sb
