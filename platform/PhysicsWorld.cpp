// The physics world on Bullet: one btDiscreteDynamicsWorld, the records that tie its objects to our
// components, the two-way sync of transforms, pair events, joints and queries. Every Bullet type of
// the engine lives in this file.
//
// How our components map onto Bullet objects:
// - A Rigidbody is one btRigidBody whose shape is a compound of every solid collider that belongs
//   to it (on its object or below, down to the next body). The body's frame is its object's pose
//   moved to the centre of mass, which we compute from the colliders' volumes.
// - A static collider (no body) is a btRigidBody of mass 0 of its own; a trigger is a collision
//   object without contact response of its own, even when it belongs to a body (Bullet cannot make
//   one child of a compound a trigger); a character controller is a kinematic capsule object that
//   pushes bodies and touches triggers but is moved only by its Move().
//
// Pair events come from Bullet's manifold start/end callbacks, which cost nothing while nothing
// changes: a pair of colliders is touching while at least one of its manifolds has contact points.
// The callbacks only count; after the step we compare each changed pair with what it was before the
// step, so a manifold that drops and regains its points within one step raises nothing.
//
// The rule for compound objects, as in mainstream engines: a collider belongs to the nearest enabled
// Rigidbody on its object or its ancestors. Its events go to the components of its own object and,
// if different, of that body's object. Trigger events need one moving side (a body, kinematic or not,
// or a character controller); collision events need a non-kinematic body on one side.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Time.h"

namespace sb {

namespace {

constexpr int kUserTag = 0x5B9A;            // marks collision objects that belong to this world
constexpr float kLongestQuery = 100000.0f;  // an "infinite" query stops here (metres)
constexpr float kStartOverlap = 1e-4f;      // a sweep hit this close to its start is an overlap

// Collision filter groups: who may pair with whom before the layer matrix is asked.
enum : int {
    kStatic = 1 << 0,         // colliders without a body
    kKinematic = 1 << 1,      // kinematic bodies
    kDynamic = 1 << 2,        // simulated bodies
    kCharacter = 1 << 3,      // character controllers
    kStaticTrigger = 1 << 4,  // triggers without a body
    kMovingTrigger = 1 << 5,  // triggers that belong to a body
};
constexpr int kAllGroups = kStatic | kKinematic | kDynamic | kCharacter | kStaticTrigger | kMovingTrigger;
// Symmetric: a pair needs each side's group in the other's mask.
constexpr int MaskOf(int group) {
    switch (group) {
        case kStatic: return kDynamic | kMovingTrigger;
        case kKinematic: return kDynamic | kStaticTrigger | kMovingTrigger;
        case kDynamic: return kAllGroups;
        case kCharacter: return kDynamic | kStaticTrigger | kMovingTrigger;
        case kStaticTrigger: return kKinematic | kDynamic | kCharacter | kMovingTrigger;
        case kMovingTrigger: return kAllGroups;
        default: return 0;
    }
}

inline btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 Sb(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion Sb(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform Pose(Vector3 p, Quaternion q) { return btTransform(Bt(q), Bt(p)); }
inline Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool Near(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

float ClampedDamping(float drag, float dt) {
    // Mainstream drag is v *= 1 / (1 + dt * drag) per step; Bullet applies v *= (1 - d)^dt.
    if (drag <= 0 || dt <= 0) return 0;
    float d = 1.0f - std::pow(1.0f / (1.0f + dt * drag), 1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

}  // namespace

// ---- Records ----

// What a Bullet collision object stands for; its user pointer.
struct PhysObject {
    enum class Kind : uint8_t { Static, Trigger, Character, Body };
    Kind kind = Kind::Static;
    int group = kStatic;
    int layer = 0;
    ColliderState* collider = nullptr;  // every kind but Body
    BodyState* body = nullptr;          // Body; for a trigger, the body it belongs to
    GameObject* owner = nullptr;        // the object whose transform places it
};

const PhysObject* Phys(const btCollisionObject* o) {
    return o && o->getUserIndex() == kUserTag ? static_cast<const PhysObject*>(o->getUserPointer()) : nullptr;
}

// The fields of a collider that its Bullet shape was built from.
struct ShapeKey {
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::Box;
    Vector3 center, size;
    float radius = 0, height = 0, skin = 0;
    int direction = 0;
    const void* vertices = nullptr;
    const void* triangles = nullptr;
    size_t vertexCount = 0, triangleCount = 0;
    uint32_t revision = 0;
    bool operator==(const ShapeKey&) const = default;
};

// Member order matters: the fields that the per-step change check reads come first, so that
// checking a collider that did not change touches as few cache lines as we can manage.
struct ColliderState {
    enum class Type : uint8_t { Box, Sphere, Capsule, Mesh, Controller, Other };
    Collider* collider = nullptr;
    uint64_t version = 0;
    Type type = Type::Other;
    bool isOnBodyObject = false;  // a compound child on its body's own object: the body watches its transform
    bool isTrigger = false;
    bool inWorld = false;
    bool isPending = true;  // joined, not yet built (its fields may still be set by its creator)
    int layer = 0;
    ShapeKey key;
    CharacterController* controller = nullptr;
    uint32_t serial = 0;
    size_t index = 0;  // in Impl::colliders
    BodyState* body = nullptr;  // the body it belongs to (a compound child, or a trigger's owner)
    int childIndex = -1;
    Vector3 scale{1, 1, 1};
    float volume = 0;
    PhysObject phys;  // when it stands alone
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> meshVertices;  // baked and scaled, for meshArray
    std::vector<int> meshTriangles;
    btTransform offset = btTransform::getIdentity();  // the shape in its object's frame
    btTransform inBody = btTransform::getIdentity();  // a compound child's pose in its body's object frame
};

struct BodyState {
    struct Settings {
        float mass = 1, drag = 0, angularDrag = 0;
        bool useGravity = true, isKinematic = false, freezeRotation = false;
        CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
        bool operator==(const Settings&) const = default;
    };
    // The per-step check and write-back read these first ones.
    Rigidbody* rb = nullptr;
    btRigidBody* native = nullptr;  // body.get()
    uint64_t version = 0;
    Settings applied;
    int layer = 0;  // the object's layer the body was built with
    bool inWorld = false;
    bool isCompoundDirty = true;
    bool hasMovePosition = false, hasMoveRotation = false;
    int depth = 0;
    size_t index = 0;
    PhysObject phys;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*> children;  // compound child i is children[i]
    btVector3 com{0, 0, 0};                // centre of mass in the object's frame (world units)
    Vector3 movePosition;
    Quaternion moveRotation;
};

// The fields of a joint that its constraint was formed from.
struct JointKey {
    const Rigidbody* connected = nullptr;
    Vector3 anchor, axis, swingAxis;
    float a = 0, b = 0, c = 0, d = 0;
    bool useLimits = false, enableCollision = false;
    bool operator==(const JointKey&) const = default;

    static JointKey Of(const Joint& j, bool isHinge) {
        JointKey k;
        k.connected = j.connectedBody.Get();
        k.anchor = j.anchor;
        k.axis = j.axis;
        k.enableCollision = j.enableCollision;
        if (isHinge) {
            auto* h = static_cast<const HingeJoint*>(&j);
            k.useLimits = h->useLimits;
            k.a = h->minLimit;
            k.b = h->maxLimit;
        } else {
            auto* cj = static_cast<const CharacterJoint*>(&j);
            k.swingAxis = cj->swingAxis;
            k.a = cj->lowTwistLimit;
            k.b = cj->highTwistLimit;
            k.c = cj->swing1Limit;
            k.d = cj->swing2Limit;
        }
        return k;
    }
};

struct JointState {
    Joint* joint = nullptr;
    bool isHinge = false;  // else a character joint
    JointKey key;
    size_t index = 0;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    // The joint frames in each object's frame (B's in world space when it joins the world), taken
    // when the joint first forms so that re-forming after a body change keeps the authored pose.
    bool hasFrames = false;
    const Rigidbody* framesFor = nullptr;
    btTransform frameA = btTransform::getIdentity(), frameB = btTransform::getIdentity();
    bool warned = false;
};

// A touching or overlapping pair of colliders; `a` has the lower serial.
struct PairRecord {
    ColliderState* a = nullptr;
    ColliderState* b = nullptr;
    uint64_t key = 0;
    uint32_t generation = 0;
    int manifolds = 0;
    int triggerSlot = -1;  // in Impl::triggerPairs while entered
    int64_t enteredStep = 0;
    bool alive = false;
    bool isTrigger = false;
    bool entered = false;
    bool touched = false;
    // The first contact of the current touch, from b towards a.
    Vector3 point, normal, relativeVelocity;
    float separation = 0;
};

struct PendingEvent {
    enum class Kind : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };
    Kind kind = Kind::TriggerEnter;
    Collider* a = nullptr;
    Collider* b = nullptr;
    GameObject* aBody = nullptr;  // the object of the body each side belongs to, if any
    GameObject* bBody = nullptr;
    Vector3 point, normal, relativeVelocity;
    float separation = 0;
};

// ---- The world ----

namespace {
PhysicsWorld* gCurrentWorld = nullptr;
PhysicsWorld::Impl* gCurrentImpl = nullptr;
void OnContactStarted(btPersistentManifold* const& m);
void OnContactEnded(btPersistentManifold* const& m);
}  // namespace

struct PhysicsWorld::Impl {
    // Layer pairs and group rules, asked whenever Bullet's broadphase finds a new pair.
    struct PairFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            const PhysObject* a = Phys(static_cast<btCollisionObject*>(p0->m_clientObject));
            const PhysObject* b = Phys(static_cast<btCollisionObject*>(p1->m_clientObject));
            if (!a || !b) return true;
            return impl->MayPair(*a, *b);
        }
    };

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;

    std::vector<ColliderState*> colliders;
    std::vector<ColliderState*> pending;  // joined since the last build
    std::vector<BodyState*> bodies;  // parents before children once sorted
    std::vector<JointState*> joints;
    bool isBodyOrderDirty = false;
    bool isAnyJointUnformed = false;
    uint32_t nextSerial = 1;

    std::vector<PairRecord> pairs;
    std::vector<uint32_t> freePairs;
    std::unordered_map<uint64_t, uint32_t> pairByKey;
    struct ManifoldLink {
        uint32_t pair, generation;
    };
    std::unordered_map<const btPersistentManifold*, ManifoldLink> manifoldPairs;
    std::vector<uint32_t> touched;
    std::vector<uint32_t> triggerPairs;
    int contactPairCount = 0;

    std::vector<PendingEvent> events;
    bool isDelivering = false;
    int64_t stepIndex = 0;
    int64_t lastSyncFrame = -1;
    float lastDampingStep = 0;

    uint32_t layerMasks[32];
    Vector3 gravity{0, -9.81f, 0};

    btContactSolverInfo& info() { return world.getSolverInfo(); }

    Impl() {
        std::fill(std::begin(layerMasks), std::end(layerMasks), 0xFFFFFFFFu);
        filter.impl = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static and sleeping objects keep their bounds; we refresh the ones we move.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(Bt(gravity));
        pairs.reserve(256);
        touched.reserve(256);
        triggerPairs.reserve(64);
        events.reserve(128);
    }

    ~Impl() {
        // Teardown removes objects; their manifolds end, and nobody is to hear of it. Bodies
        // leave the world before the collider shapes that their compounds point at are freed.
        gCurrentImpl = nullptr;
        for (JointState* j : joints) {
            Unform(*j);
            if (j->joint) j->joint->_state = nullptr;
            delete j;
        }
        for (BodyState* b : bodies)
            if (b->inWorld) world.removeRigidBody(b->body.get());
        for (ColliderState* c : colliders) {
            RemoveFromWorld(*c);
            if (c->collider) c->collider->_state = nullptr;
            delete c;
        }
        for (BodyState* b : bodies) {
            if (b->rb) b->rb->_state = nullptr;
            delete b;
        }
    }

    // ---- Filters ----

    bool LayersCollide(int a, int b) const { return (layerMasks[a & 31] >> (b & 31)) & 1u; }

    bool MayPair(const PhysObject& a, const PhysObject& b) const {
        if (!LayersCollide(a.layer, b.layer)) return false;
        // A body's own triggers, and triggers of one body, never meet it or each other.
        const BodyState* ab = a.body;
        const BodyState* bb = b.body;
        if (ab && ab == bb) return false;
        // A controller never meets its own children (its ragdoll, its probes).
        if (a.kind == PhysObject::Kind::Character && b.owner->transform().IsChildOf(&a.owner->transform())) return false;
        if (b.kind == PhysObject::Kind::Character && a.owner->transform().IsChildOf(&b.owner->transform())) return false;
        return true;
    }

    // ---- Shapes ----

    static ShapeKey KeyOf(const ColliderGeometry& g, const ColliderState& cs) {
        ShapeKey k;
        k.kind = g.kind;
        k.center = g.center;
        k.size = g.size;
        k.radius = g.radius;
        k.height = g.height;
        k.direction = g.direction;
        if (g.kind == ColliderGeometry::Kind::Mesh) {
            k.vertices = g.vertices->data();
            k.triangles = g.triangles->data();
            k.vertexCount = g.vertices->size();
            k.triangleCount = g.triangles->size();
            k.revision = g.revision;
        }
        if (cs.controller) k.skin = cs.controller->skinWidth;
        return k;
    }

    static void ScaledCapsule(const ColliderGeometry& g, Vector3 scale, float& radius, float& height) {
        Vector3 s = Abs(scale);
        int axis = std::clamp(g.direction, 0, 2);
        float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        radius = std::max(g.radius * across, 1e-4f);
        height = std::max(g.height * s[axis], 2 * radius);
    }

    // Builds the Bullet shape of a collider at the given scale. Meshes that belong to a body are
    // replaced by their convex hull (Bullet simulates no moving concave meshes).
    bool BuildShape(ColliderState& cs, const ColliderGeometry& g, Vector3 scale, bool asHull) {
        cs.shape.reset();
        cs.meshArray.reset();
        cs.meshVertices.clear();
        cs.meshTriangles.clear();
        cs.offset.setIdentity();
        const Vector3 s = Abs(scale);
        switch (g.kind) {
            case ColliderGeometry::Kind::Box: {
                Vector3 h = Vector3::Scale(g.size * 0.5f, s);
                h = Vector3::Max(h, Vector3::one() * 1e-4f);
                auto box = std::make_unique<btBoxShape>(Bt(h));
                box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
                cs.volume = 8 * h.x * h.y * h.z;
                cs.shape = std::move(box);
                cs.offset.setOrigin(Bt(Vector3::Scale(g.center, scale)));
                return true;
            }
            case ColliderGeometry::Kind::Sphere: {
                float r = std::max(g.radius * std::max({s.x, s.y, s.z}), 1e-4f);
                cs.shape = std::make_unique<btSphereShape>(r);
                cs.volume = 4.0f / 3.0f * kPi * r * r * r;
                cs.offset.setOrigin(Bt(Vector3::Scale(g.center, scale)));
                return true;
            }
            case ColliderGeometry::Kind::Capsule: {
                float r = 0, h = 0;
                ScaledCapsule(g, scale, r, h);
                float segment = h - 2 * r;
                if (g.direction == 0) cs.shape = std::make_unique<btCapsuleShapeX>(r, segment);
                else if (g.direction == 2) cs.shape = std::make_unique<btCapsuleShapeZ>(r, segment);
                else cs.shape = std::make_unique<btCapsuleShape>(r, segment);
                cs.volume = kPi * r * r * segment + 4.0f / 3.0f * kPi * r * r * r;
                cs.offset.setOrigin(Bt(Vector3::Scale(g.center, scale)));
                return true;
            }
            case ColliderGeometry::Kind::Mesh: {
                const auto& verts = *g.vertices;
                const auto& tris = *g.triangles;
                const int n = static_cast<int>(verts.size());
                size_t bad = 0;
                for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                    int a = tris[i], b = tris[i + 1], c = tris[i + 2];
                    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
                        ++bad;
                        continue;
                    }
                    cs.meshTriangles.insert(cs.meshTriangles.end(), {a, b, c});
                }
                if (bad || tris.size() % 3 != 0)
                    Log::Error("MeshCollider on \"" + ObjectPath(*cs.collider->gameObject()) + "\": " + std::to_string(bad) +
                               " triangles index past the " + std::to_string(n) + " vertices" +
                               (tris.size() % 3 ? " and the index count is not a multiple of 3" : "") + "; they are left out");
                if (cs.meshTriangles.empty()) return false;
                cs.meshVertices.reserve(verts.size() * 3);
                Vector3 lo = Vector3::Scale(verts[0], scale), hi = lo;
                for (const Vector3& v : verts) {
                    Vector3 p = Vector3::Scale(v, scale);
                    lo = Vector3::Min(lo, p);
                    hi = Vector3::Max(hi, p);
                    cs.meshVertices.insert(cs.meshVertices.end(), {p.x, p.y, p.z});
                }
                Vector3 ext = hi - lo;
                cs.volume = std::max(ext.x, 1e-3f) * std::max(ext.y, 1e-3f) * std::max(ext.z, 1e-3f);
                if (asHull) {
                    auto hull = std::make_unique<btConvexHullShape>(cs.meshVertices.data(), n, static_cast<int>(3 * sizeof(btScalar)));
                    hull->optimizeConvexHull();
                    cs.shape = std::move(hull);
                } else {
                    cs.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                        static_cast<int>(cs.meshTriangles.size() / 3), cs.meshTriangles.data(), static_cast<int>(3 * sizeof(int)), n,
                        cs.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
                    cs.shape = std::make_unique<btBvhTriangleMeshShape>(cs.meshArray.get(), true);
                }
                return true;
            }
        }
        return false;
    }

    // ---- Standalone objects: static colliders, triggers, controllers ----

    btTransform ColliderWorldPose(const ColliderState& cs) const {
        const Transform& t = cs.collider->transform();
        if (cs.controller) return btTransform(btQuaternion::getIdentity(), Bt(ControllerCentre(*cs.controller)));
        return Pose(t.position(), t.rotation()) * cs.offset;
    }

    static Vector3 ControllerCentre(const CharacterController& cc) {
        const Transform& t = cc.transform();
        return t.position() + t.TransformVector(cc.center);
    }

    void ControllerDims(const CharacterController& cc, float& radius, float& height) const {
        ColliderGeometry g = cc.geometry();
        ScaledCapsule(g, cc.transform().lossyScale(), radius, height);
    }

    void AddStandalone(ColliderState& cs) {
        Collider& c = *cs.collider;
        const ColliderGeometry g = c.geometry();
        cs.scale = c.transform().lossyScale();
        cs.key = KeyOf(g, cs);
        cs.layer = c.gameObject()->layer;
        cs.isTrigger = !cs.controller && c.isTrigger;
        if (cs.controller) {
            float r = 0, h = 0;
            ControllerDims(*cs.controller, r, h);
            cs.shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
            cs.offset.setIdentity();
        } else if (!BuildShape(cs, g, cs.scale, false)) {
            cs.version = c.transform().version();
            return;  // nothing to collide with (an empty mesh); kept registered for later changes
        }
        cs.phys.collider = &cs;
        cs.phys.owner = c.gameObject();
        cs.phys.layer = cs.layer;
        cs.phys.body = cs.body;
        btTransform pose = ColliderWorldPose(cs);
        if (cs.controller) {
            cs.phys.kind = PhysObject::Kind::Character;
            cs.phys.group = kCharacter;
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            o->setActivationState(DISABLE_DEACTIVATION);
            cs.object = std::move(o);
        } else if (cs.isTrigger) {
            cs.phys.kind = PhysObject::Kind::Trigger;
            cs.phys.group = cs.body ? kMovingTrigger : kStaticTrigger;
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                 (cs.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
            cs.object = std::move(o);
        } else {
            cs.phys.kind = PhysObject::Kind::Static;
            cs.phys.group = kStatic;
            btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, cs.shape.get());
            ci.m_friction = 0.6f;
            cs.object = std::make_unique<btRigidBody>(ci);
        }
        cs.object->setCollisionShape(cs.shape.get());
        cs.object->setWorldTransform(pose);
        cs.object->setInterpolationWorldTransform(pose);
        cs.object->setUserIndex(kUserTag);
        cs.object->setUserPointer(&cs.phys);
        if (cs.phys.kind == PhysObject::Kind::Static)
            world.addRigidBody(static_cast<btRigidBody*>(cs.object.get()), cs.phys.group, MaskOf(cs.phys.group));
        else
            world.addCollisionObject(cs.object.get(), cs.phys.group, MaskOf(cs.phys.group));
        cs.inWorld = true;
        cs.version = c.transform().version();
    }

    void RemoveFromWorld(ColliderState& cs) {
        if (cs.inWorld && cs.object) {
            if (cs.phys.kind == PhysObject::Kind::Static) world.removeRigidBody(static_cast<btRigidBody*>(cs.object.get()));
            else world.removeCollisionObject(cs.object.get());
        }
        cs.inWorld = false;
        cs.object.reset();
        cs.shape.reset();
        cs.meshArray.reset();
    }

    // ---- Attachment ----

    static BodyState* FindBody(const Collider& c) {
        for (const Transform* t = &c.transform(); t; t = t->parent())
            for (auto& comp : t->gameObject()->components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->_state) return rb->_state;
        return nullptr;
    }

    // Takes a collider out of wherever it is in Bullet (its pairs stay; their manifolds end).
    void Detach(ColliderState& cs) {
        if (cs.childIndex >= 0 && cs.body) {
            BodyState& b = *cs.body;
            std::erase(b.children, &cs);
            cs.childIndex = -1;
            cs.isOnBodyObject = false;
            cs.body = nullptr;
            RebuildBody(b);
            return;
        }
        RemoveFromWorld(cs);
        cs.body = nullptr;
    }

    void Attach(ColliderState& cs) {
        Collider& c = *cs.collider;
        cs.body = cs.controller ? nullptr : FindBody(c);
        if (cs.body && !c.isTrigger) {
            cs.key = KeyOf(c.geometry(), cs);
            cs.scale = c.transform().lossyScale();
            cs.layer = c.gameObject()->layer;
            cs.isTrigger = false;
            cs.version = c.transform().version();
            cs.body->children.push_back(&cs);
            RebuildBody(*cs.body);
            return;
        }
        AddStandalone(cs);
    }

    // Re-attaches the registered colliders under `root` whose body changed.
    void Reattach(GameObject& root) {
        std::vector<Collider*> found;
        root.GetComponentsInChildren<Collider>(found, true);
        for (Collider* c : found) {
            ColliderState* cs = c->_state;
            if (!cs || cs->controller || cs->isPending) continue;
            BodyState* want = FindBody(*c);
            if (want == cs->body) continue;
            Detach(*cs);
            Attach(*cs);
        }
    }

    // ---- Bodies ----

    btTransform BodyPoseFromObject(const BodyState& b) const {
        const Transform& t = b.rb->transform();
        return Pose(t.position(), t.rotation()) * btTransform(btQuaternion::getIdentity(), b.com);
    }

    // Rebuilds a body's compound, mass and settings and puts it (back) into the world; keeps its
    // velocity. Joints on it are re-formed from their stored frames.
    void RebuildBody(BodyState& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        btVector3 lin = body.getLinearVelocity(), ang = body.getAngularVelocity();
        bool wasDynamic = b.inWorld && !(body.getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT);
        UnformJointsOf(b);
        if (b.inWorld) world.removeRigidBody(&body);
        b.inWorld = false;

        const Transform& t = rb.transform();
        const btTransform objectPose = Pose(t.position(), t.rotation());
        const btTransform toObject = objectPose.inverse();
        // Children shapes at their current scale, and their poses in the body's object frame.
        float totalVolume = 0;
        btVector3 weighted(0, 0, 0);
        for (size_t i = 0; i < b.children.size(); ++i) {
            ColliderState& cs = *b.children[i];
            Collider& c = *cs.collider;
            cs.childIndex = static_cast<int>(i);
            cs.isOnBodyObject = c.gameObject() == rb.gameObject();
            cs.scale = c.transform().lossyScale();
            cs.key = KeyOf(c.geometry(), cs);
            cs.layer = c.gameObject()->layer;
            cs.version = c.transform().version();
            if (!BuildShape(cs, c.geometry(), cs.scale, true)) {
                cs.shape = std::make_unique<btSphereShape>(1e-4f);  // keeps child indices dense
                cs.volume = 0;
            }
            cs.inBody = toObject * Pose(c.transform().position(), c.transform().rotation()) * cs.offset;
            totalVolume += cs.volume;
            weighted += cs.inBody.getOrigin() * cs.volume;
        }
        b.com = totalVolume > 0 ? weighted / totalVolume : btVector3(0, 0, 0);
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        btVector3 inertia(0, 0, 0);
        const float mass = std::max(rb.mass, 1e-4f);
        for (ColliderState* cs : b.children) {
            btTransform local = cs->inBody;
            local.setOrigin(local.getOrigin() - b.com);
            b.compound->addChildShape(local, cs->shape.get());
            if (totalVolume <= 0) continue;
            float m = mass * cs->volume / totalVolume;
            btVector3 own(0, 0, 0);
            cs->shape->calculateLocalInertia(m, own);
            btVector3 d = local.getOrigin();
            float d2 = d.length2();
            inertia += own + btVector3(d2 - d.x() * d.x(), d2 - d.y() * d.y(), d2 - d.z() * d.z()) * m;
        }
        if (totalVolume <= 0) inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
        body.setCollisionShape(b.compound.get());

        b.applied = CurrentSettings(rb);
        b.phys.layer = b.layer = rb.gameObject()->layer;
        const btTransform pose = objectPose * btTransform(btQuaternion::getIdentity(), b.com);
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        if (b.applied.isKinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                   ~btCollisionObject::CF_STATIC_OBJECT);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            b.phys.group = kKinematic;
        } else {
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(mass, inertia);
            b.phys.group = kDynamic;
        }
        body.updateInertiaTensor();
        world.addRigidBody(&body, b.phys.group, MaskOf(b.phys.group));
        b.inWorld = true;
        ApplyDynamics(b);
        if (!b.applied.isKinematic) {
            body.setLinearVelocity(wasDynamic ? lin : btVector3(0, 0, 0));
            body.setAngularVelocity(wasDynamic ? ang : btVector3(0, 0, 0));
        }
        body.activate(true);
        b.isCompoundDirty = false;
        b.version = t.version();
        FormJoints();
    }

    static BodyState::Settings CurrentSettings(const Rigidbody& rb) {
        return {rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic, rb.freezeRotation, rb.collisionDetectionMode};
    }

    // Settings that need no rebuild: damping, gravity, rotation freeze, continuous detection.
    void ApplyDynamics(BodyState& b) {
        btRigidBody& body = *b.body;
        float dt = lastDampingStep > 0 ? lastDampingStep : Time::FixedDeltaTime();
        body.setDamping(ClampedDamping(b.applied.drag, dt), ClampedDamping(b.applied.angularDrag, dt));
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(b.applied.useGravity && !b.applied.isKinematic ? Bt(gravity) : btVector3(0, 0, 0));
        body.setAngularFactor(b.applied.freezeRotation ? 0.0f : 1.0f);
        if (b.applied.ccd == CollisionDetectionMode::Continuous && !b.applied.isKinematic) {
            btVector3 lo, hi;
            b.compound->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 ext = (hi - lo) * 0.5f;
            float smallest = b.children.empty() ? 0.1f : std::max(std::min({ext.x(), ext.y(), ext.z()}), 0.01f);
            body.setCcdMotionThreshold(smallest * 0.5f);
            body.setCcdSweptSphereRadius(smallest * 0.8f);
        } else {
            body.setCcdMotionThreshold(0);
            body.setCcdSweptSphereRadius(0);
        }
    }

    // Applies field changes of a Rigidbody; called before every operation on it and at each sync.
    void ApplySettings(BodyState& b) {
        BodyState::Settings now = CurrentSettings(*b.rb);
        int layer = b.rb->gameObject()->layer;
        if (now == b.applied && layer == b.layer && !b.isCompoundDirty) return;
        bool rebuild = b.isCompoundDirty || layer != b.layer || now.isKinematic != b.applied.isKinematic ||
                       (now.mass != b.applied.mass && !now.isKinematic);
        if (rebuild) {
            RebuildBody(b);
            return;
        }
        b.applied = now;
        ApplyDynamics(b);
        b.body->activate(true);
    }

    static int DepthOf(const Transform& t) {
        int d = 0;
        for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
        return d;
    }

    // ---- Joints ----

    static btMatrix3x3 Basis(Vector3 x, Vector3 y) {
        Vector3 bx = x.Normalized();
        if (bx.SqrMagnitude() < 0.5f) bx = {1, 0, 0};
        Vector3 by = Vector3::ProjectOnPlane(y, bx).Normalized();
        if (by.SqrMagnitude() < 0.5f) {
            by = Vector3::ProjectOnPlane(std::fabs(bx.y) < 0.9f ? Vector3::up() : Vector3::right(), bx).Normalized();
        }
        Vector3 bz = Vector3::Cross(bx, by);
        return btMatrix3x3(bx.x, by.x, bz.x, bx.y, by.y, bz.y, bx.z, by.z, bz.z);
    }

    void FormJoints() {
        if (!isAnyJointUnformed) return;
        isAnyJointUnformed = false;
        for (JointState* j : joints)
            if (!j->constraint && !Form(*j)) isAnyJointUnformed = true;
    }

    bool Form(JointState& js) {
        Joint& joint = *js.joint;
        Rigidbody* own = joint.gameObject()->GetComponent<Rigidbody>();
        BodyState* a = own ? own->_state : nullptr;
        if (!a) {
            if (!own && !js.warned) {
                Log::Warning("joint on \"" + ObjectPath(*joint.gameObject()) + "\" has no Rigidbody on its object; it does nothing");
                js.warned = true;
            }
            return false;
        }
        Rigidbody* other = joint.connectedBody.Get();
        BodyState* b = other ? other->_state : nullptr;
        if (other && !b) return false;  // waits for the other body to join
        if (!a->inWorld || (b && !b->inWorld)) return false;

        const Transform& ta = joint.transform();
        JointKey key = JointKey::Of(joint, js.isHinge);
        if (!js.hasFrames || js.framesFor != other || !(key.anchor == js.key.anchor) || !(key.axis == js.key.axis) ||
            !(key.swingAxis == js.key.swingAxis)) {
            const bool hinge = js.isHinge;
            Vector3 pivot = Vector3::Scale(joint.anchor, ta.lossyScale());
            btMatrix3x3 basis;
            if (hinge) {
                // Bullet's hinge turns about its frame's Z axis.
                btMatrix3x3 m = Basis(joint.axis, Vector3::up());
                btVector3 x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
                basis = btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
            } else {
                auto* cj = static_cast<CharacterJoint*>(&joint);
                basis = Basis(joint.axis, cj->swingAxis);  // twist about X, swing 1 about Y
            }
            js.frameA = btTransform(basis, Bt(pivot));
            btTransform worldFrame = Pose(ta.position(), ta.rotation()) * js.frameA;
            js.frameB = other ? Pose(other->transform().position(), other->transform().rotation()).inverse() * worldFrame : worldFrame;
            js.hasFrames = true;
            js.framesFor = other;
        }
        const btTransform fa = btTransform(btQuaternion::getIdentity(), -a->com) * js.frameA;
        const btTransform fb = b ? btTransform(btQuaternion::getIdentity(), -b->com) * js.frameB : js.frameB;
        btRigidBody& ra = *a->body;
        btRigidBody& rbB = b ? *b->body : btTypedConstraint::getFixedBody();
        if (js.isHinge) {
            auto* hj = static_cast<HingeJoint*>(&joint);
            auto c = std::make_unique<btHingeConstraint>(ra, rbB, fa, fb);
            if (hj->useLimits) c->setLimit(hj->minLimit * kDeg2Rad, hj->maxLimit * kDeg2Rad);
            js.constraint = std::move(c);
        } else {
            auto* cj = static_cast<CharacterJoint*>(&joint);
            // Bullet's twist range is symmetric: centre the frame of A in the authored range.
            float mid = 0.5f * (cj->lowTwistLimit + cj->highTwistLimit) * kDeg2Rad;
            float twist = 0.5f * std::fabs(cj->highTwistLimit - cj->lowTwistLimit) * kDeg2Rad;
            btTransform centred = fa * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
            auto c = std::make_unique<btConeTwistConstraint>(ra, rbB, centred, fb);
            // Bullet's swing span 1 is about the frame's Z axis, span 2 about its Y axis.
            c->setLimit(std::max(cj->swing2Limit, 0.0f) * kDeg2Rad, std::max(cj->swing1Limit, 0.0f) * kDeg2Rad, twist);
            js.constraint = std::move(c);
        }
        world.addConstraint(js.constraint.get(), !joint.enableCollision);
        js.key = key;
        js.a = a;
        js.b = b;
        return true;
    }

    void Unform(JointState& js) {
        if (js.constraint) world.removeConstraint(js.constraint.get());
        js.constraint.reset();
        js.a = js.b = nullptr;
    }

    void UnformJointsOf(const BodyState& b) {
        for (JointState* j : joints)
            if (j->constraint && (j->a == &b || j->b == &b)) {
                Unform(*j);
                isAnyJointUnformed = true;
            }
    }

    // ---- Pairs and events ----

    static uint64_t PairKey(const ColliderState& a, const ColliderState& b) {
        return (static_cast<uint64_t>(a.serial) << 32) | b.serial;
    }

    ColliderState* ColliderOf(const PhysObject& p, int index) const {
        if (p.kind != PhysObject::Kind::Body) return p.collider;
        const auto& ch = p.body->children;
        if (ch.empty()) return nullptr;
        // A kinematic compound with a mesh child reports triangle indices; fall back to the first.
        return index >= 0 && static_cast<size_t>(index) < ch.size() ? ch[static_cast<size_t>(index)] : ch[0];
    }

    void Touch(uint32_t i) {
        if (pairs[i].touched) return;
        pairs[i].touched = true;
        touched.push_back(i);
    }

    void ContactStarted(const btPersistentManifold* m) {
        const PhysObject* o0 = Phys(m->getBody0());
        const PhysObject* o1 = Phys(m->getBody1());
        if (!o0 || !o1 || m->getNumContacts() == 0) return;
        const btManifoldPoint& pt = m->getContactPoint(0);
        ColliderState* c0 = ColliderOf(*o0, pt.m_index0);
        ColliderState* c1 = ColliderOf(*o1, pt.m_index1);
        if (!c0 || !c1 || c0 == c1) return;
        const bool trigger = c0->isTrigger || c1->isTrigger;
        const bool dynamic0 = o0->kind == PhysObject::Kind::Body && o0->group == kDynamic;
        const bool dynamic1 = o1->kind == PhysObject::Kind::Body && o1->group == kDynamic;
        if (!trigger && !dynamic0 && !dynamic1) return;
        const bool swap = c0->serial > c1->serial;
        ColliderState* a = swap ? c1 : c0;
        ColliderState* b = swap ? c0 : c1;
        uint64_t key = PairKey(*a, *b);
        uint32_t index;
        if (auto it = pairByKey.find(key); it != pairByKey.end()) {
            index = it->second;
        } else {
            if (freePairs.empty()) {
                pairs.emplace_back();
                index = static_cast<uint32_t>(pairs.size() - 1);
            } else {
                index = freePairs.back();
                freePairs.pop_back();
            }
            PairRecord& p = pairs[index];
            uint32_t generation = p.generation;
            p = PairRecord{};
            p.generation = generation;
            p.a = a;
            p.b = b;
            p.key = key;
            p.alive = true;
            p.isTrigger = trigger;
            pairByKey.emplace(key, index);
        }
        PairRecord& p = pairs[index];
        manifoldPairs[m] = {index, p.generation};
        if (p.manifolds++ == 0 && !p.entered) {
            // The first contact of a new touch, oriented from b towards a.
            btVector3 n = pt.m_normalWorldOnB;  // from body1 towards body0
            bool aIsBody0 = !swap;
            p.normal = aIsBody0 ? Sb(n) : -Sb(n);
            p.point = Sb((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            p.separation = pt.getDistance();
            btVector3 v0 = VelocityAt(m->getBody0(), pt.getPositionWorldOnA());
            btVector3 v1 = VelocityAt(m->getBody1(), pt.getPositionWorldOnB());
            p.relativeVelocity = aIsBody0 ? Sb(v1 - v0) : Sb(v0 - v1);  // the other side minus a
        }
        Touch(index);
    }

    static btVector3 VelocityAt(const btCollisionObject* o, const btVector3& point) {
        const btRigidBody* rb = btRigidBody::upcast(o);
        return rb ? rb->getVelocityInLocalPoint(point - rb->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    }

    void ContactEnded(const btPersistentManifold* m) {
        auto it = manifoldPairs.find(m);
        if (it == manifoldPairs.end()) return;
        ManifoldLink link = it->second;
        manifoldPairs.erase(it);
        PairRecord& p = pairs[link.pair];
        if (!p.alive || p.generation != link.generation) return;
        if (p.manifolds > 0) --p.manifolds;
        Touch(link.pair);
    }

    void FreePair(uint32_t i) {
        PairRecord& p = pairs[i];
        if (!p.alive) return;
        if (p.triggerSlot >= 0) {
            uint32_t last = triggerPairs.back();
            triggerPairs[static_cast<size_t>(p.triggerSlot)] = last;
            pairs[last].triggerSlot = p.triggerSlot;
            triggerPairs.pop_back();
            p.triggerSlot = -1;
        }
        if (p.entered && !p.isTrigger) --contactPairCount;
        pairByKey.erase(p.key);
        p.alive = false;
        p.entered = false;
        ++p.generation;
        freePairs.push_back(i);
    }

    void Queue(PendingEvent::Kind kind, const PairRecord& p, bool withContact) {
        PendingEvent e;
        e.kind = kind;
        e.a = p.a->collider;
        e.b = p.b->collider;
        e.aBody = p.a->body ? p.a->body->rb->gameObject() : nullptr;
        e.bBody = p.b->body ? p.b->body->rb->gameObject() : nullptr;
        if (withContact) {
            e.point = p.point;
            e.normal = p.normal;
            e.relativeVelocity = p.relativeVelocity;
            e.separation = p.separation;
        }
        events.push_back(e);
    }

    // After a step: pairs whose touch began or ended during it raise their events.
    void ProcessTouched() {
        for (size_t k = 0; k < touched.size(); ++k) {
            uint32_t i = touched[k];
            PairRecord& p = pairs[i];
            p.touched = false;
            if (!p.alive) continue;
            if (!p.entered && p.manifolds > 0) {
                p.entered = true;
                p.enteredStep = stepIndex;
                if (p.isTrigger) {
                    p.triggerSlot = static_cast<int>(triggerPairs.size());
                    triggerPairs.push_back(i);
                    Queue(PendingEvent::Kind::TriggerEnter, p, false);
                } else {
                    ++contactPairCount;
                    Queue(PendingEvent::Kind::CollisionEnter, p, true);
                }
            } else if (p.manifolds == 0) {
                if (p.entered) Queue(p.isTrigger ? PendingEvent::Kind::TriggerExit : PendingEvent::Kind::CollisionExit, p, false);
                FreePair(i);
            }
        }
        touched.clear();
        for (uint32_t i : triggerPairs)
            if (pairs[i].enteredStep < stepIndex) Queue(PendingEvent::Kind::TriggerStay, pairs[i], false);
    }

    // A collider leaves: each of its touches ends now, with its exit event.
    void EndPairsOf(const ColliderState& cs) {
        for (uint32_t i = 0; i < pairs.size(); ++i) {
            PairRecord& p = pairs[i];
            if (!p.alive || (p.a != &cs && p.b != &cs)) continue;
            if (p.entered) Queue(p.isTrigger ? PendingEvent::Kind::TriggerExit : PendingEvent::Kind::CollisionExit, p, false);
            FreePair(i);
        }
    }

    static bool Receives(const GameObject* g) { return g && g->activeInHierarchy() && !g->isDestroyPending(); }

    static void Send(GameObject* g, const PendingEvent& e, Collider& self, Collider& other) {
        if (!Receives(g)) return;
        Collision col;
        if (e.kind == PendingEvent::Kind::CollisionEnter || e.kind == PendingEvent::Kind::CollisionExit) {
            col.collider = &other;
            col.thisCollider = &self;
            if (e.kind == PendingEvent::Kind::CollisionEnter) {
                const bool selfIsA = &self == e.a;
                col.relativeVelocity = selfIsA ? e.relativeVelocity : -e.relativeVelocity;
                col.contactCount = 1;
                col.contacts[0] = {e.point, selfIsA ? e.normal : -e.normal, e.separation};
            }
        }
        // Index loop: a handler may add components to the object.
        auto& comps = g->components();
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            switch (e.kind) {
                case PendingEvent::Kind::TriggerEnter: c->OnTriggerEnter(other); break;
                case PendingEvent::Kind::TriggerStay: c->OnTriggerStay(other); break;
                case PendingEvent::Kind::TriggerExit: c->OnTriggerExit(other); break;
                case PendingEvent::Kind::CollisionEnter: c->OnCollisionEnter(col); break;
                case PendingEvent::Kind::CollisionExit: c->OnCollisionExit(col); break;
            }
            if (!Receives(g)) return;  // the handler deactivated or destroyed it
        }
    }

    // Delivers queued events; handlers that end more overlaps add to the same queue.
    void Deliver() {
        if (isDelivering) return;
        isDelivering = true;
        for (size_t i = 0; i < events.size(); ++i) {
            PendingEvent e = events[i];
            Send(e.a->gameObject(), e, *e.a, *e.b);
            if (e.aBody && e.aBody != e.a->gameObject()) Send(e.aBody, e, *e.a, *e.b);
            Send(e.b->gameObject(), e, *e.b, *e.a);
            if (e.bBody && e.bBody != e.b->gameObject()) Send(e.bBody, e, *e.b, *e.a);
        }
        events.clear();
        isDelivering = false;
    }

    // ---- Registration ----

    void AddCollider(Collider& c) {
        auto* cs = new ColliderState;
        cs->collider = &c;
        cs->controller = dynamic_cast<CharacterController*>(&c);
        using T = ColliderState::Type;
        cs->type = cs->controller ? T::Controller
                   : dynamic_cast<BoxCollider*>(&c)     ? T::Box
                   : dynamic_cast<SphereCollider*>(&c)  ? T::Sphere
                   : dynamic_cast<CapsuleCollider*>(&c) ? T::Capsule
                   : dynamic_cast<MeshCollider*>(&c)    ? T::Mesh
                                                        : T::Other;
        cs->serial = nextSerial++;
        cs->index = colliders.size();
        colliders.push_back(cs);
        pending.push_back(cs);
        c._state = cs;
    }

    // Colliders are built at the first sync, query or body operation after they join, so that
    // their creator can set their fields first.
    void BuildPending() {
        if (pending.empty()) return;
        for (size_t i = 0; i < pending.size(); ++i) {
            ColliderState* cs = pending[i];
            cs->isPending = false;
            Attach(*cs);
        }
        pending.clear();
    }

    void RemoveCollider(Collider& c) {
        ColliderState* cs = c._state;
        if (!cs) return;
        if (cs->isPending) std::erase(pending, cs);
        else Detach(*cs);
        EndPairsOf(*cs);
        size_t i = cs->index;
        colliders[i] = colliders.back();
        colliders[i]->index = i;
        colliders.pop_back();
        c._state = nullptr;
        delete cs;
        Deliver();
    }

    void AddBody(Rigidbody& rb) {
        auto* b = new BodyState;
        b->rb = &rb;
        b->index = bodies.size();
        b->phys.kind = PhysObject::Kind::Body;
        b->phys.body = b;
        b->phys.owner = rb.gameObject();
        b->depth = DepthOf(rb.transform());
        b->compound = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, b->compound.get());
        ci.m_friction = 0.6f;
        b->body = std::make_unique<btRigidBody>(ci);
        b->native = b->body.get();
        b->body->setUserIndex(kUserTag);
        b->body->setUserPointer(&b->phys);
        bodies.push_back(b);
        isBodyOrderDirty = true;
        rb._state = b;
        RebuildBody(*b);
        Reattach(*rb.gameObject());  // its colliders (and those of its children) now belong to it
        if (!b->applied.isKinematic) {
            b->body->setLinearVelocity(Bt(rb._pendingVelocity));
            b->body->setAngularVelocity(Bt(rb._pendingAngularVelocity));
        }
        rb._pendingVelocity = rb._pendingAngularVelocity = Vector3::zero();
        isAnyJointUnformed = true;
        FormJoints();
    }

    void RemoveBody(Rigidbody& rb) {
        BodyState* b = rb._state;
        if (!b) return;
        UnformJointsOf(*b);
        if (b->inWorld) world.removeRigidBody(b->body.get());
        b->inWorld = false;
        rb._pendingVelocity = Sb(b->body->getLinearVelocity());
        rb._pendingAngularVelocity = Sb(b->body->getAngularVelocity());
        rb._state = nullptr;
        // Its colliders go to the next body up, or become static.
        std::vector<ColliderState*> orphans = b->children;
        for (ColliderState* cs : colliders)
            if (cs->body == b && cs->childIndex < 0) orphans.push_back(cs);
        b->children.clear();
        for (ColliderState* cs : orphans) {
            if (cs->childIndex < 0) RemoveFromWorld(*cs);
            cs->childIndex = -1;
            cs->isOnBodyObject = false;
            cs->body = nullptr;
            Attach(*cs);
        }
        size_t i = b->index;
        bodies[i] = bodies.back();
        bodies[i]->index = i;
        bodies.pop_back();
        isBodyOrderDirty = true;
        delete b;
        Deliver();
    }

    void AddJoint(Joint& j) {
        auto* js = new JointState;
        js->joint = &j;
        js->isHinge = dynamic_cast<HingeJoint*>(&j) != nullptr;
        js->index = joints.size();
        joints.push_back(js);
        j._state = js;
        isAnyJointUnformed = true;  // formed at the next sync, once its fields are set
    }

    void RemoveJoint(Joint& j) {
        JointState* js = j._state;
        if (!js) return;
        Unform(*js);
        size_t i = js->index;
        joints[i] = joints.back();
        joints[i]->index = i;
        joints.pop_back();
        j._state = nullptr;
        delete js;
    }

    // ---- Sync ----

    // Pushes transform and field changes of components into Bullet.
    void Sync() {
        lastSyncFrame = Time::FrameCount();
        BuildPending();
        for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
        if (isBodyOrderDirty) {
            std::sort(bodies.begin(), bodies.end(), [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
            for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->index = i;
            isBodyOrderDirty = false;
        }
        for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i]);
        for (JointState* j : joints)
            if (j->constraint && !(JointKey::Of(*j->joint, j->isHinge) == j->key)) {
                Unform(*j);
                isAnyJointUnformed = true;
            }
        FormJoints();
        Deliver();  // exits of colliders that changed kind; handlers run after the walk
    }

    // The common case of a step: nothing about the collider changed. The fields of the known
    // types are read directly, which keeps the walk over a city's colliders cheap.
    static bool Unchanged(const ColliderState& cs) {
        const Collider& c = *cs.collider;
        // On its body's object, the body's own check reads that object's layer and transform.
        if (!cs.isOnBodyObject && (c.gameObject()->layer != cs.layer || c.transform().version() != cs.version)) return false;
        const ShapeKey& k = cs.key;
        using T = ColliderState::Type;
        switch (cs.type) {
            case T::Box: {
                auto& b = static_cast<const BoxCollider&>(c);
                return c.isTrigger == cs.isTrigger && b.center == k.center && Abs(b.size) == k.size;
            }
            case T::Sphere: {
                auto& b = static_cast<const SphereCollider&>(c);
                return c.isTrigger == cs.isTrigger && b.center == k.center && std::fabs(b.radius) == k.radius;
            }
            case T::Capsule: {
                auto& b = static_cast<const CapsuleCollider&>(c);
                return c.isTrigger == cs.isTrigger && b.center == k.center && std::fabs(b.radius) == k.radius &&
                       std::fabs(b.height) == k.height && std::clamp(b.direction, 0, 2) == k.direction;
            }
            case T::Controller: {
                auto& b = static_cast<const CharacterController&>(c);
                return b.center == k.center && std::fabs(b.radius) == k.radius && std::fabs(b.height) == k.height &&
                       b.skinWidth == k.skin;
            }
            default: return false;  // meshes and others take the full comparison
        }
    }

    void SyncCollider(ColliderState& cs) {
        if (Unchanged(cs)) return;
        Collider& c = *cs.collider;
        const ColliderGeometry g = c.geometry();
        const uint64_t v = c.transform().version();
        const bool moved = v != cs.version;
        const int layer = c.gameObject()->layer;
        const bool trigger = !cs.controller && c.isTrigger;
        ShapeKey key = KeyOf(g, cs);
        if (!moved && key == cs.key && layer == cs.layer && trigger == cs.isTrigger) return;
        if (trigger != cs.isTrigger) {
            // A collider that turns into a trigger (or back) starts over: its touches end, and
            // new ones are new pairs. Done in place, as the caller walks the collider list.
            Detach(cs);
            EndPairsOf(cs);
            cs.serial = nextSerial++;
            Attach(cs);
            return;
        }
        if (moved && !cs.controller && FindBody(c) != cs.body) {  // re-parented
            Detach(cs);
            Attach(cs);
            return;
        }
        const Vector3 scale = moved ? c.transform().lossyScale() : cs.scale;
        if (cs.childIndex >= 0) {
            BodyState& b = *cs.body;
            cs.layer = layer;  // a compound pairs with the body's layer; queries read this one
            if (!(key == cs.key) || !(scale == cs.scale)) {
                b.isCompoundDirty = true;
            } else if (moved) {
                const Transform& bt = b.rb->transform();
                btTransform inBody = Pose(bt.position(), bt.rotation()).inverse() *
                                     Pose(c.transform().position(), c.transform().rotation()) * cs.offset;
                if (!Near(inBody, cs.inBody)) b.isCompoundDirty = true;
            }
            cs.version = v;
            return;
        }
        if (!(key == cs.key) || !(scale == cs.scale) || layer != cs.layer) {
            RemoveFromWorld(cs);
            AddStandalone(cs);
            return;
        }
        cs.version = v;
        if (!cs.inWorld) return;  // an empty mesh waits for a change of its fields
        cs.object->setWorldTransform(ColliderWorldPose(cs));
        world.updateSingleAabb(cs.object.get());
        cs.version = v;
    }

    void SyncBody(BodyState& b) {
        ApplySettings(b);
        PushBody(b);
    }

    // Places the Bullet body where its object is, if the object moved since the last push.
    void PushBody(BodyState& b) {
        Transform& t = b.rb->transform();
        if (b.hasMovePosition || b.hasMoveRotation) {
            if (b.hasMovePosition) t.SetPosition(b.movePosition);
            if (b.hasMoveRotation) t.SetRotation(b.moveRotation);
            b.hasMovePosition = b.hasMoveRotation = false;
        }
        const uint64_t v = t.version();
        if (v == b.version) return;
        // The colliders on the body's own object leave their transform to it; a new scale
        // reshapes the compound.
        for (ColliderState* cs : b.children)
            if (cs->isOnBodyObject && !(t.lossyScale() == cs->scale)) {
                RebuildBody(b);
                return;
            }
        int depth = DepthOf(t);
        if (depth != b.depth) {
            b.depth = depth;
            isBodyOrderDirty = true;
        }
        btTransform pose = BodyPoseFromObject(b);
        b.body->setWorldTransform(pose);
        // A kinematic body keeps its previous pose as the interpolation pose, from which Bullet
        // derives the velocity that it pushes others with; a dynamic one is placed.
        if (!b.applied.isKinematic) b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
        world.updateSingleAabb(b.body.get());
        b.version = v;
    }

    // Writes simulated poses back to the objects, parents before children.
    void Pull() {
        bool anyWritten = false;
        for (BodyState* b : bodies) {
            if (!b->inWorld || b->applied.isKinematic) continue;
            Transform& t = b->rb->transform();
            // A sleeping body is written only when a parent's move has carried it away, which
            // needs some body before it in this walk to have been written.
            if (!b->native->isActive() && (!anyWritten || t.version() == b->version)) continue;
            anyWritten = true;
            btTransform pose = b->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b->com);
            t.SetPositionAndRotation(Sb(pose.getOrigin()), Sb(pose.getRotation()));
            b->version = t.version();
        }
    }

    void SyncIfStale() {
        if (lastSyncFrame != Time::FrameCount()) Sync();
        else BuildPending();
    }

    void SetDampingStep(float dt) {
        if (dt == lastDampingStep) return;
        lastDampingStep = dt;
        for (BodyState* b : bodies)
            if (b->inWorld) ApplyDynamics(*b);
    }

    // ---- Queries ----

    static bool Passes(const ColliderState& cs, uint32_t mask, bool triggers) {
        if (cs.isTrigger && !triggers) return false;
        return (mask >> (cs.layer & 31)) & 1u;
    }

    static bool ProxyPasses(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
        const PhysObject* p = Phys(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!p) return false;
        if (p->kind != PhysObject::Kind::Body) return Passes(*p->collider, mask, triggers);
        for (const ColliderState* cs : p->body->children)
            if (Passes(*cs, mask, triggers)) return true;
        return false;
    }

    struct RayQuery : btCollisionWorld::RayResultCallback {
        const Impl* impl = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<RaycastHit>* all = nullptr;
        float length = 0;
        btVector3 from, to;
        ColliderState* best = nullptr;
        btVector3 bestNormal;
        int bestTriangle = -1;

        bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyPasses(proxy, mask, triggers); }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const PhysObject* p = Phys(r.m_collisionObject);
            int sub = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderState* cs = p ? impl->ColliderOf(*p, sub) : nullptr;
            if (!cs || !Passes(*cs, mask, triggers)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            int triangle = p->kind != PhysObject::Kind::Body && cs->key.kind == ColliderGeometry::Kind::Mesh ? sub : -1;
            if (all) {
                AddHit(*all, cs, from.lerp(to, r.m_hitFraction), n, r.m_hitFraction * length, triangle);
                return m_closestHitFraction;
            }
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = cs;
            bestNormal = n;
            bestTriangle = triangle;
            return r.m_hitFraction;
        }
    };

    // Keeps the nearest hit per collider.
    static void AddHit(std::vector<RaycastHit>& hits, ColliderState* cs, const btVector3& point, const btVector3& normal,
                       float distance, int triangle) {
        for (RaycastHit& h : hits)
            if (h.collider.Get() == cs->collider) {
                if (distance < h.distance) {
                    h.point = Sb(point);
                    h.normal = Sb(normal.normalized());
                    h.distance = distance;
                    h.triangleIndex = triangle;
                }
                return;
            }
        RaycastHit h;
        h.point = Sb(point);
        h.normal = Sb(normal.normalized());
        h.distance = distance;
        h.collider = cs->collider;
        h.triangleIndex = triangle;
        hits.push_back(std::move(h));
    }

    static float QueryLength(float maxDistance) {
        return std::isfinite(maxDistance) ? std::clamp(maxDistance, 0.0f, kLongestQuery) : kLongestQuery;
    }

    bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
        if (ray.direction.SqrMagnitude() < 0.5f) return false;
        SyncIfStale();
        RayQuery rq;
        rq.impl = this;
        rq.mask = mask;
        rq.triggers = q == QueryTriggerInteraction::Collide;
        rq.length = QueryLength(maxDistance);
        rq.from = Bt(ray.origin);
        rq.to = Bt(ray.origin + ray.direction * rq.length);
        rq.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        world.rayTest(rq.from, rq.to, rq);
        if (!rq.best) return false;
        if (hit) {
            hit->point = Sb(rq.from.lerp(rq.to, rq.m_closestHitFraction));
            hit->normal = Sb(rq.bestNormal.normalized());
            hit->distance = rq.m_closestHitFraction * rq.length;
            hit->collider = rq.best->collider;
            hit->triangleIndex = rq.bestTriangle;
        }
        return true;
    }

    static void SortByDistance(std::vector<RaycastHit>& hits) {
        std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    }

    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
        hits.clear();
        if (ray.direction.SqrMagnitude() < 0.5f) return 0;
        SyncIfStale();
        RayQuery rq;
        rq.impl = this;
        rq.mask = mask;
        rq.triggers = q == QueryTriggerInteraction::Collide;
        rq.all = &hits;
        rq.length = QueryLength(maxDistance);
        rq.from = Bt(ray.origin);
        rq.to = Bt(ray.origin + ray.direction * rq.length);
        rq.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        world.rayTest(rq.from, rq.to, rq);
        SortByDistance(hits);
        return static_cast<int>(hits.size());
    }

    // Whether a sphere overlaps a primitive shape at a pose; `unknown` for shapes we do not
    // measure here (meshes, hulls), which Bullet's sweep then sorts out.
    enum class Overlap { No, Yes, Unknown };
    static Overlap SphereOverlaps(const btCollisionShape* shape, const btTransform& pose, const btVector3& c, float r) {
        const btVector3 local = pose.invXform(c);
        const float reach = r + kStartOverlap;
        switch (shape->getShapeType()) {
            case SPHERE_SHAPE_PROXYTYPE: {
                float sr = static_cast<const btSphereShape*>(shape)->getRadius();
                return local.length2() < (sr + reach) * (sr + reach) ? Overlap::Yes : Overlap::No;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                auto* cap = static_cast<const btCapsuleShape*>(shape);
                int axis = cap->getUpAxis();
                btVector3 onAxis(0, 0, 0);
                onAxis[axis] = btClamped(local[axis], -cap->getHalfHeight(), cap->getHalfHeight());
                float cr = cap->getRadius();
                return (local - onAxis).length2() < (cr + reach) * (cr + reach) ? Overlap::Yes : Overlap::No;
            }
            case BOX_SHAPE_PROXYTYPE: {
                btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
                btVector3 nearest(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()), btClamped(local.z(), -h.z(), h.z()));
                return (local - nearest).length2() < reach * reach ? Overlap::Yes : Overlap::No;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                auto* compound = static_cast<const btCompoundShape*>(shape);
                if (compound->getNumChildShapes() == 0) return Overlap::No;
                for (int i = 0; i < compound->getNumChildShapes(); ++i)
                    if (SphereOverlaps(compound->getChildShape(i), pose * compound->getChildTransform(i), c, r) != Overlap::Yes)
                        return Overlap::Unknown;  // some child may still be hit
                return Overlap::Yes;
            }
            default: return Overlap::Unknown;
        }
    }

    // Sweep results. Hits right at the start are overlaps: they are dropped, and for a convex
    // collider that is all Bullet reports of it, so it does not block. A mesh drops only the
    // triangles it overlaps, so that a probe touching one wall of a building still sees the floor.
    struct SweepQuery : btCollisionWorld::ConvexResultCallback {
        const Impl* impl = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<RaycastHit>* all = nullptr;
        float length = 0;
        btVector3 start;
        float radius = 0;
        ColliderState* best = nullptr;
        btVector3 bestPoint, bestNormal;
        int bestTriangle = -1;

        // A primitive the sphere starts in would only be found at fraction 0 and dropped; leaving
        // it out spares Bullet a deep penetration solve (a probe from inside the player's own
        // capsule is the common case).
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!ProxyPasses(proxy, mask, triggers)) return false;
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return SphereOverlaps(o->getCollisionShape(), o->getWorldTransform(), start, radius) != Overlap::Yes;
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            if (r.m_hitFraction * length <= kStartOverlap) return m_closestHitFraction;
            const PhysObject* p = Phys(r.m_hitCollisionObject);
            int sub = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderState* cs = p ? impl->ColliderOf(*p, sub) : nullptr;
            if (!cs || !Passes(*cs, mask, triggers)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            int triangle = p->kind != PhysObject::Kind::Body && cs->key.kind == ColliderGeometry::Kind::Mesh ? sub : -1;
            if (all) {
                AddHit(*all, cs, r.m_hitPointLocal, n, r.m_hitFraction * length, triangle);
                return m_closestHitFraction;
            }
            m_closestHitFraction = r.m_hitFraction;
            best = cs;
            bestPoint = r.m_hitPointLocal;
            bestNormal = n;
            bestTriangle = triangle;
            return r.m_hitFraction;
        }
    };

    bool SphereCast(const Ray& ray, float radius, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q,
                    std::vector<RaycastHit>* all) {
        if (ray.direction.SqrMagnitude() < 0.5f || !(radius > 0)) return false;
        SyncIfStale();
        SweepQuery sq;
        sq.impl = this;
        sq.mask = mask;
        sq.triggers = q == QueryTriggerInteraction::Collide;
        sq.all = all;
        sq.length = QueryLength(maxDistance);
        if (sq.length <= 0) return false;
        sq.start = Bt(ray.origin);
        sq.radius = radius;
        btSphereShape sphere(radius);
        btTransform from(btQuaternion::getIdentity(), Bt(ray.origin));
        btTransform to(btQuaternion::getIdentity(), Bt(ray.origin + ray.direction * sq.length));
        world.convexSweepTest(&sphere, from, to, sq, 0);
        if (all) {
            SortByDistance(*all);
            return !all->empty();
        }
        if (!sq.best) return false;
        if (hit) {
            hit->point = Sb(sq.bestPoint);
            hit->normal = Sb(sq.bestNormal.normalized());
            hit->distance = sq.m_closestHitFraction * sq.length;
            hit->collider = sq.best->collider;
            hit->triangleIndex = sq.bestTriangle;
        }
        return true;
    }

    struct OverlapQuery : btCollisionWorld::ContactResultCallback {
        const Impl* impl = nullptr;
        const btCollisionObject* probe = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<Collider*>* results = nullptr;
        int count = 0;

        bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyPasses(proxy, mask, triggers); }

        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > 0) return 0;
            bool firstIsProbe = w0->getCollisionObject() == probe;
            const PhysObject* p = Phys(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject());
            ColliderState* cs = p ? impl->ColliderOf(*p, firstIsProbe ? index1 : index0) : nullptr;
            if (!cs || !Passes(*cs, mask, triggers)) return 0;
            if (results) {
                if (std::find(results->begin(), results->end(), cs->collider) != results->end()) return 0;
                results->push_back(cs->collider);
            }
            ++count;
            return 0;
        }
    };

    int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* results, uint32_t mask, QueryTriggerInteraction q) {
        if (results) results->clear();
        if (!(radius > 0)) return 0;
        SyncIfStale();
        btSphereShape sphere(radius);
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
        OverlapQuery oq;
        oq.impl = this;
        oq.probe = &probe;
        oq.mask = mask;
        oq.triggers = q == QueryTriggerInteraction::Collide;
        oq.results = results;
        world.contactTest(&probe, oq);
        return results ? static_cast<int>(results->size()) : oq.count;
    }

    // ---- Character controller support ----

    // What a controller's own sweeps and overlaps may meet.
    bool ControllerMeets(const ColliderState& self, const btBroadphaseProxy* proxy, bool staticOnly) const {
        const PhysObject* p = Phys(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!p || p->kind == PhysObject::Kind::Trigger || p == &self.phys) return false;
        if (staticOnly && p->kind != PhysObject::Kind::Static && !(p->kind == PhysObject::Kind::Body && p->group == kKinematic))
            return false;
        if (!LayersCollide(self.layer, p->layer)) return false;
        return !p->owner->transform().IsChildOf(&self.collider->transform());
    }

    struct ControllerSweepQuery : btCollisionWorld::ClosestConvexResultCallback {
        const Impl* impl = nullptr;
        const ColliderState* self = nullptr;
        ControllerSweepQuery(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl->ControllerMeets(*self, proxy, false); }
    };

    struct ControllerOverlapQuery : btCollisionWorld::ContactResultCallback {
        const Impl* impl = nullptr;
        const ColliderState* self = nullptr;
        const btCollisionObject* probe = nullptr;
        btScalar deepest = 0;
        btVector3 push{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl->ControllerMeets(*self, proxy, true); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            btScalar d = cp.getDistance();
            if (d >= deepest) return 0;
            deepest = d;
            // The normal on B points from B towards A; the probe moves along it, away from B.
            btVector3 n = w0->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            push = n * -d;
            return 0;
        }
    };

    struct ControllerRayQuery : btCollisionWorld::ClosestRayResultCallback {
        const Impl* impl = nullptr;
        const ColliderState* self = nullptr;
        ControllerRayQuery(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return impl->ControllerMeets(*self, proxy, false); }
    };

    // ---- Debug lines ----

    void DebugLines(std::vector<Vector3>& points, std::vector<Color>& colors) const {
        for (const ColliderState* cs : colliders) {
            size_t before = points.size();
            cs->collider->AppendDebugLines(points);
            Color color{0.6f, 0.6f, 0.6f};
            if (cs->controller) color = {0, 0.9f, 0.9f};
            else if (cs->isTrigger) color = {0.2f, 0.9f, 0.2f};
            else if (cs->body && cs->body->inWorld && !cs->body->applied.isKinematic)
                color = cs->body->body->isActive() ? Color{1, 0.55f, 0} : Color{0.3f, 0.45f, 1};
            for (size_t i = before; i + 1 < points.size(); i += 2) colors.push_back(color);
        }
    }

    // ---- Project settings ----

    void ReadCollisionMatrix(AssetDatabase& assets) {
        std::string full = assets.Resolve("project.json");
        std::error_code ec;
        if (full.empty() || !std::filesystem::exists(full, ec)) return;
        std::vector<LoadIssue> issues;
        const Json* j = assets.ReadJson("project.json", issues);
        if (!j || !j->contains("collisionMatrix")) return;
        const Json& m = (*j)["collisionMatrix"];
        auto bad = [](const std::string& where, const std::string& what) {
            Log::Error(LoadIssue{"project.json", "", where, what}.ToString());
        };
        if (!m.is_array()) return bad("collisionMatrix", "expected a list of [layer, layer] pairs that do not collide");
        for (size_t i = 0; i < m.size(); ++i) {
            const std::string where = "collisionMatrix[" + std::to_string(i) + "]";
            const Json& e = m[i];
            if (!e.is_array() || e.size() != 2) {
                bad(where, "expected a pair of layer names");
                continue;
            }
            int l[2] = {-1, -1};
            for (int k = 0; k < 2; ++k) {
                const Json& layer = e[static_cast<size_t>(k)];
                std::string ignored;  // the one message below covers every bad layer
                if (layer.is_string()) l[k] = Layers::NameToLayer(layer.get<std::string>());
                else if (!JsonToInteger(layer, l[k], ignored)) l[k] = -1;
                if (l[k] < 0 || l[k] >= Layers::kCount) l[k] = -1;
            }
            if (l[0] < 0 || l[1] < 0) {
                bad(where, "names a layer that project.json does not define");
                continue;
            }
            SetIgnore(l[0], l[1], true);
        }
    }

    void SetIgnore(int a, int b, bool ignore) {
        if (ignore) {
            layerMasks[a] &= ~(1u << b);
            layerMasks[b] &= ~(1u << a);
        } else {
            layerMasks[a] |= 1u << b;
            layerMasks[b] |= 1u << a;
        }
    }

    // Pairs are filtered when they form; after a matrix change every object is put back so that
    // the broadphase asks again.
    void RefilterAll() {
        for (ColliderState* cs : colliders)
            if (cs->inWorld && cs->object) {
                RemoveFromWorld(*cs);
                AddStandalone(*cs);
            }
        for (BodyState* b : bodies) RebuildBody(*b);
    }
};

namespace {
void OnContactStarted(btPersistentManifold* const& m) {
    if (gCurrentImpl) gCurrentImpl->ContactStarted(m);
}
void OnContactEnded(btPersistentManifold* const& m) {
    if (gCurrentImpl) gCurrentImpl->ContactEnded(m);
}
}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(AssetDatabase* assets) : _impl(std::make_unique<Impl>()) {
    if (gContactStartedCallback || gContactEndedCallback)
        Log::Warning("PhysicsWorld: Bullet's contact callbacks were already set; this world takes them over");
    gCurrentWorld = this;
    gCurrentImpl = _impl.get();
    gContactStartedCallback = OnContactStarted;
    gContactEndedCallback = OnContactEnded;
    if (assets) _impl->ReadCollisionMatrix(*assets);
    // A world added to a running engine takes in what is already live, as if it had been enabled
    // after the world: bodies first, so that colliders find them.
    if (Engine::HasCurrent()) {
        std::vector<Component*> live;
        for (auto& g : Engine::Current().objects())
            for (auto& c : g->components())
                if (c->isActiveAndEnabled()) live.push_back(c.get());
        for (Component* c : live)
            if (auto* rb = dynamic_cast<Rigidbody*>(c)) _impl->AddBody(*rb);
        for (Component* c : live)
            if (auto* col = dynamic_cast<Collider*>(c)) _impl->AddCollider(*col);
        for (Component* c : live)
            if (auto* j = dynamic_cast<Joint*>(c)) _impl->AddJoint(*j);
    }
}

PhysicsWorld::~PhysicsWorld() {
    _impl.reset();
    if (gCurrentWorld == this) {
        gCurrentWorld = nullptr;
        gContactStartedCallback = nullptr;
        gContactEndedCallback = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current() { return gCurrentWorld; }

void PhysicsWorld::FixedStep(float fixedDeltaTime) {
    Impl& w = *_impl;
    w.SetDampingStep(fixedDeltaTime);
    w.Sync();
    w.world.stepSimulation(fixedDeltaTime, 0);
    ++w.stepIndex;
    w.Pull();
    w.ProcessTouched();
    w.Deliver();
}

// Nothing to clear: every collider, body and joint of the old scene leaves in its OnDisable while
// the scene is torn down, and objects kept across the load keep theirs.
void PhysicsWorld::SceneUnloading() {}

Vector3 PhysicsWorld::gravity() const { return _impl->gravity; }

void PhysicsWorld::SetGravity(Vector3 g) {
    _impl->gravity = g;
    _impl->world.setGravity(Bt(g));
    for (BodyState* b : _impl->bodies)
        if (b->inWorld) {
            _impl->ApplyDynamics(*b);
            b->body->activate(true);
        }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return;
    if (GetIgnoreLayerCollision(a, b) == ignore) return;
    _impl->SetIgnore(a, b, ignore);
    _impl->RefilterAll();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return false;
    return !_impl->LayersCollide(a, b);
}

uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const {
    return layer >= 0 && layer < Layers::kCount ? _impl->layerMasks[layer] : 0;
}

void PhysicsWorld::SyncTransforms() { _impl->Sync(); }

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return _impl->Raycast(ray, hit, maxDistance, mask, q);
}
int PhysicsWorld::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return _impl->RaycastAll(ray, hits, maxDistance, mask, q);
}
bool PhysicsWorld::SphereCast(const Ray& ray, float radius, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return _impl->SphereCast(ray, radius, hit, maxDistance, mask, q, nullptr);
}
int PhysicsWorld::SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask,
                                QueryTriggerInteraction q) {
    hits.clear();
    _impl->SphereCast(ray, radius, nullptr, maxDistance, mask, q, &hits);
    return static_cast<int>(hits.size());
}
int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* results, uint32_t mask, QueryTriggerInteraction q) {
    return _impl->OverlapSphere(center, radius, results, mask, q);
}

Collider* PhysicsWorld::PointerDown(const Ray& ray) {
    RaycastHit hit;
    if (!Raycast(ray, &hit, Physics::kInfinity, Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Collide)) return nullptr;
    Collider* c = hit.collider.Get();
    GameObject* g = c->gameObject();
    auto& comps = g->components();
    for (size_t i = 0; i < comps.size() && g->activeInHierarchy(); ++i) comps[i]->OnMouseDown();
    return c;
}

void PhysicsWorld::AppendDebugLines(std::vector<Vector3>& points, std::vector<Color>& colors) const {
    _impl->DebugLines(points, colors);
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.colliders = static_cast<int>(_impl->colliders.size());
    s.bodies = static_cast<int>(_impl->bodies.size());
    for (const BodyState* b : _impl->bodies)
        if (b->inWorld && !b->applied.isKinematic && b->body->isActive()) ++s.awakeBodies;
    for (const JointState* j : _impl->joints)
        if (j->constraint) ++s.joints;
    s.triggerPairs = static_cast<int>(_impl->triggerPairs.size());
    s.contactPairs = _impl->contactPairCount;
    return s;
}

void* PhysicsWorld::nativeWorld() const { return &_impl->world; }

void* PhysicsWorld::NativeBody(const Rigidbody& body) const { return body._state ? body._state->body.get() : nullptr; }

bool PhysicsWorld::ControllerSweep(const CharacterController& cc, float radius, float height, Vector3 from, Vector3 delta,
                                   ControllerHit& hit) {
    _impl->BuildPending();
    const ColliderState* self = cc._state;
    if (!self || delta.SqrMagnitude() < 1e-12f) return false;
    btCapsuleShape capsule(radius, std::max(height - 2 * radius, 0.0f));
    btTransform a(btQuaternion::getIdentity(), Bt(from)), b(btQuaternion::getIdentity(), Bt(from + delta));
    Impl::ControllerSweepQuery q(a.getOrigin(), b.getOrigin());
    q.impl = _impl.get();
    q.self = self;
    _impl->world.convexSweepTest(&capsule, a, b, q, 0);
    if (!q.hasHit()) return false;
    hit.distance = q.m_closestHitFraction * delta.Magnitude();
    hit.point = Sb(q.m_hitPointWorld);
    hit.normal = Sb(q.m_hitNormalWorld.normalized());
    return true;
}

bool PhysicsWorld::ControllerPenetration(const CharacterController& cc, float radius, float height, Vector3 at, Vector3& push) {
    _impl->BuildPending();
    const ColliderState* self = cc._state;
    if (!self) return false;
    btCapsuleShape capsule(radius, std::max(height - 2 * radius, 0.0f));
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at)));
    Impl::ControllerOverlapQuery q;
    q.impl = _impl.get();
    q.self = self;
    q.probe = &probe;
    _impl->world.contactTest(&probe, q);
    if (q.deepest >= 0) return false;
    push = Sb(q.push);
    return true;
}

bool PhysicsWorld::ControllerRay(const CharacterController& cc, Vector3 from, Vector3 to, Vector3& normal) {
    _impl->BuildPending();
    const ColliderState* self = cc._state;
    if (!self) return false;
    Impl::ControllerRayQuery q(Bt(from), Bt(to));
    q.impl = _impl.get();
    q.self = self;
    _impl->world.rayTest(q.m_rayFromWorld, q.m_rayToWorld, q);
    if (!q.hasHit()) return false;
    normal = Sb(q.m_hitNormalWorld.normalized());
    return true;
}

void PhysicsWorld::ControllerMoved(CharacterController& cc) {
    _impl->BuildPending();
    ColliderState* cs = cc._state;
    if (!cs) return;
    Impl& w = *_impl;
    ShapeKey key = Impl::KeyOf(cc.geometry(), *cs);
    Vector3 scale = cc.transform().lossyScale();
    if (!(key == cs->key) || !(scale == cs->scale) || cc.gameObject()->layer != cs->layer) {
        w.RemoveFromWorld(*cs);
        w.AddStandalone(*cs);
        return;
    }
    cs->object->setWorldTransform(w.ColliderWorldPose(*cs));
    w.world.updateSingleAabb(cs->object.get());
    cs->version = cc.transform().version();
}

// ---- Component hooks ----

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->AddCollider(*this);
}
void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->RemoveCollider(*this);
}
void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->AddBody(*this);
}
void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->RemoveBody(*this);
}
void Joint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->AddJoint(*this);
}
void Joint::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->RemoveJoint(*this);
}

// ---- Rigidbody ----

namespace {
// The body's Bullet object with its fields applied, or nullptr when it is not in a world.
btRigidBody* Live(BodyState* state) {
    if (!state || !gCurrentImpl) return nullptr;
    gCurrentImpl->BuildPending();
    gCurrentImpl->ApplySettings(*state);
    gCurrentImpl->PushBody(*state);
    return state->body.get();
}
bool IsDynamic(const BodyState* s) { return s && !s->applied.isKinematic; }
}  // namespace

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = Live(_state)) return Sb(b->getLinearVelocity());
    return _pendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
    btRigidBody* b = Live(_state);
    if (!b) {
        _pendingVelocity = v;
        return;
    }
    if (!IsDynamic(_state)) return;
    b->setLinearVelocity(Bt(v));
    b->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = Live(_state)) return Sb(b->getAngularVelocity());
    return _pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    btRigidBody* b = Live(_state);
    if (!b) {
        _pendingAngularVelocity = w;
        return;
    }
    if (!IsDynamic(_state)) return;
    b->setAngularVelocity(Bt(w));
    b->activate(true);
}

Vector3 Rigidbody::position() const {
    if (btRigidBody* b = Live(_state))
        return Sb((b->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -_state->com)).getOrigin());
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (btRigidBody* b = Live(_state)) return Sb(b->getWorldTransform().getRotation());
    return transform().rotation();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* b = Live(_state)) return Sb(b->getCenterOfMassPosition());
    return transform().position();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    btRigidBody* b = Live(_state);
    if (!b || !IsDynamic(_state)) return;
    btVector3 f = Bt(force);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        case ForceMode::Acceleration: b->applyCentralForce(f * std::max(mass, 1e-4f)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(f * std::max(mass, 1e-4f)); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    btRigidBody* b = Live(_state);
    if (!b || !IsDynamic(_state)) return;
    btVector3 t = Bt(torque);
    auto scaledByInertia = [b](const btVector3& v) {
        // I = (I^-1)^-1 in world space; a frozen rotation has no inverse and gets nothing.
        const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
        return std::fabs(inv.determinant()) > 1e-12f ? inv.inverse() * v : btVector3(0, 0, 0);
    };
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        case ForceMode::Acceleration: b->applyTorque(scaledByInertia(t)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: b->applyTorqueImpulse(scaledByInertia(t)); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    btRigidBody* b = Live(_state);
    if (!b || !IsDynamic(_state)) return;
    btVector3 f = Bt(force);
    btVector3 rel = Bt(position) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b->applyForce(f, rel); break;
        case ForceMode::Acceleration: b->applyForce(f * std::max(mass, 1e-4f), rel); break;
        case ForceMode::Impulse: b->applyImpulse(f, rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(f * std::max(mass, 1e-4f), rel); break;
    }
    b->activate(true);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (!_state) {
        transform().SetPosition(p);
        return;
    }
    _state->hasMovePosition = true;
    _state->movePosition = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (!_state) {
        transform().SetRotation(q);
        return;
    }
    _state->hasMoveRotation = true;
    _state->moveRotation = q;
}

void Rigidbody::Sleep() {
    btRigidBody* b = Live(_state);
    if (!b) return;
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Live(_state)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Live(_state);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

// ---- Physics ----

namespace {
PhysicsWorld* W() { return PhysicsWorld::Current(); }
Vector3 gDefaultGravity{0, -9.81f, 0};
}  // namespace

Vector3 Physics::gravity() { return W() ? W()->gravity() : gDefaultGravity; }
void Physics::SetGravity(Vector3 g) {
    if (W()) W()->SetGravity(g);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (W()) W()->IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) { return W() && W()->GetIgnoreLayerCollision(a, b); }
void Physics::SyncTransforms() {
    if (W()) W()->SyncTransforms();
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return W() && W()->Raycast(Ray(origin, direction), &hit, maxDistance, mask, q);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return W() && W()->Raycast(Ray(origin, direction), nullptr, maxDistance, mask, q);
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return W() && W()->Raycast(ray, &hit, maxDistance, mask, q);
}
int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    if (!W()) {
        hits.clear();
        return 0;
    }
    return W()->RaycastAll(ray, hits, maxDistance, mask, q);
}
bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t mask,
                         QueryTriggerInteraction q) {
    return W() && W()->SphereCast(Ray(origin, direction), radius, &hit, maxDistance, mask, q);
}
bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return W() && W()->SphereCast(ray, radius, &hit, maxDistance, mask, q);
}
int Physics::SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask,
                           QueryTriggerInteraction q) {
    if (!W()) {
        hits.clear();
        return 0;
    }
    return W()->SphereCastAll(ray, radius, hits, maxDistance, mask, q);
}
bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, uint32_t mask, QueryTriggerInteraction q) {
    Vector3 d = end - start;
    float len = d.Magnitude();
    return len > 0 && W() && W()->Raycast(Ray(start, d), &hit, len, mask, q);
}
bool Physics::Linecast(Vector3 start, Vector3 end, uint32_t mask, QueryTriggerInteraction q) {
    Vector3 d = end - start;
    float len = d.Magnitude();
    return len > 0 && W() && W()->Raycast(Ray(start, d), nullptr, len, mask, q);
}
int Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results, uint32_t mask, QueryTriggerInteraction q) {
    if (!W()) {
        results.clear();
        return 0;
    }
    return W()->OverlapSphere(center, radius, &results, mask, q);
}
bool Physics::CheckSphere(Vector3 center, float radius, uint32_t mask, QueryTriggerInteraction q) {
    return W() && W()->OverlapSphere(center, radius, nullptr, mask, q) > 0;
}
Collider* Physics::PointerDown(const Ray& ray) { return W() ? W()->PointerDown(ray) : nullptr; }

}  // namespace sb
