// The physics world: queries, trigger and collision events, rigid bodies, joints, the layer matrix.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/Registry.h"
#include "tests/platform/PhysicsFixture.h"

using namespace sb;
using sbtest::Listener;

namespace {

// This is a layer index, not a mask. An object's layer field takes it as it is, while a query mask
// needs 1u << kGroundLayer, which is 256.
constexpr int kGroundLayer = 8;  // "Ground" in the test fixtures' project.json

// Adds nothing to its base, so each of these tests starts with an engine and a physics world and
// makes its own objects, floor included.
class WorldTest : public sbtest::PhysicsTest {};

// The tolerance holds for each axis by itself, not for the distance between the points. The checks
// do not stop the test, so one call can report all three axes, and the label is what tells the
// caller's cases apart in a failure.
void ExpectNear(Vector3 a, Vector3 b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A row of things along +z at height 1: box A (z 4..6), trigger T (z 9..11), wall W on the
// "Ground" layer (z 14..16).
class QueryTest : public sbtest::PhysicsTest {
protected:
    // The base SetUp has to come first, because it makes the engine and the world these boxes are
    // to live in.
    void SetUp() override {
        PhysicsTest::SetUp();
        a = Box({0, 1, 5}, {2, 2, 2}, {}, 0, false, "A");
        t = Box({0, 1, 10}, {2, 2, 2}, {}, 0, true, "T");
        w = Box({0, 1, 15}, {2, 2, 2}, {}, kGroundLayer, false, "W");
    }
    // Borrowed pointers, not owned by the fixture. A test that destroys one of these objects must
    // not use its pointer afterwards.
    BoxCollider *a = nullptr, *t = nullptr, *w = nullptr;
};

}  // namespace

// Runs a table of casts along +z, each at most 100 long. A collider the cast starts in, or for a
// sphere already overlaps, is passed over, and the next one in the row is expected instead.
TEST_F(QueryTest, RaysAndSphereCasts) {
    const uint32_t all = Physics::kAllLayers;
    const uint32_t defaultOnly = 1u << 0;
    const auto ignore = QueryTriggerInteraction::Ignore, collide = QueryTriggerInteraction::Collide;
    // The distance is how far the origin travels, not how far away the surface is. For a sphere
    // that leaves out the radius: from z 0 with radius 0.5, the centre stops at 3.5 in front of
    // A's face at 4.
    struct Case {
        const char* what;
        Vector3 origin;
        float radius;  // 0: a ray
        uint32_t mask;
        QueryTriggerInteraction triggers;
        const char* hit;  // nullptr: no hit
        float distance;
    };
    // The two cases near A's face lie on either side of touching. At z 3.7 the sphere reaches 4.2
    // and overlaps A, so it goes on to W: 14 - 0.5 - 3.7 = 9.8. At z 3.4 it reaches only 3.9, so
    // it hits A after 0.1.
    const Case cases[] = {
        {"ray hits the first box", {0, 1, 0}, 0, all, ignore, "A", 4},
        {"ray from inside a box passes it", {0, 1, 5}, 0, all, ignore, "W", 9},
        {"ray hits the trigger when asked", {0, 1, 5}, 0, all, collide, "T", 4},
        {"ray from inside the trigger passes it", {0, 1, 10}, 0, all, collide, "W", 4},
        {"layer mask skips the wall", {0, 1, 5}, 0, defaultOnly, ignore, nullptr, 0},
        {"layer mask skips the box", {0, 1, 0}, 0, 1u << kGroundLayer, ignore, "W", 14},
        {"sphere stops a radius short", {0, 1, 0}, 0.5f, all, ignore, "A", 3.5f},
        {"sphere starting inside a box passes it", {0, 1, 5}, 0.5f, all, ignore, "W", 8.5f},
        {"sphere starting across a face passes it", {0, 1, 3.7f}, 0.5f, all, ignore, "W", 9.8f},
        {"sphere starting just clear of a face hits it", {0, 1, 3.4f}, 0.5f, all, ignore, "A", 0.1f},
        {"sphere hits the trigger when asked", {0, 1, 6.7f}, 0.5f, all, collide, "T", 1.8f},
        {"sphere passes over everything", {0, 3, 0}, 0.5f, all, collide, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = c.radius > 0 ? Physics::SphereCast(c.origin, c.radius, Vector3::forward(), hit, 100, c.mask, c.triggers)
                                : Physics::Raycast(c.origin, Vector3::forward(), hit, 100, c.mask, c.triggers);
        // A wrong hit or miss ends the whole test, not just this case, since the checks below read
        // a record that a miss does not fill with anything meaningful.
        ASSERT_EQ(got, c.hit != nullptr) << c.what;
        if (!got) continue;
        EXPECT_EQ(hit.gameObject()->name, c.hit) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.what;
        // The casts all run along +z and the boxes are not rotated, so whichever box is hit, the
        // face that is met looks back along -z.
        ExpectNear(hit.normal, {0, 0, -1}, 1e-3f, c.what);
        // The contact point lies one radius beyond the place where the centre stops: 0 + 3.5 + 0.5
        // = 4 for the sphere against A. For a ray the radius is 0 and the two are the same.
        EXPECT_NEAR(hit.point.z, c.origin.z + c.distance + c.radius, 2e-3f) << c.what;
    }
}

TEST_F(QueryTest, LinecastAllHitsAndOverlaps) {
    RaycastHit hit;
    // The line ends 0.1 short of A's near face at z 4, so the length of the segment has to be
    // respected and not just its direction.
    EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 3.9f}));
    ASSERT_TRUE(Physics::Linecast({0, 1, 0}, {0, 1, 4.5f}, hit));
    EXPECT_EQ(hit.collider.Get(), a);
    // The far end inside a collider still counts as a hit on it.
    EXPECT_TRUE(Physics::Linecast({0, 1, 12}, {0, 1, 15}, hit));

    std::vector<RaycastHit> hits;
    // The hits are expected nearest first. From z -1 the near faces are 5, 10 and 15 away, which
    // gives A, T and W.
    ASSERT_EQ(Physics::RaycastAll(Ray({0, 1, -1}, Vector3::forward()), hits, 50, Physics::kAllLayers, QueryTriggerInteraction::Collide), 3);
    EXPECT_EQ(hits[0].collider.Get(), a);
    EXPECT_EQ(hits[1].collider.Get(), t);
    EXPECT_EQ(hits[2].collider.Get(), w);
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 1, -1}, Vector3::forward()), hits, 50), 2) << "triggers are skipped by default";

    std::vector<Collider*> found;
    // The sphere reaches from z 3.1 to 4.1, just past A's face at 4. The next check moves it back
    // by 0.2, so it ends at 3.9 and finds nothing.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 3.6f}, 0.5f, found), 1) << "touches A's face";
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 3.4f}, 0.5f, found), 0) << "0.1 short of A";
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 10}, 0.5f, found), 0) << "inside the trigger, triggers skipped";
    ASSERT_EQ(Physics::OverlapSphere({0, 1, 10}, 0.5f, found, Physics::kAllLayers, QueryTriggerInteraction::Collide), 1);
    EXPECT_EQ(found[0], t);
    // The sphere covers z 4.5 to 10.5, which meets A (4..6) and T (9..11) but stops well short of
    // W at 14. That is why the same sphere finds nothing when the mask is limited to W's layer.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 7.5f}, 3, found, Physics::kAllLayers, QueryTriggerInteraction::Collide), 2);
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 7.5f}, 3, found, 1u << kGroundLayer, QueryTriggerInteraction::Collide), 0);
    // The small sphere lies wholly inside W and touches none of its faces. An overlap query still
    // counts that, unlike a ray, which passes a box it starts in.
    EXPECT_TRUE(Physics::CheckSphere({0, 1, 15}, 0.1f));
}

// A street's ground slab is a long, thin box: rays straight down onto it, and along a rotated one,
// hit its top wherever they land (a convex cast against boxes this long misses or lands centimetres
// off).
TEST_F(QueryTest, RaysHitLongBoxesWhereTheyAre) {
    struct Case {
        const char* what;
        Vector3 size;
        float yaw;
    };
    const Case cases[] = {
        {"a 20 m slab", {10, 1, 20}, 0},
        {"a 400 m slab", {10, 1, 400}, 0},
        {"a 6 km slab", {10, 1, 6000}, 0},
        {"a 1 km slab turned 30 degrees", {10, 1, 1000}, 30},
    };
    for (const Case& c : cases) {
        // The centre is at y -0.5 and the slab is 1 thick, so its top is at y = 0. The height of a
        // hit is therefore its error, with nothing to subtract.
        BoxCollider* slab = Box({500, -0.5f, 0}, c.size, Quaternion::Euler(0, c.yaw, 0), 0, false, "Slab");
        const Vector3 along = Quaternion::Euler(0, c.yaw, 0) * Vector3::forward();
        int misses = 0;
        float worst = 0;
        for (int i = 0; i <= 100; ++i) {
            // The factor i / 50 - 1 runs from -1 to 1, so the 101 rays are spread over the middle
            // 90 percent of the length and stay clear of the ends. On the 6 km slab they run from
            // -2700 to 2700 m, 54 m apart.
            const Vector3 above = Vector3{500.3f, 0.63f, 0} + along * (c.size.z * 0.45f * (static_cast<float>(i) / 50 - 1));
            RaycastHit hit;
            // Misses are counted rather than asserted, so one bad ray does not hide the others,
            // and the worst height error is taken over the rays that did hit.
            if (!Physics::Raycast(above, Vector3::down(), hit, 1)) ++misses;
            else worst = std::max(worst, std::fabs(hit.point.y));
        }
        EXPECT_EQ(misses, 0) << c.what;
        EXPECT_LT(worst, 1e-3f) << c.what;
        // The slabs share one centre and one top height. If this one stayed, it could answer the
        // rays meant for the next and hide its misses, so it is destroyed and a step is run before
        // the loop goes on.
        Destroy(slab->gameObject());
        Steps(1);
    }
}

// No step or sync is run after switching the object or the collider off, so both must act on
// queries at once. Moving or resizing the collider, tested further down, goes through a sync
// first.
TEST_F(QueryTest, CollidersLeaveAndReturnWithTheirObjects) {
    a->gameObject()->SetActive(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vector3::forward(), hit, 100));
    EXPECT_EQ(hit.collider.Get(), w);
    a->gameObject()->SetActive(true);
    // The object is active again by now, so only the disabled collider itself can keep A out of
    // the next ray. With A gone the ray also passes T, a trigger, and reaches W.
    a->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vector3::forward(), hit, 100));
    EXPECT_EQ(hit.collider.Get(), w);
    a->SetEnabled(true);
    // Moves and field changes reach the queries at the next sync.
    a->transform().SetPosition({0, 1, 2});
    a->size = {1, 1, 1};
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vector3::forward(), hit, 100));
    EXPECT_EQ(hit.collider.Get(), a);
    // The box is now centred at z 2 and 1 deep, so its near face is at 2 - 0.5 = 1.5. The old size
    // would give 1 and the old place 4, so both changes must have arrived.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // A kept hit record empties when its collider goes.
    Destroy(a->gameObject());
    Steps(1);
    EXPECT_EQ(hit.collider.Get(), nullptr);
    // A is gone, T is skipped as a trigger, and W's face at z 14 is out of reach of a ray 13 long.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, Vector3::forward(), 13));
}

TEST_F(QueryTest, ScaledRotatedAndCompoundColliders) {
    // Scale: a unit sphere scaled by 3 is 1.5 m in radius; its centre offset scales too.
    GameObject* s = GameObject::Create("S");
    // The scale multiplies the centre offset as well as the radius. The centre comes to z 0 + 1 *
    // 3 = 3 and the radius to 1.5, so the ray from behind first meets the sphere at z 1.5.
    s->transform().SetPosition({10, 1, 0});
    s->transform().SetLocalScale({3, 3, 3});
    auto* sphere = s->AddComponent<SphereCollider>();
    sphere->center = {0, 0, 1};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({10, 1, -10}, Vector3::forward(), hit, 100));
    EXPECT_NEAR(hit.point.z, 3 - 1.5f, 2e-3f);

    // A rotated box: 30 degrees about Y turns its face, and the face normal, away from the ray.
    Box({-10, 1, 0}, {2, 2, 2}, Quaternion::Euler(0, 30, 0), 0, false, "R");
    ASSERT_TRUE(Physics::Raycast({-10, 1, -10}, Vector3::forward(), hit, 100));
    // The ray aims at the box centre, whose turned face is 1 away along its own normal. Along the
    // ray that makes 1 / cos 30 = 1.155, so the hit is at z -1.155 rather than -1.
    EXPECT_NEAR(hit.point.z, -1 / std::cos(30 * kDeg2Rad), 2e-3f);
    EXPECT_NEAR(std::fabs(hit.normal.x), 0.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -std::cos(30 * kDeg2Rad), 1e-3f);

    // Two child colliders of one body: the hit names the child it struck, and its body.
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPosition({20, 1, 0});
    auto* body = car->AddComponent<Rigidbody>();
    body->isKinematic = true;
    // The parts are centred at world x 19 and 21 and are 1 wide, so there is a gap between them
    // and each of the two rays below can strike only one.
    for (float x : {-1.0f, 1.0f}) {
        GameObject* part = GameObject::Create(x < 0 ? "Left" : "Right", &car->transform());
        part->transform().SetLocalPosition({x, 0, 0});
        part->AddComponent<BoxCollider>()->size = {1, 1, 1};
    }
    ASSERT_TRUE(Physics::Raycast({21, 1, -10}, Vector3::forward(), hit, 100));
    EXPECT_EQ(hit.gameObject()->name, "Right");
    EXPECT_EQ(hit.rigidbody(), body);
    ASSERT_TRUE(Physics::Raycast({19, 1, -10}, Vector3::forward(), hit, 100));
    EXPECT_EQ(hit.gameObject()->name, "Left");
}

TEST_F(QueryTest, MeshesAreHitOnTheirFrontFacesOnly) {
    GameObject* g = GameObject::Create("Mesh");
    g->transform().SetPosition({0, 1, 30});
    g->transform().SetLocalScale({2, 2, 2});
    g->AddComponent<MeshCollider>()->shape = "Cube";
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 20}, Vector3::forward(), hit, 100));
    // The cube is scaled by 2 around z 30, so its near face is at 29. The ray further down starts
    // at z 30, inside it, and must leave without a hit.
    EXPECT_NEAR(hit.point.z, 29, 1e-3f);
    EXPECT_GE(hit.triangleIndex, 0);
    EXPECT_FALSE(Physics::Raycast({0, 1, 30}, Vector3::forward(), 100)) << "from inside: back faces only";

    // A bad index is left out, not read.
    GameObject* bad = GameObject::Create("Bad");
    auto* m = bad->AddComponent<MeshCollider>();
    // The first triangle is wound 0, 2, 1 so that its front faces up, towards the ray cast from
    // above. The second one asks for vertex 7 of three. Dropping it must leave the first still
    // hittable.
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m->triangles = {0, 2, 1, 0, 1, 7};
    // The vertex and index lists are written directly, so the collider is told of the change
    // before the sync that carries it to the queries.
    m->MarkMeshChanged();
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, Vector3::down(), 5));
}

TEST_F(QueryTest, GeometryForOtherFacilities) {
    std::vector<Vector3> verts;
    std::vector<int> idx;
    a->AppendWorldTriangles(verts, idx);
    // Six faces of two triangles each make 12 triangles, with three indices apiece.
    ASSERT_EQ(idx.size(), 36u);
    // Every triangle faces away from the box centre.
    for (size_t i = 0; i < idx.size(); i += 3) {
        Vector3 p = verts[static_cast<size_t>(idx[i])], q = verts[static_cast<size_t>(idx[i + 1])], r = verts[static_cast<size_t>(idx[i + 2])];
        Vector3 n = Vector3::Cross(q - p, r - p);
        // The cross product gives the direction the winding faces, and the other vector runs from
        // A's centre at (0, 1, 5) to the middle of the triangle. A positive product means the
        // triangle faces outwards.
        EXPECT_GT(Vector3::Dot(n, (p + q + r) / 3 - Vector3{0, 1, 5}), 0) << "triangle " << i / 3;
    }
    EXPECT_TRUE(a->isStatic());
    Bounds b = a->bounds();
    ExpectNear(b.min, {-1, 0, 4}, 1e-5f, "bounds min");
    ExpectNear(b.max, {1, 2, 6}, 1e-5f, "bounds max");

    GameObject* g = GameObject::Create("Capsule");
    g->AddComponent<CapsuleCollider>();
    // The triangles are appended to whatever the lists already hold. Left in, the box's vertices
    // and indices would be checked as part of the capsule below.
    verts.clear();
    idx.clear();
    g->GetComponent<CapsuleCollider>()->AppendWorldTriangles(verts, idx);
    for (size_t i = 0; i < idx.size(); i += 3) {
        Vector3 p = verts[static_cast<size_t>(idx[i])], q = verts[static_cast<size_t>(idx[i + 1])], r = verts[static_cast<size_t>(idx[i + 2])];
        Vector3 n = Vector3::Cross(q - p, r - p);
        // A triangle without area has no facing: its cross product is zero, and the strict check
        // that follows would fail on it.
        if (n.SqrMagnitude() < 1e-12f) continue;  // at the poles
        EXPECT_GT(Vector3::Dot(n, (p + q + r) / 3), 0) << "capsule triangle " << i / 3;
    }
    for (const Vector3& v : verts) EXPECT_LE(std::fabs(v.y), 1.0f + 1e-5f);

    std::vector<Vector3> lines;
    std::vector<Color> colors;
    world->AppendDebugLines(lines, colors);
    // Two points make a line and each line has one colour, so the number of points is even and
    // twice the number of colours.
    EXPECT_EQ(lines.size() % 2, 0u);
    EXPECT_EQ(colors.size() * 2, lines.size());
}

// ---- Events ----

namespace {

// The zone covers x -1 to 1 and the mover is a sphere of radius 0.25, so the two overlap while the
// mover's x is within 1.25 of zero. The mover is kinematic, so gravity does not carry it off and
// it goes only where a test puts it. Both sides have a log, so a test can compare what each one
// heard.
class TriggerTest : public sbtest::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        zone = Box({0, 0, 0}, {2, 2, 2}, {}, 0, true, "Zone")->gameObject();
        zoneLog = zone->AddComponent<Listener>();
        mover = GameObject::Create("Mover");
        mover->transform().SetPosition({-5, 0, 0});
        mover->AddComponent<SphereCollider>()->radius = 0.25f;
        mover->AddComponent<Rigidbody>()->isKinematic = true;
        moverLog = mover->AddComponent<Listener>();
    }
    // Moves the mover to x over one fixed step.
    void MoveTo(float x) {
        // The position is written before the step, so that this same step finds or drops the
        // overlap and its events are in the logs when the call returns.
        mover->transform().SetPosition({x, 0, 0});
        Steps(1);
    }
    GameObject *zone = nullptr, *mover = nullptr;
    Listener *zoneLog = nullptr, *moverLog = nullptr;
};

}  // namespace

TEST_F(TriggerTest, EnterStayExitOnceEachOnBothSides) {
    MoveTo(-3);
    EXPECT_EQ(zoneLog->enters, 0);
    // The steps of 0.25 are exact in floating point, so the loop runs for -0.5, -0.25, 0, 0.25 and
    // 0.5. The first brings the enter and the other four a stay each.
    for (float x = -0.5f; x <= 0.5f; x += 0.25f) MoveTo(x);  // five steps inside
    MoveTo(3);
    // The mover has already left at x 3. This further step outside would show up an exit that is
    // sent twice.
    MoveTo(4);
    for (Listener* l : {zoneLog, moverLog}) {
        EXPECT_EQ(l->enters, 1);
        EXPECT_EQ(l->stays, 4) << "a stay in every step after the entering one";
        EXPECT_EQ(l->exits, 1);
    }
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Mover", "exit:Mover"}));
    EXPECT_EQ(moverLog->log, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
    EXPECT_EQ(world->stats().triggerPairs, 0);
}

TEST_F(TriggerTest, LeavingByDeactivationDestructionOrDisablingEndsTheOverlap) {
    struct Case {
        const char* what;
        void (*leave)(GameObject& mover, GameObject& zone);
        // False where the mover itself is deactivated or destroyed. Its exits are then left
        // unchecked, while the zone's side of the same overlap is still checked.
        bool moverHearsExit;
    };
    const Case cases[] = {
        {"mover deactivated", [](GameObject& m, GameObject&) { m.SetActive(false); }, false},
        {"mover destroyed", [](GameObject& m, GameObject&) { Destroy(&m); }, false},
        {"mover's collider disabled", [](GameObject& m, GameObject&) { m.GetComponent<SphereCollider>()->SetEnabled(false); }, true},
        {"zone deactivated", [](GameObject&, GameObject& z) { z.SetActive(false); }, true},
        {"zone's collider destroyed", [](GameObject&, GameObject& z) { Destroy(z.GetComponent<BoxCollider>()); }, true},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh world. Tearing down drops the engine, and setting up again makes
        // a new one and points the zone, the mover and their logs at new objects, so nothing from
        // the last case is counted.
        TearDown();
        SetUp();
        MoveTo(0);
        // A second step inside makes sure the overlap is an established one, past its enter,
        // before one side leaves.
        MoveTo(0.1f);
        c.leave(*mover, *zone);
        Steps(3);
        // A zone that has been switched off is not asked what it heard. When only its collider is
        // destroyed the zone stays active, so it must have one enter and one exit.
        if (zone->activeInHierarchy()) {
            EXPECT_EQ(zoneLog->enters, 1) << c.what;
            EXPECT_EQ(zoneLog->exits, 1) << c.what;
        }
        if (c.moverHearsExit) {
            EXPECT_EQ(moverLog->exits, 1) << c.what;
        }
        // The case is picked by its text, so changing that label in the table also changes whether
        // this check runs.
        if (c.moverHearsExit || c.what == std::string("mover deactivated")) {  // a destroyed mover's log is gone
            EXPECT_EQ(moverLog->enters, 1) << c.what;
        }
        EXPECT_EQ(world->stats().triggerPairs, 0) << c.what;
    }
}

// The mover never changes position. Being switched off must end the overlap and being switched on
// must start a new one, without any movement to set it off.
TEST_F(TriggerTest, ComingBackEntersAgain) {
    MoveTo(0);
    mover->SetActive(false);
    Steps(2);
    mover->SetActive(true);
    Steps(2);
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Mover", "exit:Mover", "enter:Mover"}));
}

// The mover is switched off from inside the zone's enter callback, while events are being handed
// out. The zone must still get the exit that matches its enter, only once, and no stay in between.
TEST_F(TriggerTest, AHandlerThatDeactivatesTheOtherSideGetsOneExit) {
    struct Bouncer : Component {
        void OnTriggerEnter(Collider& other) override { other.gameObject()->SetActive(false); }
    };
    zone->AddComponent<Bouncer>();
    MoveTo(0);
    Steps(2);
    EXPECT_EQ(zoneLog->enters, 1);
    EXPECT_EQ(zoneLog->exits, 1);
    EXPECT_EQ(zoneLog->stays, 0);
}

TEST_F(TriggerTest, ChildTriggerOfABodyTellsTheChildAndTheBody) {
    // The trigger sits on a child of the moving body: both objects hear of it.
    mover->GetComponent<SphereCollider>()->SetEnabled(false);
    // The probe sits at the mover's origin and has no body of its own, so it travels with the
    // mover's. The mover's own sphere is off by now, which leaves the probe's trigger as the only
    // source of events.
    GameObject* probe = GameObject::Create("Probe", &mover->transform());
    auto* sensor = probe->AddComponent<SphereCollider>();
    sensor->isTrigger = true;
    sensor->radius = 0.3f;
    Listener* probeLog = probe->AddComponent<Listener>();
    // A plain static box in the way: it hears nothing (static colliders get no trigger events
    // from static triggers, but this trigger moves with a body).
    Box({6, 0, 0}, {1, 1, 1}, {}, 0, false, "Crate");
    zone->GetComponent<BoxCollider>()->isTrigger = false;  // the zone becomes a solid crate too
    MoveTo(0);
    // At x 3 the probe reaches from 2.7 to 3.3, between the zone, which ends at 1, and the crate,
    // which starts at 5.5. It has to leave one before it enters the other, which fixes the order
    // of the log.
    MoveTo(3);
    MoveTo(6);
    EXPECT_EQ(probeLog->log, (std::vector<std::string>{"enter:Zone", "exit:Zone", "enter:Crate"}));
    EXPECT_EQ(moverLog->log, probeLog->log);
}

TEST_F(TriggerTest, ATriggerMovedOntoABodyAtRestEntersAndLeavesThoughNothingElseMoves) {
    // The body sits still while the trigger comes to it and jumps away again: the pair has to be
    // found from the trigger's side and dropped without any other motion in the world.
    MoveTo(5);
    // Some steps with nothing moving, so that the mover is truly at rest when the zone jumps onto
    // it.
    Steps(3);
    const Ray down({5, 3, 0}, Vector3::down());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(down, hit, 10));
    EXPECT_EQ(hit.collider->gameObject(), mover) << "a ray meets the kinematic body";
    zone->transform().SetPosition({5, 0, 0});
    Steps(1);
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Mover"}));
    zone->transform().SetPosition({30, 0, 0});
    Steps(3);
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Mover", "exit:Mover"}));
    EXPECT_EQ(moverLog->exits, 1);
    EXPECT_EQ(world->stats().triggerPairs, 0);
}

// The rock lies wholly inside the zone, but neither has a Rigidbody, so the overlap raises no
// event.
TEST_F(TriggerTest, StaticTriggersIgnoreStaticColliders) {
    Box({0, 0, 0}, {1, 1, 1}, {}, 0, false, "Rock");
    Steps(3);
    EXPECT_EQ(zoneLog->enters, 0);
}

TEST_F(TriggerTest, PointerClicksReachTheHitObject) {
    // No step has run in this test yet, so the sync is what brings the fixture's objects up to
    // date for the pointer ray.
    Physics::SyncTransforms();
    // The zone is a trigger, so the pointer ray takes triggers in, unlike the other queries by
    // default. It returns the collider and also calls OnMouseDown on its object. A ray that meets
    // nothing returns null and adds no click.
    EXPECT_EQ(Physics::PointerDown(Ray({0, 0, -5}, Vector3::forward())), zone->GetComponent<BoxCollider>());
    EXPECT_EQ(zoneLog->clicks, 1);
    EXPECT_EQ(Physics::PointerDown(Ray({0, 5, -5}, Vector3::forward())), nullptr);
    EXPECT_EQ(zoneLog->clicks, 1);
}

TEST_F(WorldTest, CollisionEnterAndExit) {
    Ground()->gameObject()->AddComponent<Listener>();
    Rigidbody* ball = Ball({0, 2, 0});
    Listener* ballLog = ball->gameObject()->AddComponent<Listener>();
    Listener* groundLog = GameObject::Find("Ground")->GetComponent<Listener>();
    // The ball's underside falls 1.5 m, which takes about 0.55 s of the 1.2 s run here. The rest
    // is spent lying on the ground, where a lasting contact must not count as another enter.
    Steps(60);
    EXPECT_EQ(ballLog->collisionEnters, 1);
    EXPECT_EQ(groundLog->collisionEnters, 1);
    EXPECT_EQ(ballLog->lastCollision.collider->gameObject()->name, "Ground");
    EXPECT_EQ(ballLog->lastCollision.thisCollider, ball->GetComponent<SphereCollider>());
    // The ball hit at about sqrt(2 g 1.5) m/s: the ground comes up at it.
    EXPECT_GT(ballLog->lastCollision.relativeVelocity.y, 4.0f);
    EXPECT_NEAR(ballLog->lastCollision.GetContact(0).normal.y, 1, 1e-3f);
    // Each side gets the relative velocity from its own point of view, so the sign the ground sees
    // is the opposite of the ball's.
    EXPECT_LT(groundLog->lastCollision.relativeVelocity.y, -4.0f);
    EXPECT_EQ(world->stats().contactPairs, 1);

    // The ball does not move away here, it ceases to exist. The ground must still hear the contact
    // end, and the pair must not stay in the world's count.
    Destroy(ball->gameObject());
    Steps(1);
    EXPECT_EQ(groundLog->collisionExits, 1);
    EXPECT_EQ(world->stats().contactPairs, 0);
}

// ---- Rigid bodies ----

TEST_F(WorldTest, ForceModes) {
    Physics::SetGravity(Vector3::zero());
    const float dt = 0.02f;
    struct Case {
        ForceMode mode;
        float mass;
        float expectedVelocity;  // after one step, for a push of 10 along x
    };
    // With a mass of 2 and a step of 0.02 s the expected speeds are 0.1, 0.2, 5 and 10. The mass
    // divides only the force and the impulse, and the step length scales only the force and the
    // acceleration.
    const Case cases[] = {
        {ForceMode::Force, 2, 10 / 2.0f * dt},
        {ForceMode::Acceleration, 2, 10 * dt},
        {ForceMode::Impulse, 2, 10 / 2.0f},
        {ForceMode::VelocityChange, 2, 10},
    };
    for (const Case& c : cases) {
        Rigidbody* rb = Ball({0, 0, 0}, 0.5f, c.mass);
        rb->angularDrag = 0;
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-4f) << static_cast<int>(c.mode);
        Steps(1);  // a force lasts one step; an impulse is not repeated
        EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-4f) << static_cast<int>(c.mode);
        Destroy(rb->gameObject());
        Steps(1);
    }

    // Relative force and torque follow the body's rotation.
    Rigidbody* rb = Ball({0, 0, 0});
    // A quarter turn about Y carries the body's +z to world +x and its +x to world -z. The push
    // therefore shows up as +1 along x and the spin as -1 about z.
    rb->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    rb->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
    rb->AddRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-3f);
    EXPECT_NEAR(rb->angularVelocity().z, -1, 2e-2f);
    // An off-centre push also turns it.
    Rigidbody* other = Ball({5, 0, 0});
    // The push along z lands 1 m to the side of the ball's centre at x 5, so its lever arm turns
    // the ball about the y axis.
    other->AddForceAtPosition({0, 0, 1}, {6, 0, 0}, ForceMode::Impulse);
    Steps(1);
    EXPECT_GT(std::fabs(other->angularVelocity().y), 0.5f);
}

TEST_F(WorldTest, GravityDragAndSleep) {
    Rigidbody* faller = Ball({0, 10, 0});
    Rigidbody* floater = Ball({5, 10, 0});
    floater->useGravity = false;
    Rigidbody* dragged = Ball({10, 10, 0});
    dragged->useGravity = false;
    dragged->drag = 5;
    dragged->SetVelocity({10, 0, 0});
    Steps(1);
    EXPECT_NEAR(faller->velocity().y, -9.81f * 0.02f, 1e-4f);
    EXPECT_NEAR(floater->velocity().y, 0, 1e-6f);
    // Drag divides the speed: 10 / (1 + 0.1) = 9.091. Taking off a tenth of the speed instead
    // would give 9, which is well outside the tolerance.
    EXPECT_NEAR(dragged->velocity().x, 10 / (1 + 0.02f * 5), 1e-3f);
    Steps(49);
    EXPECT_NEAR(faller->transform().position().y, 10 - 0.5f * 9.81f, 0.15f) << "about a second of free fall";

    floater->Sleep();
    EXPECT_TRUE(floater->IsSleeping());
    floater->WakeUp();
    EXPECT_FALSE(floater->IsSleeping());
    // A ball at rest on the ground falls asleep by itself.
    Ground();
    Rigidbody* rester = Ball({0, 0.5f, 5});
    Steps(200);
    EXPECT_TRUE(rester->IsSleeping());
    EXPECT_NEAR(rester->transform().position().y, 0.5f, 0.02f);
}

// The centre of mass moves by its offset, set before the body joins or while it is in the world,
// and a body pushed at its new centre does not turn.
TEST_F(WorldTest, TheCentreOfMassMovesByItsOffset) {
    GameObject* g = GameObject::Create("Plank");
    g->transform().SetPosition({0, 5, 0});
    g->AddComponent<BoxCollider>()->size = {4, 0.2f, 1};
    auto* rb = g->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->centerOfMassOffset = {1, 0, 0};
    Steps(1);
    ExpectNear(rb->worldCenterOfMass(), {1, 5, 0}, 1e-4f, "set before it joined");
    // The offset counts from the centre the colliders give and replaces the earlier one. Added on
    // top of it, x would come out at 0 instead of -1.
    rb->centerOfMassOffset = {-1, -0.5f, 0};
    Steps(1);
    ExpectNear(rb->worldCenterOfMass(), {-1, 4.5f, 0}, 1e-4f, "changed in the world");
    ExpectNear(rb->position(), {0, 5, 0}, 1e-4f, "the object stays where it is");
    // The impulse is aimed exactly at the moved centre of mass, so it has no lever arm. About the
    // old centre it would have set the plank spinning.
    rb->AddForceAtPosition({0, 0, 100}, {-1, 4.5f, 0}, ForceMode::Impulse);
    Steps(5);
    EXPECT_LT(rb->angularVelocity().Magnitude(), 1e-4f);
}

TEST_F(WorldTest, KinematicBodiesFollowTheirTransformAndPushOthers) {
    Physics::SetGravity(Vector3::zero());
    GameObject* paddle = GameObject::Create("Paddle");
    paddle->AddComponent<BoxCollider>()->size = {1, 1, 1};
    Rigidbody* kin = paddle->AddComponent<Rigidbody>();
    kin->isKinematic = true;
    Rigidbody* ball = Ball({2, 0, 0});
    for (int i = 1; i <= 25; ++i) {
        // A step of 0.1 m in 0.02 s is the 5 m/s checked below. The paddle's front face is at x +
        // 0.5, so it meets the ball's near side at 1.5 after ten steps and pushes it for the rest.
        kin->MovePosition({0.1f * static_cast<float>(i), 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(paddle->transform().position().x, 2.5f, 1e-5f);
    EXPECT_NEAR(kin->velocity().x, 5, 0.01f) << "the speed it was moved at";
    EXPECT_GT(ball->velocity().x, 1.0f) << "pushed along";
    // The paddle ends with its front face at 2.5 + 0.5 = 3, so a ball that was pushed and not
    // passed through has its centre beyond that.
    EXPECT_GT(ball->transform().position().x, 3.0f);

    // Switching to dynamic hands it to the simulation; a transform write teleports it.
    Physics::SetGravity({0, -9.81f, 0});
    kin->isKinematic = false;
    Steps(5);
    EXPECT_LT(paddle->transform().position().y, -0.01f);
    paddle->transform().SetPosition({0, 50, 0});
    Steps(1);
    EXPECT_NEAR(kin->position().y, 50, 0.1f);
}

TEST_F(WorldTest, ABodysCollidersFollowItsScaleAndLayer) {
    Ground();
    Rigidbody* ball = Ball({0, 0.5f, 0});
    Steps(30);
    // The larger sphere starts half a metre deep in the ground, because its centre is still at 0.5
    // while its radius is now 1. The steps that follow give the contact time to lift it to its new
    // resting height.
    ball->transform().SetLocalScale({2, 2, 2});
    Steps(60);
    EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.03f) << "rests on its doubled radius";
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 1, 0}, Vector3::right(), hit, 10, 1u << 0));
    EXPECT_EQ(hit.rigidbody(), ball);
    ball->gameObject()->layer = kGroundLayer;
    // The layer is a plain field, and the step is what carries its new value to the collider in
    // the world. The two rays then check that the old layer has lost it and the new one has it.
    Steps(1);
    EXPECT_FALSE(Physics::Raycast({-5, 1, 0}, Vector3::right(), 10, 1u << 0)) << "its collider moved to the new layer";
    EXPECT_TRUE(Physics::Raycast({-5, 1, 0}, Vector3::right(), 10, 1u << kGroundLayer));
}

TEST_F(WorldTest, CentreOfMassFollowsTheColliders) {
    Physics::SetGravity(Vector3::zero());
    GameObject* g = GameObject::Create("Lopsided");
    auto* box = g->AddComponent<BoxCollider>();
    box->center = {2, 0, 0};
    Rigidbody* rb = g->AddComponent<Rigidbody>();
    // Asked before any step has run, so the centre of mass must already take in the collider's
    // offset.
    ExpectNear(rb->worldCenterOfMass(), {2, 0, 0}, 1e-4f, "centre of mass");
    // Spinning about the centre of mass moves the object's origin around it.
    rb->angularDrag = 0;
    // The origin is 2 m from the centre of mass at x 2. At pi radians a second, 50 steps of 0.02 s
    // make half a turn, which takes the origin from x 0 across to x 4.
    rb->SetAngularVelocity({0, kPi, 0});
    Steps(50);  // half a turn
    ExpectNear(g->transform().position(), {4, 0, 0}, 0.05f, "origin after half a turn");
    ExpectNear(rb->worldCenterOfMass(), {2, 0, 0}, 1e-3f, "centre of mass after half a turn");
}

TEST_F(WorldTest, RagdollFallsAndComesToRest) {
    Ground();
    // Pelvis, thigh and shin hanging from each other, dropped from a height, tilted.
    const sbtest::Leg leg = sbtest::JointedLeg(nullptr, {0, 2, 0}, CollisionDetectionMode::Continuous);
    Rigidbody *pelvis = leg.pelvis, *thigh = leg.thigh, *shin = leg.shin;
    // Thigh and shin are children of the pelvis, so turning it tilts the whole leg about the
    // pelvis and leaves the bones lined up. It is done before the first step, when the joints
    // form.
    pelvis->transform().SetRotation(Quaternion::Euler(0, 0, 30));
    Steps(1);
    EXPECT_EQ(world->stats().joints, 2) << "joints form at the step after they are made";

    Steps(400);
    for (Rigidbody* rb : {pelvis, thigh, shin}) {
        EXPECT_LT(rb->velocity().Magnitude(), 0.05f) << rb->gameObject()->name;
        EXPECT_GT(rb->worldCenterOfMass().y, 0.05f) << rb->gameObject()->name << " stays above the ground";
        EXPECT_LT(rb->worldCenterOfMass().y, 0.5f) << rb->gameObject()->name << " lies on the ground";
    }
    // The joints held: each child's anchor is still where its parent's end is.
    EXPECT_LT(Vector3::Distance(thigh->transform().position(), pelvis->transform().TransformPoint({0, -0.5f, 0})), 0.05f);
    // A bone's origin is the point it hangs from, so its distance to the lower end of its parent's
    // bone shows how far the joint has been pulled apart.
    EXPECT_LT(Vector3::Distance(shin->transform().position(), thigh->transform().TransformPoint({0, -0.5f, 0})), 0.05f);
}

TEST_F(WorldTest, KinematicRagdollTurnsDynamicWithItsJoints) {
    Ground();
    GameObject* a = GameObject::Create("A");
    a->transform().SetPosition({0, 3, 0});
    a->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    Rigidbody* ra = a->AddComponent<Rigidbody>();
    ra->isKinematic = true;
    GameObject* b = GameObject::Create("B");
    b->transform().SetPosition({0, 2.5f, 0});
    b->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    Rigidbody* rbB = b->AddComponent<Rigidbody>();
    rbB->isKinematic = true;
    auto* j = b->AddComponent<CharacterJoint>();
    j->connectedBody = ra;
    // The anchor is in B's own space: 2.5 + 0.25 = 2.75, halfway between the two centres and in
    // the gap between the boxes. The distance check below measures the same point from both
    // bodies.
    j->anchor = {0, 0.25f, 0};
    Steps(10);
    EXPECT_NEAR(b->transform().position().y, 2.5f, 1e-5f) << "kinematic: held where it is";
    rbB->isKinematic = false;  // the lower one swings from the held upper one
    rbB->AddForce({3, 0, 0}, ForceMode::VelocityChange);
    Steps(100);
    EXPECT_NEAR(Vector3::Distance(b->transform().TransformPoint({0, 0.25f, 0}), a->transform().position() + Vector3{0, -0.25f, 0}), 0, 0.05f);
    // The upper body is still kinematic, so the weight and swing of the lower one must not move it
    // at all.
    EXPECT_NEAR(a->transform().position().y, 3, 1e-5f);
}

// Bodies fired at 40 m/s (0.8 m a step) at a wall 5 cm thick: continuous collision stops each kind
// of body a game throws on the near side; without it the same ball is past the wall in one step.
TEST_F(WorldTest, ContinuousCollisionStopsFastBodiesAtAThinWall) {
    Physics::SetGravity(Vector3::zero());
    Box({0, 0, 5}, {4, 4, 0.05f}, {}, 0, false, "Wall");
    struct Case {
        const char* what;
        ColliderGeometry::Kind shape;
        Vector3 center;  // of the collider on the body's object
        CollisionDetectionMode mode;
        bool stops;
    };
    using K = ColliderGeometry::Kind;
    // Without continuous collision the ball goes from about z 4.8 to 5.6 in one step. It ends the
    // first at 4.855 and starts the second at 5.545, so at neither place does it touch the wall
    // between 4.975 and 5.025.
    const Case cases[] = {
        {"a thrown ball", K::Sphere, {}, CollisionDetectionMode::Continuous, true},
        {"a crate", K::Box, {}, CollisionDetectionMode::Continuous, true},
        {"a ragdoll bone, its capsule hanging from its joint", K::Capsule, {0, -0.2f, 0}, CollisionDetectionMode::Continuous, true},
        {"a ball without continuous collision", K::Sphere, {}, CollisionDetectionMode::Discrete, false},
    };
    for (const Case& c : cases) {
        GameObject* g = GameObject::Create("Thrown");
        if (c.shape == K::Sphere) {
            auto* s = g->AddComponent<SphereCollider>();
            s->radius = 0.055f;
            s->center = c.center;
        } else if (c.shape == K::Box) {
            auto* b = g->AddComponent<BoxCollider>();
            b->size = {0.3f, 0.3f, 0.3f};
            b->center = c.center;
        } else {
            auto* cap = g->AddComponent<CapsuleCollider>();
            cap->radius = 0.045f;
            cap->height = 0.46f;
            cap->center = c.center;
        }
        Rigidbody* rb = g->AddComponent<Rigidbody>();
        rb->collisionDetectionMode = c.mode;
        rb->SetVelocity({0, 0, 40});
        Steps(20);
        // Free flight over 20 steps would end near z 16, so the side of the wall is a clear
        // answer. The centre of mass is used because the capsule hangs below its object's origin.
        EXPECT_EQ(rb->worldCenterOfMass().z < 5, c.stops) << c.what << " at z " << rb->worldCenterOfMass().z;
        // The cases share one starting point and one path, so a body left lying at the wall would
        // be in the way of the next.
        Destroy(g);
        Steps(1);
    }
}

// ---- Layers ----

TEST_F(WorldTest, LayerMatrixAtRunTime) {
    Box({0, -0.5f, 0}, {10, 1, 10}, {}, kGroundLayer, false, "Floor");
    Rigidbody* ball = Ball({0, 1, 0});
    ball->gameObject()->layer = 9;
    Physics::IgnoreLayerCollision(kGroundLayer, 9);
    // The pair is set in one order and read in the other, so the rule has to hold both ways round.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, kGroundLayer));
    Steps(50);
    EXPECT_LT(ball->transform().position().y, -1) << "fell through";
    Physics::IgnoreLayerCollision(kGroundLayer, 9, false);
    ball->transform().SetPosition({0, 1, 0});
    // Moving the ball does not stop it. After a second of falling it would still carry nearly 10
    // m/s, so its speed is cleared too, to make the second drop start from rest like the first.
    ball->SetVelocity(Vector3::zero());
    Steps(50);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f) << "rests on the floor";
}

// Does without the shared fixture, which adds the world before there are any objects. Here the
// objects come first and the world has to pick them up as it joins the engine.
TEST(PhysicsLateWorldTest, AWorldAddedLaterTakesInWhatIsLive) {
    RegisterPlatformTypes();
    Engine engine({SB_TEST_FIXTURES, 1});
    GameObject* g = GameObject::Create("Early");
    g->AddComponent<BoxCollider>();
    g->AddComponent<Rigidbody>()->useGravity = false;
    // A live object with its collider switched off. The late world must pass it over, which is why
    // one collider is expected below and not two.
    GameObject::Create("Off")->AddComponent<BoxCollider>()->SetEnabled(false);
    auto* world = engine.AddModule(std::make_unique<PhysicsWorld>());
    EXPECT_EQ(world->stats().colliders, 1);
    EXPECT_EQ(world->stats().bodies, 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, Vector3::forward(), hit, 10));
    EXPECT_EQ(hit.rigidbody(), g->GetComponent<Rigidbody>());
}

TEST(PhysicsProjectTest, CollisionMatrixComesFromProjectJson) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "sb_physics_project";
    fs::create_directories(dir);
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the engine looks for it. The second pair names a layer that does not exist
    // and must not block anything else.
    std::ofstream(dir / "project.json") << R"({"kind": "project", "layers": {"0": "Default", "8": "Player", "9": "Ragdoll"},
        "collisionMatrix": [["Player", "Ragdoll"], ["Ragdoll", "Nowhere"]]})";
    RegisterPlatformTypes();
    {
        // The inner block ends the world and then the engine before the directory under them is
        // removed.
        Engine engine({dir.string(), 1});
        PhysicsWorld world(&engine.assets());
        EXPECT_TRUE(world.GetIgnoreLayerCollision(9, 8));
        EXPECT_FALSE(world.GetIgnoreLayerCollision(8, 0));
        // Every bit is set but the ninth: layer 8 meets all layers except 9. This also shows that
        // the pair with the unknown name left no mark on the mask.
        EXPECT_EQ(world.GetLayerCollisionMask(8), ~(1u << 9));
    }
    fs::remove_all(dir);
}

TEST_F(WorldTest, ASceneFileBuildsAWorkingYard) {
    // An empty result means the scene loaded. The rest of the test looks objects up by name and
    // uses them without a null check, so a failed load has to end it here.
    ASSERT_TRUE(engine->LoadSceneNow("PhysicsYard").empty());
    Steps(50);
    auto* cc = GameObject::Find("Player")->GetComponent<CharacterController>();
    EXPECT_EQ(cc->slopeLimit, 50);
    // The player falls onto the built-in plane and stands on it.
    EXPECT_TRUE(cc->Move({0, -0.5f, 0}) == CollisionFlags::Below);
    EXPECT_NEAR(cc->transform().position().y, 0.9f + 0.08f, 0.01f);
    // The door hangs from the kinematic frame by its hinge; a push swings it, it does not fall.
    Rigidbody* door = GameObject::Find("Door")->GetComponent<Rigidbody>();
    EXPECT_EQ(world->stats().joints, 1);
    // The push is given at a point half a metre along the door's own x axis, so it has a lever arm
    // to swing the door with.
    door->AddForceAtPosition({0, 0, 200}, door->transform().TransformPoint({0.5f, 0, 0}), ForceMode::Impulse);
    Steps(50);
    // Height and angle are checked together: the hinge must hold the door up against gravity and
    // still leave it free to turn.
    EXPECT_NEAR(door->transform().position().y, 1, 0.05f);
    EXPECT_GT(Quaternion::Angle(door->transform().rotation(), Quaternion::identity()), 10.0f);
    // The trigger zone is there for queries that want triggers.
    EXPECT_TRUE(Physics::CheckSphere({0, 1, -3}, 0.1f, Physics::kAllLayers, QueryTriggerInteraction::Collide));
}

TEST_F(WorldTest, ScenesAuthorPhysicsComponents) {
    // Every authored field reads from a file and copies with a template.
    GameObject* src = GameObject::Create("Src");
    auto* cap = src->AddComponent<CapsuleCollider>();
    cap->height = 3;
    cap->direction = 2;
    auto* rb = src->AddComponent<Rigidbody>();
    rb->mass = 7;
    rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
    // The fields set above have to arrive in the copy, each on its own component. The body count
    // below is read without a step, so source and copy must both have joined the world as soon as
    // they were made.
    GameObject* copy = Instantiate(*src);
    EXPECT_EQ(copy->GetComponent<CapsuleCollider>()->height, 3);
    EXPECT_EQ(copy->GetComponent<CapsuleCollider>()->direction, 2);
    EXPECT_EQ(copy->GetComponent<Rigidbody>()->mass, 7);
    EXPECT_EQ(copy->GetComponent<Rigidbody>()->collisionDetectionMode, CollisionDetectionMode::Continuous);
    EXPECT_EQ(world->stats().bodies, 2);
    // The registry finds component types by these strings, so renaming a type there without
    // changing its users would break the lookup checked here.
    for (const char* type : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "CharacterController",
                             "Rigidbody", "HingeJoint", "CharacterJoint"})
        EXPECT_NE(Registry::Get().Find(type), nullptr) << type;
    EXPECT_NE(Registry::Get().Find("CharacterController")->FindField("slopeLimit"), nullptr);
    EXPECT_NE(Registry::Get().Find("BoxCollider")->FindField("isTrigger"), nullptr);
}
