// Private to the physics world and to the facilities built on the same library (the vehicle): the
// records that tie Bullet objects to our components, and the world's shared state. The world's work
// is split by concern, one file each:
//   PhysicsShapes.cpp    collider shapes and the standalone objects (static colliders, triggers,
//                        character controllers)
//   PhysicsBodies.cpp    rigid bodies: compounds, mass, settings, attachment of colliders; Rigidbody
//   PhysicsJoints.cpp    hinge and character joints
//   PhysicsEvents.cpp    touching pairs, and trigger and collision events
//   PhysicsQueries.cpp   ray, sphere and overlap queries, the character controller's sweeps; Physics
//   PhysicsWorld.cpp     the world, its step, the two-way sync of transforms, project settings
//   PhysicsMemory.cpp    Bullet's allocations, from a block pool
// Bullet types stay in these files; Physics.h speaks only the engine's vocabulary.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/Physics.h"
#include "platform/Room.h"

namespace sb {

inline constexpr int kUserTag = 0x5B9A;            // marks collision objects that belong to this world
inline constexpr float kLongestQuery = 100000.0f;  // an "infinite" query stops here (metres)
inline constexpr float kStartOverlap = 1e-4f;      // a sweep hit this close to its start is an overlap

// Collision filter groups: who may pair with whom before the layer matrix is asked.
enum : int {
    kStatic = 1 << 0,         // colliders without a body
    kKinematic = 1 << 1,      // kinematic bodies
    kDynamic = 1 << 2,        // simulated bodies
    kCharacter = 1 << 3,      // character controllers
    kStaticTrigger = 1 << 4,  // triggers without a body
    kMovingTrigger = 1 << 5,  // triggers that belong to a body
};
inline constexpr int kAllGroups = kStatic | kKinematic | kDynamic | kCharacter | kStaticTrigger | kMovingTrigger;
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

inline const PhysObject* Phys(const btCollisionObject* o) {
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
    size_t index = 0;  // in Impl::colliders, or in the shelf's kept list while its collider is disabled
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
        Vector3 centerOfMassOffset;
        // The per-step check, field by field: cheaper than building the body's settings to compare.
        bool Matches(const Rigidbody& rb) const {
            return rb.mass == mass && rb.drag == drag && rb.angularDrag == angularDrag && rb.useGravity == useGravity &&
                   rb.isKinematic == isKinematic && rb.freezeRotation == freezeRotation && rb.collisionDetectionMode == ccd &&
                   rb.centerOfMassOffset == centerOfMassOffset;
        }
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
    uint64_t pulledVersion = 0;  // the object's version when its simulated pose was last written back
    int jointCount = 0;          // formed joints on it: a ragdoll's part
    PhysObject phys;
    std::unique_ptr<btCompoundShape> compound;  // the body's shape, unless its one collider's shape stands in (PhysicsBodies.cpp)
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

// Where the segment from `from` to `to` enters a collision object of box shape: the fraction along
// it and the outward normal there. A segment that starts inside the box does not hit it. Bullet's
// own ray test against a box is a convex cast that misses boxes longer than about 100 m (a street's
// ground slab) or reports them centimetres off; queries measure boxes with this instead.
bool RayHitsBox(const btCollisionObject& box, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal);

// ---- The broadphase ----

// Bullet's tree broadphase with its objects sorted into trees by what they may pair with: one tree
// for each collision group, group mask and layer present. Whatever moves searches only the trees
// whose objects its group and layer allow it to pair with; every pair that the masks and the layer
// matrix allow is still found, and the pair filter sees only those. In Bullet's own two trees, each
// animated bone of a living person searched, whenever it moved, the other bones of its body (kinematic
// bodies never pair) and the triggers of every person near it (on a layer its own never meets): with
// a crowd and a police chase, that was most of a frame. Bullet's pair cache and its incremental
// clean-up of pairs whose boxes drifted apart work as before.
struct SplitBroadphase : btDbvtBroadphase {
    const uint32_t* layerMasks = nullptr;  // the world's layer matrix (bit b of row a: layers a and b collide)

    SplitBroadphase();

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    // Bullet's reset of an empty broadphase, which restarts its proxies' ids: only when ours are empty too.
    void resetPool(btDispatcher* dispatcher) override;

private:
    struct Tree {
        int group = 0, mask = 0, layer = 0;
        int index = 0;   // in _trees: its proxies' stage
        int untidy = 0;  // leaves still to re-insert after the tree changed, a few a step
        bool isUsed = false;  // has held a leaf, so it is in _used
        btDbvt dbvt;
    };
    // Every tree, made with the broadphase for each group (with its mask) and layer, so that an object
    // that comes to a new kind in play makes none; a tree stays once made.
    std::vector<std::unique_ptr<Tree>> _trees;
    std::vector<Tree*> _used;  // the trees that have held a leaf: the ones searches and queries walk
    btNodeStack _boxStack;
    Tree& TreeFor(int group, int mask, int layer);
    Tree& TreeOf(const btDbvtProxy& p) { return *_trees[static_cast<size_t>(p.stage)]; }
    // Pairs of the leaf with whatever it overlaps in the trees it may pair with.
    void Search(const btDbvtProxy& proxy);
};

// ---- The world's state ----

// Emptying a record for reuse: what it holds goes, the capacity of its lists stays (each record's
// file defines its own).
void Empty(ColliderState& cs);
void Empty(BodyState& b);
void Empty(JointState& js);

// Routes Bullet's allocations through the engine's block pool (PhysicsMemory.cpp). Idempotent.
void InstallBulletMemory();
// The same pool as a memory resource, under the world's own node pools.
std::pmr::memory_resource* BulletMemoryResource();

struct PhysicsWorld::Impl {
    // The first member, so that the pool is in place before any Bullet member allocates.
    struct Memory {
        Memory();
    } memory;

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

    // The world of the running engine; Bullet's contact callbacks and Rigidbody's operations go here.
    static inline PhysicsWorld* currentWorld = nullptr;
    static inline Impl* current = nullptr;

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    SplitBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;

    std::vector<ColliderState*> colliders;
    std::vector<ColliderState*> pending;  // joined since the last build
    std::vector<BodyState*> bodies;  // parents before children once sorted
    std::vector<JointState*> joints;
    // The records of one kind of component that is not in the world. A component that leaves keeps its
    // record (its `_kept`), emptied but with its lists' capacity, for when it joins again: a pooled
    // officer's ragdoll leaves and joins each time it is sent out, and so costs nothing after its first
    // time, however many others joined meanwhile. A destroyed component's record goes to the spares,
    // for the next new component. `owner` is the record's pointer to its component.
    template <class Record, class Owner, Owner* Record::*owner>
    struct RecordShelf {
        std::vector<Record*> kept;  // each at its `index`
        std::vector<Record*> spares;
        size_t made = 0;  // records ever made, the most either list holds: their room follows it

        ~RecordShelf() {
            for (Record* r : kept) {
                (r->*owner)->_kept = nullptr;
                delete r;
            }
            for (Record* r : spares) delete r;
        }
        // The record for a component that joins: its own, else a spare, else a new one.
        Record* Take(Owner& o) {
            Record* r = o._kept;
            if (!r) {
                if (spares.empty()) {
                    ++made;
                    MakeRoom(kept, made);
                    MakeRoom(spares, made);
                    return new Record;
                }
                r = spares.back();
                spares.pop_back();
                return r;
            }
            TakeOut(r);
            o._kept = nullptr;
            return r;
        }
        void Keep(Owner& o, Record* r) {
            Empty(*r);
            r->*owner = &o;
            r->index = kept.size();
            kept.push_back(r);
            o._kept = r;
        }
        // The component is destroyed.
        void Forget(Owner& o) {
            Record* r = o._kept;
            TakeOut(r);
            o._kept = nullptr;
            r->*owner = nullptr;
            spares.push_back(r);
        }

    private:
        void TakeOut(Record* r) {
            const size_t i = r->index;
            kept[i] = kept.back();
            kept[i]->index = i;
            kept.pop_back();
        }
    };

    RecordShelf<ColliderState, Collider, &ColliderState::collider> colliderShelf;
    RecordShelf<BodyState, Rigidbody, &BodyState::rb> bodyShelf;
    RecordShelf<JointState, Joint, &JointState::joint> jointShelf;
    // Scratch lists of Reattach and RemoveBody, kept for their capacity (neither is re-entered).
    std::vector<Collider*> foundColliders;
    std::vector<ColliderState*> orphans;
    bool isBodyOrderDirty = false;
    bool isAnyJointUnformed = false;
    uint32_t nextSerial = 1;

    std::vector<PairRecord> pairs;
    std::vector<uint32_t> freePairs;
    // Touches begin and end all the time (ragdolls, cars, props, triggers), each adding a node to
    // the two maps below and freeing it again; the nodes come from this pool, which keeps what they
    // free for the next, so a game in full swing allocates nothing here once the pool has grown.
    std::pmr::unsynchronized_pool_resource contactNodes{BulletMemoryResource()};
    std::pmr::unordered_map<uint64_t, uint32_t> pairByKey{&contactNodes};
    struct ManifoldLink {
        uint32_t pair, generation;
    };
    std::pmr::unordered_map<const btPersistentManifold*, ManifoldLink> manifoldPairs{&contactNodes};
    std::vector<uint32_t> touched;
    std::vector<uint32_t> triggerPairs;
    int contactPairCount = 0;

    std::vector<PendingEvent> events;
    bool isDelivering = false;
    int64_t stepIndex = 0;
    int64_t lastSyncFrame = -1;
    float lastDampingStep = 0;
    double catchUpSeconds = 0, stepSeconds = 0;  // timed while the engine profiles

    uint32_t layerMasks[32];
    Vector3 gravity{0, -9.81f, 0};

    Impl();
    ~Impl();

    // ---- Filters (PhysicsWorld.cpp) ----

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

    // ---- Shapes and standalone objects (PhysicsShapes.cpp) ----

    static ShapeKey KeyOf(const ColliderGeometry& g, const ColliderState& cs);
    static void ScaledCapsule(const ColliderGeometry& g, Vector3 scale, float& radius, float& height);
    // Builds the Bullet shape of a collider at the given scale. Meshes that belong to a body are
    // replaced by their convex hull (Bullet simulates no moving concave meshes).
    bool BuildShape(ColliderState& cs, const ColliderGeometry& g, Vector3 scale, bool asHull);
    btTransform ColliderWorldPose(const ColliderState& cs) const;
    static Vector3 ControllerCentre(const CharacterController& cc);
    void ControllerDims(const CharacterController& cc, float& radius, float& height) const;
    void AddStandalone(ColliderState& cs);
    void RemoveFromWorld(ColliderState& cs);

    // ---- Bodies and attachment (PhysicsBodies.cpp) ----

    static BodyState* FindBody(const Collider& c);
    // Takes a collider out of wherever it is in Bullet (its pairs stay; their manifolds end).
    void Detach(ColliderState& cs);
    void Attach(ColliderState& cs);
    // Re-attaches the registered colliders under `root` whose body changed.
    void Reattach(GameObject& root);
    btTransform BodyPoseFromObject(const BodyState& b) const;
    // Rebuilds a body's compound, mass and settings and puts it (back) into the world; keeps its
    // velocity. Joints on it are re-formed from their stored frames.
    void RebuildBody(BodyState& b);
    static BodyState::Settings CurrentSettings(const Rigidbody& rb) {
        return {rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic, rb.freezeRotation, rb.collisionDetectionMode,
                rb.centerOfMassOffset};
    }
    // Settings that need no rebuild: damping, gravity, rotation freeze, continuous detection.
    void ApplyDynamics(BodyState& b);
    // Applies field changes of a Rigidbody; called before every operation on it and at each sync.
    void ApplySettings(BodyState& b);
    static int DepthOf(const Transform& t);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);

    // ---- Joints (PhysicsJoints.cpp) ----

    void FormJoints();
    bool Form(JointState& js);
    void Unform(JointState& js);
    void UnformJointsOf(const BodyState& b);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);

    // ---- Pairs and events (PhysicsEvents.cpp) ----

    // Bullet's manifold callbacks, for the current world.
    static void OnContactStarted(btPersistentManifold* const& m);
    static void OnContactEnded(btPersistentManifold* const& m);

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

    void Touch(uint32_t i);
    void ContactStarted(const btPersistentManifold* m);
    void ContactEnded(const btPersistentManifold* m);
    void FreePair(uint32_t i);
    void Queue(PendingEvent::Kind kind, const PairRecord& p, bool withContact);
    // After a step: pairs whose touch began or ended during it raise their events.
    void ProcessTouched();
    // A collider leaves: each of its touches ends now, with its exit event.
    void EndPairsOf(const ColliderState& cs);
    // Delivers queued events; handlers that end more overlaps add to the same queue.
    void Deliver();

    // ---- Registration, sync and the step (PhysicsWorld.cpp) ----

    void AddCollider(Collider& c);
    // Colliders are built at the first sync, query or body operation after they join, so that
    // their creator can set their fields first.
    void BuildPending();
    void RemoveCollider(Collider& c);
    // Pushes transform and field changes of components into Bullet.
    void Sync();
    void SyncCollider(ColliderState& cs);
    void SyncBody(BodyState& b);
    // Places the Bullet body where its object is, if the object moved since the last push.
    void PushBody(BodyState& b);
    // Writes simulated poses back to the objects, parents before children.
    void Pull();
    void SyncIfStale();
    void SetDampingStep(float dt);
    void DebugLines(std::vector<Vector3>& points, std::vector<Color>& colors) const;
    void ReadCollisionMatrix(AssetDatabase& assets);
    void SetIgnore(int a, int b, bool ignore);
    // Pairs are filtered when they form; after a matrix change every object is put back so that
    // the broadphase asks again.
    void RefilterAll();

    // ---- Queries (PhysicsQueries.cpp) ----

    bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q);
    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask, QueryTriggerInteraction q);
    bool SphereCast(const Ray& ray, float radius, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q,
                    std::vector<RaycastHit>* all);
    int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* results, uint32_t mask, QueryTriggerInteraction q);
    // What a controller's own sweeps and overlaps may meet.
    bool ControllerMeets(const ColliderState& self, const btBroadphaseProxy* proxy, bool staticOnly) const;
};

}  // namespace sb
