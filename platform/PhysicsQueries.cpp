// Ray, sphere and overlap queries with layer masks and the trigger choice, the sweeps of our own
// character controller, and the static Physics face of the current world.
//
// Queries see the world as of the last sync: every fixed step, the first query of each frame, and
// Physics::SyncTransforms().
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/PhysicsInternal.h"

namespace sb {

namespace {

// Triggers are refused first, whatever the mask says. The layer is cut to 0..31 because a shift by
// 32 or more is undefined. With mask 5 (layers 0 and 2), layer 2 gives 5 >> 2 = 1 and passes,
// while layer 1 gives 2, whose low bit is 0, and fails.
bool Passes(const ColliderState& cs, uint32_t mask, bool triggers) {
    if (cs.isTrigger && !triggers) return false;
    return (mask >> (cs.layer & 31)) & 1u;
}

// A body has one proxy for several colliders, so it passes as soon as one child does. That is only
// a coarse answer: the result callbacks must run Passes again on the collider that was really hit.
// Objects for which Phys gives null are skipped.
bool ProxyPasses(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
    const PhysObject* p = Phys(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!p) return false;
    if (p->kind != PhysObject::Kind::Body) return Passes(*p->collider, mask, triggers);
    for (const ColliderState* cs : p->body->children)
        if (Passes(*cs, mask, triggers)) return true;
    return false;
}

// Keeps the nearest hit per collider.
void AddHit(std::vector<RaycastHit>& hits, ColliderState* cs, const btVector3& point, const btVector3& normal,
            float distance, int triangle) {
    // A mesh or a compound can report many hits for one collider. The linear search merges them,
    // so each collider appears once; on equal distances the earlier hit stays.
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

// Infinity and NaN both become kLongestQuery and a negative length becomes 0, so the end point
// computed from it does not turn infinite through the length.
float QueryLength(float maxDistance) {
    return std::isfinite(maxDistance) ? std::clamp(maxDistance, 0.0f, kLongestQuery) : kLongestQuery;
}

// std::sort is not stable, so hits at exactly the same distance come out in no fixed order.
void SortByDistance(std::vector<RaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
}

// Whether a sphere overlaps a primitive shape at a pose; `unknown` for shapes we do not
// measure here (meshes, hulls), which Bullet's sweep then sorts out.
enum class Overlap { No, Yes, Unknown };
// Works in the shape's own space, where the nearest point of a primitive is found by clamping. A
// Yes lets the sweep skip the object altogether, so it must be certain; Unknown only costs Bullet
// a normal sweep.
Overlap SphereOverlaps(const btCollisionShape* shape, const btTransform& pose, const btVector3& c, float r) {
    const btVector3 local = pose.invXform(c);
    // The slack matches the start test in SweepQuery::addSingleResult, so a primitive that the
    // sphere all but touches counts as overlapped too. Squared lengths are compared below to avoid
    // square roots.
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
            // The nearest point on the capsule's inner segment: with a half height of 1 and a
            // local axis coordinate of 3 it is clamped to 1, and the rest of the test is sphere
            // against sphere.
            onAxis[axis] = btClamped(local[axis], -cap->getHalfHeight(), cap->getHalfHeight());
            float cr = cap->getRadius();
            return (local - onAxis).length2() < (cr + reach) * (cr + reach) ? Overlap::Yes : Overlap::No;
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            // For a centre inside the box, clamping changes nothing, the distance is 0 and the
            // answer is Yes.
            btVector3 nearest(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()), btClamped(local.z(), -h.z(), h.z()));
            return (local - nearest).length2() < reach * reach ? Overlap::Yes : Overlap::No;
        }
        // The whole compound is skipped only when the sphere overlaps every child. One child that
        // is clear of it, or cannot be measured, makes the answer Unknown, because skipping the
        // object would lose hits on that child as well.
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

}  // namespace

// Slab test in box space: each axis gives the interval of the segment that lies between two faces,
// and the box is hit where all three intervals and 0..1 overlap. With half extent 1 on x, a start
// at -5 and a delta of 10, x gives 0.4 to 0.6; if the other axes allow it, fraction is 0.4 and the
// local normal is -x. The outputs are written only when it returns true.
bool RayHitsBox(const btCollisionObject& box, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btTransform& pose = box.getWorldTransform();
    const btVector3 half = static_cast<const btBoxShape*>(box.getCollisionShape())->getHalfExtentsWithMargin();
    const btVector3 o = pose.invXform(from);
    const btVector3 d = pose.invXform(to) - o;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to these faces never crosses them, and dividing by its delta would
        // blow up. It misses if it runs outside the slab; otherwise this axis sets no limit.
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (o[i] < -half[i] || o[i] > half[i]) return false;
            continue;
        }
        btScalar near = (-half[i] - o[i]) / d[i], far = (half[i] - o[i]) / d[i];
        btScalar facing = -1;  // the face the segment enters through, along axis i
        // When the segment runs towards negative i it meets the positive face first, so the two
        // crossings swap and the normal points the other way.
        if (near > far) {
            std::swap(near, far);
            facing = 1;
        }
        // The last slab to be entered decides both the hit fraction and the face. Because enter
        // begins at 0, a crossing behind the start never sets the axis.
        if (near > enter) {
            enter = near;
            axis = i;
            side = facing;
        }
        leave = std::min(leave, far);
        // The segment has left one slab before it entered another, so it passes the box by.
        if (enter > leave) return false;
    }
    if (axis < 0) return false;  // it starts inside
    btVector3 local(0, 0, 0);
    local[axis] = side;
    fraction = enter;
    // The pose has no scale, so rotating the local face normal is enough and keeps it at unit
    // length.
    normal = pose.getBasis() * local;
    return true;
}

namespace {

// One callback for both ray queries. With `all` null it narrows m_closestHitFraction down to the
// nearest hit; with `all` set it leaves the fraction alone, so that Bullet goes on to report
// farther colliders. from, to and length must be filled in before rayTest, as box hits are
// computed from them inside needsCollision.
struct RayQuery : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    uint32_t mask = 0;
    bool triggers = false;
    std::vector<RaycastHit>* all = nullptr;
    float length = 0;
    btVector3 from, to;
    ColliderState* best = nullptr;
    btVector3 bestNormal;
    int bestTriangle = -1;

    // Boxes that stand alone are measured here; Bullet's convex cast misses long ones.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ProxyPasses(proxy, mask, triggers)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        btScalar fraction = 0;
        btVector3 normal;
        // Bullet's own cut-off is bypassed here, so a box behind the nearest hit so far has to be
        // rejected by hand. In `all` mode the fraction stays at 1 and each box on the segment gets
        // through.
        if (RayHitsBox(*o, from, to, fraction, normal) && fraction <= m_closestHitFraction) {
            btCollisionWorld::LocalRayResult r(o, nullptr, normal, fraction);
            // Bullet declares needsCollision const, yet the hit must be stored now. The normal
            // from RayHitsBox is already in world space, hence the true.
            const_cast<RayQuery*>(this)->addSingleResult(r, true);
        }
        // The box has been dealt with, so Bullet must not cast against it a second time.
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const PhysObject* p = Phys(r.m_collisionObject);
        // For a mesh this is the triangle index, but for a compound Bullet puts the child index in
        // the same field. ColliderOf uses it to find the collider.
        int sub = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* cs = p ? impl->ColliderOf(*p, sub) : nullptr;
        // Needed again for bodies: the proxy may have passed thanks to another child. Returning
        // the unchanged fraction ignores this hit and keeps the search open for what lies behind
        // it.
        if (!cs || !Passes(*cs, mask, triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // On a body the number is a child index, not a triangle, so callers get -1 there, as they
        // do for colliders that are not meshes.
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

// Sweep results. Hits right at the start are overlaps: they are dropped, and for a convex
// collider that is all Bullet reports of it, so it does not block. A mesh drops only the
// triangles it overlaps, so that a probe touching one wall of a building still sees the floor.
struct SweepQuery : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    uint32_t mask = 0;
    bool triggers = false;
    std::vector<RaycastHit>* all = nullptr;
    float length = 0;
    // Start and radius repeat the swept sphere for the overlap test in needsCollision. They have
    // to be set before the sweep starts.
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
        // The cut is made on distance, not on the fraction, so it does not depend on the cast
        // length: a fraction of 0.001 is 0.01 units on a cast of 10 but 0.1 on a cast of 100. The
        // unchanged return value lets the sweep carry on past the dropped hit.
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
        // Despite its name, Bullet's sweep gives this point in world space; its own closest-hit
        // callback copies it the same way.
        bestPoint = r.m_hitPointLocal;
        bestNormal = n;
        bestTriangle = triangle;
        return r.m_hitFraction;
    }
};

// Collects colliders that touch the probe. With a results list each collider is added once;
// without one, count goes up for each accepted contact, so it may exceed the number of colliders
// and is good only for a test against zero.
struct OverlapQuery : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const btCollisionObject* probe = nullptr;
    uint32_t mask = 0;
    bool triggers = false;
    std::vector<Collider*>* results = nullptr;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyPasses(proxy, mask, triggers); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports pairs that are close but still apart, with a positive distance.
        // Exactly 0 counts as touching.
        if (cp.getDistance() > 0) return 0;
        // Bullet may hand over the pair in either order, so the probe's side is checked before the
        // other object and its child or triangle index are picked.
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

// Nearest blocker for a moving controller. The override replaces Bullet's group and mask test, so
// ControllerMeets alone decides what counts; passing false lets dynamic bodies and other
// characters block too. impl and self must be set before the sweep.
struct ControllerSweepQuery : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const ColliderState* self = nullptr;
    ControllerSweepQuery(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl->ControllerMeets(*self, proxy, false); }
};

// Finds the single deepest contact, not a sum of them. Only static and kinematic objects are
// considered, so a controller is not pushed out of dynamic bodies or other characters here.
struct ControllerOverlapQuery : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const ColliderState* self = nullptr;
    const btCollisionObject* probe = nullptr;
    btScalar deepest = 0;
    btVector3 push{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl->ControllerMeets(*self, proxy, true); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        btScalar d = cp.getDistance();
        // Penetration is negative and deepest starts at 0, so contacts with a gap are ignored. Of
        // -0.02 and -0.05 the second wins, and push becomes 0.05 along its normal.
        if (d >= deepest) return 0;
        deepest = d;
        // The normal on B points from B towards A; the probe moves along it, away from B.
        btVector3 n = w0->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        push = n * -d;
        return 0;
    }
};

struct ControllerRayQuery : btCollisionWorld::ClosestRayResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const ColliderState* self = nullptr;
    ControllerRayQuery(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl->ControllerMeets(*self, proxy, false); }
};

}  // namespace

bool PhysicsWorld::Impl::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    // Rejects a zero direction: a unit vector has a squared length of 1. The distances below are
    // fraction times length, which is only right for a unit direction.
    if (ray.direction.SqrMagnitude() < 0.5f) return false;
    // Must come before the test, or the ray would meet colliders where they stood at an earlier
    // sync.
    SyncIfStale();
    RayQuery rq;
    rq.impl = this;
    rq.mask = mask;
    rq.triggers = q == QueryTriggerInteraction::Collide;
    rq.length = QueryLength(maxDistance);
    rq.from = Bt(ray.origin);
    rq.to = Bt(ray.origin + ray.direction * rq.length);
    // Triangles facing away from the ray are ignored, so a mesh is not hit from behind.
    rq.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    world.rayTest(rq.from, rq.to, rq);
    if (!rq.best) return false;
    if (hit) {
        hit->point = Sb(rq.from.lerp(rq.to, rq.m_closestHitFraction));
        hit->normal = Sb(rq.bestNormal.normalized());
        // The fraction runs over the whole segment: 0.4 on a length of 50 is a distance of 20.
        hit->distance = rq.m_closestHitFraction * rq.length;
        hit->collider = rq.best->collider;
        hit->triangleIndex = rq.bestTriangle;
    }
    return true;
}

int PhysicsWorld::Impl::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, uint32_t mask,
                                   QueryTriggerInteraction q) {
    // Cleared before the early return, so a rejected ray does not leave the caller with hits from
    // an earlier call.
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

// Serves both the nearest and the all-hits form. When `all` is given, hit is not written and the
// list is not cleared here, so the caller must pass it empty. The negated radius test also turns
// away NaN.
bool PhysicsWorld::Impl::SphereCast(const Ray& ray, float radius, RaycastHit* hit, float maxDistance, uint32_t mask,
                                    QueryTriggerInteraction q, std::vector<RaycastHit>* all) {
    if (ray.direction.SqrMagnitude() < 0.5f || !(radius > 0)) return false;
    SyncIfStale();
    SweepQuery sq;
    sq.impl = this;
    sq.mask = mask;
    sq.triggers = q == QueryTriggerInteraction::Collide;
    sq.all = all;
    sq.length = QueryLength(maxDistance);
    // Without any travel there is nothing to sweep, and hits at the start would be dropped anyway;
    // OverlapSphere answers that question.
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

int PhysicsWorld::Impl::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* results, uint32_t mask,
                                      QueryTriggerInteraction q) {
    if (results) results->clear();
    if (!(radius > 0)) return 0;
    SyncIfStale();
    btSphereShape sphere(radius);
    // The probe is never added to the world; contactTest only borrows it and the sphere, so both
    // can live on the stack.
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
    // The list holds distinct colliders, whereas count is a number of contacts.
    return results ? static_cast<int>(results->size()) : oq.count;
}

// The rules for what a controller can meet: never a trigger, never itself, only pairs of layers
// that may collide, and nothing parented below the controller, since a carried object would
// otherwise block its carrier.
bool PhysicsWorld::Impl::ControllerMeets(const ColliderState& self, const btBroadphaseProxy* proxy, bool staticOnly) const {
    const PhysObject* p = Phys(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!p || p->kind == PhysObject::Kind::Trigger || p == &self.phys) return false;
    // Kinematic bodies stay in even with staticOnly, as a moving platform can run into a
    // controller just as a wall can be walked into.
    if (staticOnly && p->kind != PhysObject::Kind::Static && !(p->kind == PhysObject::Kind::Body && p->group == kKinematic))
        return false;
    if (!LayersCollide(self.layer, p->layer)) return false;
    return !p->owner->transform().IsChildOf(&self.collider->transform());
}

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
    // The bool result is not needed, because the size of the list says the same. The clear above
    // is required, as the shared cast only appends.
    _impl->SphereCast(ray, radius, nullptr, maxDistance, mask, q, &hits);
    return static_cast<int>(hits.size());
}
int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* results, uint32_t mask, QueryTriggerInteraction q) {
    return _impl->OverlapSphere(center, radius, results, mask, q);
}

Collider* PhysicsWorld::PointerDown(const Ray& ray) {
    RaycastHit hit;
    // Triggers are included, so a collider that is only a trigger can be clicked, and it also
    // covers what lies behind it.
    if (!Raycast(ray, &hit, Physics::kInfinity, Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Collide)) return nullptr;
    Collider* c = hit.collider.Get();
    GameObject* g = c->gameObject();
    auto& comps = g->components();
    // A handler may add components or deactivate the object. Walking by index and reading the size
    // and active state anew each time copes with both, where an iterator could be left dangling.
    for (size_t i = 0; i < comps.size() && g->activeInHierarchy(); ++i) comps[i]->OnMouseDown();
    return c;
}

// Sweeps an upright capsule whose centre goes from `from` to `from + delta`. On false, hit is left
// untouched. Unlike the ray and overlap queries it calls BuildPending, not SyncIfStale.
bool PhysicsWorld::ControllerSweep(const CharacterController& cc, float radius, float height, Vector3 from, Vector3 delta,
                                   ControllerHit& hit) {
    _impl->BuildPending();
    const ColliderState* self = cc._state;
    if (!self || delta.SqrMagnitude() < 1e-12f) return false;
    // Bullet wants the length of the straight part only: height 2 with radius 0.5 gives 1. If the
    // height is less than two radii the part is 0 and the capsule is a sphere.
    btCapsuleShape capsule(radius, std::max(height - 2 * radius, 0.0f));
    btTransform a(btQuaternion::getIdentity(), Bt(from)), b(btQuaternion::getIdentity(), Bt(from + delta));
    ControllerSweepQuery q(a.getOrigin(), b.getOrigin());
    q.impl = _impl.get();
    q.self = self;
    _impl->world.convexSweepTest(&capsule, a, b, q, 0);
    if (!q.hasHit()) return false;
    // Turns the fraction into units of travel: 0.25 of a delta 0.2 long leaves 0.05 before
    // contact.
    hit.distance = q.m_closestHitFraction * delta.Magnitude();
    hit.point = Sb(q.m_hitPointWorld);
    hit.normal = Sb(q.m_hitNormalWorld.normalized());
    return true;
}

// Gives the move that undoes the deepest overlap. One call handles one contact, so a capsule stuck
// in a corner may still overlap another surface after the push. push is written only on true.
bool PhysicsWorld::ControllerPenetration(const CharacterController& cc, float radius, float height, Vector3 at, Vector3& push) {
    _impl->BuildPending();
    const ColliderState* self = cc._state;
    if (!self) return false;
    btCapsuleShape capsule(radius, std::max(height - 2 * radius, 0.0f));
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at)));
    ControllerOverlapQuery q;
    q.impl = _impl.get();
    q.self = self;
    q.probe = &probe;
    _impl->world.contactTest(&probe, q);
    // Still 0 means that no contact went below the surface; merely touching is not penetration.
    if (q.deepest >= 0) return false;
    push = Sb(q.push);
    return true;
}

// Reports just the normal of the nearest surface between the two points, using the same filter as
// ControllerSweep, so the ray does not stop at the controller's own capsule.
bool PhysicsWorld::ControllerRay(const CharacterController& cc, Vector3 from, Vector3 to, Vector3& normal) {
    _impl->BuildPending();
    const ColliderState* self = cc._state;
    if (!self) return false;
    ControllerRayQuery q(Bt(from), Bt(to));
    q.impl = _impl.get();
    q.self = self;
    _impl->world.rayTest(q.m_rayFromWorld, q.m_rayToWorld, q);
    if (!q.hasHit()) return false;
    normal = Sb(q.m_hitNormalWorld.normalized());
    return true;
}

// ---- Physics ----

namespace {
PhysicsWorld* W() { return PhysicsWorld::Current(); }
Vector3 gDefaultGravity{0, -9.81f, 0};
}  // namespace

// Without a current world the default is returned, and SetGravity does nothing then: the default
// itself is not changed.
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
    // The list is emptied even without a world, so the caller does not read old hits.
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
    // The length is tested first, so a segment whose ends coincide is no hit, and the search stops
    // at the end point.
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
    // Needs no list, as a single contact is enough for the answer.
    return W() && W()->OverlapSphere(center, radius, nullptr, mask, q) > 0;
}
Collider* Physics::PointerDown(const Ray& ray) { return W() ? W()->PointerDown(ray) : nullptr; }


}  // namespace sb
