// The tests' own yard scene (tests/population/assets/scenes/PeopleYard.json, also the one to look at
// under Xvfb): a crowd of eight built from the shipped templates, and a victim that the K key slaps
// through the scene's button. Played as the game plays it.
#include <unistd.h>

#include <filesystem>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Presentation.h"
#include "population/EnemyControllerZelto.h"

using namespace sb;
namespace fs = std::filesystem;

namespace {

// Runs a headless engine over a temporary assets folder made of symlinks and plays the yard scene
// in fixed ticks of 0.02 s. SetUp fills the folder before it makes the engine that reads from it,
// and TearDown drops the engine before the folder goes. The test strikes the victim through queued
// key events, then reads the outcome from the scene's objects.
class PeopleYardTest : public ::testing::Test {
protected:
    // An assets folder of the shipped templates, clips and project settings beside the yard scene.
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/sb-people-yard-XXXXXX";
        dir = mkdtemp(pattern);
        const fs::path shipped = fs::path(SB_SOURCE_DIR) / "assets";
        for (const char* name : {"templates", "animation"}) fs::create_directory_symlink(shipped / name, dir / name);
        fs::create_symlink(shipped / "project.json", dir / "project.json");
        fs::create_directory_symlink(fs::path(SB_SOURCE_DIR) / "tests/population/assets/scenes", dir / "scenes");
        RegisterAllTypes();
        Log::SetQuiet(true);
        engine = std::make_unique<Engine>(EngineSettings{dir.string(), 1});
        InstallPlatformModules(*engine, {.headless = true});
        if (auto* navigation = engine->FindModule<NavigationWorld>()) navigation->cacheDir = "";
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(engine->LoadSceneNow("PeopleYard").empty());
    }
    void TearDown() override {
        engine.reset();
        Log::SetQuiet(false);
        // Removes the symlinks themselves without following them, so the shipped assets stay.
        fs::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(0.02f);
    }
    // The key is down for one tick and up for nine, so a press takes 0.2 s and the next one is a
    // fresh press.
    void PressK() {
        auto* input = engine->FindModule<InputSystem>();
        input->QueueKey(KeyCode::K, true);
        Frames(1);
        input->QueueKey(KeyCode::K, false);
        Frames(9);
    }

    fs::path dir;
    std::unique_ptr<Engine> engine;
};

}  // namespace

TEST_F(PeopleYardTest, FourSlapsLayTheVictimOnTheGroundAndTheCrowdIsDressedApart) {
    Frames(10);
    auto* victim = GameObject::Find("Victim")->GetComponent<EnemyControllerZelto>();
    GameObject* pack = victim->moneyPack.Get();
    const Vector3 stood = victim->rbs.front()->worldCenterOfMass();
    for (int slap = 1; slap <= 3; ++slap) {
        PressK();
        EXPECT_EQ(victim->health, 4 - slap);
    }
    PressK();
    ASSERT_TRUE(victim->isDead);
    Frames(200);
    const Vector3 lies = victim->rbs.front()->worldCenterOfMass();
    EXPECT_LT(lies.y, 0.4f);
    // Height is zeroed on both sides, so the drop to the ground does not count as distance thrown.
    EXPECT_GT(Vector3::Distance({lies.x, 0, lies.z}, {stood.x, 0, stood.z}), 0.5f);
    EXPECT_LT(Vector3::Distance({lies.x, 0, lies.z}, {stood.x, 0, stood.z}), 4.0f);
    EXPECT_TRUE(pack->activeSelf() && pack->transform().parent() == nullptr) << "the pack lies in the yard";

    // Equal colours collapse in the set: eight shirts may repeat a colour at most twice and still
    // leave six.
    std::set<std::tuple<float, float, float>> shirts;
    for (int i = 1; i <= 8; ++i) {
        const GameObject* shirt = GameObject::Find("Pedestrian" + std::to_string(i) + "/Hips/Spine/Chest/ShirtChest");
        const Color c = shirt->GetComponent<MeshRenderer>()->color;
        shirts.insert({c.r, c.g, c.b});
    }
    EXPECT_GE(shirts.size(), 6u) << "eight people in hardly two alike shirts";
}
