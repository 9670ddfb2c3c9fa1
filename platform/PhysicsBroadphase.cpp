// The broadphase: Bullet's bounding-volume trees, one for each kind of object by what it may pair with
// (PhysicsInternal.h says why). Every proxy lives in one of these trees; Bullet's own two stay
// empty, and its step still runs the pair cache's clean-up over the pairs found here.
#include <LinearMath/btAabbUtil2.h>

#include "platform/PhysicsInternal.h"

namespace sb {

namespace {

// How many levels up from its old place a moved leaf looks for its new one.
constexpr int kLookAhead = 3;
// How far past its body's box a moved kinematic leaf reaches (metres), so that it need not move
// again until its body has gone that far: a walker's limbs go 2 to 3 cm a frame, a runner's up to
// 10. Everything else keeps Bullet's margin: simulated bodies' pairs form and settle as Bullet has
// them (a wider margin changed how a dropped ragdoll came to rest).
constexpr btScalar kKinematicMargin = 0.2f;

struct PairFinder : btDbvt::ICollide {
    btDbvtBroadphase& broadphase;
    explicit PairFinder(btDbvtBroadphase& b) : broadphase(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        auto* pa = static_cast<btDbvtProxy*>(a->data);
        auto* pb = static_cast<btDbvtProxy*>(b->data);
        if (pa == pb) return;
        broadphase.m_paircache->addOverlappingPair(pa, pb);
        ++broadphase.m_newpairs;  // the clean-up looks at least this many pairs over
    }
};

// The trees hold boxes grown by the margin; a ray (or a swept box: the ray's own box reaches from
// extentMin to extentMax about it) that meets only the margin goes no further, sparing the exact
// test against the shape.
struct RayTester : btDbvt::ICollide {
    btBroadphaseRayCallback& callback;
    const btVector3 &from, &extentMin, &extentMax;
    RayTester(btBroadphaseRayCallback& c, const btVector3& rayFrom, const btVector3& aabbMin, const btVector3& aabbMax)
        : callback(c), from(rayFrom), extentMin(aabbMin), extentMax(aabbMax) {}
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btDbvtProxy*>(leaf->data);
        const btVector3 bounds[2] = {proxy->m_aabbMin - extentMax, proxy->m_aabbMax - extentMin};
        btScalar enter = 1;
        if (btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, enter, 0, callback.m_lambda_max))
            callback.process(proxy);
    }
};

struct BoxTester : btDbvt::ICollide {
    btBroadphaseAabbCallback& callback;
    explicit BoxTester(btBroadphaseAabbCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btDbvtProxy*>(leaf->data)); }
};

int LayerOf(const void* userPtr) {
    const PhysObject* p = Phys(static_cast<const btCollisionObject*>(userPtr));
    return p ? p->layer & 31 : 0;
}

}  // namespace

SplitBroadphase::SplitBroadphase() {
    for (int group : {kStatic, kKinematic, kDynamic, kCharacter, kStaticTrigger, kMovingTrigger})
        for (int layer = 0; layer < 32; ++layer) TreeFor(group, MaskOf(group), layer);
    _used.reserve(_trees.size());
}

SplitBroadphase::Tree& SplitBroadphase::TreeFor(int group, int mask, int layer) {
    for (auto& t : _trees)
        if (t->group == group && t->mask == mask && t->layer == layer) return *t;
    auto& t = *_trees.emplace_back(std::make_unique<Tree>());
    t.index = static_cast<int>(_trees.size() - 1);
    t.dbvt.m_lkhd = kLookAhead;
    t.group = group;
    t.mask = mask;
    t.layer = layer;
    return t;
}

void SplitBroadphase::Search(const btDbvtProxy& proxy) {
    const Tree& own = TreeOf(proxy);
    const uint32_t layers = layerMasks ? layerMasks[own.layer] : 0xFFFFFFFFu;
    PairFinder finder(*this);
    for (Tree* t : _used)
        if ((own.mask & t->group) && (t->mask & own.group) && ((layers >> t->layer) & 1u) && !t->dbvt.empty())
            t->dbvt.collideTTpersistentStack(t->dbvt.m_root, proxy.leaf, finder);
}

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int /*shapeType*/, void* userPtr,
                                                int collisionFilterGroup, int collisionFilterMask, btDispatcher* /*dispatcher*/) {
    Tree& tree = TreeFor(collisionFilterGroup, collisionFilterMask, LayerOf(userPtr));
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->stage = tree.index;
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = tree.dbvt.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy);
    if (!tree.isUsed) {
        tree.isUsed = true;
        _used.push_back(&tree);
    }
    tree.untidy = tree.dbvt.m_leaves;
    Search(*proxy);
    return proxy;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    Tree& tree = TreeOf(*proxy);
    tree.dbvt.remove(proxy->leaf);
    tree.untidy = tree.dbvt.m_leaves;
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    btAlignedFree(proxy);
}

void SplitBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* /*dispatcher*/) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    btDbvt& tree = TreeOf(*proxy).dbvt;
    // As Bullet moves a leaf: within its margin nothing changes. A leaf that moved on is put back
    // into the tree near where it was (a walk from the root for every animated bone was a good part
    // of a frame); one that jumped is put in afresh.
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool moved = true;
    if (Intersect(proxy->leaf->volume, box)) {
        moved = tree.update(proxy->leaf, box, proxy->m_collisionFilterGroup == kKinematic ? kKinematicMargin : gDbvtMargin);
    } else {
        tree.remove(proxy->leaf);
        proxy->leaf = tree.insert(box, proxy);
    }
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (moved) Search(*proxy);
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    RayTester tester(rayCallback, rayFrom, aabbMin, aabbMax);
    for (Tree* t : _used)
        t->dbvt.rayTestInternal(t->dbvt.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                                rayCallback.m_lambda_max, aabbMin, aabbMax, m_rayTestStacks[0], tester);
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    BoxTester tester(callback);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // Bullet's own box test makes a stack for each tree it walks; this one keeps its stack.
    for (Tree* t : _used) t->dbvt.collideTVNoStackAlloc(t->dbvt.m_root, bounds, _boxStack, tester);
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Bullet's step over its empty trees leaves only its clean-up of pairs whose boxes drifted apart,
    // a tenth of the pairs a step. It runs every step: Bullet's own trees asked for it at nearly every
    // step of a lively world (objects come to rest and change trees), and a pair kept after its objects
    // parted is a trigger that is never left.
    m_needcleanup = true;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    // As Bullet tidies its trees: a pass a step, and a percent of the leaves a step after a change.
    for (Tree* t : _used) {
        if (t->dbvt.empty()) continue;
        int passes = 1;
        if (t->untidy > 0) {
            passes += t->dbvt.m_leaves / 100;
            t->untidy = std::max(0, t->untidy - passes);
        }
        t->dbvt.optimizeIncremental(passes);
    }
}

void SplitBroadphase::resetPool(btDispatcher* dispatcher) {
    for (const Tree* t : _used)
        if (!t->dbvt.empty()) return;
    btDbvtBroadphase::resetPool(dispatcher);
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    bool any = false;
    aabbMin = aabbMax = btVector3(0, 0, 0);
    for (const Tree* t : _used) {
        if (t->dbvt.empty()) continue;
        const btDbvtVolume& v = t->dbvt.m_root->volume;
        if (!any) {
            aabbMin = v.Mins();
            aabbMax = v.Maxs();
            any = true;
            continue;
        }
        aabbMin.setMin(v.Mins());
        aabbMax.setMax(v.Maxs());
    }
}

}  // namespace sb
