// The money: the balance in the store and its mirror, the count-up of the HUD label, the coins, and
// the packs that people drop.
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "economy/EconomyHooks.h"
#include "economy/MoneyManager.h"
#include "economy/MoneyPack.h"
#include "economy/MoneyPool.h"
#include "economy/addmoney.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "player/PlayerController.h"
#include <unistd.h>

using namespace sb;

namespace {

// Each tick of the fixture lasts 0.01 s, so a timed step shows only to within a frame. That is why
// the tests look a little before and a little after a deadline rather than exactly on it.
constexpr float kDt = 0.01f;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The accessory shop's label, until the shop exists: counts its redraws.
class FakeAccessoryPanel : public Component, public IAccessoryMoneyLabel {
public:
    int redraws = 0;
    // Stays -1 until a redraw finds a manager, so a label that was never drawn cannot pass for one
    // showing a balance of 0.
    int shown = -1;
    void UpdateMoneyText() override {
        ++redraws;
        shown = MoneyManager::I ? MoneyManager::I->totalMoney : -1;
    }
    // Hooking up in Awake means a panel created before MakeMoney already receives the manager's
    // first redraw.
    void Awake() override { EconomyHooks::accessoryPanel.Set(this); }
    void OnDestroy() override { EconomyHooks::accessoryPanel.Clear(this); }
};

class FakeCollectQuest : public Component, public IQuestCollectMoney {
public:
    int collectCount = 0, progressCalls = 0;
    void AddCollected() override { ++collectCount; }
    void QuestProgress() override { ++progressCalls; }
};

// A headless engine with the saved settings in a scratch folder, and the HUD's money: the label, the
// manager and a pool of coins flying from the coin's place to the counter.
class MoneyWorld : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests that run side by side out of each other's
        // store. The folder is removed before use as well as after, since a leftover balance would
        // break the tests that expect an empty store.
        dir = std::filesystem::temp_directory_path() /
              ("sb-money-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        StartEngine();
    }
    // The order matters: the engine and its components go while the store is still open, and the
    // store is closed before its folder is deleted.
    void TearDown() override {
        engine.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir);
    }
    // A fresh engine, and the store opened from its file, as a start of the game makes them.
    void StartEngine() {
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 3});
        InstallPlatformModules(*engine, {.headless = true});
        ASSERT_TRUE(Prefs::Open((dir / "data").string()));
    }
    // The data folder stays, so the saved balance survives. The fixture's pointers (label, money,
    // pool and the rest) still refer to the old engine's objects and must not be used until
    // MakeMoney has set them again.
    void Restart() {
        engine.reset();
        Prefs::Close();
        StartEngine();
    }
    // Builds the HUD label, the pool and the manager, in that order because the manager needs the
    // other two. A test that wants a starting balance calls Store before this, as the manager
    // reads it while starting up; after a later Store, UpdateUI must be called.
    void MakeMoney(int coins = 4) {
        GameObject* hud = GameObject::Create("HUD");
        hud->AddComponent<Canvas>()->referenceResolution = {1920, 1080};
        GameObject* labelObject = GameObject::Create("Money", &hud->transform());
        labelObject->AddComponent<RectTransform>();
        label = labelObject->AddComponent<Text>();

        GameObject* poolObject = GameObject::Create("MoneyPool", &hud->transform());
        // Kept inactive while it is put together, so that the pool wakes only once its coin, count
        // and end point are set. Awake on a half-built pool would have nothing to copy.
        poolObject->SetActive(false);
        poolObject->AddComponent<RectTransform>();
        sound = poolObject->AddComponent<AudioSource>();
        // Otherwise activating the object would start the sound, and the checks of isPlaying would
        // hold even if the pool never played it.
        sound->playOnAwake = false;
        std::vector<LoadIssue> issues;
        sound->clip = engine->assets().Load<AudioClip>("sounds/Cash.json", issues);
        coin = GameObject::Create("Coin", &poolObject->transform());
        coin->AddComponent<RectTransform>();
        coin->AddComponent<Image>();
        // This place and the half size are the rest state of the copies: the pool test expects
        // each copy to come back to exactly these after a burst.
        coin->transform().SetLocalPosition({-300, -200, 0});
        coin->transform().SetLocalScale(Vector3::one() * 0.5f);
        coin->SetActive(false);
        end = GameObject::Create("EndPoint", &poolObject->transform());
        end->transform().SetLocalPosition({0, 40, 0});
        pool = poolObject->AddComponent<MoneyPool>();
        pool->moneyImage = coin;
        pool->value = coins;
        pool->endPoint = end;
        poolObject->SetActive(true);

        GameObject* managerObject = GameObject::Create("MoneyManager");
        money = managerObject->AddComponent<MoneyManager>();
        money->moneyText = label;
        money->moneyPool = pool;
        // One frame lets the pool and the manager finish starting before a test looks at them.
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // Rounds instead of cutting off, because a quotient such as 0.05f / 0.01f may fall just below
    // 5 and would then lose a frame.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kDt))); }
    // A missing balance reads as -12345, which no test expects, so it cannot be mistaken for a
    // stored 0.
    static int32_t Stored() { return Prefs::GetInt(MoneyManager::kTotalMoneyKey, -12345); }
    static void Store(int32_t v) { Prefs::SetInt(MoneyManager::kTotalMoneyKey, v); }
    // Both channels are needed: the resting white also has g at 1, and only r at 0 tells the green
    // from it.
    bool IsCounting() const { return label->color.g == 1 && label->color.r == 0; }

    std::filesystem::path dir;  // the test's own data folder
    std::unique_ptr<Engine> engine;
    Text* label = nullptr;
    MoneyManager* money = nullptr;
    MoneyPool* pool = nullptr;
    AudioSource* sound = nullptr;
    GameObject* coin = nullptr;
    GameObject* end = nullptr;
};

// ---- The balance and its display ----

TEST_F(MoneyWorld, WithNothingStoredTheBalanceIsZeroOnBothLabels) {
    auto* panel = GameObject::Create("AccessoryPanel")->AddComponent<FakeAccessoryPanel>();
    MakeMoney();
    EXPECT_EQ(money->totalMoney, 0);
    EXPECT_EQ(label->text, "0$");
    EXPECT_GE(panel->redraws, 1) << "the accessory shop's label is redrawn with the HUD's";
    EXPECT_EQ(panel->shown, 0);
    EXPECT_FALSE(Prefs::HasKey(MoneyManager::kTotalMoneyKey)) << "reading stores nothing";
}

TEST_F(MoneyWorld, EarningStoresTheNewBalanceAtOnceAndCountsTheLabelUpADollarPerStep) {
    Store(100);
    MakeMoney();
    money->AddMoney(5);
    EXPECT_EQ(Stored(), 105) << "stored before the count-up ends";
    EXPECT_EQ(money->totalMoney, 105);
    EXPECT_EQ(label->text, "101$") << "the first dollar shows at once";
    EXPECT_TRUE(IsCounting()) << "green while counting";

    // One more dollar every 0.05 s; the fifth step's wait ends the count-up at 0.25 s.
    for (int shown = 102; shown <= 105; ++shown) {
        Seconds(0.05f);
        EXPECT_EQ(label->text, std::to_string(shown) + "$");
    }
    // The loop ended at 0.20 s, so this looks at 0.24 s and the next step at 0.26 s, one frame on
    // either side of the 0.25 s at which the count-up ends.
    Seconds(0.04f);
    EXPECT_TRUE(IsCounting()) << "still counting just before 5 x 0.05 s";
    Seconds(0.02f);
    EXPECT_FALSE(IsCounting());
    EXPECT_EQ(label->color, Color(1, 1, 1, 1)) << "white once done";
    EXPECT_EQ(label->text, "105$");
    Seconds(0.3f);
    EXPECT_EQ(label->transform().position(), money->startPos) << "every shake ends where the label stood";
}

TEST_F(MoneyWorld, ASecondEarningStopsTheFirstCountUpAndCountsOnFromTheStoredBalance) {
    Store(100);
    MakeMoney();
    money->AddMoney(5);
    // The label shows 101 at once, 102 at 0.05 s and 103 at 0.10 s, so the second earning arrives
    // with two dollars still uncounted.
    Seconds(0.1f);
    EXPECT_EQ(label->text, "103$");
    money->AddMoney(5);
    EXPECT_EQ(label->text, "106$") << "jumps to the stored 105, counts one";
    Seconds(1);
    EXPECT_EQ(label->text, "110$") << "the first count-up does not come back";
    EXPECT_EQ(Stored(), 110);
    EXPECT_FALSE(IsCounting());
}

TEST_F(MoneyWorld, EarningNothingFlashesGreenToWhiteAndStillPlaysTheCoinsAndTheSound) {
    Store(40);
    MakeMoney();
    money->AddMoney(0);
    EXPECT_FALSE(IsCounting()) << "green and at once white again";
    EXPECT_EQ(label->text, "40$");
    EXPECT_TRUE(sound->isPlaying());
    Seconds(0.11f);
    EXPECT_TRUE(pool->moneyList[0]->activeSelf()) << "the first coin is on its way";
    EXPECT_EQ(Stored(), 40);
}

TEST_F(MoneyWorld, SpendingStoresAndRedrawsWithoutALowerBound) {
    Store(100);
    MakeMoney();
    money->ExtractMoney(30);
    EXPECT_EQ(Stored(), 70);
    EXPECT_EQ(label->text, "70$");
    money->ExtractMoney(100);
    EXPECT_EQ(Stored(), -30) << "callers test the balance first";
    EXPECT_EQ(label->text, "-30$");
}

TEST_F(MoneyWorld, ABalanceThatWouldPassThe32BitLimitsHoldsAtThem) {
    enum Op { Earn, Spend };
    struct Case {
        int32_t stored;
        Op op;
        int amount;
        int32_t expected;
    };
    // Worked out in 64 bits, -10 - kMax is -2147483657, which is 9 below kMin, and 5 - kMin is
    // 2147483653, which is 6 above kMax. The third case, 0 + kMin, fits exactly and must come
    // through unchanged.
    const Case cases[] = {
        {kMax - 2, Earn, 5, kMax},
        {kMax, Earn, 1, kMax},
        {0, Earn, kMin, kMin},      // earning the most negative amount
        {kMin + 1, Spend, 5, kMin},
        {-10, Spend, kMax, kMin},   // a debt spent further does not wrap to a fortune
        {5, Spend, kMin, kMax},     // spending the most negative amount: its negation needs 33 bits
    };
    MakeMoney();
    for (const Case& c : cases) {
        // One manager serves all the cases, so each one overwrites the result of the case before.
        // No frame runs in between: the balance is checked straight after the call, not after a
        // count-up.
        Store(c.stored);
        money->UpdateUI();  // as every writer that goes round the manager does
        if (c.op == Earn) money->AddMoney(c.amount);
        else money->ExtractMoney(c.amount);
        EXPECT_EQ(Stored(), c.expected) << "stored " << c.stored << (c.op == Earn ? ", earned " : ", spent ") << c.amount;
        EXPECT_EQ(money->totalMoney, c.expected);
    }
}

TEST_F(MoneyWorld, TheBalanceIsOnDiskAfterEachEarningAndReadBackAfterARestart) {
    MakeMoney();
    money->AddMoney(250);
    money->ExtractMoney(50);
    Restart();  // a new engine and the store opened again from its file
    MakeMoney();
    EXPECT_EQ(money->totalMoney, 200);
    EXPECT_EQ(label->text, "200$");
}

TEST_F(MoneyWorld, AStoredBalanceOfTheWrongTypeIsNotUsed) {
    // The 12.5 counts as no balance at all, neither rounded nor added to: earning 3 afterwards
    // gives 0 + 3.
    Prefs::SetFloat(MoneyManager::kTotalMoneyKey, 12.5f);
    MakeMoney();
    EXPECT_EQ(money->totalMoney, 0);
    EXPECT_EQ(label->text, "0$");
    money->AddMoney(3);
    EXPECT_EQ(Stored(), 3) << "the next save writes a whole number";
}

TEST_F(MoneyWorld, TheDevelopmentGrantAddsToTheStoredBalanceAndRedraws) {
    // Only 100 dollars of room are left, so the result is kMax for any grant of 100 or more, and
    // the test does not depend on its exact size.
    Store(kMax - 100);
    MakeMoney();
    GameObject::Create("Dev")->AddComponent<addmoney>();
    Frames(1);
    EXPECT_EQ(Stored(), kMax) << "held at the limit";
    EXPECT_EQ(label->text, std::to_string(kMax) + "$");
}

// ---- The coins ----

TEST_F(MoneyWorld, ThePoolMakesItsCopiesOnceAndLaunchesThemATenthOfASecondApart) {
    // With eight coins the launches fall at 0.1, 0.2 and so on up to 0.8 s, while a flight takes
    // 0.4 s, so several coins are in the air together.
    MakeMoney(8);
    ASSERT_EQ(pool->moneyList.size(), 8u);
    for (auto& c : pool->moneyList) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->transform().parent(), &pool->transform());
    }
    pool->EffectPlay();
    EXPECT_TRUE(sound->isPlaying()) << "the cash sound plays at once";
    Seconds(0.05f);
    EXPECT_FALSE(pool->moneyList[0]->activeSelf());
    Seconds(0.07f);  // 0.12 s
    GameObject* first = pool->moneyList[0].Get();
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(pool->moneyList[1]->activeSelf());
    EXPECT_GT(first->transform().localScale().x, 0.5f) << "growing to full size";
    Seconds(0.1f);  // 0.22 s
    EXPECT_TRUE(pool->moneyList[1]->activeSelf());
    Seconds(0.3f);  // 0.52 s: the first has flown its 0.4 s and is hidden at the counter
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->transform().position(), end->transform().position());
    EXPECT_EQ(first->transform().localScale(), Vector3::one());

    // At 0.8 s the last is launched and every copy goes back at once, at rest size, even those in flight.
    Seconds(0.27f);
    // This is 0.79 s. The seventh coin left at 0.7 s and would not land before 1.1 s, so the reset
    // at 0.8 s has to cut its flight short.
    EXPECT_TRUE(pool->moneyList[6]->activeSelf());
    Seconds(0.03f);
    for (auto& c : pool->moneyList) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->transform().localPosition(), coin->transform().localPosition());
        EXPECT_EQ(c->transform().localScale(), Vector3::one() * 0.5f);
    }
    // Longer than a whole 0.4 s flight, so a growth left running on a copy would have changed its
    // scale by now.
    Seconds(0.5f);
    for (auto& c : pool->moneyList)
        EXPECT_EQ(c->transform().localScale(), Vector3::one() * 0.5f) << "no move or growth runs on after the reset";
}

TEST_F(MoneyWorld, ASecondPoolDestroysItself) {
    MakeMoney(2);
    GameObject* second = GameObject::Create("SecondPool");
    second->AddComponent<MoneyPool>()->value = 3;
    // The check comes a frame later, which gives the destroyed object time to leave the scene.
    Frames(1);
    EXPECT_EQ(MoneyPool::I, pool);
    EXPECT_EQ(GameObject::Find("SecondPool"), nullptr);
}

// ---- The packs ----

class MoneyPackWorld : public MoneyWorld {
protected:
    void SetUp() override {
        MoneyWorld::SetUp();
        Store(10);
        MakeMoney();
        GameObject* ground = GameObject::Create("Ground");
        ground->AddComponent<BoxCollider>()->size = {40, 1, 40};
        // The box is 1 m high, so its top lies at y 0. A pack 0.12 m high therefore rests with its
        // centre at 0.06, where the tests put it, and a 1.8 m capsule centred at 0.95 clears the
        // ground by 0.05 m.
        ground->transform().SetPosition({0, -0.5f, 0});
    }
    // A pack as the template builds one: a body and a box to lie on, a trigger to be picked up by.
    MoneyPack* Pack(Vector3 at, int value) {
        GameObject* g = GameObject::Create("MoneyPack");
        // Inactive until every part is on it, so that the pack wakes with its body and both
        // colliders in place and its value set.
        g->SetActive(false);
        g->transform().SetPosition(at);
        g->AddComponent<Rigidbody>();
        g->AddComponent<BoxCollider>()->size = {0.3f, 0.12f, 0.18f};
        auto* zone = g->AddComponent<SphereCollider>();
        zone->isTrigger = true;
        zone->radius = 0.7f;
        auto* pack = g->AddComponent<MoneyPack>();
        pack->value = value;
        g->SetActive(true);
        return pack;
    }
    // Someone's capsule that walks in from 3 m away along x.
    GameObject* Walker(const char* tag, Vector3 at) {
        GameObject* g = GameObject::Create(tag);
        g->SetActive(false);
        // Every walker gets the same controller and capsule, whoever it stands for. The pack
        // therefore has to tell the player by the tag, not by the components it meets.
        g->tag = tag;
        g->transform().SetPosition(at);
        auto* cc = g->AddComponent<CharacterController>();
        cc->height = 1.8f;
        cc->radius = 0.35f;
        g->AddComponent<PlayerController>();
        g->SetActive(true);
        return g;
    }
    // Moves 0.05 m a frame, or 5 m/s, and only towards larger x; a walker already past x stays
    // put. The limit of 200 frames, 10 m of free walking, ends the loop if something blocks the
    // way.
    void WalkTo(GameObject* walker, float x) {
        auto* cc = walker->GetComponent<CharacterController>();
        for (int i = 0; i < 200 && walker->transform().position().x < x; ++i) {
            cc->Move({0.05f, 0, 0});
            Frames(1);
        }
    }
};

TEST_F(MoneyPackWorld, WalkingOverAPackPullsItInAndPaysOnce) {
    MoneyPack* pack = Pack({0, 0.06f, 0}, 25);
    Frames(30);  // it settles on the ground
    GameObject* player = Walker("Player", {-3, 0.95f, 0});
    Frames(2);
    // The capsule meets the trigger about 1 m before the pack, so the walk goes on for some 0.3 s
    // after the pick-up. The pull is still running when it ends, which is what the checks before
    // the next wait rely on.
    WalkTo(player, 0.5f);
    EXPECT_TRUE(pack->GetComponent<Rigidbody>()->isKinematic) << "held by the pull, not by gravity";
    EXPECT_FALSE(pack->GetComponent<SphereCollider>()->enabled()) << "no second pick-up";
    EXPECT_EQ(Stored(), 10) << "pays when the pull ends";
    Seconds(0.45f);
    EXPECT_EQ(Stored(), 35);
    EXPECT_TRUE(pack->inLock);
    EXPECT_FALSE(pack->gameObject()->activeSelf());

    // Shown again without a reset (as a person's death shows its pack): still locked, pays nothing.
    pack->gameObject()->SetActive(true);
    WalkTo(player, 3);
    Seconds(0.5f);
    EXPECT_EQ(Stored(), 35);
}

TEST_F(MoneyPackWorld, AResetPackPaysAgainWhenDroppedAgain) {
    MoneyPack* pack = Pack({0, 0.06f, 0}, 25);
    Frames(30);
    // Copied now, before the pull moves the pack, to compare with its place after the reset.
    const Vector3 lying = pack->startPos;
    GameObject* player = Walker("Player", {-3, 0.95f, 0});
    WalkTo(player, 0.5f);
    Seconds(0.5f);
    ASSERT_EQ(Stored(), 35);

    pack->ResetThis();
    EXPECT_FALSE(pack->inLock);
    EXPECT_TRUE(pack->GetComponent<SphereCollider>()->enabled());
    EXPECT_TRUE(pack->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(pack->GetComponent<Rigidbody>()->isKinematic) << "its body as authored";
    EXPECT_EQ(pack->transform().position(), lying) << "a loose pack goes back where it lay";

    // The player leaves before the pack is shown again, so that the next walk enters the trigger
    // afresh instead of starting inside it. The second pick-up then takes the balance from 35 to
    // 60.
    player->transform().SetPosition({-3, 0.95f, 0});
    Frames(2);
    pack->gameObject()->SetActive(true);
    WalkTo(player, 0.5f);
    Seconds(0.5f);
    EXPECT_EQ(Stored(), 60);
}

TEST_F(MoneyPackWorld, APackCarriedBySomeoneKeepsThePlaceItsCarrierGivesIt) {
    MoneyPack* pack = Pack({0, 0.06f, 0}, 25);
    Frames(5);
    GameObject* carrier = GameObject::Create("Pedestrian");
    carrier->transform().SetPosition({5, 0, 5});
    pack->transform().SetParent(&carrier->transform(), false);
    pack->transform().SetLocalPosition({0, 1, 0.2f});
    // Unlike the loose pack of the test before, one with a parent must not return to startPos, or
    // a reset would tear it away from its carrier.
    pack->ResetThis();
    EXPECT_EQ(pack->transform().localPosition(), Vector3(0, 1, 0.2f));
}

TEST_F(MoneyPackWorld, OnlyThePlayerPicksItUp) {
    MoneyPack* pack = Pack({0, 0.06f, 0}, 25);
    Frames(30);
    GameObject* walker = Walker("enemy", {-3, 0.95f, 0});
    WalkTo(walker, 0.5f);
    Seconds(0.5f);
    EXPECT_EQ(Stored(), 10);
    EXPECT_TRUE(pack->gameObject()->activeSelf());
    EXPECT_FALSE(pack->inLock);
}

TEST_F(MoneyPackWorld, APackOfTheCollectQuestCountsOnceEvenIfItsPullEndsTwice) {
    MoneyPack* pack = Pack({0, 0.06f, 0}, 5);
    auto* quest = GameObject::Create("Quest")->AddComponent<FakeCollectQuest>();
    pack->quest = quest;
    Frames(30);
    GameObject* player = Walker("Player", {-3, 0.95f, 0});
    WalkTo(player, 0.5f);
    // A second pull ending after the first (an authored second trigger, say) pays nothing more.
    pack->gameObject()->SetActive(true);
    // Calls the handler directly, because the first pick-up switched the trigger off and physics
    // would report no second touch.
    pack->OnTriggerEnter(*player->GetComponent<CharacterController>());
    Seconds(0.5f);
    EXPECT_EQ(quest->collectCount, 1);
    EXPECT_EQ(quest->progressCalls, 1);
    // The starting 10 plus one payment of 5; a second payment would make it 20.
    EXPECT_EQ(Stored(), 15);
}

}  // namespace
