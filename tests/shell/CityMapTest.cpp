// The city built from its map: where the ground, the buildings and the holes are.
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

TEST_F(CityMapTest, TheShippedGameSceneHasACityToStandIn) {
    ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
    engine->Tick(0.02f);
    auto* map = GameObject::Find("City") ? GameObject::Find("City")->GetComponent<CityMap>() : nullptr;
    ASSERT_TRUE(map);
    EXPECT_GT(map->buildingCount, 10);
}
