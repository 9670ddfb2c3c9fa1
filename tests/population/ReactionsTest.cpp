// How the city's people react to the player: turning to face them, flinching, the slap, the boss's
// greeting, and the look of a crowd.
#include <set>

#include "tests/population/PopulationFixture.h"

#include "platform/Time.h"
#include "population/AiLookPlayer.h"
#include "population/BigDeanController.h"
#include "population/BigDeanVoiceTrigger.h"
#include "population/BoomBox.h"
#include "population/CharacterFakeHit.h"
#include "population/PersonLook.h"
#include "population/SlapHit.h"

using namespace sb;
using namespace sbtest;

namespace {

// Adds stateless helpers to the shared fixture. Each test builds its own people and player in the
// yard, so nothing carries over from one test to the next.
class ReactionsTest : public PopulationTest {
protected:
    // The look component is searched for in the pedestrian's children as well as on its own
    // object, so the tests need not know which object of the template carries it.
    static AiLookPlayer* LookOf(EnemyControllerZelto& p) { return p.GetComponentInChildren<AiLookPlayer>(); }
    // Teleports the player's capsule; the trigger volumes notice it at the next physics step.
    static void MovePlayer(GameObject* player, Vector3 to) { player->transform().SetPosition(to); }
    // The angle between where a character faces and the direction to `target`, on the ground.
    static float FacingError(const Transform& t, Vector3 target) {
        // Heights are dropped on both sides because the player's position is its capsule's centre,
        // 0.95 m up. Seen from a pedestrian at the origin, a player 2.5 m away would otherwise add
        // about 21 degrees of pitch, far beyond the 2 degrees the tests allow.
        Vector3 to = target - t.position();
        to.y = 0;
        Vector3 forward = t.forward();
        forward.y = 0;
        return Vector3::Angle(forward, to);
    }
};

// Records each Damage call and does nothing else, so a test can tell a slap that reached the fight
// from one that stopped earlier.
class FakeFighter : public Component, public IFighter {
public:
    int damage = 0;
    void Damage() override { ++damage; }
};

// The fight is a plain flag that the test switches, so the same slap can be tried with a fight on
// and with none.
class FakeFightClub : public Component, public IFightClub {
public:
    bool isFightStarted = false;
    bool IsFightStarted() const override { return isFightStarted; }
};

}  // namespace

TEST_F(ReactionsTest, ACalmPedestrianTurnsToThePlayerWhoComesCloseAndBackWhenTheyLeave) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0});
    GameObject* player = Player({12, 0.95f, 4});
    Frames(2);
    // This is 2.5 m from the pedestrian along the ground and about 53 degrees to its right, so a
    // pedestrian that did not turn would miss the 2 degree limit by far. The starting point is
    // more than 12 m off.
    const Vector3 near{2, 0.95f, 1.5f};
    MovePlayer(player, near);
    Seconds(0.6f);
    EXPECT_LT(FacingError(p->transform(), near), 2.0f) << "it turned to the player in 0.5 s";
    // Exact equality is meant: the player's centre is higher than the pedestrian's feet, so a turn
    // that aimed at the raw position would tilt the body and bring this below 1.
    EXPECT_EQ(p->transform().up().y, 1.0f) << "and stays upright";
    EXPECT_FLOAT_EQ(p->agent->speed, 0) << "it stopped";
    EXPECT_TRUE(p->animator->GetBool("OnFrontCharacter"));
    EXPECT_TRUE(p->animator->IsInState("Talking"));

    MovePlayer(player, {12, 0.95f, 4});
    Seconds(0.6f);
    EXPECT_LT(Quaternion::Angle(p->transform().rotation(), Quaternion::identity()), 2.0f) << "and back";
    EXPECT_FLOAT_EQ(p->agent->speed, EnemyControllerZelto::kWalkSpeed);
    EXPECT_FALSE(p->animator->GetBool("OnFrontCharacter"));

    // Run over, it is dead without a hit: the player coming close turns nothing.
    AHitBox(*p)->CarDead(player);
    // Gives the thrown body time to land and settle. The rotation and hips noted next must be
    // those of a body at rest, or its own motion would count as a reaction to the player.
    Seconds(3);
    const Quaternion lying = p->transform().rotation();
    const Vector3 hips = p->rbs.front()->worldCenterOfMass();
    MovePlayer(player, near);
    Seconds(0.6f);
    EXPECT_LT(Quaternion::Angle(p->transform().rotation(), lying), 0.1f);
    EXPECT_LT(Vector3::Distance(p->rbs.front()->worldCenterOfMass(), hips), 0.05f) << "the body stays where it lies";
}

TEST_F(ReactionsTest, ADeathInTheMiddleOfATurnEndsTheTurn) {
    EnemyControllerZelto* p = Pedestrian({0, 0, 0});
    GameObject* player = Player({12, 0.95f, 4});
    Frames(2);
    // Behind and to the left, which asks for a turn of about 127 degrees. So large a turn is still
    // under way when the shot comes 0.2 s later.
    MovePlayer(player, {-2, 0.95f, -1.5f});
    Seconds(0.2f);
    // With this index held a single TakeDamage kills, so the death falls inside the turn.
    Hold(6);
    AHitBox(*p)->TakeDamage();
    const Quaternion atDeath = p->transform().rotation();
    ASSERT_GT(Quaternion::Angle(atDeath, Quaternion::identity()), 5.0f) << "the turn had begun";
    Seconds(0.5f);
    EXPECT_LT(Quaternion::Angle(p->transform().rotation(), atDeath), 0.1f) << "the body falls as it stood";
    // The flag has to be cleared as well as the motion stopped: a turn cut short by death must not
    // leave the component believing it is still rotating.
    EXPECT_FALSE(LookOf(*p)->isRotating);
}

TEST_F(ReactionsTest, AFleeingPedestrianFlinchesAtTheUnarmedPlayerEvery2s) {
    struct Row {
        const char* what;
        int held;
        AiType type;
        bool flinches;
    };
    // The first two rows both count as unarmed, with or without a choice made. The third changes
    // only the held item and the fourth only the type, so each negative row has a single cause.
    const Row rows[] = {
        {"bare hands", 0, AiType::Idle, true},
        {"nothing chosen yet", ItemManager::kNothingChosen, AiType::Idle, true},
        {"a rifle", 4, AiType::Idle, false},
        {"bare hands, the NPC type", 0, AiType::NPC, false},
    };
    for (const Row& r : rows) {
        EnemyControllerZelto* p = Pedestrian({0, 0, 0}, r.type);
        GameObject* player = Player({20, 0.95f, 20});
        Frames(2);
        Hold(r.held);
        // One hit is not fatal here and sets the pedestrian running; the flinches are looked for
        // after it.
        AHitBox(*p)->TakeDamage();
        AiLookPlayer* look = LookOf(*p);
        std::vector<double> flinches;
        bool criedEachTime = true;
        // A flinch is recognised by this stamp changing, so the value left by the set-up is taken
        // first and not counted as one.
        float last = look->lastTriggerTime;
        for (int i = 0; i < static_cast<int>(6.6f / kDt); ++i) {
            // The player keeps a metre behind the runner.
            MovePlayer(player, p->transform().position() - p->transform().forward() + Vector3{0, 0.95f, 0});
            Frames(1);
            if (look->lastTriggerTime != last) {
                flinches.push_back(Time::GameTime());
                // Checked in the very frame of the flinch, since the fixture's clips last only 0.3
                // s and a later look could find the cry already over.
                criedEachTime = criedEachTime && CriesSounding() > 0;
                last = look->lastTriggerTime;
            }
        }
        if (!r.flinches) {
            EXPECT_TRUE(flinches.empty()) << r.what;
        } else {
            // Two flinches are the least that give an interval; with fewer, the loop below would
            // compare nothing and pass.
            ASSERT_GE(flinches.size(), 2u) << r.what;
            for (size_t i = 1; i < flinches.size(); ++i) {
                // The lower bound forgives only rounding. The upper one leaves 0.1 s, five frames
                // of 0.02 s, for the flinch to follow once the cooldown is over.
                EXPECT_GE(flinches[i] - flinches[i - 1], look->cooldownTime - 1e-3) << r.what;
                EXPECT_LT(flinches[i] - flinches[i - 1], look->cooldownTime + 0.1) << r.what;
            }
            EXPECT_TRUE(criedEachTime) << r.what;
            EXPECT_TRUE(p->animator->GetBool("FakeHitRun")) << r.what << ": 1.1 s after a flinch it runs on";
        }
        // The next row puts its own pedestrian on the same spot and makes its own player, so both
        // must be gone before it starts.
        Destroy(p->gameObject());
        Destroy(player);
        Frames(1);
    }
}

TEST_F(ReactionsTest, AFlinchGoesBackToWhatItInterrupted) {
    struct Row {
        const char* lastAnimationKey;
        const char* stateAfter;  // 1.2 s after the flinch
        bool runs;               // "FakeHitRun"
    };
    for (const Row& r : {Row{"", "Idle", false}, Row{"Hit", "RunAway", true}, Row{"DanceTrigger", "Dance", false}}) {
        EnemyControllerZelto* p = Pedestrian({0, 0, 0});
        Frames(2);
        // The key is written directly, so each row tests only how the flinch picks its way back
        // and needs no real hit or dance beforehand.
        p->lastAnimationKey = r.lastAnimationKey;
        p->BotFakeHit();
        Seconds(0.1f);
        EXPECT_TRUE(p->animator->IsInState("FakeHit")) << r.lastAnimationKey;
        Seconds(1.25f);
        // At 1.35 s after the flinch the blend back may still be running, so a transition is
        // accepted. At 1.65 s, after the next wait, the state itself must have been reached.
        EXPECT_TRUE(p->animator->IsInState(r.stateAfter) || p->animator->IsInTransition()) << r.lastAnimationKey;
        Seconds(0.3f);
        EXPECT_TRUE(p->animator->IsInState(r.stateAfter)) << r.lastAnimationKey << " is in " << p->animator->GetCurrentStateName();
        EXPECT_EQ(p->animator->GetBool("FakeHitRun"), r.runs) << r.lastAnimationKey;
        Destroy(p->gameObject());
        Frames(1);
    }
}

TEST_F(ReactionsTest, ABumpMakesOnlyACalmPedestrianFlinch) {
    struct Row {
        const char* what;
        int hits;  // before the bump: 0 calm, 1 fleeing, 4 dead
        bool flinches;
    };
    // A pedestrian starts with 4 health and loses 1 a hit with bare hands, so 1 hit leaves it
    // alive and fleeing, and 4 kill it.
    for (const Row& r : {Row{"calm", 0, true}, Row{"fleeing", 1, false}, Row{"dead", 4, false}}) {
        EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::NPC);
        GameObject* bumper = GameObject::Create("Bumper");
        // Starts well behind the pedestrian, so the hits are dealt before any contact and the
        // later move makes the bump a fresh entry.
        bumper->transform().SetPosition({0, 1, -5});
        bumper->AddComponent<SphereCollider>()->isTrigger = true;
        bumper->AddComponent<Rigidbody>()->isKinematic = true;
        bumper->AddComponent<CharacterFakeHit>();
        Frames(2);
        for (int i = 0; i < r.hits; ++i) AHitBox(*p)->TakeDamage();
        Seconds(0.5f);
        // The hits may have cried too. The half second before this outlasts a 0.3 s clip, so a
        // higher count afterwards can come only from the bump.
        const int criesBefore = CriesSounding();
        bumper->transform().SetPosition({0, 1, -0.5f});
        Seconds(0.1f);
        EXPECT_EQ(p->animator->IsInState("FakeHit"), r.flinches) << r.what;
        EXPECT_EQ(CriesSounding() > criesBefore, r.flinches) << r.what << ": with a cry";
        Destroy(p->gameObject());
        Destroy(bumper);
        Seconds(0.5f);
    }
}

// A pedestrian standing side-on 1.5 m ahead, under the crosshair: the hand held 20 cm right of and
// below the eye would pass in front of its chest; the slap reaches it along the view.
TEST_F(ReactionsTest, TheSlapReachesThePersonUnderTheCrosshair) {
    // The item manager stands for the eye here: at chest height, 1.5 m away and looking along +z
    // at the pedestrian.
    itemManager->transform().SetPositionAndRotation({0, 1.3f, -1.5f}, Quaternion::identity());
    GameObject* hand = GameObject::Create("BareHands", &itemManager->transform());
    hand->transform().SetLocalPosition({0.2f, -0.2f, 0.45f});
    auto* slap = hand->AddComponent<SlapHit>();
    Player({0, 0.95f, -6});
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::NPC, 90);
    Frames(2);

    slap->Hit();
    EXPECT_EQ(p->health, 3);
    ASSERT_TRUE(slap->hit.collider);
    // The hand is at x 0.2, so a ray cast straight ahead from it would meet things near x 0.2. A
    // point at x 0 shows that the slap followed the eye's line.
    EXPECT_NEAR(slap->hit.point.x, 0, 0.01f) << "on the view's centre line";
}

TEST_F(ReactionsTest, TheSlapHurtsWhatItReaches) {
    // The hand 1.5 m in front of a pedestrian at chest height, facing it.
    GameObject* hand = GameObject::Create("Hand");
    hand->transform().SetPositionAndRotation({0, 1.3f, -1.5f}, Quaternion::identity());
    auto* slap = hand->AddComponent<SlapHit>();
    auto* slapSound = hand->AddComponent<AudioSource>();
    slapSound->playOnAwake = false;
    slapSound->clip = Clip();
    slap->slapSound = slapSound;
    Player({0, 0.95f, -2});
    EnemyControllerZelto* p = Pedestrian({0, 0, 0}, AiType::NPC, 180);
    Frames(2);

    slap->Hit();
    EXPECT_EQ(p->health, 3);
    EXPECT_EQ(CriesSounding(), 1) << "a cry from the calm pedestrian";
    EXPECT_TRUE(slapSound->isPlaying());
    // Longer than the 0.3 s clip, so the first cry has ended and the next count sees only what the
    // second slap starts.
    Seconds(0.5f);
    slap->Hit();
    EXPECT_EQ(p->health, 2);
    EXPECT_EQ(CriesSounding(), 0) << "no cry once it has been hit";
    slap->Hit();
    slap->Hit();
    EXPECT_TRUE(p->isDead) << "the fourth slap kills";
    Frames(2);
    // The hand is at z -1.5 and the body at z 0, so away from the hand means a positive z speed.
    EXPECT_GT(p->rbs.front()->velocity().z, 0.3f) << "and throws the body away from the hand";

    // An officer's hit box, on an object that is also a fighter: the slap stops at the officer.
    auto* club = GameObject::Create("FightClub")->AddComponent<FakeFightClub>();
    // The fight must be on for the officer's case: with it off, the fighter on the same bone would
    // stay unhurt whatever the slap did, and the check would prove nothing.
    club->isFightStarted = true;
    PopulationHooks::fightClubManager.Set(club);
    GameObject* officer = GameObject::Create("Officer");
    auto* stand = officer->AddComponent<FakeOfficer>();
    GameObject* bone = GameObject::Create("Spine", &officer->transform());
    bone->transform().SetPosition({3, 1.3f, 0});
    bone->AddComponent<BoxCollider>()->size = {0.4f, 0.6f, 0.3f};
    // Hit box and fighter share one object, so a single slap finds both and the order in which
    // they are served decides the outcome.
    auto* box = bone->AddComponent<HitBox>();
    box->isPolice = true;
    box->policeController = stand;
    auto* unlikely = bone->AddComponent<FakeFighter>();
    // The fight club's opponent, a fighter without a hit box.
    GameObject* opponent = GameObject::Create("Opponent");
    opponent->transform().SetPosition({-3, 1.3f, 0});
    opponent->AddComponent<BoxCollider>()->size = {0.4f, 0.6f, 0.3f};
    auto* fighter = opponent->AddComponent<FakeFighter>();
    Frames(1);

    hand->transform().SetPositionAndRotation({3, 1.3f, -1.5f}, Quaternion::identity());
    slap->Hit();
    EXPECT_EQ(stand->health, 3);
    EXPECT_EQ(unlikely->damage, 0) << "a slap on an officer never reaches the fight";

    hand->transform().SetPositionAndRotation({-3, 1.3f, -1.5f}, Quaternion::identity());
    slap->Hit();
    EXPECT_EQ(fighter->damage, 1);
    EXPECT_TRUE(OneShotSounds(audio->boxDamage.Get()));
    club->isFightStarted = false;
    slap->Hit();
    EXPECT_EQ(fighter->damage, 1) << "no fight, no damage";

    // Into the open: nothing.
    hand->transform().SetPositionAndRotation({0, 1.3f, -1.5f}, Quaternion::Euler(0, 90, 0));
    // Silences what the earlier slaps started; otherwise their sound could still be playing and
    // hide whether this miss made one.
    slapSound->Stop();
    slap->Hit();
    EXPECT_FALSE(slapSound->isPlaying());
}

TEST_F(ReactionsTest, BigDeanGreetsEveryEntryAndTurnsToThePlayerAndBack) {
    std::vector<LoadIssue> issues;
    GameObject* boss = Instantiate(*engine->assets().LoadTemplate("templates/people/Person.json", issues));
    boss->name = "BigDean";
    auto* animator = boss->GetComponent<Animator>();
    animator->runtimeAnimatorController = engine->assets().Load<AnimatorController>("animation/BigDean.json", issues);
    auto* dean = boss->AddComponent<BigDeanController>();
    dean->animator = animator;
    GameObject* zone = GameObject::Create("VoiceTrigger");
    zone->transform().SetPosition({0, 0.9f, 2});
    // The zone reaches 2.5 m from its centre. The player's spot in the loop is about 1.8 m from
    // that centre, and the waiting spot about 12 m, so each move crosses the edge.
    zone->AddComponent<SphereCollider>()->isTrigger = true;
    zone->GetComponent<SphereCollider>()->radius = 2.5f;
    zone->AddComponent<BigDeanVoiceTrigger>()->bigDeanController = dean;
    GameObject* player = Player({12, 0.95f, 0});
    Frames(2);

    const std::set<const AudioClip*> lines{audio->bigDeanEntrance[0].Get(), audio->bigDeanEntrance[1].Get(), audio->bigDeanEntrance[2].Get()};
    // The second pass shows that leaving makes the greeting ready again, and that it is not given
    // once only.
    for (int entry = 0; entry < 2; ++entry) {
        const Vector3 at{-1.5f, 0.95f, 3};
        MovePlayer(player, at);
        Frames(2);
        int sounding = 0;
        // Which of the three lines is spoken is left open; exactly one must sound. It is counted
        // two frames after the entry, while the 0.3 s clip still plays.
        for (const AudioClip* line : lines) sounding += OneShotSounds(line) ? 1 : 0;
        EXPECT_EQ(sounding, 1) << "entry " << entry << ": a voice line";
        Seconds(0.6f);
        EXPECT_TRUE(animator->IsInState("Talking"));
        EXPECT_LT(FacingError(boss->transform(), at), 2.0f) << "he turns to the player";
        // About 2.7 s after the entry, with the player still inside the zone: he turns back by
        // himself, without waiting for them to leave.
        Seconds(2.1f);
        EXPECT_TRUE(animator->IsInState("Idle"));
        EXPECT_LT(Quaternion::Angle(boss->transform().rotation(), Quaternion::identity()), 2.0f) << "and back";
        MovePlayer(player, {12, 0.95f, 0});
        Seconds(0.5f);
    }
}

TEST_F(ReactionsTest, ACrowdIsVariedAndEachPersonKeepsTheirLook) {
    // Sets of exact colour values, so their sizes count the different looks and two people dressed
    // alike add only one entry.
    std::set<std::tuple<float, float, float>> skins, shirts;
    for (int i = 0; i < 12; ++i) {
        EnemyControllerZelto* p = Pedestrian({i * 1.0f, 0, 0}, AiType::Idle, 0, "templates/people/PedestrianMan.json",
                                             ("Pedestrian" + std::to_string(i)).c_str());
        GameObject* g = p->gameObject();
        g->GetComponent<PersonLook>()->Apply();  // named after creation: dressed again for the name
        const Color skin = g->transform().Find("Hips/Spine/Chest/Neck/Head/SkinHead")->gameObject()->GetComponent<MeshRenderer>()->color;
        const Color hand = g->transform().Find("Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand/SkinLeftHand")->gameObject()->GetComponent<MeshRenderer>()->color;
        const Color eyes = g->transform().Find("Hips/Spine/Chest/Neck/Head/EyesLeft")->gameObject()->GetComponent<MeshRenderer>()->color;
        const Color shirt = g->transform().Find("Hips/Spine/Chest/ShirtChest")->gameObject()->GetComponent<MeshRenderer>()->color;
        EXPECT_EQ(skin, hand) << "one skin for the whole body";
        EXPECT_EQ(eyes, (Color{0.08f, 0.07f, 0.07f})) << "eyes keep their colour";
        skins.insert({skin.r, skin.g, skin.b});
        shirts.insert({shirt.r, shirt.g, shirt.b});

        g->GetComponent<PersonLook>()->Apply();
        EXPECT_EQ(g->transform().Find("Hips/Spine/Chest/ShirtChest")->gameObject()->GetComponent<MeshRenderer>()->color, shirt)
            << "the same name in the same run dresses the same";
    }
    // Four of the twelve may repeat a colour before this fails, so a chance match is allowed but a
    // crowd drawn from a few looks is not.
    EXPECT_GE(skins.size(), 8u) << "twelve people, hardly two alike";
    EXPECT_GE(shirts.size(), 8u);
}

TEST_F(ReactionsTest, TheBoomBoxPumpsBetweenItsHeights) {
    GameObject* g = GameObject::Create("Boombox");
    auto* box = g->AddComponent<BoomBox>();
    box->startValue = 0.17f;
    box->endValue = 0.2f;
    Frames(1);
    // Both start outside the 0.17 to 0.2 range on the wrong side, so the first sample replaces
    // each of them.
    float low = 1, high = 0;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        low = std::min(low, g->transform().localPosition().y);
        high = std::max(high, g->transform().localPosition().y);
    }
    // The height is sampled once a frame and may step over the exact turning point, so a tenth of
    // the 0.03 travel is allowed at each end.
    EXPECT_NEAR(low, 0.17f, 0.003f);
    EXPECT_NEAR(high, 0.2f, 0.003f);
}
