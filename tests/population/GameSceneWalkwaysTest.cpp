// The game scene's ways on foot: the navigation mesh of the city and the trial corner, its roads and
// crossings, and the pedestrians' patrol loops, walked leg by leg as a pedestrian would.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "shell/CityRoutes.h"

using namespace sb;
namespace fs = std::filesystem;

namespace {

// Loads the game scene in a headless engine and questions its navigation mesh with point samples
// and path queries. A test gets its mesh from Load, which starts a new engine each time but keeps
// the test's own cache folder, so the first call builds the mesh and a second one reads it back.
// The first test checks which ground is walkable, of what area, and that the cache is used. The
// second walks each patrol loop leg by leg under this mask, which leaves roads out, so a leg that
// needs a road fails.
constexpr uint32_t kOnFoot = NavMeshAreaBit(NavMeshArea::Walkable) | NavMeshAreaBit(NavMeshArea::Crossing);

class GameSceneWalkways : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal. A new folder for each test means that its first Load cannot find a
        // mesh kept by an earlier run.
        char pattern[] = "/tmp/sb-walkways-XXXXXX";
        cache = mkdtemp(pattern);
        RegisterAllTypes();
        Log::SetQuiet(true);
    }
    void TearDown() override {
        engine.reset();
        Log::SetQuiet(false);
        fs::remove_all(cache);
    }
    // Use the returned mesh only until the next Load, which destroys the engine it came from.
    const NavMesh& Load() {
        // Ends the old engine before the new one is constructed; the assignment below would by
        // itself build the new one while the old still lived.
        engine.reset();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        world = NavigationWorld::Current();
        // Has to come after the modules are installed, which gives the current world, and before
        // the scene is loaded, when the cache is read or written.
        world->cacheDir = cache;
        EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
        return *world->navMesh();
    }

    std::string cache;
    std::unique_ptr<Engine> engine;
    NavigationWorld* world = nullptr;
};

TEST_F(GameSceneWalkways, TheCityIsWalkedOnItsPavementsRoadsAndCrossingsAndTheMeshIsKept) {
    const NavMesh& mesh = Load();
    EXPECT_FALSE(world->lastBuild().isFromCache);
    EXPECT_TRUE(world->lastBuild().isCacheWritten);
    struct Row {
        const char* where;
        Vector3 at;
        bool isWalked;
        NavMeshArea area;
    };
    const Row rows[] = {
        {"the cross street in front of the start", {6, 0, 24}, true, NavMeshArea::Road},
        {"its crossing east of the start", {33, 0, 24}, true, NavMeshArea::Crossing},
        {"the street between the central park and the blocks east of it", {24, 0, -48}, true, NavMeshArea::Road},
        {"the pavement of the north-east block", {30.7f, 0, 33}, true, NavMeshArea::Walkable},
        {"the central park's grass", {-12, 0, -48}, true, NavMeshArea::Walkable},
        {"the start on the plaza", {6, 0, 14}, true, NavMeshArea::Walkable},
        {"inside a building", {-48, 0, 60}, false, NavMeshArea::Walkable},
        {"under the trial corner's 2 m box", {3, 0, 8}, false, NavMeshArea::Walkable},
        {"inside its climbing wall", {12, 0, -10}, false, NavMeshArea::Walkable},
        {"over the water beyond the barrier", {-68, 0, 24}, false, NavMeshArea::Walkable},
    };
    for (const Row& r : rows) {
        Vector3 hit;
        NavMeshArea area = NavMeshArea::Walkable;
        // The 0.25 m radius applies to both kinds of row: an unwalked place must have no mesh even
        // that close to it. The area means something only after a hit, hence the condition below.
        bool isWalked = mesh.SamplePosition(r.at, 0.25f, hit, kAllNavMeshAreas, &area);
        EXPECT_EQ(isWalked, r.isWalked) << r.where;
        if (isWalked && r.isWalked) {
            EXPECT_EQ(area, r.area) << r.where;
        }
    }
    // The ramp is walked up to the top of the trial corner's stunt jump.
    std::vector<Vector3> path;
    float length = 0;
    // The goal is 3.8 m up and 12 m further along z, so a Complete path proves that the slope
    // joins the ground mesh.
    EXPECT_EQ(mesh.CalculatePath({-12, 0, -18}, {-12, 3.8f, -6}, path, length), NavMeshPathStatus::Complete);

    // A second start of the same city loads the mesh from the cache.
    const int polygons = mesh.polygonCount();
    // Only the polygon count, copied out above, is compared, since this call takes away the engine
    // behind the first mesh.
    const NavMesh& again = Load();
    EXPECT_TRUE(world->lastBuild().isFromCache);
    EXPECT_EQ(again.polygonCount(), polygons);
}

TEST_F(GameSceneWalkways, EveryPatrolLoopIsWalkedOnFootAllRoundWithoutARoad) {
    const NavMesh& mesh = Load();
    const auto* routes = GameObject::Find("Routes")->GetComponent<CityRoutes>();
    ASSERT_EQ(routes->routeCount, static_cast<int>(GameObject::Find("Routes")->transform().childCount()) - 2)
        << "every loop placed (beside the roads' and crossings' objects)";
    for (Transform* loop : GameObject::Find("Routes")->transform().children()) {
        if (loop->childCount() != 4 || !loop->gameObject()->GetComponent<CityRoute>()) continue;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(loop->gameObject()->name + " from " + loop->GetChild(i)->gameObject()->name);
            // The remainder closes the loop: from corner 3 the next is (3 + 1) % 4 = 0.
            Vector3 from = loop->GetChild(i)->position(), to = loop->GetChild((i + 1) % 4)->position(), hit;
            ASSERT_TRUE(mesh.SamplePosition(from, 0.05f, hit, kOnFoot)) << "the corner is on foot's ground";
            std::vector<Vector3> path;
            float length = 0;
            ASSERT_EQ(mesh.CalculatePath(from, to, path, length, kOnFoot), NavMeshPathStatus::Complete);
            // Along the block's side (and over at most two crossings): never a detour round the blocks.
            EXPECT_LT(length, Vector3::Distance(from, to) + 12);
            for (size_t k = 1; k < path.size(); ++k)
                for (float f = 0.1f; f < 1; f += 0.1f) {
                    // Checks points about every tenth of the way between neighbouring path points,
                    // not just the corners of the path.
                    Vector3 p = Vector3::Lerp(path[k - 1], path[k], f);
                    ASSERT_TRUE(mesh.SamplePosition(p, 0.2f, hit, kOnFoot));
                    // Sampling accepts ground up to 0.2 m away, so this asks for it directly above
                    // or below: a hit 0.05 m to the side passes the line before and fails here.
                    // Height is left out of the comparison.
                    EXPECT_LT(Vector3::Distance({hit.x, 0, hit.z}, {p.x, 0, p.z}), 0.01f) << p.x << " " << p.z;
                }
        }
    }
}

}  // namespace
