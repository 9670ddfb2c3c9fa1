// The city's ways on foot, from the CityMap it names:
// - Roads. Every road cell is Road ground on the navigation mesh. Pedestrians walk Walkable and
//   Crossing ground only, so they keep to pavements, plazas and parks, while agents whose areas take
//   in roads (the police) use them too.
// - Crossings. Every stretch of road between two blocks (road cells with other ground on both sides
//   across them) has a zebra crossing at each end, `crossingSetback` in from where the stretch ends
//   and `crossingWidth` wide, marked Crossing ground: the only ways pedestrians get over a road.
// - Patrol loops. Each child with a CityRoute is a loop round a rectangle of map cells (a block, a
//   plaza, blocks on both sides of a road). Its four children are the waypoints, put at the
//   rectangle's corners `cornerInset` inside it, in walking order: north-west, north-east,
//   south-east, south-west. A walker's path from corner to corner is searched on the mesh, so it
//   follows the pavement and takes the nearest crossing wherever the loop spans a road.
// All of it is made at creation, before the scene's navigation mesh is built. The map may be turned
// by quarter turns only: the areas are boxes along the world's axes.
#pragma once

#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class CityMap;

// A patrol loop round the map cells from (firstColumn, firstRow) to (lastColumn, lastRow), corners
// included; its four children are the waypoints CityRoutes places.
class CityRoute : public Component {
public:
    int firstColumn = 0;
    int firstRow = 0;
    int lastColumn = 0;
    int lastRow = 0;
};

class CityRoutes : public Component {
public:
    Ref<CityMap> cityMap;
    float crossingWidth = 4;      // metres along the road
    float crossingSetback = 1;    // from the end of the stretch of road to the crossing's near edge
    float cornerInset = 0.7f;     // a loop's corners from the edges of its cells: on the pavement
    Color stripeColor{0.92f, 0.91f, 0.86f, 1};

    int crossingCount = 0;  // crossings built
    int routeCount = 0;     // loops placed

    void Awake() override;

private:
    void MarkRoads();
    void BuildCrossings();
    void BuildCrossing(Vector3 centre, Vector3 along, Vector3 across);
    void PlaceRoutes();
    // A box of `size` (x across the map's columns, z along its rows from south to north) at `centre`.
    GameObject* Box(const std::string& name, Transform* parent, Vector3 centre, Vector3 size) const;

    Transform* _roads = nullptr;
    Transform* _crossings = nullptr;
};

void RegisterCityRoutesTypes();

}  // namespace sb
