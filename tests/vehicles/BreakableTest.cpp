// The shipped breakable props: each breaks once into pieces that scatter and vanish one by one, a
// hydrant's or bin's root at the next frame, a fence's or barrier's model at once and its root after
// 2 s; the player's car breaks them at any speed, other cars do not; piece lists of two lengths are an
// authoring error.
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Time.h"
#include "tests/vehicles/TrafficFixture.h"
#include "vehicles/Breakable.h"
#include "vehicles/BreakablePiece.h"

using namespace sb;
using namespace sbtest;

namespace {

// Places props from their shipped templates in the traffic tests' world, so the tests check the
// authored data together with the breaking code.
class BreakableTest : public TrafficTest {
protected:
    // Issues in the template fail the test but do not stop it; null comes back when there is no
    // template or it has no Breakable. The yaw is in degrees.
    Breakable* Prop(const std::string& kind, Vector3 at, float yaw = 0) {
        std::vector<LoadIssue> issues;
        GameObject* t = engine->assets().LoadTemplate("templates/props/" + kind + ".json", issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].ToString());
        return t ? Instantiate(*t, at, Quaternion::Euler(0, yaw, 0))->GetComponent<Breakable>() : nullptr;
    }
    // Keeps the order of the colliders, so index i means the same piece here, in colliders and in
    // Rigidbodies. The pointers are still read after the pieces have vanished, which works because
    // vanishing makes them inactive.
    static std::vector<GameObject*> Pieces(const Breakable& b) {
        std::vector<GameObject*> out;
        for (const Ref<Collider>& c : b.colliders) out.push_back(c->gameObject());
        return out;
    }
};

}  // namespace

TEST_F(BreakableTest, APropBreaksOnceIntoPiecesThatScatterAndVanishOneByOne) {
    struct Row {
        const char* kind;
        BreakableType type;
    };
    const Row rows[] = {{"Hydrant", BreakableType::Tree}, {"Bin", BreakableType::Tree},
                        {"Fence", BreakableType::Fence}, {"Barrier", BreakableType::Fence}};
    // Props stand 20 apart, from -40 to 20, which keeps the scattered pieces of one row away from
    // the next prop.
    float x = -40;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        Breakable* prop = Prop(r.kind, {x, 0, 0});
        Frames(2);
        ASSERT_EQ(prop->myType, r.type);
        ASSERT_EQ(prop->Rigidbodies.size(), prop->colliders.size());
        ASSERT_GE(prop->colliders.size(), 4u);
        EXPECT_TRUE(prop->mainCol->enabled());
        for (GameObject* p : Pieces(*prop)) EXPECT_FALSE(p->activeSelf()) << p->name << " waits hidden";

        std::vector<GameObject*> pieces = Pieces(*prop);
        // The lifetimes are noted before the break, to compare with what is measured later. In
        // goneAt, -1 means the piece has not been seen to vanish.
        std::vector<float> times, goneAt(pieces.size(), -1);
        for (GameObject* p : pieces) times.push_back(p->GetComponent<BreakablePiece>()->time);
        // Passing Tree to all four rows shows that myType decides: the fence and the barrier still
        // have to close in the fence's way.
        prop->Break(BreakableType::Tree);  // the argument is not what decides
        const double brokeAt = Time::GameTime();
        EXPECT_TRUE(prop->isBreaked);
        EXPECT_FALSE(prop->mainCol->enabled());
        // Pieces must leave their parent, because the root is switched off later and would hide
        // whatever is still under it. Collider, body and piece script must all be working for a
        // piece to fall, land and time its own end.
        for (size_t i = 0; i < prop->colliders.size(); ++i) {
            GameObject* p = prop->colliders[i]->gameObject();
            EXPECT_TRUE(p->activeSelf()) << p->name;
            EXPECT_EQ(p->transform().parent(), nullptr) << p->name << " goes to the scene root";
            EXPECT_TRUE(prop->colliders[i]->enabled()) << p->name;
            EXPECT_FALSE(prop->Rigidbodies[i]->isKinematic) << p->name;
            EXPECT_TRUE(p->GetComponent<BreakablePiece>()->enabled()) << p->name;
        }
        if (r.type == BreakableType::Fence) {
            EXPECT_FALSE(prop->fenceCombine->activeSelf()) << "the intact model goes at once";
        }
        Frames(1);
        EXPECT_EQ(prop->gameObject()->activeSelf(), r.type == BreakableType::Fence) << "a tree's root goes at the next frame";
        // Waits until 0.05 s before the closing time, finds the root still there, then steps 0.1 s
        // on and finds it gone. The moment is thus held to about 0.05 s on either side.
        if (r.type == BreakableType::Fence) {
            while (Time::GameTime() - brokeAt < Breakable::kFenceCloseSeconds - 0.05) Frames(1);
            EXPECT_TRUE(prop->gameObject()->activeSelf()) << "a fence's root stays 2 s";
            Seconds(0.1f);
            EXPECT_FALSE(prop->gameObject()->activeSelf());
        }

        // Each piece goes when its own time is up, and not before; they go one by one.
        float lowestRest = 1e9f;
        // Counts 6 s from the break, so a piece that lives longer keeps -1 and fails. For a fence
        // about 2 s have passed already, and a piece gone by then would be noted late; its pieces
        // therefore need lifetimes beyond that wait.
        while (Time::GameTime() - brokeAt < 6) {
            Frames(1);
            for (size_t i = 0; i < pieces.size(); ++i)
                if (goneAt[i] < 0 && !pieces[i]->activeSelf()) {
                    // Time and height are taken in the first frame the piece is found inactive,
                    // when its transform still has the place where it came to rest.
                    goneAt[i] = static_cast<float>(Time::GameTime() - brokeAt);
                    lowestRest = std::min(lowestRest, pieces[i]->transform().position().y);
                }
        }
        std::set<int> distinct;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(goneAt[i], times[i], 0.1f) << pieces[i]->name;
            // Sorts the times into tenths of a second, so 2.34 s falls in 23. One shared tenth is
            // allowed, as two close times can land in the same one.
            distinct.insert(static_cast<int>(goneAt[i] * 10));
        }
        EXPECT_GE(distinct.size(), pieces.size() - 1) << "one by one";
        EXPECT_GT(lowestRest, -0.1f) << "the pieces lie on the ground, not in it";

        // Breaking again must not bring back or restart the pieces that have already gone.
        prop->Break(r.type);
        for (GameObject* p : pieces) EXPECT_FALSE(p->activeSelf()) << p->name << ": a second hit does nothing";
        x += 20;
    }
}

TEST_F(BreakableTest, ThePlayersCarBreaksAPropAtAnySpeedAndOtherCarsDoNot) {
    struct Row {
        const char* what;
        float kmh;
        bool isCurrentCar;
        bool breaks;
    };
    // The speed that must not break the fence, 20 km/h, lies between the two that must, so speed
    // cannot explain the different outcome.
    const Row rows[] = {
        {"the player's car at 5 km/h", 5, true, true},
        {"the player's car at 50 km/h", 50, true, true},
        {"another car at 20 km/h", 20, false, false},
    };
    float x = -40;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Breakable* fence = Prop("Fence", {x, 0, 0});
        CarControllerZelto* car = Car("Pickup", {x, 0, -30});
        Frames(2);
        PlayerController* player = ThePlayer({x + 15, 0.95f, -30});
        Drive(*player, *car);
        // The same car is set up and driven in all rows; clearing currentCar is what makes it
        // another car here.
        if (!r.isCurrentCar) player->currentCar = nullptr;
        const Transform& body = car->transform();
        // The car starts at z -30 and the fence stands at 0, so passing 3 means it has gone
        // through. A car that is stopped does not reach that point.
        DriveFor(*car->vehicleController, r.kmh, 40, [&] { return body.position().z > 3; });
        EXPECT_EQ(fence->isBreaked, r.breaks);
        if (r.breaks) {
            EXPECT_GT(body.position().z, 3) << "the car goes through";
            // Takes the piece furthest from a point half a unit above the prop's foot; at least
            // one must have flown more than 1 away.
            float scattered = 0;
            for (const Ref<Collider>& c : fence->colliders)
                scattered = std::max(scattered, Vector3::Distance(c->transform().position(), Vector3{x, 0.5f, 0}));
            EXPECT_GT(scattered, 1) << "the pieces fly";
        } else {
            EXPECT_LT(body.position().z, -1) << "the fence stops the car";
        }
        // The next row asks for a player of its own, so this one goes first, with a frame for the
        // removal to take effect.
        Destroy(player->gameObject());
        Frames(1);
        x += 25;
    }
}

// Gives a hand-made prop two bodies and one collider, and expects one clear message and a prop
// that stays whole.
TEST_F(BreakableTest, PieceListsOfTwoLengthsAreAnError) {
    std::vector<std::string> errors;
    const int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    GameObject* g = GameObject::Create("Crate");
    // Kept inactive while the lists are filled, so the component wakes with the mismatch already
    // in place.
    g->SetActive(false);
    auto* b = g->AddComponent<Breakable>();
    b->mainCol = g->AddComponent<BoxCollider>();
    for (int i = 0; i < 2; ++i) {
        GameObject* piece = GameObject::Create("Piece", &g->transform());
        b->Rigidbodies.emplace_back(piece->AddComponent<Rigidbody>());
        // Only the first piece gets a collider, which leaves the lists at 2 and 1, the numbers
        // expected in the message.
        if (i == 0) b->colliders.emplace_back(piece->AddComponent<BoxCollider>());
    }
    g->SetActive(true);
    Frames(2);
    Log::RemoveSink(sink);
    // Exactly one over two frames, so the error is not repeated each frame. The check stops the
    // test because the lines below read the first entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Crate\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("2 rigid bodies but 1 colliders"), std::string::npos) << errors[0];
    // A prop with mismatched lists must refuse to break: the flag stays false and the main
    // collider stays on, so it remains a solid obstacle.
    b->Break(BreakableType::Tree);
    EXPECT_FALSE(b->isBreaked);
    EXPECT_TRUE(b->mainCol->enabled());
}
