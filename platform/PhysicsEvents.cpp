// Touching pairs and their events.
//
// Pair events come from Bullet's manifold start/end callbacks, which cost nothing while nothing
// changes: a pair of colliders is touching while at least one of its manifolds has contact points.
// The callbacks only count; after the step we compare each changed pair with what it was before the
// step, so a manifold that drops and regains its points within one step raises nothing.
//
// Events go to the components of the collider's own object and, if different, of the object of the
// body it belongs to. Trigger events need one moving side (a body, kinematic or not, or a character
// controller); collision events need a non-kinematic body on one side.
#include <algorithm>

#include "platform/PhysicsInternal.h"

namespace sb {

namespace {

btVector3 VelocityAt(const btCollisionObject* o, const btVector3& point) {
    const btRigidBody* rb = btRigidBody::upcast(o);
    return rb ? rb->getVelocityInLocalPoint(point - rb->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

bool Receives(const GameObject* g) { return g && g->activeInHierarchy() && !g->isDestroyPending(); }

// The pairs' lists start with room for more pairs than the city's busiest moments touch at once (a
// five-star chase through traffic, officers falling as ragdolls: more than 1024), and all grow
// together, so that no list on the way of a touch grows by itself: each pair is touched, entered as
// a trigger and queued at most once a step, and exits queued for pairs freed within the step (their
// slots reused) make at most as many events again.
constexpr size_t kPairRoom = 4096;

void ReservePairs(PhysicsWorld::Impl& w, size_t n) {
    w.pairs.reserve(n);
    w.freePairs.reserve(n);
    w.touched.reserve(n);
    w.triggerPairs.reserve(n);
    w.events.reserve(2 * n);
    w.pairByKey.reserve(n);
    w.manifoldPairs.reserve(2 * n);
}

void Send(GameObject* g, const PendingEvent& e, Collider& self, Collider& other) {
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

}  // namespace

void PhysicsWorld::Impl::OnContactStarted(btPersistentManifold* const& m) {
    if (current) current->ContactStarted(m);
}
void PhysicsWorld::Impl::OnContactEnded(btPersistentManifold* const& m) {
    if (current) current->ContactEnded(m);
}

void PhysicsWorld::Impl::Touch(uint32_t i) {
    if (pairs[i].touched) return;
    pairs[i].touched = true;
    touched.push_back(i);
}

void PhysicsWorld::Impl::ContactStarted(const btPersistentManifold* m) {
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
            if (pairs.size() == pairs.capacity() || pairs.capacity() < kPairRoom)
                ReservePairs(*this, std::max(kPairRoom, 2 * pairs.capacity()));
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

void PhysicsWorld::Impl::ContactEnded(const btPersistentManifold* m) {
    auto it = manifoldPairs.find(m);
    if (it == manifoldPairs.end()) return;
    ManifoldLink link = it->second;
    manifoldPairs.erase(it);
    PairRecord& p = pairs[link.pair];
    if (!p.alive || p.generation != link.generation) return;
    if (p.manifolds > 0) --p.manifolds;
    Touch(link.pair);
}

void PhysicsWorld::Impl::FreePair(uint32_t i) {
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

void PhysicsWorld::Impl::Queue(PendingEvent::Kind kind, const PairRecord& p, bool withContact) {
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

void PhysicsWorld::Impl::ProcessTouched() {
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

void PhysicsWorld::Impl::EndPairsOf(const ColliderState& cs) {
    for (uint32_t i = 0; i < pairs.size(); ++i) {
        PairRecord& p = pairs[i];
        if (!p.alive || (p.a != &cs && p.b != &cs)) continue;
        if (p.entered) Queue(p.isTrigger ? PendingEvent::Kind::TriggerExit : PendingEvent::Kind::CollisionExit, p, false);
        FreePair(i);
    }
}

void PhysicsWorld::Impl::Deliver() {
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

}  // namespace sb
