// A police officer's life: the wait after it joins, the chase and the attacks of each type, stopping
// for the driven car, the dance, hits and deaths (each a crime), and its return to the pool.
#include "tests/population/PoliceFixture.h"

#include "platform/Time.h"
#include "population/PoliceStop.h"

using namespace sb;
using namespace sbtest;

namespace {

// Puts officers near a player standing at the origin, steps the game and checks what they do
// through their agent, the player's health and the wanted level's counts. The tests change the
// state the officers react to, such as isInCar, isArrested or the held item, directly on the
// shared controller and manager. Tests that loop over rows therefore undo those changes and send
// the officers back before the next row.
class PoliceOfficerTest : public PoliceTest {
protected:
    // The pool comes second because it loads its template through the engine that the base SetUp
    // has to have ready.
    void SetUp() override {
        PoliceTest::SetUp();
        Pool();
    }
    // Leaves height out: the player's transform stands 0.95 m up while an officer's is near the
    // ground.
    static float FlatDistance(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }
};

}  // namespace

TEST_F(PoliceOfficerTest, AJoiningOfficerStandsHalfASecondThenRuns) {
    PoliceBotController* officer = Officer({12, 0, 12});
    const Vector3 start = officer->transform().position();
    while (Time::GameTime() < 0.46) Frames(1);
    EXPECT_FALSE(officer->agent->enabled());
    EXPECT_EQ(officer->transform().position(), start);
    // The loop above ends at about 0.46 s, just short of the half second, and this step carries
    // the clock past it to about 0.52 s.
    Seconds(0.06f);
    EXPECT_TRUE(officer->agent->enabled());
    Seconds(1);
    EXPECT_GT(Vector3::Distance(officer->transform().position(), start), 2.5f) << "running at the player";
    EXPECT_EQ(officer->openNum, 2) << "the pool's enabling, then this one";
}

TEST_F(PoliceOfficerTest, ACopStrikesAtOnceThenEvery1_5sAndTheOthersOnlyStop) {
    struct Row {
        PoliceType type;
        float stopsWithin;  // metres from the player
        bool strikes;
    };
    for (const Row& r : {Row{PoliceType::Cop, 2, true}, Row{PoliceType::Pistol, 3, false}, Row{PoliceType::Automatic, 4, false}}) {
        SCOPED_TRACE(static_cast<int>(r.type));
        // An earlier row's blows must not count against this one, whose expectations start from
        // 100.
        health->RestoreHealth();
        std::vector<double> blows;
        const ListenerId listener = health->OnDamage.AddListener([&] { blows.push_back(Time::GameTime()); });
        PoliceBotController* officer = Officer({10, 0, 0}, r.type);
        Seconds(8);
        // The listener holds a reference to blows, which ends with this row, so it has to come off
        // first.
        health->OnDamage.RemoveListener(listener);
        const Vector3 at = officer->transform().position();
        // This distance includes height. For a cop, 2 m with 0.95 m of height is about 1.76 m
        // along the ground, so with the flat check below it has to stand between 1.4 and 1.76 m
        // away.
        EXPECT_LE(Vector3::Distance(at, player->transform().position()), r.stopsWithin);
        EXPECT_GT(FlatDistance(at, player->transform().position()), r.stopsWithin - 0.6f) << "it stopped at its distance";
        EXPECT_LT(officer->agent->velocity().Magnitude(), 0.1f);
        if (!r.strikes) {
            EXPECT_TRUE(blows.empty());
            EXPECT_EQ(health->Health(), 100);
        } else {
            // Three blows give two gaps to measure; with fewer the loop below would prove little
            // or nothing.
            ASSERT_GE(blows.size(), 3u);
            for (size_t i = 1; i < blows.size(); ++i) EXPECT_NEAR(blows[i] - blows[i - 1], 1.5, 0.05) << i;  // and a frame
            // A blow takes 10 health, so five of them would leave 50.
            EXPECT_EQ(health->Health(), 100 - 10 * static_cast<int>(blows.size()));
            // The first came as it arrived: within a frame or two of its coming within 2 m.
            EXPECT_LT(blows.front(), 0.5 + 10 / 5.5 + 0.6);
        }
        police->RemoveAllPolices();
    }
}

TEST_F(PoliceOfficerTest, NoOneAttacksADriverAndTheOfficersStop3mShort) {
    PoliceBotController* officer = Officer({10, 0, 0});
    Frames(1);
    controller->isInCar = true;
    Seconds(6);
    EXPECT_EQ(health->Health(), 100);
    EXPECT_FLOAT_EQ(officer->agent->stoppingDistance, PoliceBotController::kCarStoppingDistance);
    // The path still leads to the player, so an officer halted by its stopping distance has about
    // that much left to go.
    EXPECT_NEAR(officer->agent->remainingDistance(), 3, 0.3f);
    // Out of the car, the officer comes all the way again and strikes.
    controller->isInCar = false;
    Seconds(3);
    EXPECT_FLOAT_EQ(officer->agent->stoppingDistance, 0);
    EXPECT_LT(health->Health(), 100);
}

TEST_F(PoliceOfficerTest, HitsKillAnOfficerAndEachDeathIsACrime) {
    struct Row {
        const char* what;
        int held;  // the player's item index
        int hits;
        int health;
        bool isDead;
    };
    const Row rows[] = {
        {"three hits wound", 0, 3, 1, false},
        {"the fourth kills", 4, 4, 0, true},
        {"one sniper shot kills", 6, 1, 0, true},
        {"a dead officer takes no more", 6, 3, 0, true},
    };
    police->CheckWantedLevel(1);
    police->CheckWantedLevel(2);  // nine officers, kept clear of another star by the crimes below
    Frames(2);
    std::vector<PoliceBotController*> officers = Chasing();
    int deaths = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        // The last two rows share officer 2: the sniper shot kills it in row 2, and row 3 goes on
        // hitting the body.
        PoliceBotController* officer = officers[std::min<size_t>(i, 2)];
        const int crimes = police->deadCount;
        Hold(r.held);
        for (int h = 0; h < r.hits; ++h) HitBoxOf(*officer)->TakeDamage();
        EXPECT_EQ(officer->health, r.health);
        EXPECT_EQ(officer->isDead, r.isDead);
        // Being dead is not enough: in the last row the officer was dead already and deadCount
        // stays put, so no new death is counted. The total of 2 below covers the fourth hit and
        // the sniper shot.
        const bool died = r.isDead && police->deadCount > crimes;
        deaths += died ? 1 : 0;
        EXPECT_EQ(police->deadCount, crimes + (died ? 1 : 0));
    }
    Seconds(2);
    const PoliceBotController& dead = *officers[1];
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(dead.moneyPack->activeSelf()) << "its money where it died";
    EXPECT_FALSE(dead.agent->enabled());
    EXPECT_FALSE(dead.obstacle->enabled());
    EXPECT_FALSE(dead.rbs.front()->isKinematic) << "a ragdoll";
    EXPECT_TRUE(dead.gameObject()->activeInHierarchy()) << "lying where it fell until the chase ends";
    EXPECT_EQ(police->policeToRemove.size(), 2u);
    // Nine were sent and two died. Two crimes stay below the three that make a star, so no
    // reinforcements blur the count.
    EXPECT_EQ(police->polices.size(), 7u);
}

TEST_F(PoliceOfficerTest, KillingThreeOfficersOfTheFirstStarRaisesTheSecondAndSendsSix) {
    police->CheckWantedLevel(1);
    police->deadCount = police->starCount = 3;  // as the three killings before would have left them
    Frames(2);
    Hold(6);
    // Chasing returns its own list, so the loop is not disturbed when a death takes an officer out
    // of polices or the third one, raising deadCount from 3 to 6, sends six more. The newcomers
    // are not hit.
    for (PoliceBotController* officer : Chasing()) HitBoxOf(*officer)->TakeDamage();
    EXPECT_EQ(police->deadCount, 6);
    EXPECT_EQ(police->starCount, 2);
    EXPECT_EQ(hud->stars.back(), 2);
    EXPECT_EQ(police->polices.size(), 6u) << "six more running";
    EXPECT_EQ(police->policeToRemove.size(), 3u) << "and three lying dead";
}

TEST_F(PoliceOfficerTest, RunOverByTheDrivenCarAnOfficerDies) {
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPosition({3, 0.6f, 0});
    auto* body = car->AddComponent<Rigidbody>();
    body->isKinematic = true;
    PoliceBotController* officer = Officer({4, 0, 0});
    Frames(1);
    controller->currentCar = body;
    HitBoxOf(*officer)->CarDead(player);  // on foot: a car's hit trigger never calls it so, nothing
    EXPECT_FALSE(officer->isDead);
    // The call below repeats the one above with nothing but this flag changed, so being in the car
    // is what decides.
    controller->isInCar = true;
    HitBoxOf(*officer)->CarDead(player);
    EXPECT_TRUE(officer->isDead);
    EXPECT_EQ(police->deadCount, 1);
}

TEST_F(PoliceOfficerTest, TheDrivenCarInTheStopTriggerHaltsTheOfficerUntilItLeaves) {
    struct Row {
        const char* what;
        const char* tag;
        bool isInCar;
        bool halts;
    };
    const Row rows[] = {
        {"the driven car", "CurrentCar", true, true},
        {"a car nobody drives", "Car", true, false},
        {"the player's car, left parked", "CurrentCar", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PoliceBotController* officer = Officer({30, 0, 0});
        // Waits out the half second after joining, so that the officer is under way when its speed
        // is read.
        Seconds(0.6f);
        controller->isInCar = r.isInCar;
        GameObject* car = GameObject::Create("Car");
        car->layer = Layers::NameToLayer("Car");
        car->tag = r.tag;
        // Parked well away at first, so the car enters the stop trigger by the move below and not
        // by being created in it.
        car->transform().SetPosition({60, 0.7f, 0});
        car->AddComponent<Rigidbody>()->isKinematic = true;
        car->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.5f};
        Frames(2);
        const float speed = officer->agent->speed;
        // The box is 4.5 m long in z, so with its centre 2.5 m off, its near face is 0.25 m from
        // the officer's position.
        car->transform().SetPosition(officer->transform().position() + Vector3{0, 0.7f, 2.5f});
        Frames(3);
        EXPECT_EQ(officer->agent->speed, r.halts ? 0 : speed);
        car->transform().SetPosition({60, 0.7f, 0});
        Frames(3);
        // A halted officer goes on at the trigger's resumeSpeed and not at the speed it had
        // before; the others never changed theirs.
        EXPECT_EQ(officer->agent->speed, r.halts ? officer->GetComponentInChildren<PoliceStop>()->resumeSpeed : speed);
        Destroy(car);
        controller->isInCar = false;
        police->RemoveAllPolices();
    }
    EXPECT_EQ(PoliceStop{}.resumeSpeed, 1.5f) << "unless the template says otherwise";
}

TEST_F(PoliceOfficerTest, ADanceBombFreezesAnOfficerFor4_7sAndTheDanceEndsWithTheChase) {
    PoliceBotController* officer = Officer({12, 0, 0});
    Seconds(0.7f);
    HitBoxOf(*officer)->DanceAnimator();
    const double start = Time::GameTime();
    const Vector3 at = officer->transform().position();
    while (Time::GameTime() - start < 4.6) Frames(1);
    EXPECT_TRUE(officer->isDancing);
    EXPECT_LT(FlatDistance(officer->transform().position(), at), 0.3f) << "dancing where it was";
    // Goes from about 4.6 s to 4.8 s after the bomb, across the 4.7 s at which the dance ends.
    Seconds(0.2f);
    EXPECT_FALSE(officer->isDancing);
    Seconds(1);
    EXPECT_GT(FlatDistance(officer->transform().position(), at), 2) << "after the player again";

    // Sent back to the pool mid-dance, it comes out of it for the next chase.
    HitBoxOf(*officer)->DanceAnimator();
    Frames(1);
    police->Escaped();
    EXPECT_FALSE(officer->isDancing);
    police->CheckWantedLevel(1);
    // The pool hands out the same officer again, so the checks below are about the one that was
    // interrupted.
    EXPECT_EQ(Chasing().front(), officer);
    Seconds(3);
    // The parent marks where the officer was put down, and its own transform moves away from it as
    // it runs.
    EXPECT_GT(FlatDistance(officer->transform().position(), officer->transform().parent()->position()), 3);
}

TEST_F(PoliceOfficerTest, NoOfficerStrikesOnceTheChaseIsOverOrThePlayerArrested) {
    struct Row {
        const char* what;
        bool isEscaped, isArrested;
    };
    for (const Row& r : {Row{"the chase over, before they are taken away", true, false}, Row{"the player arrested", false, true}}) {
        SCOPED_TRACE(r.what);
        // Already in striking range: 1.5 m along the ground and 0.95 m of height make about 1.78
        // m, under a cop's 2 m. Distance therefore cannot be what holds back the blow.
        PoliceBotController* officer = Officer({1.5f, 0, 0});
        police->isEscaped = r.isEscaped;
        controller->isArrested = r.isArrested;
        // Longer than the half second's wait and a full 1.5 s between blows together, so a strike
        // would have had time to land.
        Seconds(3);
        EXPECT_EQ(health->Health(), 100);
        EXPECT_FALSE(officer->agent->hasPath()) << "not sent anywhere";
        // Both flags outlive the row, and a leftover one would keep the next officer from striking
        // for the wrong reason.
        police->isEscaped = controller->isArrested = false;
        police->RemoveAllPolices();
    }
}
