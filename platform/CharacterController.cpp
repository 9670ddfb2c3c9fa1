// The character controller's move: collide-and-slide of an upright capsule in three passes, as
// kinematic controllers of mainstream engines do it.
//
//   1. Out of overlaps: the capsule is pushed out of static geometry it sinks into (a crouch that
//      grows, a teleport).
//   2. Up: the upward part of the move, plus the step offset when the last move stood on
//      something and this one goes sideways.
//   3. Side: the horizontal part, sliding along what it meets. Walls (and slopes steeper than the
//      slope limit) are treated as vertical, so they never lift the capsule; a walkable slope
//      touched low on the capsule is followed, so ramps are climbed without the step.
//   4. Down: the downward part plus the step taken in pass 2. Walkable ground stops it; steeper
//      ground is slid down. If the step ended on steep ground, the whole move is redone without it,
//      so the step offset never climbs a steep slope. A move that does not rise also looks a little
//      further down for ground: a capsule walking on a floor is moved without any fall (the player's
//      gravity adds nothing while its feet find ground), and it must still know it stands, or the
//      next move would not take the step offset and the first stair would stop it.
//
// All sweeps use the capsule grown by the skin width, and end kGap off what they hit, measured
// along its normal, so the capsule itself keeps a skin's room from surfaces and the next sweep,
// even one that runs along the surface, starts clear of it.
#include <cmath>

#include "platform/Physics.h"
#include "platform/Time.h"

namespace sb {

namespace {

// Room the grown capsule keeps from what a sweep hit, along its normal. Bullet's convex casts
// count surfaces closer than about a millimetre as touching, so the room must be well above that.
constexpr float kGap = 0.004f;
constexpr float kTiny = 1e-5f;       // moves shorter than this are not swept
constexpr int kSideIterations = 4;
constexpr int kDownIterations = 3;
constexpr float kEdgeInset = 0.02f;  // how far inside an edge we look for the real surface
// How far below a move's end the down pass feels for ground; well above kGap, the room kept.
constexpr float kGroundProbe = 0.02f;

struct Solver {
    PhysicsWorld& world;
    const CharacterController& cc;
    float radius = 0;  // grown by the skin
    float height = 0;
    float cosLimit = 0;
    float stepOffset = 0;

    float FeetY(Vector3 centre) const { return centre.y - height * 0.5f; }
    bool Walkable(Vector3 n) const { return n.y >= cosLimit - 1e-4f; }

    // How far to go along `dir` towards a hit so that kGap is left along the hit's normal: the
    // same room after a head-on stop and after a grazing one, and no sideways creep when a
    // vertical drop stops on a ramp.
    static float Approach(const PhysicsWorld::ControllerHit& hit, Vector3 dir, float length) {
        float facing = std::max(-Vector3::Dot(dir, hit.normal), 0.1f);
        return std::clamp(hit.distance - kGap / facing, 0.0f, length);
    }
    // A sweep that starts in contact cannot move along the surface; step off it first.
    static void Unstick(const PhysicsWorld::ControllerHit& hit, Vector3& p) {
        if (hit.distance < kGap * 0.25f) p += hit.normal * (kGap * 0.5f);
    }

    bool Sweep(Vector3 from, Vector3 delta, PhysicsWorld::ControllerHit& hit) const {
        return world.ControllerSweep(cc, radius, height, from, delta, hit);
    }

    Vector3 Depenetrate(Vector3 p) const {
        for (int i = 0; i < 4; ++i) {
            Vector3 push;
            if (!world.ControllerPenetration(cc, radius, height, p, push)) break;
            p += push + push.Normalized() * kGap;
        }
        return p;
    }

    // An edge under the capsule counts as walkable ground when the surface beside it is: the
    // contact normal at an edge points at the capsule's centre, whatever the ground is like. We
    // look just inside the contact on both sides, towards the axis (a ledge being walked off) and
    // away from it (the top of a step being stepped onto).
    bool EdgeIsWalkable(const PhysicsWorld::ControllerHit& hit, Vector3 centre, float feet0) const {
        if (hit.point.y - feet0 > stepOffset + 1e-3f) return false;
        Vector3 toAxis{centre.x - hit.point.x, 0, centre.z - hit.point.z};
        if (toAxis.SqrMagnitude() < 1e-8f) return false;
        toAxis = toAxis.Normalized();
        for (float side : {1.0f, -1.0f}) {
            Vector3 from = hit.point + toAxis * (side * kEdgeInset) + Vector3::up() * 0.05f;
            Vector3 n;
            if (world.ControllerRay(cc, from, from - Vector3::up() * 0.1f, n) && Walkable(n)) return true;
        }
        return false;
    }

    Vector3 Side(Vector3 p, Vector3 move, float lifted, CollisionFlags& flags) const {
        const Vector3 intended = move;
        const float climbable = std::max(stepOffset, radius * (1.0f - cosLimit)) + 1e-3f;
        Vector3 remaining = move, previous;
        bool hasPrevious = false;
        for (int i = 0; i < kSideIterations && remaining.SqrMagnitude() > kTiny * kTiny; ++i) {
            PhysicsWorld::ControllerHit hit;
            if (!Sweep(p, remaining, hit)) {
                p += remaining;
                break;
            }
            float length = remaining.Magnitude();
            Vector3 dir = remaining / length;
            float travel = Approach(hit, dir, length);
            p += dir * travel;
            Unstick(hit, p);
            Vector3 n = hit.normal;
            // Height of the contact above the feet as they were before the step.
            float contactHeight = hit.point.y - (FeetY(p) - lifted);
            if (!(Walkable(n) && contactHeight <= climbable)) {
                Vector3 flat{n.x, 0, n.z};
                if (flat.SqrMagnitude() > 1e-8f) n = flat.Normalized();
                flags |= CollisionFlags::Sides;
            }
            Vector3 left = dir * (length - travel);
            Vector3 next = left - n * Vector3::Dot(left, n);
            if (hasPrevious && Vector3::Dot(next, previous) < 0) {
                // Into a corner: follow the crease of the two planes, or stop.
                Vector3 crease = Vector3::Cross(previous, n);
                next = crease.SqrMagnitude() > 1e-8f ? crease.Normalized() * Vector3::Dot(left, crease.Normalized()) : Vector3{};
            }
            if (Vector3::Dot(next, intended) <= 0) break;  // never turn back
            remaining = next;
            previous = n;
            hasPrevious = true;
        }
        return p;
    }

    // `probe`: how much further than `distance` the first, straight sweep feels for ground. Ground
    // found in that reach is settled onto (a skin's room off it); none found, the move goes only
    // `distance`.
    Vector3 Down(Vector3 p, float distance, float probe, float feet0, CollisionFlags& flags, bool& steep) const {
        Vector3 remaining{0, -distance, 0};
        for (int i = 0; i < kDownIterations; ++i) {
            float length = remaining.Magnitude();
            float reach = length + (i == 0 ? probe : 0.0f);
            if (reach <= kTiny) break;
            Vector3 dir = i == 0 ? Vector3{0, -1, 0} : remaining / length;
            PhysicsWorld::ControllerHit hit;
            if (!Sweep(p, dir * reach, hit)) {
                p += remaining;
                break;
            }
            float travel = Approach(hit, dir, reach);
            p += dir * travel;
            if (hit.normal.y > 1e-3f) flags |= CollisionFlags::Below;
            if (Walkable(hit.normal) || EdgeIsWalkable(hit, p, feet0)) break;
            Unstick(hit, p);
            steep = true;
            Vector3 left = dir * std::max(length - travel, 0.0f);
            Vector3 next = left - hit.normal * Vector3::Dot(left, hit.normal);
            if (next.y >= 0) break;  // slides only downhill
            remaining = next;
        }
        return p;
    }

    Vector3 Passes(Vector3 p, Vector3 horizontal, float vertical, float lift, CollisionFlags& flags, bool& steep) const {
        flags = CollisionFlags::None;
        const float feet0 = FeetY(p);
        float lifted = 0;
        float up = std::max(vertical, 0.0f) + lift;
        if (up > kTiny) {
            PhysicsWorld::ControllerHit hit;
            if (Sweep(p, {0, up, 0}, hit)) {
                float travel = std::clamp(hit.distance - kGap, 0.0f, up);
                p.y += travel;  // a ceiling's normal may lean; the gap is kept straight down
                lifted = std::min(travel, lift);
                if (vertical > 0) flags |= CollisionFlags::Above;
            } else {
                p.y += up;
                lifted = lift;
            }
        }
        if (horizontal.SqrMagnitude() > kTiny * kTiny) p = Side(p, horizontal, lifted, flags);
        float down = std::max(-vertical, 0.0f) + lifted;
        // A walk over flat ground rises by rounding noise (the move follows the ground's normal);
        // only a real rise, which the probe would undo, goes without it.
        float probe = vertical <= kTiny ? kGroundProbe : 0.0f;
        p = Down(p, down, probe, feet0, flags, steep);
        return p;
    }

    Vector3 Move(Vector3 start, Vector3 motion, bool wasGrounded, CollisionFlags& flags) const {
        Vector3 p = Depenetrate(start);
        Vector3 horizontal{motion.x, 0, motion.z};
        float lift = wasGrounded && stepOffset > 0 && horizontal.SqrMagnitude() > kTiny * kTiny ? stepOffset : 0;
        bool steep = false;
        Vector3 end = Passes(p, horizontal, motion.y, lift, flags, steep);
        if (lift > 0 && steep) {
            steep = false;
            end = Passes(p, horizontal, motion.y, 0, flags, steep);
        }
        return end;
    }
};

}  // namespace

CollisionFlags CharacterController::Move(Vector3 motion) {
    if (!isActiveAndEnabled()) return CollisionFlags::None;
    if (motion.Magnitude() < minMoveDistance) {
        _velocity = Vector3::zero();
        return _flags;
    }
    Transform& t = transform();
    const Vector3 offset = t.TransformVector(center);
    const Vector3 start = t.position() + offset;
    Vector3 end = start + motion;
    CollisionFlags flags = CollisionFlags::None;
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world && isInWorld()) {
        // The same dimensions the world builds the capsule with, grown by the skin.
        ColliderGeometry g = geometry();
        Vector3 s = t.lossyScale();
        float across = std::max(std::fabs(s.x), std::fabs(s.z));
        float r = std::max(g.radius * across, 1e-4f);
        float h = std::max(g.height * std::fabs(s.y), 2 * r);
        float skin = std::max(skinWidth, 0.0f);
        Solver solver{*world, *this, r + skin, h + 2 * skin, std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad),
                      std::max(stepOffset, 0.0f)};
        end = solver.Move(start, motion, isGrounded(), flags);
    }
    t.SetPosition(end - offset);
    if (world) world->ControllerMoved(*this);
    float dt = Time::DeltaTime();
    _velocity = dt > 0 ? (end - start) / dt : Vector3::zero();
    _flags = flags;
    return flags;
}

}  // namespace sb
