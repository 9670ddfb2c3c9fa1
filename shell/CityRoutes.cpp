/*
 * Turns the character map into walking ground: runs of road cells become Road volumes, both ends
 * of a road stretch get a striped Crossing volume, and the waypoints under each sound CityRoute
 * child are moved to the corners of its rectangle. Awake drives it once, making the two parent
 * objects before the steps that hang boxes under them. Positions come from the map's cell centres
 * and rotations from its transform, so everything lines up with the cells.
 */
#include "shell/CityRoutes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"
#include "shell/CityMap.h"

namespace sb {

namespace {
constexpr float kStripeWidth = 0.5f;   // a zebra's bars and the gaps between them
constexpr float kStripeTop = 0.03f;    // just above the road's surface (0.02)
constexpr float kStripeThickness = 0.01f;
constexpr float kAreaHeight = 1;       // the area boxes reach this far above and below the ground

bool IsRoad(char c) { return c == '.'; }
// Ground a walker may stand on: pavement, grass and the pavement round a building.
bool IsFootway(char c) { return c != '.' && c != ' ' && c != 'x' && c != '\0'; }
}  // namespace

// Position and rotation are set in world space but the size goes into the local scale, so `size`
// is in metres only under a parent that is not scaled itself.
GameObject* CityRoutes::Box(const std::string& name, Transform* parent, Vector3 centre, Vector3 size) const {
    GameObject* g = GameObject::Create(name, parent);
    g->transform().SetPosition(centre);
    g->transform().SetRotation(cityMap->transform().rotation());
    g->transform().SetLocalScale(size);
    return g;
}

void CityRoutes::Awake() {
    // Without a map nothing is made and the waypoints stay where they were authored.
    if (!cityMap) {
        Log::Error("CityRoutes on \"" + gameObject()->name + "\": no cityMap");
        return;
    }
    _roads = &GameObject::Create("Roads", &transform())->transform();
    _crossings = &GameObject::Create("Crossings", &transform())->transform();
    MarkRoads();
    BuildCrossings();
    PlaceRoutes();
}

void CityRoutes::MarkRoads() {
    // One box per run of road along a row: the cross streets in one piece, the others cell by cell.
    const CityMap& map = *cityMap;
    const int columns = map.columnCount();
    int count = 0;
    for (int r = 0; r < static_cast<int>(map.rows.size()); ++r)
        for (int c = 0; c < columns;) {
            if (!IsRoad(map.CellAt(c, r))) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < columns && IsRoad(map.CellAt(c, r))) ++c;
            // The loop leaves `c` one past the run, so its last cell is c - 1. A run over columns
            // 2 to 4 ends with c = 5: the centre is that of column 3 and the length 3 * 12 = 36 m.
            Vector3 centre = (map.CellCenter(start, r) + map.CellCenter(c - 1, r)) * 0.5f;
            GameObject* g = Box("Road" + std::to_string(count++), _roads, centre,
                                {static_cast<float>(c - start) * map.cellSize, 2 * kAreaHeight, map.cellSize});
            g->AddComponent<NavMeshModifierVolume>()->area = NavMeshArea::Road;
        }
}

void CityRoutes::BuildCrossings() {
    const CityMap& map = *cityMap;
    const int columns = map.columnCount(), rowCount = static_cast<int>(map.rows.size());
    // Directions are taken from neighbouring cell centres, so they turn with the map. Row 0 is the
    // far edge, hence north points from row 1 to row 0.
    const Vector3 east = (map.CellCenter(1, 0) - map.CellCenter(0, 0)).Normalized();
    const Vector3 north = (map.CellCenter(0, 0) - map.CellCenter(0, 1)).Normalized();
    // How far a crossing's centre lies from the centre of the stretch's end cell, towards its end.
    const float offset = map.cellSize * 0.5f - crossingSetback - crossingWidth * 0.5f;
    crossingCount = 0;
    // A road cell lies on a stretch running north-south when it has footway east and west of it.
    auto northSouth = [&](int c, int r) {
        return IsRoad(map.CellAt(c, r)) && IsFootway(map.CellAt(c - 1, r)) && IsFootway(map.CellAt(c + 1, r));
    };
    auto eastWest = [&](int c, int r) {
        return IsRoad(map.CellAt(c, r)) && IsFootway(map.CellAt(c, r - 1)) && IsFootway(map.CellAt(c, r + 1));
    };
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rowCount;) {
            if (!northSouth(c, r)) {
                ++r;
                continue;
            }
            const int first = r;
            while (r < rowCount && northSouth(c, r)) ++r;
            // With the default sizes the offset is 6 - 1 - 2 = 3 m, so the crossing covers 1 to 5
            // m from the end cell's centre and stops 1 m short of its edge. A stretch of a single
            // cell still gets two crossings, with 2 m between them.
            BuildCrossing(map.CellCenter(c, first) + north * offset, north, east);
            BuildCrossing(map.CellCenter(c, r - 1) - north * offset, north, east);
        }
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columns;) {
            if (!eastWest(c, r)) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && eastWest(c, r)) ++c;
            BuildCrossing(map.CellCenter(first, r) - east * offset, east, north);
            BuildCrossing(map.CellCenter(c - 1, r) + east * offset, east, north);
        }
}

// A crossing at `centre`, `crossingWidth` along the road (`along`) and the road's width across it.
void CityRoutes::BuildCrossing(Vector3 centre, Vector3 along, Vector3 across) {
    const float roadWidth = cityMap->cellSize;
    // `along` is the map's east or its north, so the dot product is close to 1 or 0 and 0.5
    // separates the two safely from rounding.
    const bool isAlongX = std::fabs(Vector3::Dot(along, cityMap->transform().right())) > 0.5f;
    // Sizes in the map's axes (x east, z north) from lengths along and across the road.
    auto size = [isAlongX](float alongLength, float height, float acrossLength) {
        return isAlongX ? Vector3{alongLength, height, acrossLength} : Vector3{acrossLength, height, alongLength};
    };
    GameObject* crossing = GameObject::Create("Crossing" + std::to_string(crossingCount++), _crossings);
    crossing->transform().SetPosition(centre);
    auto* area = crossing->AddComponent<NavMeshModifierVolume>();
    area->area = NavMeshArea::Crossing;
    // The extent goes into the volume's own size and not into the object's scale, because the bars
    // are children and would be stretched by it.
    area->size = size(crossingWidth, 2 * kAreaHeight, roadWidth);
    crossing->transform().SetRotation(cityMap->transform().rotation());
    // Bars along the road, spread across it with equal gaps, a gap's width left at each kerb.
    const int bars = std::max(1, static_cast<int>((roadWidth - kStripeWidth) / (2 * kStripeWidth)));
    const float span = static_cast<float>(bars * 2 - 1) * kStripeWidth;
    for (int i = 0; i < bars; ++i) {
        float at = -span * 0.5f + kStripeWidth * 0.5f + static_cast<float>(i) * 2 * kStripeWidth;
        Vector3 p = centre + across * at;
        // Puts the bar's top at 0.03 and its underside at 0.02, level with the road's surface.
        p.y = centre.y + kStripeTop - kStripeThickness * 0.5f;
        GameObject* bar = Box("Stripe" + std::to_string(i), &crossing->transform(), p,
                              size(crossingWidth, kStripeThickness, kStripeWidth));
        auto* mr = bar->AddComponent<MeshRenderer>();
        mr->color = stripeColor;
        mr->isStatic = true;
    }
}

void CityRoutes::PlaceRoutes() {
    const CityMap& map = *cityMap;
    const Vector3 east = (map.CellCenter(1, 0) - map.CellCenter(0, 0)).Normalized();
    const Vector3 north = (map.CellCenter(0, 0) - map.CellCenter(0, 1)).Normalized();
    // Distance from a cell's centre to the waypoint along each axis, 6 - 0.7 = 5.3 m by default.
    const float toCorner = map.cellSize * 0.5f - cornerInset;
    routeCount = 0;
    for (Transform* child : transform().children()) {
        const auto* route = child->gameObject()->GetComponent<CityRoute>();
        // The Roads and Crossings objects made in Awake are children here too; having no
        // CityRoute, they are passed over.
        if (!route) continue;
        const std::string name = "CityRoutes: route \"" + child->gameObject()->name + "\"";
        if (child->childCount() != 4) {
            Log::Error(name + " needs four waypoints as its children (its corners), it has " +
                       std::to_string(child->childCount()));
            continue;
        }
        const int c0 = route->firstColumn, r0 = route->firstRow, c1 = route->lastColumn, r1 = route->lastRow;
        // Row numbers grow southwards, so the first cell may not have the larger row. Equal cells
        // are fine: the loop then runs round inside one cell.
        if (c0 > c1 || r0 > r1) {
            Log::Error(name + ": its first cell must lie north-west of its last");
            continue;
        }
        struct Corner {
            int column, row;
            float east, north;  // which way from the cell's centre
        };
        // The order must match the order of the waypoint children, as corner i is given to child
        // i. The signs push each point outwards from its cell's centre, towards the rectangle's
        // own corner.
        const Corner corners[4] = {{c0, r0, -1, 1}, {c1, r0, 1, 1}, {c1, r1, 1, -1}, {c0, r1, -1, -1}};
        // All four corners are checked before any waypoint moves, so each bad one is logged and a
        // rejected loop is left untouched and uncounted. Cells between the corners are not
        // checked.
        bool isSound = true;
        for (const Corner& k : corners)
            if (!IsFootway(map.CellAt(k.column, k.row))) {
                Log::Error(name + ": its corner cell (" + std::to_string(k.column) + ", " + std::to_string(k.row) +
                           ") is not pavement, grass or a building's lot");
                isSound = false;
            }
        if (!isSound) continue;
        for (int i = 0; i < 4; ++i) {
            const Corner& k = corners[i];
            Vector3 p = map.CellCenter(k.column, k.row) + east * (k.east * toCorner) + north * (k.north * toCorner);
            child->GetChild(i)->SetPosition(p);
        }
        ++routeCount;
    }
}

void RegisterCityRoutesTypes() {
    Registry::Get()
        .Component<CityRoute>("CityRoute")
        .Field("firstColumn", &CityRoute::firstColumn)
        .Field("firstRow", &CityRoute::firstRow)
        .Field("lastColumn", &CityRoute::lastColumn)
        .Field("lastRow", &CityRoute::lastRow);
    Registry::Get()
        .Component<CityRoutes>("CityRoutes")
        .Field("cityMap", &CityRoutes::cityMap)
        .Field("crossingWidth", &CityRoutes::crossingWidth)
        .Field("crossingSetback", &CityRoutes::crossingSetback)
        .Field("cornerInset", &CityRoutes::cornerInset)
        .Field("stripeColor", &CityRoutes::stripeColor)
        .Field("crossingCount", &CityRoutes::crossingCount)
        .Field("routeCount", &CityRoutes::routeCount);
}

}  // namespace sb
