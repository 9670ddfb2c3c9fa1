// The city built from its map: where the ground, the buildings and the holes are.
#include <cmath>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "shell/CityMap.h"

using namespace sb;

namespace {

class CityMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
    }
    void TearDown() override { engine.reset(); }
    CityMap* Build(std::vector<std::string> rows, float cellSize = 10) {
        GameObject* g = GameObject::Create("City");
        g->SetActive(false);  // set the map before it builds itself on activation
        auto* map = g->AddComponent<CityMap>();
        map->rows = std::move(rows);
        map->cellSize = cellSize;
        g->SetActive(true);
        engine->Tick(0.02f);
        return map;
    }
    // Height of the first thing straight below (x, z), or NaN if there is none.
    static float HeightAt(Vector3 p) {
        RaycastHit hit;
        if (!Physics::Raycast(Ray{{p.x, 100, p.z}, Vector3::down()}, hit, 200)) return std::nanf("");
        return hit.point.y;
    }

    std::unique_ptr<Engine> engine;
};

}  // namespace

TEST_F(CityMapTest, CellsBecomeGroundBuildingsAndHoles) {
    CityMap* map = Build({"2.g", "...", "x_1"});
    EXPECT_EQ(map->buildingCount, 2);
    EXPECT_NEAR(HeightAt(map->CellCenter(0, 0)), 6.0f, 1e-3) << "two storeys of 3 m";
    EXPECT_NEAR(HeightAt(map->CellCenter(2, 2)), 3.0f, 1e-3);
    EXPECT_NEAR(HeightAt(map->CellCenter(1, 1)), 0.0f, 1e-3) << "roads are walked on at y = 0";
    EXPECT_NEAR(HeightAt(map->CellCenter(2, 0)), 0.0f, 1e-3) << "grass too";
    EXPECT_TRUE(std::isnan(HeightAt(map->CellCenter(0, 2)))) << "'x' is a hole";
    // A building keeps its lot's pavement around it.
    Vector3 edge = map->CellCenter(0, 0) + Vector3{4.5f, 0, 0};
    EXPECT_NEAR(HeightAt(edge), 0.0f, 1e-3);
}

TEST_F(CityMapTest, NeighbouringCellsOfOneHeightMergeIntoOneBlock) {
    struct Row {
        std::vector<std::string> rows;
        int blocks;
    };
    const Row rows[] = {
        {{"33", "33"}, 1},
        {{"34", "33"}, 3},  // the 4 stands alone; the 3s make a row and a lone cell
        {{"3.3"}, 2},
        {{"....", "...."}, 0},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        EXPECT_EQ(Build(r.rows)->buildingCount, r.blocks) << r.rows[0];
    }
}

TEST_F(CityMapTest, TheGroundIsFencedAllRoundAndAroundAHoleButNotBetweenItsCells) {
    // Nine 10 m cells, the middle one a hole: an outer ring of barrier and an inner one round the hole.
    CityMap* map = Build({"...", ".x.", "..."});
    EXPECT_EQ(map->barrierCount, 8) << "one straight run per side, outside and round the hole";
    struct Ray {
        const char* what;
        int column, row;  // from this cell's centre
        Vector3 direction;
        float height;
        float hitAt;  // NaN: nothing within 20 m
    };
    const float none = std::nanf("");
    const float corner = 5 * std::sqrt(2.0f);
    const Ray rays[] = {
        {"the north edge", 1, 0, {0, 0, 1}, 1.5f, 5},
        {"the south edge", 1, 2, {0, 0, -1}, 1.5f, 5},
        {"the west edge", 0, 1, {-1, 0, 0}, 1.5f, 5},
        {"the east edge", 2, 1, {1, 0, 0}, 1.5f, 5},
        {"the outer corner is closed", 0, 0, Vector3{-1, 0, 1}.Normalized(), 1.5f, corner},
        {"the hole's rim", 1, 0, {0, 0, -1}, 1.5f, 5},
        {"the hole's corner is closed", 0, 0, Vector3{1, 0, -1}.Normalized(), 1.5f, corner},
        {"up to the top rail", 1, 0, {0, 0, 1}, 4.9f, 5},
        {"nothing between two ground cells", 0, 0, {1, 0, 0}, 1.5f, none},
    };
    for (const Ray& r : rays) {
        SCOPED_TRACE(r.what);
        const Vector3 from = map->CellCenter(r.column, r.row) + Vector3{0, r.height, 0};
        RaycastHit hit;
        const bool isHit = Physics::Raycast(from, r.direction, hit, 20);
        if (std::isnan(r.hitAt)) {
            EXPECT_FALSE(isHit) << "hit at " << hit.distance;
        } else {
            ASSERT_TRUE(isHit);
            EXPECT_NEAR(hit.distance, r.hitAt, 0.01f) << "at the ground's edge, not inside it or beyond";
        }
    }
}

TEST_F(CityMapTest, TheShippedGameSceneHasACityToStandIn) {
    ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
    engine->Tick(0.02f);
    auto* map = GameObject::Find("City") ? GameObject::Find("City")->GetComponent<CityMap>() : nullptr;
    ASSERT_TRUE(map);
    EXPECT_GT(map->buildingCount, 10);
}
