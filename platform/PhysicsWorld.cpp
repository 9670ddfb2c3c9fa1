// The physics world on Bullet: one btDiscreteDynamicsWorld per scene, stepped once per fixed step of
// the frame loop. This file holds the world itself, the registration of colliders, the two-way sync
// of transforms and fields around each step, the layer matrix of the project settings and the debug
// outlines; the other concerns have files of their own (PhysicsInternal.h lists them).
//
// How our components map onto Bullet objects:
// - A Rigidbody is one btRigidBody whose shape is a compound of every solid collider that belongs
//   to it, or that collider's shape when there is one on the centre of mass (PhysicsBodies.cpp).
// - A static collider (no body) is a btRigidBody of mass 0 of its own; a trigger is a collision
//   object without contact response of its own, even when it belongs to a body (Bullet cannot make
//   one child of a compound a trigger); a character controller is a kinematic capsule object that
//   pushes bodies and touches triggers but is moved only by its Move() (PhysicsShapes.cpp).
//
// The rule for compound objects, as in mainstream engines: a collider belongs to the nearest enabled
// Rigidbody on its object or its ancestors. Its events go to the components of its own object and,
// if different, of that body's object (PhysicsEvents.cpp).
#include <filesystem>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/PhysicsInternal.h"
#include "platform/Profiler.h"
#include "platform/Registry.h"
#include "platform/Time.h"

namespace sb {

namespace {

// Whether a compound child's pose in its body is still the one the compound was built with. The
// pose is worked out from world poses, so its rounding grows with the distance from the origin: a
// car driving 100 m out would otherwise rebuild its body every step.
bool Near(const btTransform& a, const btTransform& b, float distanceFromOrigin) {
    const float tolerance = 4e-6f * (1 + distanceFromOrigin);
    return (a.getOrigin() - b.getOrigin()).length2() < tolerance * tolerance &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

// The common case of a step: nothing about the collider changed. The fields of the known
// types are read directly, which keeps the walk over a city's colliders cheap.
bool Unchanged(const ColliderState& cs) {
    const Collider& c = *cs.collider;
    // On its body's object, the body's own check reads that object's layer and transform.
    if (!cs.isOnBodyObject) {
        if (c.gameObject()->layer != cs.layer) return false;
        // Below its body's object, a collider that nothing moved since its body's simulated pose
        // was written back has been carried along by its body and sits where it did in it.
        const uint64_t v = c.transform().version();
        if (v != cs.version && !(cs.childIndex >= 0 && v == cs.body->pulledVersion)) return false;
    }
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

// Does `work`, adding its time to `seconds` while the engine profiles; otherwise no clock is read.
template <class Work>
void TimedWhileProfiling(double& seconds, Work&& work) {
    if (!Profiler::Active()) return work();
    const int64_t start = Profiler::Now();
    work();
    seconds += static_cast<double>(Profiler::Now() - start) * 1e-9;
}

}  // namespace

PhysicsWorld::Impl::Impl() {
    std::fill(std::begin(layerMasks), std::end(layerMasks), 0xFFFFFFFFu);
    filter.impl = this;
    broadphase.layerMasks = layerMasks;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Static and sleeping objects keep their bounds; we refresh the ones we move.
    world.setForceUpdateAllAabbs(false);
    // A capsule lying on a box touches it along a line, of which one contact point a step is found;
    // with only those it creeps into a roll that speeds up (a dead body's limbs never came to rest).
    // A few more points around the first give it a line to lie on.
    configuration.setConvexConvexMultipointIterations();
    world.setGravity(Bt(gravity));
    pairs.reserve(256);
    touched.reserve(256);
    triggerPairs.reserve(64);
    events.reserve(128);
}

PhysicsWorld::Impl::~Impl() {
    // Teardown removes objects; their manifolds end, and nobody is to hear of it. Bodies
    // leave the world before the collider shapes that their compounds point at are freed.
    current = nullptr;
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

void Empty(ColliderState& cs) {
    std::vector<btScalar> vertices = std::move(cs.meshVertices);
    std::vector<int> triangles = std::move(cs.meshTriangles);
    vertices.clear();
    triangles.clear();
    cs = ColliderState{};  // its Bullet objects go back to the pool they came from
    cs.meshVertices = std::move(vertices);
    cs.meshTriangles = std::move(triangles);
}

void PhysicsWorld::Impl::AddCollider(Collider& c) {
    ColliderState* cs = colliderShelf.Take(c);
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

void PhysicsWorld::Impl::BuildPending() {
    if (pending.empty()) return;
    for (size_t i = 0; i < pending.size(); ++i) {
        ColliderState* cs = pending[i];
        cs->isPending = false;
        Attach(*cs);
    }
    pending.clear();
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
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
    colliderShelf.Keep(c, cs);
    Deliver();
}

void PhysicsWorld::Impl::Sync() {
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

void PhysicsWorld::Impl::SyncCollider(ColliderState& cs) {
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
            if (!Near(inBody, cs.inBody, bt.position().Magnitude())) b.isCompoundDirty = true;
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

void PhysicsWorld::Impl::SyncBody(BodyState& b) {
    ApplySettings(b);
    PushBody(b);
}

void PhysicsWorld::Impl::ApplySettings(BodyState& b) {
    int layer = b.rb->gameObject()->layer;
    if (b.applied.Matches(*b.rb) && layer == b.layer && !b.isCompoundDirty) return;
    BodyState::Settings now = CurrentSettings(*b.rb);
    bool rebuild = b.isCompoundDirty || layer != b.layer || now.isKinematic != b.applied.isKinematic ||
                   (now.mass != b.applied.mass && !now.isKinematic) ||
                   !(now.centerOfMassOffset == b.applied.centerOfMassOffset);
    if (rebuild) {
        RebuildBody(b);
        return;
    }
    b.applied = now;
    ApplyDynamics(b);
    b.body->activate(true);
}

void PhysicsWorld::Impl::PushBody(BodyState& b) {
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

void PhysicsWorld::Impl::Pull() {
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
        b->version = b->pulledVersion = t.version();
    }
}

void PhysicsWorld::Impl::SyncIfStale() {
    if (lastSyncFrame == Time::FrameCount()) return BuildPending();
    TimedWhileProfiling(catchUpSeconds, [this] { Sync(); });
}

void PhysicsWorld::Impl::SetDampingStep(float dt) {
    if (dt == lastDampingStep) return;
    lastDampingStep = dt;
    for (BodyState* b : bodies)
        if (b->inWorld) ApplyDynamics(*b);
}

void PhysicsWorld::Impl::DebugLines(std::vector<Vector3>& points, std::vector<Color>& colors) const {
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

void PhysicsWorld::Impl::ReadCollisionMatrix(AssetDatabase& assets) {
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

void PhysicsWorld::Impl::SetIgnore(int a, int b, bool ignore) {
    if (ignore) {
        layerMasks[a] &= ~(1u << b);
        layerMasks[b] &= ~(1u << a);
    } else {
        layerMasks[a] |= 1u << b;
        layerMasks[b] |= 1u << a;
    }
}

void PhysicsWorld::Impl::RefilterAll() {
    for (ColliderState* cs : colliders)
        if (cs->inWorld && cs->object) {
            RemoveFromWorld(*cs);
            AddStandalone(*cs);
        }
    for (BodyState* b : bodies) RebuildBody(*b);
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(AssetDatabase* assets) : _impl(std::make_unique<Impl>()) {
    if (gContactStartedCallback || gContactEndedCallback)
        Log::Warning("PhysicsWorld: Bullet's contact callbacks were already set; this world takes them over");
    Impl::currentWorld = this;
    Impl::current = _impl.get();
    gContactStartedCallback = Impl::OnContactStarted;
    gContactEndedCallback = Impl::OnContactEnded;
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
    if (Impl::currentWorld == this) {
        Impl::currentWorld = nullptr;
        gContactStartedCallback = nullptr;
        gContactEndedCallback = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current() { return Impl::currentWorld; }

void PhysicsWorld::FixedStep(float fixedDeltaTime) {
    Impl& w = *_impl;
    w.SetDampingStep(fixedDeltaTime);
    w.Sync();
    TimedWhileProfiling(w.stepSeconds, [&] { w.world.stepSimulation(fixedDeltaTime, 0); });
    ++w.stepIndex;
    w.Pull();
    w.ProcessTouched();
    ProfileScope scope(ProfileStage::Contacts);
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
    s.catchUpSeconds = _impl->catchUpSeconds;
    s.stepSeconds = _impl->stepSeconds;
    return s;
}

void* PhysicsWorld::nativeWorld() const { return &_impl->world; }

void* PhysicsWorld::NativeBody(const Rigidbody& body) const { return body._state ? body._state->body.get() : nullptr; }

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

Collider::~Collider() {
    if (_kept && PhysicsWorld::Current()) PhysicsWorld::Current()->_impl->colliderShelf.Forget(*this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->AddCollider(*this);
}
void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->RemoveCollider(*this);
}

}  // namespace sb
