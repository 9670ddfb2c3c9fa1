// Hinge and character joints as Bullet constraints. A joint forms once both of its bodies are in the
// world and re-forms, from the frames it first took, whenever a body is rebuilt.
#include "platform/Log.h"
#include "platform/PhysicsInternal.h"
#include "platform/Registry.h"

namespace sb {

namespace {

// Keeps each enabled joint matched to a Bullet constraint while its bodies come and go. Enabling a
// joint only lists its state and raises isAnyJointUnformed; FormJoints later calls Form on each
// state lacking a constraint, and those that cannot form yet keep the flag raised for the next
// pass. UnformJointsOf drops the constraints touching one body and raises the flag again, while
// disabling a joint unforms it and shelves its state. Form and Unform must stay paired, since both
// adjust the bodies' jointCount.
btMatrix3x3 Basis(Vector3 x, Vector3 y) {
    Vector3 bx = x.Normalized();
    if (bx.SqrMagnitude() < 0.5f) bx = {1, 0, 0};
    Vector3 by = Vector3::ProjectOnPlane(y, bx).Normalized();
    // The projection vanishes when y is zero or parallel to bx. Up replaces it unless bx is within
    // about 26 degrees of vertical, where right is used so the second projection cannot vanish
    // too.
    if (by.SqrMagnitude() < 0.5f) {
        by = Vector3::ProjectOnPlane(std::fabs(bx.y) < 0.9f ? Vector3::up() : Vector3::right(), bx).Normalized();
    }
    Vector3 bz = Vector3::Cross(bx, by);
    // The constructor takes rows, so the three axes end up as columns.
    return btMatrix3x3(bx.x, by.x, bz.x, bx.y, by.y, bz.y, bx.z, by.z, bz.z);
}

}  // namespace

void PhysicsWorld::Impl::FormJoints() {
    if (!isAnyJointUnformed) return;
    // Cleared before the loop so that a failed Form can raise it again.
    isAnyJointUnformed = false;
    for (JointState* j : joints)
        if (!j->constraint && !Form(*j)) isAnyJointUnformed = true;
}

bool PhysicsWorld::Impl::Form(JointState& js) {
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
    // Frames survive a rebuild unless the connected body, anchor or axes changed. Retaking them
    // each time would make the current, possibly bent pose the new rest pose.
    if (!js.hasFrames || js.framesFor != other || !(key.anchor == js.key.anchor) || !(key.axis == js.key.axis) ||
        !(key.swingAxis == js.key.swingAxis)) {
        const bool hinge = js.isHinge;
        Vector3 pivot = Vector3::Scale(joint.anchor, ta.lossyScale());
        btMatrix3x3 basis;
        if (hinge) {
            // Bullet's hinge turns about its frame's Z axis.
            btMatrix3x3 m = Basis(joint.axis, Vector3::up());
            btVector3 x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
            // Reorders the columns from x, y, z to y, z, x, which puts the joint axis on Z. A
            // cyclic shift keeps the basis right-handed; swapping two columns would mirror it.
            basis = btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
        } else {
            auto* cj = static_cast<CharacterJoint*>(&joint);
            basis = Basis(joint.axis, cj->swingAxis);  // twist about X, swing 1 about Y
        }
        js.frameA = btTransform(basis, Bt(pivot));
        btTransform worldFrame = Pose(ta.position(), ta.rotation()) * js.frameA;
        // Both frames describe the same world pose at this moment, so the joint starts without
        // error. With no other body, frame B is simply in world space.
        js.frameB = other ? Pose(other->transform().position(), other->transform().rotation()).inverse() * worldFrame : worldFrame;
        js.hasFrames = true;
        js.framesFor = other;
    }
    // Bullet measures frames from the centre of mass, not the transform's origin: an anchor at
    // height 1 with com at 0.25 becomes 0.75.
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
        // Limits of -20 and 70 give a mid of 25 and a twist of 45 degrees either side, before
        // conversion to radians.
        float twist = 0.5f * std::fabs(cj->highTwistLimit - cj->lowTwistLimit) * kDeg2Rad;
        btTransform centred = fa * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
        auto c = std::make_unique<btConeTwistConstraint>(ra, rbB, centred, fb);
        // Bullet's swing span 1 is about the frame's Z axis, span 2 about its Y axis.
        c->setLimit(std::max(cj->swing2Limit, 0.0f) * kDeg2Rad, std::max(cj->swing1Limit, 0.0f) * kDeg2Rad, twist);
        js.constraint = std::move(c);
    }
    // The second argument turns off collisions between the linked bodies, hence the negation.
    world.addConstraint(js.constraint.get(), !joint.enableCollision);
    js.key = key;
    js.a = a;
    js.b = b;
    ++a->jointCount;
    if (b) ++b->jointCount;
    return true;
}

void PhysicsWorld::Impl::Unform(JointState& js) {
    // The world holds a raw pointer, so the constraint must leave it before being destroyed.
    if (js.constraint) world.removeConstraint(js.constraint.get());
    js.constraint.reset();
    if (js.a) --js.a->jointCount;
    if (js.b) --js.b->jointCount;
    // Nulling these makes a repeated call harmless to the counts. The frames and key stay for the
    // next Form.
    js.a = js.b = nullptr;
}

// Call while the body still exists, because Unform writes to its jointCount.
void PhysicsWorld::Impl::UnformJointsOf(const BodyState& b) {
    for (JointState* j : joints)
        if (j->constraint && (j->a == &b || j->b == &b)) {
            Unform(*j);
            isAnyJointUnformed = true;
        }
}

void Empty(JointState& js) {
    js = JointState{};  // its constraint goes back to the pool it came from
}

void PhysicsWorld::Impl::AddJoint(Joint& j) {
    JointState* js = jointShelf.Take(j);
    js->joint = &j;
    // Form casts whatever is not a hinge to CharacterJoint, so a third joint type would need its
    // own case.
    js->isHinge = dynamic_cast<HingeJoint*>(&j) != nullptr;
    js->index = joints.size();
    joints.push_back(js);
    j._state = js;
    isAnyJointUnformed = true;  // formed at the next sync, once its fields are set
}

void PhysicsWorld::Impl::RemoveJoint(Joint& j) {
    JointState* js = j._state;
    if (!js) return;
    Unform(*js);
    size_t i = js->index;
    // The last joint fills the gap: removing index 1 of five moves index 4 into 1. Order is not
    // kept.
    joints[i] = joints.back();
    joints[i]->index = i;
    joints.pop_back();
    j._state = nullptr;
    jointShelf.Keep(j, js);
}

Joint::~Joint() {
    if (_kept && PhysicsWorld::Current()) PhysicsWorld::Current()->_impl->jointShelf.Forget(*this);
}

void Joint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->AddJoint(*this);
}
void Joint::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->_impl->RemoveJoint(*this);
}

}  // namespace sb
