// Collider shapes in Bullet: the key a shape was built from, the shapes themselves (meshes become
// hulls on bodies), and the standalone collision objects of colliders that belong to no body:
// static colliders, triggers and character controllers.
#include "platform/Log.h"
#include "platform/PhysicsInternal.h"
#include "platform/Registry.h"

namespace sb {

// Mesh data goes in as addresses, counts and a revision, not as contents. An edit made in place
// with the same counts therefore changes the key only if the revision changes too. Scale is not
// part of it; AddStandalone stores that beside the key.
ShapeKey PhysicsWorld::Impl::KeyOf(const ColliderGeometry& g, const ColliderState& cs) {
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

// Radius follows the larger scale across the axis, height the scale along it. Radius 0.5 and
// height 2 along y at scale (1, 3, 2) become 1 and 6. At (4, 1, 1) the radius is 2 and the height
// is raised from 2 to 4, so height - 2 * radius is never negative.
void PhysicsWorld::Impl::ScaledCapsule(const ColliderGeometry& g, Vector3 scale, float& radius, float& height) {
    Vector3 s = Abs(scale);
    int axis = std::clamp(g.direction, 0, 2);
    float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    radius = std::max(g.radius * across, 1e-4f);
    height = std::max(g.height * s[axis], 2 * radius);
}

// Rebuilds the shape with the scale baked in, and returns false if a mesh has no usable triangle.
// No collision object may still use the old shape, as it is destroyed at once.
bool PhysicsWorld::Impl::BuildShape(ColliderState& cs, const ColliderGeometry& g, Vector3 scale, bool asHull) {
    // The shape goes first: a triangle mesh shape points into meshArray, which in turn points into
    // the two vectors.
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
            // The margin lies inside a Bullet box, so it must stay smaller than the thinnest half
            // extent: 0.02 gives a margin of 0.01 instead of 0.04.
            box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
            cs.volume = 8 * h.x * h.y * h.z;
            cs.shape = std::move(box);
            // Sizes use the absolute scale, but the centre keeps the sign, so a mirrored object
            // has its collider on the mirrored side: centre 1 at scale -2 lands at -2.
            cs.offset.setOrigin(Bt(Vector3::Scale(g.center, scale)));
            return true;
        }
        case ColliderGeometry::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis scale sets its radius.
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
            // Bad triangles are dropped one by one, because Bullet would read outside the vertex
            // array. One or two left-over indices at the end are dropped as well: 7 indices give
            // two triangles.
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
            // Reading the first vertex is allowed here, since a triangle that passed the check
            // proves there is at least one.
            Vector3 lo = Vector3::Scale(verts[0], scale), hi = lo;
            for (const Vector3& v : verts) {
                Vector3 p = Vector3::Scale(v, scale);
                lo = Vector3::Min(lo, p);
                hi = Vector3::Max(hi, p);
                cs.meshVertices.insert(cs.meshVertices.end(), {p.x, p.y, p.z});
            }
            Vector3 ext = hi - lo;
            // This is the volume of the bounding box, not of the mesh. The lower limit keeps a
            // flat mesh from having none.
            cs.volume = std::max(ext.x, 1e-3f) * std::max(ext.y, 1e-3f) * std::max(ext.z, 1e-3f);
            // The hull is built from all vertices, used by triangles or not, and fills hollows.
            // The triangle version keeps them, but Bullet does not support it on dynamic bodies.
            if (asHull) {
                auto hull = std::make_unique<btConvexHullShape>(cs.meshVertices.data(), n, static_cast<int>(3 * sizeof(btScalar)));
                hull->optimizeConvexHull();
                cs.shape = std::move(hull);
            } else {
                // Bullet copies neither array here, so meshVertices and meshTriangles must not
                // change or be resized while the shape exists.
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

btTransform PhysicsWorld::Impl::ColliderWorldPose(const ColliderState& cs) const {
    const Transform& t = cs.collider->transform();
    // A controller stays upright however its transform is turned, so rotation and offset are left
    // out.
    if (cs.controller) return btTransform(btQuaternion::getIdentity(), Bt(ControllerCentre(*cs.controller)));
    return Pose(t.position(), t.rotation()) * cs.offset;
}

Vector3 PhysicsWorld::Impl::ControllerCentre(const CharacterController& cc) {
    const Transform& t = cc.transform();
    return t.position() + t.TransformVector(cc.center);
}

void PhysicsWorld::Impl::ControllerDims(const CharacterController& cc, float& radius, float& height) const {
    ColliderGeometry g = cc.geometry();
    ScaledCapsule(g, cc.transform().lossyScale(), radius, height);
}

// Fills in the state and creates the object in order: shape, phys, object, world. The object keeps
// a pointer to cs.phys, and phys one to cs, so cs must not move in memory while the object exists.
void PhysicsWorld::Impl::AddStandalone(ColliderState& cs) {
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
        // Kinematic, so the simulation does not move it, and kept from falling asleep.
        o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        o->setActivationState(DISABLE_DEACTIVATION);
        cs.object = std::move(o);
    } else if (cs.isTrigger) {
        cs.phys.kind = PhysObject::Kind::Trigger;
        cs.phys.group = cs.body ? kMovingTrigger : kStaticTrigger;
        auto o = std::make_unique<btCollisionObject>();
        // Overlaps are still detected but push nothing apart. A trigger that belongs to a body
        // moves with it and so cannot be flagged static.
        o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                             (cs.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
        cs.object = std::move(o);
    } else {
        cs.phys.kind = PhysObject::Kind::Static;
        cs.phys.group = kStatic;
        // Zero mass makes the rigid body static.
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

// The kind must be the same as when the object was added, because it selects the matching remove
// call. Then object, shape and mesh array go in that order, each before the thing it points to.
// For a collider that never entered the world only the resets run.
void PhysicsWorld::Impl::RemoveFromWorld(ColliderState& cs) {
    if (cs.inWorld && cs.object) {
        if (cs.phys.kind == PhysObject::Kind::Static) world.removeRigidBody(static_cast<btRigidBody*>(cs.object.get()));
        else world.removeCollisionObject(cs.object.get());
    }
    cs.inWorld = false;
    cs.object.reset();
    cs.shape.reset();
    cs.meshArray.reset();
}

}  // namespace sb
