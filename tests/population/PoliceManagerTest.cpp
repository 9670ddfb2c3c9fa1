// The wanted level: crimes, stars and the officers each star sends; where officers join a chase; the
// arrest and escape distances the nearest officer's path decides; the end of a chase by escape and
// by arrest, which every death of the player is; and the pool that the chases draw on.
#include "tests/population/PoliceFixture.h"

#include "platform/Time.h"

using namespace sb;
using namespace sbtest;

namespace {

class PoliceManagerTest : public PoliceTest {
protected:
    int AlertsSounding() const {
        int n = 0;
        for (const auto& g : engine->objects())
            if (const AudioSource* s = g->GetComponent<AudioSource>(); s && s->clip.Get() == audio->policeSfx.Get()) ++n;
        return n;
    }
};

}  // namespace

TEST_F(PoliceManagerTest, EveryThirdCrimeRaisesAStarAndSendsTheTablesOfficers) {
    Pool();
    struct Row {
        int crimes;      // in all, so far
        int stars;       // the last the HUD was told
        int officers;    // sent in all
        int alerts;      // police alerts played
    };
    const Row rows[] = {
        {2, -1, 0, 0},   // two deaths: nothing yet
        {3, 1, 3, 1},
        {6, 2, 9, 2},
        {9, 3, 18, 3},
        {12, 4, 26, 4},  // star 4 sends 8, not 12
        {15, 5, 34, 5},
        {18, 5, 34, 5},  // a sixth star sends none and leaves the HUD at five
        {20, 5, 34, 5},
    };
    int alerts = 0;
    audio->policeSfx = Clip();
    for (const Row& r : rows) {
        while (police->deadCount < r.crimes) {
            const int before = AlertsSounding();
            police->IncreaseCrime();
            alerts += AlertsSounding() - before;
            Frames(1);
        }
        SCOPED_TRACE(r.crimes);
        EXPECT_EQ(police->starCount, r.crimes / 3);
        EXPECT_EQ(hud->stars.empty() ? -1 : hud->stars.back(), r.stars);
        EXPECT_EQ(static_cast<int>(police->polices.size()), r.officers);
        EXPECT_EQ(alerts, r.alerts);
        EXPECT_EQ(police->isWanted, r.crimes >= 3);
    }
    EXPECT_EQ(pool->pool.size(), 34u) << "the pool of ten grew to the 34 a whole chase holds";
}

TEST_F(PoliceManagerTest, OfficersJoinOnTheDiagonalToThePlayersSideOnWalkableGround) {
    Pool();
    // A building 4 m square across the diagonal 9 to 13 m out: spots inside it are moved out to its
    // walls, the others are kept.
    GameObject* block = GameObject::Create("Block");
    block->layer = Layers::NameToLayer("Building");
    block->transform().SetPosition({11, 5, 11});
    block->AddComponent<BoxCollider>()->size = {4, 10, 4};
    auto* surface = block->AddComponent<NavMeshSurface>();
    surface->isWalkable = false;
    surface->isSolid = true;
    Frames(2);
    police->CheckWantedLevel(1);
    police->CheckWantedLevel(2);
    ASSERT_EQ(police->polices.size(), 9u);
    int kept = 0, moved = 0;
    for (PoliceBotController* officer : Chasing()) {
        const Vector3 at = officer->transform().position();
        SCOPED_TRACE(officer->gameObject()->transform().parent()->gameObject()->name);
        EXPECT_FALSE(std::fabs(at.x - 11) < 2.2f && std::fabs(at.z - 11) < 2.2f) << "never inside the building";
        Vector3 onMesh;
        EXPECT_TRUE(navigation->navMesh()->SamplePosition(at, 0.05f, onMesh)) << "on the mesh";
        EXPECT_NEAR(at.y, 0, 0.15f) << "on the ground, not at the player's middle";
        if (std::fabs(at.x - at.z) < 1e-3f) {
            // Right on its spot: r along each axis, r in [9, 15], clear of the building.
            EXPECT_GE(at.x, 13);
            EXPECT_LE(at.x, 15);
            ++kept;
        } else {
            EXPECT_LT(Vector3::Distance(at, {11, 0, 11}), 3.5f) << "just outside its walls";
            ++moved;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(moved, 0);
}

TEST_F(PoliceManagerTest, TheNearestOfficersPathDecidesBetweenArrestingAndEscaping) {
    Pool();
    struct Row {
        const char* what;
        bool isInCar;
        Vector3 officer;  // where it stands still, the player at the origin
        bool arresting, escaping;
    };
    const Row rows[] = {
        {"on foot, 6 m of path: the arrest timer runs", false, {6, 0, 0}, true, false},
        {"on foot, 8 m: neither", false, {8, 0, 0}, false, false},
        {"in a car, 8 m: the arrest timer runs", true, {8, 0, 0}, true, false},
        {"in a car, 10 m: neither", true, {10, 0, 0}, false, false},
        {"31 m: the escape timer runs", false, {0, 0, 31}, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PoliceBotController* officer = Officer(r.officer);
        officer->agent->speed = 0;  // it stands where it is put
        Seconds(0.6f);              // its agent on
        controller->isInCar = r.isInCar;
        hud->arrestings = hud->escapings = 0;
        Frames(10);
        EXPECT_NEAR(officer->agent->remainingDistance(), Vector3::Distance(r.officer, {}), 0.1f);
        EXPECT_EQ(police->arrestDistanceThreshold, r.isInCar ? 9 : 7);
        EXPECT_EQ(hud->arrestings, r.arresting ? 10 : 0);
        EXPECT_EQ(hud->escapings, r.escaping ? 10 : 0);
        police->RemoveAllPolices();
    }
}

TEST_F(PoliceManagerTest, AtTheNearestOfficer175mOfPathAwayThePlayerHasGotAwayAtOnce) {
    Pool();
    // A long strip of road to run down, beyond the yard.
    GameObject* strip = GameObject::Create("Strip");
    strip->transform().SetPosition({130, -0.5f, 0});
    strip->AddComponent<BoxCollider>()->size = {150, 1, 8};
    strip->AddComponent<NavMeshSurface>();
    for (float x : {170.0f, 180.0f}) {
        SCOPED_TRACE(x);
        Officer({x, 0, 0})->agent->speed = 0;
        police->CheckWantedLevel(1);  // three more, on the diagonal near by: the far one is not the nearest
        for (PoliceBotController* o : Chasing())
            if (o->transform().parent()->position().x < 100) o->transform().parent()->SetPosition({x + 5, 0, 2});
        hud->ends.clear();
        Seconds(0.6f);
        for (PoliceBotController* o : Chasing()) o->agent->speed = 0;
        Frames(2);
        if (x < 175) {
            EXPECT_TRUE(police->isWanted);
            EXPECT_GT(hud->escapings, 0) << "the escape timer runs instead";
            police->Escaped();
        } else {
            EXPECT_FALSE(police->isWanted);
            EXPECT_EQ(hud->ends, std::vector<bool>{false}) << "escaped, with the pop-up";
            EXPECT_TRUE(police->polices.empty());
            EXPECT_EQ(ActiveOfficers(*pool), 0);
        }
    }
}

TEST_F(PoliceManagerTest, EveryDeathOfThePlayerIsAnArrestThatReturnsEveryOfficer) {
    Pool();
    struct Row {
        const char* what;
        bool isChase;
    };
    for (const Row& r : {Row{"in a chase, an officer lying dead", true}, Row{"with no chase on", false}}) {
        SCOPED_TRACE(r.what);
        hud->ends.clear();
        int deaths = 0;
        const ListenerId listener = health->OnDeath.AddListener([&] { ++deaths; });
        if (r.isChase) {
            Crimes(3);
            Frames(1);
            Hold(6);
            HitBoxOf(*Chasing().front())->TakeDamage();
            Hold(0);
            ASSERT_EQ(police->policeToRemove.size(), 1u);
            EXPECT_EQ(police->deadCount, 4) << "the officer's death is a crime";
        }
        health->Damage(100);  // a fall, a fight: any death
        EXPECT_TRUE(controller->isArrested);
        EXPECT_FALSE(police->isWanted);
        EXPECT_TRUE(police->isEscaped);
        EXPECT_EQ(police->deadCount, 0);
        EXPECT_TRUE(police->polices.empty());
        EXPECT_TRUE(police->policeToRemove.empty());
        EXPECT_EQ(ActiveOfficers(*pool), 0) << "dead and living alike back in the pool";
        EXPECT_EQ(hud->ends, std::vector<bool>{true}) << "an arrest: no pop-up";
        EXPECT_EQ(deaths, 1);
        health->OnDeath.RemoveListener(listener);
        health->RestoreHealth();
        controller->isArrested = false;
    }
    for (const auto& officer : pool->pool) {
        EXPECT_EQ(officer->health, PoliceBotController::kHealth);
        EXPECT_FALSE(officer->isDead);
        EXPECT_FALSE(officer->moneyPack->activeSelf());
    }
}

TEST_F(PoliceManagerTest, APoolGrowsOnlyWhenDryAndASecondChaseMakesNoObjects) {
    Pool(2);
    EXPECT_EQ(pool->pool.size(), 2u);
    EXPECT_EQ(ActiveOfficers(*pool), 0) << "made switched off";
    Crimes(3);
    EXPECT_EQ(pool->pool.size(), 3u) << "one more when both were out";
    Crimes(12);  // five stars
    Frames(2);
    ASSERT_EQ(pool->pool.size(), 34u);
    police->Escaped();
    Frames(2);
    EXPECT_EQ(ActiveOfficers(*pool), 0);
    const size_t objects = engine->objects().size();
    Crimes(15);
    Frames(2);
    EXPECT_EQ(ActiveOfficers(*pool), 34);
    EXPECT_EQ(pool->pool.size(), 34u);
    EXPECT_EQ(engine->objects().size(), objects) << "every officer of the first chase used again";
}
