/*
 * Turns lists of map cells into drivable loops when the object wakes. Each child route is checked
 * first, then its waypoints and brake zones are made, then its cars are set on the finished loop.
 * That order is needed: placing reads the waypoints and the length that building writes. A route
 * that fails a check is logged and skipped while the others go on. Routes share the list of zones
 * already made, so two loops that use the same lane into a junction get one trigger between them.
 */
#include "shell/TrafficRoutes.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Vehicle.h"
#include "shell/CityMap.h"

namespace sb {

namespace {

constexpr float kZoneHeight = 3;  // the brake zones reach this far above the road
// Compared with the dot product of two unit directions. Legs follow rows and columns, so that
// product is 1, 0 or -1 but for rounding, and 0.99 (about 8 degrees) tells straight on from a
// turn.
constexpr float kSameDirection = 0.99f;

bool IsRoad(char c) { return c == '.'; }

// The lane's side of a way along `along` on flat ground: its right.
Vector3 RightOf(Vector3 along) { return Vector3::Cross(Vector3::up(), along).Normalized(); }

}  // namespace

void TrafficRoutes::Awake() {
    if (!cityMap) {
        Log::Error("TrafficRoutes on \"" + gameObject()->name + "\": no cityMap");
        return;
    }
    // Made before the loop, so this object's children are not added to while they are walked. The
    // holder has no TrafficRoute and would be passed over; waypoints and zones go under other
    // parents.
    _zones = &GameObject::Create("BrakeZones", &transform())->transform();
    routeCount = waypointCount = brakeZoneCount = 0;
    for (Transform* child : transform().children()) {
        auto* route = child->gameObject()->GetComponent<TrafficRoute>();
        if (!route) continue;
        const std::string name = "TrafficRoutes: route \"" + child->gameObject()->name + "\"";
        auto* container = child->gameObject()->GetComponent<AIWaypointsContainer>();
        if (!container) {
            Log::Error(name + " needs an AIWaypointsContainer beside its TrafficRoute");
            continue;
        }
        if (!Validate(*route, name)) continue;
        BuildRoute(*route, *container);
        PlaceCars(*route, *container);
        ++routeCount;
    }
}

// Looks at each junction with the two after it, wrapping at the end, so the closing leg and the
// turn at the first junction are checked like the others. The first fault found is logged and ends
// the check, before anything is made for the route.
bool TrafficRoutes::Validate(const TrafficRoute& route, const std::string& name) const {
    const CityMap& map = *cityMap;
    const std::vector<TrafficJunction>& js = route.junctions;
    // With fewer than four junctions, legs along rows and columns cannot close a loop without
    // turning back.
    if (js.size() < 4) {
        Log::Error(name + " lists " + std::to_string(js.size()) + " junctions; a loop through the streets needs at least four");
        return false;
    }
    auto cell = [](const TrafficJunction& j) { return "(" + std::to_string(j.column) + ", " + std::to_string(j.row) + ")"; };
    const size_t n = js.size();
    for (size_t i = 0; i < n; ++i) {
        const TrafficJunction& a = js[i];
        const TrafficJunction& b = js[(i + 1) % n];
        const TrafficJunction& c = js[(i + 2) % n];
        if (!IsRoad(map.CellAt(a.column, a.row))) {
            Log::Error(name + ": junction " + cell(a) + " is not a road cell");
            return false;
        }
        // Exactly one coordinate may change. (2,3) to (5,3) passes; (2,3) to (5,7) changes both
        // and (2,3) to (2,3) changes neither, so both are refused.
        if ((a.column != b.column) == (a.row != b.row)) {
            Log::Error(name + ": junctions " + cell(a) + " and " + cell(b) + " are not two cells of one row or one column");
            return false;
        }
        // The step is the sign of each difference: from (2,5) to (2,1) it is (0,-1), and rows 4, 3
        // and 2 are tested. The walk is sure to reach b only because the check above has ruled out
        // diagonals. The end cell is tested on its own turn as a.
        const int dc = (b.column > a.column) - (b.column < a.column), dr = (b.row > a.row) - (b.row < a.row);
        for (int col = a.column + dc, row = a.row + dr; col != b.column || row != b.row; col += dc, row += dr)
            if (!IsRoad(map.CellAt(col, row))) {
                Log::Error(name + ": the way from " + cell(a) + " to " + cell(b) + " leaves the road at (" +
                           std::to_string(col) + ", " + std::to_string(row) + ")");
                return false;
            }
        // The leg from b to c may not have been checked yet. If it is diagonal or has no length it
        // cannot equal the reversed step, and b's own turn refuses it.
        const int ec = (c.column > b.column) - (c.column < b.column), er = (c.row > b.row) - (c.row < b.row);
        if (ec == -dc && er == -dr) {
            Log::Error(name + " turns back on itself at " + cell(b));
            return false;
        }
    }
    return true;
}

void TrafficRoutes::BuildRoute(TrafficRoute& route, AIWaypointsContainer& container) {
    const CityMap& map = *cityMap;
    const std::vector<TrafficJunction>& js = route.junctions;
    const size_t n = js.size();
    std::vector<Vector3> points;
    for (size_t i = 0; i < n; ++i) {
        const TrafficJunction& j = js[i];
        const Vector3 centre = map.CellCenter(j.column, j.row);
        const TrafficJunction& from = js[(i + n - 1) % n];
        const TrafficJunction& to = js[(i + 1) % n];
        const Vector3 in = (centre - map.CellCenter(from.column, from.row)).Normalized();
        const Vector3 out = (map.CellCenter(to.column, to.row) - centre).Normalized();
        // Done before the straight-on case leaves the loop body, so a junction that is driven
        // straight through gets a zone as well.
        BrakeZone(centre, in);
        if (Vector3::Dot(in, out) > kSameDirection) {
            points.push_back(centre + RightOf(in) * laneOffset);
            continue;
        }
        // The lanes in and out meet at `corner`; the arc is the fillet of that corner, tangent to
        // both lanes.
        const bool isRight = Vector3::Dot(out, RightOf(in)) > 0;
        const float radius = isRight ? rightTurnRadius : leftTurnRadius;
        const Vector3 corner = centre + (RightOf(in) + RightOf(out)) * laneOffset;
        // Example on the ground plane, centre (0,0), in = +z, out = +x, offset 2, radius 6.5: the
        // corner is (2,-2) and the arc's centre (8.5,-8.5). Angle 0 gives (2,-8.5), on the lane
        // in; 90 degrees gives (8.5,-2), on the lane out.
        const Vector3 arcCentre = corner - in * radius + out * radius;
        // Rounded up, so the spacing does not exceed the setting: 30 gives 3 steps, and 40 gives 3
        // as well, not 2. Raising the setting to at least 1 keeps zero or a negative value out of
        // the division.
        const int steps = std::max(1, static_cast<int>(std::ceil(90.0f / std::max(arcStepDegrees, 1.0f))));
        // Both ends are included, so 3 steps make 4 waypoints, the first and last being the points
        // where the arc touches the lanes.
        for (int s = 0; s <= steps; ++s) {
            const float angle = static_cast<float>(s) / static_cast<float>(steps) * 90.0f * kDeg2Rad;
            points.push_back(arcCentre - out * (radius * std::cos(angle)) + in * (radius * std::sin(angle)));
        }
    }

    container.waypoints.clear();
    route.length = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        GameObject* w = GameObject::Create("W" + std::to_string(i), &container.transform());
        w->transform().SetPosition(points[i]);
        container.waypoints.emplace_back(w);
        // The index wraps, so the leg from the last waypoint back to the first counts in the
        // length that the cars are spread over.
        route.length += Vector3::Distance(points[i], points[(i + 1) % points.size()]);
    }
    container.isLoop = true;
    waypointCount += static_cast<int>(points.size());
}

// A zone over the lane that runs along `along` into the junction at `junction`, once per lane.
void TrafficRoutes::BrakeZone(Vector3 junction, Vector3 along) {
    // Both the place and the direction must match: lanes that enter one junction from different
    // sides keep a zone each.
    for (const auto& [j, a] : _zonesMade)
        if (Vector3::Distance(j, junction) < 0.01f && Vector3::Dot(a, along) > kSameDirection) return;
    _zonesMade.emplace_back(junction, along);
    const float road = cityMap->cellSize;
    // Half a cell back is the junction cell's edge, and the zone ends there. With a 20 m cell and
    // a 14 m zone, the middle lies 17 m before the junction's centre and the zone covers 10 to 24
    // m. Half the height lifts the box so that it stands on the road.
    const Vector3 centre = junction - along * (road * 0.5f + brakeZoneLength * 0.5f) + RightOf(along) * laneOffset +
                           Vector3::up() * (kZoneHeight * 0.5f);
    GameObject* zone = GameObject::Create("BrakeZone" + std::to_string(brakeZoneCount++), _zones);
    const int layer = Layers::NameToLayer(brakeZoneLayer);
    // A negative number means the name gave no layer; the zone then keeps the one it was created
    // with.
    if (layer >= 0) zone->layer = layer;
    zone->transform().SetPosition(centre);
    // Turns the box's z axis along the lane, which is why the size below has the width in x and
    // the length in z.
    zone->transform().SetRotation(Quaternion::LookRotation(along, Vector3::up()));
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {brakeZoneWidth, kZoneHeight, brakeZoneLength};
    zone->AddComponent<AIBrakeZone>()->targetSpeed = brakeZoneSpeed;
}

void TrafficRoutes::PlaceCars(TrafficRoute& route, AIWaypointsContainer& container) const {
    const int count = container.WaypointCount();
    const int cars = static_cast<int>(route.cars.size());
    // The length is the divisor of the spacing below, and a single waypoint has no leg to stand
    // on.
    if (count < 2 || cars == 0 || route.length <= 0) return;
    for (int k = 0; k < cars; ++k) {
        AICarController* driver = route.cars[static_cast<size_t>(k)].Get();
        // An empty entry still counts in the spacing, so it leaves a gap and the other cars stay
        // where they would be.
        if (!driver) continue;
        // With a length of 400, four cars and an offset of 350, the cars stand at 350, 50, 150 and
        // 250.
        float along = std::fmod(route.startOffset + route.length * static_cast<float>(k) / static_cast<float>(cars), route.length);
        // fmod keeps the sign of its input: an offset of -30 on a 400 m loop stays -30 and becomes
        // 370 here.
        if (along < 0) along += route.length;
        for (int i = 0; i < count; ++i) {
            const Vector3 a = container.WaypointPosition(i), b = container.WaypointPosition(i + 1);
            const float leg = Vector3::Distance(a, b);
            // The last leg takes whatever distance remains, so rounding in the summed length
            // cannot leave a car unplaced; the min below keeps that car from passing the leg's
            // end.
            if (along > leg && i < count - 1) {
                along -= leg;
                continue;
            }
            // Two waypoints at one spot give no direction, and dividing by their distance would
            // give NaN; the car keeps its own heading.
            const Vector3 heading = leg > 0 ? (b - a) / leg : driver->transform().forward();
            driver->transform().SetPositionAndRotation(a + heading * std::min(along, leg),
                                                       Quaternion::LookRotation(heading, Vector3::up()));
            driver->waypointsContainer = &container;
            // The end of the leg the car stands on; from the last leg this wraps to waypoint 0.
            driver->currentWaypoint = (i + 1) % count;
            break;
        }
    }
}

void RegisterTrafficRoutesTypes() {
    Registry::Get()
        .Record<TrafficJunction>("TrafficJunction")
        .Field("column", &TrafficJunction::column)
        .Field("row", &TrafficJunction::row);
    // The length is a result: BuildRoute starts it again from zero, so a value set through this
    // field is lost once the route is built.
    Registry::Get()
        .Component<TrafficRoute>("TrafficRoute")
        .Field("junctions", &TrafficRoute::junctions)
        .Field("cars", &TrafficRoute::cars)
        .Field("startOffset", &TrafficRoute::startOffset)
        .Field("length", &TrafficRoute::length);
    // The three counts are results too; Awake sets them to zero as soon as it knows it has a map.
    Registry::Get()
        .Component<TrafficRoutes>("TrafficRoutes")
        .Field("cityMap", &TrafficRoutes::cityMap)
        .Field("laneOffset", &TrafficRoutes::laneOffset)
        .Field("rightTurnRadius", &TrafficRoutes::rightTurnRadius)
        .Field("leftTurnRadius", &TrafficRoutes::leftTurnRadius)
        .Field("arcStepDegrees", &TrafficRoutes::arcStepDegrees)
        .Field("brakeZoneLength", &TrafficRoutes::brakeZoneLength)
        .Field("brakeZoneWidth", &TrafficRoutes::brakeZoneWidth)
        .Field("brakeZoneSpeed", &TrafficRoutes::brakeZoneSpeed)
        .Field("brakeZoneLayer", &TrafficRoutes::brakeZoneLayer)
        .Field("routeCount", &TrafficRoutes::routeCount)
        .Field("waypointCount", &TrafficRoutes::waypointCount)
        .Field("brakeZoneCount", &TrafficRoutes::brakeZoneCount);
}

}  // namespace sb
