// A crime in the game scene from the trigger to its end, played from the scripts in tests/scripts as
// `streetbound --headless --scene GameScene --script ...` plays them: the rifle kills three of the
// central park's people, the first star sends three officers, who run at the player along the
// navigation mesh. In one run the player stands and is struck down and arrested, respawns at the
// police station and walks out; in the other the player runs to a parked car and drives off until
// the chase ends. Values come from the scripts' inspections in the trace. A script starts where the
// game puts the player, so the test first puts the player where its script begins.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"
#include "platform/Physics.h"
#include "platform/Scenario.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "player/CameraLook.h"
#include "player/PlayerController.h"
#include "player/PlayerRespawn.h"
#include "population/PoliceBotController.h"
#include "population/PoliceBotPool.h"
#include "population/PoliceManager.h"

using namespace sb;
using Json = nlohmann::json;

namespace {

constexpr float kDt = 1.0f / 60.0f;
// The game may open with the player's body standing up at the house, 4.15 s without control; the
// scripts act only from this frame on, and the test puts the player where its script begins.
constexpr int kSetUpFrame = 280;

Vector3 JsonVector(const Json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }
Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

class ChaseRun {
public:
    explicit ChaseRun(const std::string& scriptName) {
        RegisterAllTypes();
        Log::SetQuiet(true);
        std::ifstream file(SB_SOURCE_DIR "/tests/scripts/" + scriptName);
        const Json script = Json::parse(file);
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        std::string error;
        scenario = InstallScenario(*engine, script, scriptName, trace, error);
        EXPECT_TRUE(scenario) << error;
        EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
        player = GameObject::FindWithTag("Player");
        controller = player->GetComponent<PlayerController>();
    }
    ~ChaseRun() {
        if (scenario) scenario->Finish();
        engine.reset();
        Log::SetQuiet(false);
    }
    bool InControl() const {
        const auto* look = GameObject::Find("CameraRig/Headbob/Main Camera")->GetComponent<CameraLook>();
        return player->GetComponent<CharacterController>()->enabled() && look->enabled() && !player->GetComponent<PlayerRespawn>()->isInCutscene;
    }
    // Through the opening (if the game plays it) to the set-up frame; then the player stands at
    // `feet` facing `yaw` degrees.
    void StartAt(Vector3 feet, float yaw) {
        Frames(kSetUpFrame);
        EXPECT_TRUE(InControl());
        const Vector3 centre = feet + Vector3{0, 0.95f, 0};
        player->transform().SetPositionAndRotation(centre, Quaternion::Euler(0, yaw, 0));
        for (const char* name : {"Eye", "CameraRig"})
            GameObject::Find(name)->transform().SetPositionAndRotation(centre + Vector3{0, 0.8f, 0}, Quaternion::Euler(0, yaw, 0));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    void ToTheEnd() { Frames(static_cast<int>(scenario->lastFrame() - Time::FrameCount())); }
    // The inspected values by frame; log errors and the script's own problems fail the test.
    std::map<int, Json> Inspections() {
        std::map<int, Json> byFrame;
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);) {
            Json j = Json::parse(line);
            if (j.contains("inspect")) byFrame[j["frame"].get<int>()] = j["inspect"];
            if (j.value("event", "") == "log" && j.value("level", "") == "error") ADD_FAILURE() << line;
        }
        EXPECT_EQ(scenario->errorCount(), 0);
        return byFrame;
    }

    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
};

// One inspection of the trace, read by the names the scripts use.
struct Sample {
    int frame;
    const Json& j;
    const Json& At(const std::string& field) const { return j.at(field); }
    int Int(const std::string& field) const { return At(field).get<int>(); }
    float Float(const std::string& field) const { return At(field).get<float>(); }
    bool Bool(const std::string& field) const { return At(field).get<bool>(); }
    int deadCount() const { return Int("PoliceManager.PoliceManager.deadCount"); }
    int starCount() const { return Int("PoliceManager.PoliceManager.starCount"); }
    bool isWanted() const { return Bool("PoliceManager.PoliceManager.isWanted"); }
    size_t officers() const { return At("PoliceManager.PoliceManager.polices").size(); }
    float nearest() const { return Float("PoliceManager.PoliceManager.nearestPathDistance"); }
    float arrestTimer() const { return Float("HUD/Wanted/Arresting/Timer.value"); }
    float escapeTimer() const { return Float("HUD/Wanted/Escaping/Timer.value"); }
};

// The HUD's first star.
bool StarLit() { return GameObject::Find("HUD/Wanted/Stars/Star1/Lit")->GetComponent<Image>()->enabled(); }

std::vector<Sample> Samples(const std::map<int, Json>& at) {
    std::vector<Sample> out;
    for (const auto& [frame, j] : at) out.push_back({frame, j});
    return out;
}

}  // namespace

TEST(GameSceneChase, ShotsRaiseAStarTheOfficersRunDownStrikeAndArrestThePlayerWhoWalksOutOfTheStation) {
    ChaseRun run("GameSceneChaseArrest.json");
    run.StartAt({8, 0, -48}, -90);
    run.ToTheEnd();
    const auto inspections = run.Inspections();
    const auto samples = Samples(inspections);
    ASSERT_FALSE(samples.empty());

    // Three killings, the third one the first star; no officer before it.
    const auto star = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.starCount() == 1; });
    ASSERT_NE(star, samples.end()) << "three shot dead";
    for (auto s = samples.begin(); s != star; ++s) {
        EXPECT_LT(s->deadCount(), 3);
        EXPECT_FALSE(s->isWanted());
        EXPECT_EQ(s->officers(), 0u);
    }
    EXPECT_EQ(std::prev(star)->deadCount(), 2) << "the deaths one by one";
    EXPECT_EQ(star->deadCount(), 3);
    EXPECT_TRUE(star->isWanted());
    EXPECT_EQ(star->officers(), 3u);

    // The officers come at the player along the mesh and strike (10 a blow) until the player falls.
    const auto death = std::find_if(star, samples.end(), [](const Sample& s) { return s.Int("Player.HealthManager._health") == 0; });
    ASSERT_NE(death, samples.end()) << "struck down";
    float farthest = 0, nearest = 1e9f, arrestTimer = 0;
    int health = 100;
    for (auto s = star; s != death; ++s) {
        EXPECT_EQ(s->officers(), 3u);
        if (s->nearest() >= 0) {
            farthest = std::max(farthest, s->nearest());
            nearest = std::min(nearest, s->nearest());
        }
        const int h = s->Int("Player.HealthManager._health");
        EXPECT_LE(h, health);
        EXPECT_EQ(h % PoliceBotController::kCopDamage, 0);
        health = h;
        if (s->nearest() >= 0 && s->nearest() < PoliceManager::kArrestDistanceOnFoot) {
            EXPECT_GE(s->arrestTimer(), arrestTimer) << "the arrest timer runs while they are close";
            arrestTimer = s->arrestTimer();
        }
    }
    EXPECT_GT(farthest, 10) << "they joined some way off";
    EXPECT_LT(nearest, PoliceBotController::kSlotRange) << "and reached the player";
    EXPECT_GT(arrestTimer, 1);
    EXPECT_LT(health, 100);
    const int money = std::prev(death)->Int("SceneServices.MoneyManager.totalMoney");
    EXPECT_EQ(money, 20) << "the money one of them dropped, walked over";

    // The arrest: every officer back in the pool, the stars gone, the death screen up.
    EXPECT_TRUE(death->Bool("Player.PlayerController.isArrested"));
    EXPECT_TRUE(death->Bool("HUD/DeathScreen/Screen.activeSelf"));
    EXPECT_FALSE(death->isWanted());
    EXPECT_EQ(death->deadCount(), 0);
    EXPECT_EQ(death->officers(), 0u);
    for (const Ref<PoliceBotController>& officer : PoliceBotPool::Instance->pool) EXPECT_FALSE(officer->gameObject()->activeSelf());

    // The respawn button: the walk-out at the station, then control back at its door.
    const Sample& end = samples.back();
    EXPECT_EQ(end.Int("Player.HealthManager._health"), 100);
    EXPECT_FALSE(end.Bool("Player.PlayerController.isArrested"));
    EXPECT_FALSE(end.Bool("HUD/DeathScreen/Screen.activeSelf"));
    EXPECT_FALSE(end.isWanted());
    EXPECT_EQ(end.officers(), 0u);
    const Vector3 station = GameObject::Find("Places/PoliceStation/RespawnPoint")->transform().position();
    EXPECT_LT(Vector3::Distance(JsonVector(end.At("Player.position")), station), 0.3f);
    EXPECT_TRUE(run.InControl());
    EXPECT_EQ(end.Int("SceneServices.MoneyManager.totalMoney"), money) << "the money is kept";
    EXPECT_FALSE(StarLit());
}

TEST(GameSceneChase, AGetawayByCarHaltsTheOfficersAtTheCarAndOutrunsThemUntilTheEscapeTimerRunsOut) {
    ChaseRun run("GameSceneChaseGetaway.json");
    run.StartAt({8, 0, -48}, -90);
    run.ToTheEnd();
    const auto inspections = run.Inspections();
    const auto samples = Samples(inspections);
    ASSERT_FALSE(samples.empty());
    auto field = [](const Sample& s, const std::string& name) -> const Json& {
        // The player is a child of the car while driving it.
        const Json& onFoot = s.At("Player." + name);
        return onFoot.is_null() ? s.At("ParkedCars/Parked12/Player." + name) : onFoot;
    };

    const auto star = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.starCount() == 1; });
    ASSERT_NE(star, samples.end());
    EXPECT_EQ(star->officers(), 3u);
    const auto inCar = std::find_if(star, samples.end(), [&](const Sample& s) { return field(s, "PlayerController.isInCar").get<bool>(); });
    ASSERT_NE(inCar, samples.end()) << "into the parked car";
    EXPECT_TRUE(inCar->isWanted()) << "with the police on the player's heels";

    // The officers come up to the car and halt there; once it drives off they run after it.
    bool isHalted = false, isRunningAgain = false;
    for (auto s = inCar; s != samples.end() && s->isWanted(); ++s)
        for (int i = 1; i <= 3; ++i) {
            const float speed = s->Float("PoliceBotPool/Officer" + std::to_string(i) + "/Police.NavMeshAgent.speed");
            isHalted |= speed == 0;
            isRunningAgain |= isHalted && speed > 0;
        }
    EXPECT_TRUE(isHalted) << "the car in an officer's stop trigger";
    EXPECT_TRUE(isRunningAgain);

    // Far from them the escape timer runs down, and at 0 the chase is over.
    const auto escaped = std::find_if(inCar, samples.end(), [](const Sample& s) { return !s.isWanted(); });
    ASSERT_NE(escaped, samples.end()) << "got away";
    const Sample& last = *std::prev(escaped);
    EXPECT_GT(last.nearest(), PoliceManager::I->escapeDistanceThreshold);
    EXPECT_LT(last.nearest(), PoliceManager::kLostDistance) << "the timer, not the 175 m, ended it";
    EXPECT_LT(last.escapeTimer(), 2);
    float farthest = 0;
    for (auto s = inCar; s != escaped; ++s) farthest = std::max(farthest, s->nearest());
    EXPECT_GT(farthest, 100) << "well away";
    EXPECT_EQ(escaped->officers(), 0u);
    EXPECT_EQ(escaped->deadCount(), 0);
    EXPECT_GT(field(*escaped, "HealthManager._health").get<int>(), 0);
    EXPECT_TRUE(field(*escaped, "PlayerController.isInCar").get<bool>()) << "still at the wheel";
    const Vector3 car = JsonVector(escaped->At("ParkedCars/Parked12.position"));
    EXPECT_GT(Vector3::Distance(Flat(car), Vector3{19.1f, 0, -100}), 80) << "driven across the city";
    for (const Ref<PoliceBotController>& officer : PoliceBotPool::Instance->pool) EXPECT_FALSE(officer->gameObject()->activeSelf());
    EXPECT_FALSE(StarLit());
}
