// 3D physics: colliders, triggers, rigid bodies, ragdoll joints, a kinematic capsule character
// controller, and ray, sphere and line casts and overlap spheres with layer masks.
//
// One PhysicsWorld (an engine module) simulates the scene. Colliders, bodies and joints join it in
// OnEnable and leave in OnDisable. The world steps once per fixed step of the frame loop, after the
// components' FixedUpdate; trigger and collision callbacks run right after that step.
//
// Units: metres, seconds, kilograms, degrees in authored fields; angular velocities are radians per
// second, as in mainstream engines.
//
// Ownership of query results: RaycastHit holds a Ref<Collider> and may be kept across frames.
// Collider pointers handed to callbacks and to OverlapSphere are transient: valid until the end of
// the frame, do not store them.
//
// Rules that follow mainstream component engines (the longer story is in PhysicsWorld.cpp):
// - A collider belongs to the nearest enabled Rigidbody on its own object or an ancestor; without one
//   it is static. Colliders scale with their object's lossy scale.
// - Trigger and collision callbacks go to the components of the collider's own object and, when the
//   collider belongs to a rigid body on an ancestor, to the components of that body's object too.
//   Components on inactive or dying objects get none.
// - A pair raises trigger events only if one side moves (a rigid body, kinematic or not, or a
//   character controller); collision events only if one side is a non-kinematic rigid body.
// - Disabling or destroying a collider, or deactivating its object, ends its overlaps with exit
//   events, delivered at once.
// - Queries see the world as of the last sync: every fixed step, the first query of each frame, and
//   Physics::SyncTransforms(). A collider that has just joined is built at the next sync, query or
//   body operation, so fields set right after AddComponent count. A character controller's Move
//   updates its own capsule at once; joints form at the next sync.
// - A trigger that has to notice static geometry needs a rigid body (kinematic will do) on its object
//   or a parent; two static colliders never meet.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace sb {

class AssetDatabase;
class Rigidbody;
class PhysicsWorld;
struct ColliderState;
struct BodyState;
struct JointState;

// ---- Plain records ----

// An axis-aligned box in world space.
struct Bounds {
    Vector3 min, max;
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
    bool Contains(Vector3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

enum class QueryTriggerInteraction : uint8_t { Ignore, Collide };

enum class ForceMode : uint8_t {
    Force,           // newtons, applied over the next step
    Impulse,         // newton-seconds, at once
    Acceleration,    // metres per second squared over the next step, whatever the mass
    VelocityChange,  // metres per second, at once, whatever the mass
};

enum class CollisionDetectionMode : uint8_t { Discrete, Continuous };

// What a character controller's move touched.
enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags set, CollisionFlags f) { return (set & f) != CollisionFlags::None; }

// A query hit. `distance` is how far the ray or the swept sphere travelled.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<class Collider> collider;
    int triangleIndex = -1;  // mesh colliders only

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // points from the other collider towards this one
    float separation = 0;
};

// Passed to OnCollisionEnter/Exit; transient. `collider` is the other side, `thisCollider` the
// receiver's. Exit records carry no contacts.
struct Collision {
    static constexpr int kMaxContacts = 4;
    class Collider* collider = nullptr;
    class Collider* thisCollider = nullptr;
    Vector3 relativeVelocity;  // the other side's velocity minus this side's, at the first contact
    int contactCount = 0;
    ContactPoint contacts[kMaxContacts];

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
    const ContactPoint& GetContact(int i) const { return contacts[i]; }
};

// A collider's shape in its object's local space, before the object's scale.
struct ColliderGeometry {
    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vector3 center;
    Vector3 size{1, 1, 1};  // box: full size
    float radius = 0.5f;    // sphere, capsule
    float height = 2;       // capsule: full height, caps included
    int direction = 1;      // capsule axis: 0 X, 1 Y, 2 Z
    const std::vector<Vector3>* vertices = nullptr;  // mesh
    const std::vector<int>* triangles = nullptr;     // mesh: three indices per triangle
    uint32_t revision = 0;                           // mesh: MeshCollider::revision()
};

// ---- Colliders ----

class Collider : public Component {
public:
    bool isTrigger = false;

    // The rigid body this collider belongs to, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    // A solid that physics does not move: no rigid body, or a kinematic one. Character controllers
    // are never static. (Triggers can be static; geometry gatherers skip isTrigger themselves.)
    bool isStatic() const;

    // The shape in world space as triangles, appended: `indices` gets three entries per triangle,
    // offsets into `vertices` as it is after the call. Winding: (b - a) x (c - a) points out of the
    // solid. Spheres and capsules are approximated (16 segments around).
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const;
    // The outline as a line list (pairs of points), appended; for the debug view.
    void AppendDebugLines(std::vector<Vector3>& points) const;
    Bounds bounds() const;
    // The point of the collider nearest to `position` (itself when inside). Convex shapes only;
    // meshes answer with the nearest point of their bounds.
    Vector3 ClosestPoint(Vector3 position) const;

    virtual ColliderGeometry geometry() const = 0;

    ~Collider() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    bool isInWorld() const { return _state != nullptr; }

private:
    friend class PhysicsWorld;
    ColliderState* _state = nullptr;
    ColliderState* _kept = nullptr;  // the world's record of it while it is disabled, for its return
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    ColliderGeometry geometry() const override;
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    ColliderGeometry geometry() const override;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 X, 1 Y, 2 Z
    ColliderGeometry geometry() const override;
};

// A triangle mesh, static or kinematic (on a moving rigid body it is replaced by its convex hull).
// Either a built-in shape by name or authored vertices and indices. After changing `vertices` or
// `triangles` in place, call MarkMeshChanged(); assigning new vectors is noticed by itself.
class MeshCollider : public Collider {
public:
    // "Cube" (1 m, centred), "Plane" (10 x 10 m on XZ, facing up), "Quad" (1 x 1 m on XY, facing -Z),
    // or empty for `vertices` and `triangles`.
    std::string shape;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    ColliderGeometry geometry() const override;
    void MarkMeshChanged() { ++_revision; }
    uint32_t revision() const { return _revision; }

private:
    uint32_t _revision = 0;
};

// Our own kinematic capsule with collide-and-slide. The capsule stays upright; `center` is in the
// object's local space. Move() is the only way it moves by itself; setting the transform teleports it.
class CharacterController : public Collider {
public:
    float height = 2;
    float radius = 0.5f;
    Vector3 center;
    float skinWidth = 0.08f;      // the capsule keeps this much room from what it touches
    float slopeLimit = 45;        // degrees: steeper ground is a wall that it slides down
    float stepOffset = 0.3f;      // steps up to this height are climbed
    float minMoveDistance = 0.001f;  // shorter moves do nothing (and keep the last flags)

    // Moves by `motion` (metres), sliding along what it touches, and returns what it touched.
    CollisionFlags Move(Vector3 motion);
    // The last move touched something below.
    bool isGrounded() const { return HasFlag(_flags, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return _flags; }
    // The displacement of the last move over that frame's time.
    Vector3 velocity() const { return _velocity; }

    ColliderGeometry geometry() const override;

private:
    CollisionFlags _flags = CollisionFlags::None;
    Vector3 _velocity;
};

// ---- Rigid bodies and joints ----

class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;            // per second, as in mainstream engines: v *= 1 / (1 + dt * drag)
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  // kinematic bodies follow their transform and push others
    bool freezeRotation = false;
    // Continuous: a fast body stops at what it would pass between two steps. It guards bodies of one
    // collider centred on the centre of mass (a ball, a crate, a ragdoll bone); a body of several
    // colliders, or of one off its centre, is only checked at each step.
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    // Moves the centre of mass from where the colliders' volumes put it (metres, along the object's
    // axes); a car lowers it to stay upright in turns.
    Vector3 centerOfMassOffset;

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 w);
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);

    // At the next step: a kinematic body sweeps there (pushing what is in the way), a dynamic one
    // is placed there.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    ~Rigidbody() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    BodyState* _state = nullptr;
    BodyState* _kept = nullptr;  // as Collider's
    Vector3 _pendingVelocity, _pendingAngularVelocity;  // set before the body joins a world
};

// Joins the rigid body on this object to `connectedBody` (or to the world when empty). `anchor` and
// `axis` are in this object's local space; the connected side is fixed where it is when the joint
// forms.
class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor;
    Vector3 axis{1, 0, 0};
    bool enableCollision = false;  // whether the two joined bodies collide with each other

    ~Joint() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    Joint() = default;  // a joint is a hinge or a character joint

private:
    friend class PhysicsWorld;
    JointState* _state = nullptr;
    JointState* _kept = nullptr;  // as Collider's
};

class HingeJoint : public Joint {
public:
    bool useLimits = false;
    float minLimit = 0;  // degrees about `axis`
    float maxLimit = 0;
};

// A ball joint with a twist range about `axis` and swing ranges about `swingAxis` (swing 1) and
// the axis normal to both (swing 2), for ragdolls.
class CharacterJoint : public Joint {
public:
    Vector3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20;
    float highTwistLimit = 70;
    float swing1Limit = 40;
    float swing2Limit = 40;
};

// ---- The world ----

class PhysicsWorld final : public EngineModule {
public:
    // Reads the layer collision matrix ("collisionMatrix" in project.json) when `assets` is given.
    explicit PhysicsWorld(AssetDatabase* assets = nullptr);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the running engine, or nullptr.
    static PhysicsWorld* Current();

    void FixedStep(float fixedDeltaTime) override;
    void SceneUnloading() override;
    ProfileStage profileStage() const override { return ProfileStage::Physics; }

    Vector3 gravity() const;
    void SetGravity(Vector3 g);
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    uint32_t GetLayerCollisionMask(int layer) const;
    // Applies transform and field changes now instead of at the next step.
    void SyncTransforms();

    // Queries; see Physics below.
    bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q);
    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask, QueryTriggerInteraction q);
    bool SphereCast(const Ray& ray, float radius, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q);
    int SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask, QueryTriggerInteraction q);
    int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* results, uint32_t mask, QueryTriggerInteraction q);
    Collider* PointerDown(const Ray& ray);

    // The outline of every collider in the world as a line list, with one colour per line
    // (static grey, moving orange, sleeping blue, trigger green, controller cyan).
    void AppendDebugLines(std::vector<Vector3>& points, std::vector<Color>& colors) const;

    struct Stats {
        int colliders = 0;
        int bodies = 0;
        int awakeBodies = 0;
        int joints = 0;
        int triggerPairs = 0;  // overlapping trigger pairs
        int contactPairs = 0;  // touching collider pairs
        // Time spent while the engine profiled bringing the world up to date with the objects that
        // moved before a query between steps (the steps bring it up to date themselves), in all.
        double catchUpSeconds = 0;
        // Time spent while the engine profiled inside the library's own step of the world, in all.
        double stepSeconds = 0;
    };
    Stats stats() const;

    // The library world (btDiscreteDynamicsWorld*), for facilities built on the same library (the
    // vehicle) and for benchmarks; the body of a Rigidbody likewise (btRigidBody*, or nullptr).
    void* nativeWorld() const;
    void* NativeBody(const Rigidbody& body) const;

    // For CharacterController::Move: what its upright capsule (radius, full height) meets, that is
    // solid colliders on layers its own layer collides with, never itself or its own children.
    struct ControllerHit {
        float distance = 0;
        Vector3 point, normal;
    };
    bool ControllerSweep(const CharacterController& cc, float radius, float height, Vector3 from, Vector3 delta,
                         ControllerHit& hit);
    // The push that takes the capsule out of its deepest overlap with static geometry, if any.
    bool ControllerPenetration(const CharacterController& cc, float radius, float height, Vector3 at, Vector3& push);
    bool ControllerRay(const CharacterController& cc, Vector3 from, Vector3 to, Vector3& normal);
    void ControllerMoved(CharacterController& cc);

    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Joint;
    friend class CharacterController;


    std::unique_ptr<Impl> _impl;
};

// The static face of the current world. Without a world, queries hit nothing.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Every layer but "Ignore Raycast" (layer 2).
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
    static constexpr uint32_t kAllLayers = ~0u;

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static void SyncTransforms();

    // The closest hit along the ray. A ray that starts inside a collider does not hit it.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    // Every hit along the ray, nearest first; `hits` is cleared and reused. Returns the count.
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance = kInfinity,
                          uint32_t layerMask = kDefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    // A sphere swept along the ray. Colliders that already overlap the sphere at its start are not
    // reported, and do not block the sweep.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                           uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static int SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits,
                             float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    // The first hit on the segment from start to end.
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static bool Linecast(Vector3 start, Vector3 end, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    // Every collider touching or inside the sphere, each once; `results` is cleared and reused.
    static int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results,
                             uint32_t layerMask = kAllLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);
    static bool CheckSphere(Vector3 center, float radius, uint32_t layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::Ignore);

    // The pointer went down along `ray` (from the input facility): OnMouseDown on the components of
    // the object whose collider it hits first. Returns that collider, or nullptr.
    static Collider* PointerDown(const Ray& ray);
};

void RegisterPhysicsTypes();

}  // namespace sb
