// Rigid bodies: which body a collider belongs to, the compound, mass and inertia built from a body's
// colliders, the settings Bullet takes without a rebuild, joining and leaving the world, and the
// Rigidbody operations.
//
// A Rigidbody is one btRigidBody whose shape is a compound of every solid collider that belongs to it
// (on its object or below, down to the next body), or that collider's own shape when it is the only
// one and sits on the centre of mass. The body's frame is its object's pose moved to the centre of
// mass, which we compute from the colliders' volumes.
#include "platform/PhysicsInternal.h"
#include "platform/Time.h"

namespace sb {

namespace {

float ClampedDamping(float drag, float dt) {
    // Mainstream drag is v *= 1 / (1 + dt * drag) per step; Bullet applies v *= (1 - d)^dt.
    if (drag <= 0 || dt <= 0) return 0;
    float d = 1.0f - std::pow(1.0f / (1.0f + dt * drag), 1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

// Whether the body is one collider centred on its centre of mass and turned with it: a ball, a
// crate, a ragdoll bone. Such a body takes that collider's shape itself instead of a compound of
// one, because Bullet sweeps only convex shapes for continuous collision, and a pair of compounds
// costs a collision record of its own (allocations) every time two bodies first touch.
bool SoleShape(const BodyState& b) {
    if (b.children.size() != 1 || b.compound->getNumChildShapes() != 1) return false;
    const btTransform& local = b.compound->getChildTransform(0);
    const btMatrix3x3& basis = local.getBasis();
    constexpr float kTolerance = 1e-5f;  // rounding of the world poses it was worked out from
    if (local.getOrigin().length2() > kTolerance * kTolerance) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(basis[i][j] - (i == j ? 1.0f : 0.0f)) > kTolerance) return false;
    return true;
}

}  // namespace

BodyState* PhysicsWorld::Impl::FindBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->_state) return rb->_state;
    return nullptr;
}

void PhysicsWorld::Impl::Detach(ColliderState& cs) {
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

void PhysicsWorld::Impl::Attach(ColliderState& cs) {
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

void PhysicsWorld::Impl::Reattach(GameObject& root) {
    foundColliders.clear();
    root.GetComponentsInChildren<Collider>(foundColliders, true);
    for (Collider* c : foundColliders) {
        ColliderState* cs = c->_state;
        if (!cs || cs->controller || cs->isPending) continue;
        BodyState* want = FindBody(*c);
        if (want == cs->body) continue;
        Detach(*cs);
        Attach(*cs);
    }
}

btTransform PhysicsWorld::Impl::BodyPoseFromObject(const BodyState& b) const {
    const Transform& t = b.rb->transform();
    return Pose(t.position(), t.rotation()) * btTransform(btQuaternion::getIdentity(), b.com);
}

void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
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
    b.com = (totalVolume > 0 ? weighted / totalVolume : btVector3(0, 0, 0)) + Bt(rb.centerOfMassOffset);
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
    body.setCollisionShape(SoleShape(b) ? b.children[0]->shape.get() : b.compound.get());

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

void PhysicsWorld::Impl::ApplyDynamics(BodyState& b) {
    btRigidBody& body = *b.body;
    float dt = lastDampingStep > 0 ? lastDampingStep : Time::FixedDeltaTime();
    body.setDamping(ClampedDamping(b.applied.drag, dt), ClampedDamping(b.applied.angularDrag, dt));
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(b.applied.useGravity && !b.applied.isKinematic ? Bt(gravity) : btVector3(0, 0, 0));
    body.setAngularFactor(b.applied.freezeRotation ? 0.0f : 1.0f);
    if (b.applied.ccd == CollisionDetectionMode::Continuous && !b.applied.isKinematic) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = (hi - lo) * 0.5f;
        float smallest = b.children.empty() ? 0.1f : std::max(std::min({ext.x(), ext.y(), ext.z()}), 0.01f);
        body.setCcdMotionThreshold(smallest * 0.5f);
        body.setCcdSweptSphereRadius(smallest * 0.8f);
    } else {
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
    }
}

int PhysicsWorld::Impl::DepthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

void Empty(BodyState& b) {
    std::vector<ColliderState*> children = std::move(b.children);
    children.clear();
    b = BodyState{};  // its Bullet objects go back to the pool they came from
    b.children = std::move(children);
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
    BodyState* b = bodyShelf.Take(rb);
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
    // Room for every collider below it, so that one that joins later (a money pack shown on a body)
    // does not grow the list then.
    b->children.reserve(foundColliders.size());
    orphans.reserve(foundColliders.size());  // for its RemoveBody
    if (!b->applied.isKinematic) {
        b->body->setLinearVelocity(Bt(rb._pendingVelocity));
        b->body->setAngularVelocity(Bt(rb._pendingAngularVelocity));
    }
    rb._pendingVelocity = rb._pendingAngularVelocity = Vector3::zero();
    isAnyJointUnformed = true;
    FormJoints();
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    BodyState* b = rb._state;
    if (!b) return;
    UnformJointsOf(*b);
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->inWorld = false;
    rb._pendingVelocity = Sb(b->body->getLinearVelocity());
    rb._pendingAngularVelocity = Sb(b->body->getAngularVelocity());
    rb._state = nullptr;
    // Its colliders go to the next body up, or become static.
    orphans.assign(b->children.begin(), b->children.end());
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
    bodyShelf.Keep(rb, b);
    Deliver();
}

Rigidbody::~Rigidbody() {
    if (_kept && PhysicsWorld::Current()) PhysicsWorld::Current()->_impl->bodyShelf.Forget(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->AddBody(*this);
}
void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->RemoveBody(*this);
}

// ---- Rigidbody ----

namespace {
// The body's Bullet object with its fields applied, or nullptr when it is not in a world.
btRigidBody* Live(BodyState* state) {
    if (!state || !PhysicsWorld::Impl::current) return nullptr;
    PhysicsWorld::Impl::current->BuildPending();
    PhysicsWorld::Impl::current->ApplySettings(*state);
    PhysicsWorld::Impl::current->PushBody(*state);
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

}  // namespace sb
