// A pedestrian's life: hits and deaths, the flight and its 70 s reset, dancing, the patrol, the 60 s
// revival with the money pack, and the deaths the quests hear of.
#include "tests/population/PopulationFixture.h"

#include "economy/MoneyPack.h"
#include "platform/Time.h"
#include "player/PlayerController.h"

using namespace sb;
using namespace sbtest;

namespace {

// Puts real pedestrians on the fixture's ground, hurts, runs over or sets them dancing through
// their hit boxes, and lets game time run to see what follows. Timed states are checked just
// before and just after their limit, which pins the 4.7, 60 and 70 second spans. Settings such as
// waypoints, animator controller and quest links are made before the first frames, and the fakes
// below stand in for the quests that listen for deaths. Crimes are counted across all pedestrians
// of a test.
class PedestrianTest : public PopulationTest {};

// Counts its calls, so a test can tell one reported death from two.
class FakeQuestKill : public Component, public IQuestKill {
public:
    int progress = 0;
    void QuestProgress() override { ++progress; }
};

// The flag can be set from outside, so a pedestrian can also begin with her quest already done.
class FakeLilly : public Component, public ILillyQuest {
public:
    bool isCompleted = false;
    bool IsCompleted() const override { return isCompleted; }
    void MarkCompleted() override { isCompleted = true; }
};

class FakeQuestChain : public Component, public IQuestChain {
public:
    int completions = 0;
    void CompleteCurrentQuest() override { ++completions; }
};

// Loads through the engine's own assets, for tests that need a pedestrian to move or react as its
// type does.
AnimatorController* Controller(Engine& engine, const char* path) {
    std::vector<LoadIssue> issues;
    return engine.assets().Load<AnimatorController>(path, issues);
}

}  // namespace

TEST_F(PedestrianTest, HitsTakeHealthUntilTheBodyFalls) {
    struct Row {
        const char* what;
        int held;        // the player's item index
        bool questSlap;
        int hits;
        int health;      // after the hits
        bool isDead;
        bool isMarked;   // isHit and the "Hit" reaction
    };
    // Far beyond what single points could use up, so the last row shows that the sniper rifle
    // takes all the health there is and not a fixed amount.
    constexpr int kQuestHealth = 10'000'000;
    const Row rows[] = {
        {"three ordinary hits wound", 0, false, 3, 1, false, true},
        {"the fourth ordinary hit kills", 4, false, 4, 0, true, true},
        {"one hit with the sniper rifle kills", 6, false, 1, 0, true, true},
        {"the slap quest's target ignores ordinary hits", 0, true, 5, kQuestHealth, false, false},
        {"but not the sniper rifle", 6, true, 1, 0, true, true},
    };
    float x = 0;
    for (const Row& r : rows) {
        // x moves on before it is used, so the pedestrians stand 3 m apart, at 3, 6, 9 and so on.
        EnemyControllerZelto* p = Pedestrian({x += 3, 0, 0});
        p->questSlap = r.questSlap;
        if (r.questSlap) p->health = kQuestHealth;
        Frames(2);
        Hold(r.held);
        for (int i = 0; i < r.hits; ++i) AHitBox(*p)->TakeDamage();
        Frames(1);
        EXPECT_EQ(p->health, r.health) << r.what;
        EXPECT_EQ(p->isDead, r.isDead) << r.what;
        EXPECT_EQ(p->isHit, r.isMarked) << r.what;
        // A pedestrian that ignored its hits has played no reaction, so its key is still empty.
        EXPECT_EQ(p->lastAnimationKey, r.isMarked ? "Hit" : "") << r.what;
    }
    // Three of the five rows end in death: the fourth ordinary hit and the two sniper shots.
    EXPECT_EQ(crimes->crimes, 3) << "every death is a crime";
}

TEST_F(PedestrianTest, ADeathCriesInTheRightVoiceAndDropsTheMoneyPackWhereItFell) {
    struct Row {
        const char* file;
        const Ref<AudioClip>& cry;
    };
    float x = 0;
    for (const Row& r : {Row{"templates/people/PedestrianMan.json", audio->deathSfx},
                         Row{"templates/people/PedestrianWoman.json", audio->deathSfxWoman}}) {
        EnemyControllerZelto* p = Pedestrian({x += 4, 0, 0}, AiType::Idle, 0, r.file);
        GameObject* player = Player({x, 0.95f, -6});  // the throw drifts towards the player
        Frames(2);
        GameObject* pack = p->moneyPack.Get();
        ASSERT_TRUE(pack && !pack->activeSelf()) << "hidden while alive";
        // Taken before the shot, as the mark that both the pack and the body are measured from.
        const Vector3 packAt = pack->transform().position();
        Hold(6);
        AHitBox(*p)->TakeDamage();
        // No frame has run since the hit, so the cry has to start within the call itself.
        EXPECT_TRUE(OneShotSounds(r.cry.Get())) << r.file;
        Seconds(2);
        EXPECT_TRUE(pack->activeSelf());
        EXPECT_EQ(pack->transform().parent(), nullptr) << "left in the world";
        EXPECT_LT(Vector3::Distance(pack->transform().position(), packAt), 0.01f) << "where the body fell, settled on the ground";
        EXPECT_GT(Vector3::Distance(p->rbs.front()->worldCenterOfMass(), packAt), 0.5f) << "while the body flew on";
        // Each row makes its own player, and the body is thrown towards the player, so this one
        // must not stay for the next.
        Destroy(player);
    }
}

TEST_F(PedestrianTest, AHitPedestrianRunsAlongItsFacingAndIsBackAtItsPlace70sLater) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::Idle, 90);  // facing +x
    Frames(2);
    AHitBox(*p)->TakeDamage();
    Seconds(3);
    const Vector3 at = p->transform().position();
    // At 1.5 m/s, three seconds give at most 4.5 m; the lower bound leaves time to get going.
    EXPECT_GT(at.x, 2.5f) << "ran ahead";
    EXPECT_LT(std::fabs(at.z), 0.2f) << "straight along its facing";
    EXPECT_FLOAT_EQ(p->agent->speed, EnemyControllerZelto::kFleeSpeed);
    EXPECT_NEAR(p->agent->velocity().Magnitude(), 1.5f, 0.1f);

    Seconds(66);  // 69 s of flight
    EXPECT_TRUE(p->isHit) << "still fleeing";
    EXPECT_GT(p->transform().position().x, 30.0f);
    // Brings the flight to 70.5 s, just past its 70 s limit.
    Seconds(1.5f);
    EXPECT_FALSE(p->isHit);
    EXPECT_EQ(p->resetTime, 0);
    EXPECT_EQ(p->health, EnemyControllerZelto::kHealth);
    EXPECT_LT(Vector3::Distance(p->transform().position(), p->startPos), 0.1f) << "back at its place";
    // It was placed facing 90 degrees but comes back unturned: the reset restores the place, not
    // the heading it was given.
    EXPECT_LT(Quaternion::Angle(p->transform().rotation(), Quaternion::identity()), 1.0f);
    EXPECT_FLOAT_EQ(p->agent->speed, EnemyControllerZelto::kWalkSpeed);
}

TEST_F(PedestrianTest, TheNpcTypeStaysWhereItIsWhenHit) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::NPC);
    p->animator->runtimeAnimatorController = Controller(*engine, "animation/PedestrianNpc.json");
    Frames(2);
    AHitBox(*p)->TakeDamage();
    Seconds(3);
    EXPECT_TRUE(p->isHit);
    EXPECT_EQ(p->lastAnimationKey, "Hit") << "it plays the hit reaction";
    // Being hit marks an NPC and plays the reaction, but starts neither the run nor the timer that
    // would end it.
    EXPECT_LT(Vector3::Distance(p->transform().position(), p->startPos), 0.05f);
    EXPECT_EQ(p->resetTime, 0) << "its flee timer never runs";
}

TEST_F(PedestrianTest, ADanceCalmsAFlightFor4_7sAndThePatrolGoesOn) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::Walk);
    p->animator->runtimeAnimatorController = Controller(*engine, "animation/PedestrianWalking.json");
    p->waypoints = {Waypoint({0, 0, -20}), Waypoint({0, 0, 20})};
    Frames(2);
    AHitBox(*p)->TakeDamage();
    Seconds(1);
    ASSERT_TRUE(p->isHit);

    AHitBox(*p)->DanceAnimator();
    const double danceStart = Time::GameTime();
    Frames(2);
    EXPECT_TRUE(p->isDancing);
    EXPECT_FALSE(p->isHit) << "dancing calms it";
    EXPECT_FALSE(p->agent->hasPath()) << "it holds still";
    EXPECT_EQ(p->lastAnimationKey, "DanceTrigger");
    Seconds(2);
    AHitBox(*p)->DanceAnimator();  // a dancer asked to dance again: nothing, the first dance's timer runs on
    while (Time::GameTime() - danceStart < 4.66) Frames(1);
    // The first dance is now at least 4.66 s old, and the next check comes 0.1 s later, so the end
    // is caught between the two. Had the second request at about 2 s restarted the timer, the
    // dance would last until about 6.7 s and that check would fail.
    EXPECT_TRUE(p->isDancing);
    Seconds(0.1f);
    EXPECT_FALSE(p->isDancing) << "over 4.7 s after it began";

    Seconds(1);
    EXPECT_FALSE(p->isHit);
    ASSERT_TRUE(p->agent->hasPath()) << "back on its patrol";
    // Compared with whichever waypoint is current, since the flight and the dance do not fix which
    // one that is.
    EXPECT_EQ(p->agent->destination(), p->waypoints[static_cast<size_t>(p->currentWaypoint)]->transform().position());
}

TEST_F(PedestrianTest, AWalkerVisitsItsWaypointsInOrderFromWaypointOne) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::Walk);
    p->animator->runtimeAnimatorController = Controller(*engine, "animation/PedestrianWalking.json");
    p->agent->speed = 4;  // a brisk walk, so the loop comes round soon
    p->waypoints = {Waypoint({0, 0, 0}), Waypoint({6, 0, 0}), Waypoint({6, 0, 6})};
    std::vector<int> visited;
    // Three legs of 6, 6 and about 8.5 m take some 5 s at 4 m/s. The frame limit ends the test if
    // the walker gets stuck.
    for (int i = 0; i < 1000 && visited.size() < 4; ++i) {
        Frames(1);
        // Notes the target only when it changes. It starts on waypoint 0, so the first one noted
        // is 1.
        if (visited.empty() || visited.back() != p->currentWaypoint) visited.push_back(p->currentWaypoint);
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(PedestrianTest, TheDeadComeBackAfter60sWholeAtTheirPlaceWithTheMoneyPackHidden) {
    EnemyControllerZelto* p = Pedestrian({2, 0, 3}, AiType::Idle, 40);
    auto* pack = p->moneyPack->GetComponent<MoneyPack>();
    pack->inLock = true;  // paid out, as if the player had picked it up last time
    // Read while the pack is still a child of the pedestrian; at death it is left in the world,
    // and its local position then means something else.
    const Vector3 packLocal = p->moneyPack->transform().localPosition();
    Frames(2);
    Transform& head = *p->rig->transform().Find("Spine/Chest/Neck/Head");
    // The pose before the fall, which the ragdoll then disturbs; the revival has to bring it back.
    const Vector3 headLocal = head.localPosition();
    Hold(6);
    AHitBox(*p)->TakeDamage();
    const double death = Time::GameTime();
    Seconds(5);
    ASSERT_LT(head.position().y, 0.6f) << "the body lies on the ground";
    while (Time::GameTime() - death < 59.9) Frames(1);
    EXPECT_TRUE(p->isDead);
    // From 59.9 s to just over 60 s after the death, across the moment of revival.
    Seconds(0.2f);

    EXPECT_FALSE(p->isDead);
    EXPECT_EQ(p->health, EnemyControllerZelto::kHealth);
    EXPECT_LT(Vector3::Distance(p->transform().position(), p->startPos), 0.05f);
    // Placed at 40 degrees, it revives unturned, as after a flight.
    EXPECT_LT(Quaternion::Angle(p->transform().rotation(), Quaternion::identity()), 0.5f);
    EXPECT_EQ(p->moneyPack->transform().parent(), &p->transform()) << "the pack is carried again";
    EXPECT_FALSE(p->moneyPack->activeSelf());
    EXPECT_LT(Vector3::Distance(p->moneyPack->transform().localPosition(), packLocal), 1e-4f);
    EXPECT_FALSE(pack->inLock) << "re-armed, so it pays again";
    // Kinematic bodies are no longer moved by physics, which leaves the animator to pose them
    // again.
    for (auto& b : p->rbs) EXPECT_TRUE(b->isKinematic) << b->gameObject()->name;
    EXPECT_TRUE(p->animator->enabled() && p->agent->enabled());
    EXPECT_FALSE(p->animator->GetBool("FakeHitRun"));
    EXPECT_LT(Vector3::Distance(head.localPosition(), headLocal), 1e-4f) << "the body is put together again";
    EXPECT_GT(head.position().y, 1.4f) << "standing";
}

TEST_F(PedestrianTest, KillQuestsCountDeathsByDamageNotByCarAndLillyDiesUnderACarOnce) {
    Player({0, 0.95f, -8})->AddComponent<PlayerController>();
    EnemyControllerZelto* shot = Pedestrian({-4, 0, 0});
    EnemyControllerZelto* runOver = Pedestrian({0, 0, 0});
    EnemyControllerZelto* lilly = Pedestrian({4, 0, 0});
    EnemyControllerZelto* lillyDone = Pedestrian({8, 0, 0});
    auto* quest = shot->gameObject()->AddComponent<FakeQuestKill>();
    // The same quest hears of both pedestrians, so a progress of 1 below shows that one of the two
    // deaths went unreported.
    shot->questKill = quest;
    runOver->questKill = quest;
    // The quest sits on a child object of this pedestrian, and that is what sets her apart from
    // the others here.
    auto* herQuest = GameObject::Create("QuestLilly", &lilly->transform())->AddComponent<FakeLilly>();
    GameObject::Create("QuestLilly", &lillyDone->transform())->AddComponent<FakeLilly>()->isCompleted = true;
    auto* chain = GameObject::Create("QuestManager")->AddComponent<FakeQuestChain>();
    PopulationHooks::questManager.Set(chain);
    // The player object serves as the car, since CarDead only needs an object to be hit by.
    GameObject* car = GameObject::FindWithTag("Player");
    Frames(2);

    Hold(6);
    AHitBox(*shot)->TakeDamage();
    AHitBox(*runOver)->CarDead(car);
    EXPECT_TRUE(shot->isDead && runOver->isDead);
    EXPECT_EQ(quest->progress, 1) << "only the death by damage counts";

    AHitBox(*lilly)->CarDead(car);
    EXPECT_TRUE(lilly->isDead);
    EXPECT_TRUE(herQuest->isCompleted);
    EXPECT_EQ(chain->completions, 1) << "running her over completes the current quest";
    AHitBox(*lillyDone)->CarDead(car);
    // A finished quest shields her from the car altogether: she stays alive, and the chain's count
    // stays at 1.
    EXPECT_FALSE(lillyDone->isDead) << "once her quest is done, cars pass through her";
    EXPECT_EQ(chain->completions, 1);
}
