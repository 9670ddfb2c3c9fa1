// The game scene's people, as a player meets them: sixty pedestrians of every kind on the pavements,
// walking their loops and standing about; one shot dead with the rifle (four shots) and one with the
// sniper rifle (one), lying where they fell and back on their feet at their start a minute later; a
// dance bomb thrown into a group; Big Dean greeting the player. Values are read from the scripts'
// inspections in the trace.
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "platform/Scenario.h"
#include "population/EnemyControllerZelto.h"
#include "shell/AudioManager.h"
#include "support/Opening.h"

using namespace sb;
using Json = nlohmann::json;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kSecond = 60;  // frames

struct Script {
    Json events = Json::array();
    void At(int frame, Json entry) {
        entry["frame"] = frame;
        events.push_back(std::move(entry));
    }
    void Key(int frame, const char* key) {
        At(frame, {{"keyDown", key}});
        At(frame + 1, {{"keyUp", key}});
    }
    void Click(int frame) {
        At(frame, {{"mouseDown", 0}});
        At(frame + 1, {{"mouseUp", 0}});
    }
    void Inspect(int frame, std::vector<std::string> fields) { At(frame, {{"inspect", fields}}); }
};

// The game scene run through its opening, with a script that plays from the moment the player has
// control (script frames count from then); then the player can be put somewhere else.
class SceneRun {
public:
    explicit SceneRun(const Script& script) {
        RegisterAllTypes();
        Log::SetQuiet(true);
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
        opening = sbtest::PlayOpening(*engine, kDt);
        std::string error;
        scenario = sbtest::InstallScenarioFromNow(*engine, {{"events", script.events}}, "people script", trace, error);
        EXPECT_TRUE(scenario) << error;
    }
    ~SceneRun() {
        if (scenario) scenario->Finish();
        engine.reset();
        Log::SetQuiet(false);
    }
    // The player standing at `feet` (on the ground), facing `target`.
    void StartAt(Vector3 feet, Vector3 target) {
        Vector3 to = target - feet;
        Quaternion facing = Quaternion::Euler(0, std::atan2(to.x, to.z) * kRad2Deg, 0);
        Vector3 centre = feet + Vector3{0, 0.95f, 0};
        GameObject* player = GameObject::FindWithTag("Player");
        player->transform().SetPosition(centre);
        player->transform().SetRotation(facing);
        for (const char* name : {"Eye", "CameraRig"}) {
            GameObject* g = GameObject::Find(name);
            g->transform().SetPosition(centre + Vector3{0, 0.8f, 0});
            g->transform().SetRotation(facing);
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // The inspected values by frame (of the script, counted from the end of the opening); log errors
    // fail the test.
    std::map<int, Json> Inspections() {
        std::map<int, Json> byFrame;
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);) {
            Json j = Json::parse(line);
            if (j.contains("inspect")) byFrame[j["frame"].get<int>() - opening] = j["inspect"];
            if (j.value("event", "") == "log" && j.value("level", "") == "error") ADD_FAILURE() << line;
        }
        EXPECT_EQ(scenario->errorCount(), 0);
        return byFrame;
    }

    int opening = 0;  // its frames
    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
};

std::vector<EnemyControllerZelto*> People() {
    std::vector<EnemyControllerZelto*> out;
    for (Transform* t : GameObject::Find("People")->transform().children())
        if (auto* p = t->gameObject()->GetComponent<EnemyControllerZelto>()) out.push_back(p);
    return out;
}

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
Vector3 JsonVector(const Json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }

// Where the player stands to shoot `target`: `distance` from it on the side away from `partner`
// (who stands beside it), so that nothing else is in the line of fire.
Vector3 ShootingSpot(const std::string& target, const std::string& partner, float distance) {
    Vector3 t = Flat(GameObject::Find("People/" + target)->transform().position());
    Vector3 p = Flat(GameObject::Find("People/" + partner)->transform().position());
    return t + (t - p).Normalized() * distance;
}

// Where the player's first runs go: the house where the game opens and the street south of it, the
// plaza of the trial corner, the cross street west of x = 30. No one may stand or walk there.
bool IsInThePlayersWay(Vector3 p) {
    bool plaza = std::fabs(p.x) < 18 && std::fabs(p.z) < 18;
    bool northOfStart = p.x > -6 && p.x < 12 && p.z > 18 && p.z < 44;
    bool crossStreetWest = p.x < 30 && std::fabs(p.z - 24) < 6.5f;
    return plaza || northOfStart || crossStreetWest;
}

}  // namespace

TEST(GameScenePeople, SixtyPeopleOfEveryKindKeepToTheFootwaysAndWalkTheirLoops) {
    SceneRun run(Script{});
    run.Frames(1);
    std::vector<EnemyControllerZelto*> people = People();
    ASSERT_EQ(people.size(), 60u);
    std::map<AiType, int> byType;
    int women = 0;
    std::vector<Vector3> starts;
    for (EnemyControllerZelto* p : people) {
        ++byType[p->aiType];
        women += p->isWoman ? 1 : 0;
        starts.push_back(p->transform().position());
        const auto* agent = p->agent.Get();
        ASSERT_TRUE(agent && agent->isOnNavMesh()) << p->gameObject()->name;
        EXPECT_FALSE(IsInThePlayersWay(starts.back())) << p->gameObject()->name;
        bool isWalker = p->aiType == AiType::Walk || p->aiType == AiType::Attack;
        EXPECT_EQ(p->waypoints.size(), isWalker ? 4u : 0u) << p->gameObject()->name;
    }
    for (AiType type : {AiType::Idle, AiType::Walk, AiType::Attack, AiType::NPC}) EXPECT_GE(byType[type], 5) << static_cast<int>(type);
    EXPECT_GE(women, 20);
    EXPECT_LE(women, 40);

    // Forty seconds of the city: walkers on their way, never on a road off its crossings nor in the
    // player's way, and the others where they stood.
    const NavMesh& mesh = *NavigationWorld::Current()->navMesh();
    std::set<std::string> onRoad, inTheWay;
    for (int frame = 0; frame < 40 * kSecond; ++frame) {
        run.Frames(1);
        if (frame % 10) continue;
        for (EnemyControllerZelto* p : people) {
            Vector3 at = p->transform().position(), hit;
            NavMeshArea area = NavMeshArea::Walkable;
            if (mesh.SamplePosition(at, 0.1f, hit, kAllNavMeshAreas, &area) && area == NavMeshArea::Road &&
                !mesh.SamplePosition(at, 0.1f, hit, ~NavMeshAreaBit(NavMeshArea::Road)))
                onRoad.insert(p->gameObject()->name);
            if (IsInThePlayersWay(at)) inTheWay.insert(p->gameObject()->name);
        }
    }
    EXPECT_TRUE(onRoad.empty()) << *onRoad.begin();
    EXPECT_TRUE(inTheWay.empty()) << *inTheWay.begin();
    for (size_t i = 0; i < people.size(); ++i) {
        const EnemyControllerZelto& p = *people[i];
        float moved = Vector3::Distance(Flat(p.transform().position()), Flat(starts[i]));
        if (p.aiType == AiType::Walk || p.aiType == AiType::Attack) {
            // 0.5 m/s, less a turn at a corner and the way round others: a walk, not a stand.
            EXPECT_GT(moved, 12) << p.gameObject()->name;
            EXPECT_FALSE(p.isHit || p.isDead) << p.gameObject()->name;
        } else {
            EXPECT_LT(moved, 1) << p.gameObject()->name;
        }
    }
}

// A pedestrian shot dead, then back. `shots` clicks of the held `gun` at one who stands its ground
// (an NPC), from 6 m, the view lowered to its chest.
struct ShotDead {
    const char* gun;
    const char* key;
    int shots;
    const char* target;
    const char* partner;
};

void PrintTo(const ShotDead& c, std::ostream* os) { *os << c.gun; }

class GameScenePeopleShot : public ::testing::TestWithParam<ShotDead> {};

TEST_P(GameScenePeopleShot, DiesFallsAsARagdollWhereItStoodAndRevivesAtItsStartAMinuteLater) {
    const ShotDead& c = GetParam();
    SCOPED_TRACE(c.gun);
    const std::string who = std::string("People/") + c.target;
    const std::string fields[] = {who + ".EnemyControllerZelto.isDead", who + ".EnemyControllerZelto.health",
                                  who + ".position", who + "/Hips.position", who + "/Hips/Spine/Chest/Neck/Head.position"};
    const std::vector<std::string> all(std::begin(fields), std::end(fields));
    Script s;
    s.Key(10, c.key);
    s.At(20, {{"mouseMove", {0, -62}}});  // 4.3 degrees down at 0.07 a pixel: the chest from 6 m
    const int firstShot = 60, gap = 20;
    for (int i = 0; i < c.shots; ++i) {
        s.Inspect(firstShot + i * gap - 1, all);
        s.Click(firstShot + i * gap);
    }
    const int lastShot = firstShot + (c.shots - 1) * gap;
    s.Inspect(lastShot + 2, all);
    s.Inspect(lastShot + 3 * kSecond, all);    // fallen
    s.Inspect(lastShot + 59 * kSecond, all);   // still down a second before the minute
    s.Inspect(lastShot + 61 * kSecond, all);   // and up a second after it
    SceneRun run(s);
    const Vector3 start = GameObject::Find(who)->transform().position();
    run.StartAt(ShootingSpot(c.target, c.partner, 6), start);
    run.Frames(lastShot + 61 * kSecond);
    auto at = run.Inspections();

    for (int i = 0; i < c.shots; ++i) {
        const Json& before = at[firstShot + i * gap - 1];
        EXPECT_EQ(before[fields[0]], false) << "alive before shot " << i + 1;
        EXPECT_EQ(before[fields[1]], 4 - i) << "a point a shot";
    }
    const Json& shot = at[lastShot + 2];
    EXPECT_EQ(shot[fields[0]], true) << "dead of the last shot";
    EXPECT_EQ(shot[fields[1]], 0);

    const Json& fallen = at[lastShot + 3 * kSecond];
    EXPECT_EQ(fallen[fields[0]], true);
    const Vector3 hips = JsonVector(fallen[fields[3]]), head = JsonVector(fallen[fields[4]]);
    EXPECT_LT(head.y, 0.6f) << "lying on the ground, not standing (the head is 1.6 m up when standing)";
    EXPECT_LT(hips.y, 0.5f);
    EXPECT_LT(Vector3::Distance(Flat(hips), Flat(start)), 4) << "near where it stood";

    EXPECT_EQ(at[lastShot + 59 * kSecond][fields[0]], true) << "dead for a minute";
    const Json& revived = at[lastShot + 61 * kSecond];
    EXPECT_EQ(revived[fields[0]], false);
    EXPECT_EQ(revived[fields[1]], 4);
    EXPECT_LT(Vector3::Distance(JsonVector(revived[fields[2]]), start), 0.05f) << "back at its start";
    EXPECT_GT(JsonVector(revived[fields[4]]).y, 1.4f) << "on its feet";
}

INSTANTIATE_TEST_SUITE_P(Guns, GameScenePeopleShot,
                         ::testing::Values(ShotDead{"rifle", "Alpha3", 4, "PlazaPair1", "PlazaPair2"},
                                           ShotDead{"sniper rifle", "Alpha5", 1, "WestPair2", "WestPair1"}),
                         [](const ::testing::TestParamInfo<ShotDead>& row) { return std::string(row.param.key); });

TEST(GameScenePeople, ADanceBombThrownIntoAGroupSetsThemAllDancingForAWhile) {
    // The group of four in the middle of the central park, 9 m ahead; a bomb flies about 10 m and its
    // dance floor grows to 5 m round where it bursts.
    const std::vector<std::string> group = {"ParkGroup1", "ParkGroup2", "ParkGroup3", "ParkGroup4"};
    std::vector<std::string> dancing;
    for (const std::string& name : group) dancing.push_back("People/" + name + ".EnemyControllerZelto.isDancing");
    Script s;
    s.Key(10, "Alpha2");
    const int thrown = 60;
    s.Click(thrown);
    s.Inspect(thrown - 1, dancing);
    s.Inspect(thrown + 4 * kSecond, dancing);
    s.Inspect(thrown + 12 * kSecond, dancing);
    SceneRun run(s);
    const Vector3 centre{0, 0, -48};
    std::vector<Vector3> places;
    for (const std::string& name : group) places.push_back(GameObject::Find("People/" + name)->transform().position());
    run.StartAt(centre + Vector3{0, 0, 9}, centre);
    run.Frames(thrown + 12 * kSecond);
    auto at = run.Inspections();
    for (size_t i = 0; i < group.size(); ++i) {
        SCOPED_TRACE(group[i]);
        EXPECT_EQ(at[thrown - 1][dancing[i]], false);
        EXPECT_EQ(at[thrown + 4 * kSecond][dancing[i]], true) << "dancing once the floor reached them";
        EXPECT_EQ(at[thrown + 12 * kSecond][dancing[i]], false) << "4.7 s of it";
        EXPECT_LT(Vector3::Distance(GameObject::Find("People/" + group[i])->transform().position(), places[i]), 0.5f)
            << "danced where they stood";
    }
}

TEST(GameScenePeople, BigDeanGreetsThePlayerWhoWalksUpAndTurnsBackAfterwards) {
    Script s;
    s.At(30, {{"keyDown", "W"}});  // from 8 m out, walking: into his 3.6 m trigger after about 1.5 s
    s.At(130, {{"keyUp", "W"}});
    s.At(150, {{"keyDown", "S"}});  // and back out
    s.At(260, {{"keyUp", "S"}});
    for (int frame : {29, 200, 400}) s.Inspect(frame, {"BigDean.rotation"});
    SceneRun run(s);
    const Vector3 dean = GameObject::Find("BigDean")->transform().position();
    // North of him, a little to his right (his left as he faces north), so he has to turn.
    const Vector3 from = dean + Vector3{-3, 0, 8};
    run.StartAt(from, dean + Vector3{-1.5f, 0, 0});
    // His lines, as they sound: a one-shot source playing one of the boss's clips.
    const AudioManager& audio = *AudioManager::I;
    int framesTalking = 0;
    for (int frame = 0; frame < 400; ++frame) {
        run.Frames(1);
        bool isTalking = false;
        for (const auto& g : run.engine->objects()) {
            AudioSource* source = g->GetComponent<AudioSource>();
            if (!source || !source->isPlaying()) continue;
            for (const auto& clip : audio.bigDeanEntrance) {
                isTalking |= clip.Get() == source->clip.Get() && source->mainVoice().isActive;
                for (const auto& voice : source->oneShots()) isTalking |= voice.isActive && voice.clip.Get() == clip.Get();
            }
        }
        framesTalking += isTalking ? 1 : 0;
    }
    auto at = run.Inspections();
    auto yaw = [&](int frame) {
        Quaternion q = Quaternion::Euler(JsonVector(at[frame]["BigDean.rotation"]));
        Vector3 f = q * Vector3::forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    };
    EXPECT_NEAR(yaw(29), 0, 1) << "facing north, up the plaza";
    EXPECT_LT(yaw(200), -10) << "turned towards the player, who came to his west";
    EXPECT_NEAR(yaw(400), 0, 1) << "and back, 2 s after the greeting";
    EXPECT_GT(framesTalking, 0) << "a voice line";
}
