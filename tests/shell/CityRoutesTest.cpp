// The city's ways on foot: roads and crossings on the navigation mesh, and patrol loops whose
// corners lie on the pavement and whose legs a pedestrian can walk.
#include <cmath>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "shell/CityMap.h"
#include "shell/CityRoutes.h"

using namespace sb;

namespace {

constexpr uint32_t kPedestrian = NavMeshAreaBit(NavMeshArea::Walkable) | NavMeshAreaBit(NavMeshArea::Crossing);

// Two blocks of 10 m cells either side of a street (column 2), a cross street (row 3), and a block
// south of it: crossings at both ends of each stretch between blocks.
const std::vector<std::string> kRows = {
    "__.__",
    "_2.2_",
    "__.__",
    ".....",
    "__.__",
};

class CityRoutesTest : public sbtest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        NavigationWorld::Current()->cacheDir = "";
        Log::SetQuiet(true);
        logSink = Log::AddSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        Log::RemoveSink(logSink);
        Log::SetQuiet(false);
        ShellTest::TearDown();
    }
    struct Loop {
        const char* name;
        int c0, r0, c1, r1;
        int waypoints = 4;
    };
    // The map and, beside it, the routes with the loops given; built and the mesh made.
    void Build(const std::vector<Loop>& loops) {
        GameObject* city = Inactive("City");
        map = city->AddComponent<CityMap>();
        map->rows = kRows;
        map->cellSize = 10;
        GameObject* g = Inactive("Routes");
        routes = g->AddComponent<CityRoutes>();
        routes->cityMap = map;
        for (const Loop& l : loops) {
            GameObject* loop = GameObject::Create(l.name, &g->transform());
            auto* r = loop->AddComponent<CityRoute>();
            r->firstColumn = l.c0;
            r->firstRow = l.r0;
            r->lastColumn = l.c1;
            r->lastRow = l.r1;
            for (int i = 0; i < l.waypoints; ++i) GameObject::Create("W" + std::to_string(i), &loop->transform());
        }
        city->SetActive(true);
        g->SetActive(true);
        Frames(1);
        mesh = NavigationWorld::Current()->navMesh();
        ASSERT_TRUE(mesh);
    }
    NavMeshArea AreaAt(Vector3 p) const {
        Vector3 hit;
        NavMeshArea area = NavMeshArea::Walkable;
        EXPECT_TRUE(mesh->SamplePosition(p, 0.3f, hit, kAllNavMeshAreas, &area)) << p.x << " " << p.z;
        return area;
    }
    std::vector<Vector3> Corners(const char* loop) const {
        std::vector<Vector3> out;
        for (Transform* w : GameObject::Find(std::string("Routes/") + loop)->transform().children()) out.push_back(w->position());
        return out;
    }

    CityMap* map = nullptr;
    CityRoutes* routes = nullptr;
    const NavMesh* mesh = nullptr;
    std::vector<std::string> errors;
    int logSink = -1;
};

TEST_F(CityRoutesTest, RoadsAreRoadGroundButForTheirCrossings) {
    Build({});
    // Two stretches north-south (rows 0-2 and row 4 of column 2), two east-west (columns 0-1, 3-4 of
    // row 3): a crossing at each end of each.
    EXPECT_EQ(routes->crossingCount, 8);
    const Vector3 street = map->CellCenter(2, 1), crossStreet = map->CellCenter(0, 3);
    struct Row {
        const char* what;
        Vector3 at;
        NavMeshArea area;
    };
    const Row rows[] = {
        {"the street between the blocks", street, NavMeshArea::Road},
        {"the crossroads", map->CellCenter(2, 3), NavMeshArea::Road},
        // 1 m in from the stretch's end, 4 m wide: its centre 2 m short of the cell's edge.
        {"the crossing at the street's south end", map->CellCenter(2, 2) + Vector3{0, 0, -2}, NavMeshArea::Crossing},
        {"the crossing at the street's north end, by the map's edge", map->CellCenter(2, 0) + Vector3{0, 0, 2},
         NavMeshArea::Crossing},
        {"the cross street's crossing at its west end", crossStreet + Vector3{-2, 0, 0}, NavMeshArea::Crossing},
        {"the cross street beside that crossing", crossStreet + Vector3{2, 0, 0}, NavMeshArea::Road},
        {"a pavement", map->CellCenter(0, 0), NavMeshArea::Walkable},
        {"a building's lot", map->CellCenter(1, 1) + Vector3{0, 0, 4.6f}, NavMeshArea::Walkable},
    };
    for (const Row& r : rows) EXPECT_EQ(AreaAt(r.at), r.area) << r.what;
    // Zebra bars: a gap, bar, gap ... across the 10 m road.
    GameObject* crossing = GameObject::Find("Routes/Crossings/Crossing0");
    ASSERT_TRUE(crossing);
    EXPECT_EQ(crossing->transform().childCount(), 9);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CityRoutesTest, LoopCornersLieOnThePavementAndEveryLegIsWalkableOnFoot) {
    Build({{"Block", 0, 0, 1, 2}, {"OverTheStreet", 0, 0, 4, 2}, {"OverBothStreets", 0, 0, 4, 4}});
    EXPECT_EQ(routes->routeCount, 3);
    // Corners 0.7 m inside the rectangle, north-west first, then clockwise seen from above.
    std::vector<Vector3> block = Corners("Block");
    ASSERT_EQ(block.size(), 4u);
    const Vector3 nw = map->CellCenter(0, 0) + Vector3{-4.3f, 0, 4.3f};
    const Vector3 expected[] = {nw, nw + Vector3{18.6f, 0, 0}, nw + Vector3{18.6f, 0, -28.6f}, nw + Vector3{0, 0, -28.6f}};
    for (int i = 0; i < 4; ++i) EXPECT_LT(Vector3::Distance(block[static_cast<size_t>(i)], expected[i]), 1e-3f) << i;

    for (const char* loop : {"Block", "OverTheStreet", "OverBothStreets"}) {
        std::vector<Vector3> corners = Corners(loop);
        for (size_t i = 0; i < corners.size(); ++i) {
            SCOPED_TRACE(std::string(loop) + " leg " + std::to_string(i));
            Vector3 from = corners[i], to = corners[(i + 1) % corners.size()], hit;
            ASSERT_TRUE(mesh->SamplePosition(from, 0.05f, hit, kPedestrian)) << "the corner is on the pavement";
            std::vector<Vector3> path;
            float length = 0;
            ASSERT_EQ(mesh->CalculatePath(from, to, path, length, kPedestrian), NavMeshPathStatus::Complete);
            // Kerb to kerb, never far from the straight way round the rectangle's side.
            EXPECT_LT(length, Vector3::Distance(from, to) * 1.25f + 2);
            // On foot a leg keeps to pavements and crossings all the way (the edges between a kerb and a
            // road count as either).
            for (size_t k = 1; k < path.size(); ++k)
                for (float f = 0.05f; f < 1; f += 0.05f) {
                    Vector3 p = Vector3::Lerp(path[k - 1], path[k], f);
                    ASSERT_TRUE(mesh->SamplePosition(p, 0.2f, hit, kPedestrian));
                    EXPECT_LT(Vector3::Distance({hit.x, 0, hit.z}, {p.x, 0, p.z}), 0.01f) << p.x << " " << p.z;
                }
        }
    }
}

TEST_F(CityRoutesTest, ALoopThatCannotBePlacedSaysWhyAndStaysWhereItWas) {
    Build({{"ThreePoints", 0, 0, 1, 2, 3}, {"OnTheRoad", 0, 0, 2, 1}, {"Backwards", 1, 2, 0, 0}, {"Fine", 3, 0, 4, 2}});
    EXPECT_EQ(routes->routeCount, 1);
    const char* expected[] = {
        "\"ThreePoints\" needs four waypoints as its children (its corners), it has 3",
        "\"OnTheRoad\": its corner cell (2, 0) is not pavement",
        "\"OnTheRoad\": its corner cell (2, 1) is not pavement",
        "\"Backwards\": its first cell must lie north-west of its last",
    };
    ASSERT_EQ(errors.size(), std::size(expected));
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_NE(errors[i].find(expected[i]), std::string::npos) << errors[i];
    for (Vector3 p : Corners("OnTheRoad")) EXPECT_EQ(p, Vector3::zero());
}

}  // namespace
