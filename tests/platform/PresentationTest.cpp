// Cameras (projection both ways), the component lists the window draws from, layer masks in scene
// files, particles, lines and the built-in meshes. Nothing here needs a window.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "EngineFixture.h"
#include "platform/Presentation.h"
#include "platform/Screen.h"
#include "platform/Time.h"

using namespace sb;
namespace fs = std::filesystem;

namespace {

// Builds objects in a live engine, then checks what the platform layer reports about them:
// projected points, lists of live components, resolved materials and particle counts. Hand-made
// objects go straight into the fixture's engine and are stepped with Frames. Tests that need files
// write them through TempScene and replace the engine with one rooted in that folder. Screen size
// and time scale are process-wide state, so they are put back after a test changes them.
class PresentationTest : public sbtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set after the base SetUp. The pixel numbers in the tests, such as a centre of 640, 360,
        // hold only for this size.
        Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The round-trip test ends with an 800 by 600 screen, and the size is static, so it would
        // otherwise carry over into whatever runs next in the process.
        Screen::SetSize(1280, 720);
    }
    // The default tag makes the camera a candidate for Camera::main, so pass another tag for one
    // that must not be picked. The order of calls matters to tests that ask which camera comes
    // first. The camera belongs to its GameObject, and the pointer is good only until that object
    // is destroyed.
    Camera* MakeCamera(Vector3 position, Vector3 euler, const char* tag = "MainCamera") {
        GameObject* g = GameObject::Create("Camera");
        g->tag = tag;
        g->transform().SetPosition(position);
        g->transform().SetEulerAngles(euler);
        return g->AddComponent<Camera>();
    }
};

// Takes away the part of the offset that runs along the ray and measures what is left. With origin
// 0, direction (0, 0, 1) and p (3, 4, 10), the dot product is 10, the rest is (3, 4, 0) and the
// distance is 5. The direction must have length 1. A point behind the origin can also give 0, so
// callers check the side separately.
float DistanceToRay(const Ray& r, Vector3 p) {
    Vector3 d = p - r.origin;
    return (d - r.direction * Vector3::Dot(d, r.direction)).Magnitude();
}

TEST_F(PresentationTest, WorldToScreenAndBackRoundTripsForEveryKindOfCamera) {
    struct Case {
        const char* what;
        bool isOrthographic;
        float fieldOfView;
        Rect rect;
        Vector2 screen;
    };
    // The rect is in fractions of the screen. The third case covers 360 by 640 pixels of a 720 by
    // 1280 screen, so both its offset and its own aspect ratio enter the projection.
    const Case cases[] = {
        {"perspective, full screen", false, 60, {0, 0, 1, 1}, {1280, 720}},
        {"narrow aiming view", false, 15, {0, 0, 1, 1}, {1280, 720}},
        {"perspective in the right half of a portrait screen", false, 75, {0.5f, 0.25f, 0.5f, 0.5f}, {720, 1280}},
        {"orthographic map view", true, 60, {0, 0, 1, 1}, {800, 600}},
    };
    // In the camera's own space, with z the distance ahead. The point (7, -2, 3) falls outside the
    // 15 degree view, whose half height at 3 m is about 0.39 m, so the projection must not clamp
    // to the screen.
    const Vector3 points[] = {{0, 1, 10}, {-4, 3, 25}, {7, -2, 3}, {0.5f, 0.2f, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::SetSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        Camera* cam = MakeCamera({2, 1.5f, -6}, {10, 20, 0});
        cam->isOrthographic = c.isOrthographic;
        cam->orthographicSize = 12;
        cam->fieldOfView = c.fieldOfView;
        cam->rect = c.rect;
        for (Vector3 local : points) {
            // The camera object is moved and turned but not scaled, so the local z is also the
            // depth that WorldToScreenPoint should return in s.z.
            Vector3 world = cam->transform().TransformPoint(local);
            Vector3 s = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(s.z, local.z, 1e-3f);
            Vector3 back = cam->ScreenToWorldPoint(s);
            // The tolerance grows with depth because a rounding error in pixels covers more world
            // the farther away it lands: 0.02 at 10 m, 0.8 at 400 m.
            EXPECT_NEAR(Vector3::Distance(back, world), 0, 2e-3f * local.z);
            Ray ray = cam->ScreenPointToRay(s);
            EXPECT_NEAR(DistanceToRay(ray, world), 0, 2e-3f * local.z);
            EXPECT_GT(Vector3::Dot(world - ray.origin, ray.direction), 0) << "the point lies ahead on the ray";
            // The ray starts on the near plane.
            EXPECT_NEAR(cam->transform().InverseTransformPoint(ray.origin).z, cam->nearClipPlane, 1e-4f);
        }
        Destroy(cam->gameObject());
        Frames(1);
    }
}

TEST_F(PresentationTest, ScreenPointsHaveTheExpectedPlaces) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90;  // the frustum's top edge rises 1 m per metre ahead
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(centre.x, 640, 1e-3f);
    EXPECT_NEAR(centre.y, 360, 1e-3f);
    // At 90 degrees the half height of the view equals the depth, so 5 up at 5 ahead is the top
    // edge. It lands at y = 720, not 0: screen y grows upwards.
    Vector3 top = cam->WorldToScreenPoint({0, 5, 5});
    EXPECT_NEAR(top.y, 720, 1e-2f);
    // The half width is the half height times the aspect: 5 * 1280 / 720, about 8.89.
    Vector3 right = cam->WorldToScreenPoint({5 * 1280.0f / 720.0f, 0, 5});
    EXPECT_NEAR(right.x, 1280, 1e-2f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0) << "behind the camera";
    // A view turned right by 90 degrees looks along world +X.
    cam->transform().SetEulerAngles({0, 90, 0});
    Ray r = cam->ScreenPointToRay({640, 360, 0});
    EXPECT_NEAR(r.direction.x, 1, 1e-4f);
    // The point is 5 ahead and 5 to the left. At that depth 5 m is half the screen height, 360
    // pixels, hence x = 280.
    Vector3 leftEdge = cam->WorldToScreenPoint({5, 0, 5});  // +Z is on the left when facing +X
    EXPECT_NEAR(leftEdge.x, 640 - 360, 1e-2f);
    // A camera that draws into a picture measures in that picture's pixels, whatever the screen.
    cam->targetTexture = "Minimap";
    cam->targetTextureSize = {128, 64};
    // The camera still faces +X, so this point is straight ahead and lands in the middle of the
    // 128 by 64 picture.
    Vector3 inPicture = cam->WorldToScreenPoint({5, 0, 0});
    EXPECT_NEAR(inPicture.x, 64, 1e-3f);
    EXPECT_NEAR(inPicture.y, 32, 1e-3f);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
}

TEST_F(PresentationTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    // Created before the tagged ones, so being first in the list is not enough to become main.
    Camera* other = MakeCamera({}, {}, "Untagged");
    Camera* first = MakeCamera({}, {});
    Camera* second = MakeCamera({}, {});
    EXPECT_EQ(Camera::main(), first);
    EXPECT_EQ(Camera::allCameras().size(), 3u);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    // Deactivating the object takes its camera out of the running just as disabling the component
    // does.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::main(), first);
    Destroy(first->gameObject());
    Frames(1);
    EXPECT_EQ(Camera::main(), nullptr);
    // Only the untagged camera is left: the second one still exists, but its object is inactive,
    // and the list holds live cameras only.
    ASSERT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::allCameras()[0], other);
}

TEST_F(PresentationTest, RenderersAreListedWhileLiveAndUseTheirSharedMaterial) {
    GameObject* a = GameObject::Create("A");
    auto* ra = a->AddComponent<MeshRenderer>();
    ra->color = Color::red();
    GameObject* b = GameObject::Create("B");
    auto* rb = b->AddComponent<MeshRenderer>();
    EXPECT_EQ(MeshRenderer::all().size(), 2u);
    a->SetActive(false);
    ASSERT_EQ(MeshRenderer::all().size(), 1u);
    EXPECT_EQ(MeshRenderer::all()[0], rb);
    a->SetActive(true);
    // Destroys the component alone, and its object B stays. The frame that follows lets the
    // removal take effect before the list is read.
    Destroy(rb);
    Frames(1);
    ASSERT_EQ(MeshRenderer::all().size(), 1u);
    EXPECT_EQ(MeshRenderer::all()[0], ra);

    EXPECT_EQ(ra->material().color, Color::red());
    Material shared;
    shared.color = Color::blue();
    // The renderer keeps a plain pointer to this local. It is cleared below, before the material
    // goes out of scope and while the renderer still exists.
    ra->sharedMaterial = &shared;
    EXPECT_EQ(ra->material().color, Color::blue());
    ra->sharedMaterial = nullptr;
    // No mesh was set, so the built-in box stands in. Comparing addresses shows that it is the one
    // shared instance, not a copy.
    EXPECT_EQ(&ra->resolvedMesh(), &Mesh::Primitive(PrimitiveShape::Box));
}

// Scenes written into a folder of the test's own, with a layer for the held models.
struct TempScene {
    fs::path dir;
    // The process id keeps test processes running side by side out of each other's folder. Within
    // one process the path is the same each time, so only one TempScene may exist at once. The
    // folders come first because ofstream does not create them, and each temporary stream closes
    // at the end of its statement, so the files are complete before an engine reads them.
    explicit TempScene(const std::string& sceneJson) {
        dir = fs::temp_directory_path() / ("sb-present-" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "meshes");
        std::ofstream(dir / "project.json") << R"({"kind": "project", "layers": {"0": "Default", "8": "FPS Arms"}})";
        std::ofstream(dir / "scenes/S.json") << sceneJson;
    }
    // Runs at the end of the test body, before TearDown, so the fixture's engine outlives the
    // folder it was loaded from.
    ~TempScene() { fs::remove_all(dir); }
};

TEST_F(PresentationTest, SceneFilesGiveCullingMasksByNameOrNumberAndRejectUnknownLayers) {
    TempScene files(R"({"kind": "scene", "objects": [
        {"name": "Arms", "components": [{"type": "Camera", "cullingMask": ["FPS Arms"], "depth": 1, "clearFlags": "Depth"}]},
        {"name": "World", "components": [{"type": "Camera", "cullingMask": -1}]},
        {"name": "Some", "components": [{"type": "Camera", "cullingMask": 5}]},
        {"name": "Bad", "components": [{"type": "Camera", "cullingMask": ["Default", "No Such Layer"]}]}
    ]})");
    // Without this reset, make_unique would build the new engine while the old one was still
    // alive.
    engine.reset();
    engine = std::make_unique<Engine>(EngineSettings{files.dir.string(), 1});
    auto issues = engine->LoadSceneNow("S");
    // One issue in all means the three good cameras raised none. The assertion also guards the
    // indexing below.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].object, "Bad");
    EXPECT_NE(issues[0].field.find("cullingMask"), std::string::npos);
    EXPECT_NE(issues[0].message.find("No Such Layer"), std::string::npos);

    // Overwrites the same scene without the bad object, so that the load has no issues and the
    // masks can be read.
    std::ofstream(files.dir / "scenes/S.json") << R"({"kind": "scene", "objects": [
        {"name": "Arms", "components": [{"type": "Camera", "cullingMask": ["FPS Arms"], "depth": 1, "clearFlags": "Depth"}]},
        {"name": "World", "components": [{"type": "Camera", "cullingMask": -1}]},
        {"name": "Some", "components": [{"type": "Camera", "cullingMask": 5}]}
    ]})";
    engine.reset();
    engine = std::make_unique<Engine>(EngineSettings{files.dir.string(), 1});
    ASSERT_TRUE(engine->LoadSceneNow("S").empty());
    Camera* arms = GameObject::Find("Arms")->GetComponent<Camera>();
    EXPECT_EQ(arms->cullingMask.value, 1u << 8);
    EXPECT_EQ(arms->clearFlags, CameraClearFlags::Depth);
    EXPECT_EQ(GameObject::Find("World")->GetComponent<Camera>()->cullingMask.value, 0xFFFFFFFFu);
    // A number is taken as the bits themselves, not as a layer index: 5 is layers 0 and 2. Layer 2
    // has no name in project.json, and that is accepted.
    EXPECT_EQ(GameObject::Find("Some")->GetComponent<Camera>()->cullingMask.value, 5u);
    // What the held-item code does to hide and show the arms.
    uint32_t bit = LayerMask::Bit("FPS Arms");
    // The bit is 1 << 8, or 256. Clearing it leaves this mask at 0, and setting it again brings
    // back 256.
    arms->cullingMask &= ~bit;
    EXPECT_FALSE(arms->cullingMask.Contains(8));
    arms->cullingMask |= bit;
    EXPECT_TRUE(arms->cullingMask.Contains(8));
}

TEST_F(PresentationTest, MeshFilesAreCheckedWhenLoaded) {
    TempScene files(R"({"kind": "scene", "objects": [
        {"name": "Thing", "components": [{"type": "MeshRenderer", "staticMesh": "meshes/Bad.json"}]}]})");
    // Three vertices allow indices 0 to 2, so the 3 is one past the end. The scene refers to this
    // file, so loading the scene is what checks it.
    std::ofstream(files.dir / "meshes/Bad.json")
        << R"({"kind": "asset", "type": "Mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1, 3]})";
    std::ofstream(files.dir / "meshes/Good.json")
        << R"({"kind": "asset", "type": "Mesh", "vertices": [[0,0,0],[0,1,0],[1,0,0]], "triangles": [0, 1, 2]})";
    engine.reset();
    engine = std::make_unique<Engine>(EngineSettings{files.dir.string(), 1});
    auto issues = engine->LoadSceneNow("S");
    bool isNamed = false;
    // Looks through all the issues, so the test does not depend on how many there are or in what
    // order they come.
    for (auto& i : issues) isNamed |= i.file == "meshes/Bad.json" && i.message.find("outside 0..2") != std::string::npos;
    EXPECT_TRUE(isNamed) << "the mesh file and the bad index are named";

    std::vector<LoadIssue> more;
    Mesh* good = engine->assets().Load<Mesh>("meshes/Good.json", more);
    ASSERT_NE(good, nullptr);
    // The file gives no normals, so these were computed: the cross product of (0, 1, 0) and (1, 0,
    // 0) is (0, 0, -1).
    ASSERT_EQ(good->normals.size(), 3u);
    // Clockwise seen from -Z: the computed normal faces -Z.
    EXPECT_NEAR(good->normals[0].z, -1, 1e-5f);
    EXPECT_EQ(good->boundsMax(), Vector3(1, 1, 0));
}

TEST(PrimitiveMeshes, AreValidSizedAndFaceOutwards) {
    struct Case {
        PrimitiveShape shape;
        Vector3 size;
    };
    const Case cases[] = {
        {PrimitiveShape::Box, {1, 1, 1}},      {PrimitiveShape::Sphere, {1, 1, 1}},
        {PrimitiveShape::Capsule, {1, 2, 1}},  {PrimitiveShape::Cylinder, {1, 2, 1}},
        {PrimitiveShape::Plane, {10, 0, 10}},  {PrimitiveShape::Quad, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        const Mesh& m = Mesh::Primitive(c.shape);
        SCOPED_TRACE(static_cast<int>(c.shape));
        EXPECT_EQ(m.Problem(), "");
        Vector3 size = m.boundsMax() - m.boundsMin();
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
        EXPECT_NEAR(size.z, c.size.z, 1e-4f);
        // Every triangle has an area (none drawn for nothing at a pole or an equator) and is
        // clockwise from outside: its winding normal agrees with the vertex normals and, for the
        // closed convex shapes, points away from the centre.
        for (size_t i = 0; i < m.triangles.size(); i += 3) {
            Vector3 a = m.vertices[static_cast<size_t>(m.triangles[i])];
            Vector3 b = m.vertices[static_cast<size_t>(m.triangles[i + 1])];
            Vector3 cc = m.vertices[static_cast<size_t>(m.triangles[i + 2])];
            // Points out of the side from which the corners run clockwise, and its length is twice
            // the triangle's area.
            Vector3 face = Vector3::Cross(b - a, cc - a);
            ASSERT_GT(face.SqrMagnitude(), 1e-10f) << "triangle " << i / 3;
            EXPECT_GT(Vector3::Dot(face, m.normals[static_cast<size_t>(m.triangles[i])]), 0);
            // The flat shapes have no inside, so pointing away from the centre means nothing for
            // them.
            if (c.shape != PrimitiveShape::Plane && c.shape != PrimitiveShape::Quad) {
                ASSERT_GT(Vector3::Dot(face, (a + b + cc) / 3), 0) << "triangle " << i / 3;
            }
        }
    }
    // The quad faces a default camera (which looks along +Z).
    EXPECT_NEAR(Mesh::Primitive(PrimitiveShape::Quad).normals[0].z, -1, 1e-6f);
}

TEST_F(PresentationTest, ParticlesEmitAtTheRateLiveTheirLifetimeAndStopWhenTold) {
    GameObject* g = GameObject::Create("Sparks");
    auto* ps = g->AddComponent<ParticleSystem>();
    // Stopped so that the settings are in place before Play starts a fresh cycle.
    ps->Stop();  // it played on being added
    ps->isLooping = false;
    ps->duration = 1.0f;
    ps->emissionRate = 20;
    ps->burstCount = 5;
    ps->startLifetime = 0.5f;
    ps->startSpeed = 2;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 5) << "the burst comes at once";
    Frames(10, 0.02f);  // 0.2 s: 4 more, the burst still alive
    EXPECT_EQ(ps->particleCount(), 9);
    // The burst died at 0.5 s. At 20 a second and 0.5 s of life about 10 remain, give or take one
    // born or dying right on a frame edge.
    Frames(40, 0.02f);  // 1.0 s: the cycle has ended, the last 0.5 s of particles remain
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_NEAR(ps->particleCount(), 10, 1);
    EXPECT_TRUE(ps->IsAlive());
    // 0.52 s, just over one lifetime, so even the last particle emitted has died.
    Frames(26, 0.02f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());

    // Looping with Stop: emission ends, the living particles finish.
    ps->isLooping = true;
    ps->burstCount = 0;
    ps->Play();
    Frames(10, 0.02f);
    int living = ps->particleCount();
    EXPECT_EQ(living, 4);
    ps->Stop();
    Frames(1, 0.02f);
    EXPECT_EQ(ps->particleCount(), living);
    // The game paused: nothing moves, nothing dies.
    Time::SetTimeScale(0);
    Vector3 before = ps->particles()[0].position;
    // 2 s of frames, four lifetimes: at normal speed every particle would be gone.
    Frames(100, 0.02f);
    Time::SetTimeScale(1);
    EXPECT_EQ(ps->particleCount(), living);
    EXPECT_EQ(ps->particles()[0].position, before);
}

TEST_F(PresentationTest, ParticlesRespectTheCapSpaceAndLifetimeCurves) {
    GameObject* g = GameObject::Create("Wind");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->Stop();
    ps->maxParticles = 8;
    ps->emissionRate = 1000;
    ps->startLifetime = 10;
    // With no speed and no radius, particles are born at the emitter and stay put, so a change of
    // position could come only from moving the object.
    ps->startSpeed = 0;
    ps->shapeRadius = 0;
    ps->Play();
    Frames(5);
    EXPECT_EQ(ps->particleCount(), 8);

    // World-space particles stay behind when the emitter moves; local ones move with it.
    Vector3 born = ps->particles()[0].position;
    g->transform().SetPosition({100, 0, 0});
    Frames(1);
    EXPECT_EQ(ps->particles()[0].position, born);
    // Empties the full list, so that the particle emitted next is the one at index 0. The object
    // is still at x = 100, which is what tells a local origin from a world position.
    ps->Clear();
    ps->isWorldSpace = false;
    ps->Emit(1);
    EXPECT_EQ(ps->particles()[0].position, Vector3());  // in the object's space: at its origin

    ps->isSizeOverLifetime = true;
    ps->startSize = 2;
    ps->endSize = 0;
    ps->isColorOverLifetime = true;
    ps->startColor = Color(1, 0, 0, 1);
    ps->endColor = Color(1, 0, 0, 0);
    // Made by hand and not in the system's list. At age 1 of 4 it is a quarter through: size goes
    // from 2 towards 0 and gives 1.5, alpha from 1 towards 0 gives 0.75.
    ParticleSystem::Particle p;
    p.lifetime = 4;
    p.age = 1;
    EXPECT_FLOAT_EQ(ps->SizeOf(p), 1.5f);
    EXPECT_FLOAT_EQ(ps->ColorOf(p).a, 0.75f);
    // Disabling drops the living particles at once, while Stop lets them finish.
    ps->SetEnabled(false);
    EXPECT_EQ(ps->particleCount(), 0) << "a hidden effect comes back fresh";
}

TEST_F(PresentationTest, LinePointsOutsideTheListAreIgnoredAndLocalPointsFollowTheObject) {
    GameObject* g = GameObject::Create("Trail");
    g->transform().SetPosition({0, 0, 10});
    auto* line = g->AddComponent<LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(1, {0, 0, 30});
    // With two points the valid indices are 0 and 1. One past the end and one below the start are
    // both ignored, and neither makes the list grow.
    line->SetPosition(2, {9, 9, 9});
    line->SetPosition(-1, {9, 9, 9});
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(5), Vector3());
    EXPECT_EQ(line->WorldPosition(1), Vector3(0, 0, 30));
    // The flag changes how the stored points are read, not the points themselves: the same z of 30
    // now has the object's 10 added.
    line->isWorldSpace = false;
    EXPECT_EQ(line->WorldPosition(1), Vector3(0, 0, 40));
}

}  // namespace
