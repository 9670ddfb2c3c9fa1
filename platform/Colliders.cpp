// Collider shapes as geometry (triangles, outlines, bounds), the hit and collision records, and the
// registration of the physics components. Nothing here talks to the physics library.
#include <array>
#include <cmath>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Registry.h"

SB_ENUM_NAMES(sb::CollisionDetectionMode, "Discrete", "Continuous")

namespace sb {

namespace {

// Also the number of segments AppendCircle spends on an arc of any length, so the half circles of
// a capsule outline are twice as fine as its full ones.
constexpr int kRoundSegments = 16;  // around a sphere or capsule
// Must stay even: AppendRoundMesh finds the equator as ring kSphereRings / 2 and splits a capsule
// there. With 8, the rings lie 22.5 degrees apart.
constexpr int kSphereRings = 8;     // pole to pole

// A collider's frame in world space: the object's position and rotation, and its lossy scale
// applied to the local shape.
struct WorldFrame {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    // Scale works along the object's own axes first, then rotation, then position, so `local` must
    // be in unscaled local units. A value that is already scaled must skip this and go through
    // rotation and position alone.
    Vector3 Point(Vector3 local) const { return position + rotation * Vector3::Scale(local, scale); }
};

// Read from the transform at each call and kept nowhere, so results follow a moved object at once.
WorldFrame FrameOf(const Collider& c) {
    const Transform& t = c.transform();
    return {t.position(), t.rotation(), t.lossyScale()};
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Radius and full height of a capsule after scale, as the physics world builds it.
void ScaledCapsule(const ColliderGeometry& g, Vector3 scale, float& radius, float& height) {
    // Signs are dropped because a mirrored capsule has the same shape. The larger of the two cross
    // scales sets the radius: radius 0.5, height 2 along y with scale (2, 3, 1) gives radius 1 and
    // height 6.
    Vector3 s = Abs(scale);
    int axis = std::clamp(g.direction, 0, 2);
    float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    radius = g.radius * across;
    // The height never falls below the two caps. With scale (2, 0.5, 1) the same capsule would be
    // 1 high but 2 wide, so it becomes a sphere of height 2. Callers rely on this: height / 2 -
    // radius is their half segment, and it must not be negative.
    height = std::max(g.height * s[axis], 2 * radius);
}

// A sphere stays a sphere under uneven scale and takes the largest axis: radius 0.5 with scale (1,
// 2, -3) gives 1.5.
float ScaledSphereRadius(const ColliderGeometry& g, Vector3 scale) {
    Vector3 s = Abs(scale);
    return g.radius * std::max({s.x, s.y, s.z});
}

// Unit directions of the capsule's frame: `axis` along it, `u` and `v` across.
void CapsuleAxes(int direction, Vector3& axis, Vector3& u, Vector3& v) {
    // In each case u x v equals axis. AppendRoundMesh's winding depends on it, so swapping u and v
    // in one case would turn that capsule's triangles inside out.
    switch (std::clamp(direction, 0, 2)) {
        case 0: axis = {1, 0, 0}; u = {0, 1, 0}; v = {0, 0, 1}; break;
        case 2: axis = {0, 0, 1}; u = {1, 0, 0}; v = {0, 1, 0}; break;
        default: axis = {0, 1, 0}; u = {0, 0, 1}; v = {1, 0, 0}; break;
    }
}

// A sphere-swept segment (a sphere when `halfSegment` is 0) as a latitude/longitude mesh: rings from
// the lower pole to the upper pole, the lower cap around centre - axis * halfSegment, the upper cap
// around centre + axis * halfSegment. Local values are already scaled.
void AppendRoundMesh(Vector3 centre, Vector3 axis, Vector3 u, Vector3 v, float radius, float halfSegment,
                     const Quaternion& rotation, Vector3 position, std::vector<Vector3>& verts, std::vector<int>& idx) {
    // The lists may already hold other colliders' geometry, so the new indices count from here.
    const int base = static_cast<int>(verts.size());
    int ringCount = 0;
    // Adds one ring of kRoundSegments vertices, `along` the axis from the centre and `across` from
    // it. The first vertex is not repeated at the end; the triangle loop wraps round instead.
    auto addRing = [&](float along, float across) {
        for (int i = 0; i < kRoundSegments; ++i) {
            float t = 2 * kPi * static_cast<float>(i) / kRoundSegments;
            verts.push_back(position + rotation * (centre + axis * along + (u * std::cos(t) + v * std::sin(t)) * across));
        }
        ++ringCount;
    };
    const int half = kSphereRings / 2;
    // Gives 9 rings for a sphere and 10 for a capsule, that is 144 or 160 vertices. The pole rings
    // have (nearly) zero width, so their 16 vertices coincide and one triangle of each quad there
    // has no area.
    for (int k = 0; k <= kSphereRings; ++k) {
        float polar = kPi * static_cast<float>(k) / kSphereRings;  // 0 at the lower pole
        // For example k = 2 is 45 degrees from the lower pole: along = -0.707 r and across = 0.707
        // r.
        float along = -std::cos(polar) * radius, across = std::sin(polar) * radius;
        if (k < half) {
            addRing(along - halfSegment, across);
        } else if (k > half) {
            addRing(along + halfSegment, across);
        } else {  // the equator: twice for a capsule, so that its side wall is straight
            addRing(-halfSegment, across);
            if (halfSegment > 0) addRing(halfSegment, across);
        }
    }
    // Joins each ring to the one above it. `ringCount` is counted as rings are added because a
    // capsule has one more than a sphere.
    for (int r = 0; r + 1 < ringCount; ++r) {
        for (int i = 0; i < kRoundSegments; ++i) {
            int j = (i + 1) % kRoundSegments;
            // a and b are neighbours on the lower ring, c and d the vertices right above them; `j`
            // wraps to 0 after the last segment to close the seam.
            int a = base + r * kRoundSegments + i, b = base + r * kRoundSegments + j;
            int c = base + (r + 1) * kRoundSegments + i, d = base + (r + 1) * kRoundSegments + j;
            // (u, v, axis) is right-handed in numbers, so tangent x axis points out.
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
    }
}

// Eight corners of a box, bit 0 = +x, bit 1 = +y, bit 2 = +z.
std::array<Vector3, 8> BoxCorners(const WorldFrame& f, Vector3 center, Vector3 size) {
    // Corners are made in unscaled local units, and Point applies the scale. Index 5 (binary 101)
    // is the corner at +x, -y, +z; the face table and the edge loop below both count on this
    // numbering.
    std::array<Vector3, 8> out;
    Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        Vector3 l{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        out[static_cast<size_t>(i)] = f.Point(center + l);
    }
    return out;
}

// A negative scale turns a solid inside out; flip the winding back.
bool Mirrored(Vector3 s) { return ((s.x < 0) + (s.y < 0) + (s.z < 0)) % 2 == 1; }

// Adds separate segments as pairs of points, so inner points appear twice and a call adds 32
// points. The angle runs from `a` towards `b`: 0 to pi draws the half that starts at +a, passes +b
// and ends at -a.
void AppendCircle(std::vector<Vector3>& pts, Vector3 c, Vector3 a, Vector3 b, float r, float from = 0, float to = 2 * kPi) {
    const int n = kRoundSegments;
    for (int i = 0; i < n; ++i) {
        float t0 = from + (to - from) * static_cast<float>(i) / n;
        float t1 = from + (to - from) * static_cast<float>(i + 1) / n;
        pts.push_back(c + (a * std::cos(t0) + b * std::sin(t0)) * r);
        pts.push_back(c + (a * std::cos(t1) + b * std::sin(t1)) * r);
    }
}

}  // namespace

// ---- Built-in meshes ----

namespace {
// Held in function statics, so ColliderGeometry can point into it for as long as the program runs.
struct BuiltinMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
};

// All three meshes are built on the first call, whichever name is asked for. Names must match
// exactly, case included; any other gives null, and the caller falls back on its own arrays.
const BuiltinMesh* FindBuiltinMesh(const std::string& name) {
    static const BuiltinMesh cube = [] {
        BuiltinMesh m;
        // The same corner numbering as BoxCorners. The triangle list below is also the same as
        // kFaces in AppendWorldTriangles, so a change to the numbering must reach all of them.
        for (int i = 0; i < 8; ++i)
            m.vertices.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
        // Two triangles per face, each wound so that (b - a) x (c - a) points out.
        m.triangles = {0, 2, 1, 1, 2, 3,  // -z
                       4, 5, 6, 5, 7, 6,  // +z
                       0, 4, 2, 2, 4, 6,  // -x
                       1, 3, 5, 3, 7, 5,  // +x
                       0, 1, 4, 1, 5, 4,  // -y
                       2, 6, 3, 3, 6, 7}; // +y
        return m;
    }();
    // A 10 by 10 square at y = 0 with one face, towards +y: for the first triangle, (0, 0, 10) x
    // (10, 0, 0) points up.
    static const BuiltinMesh plane = [] {
        BuiltinMesh m;
        m.vertices = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
        m.triangles = {0, 2, 1, 1, 2, 3};
        return m;
    }();
    // A unit square in the xy plane. The index order is the plane's, but with the corners laid out
    // along y the face looks towards -z.
    static const BuiltinMesh quad = [] {
        BuiltinMesh m;
        m.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
        m.triangles = {0, 2, 1, 1, 2, 3};
        return m;
    }();
    if (name == "Cube") return &cube;
    if (name == "Plane") return &plane;
    if (name == "Quad") return &quad;
    return nullptr;
}
}  // namespace

// ---- Geometry of each collider type ----

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = center;
    // A negative size describes the same box. Taking it as positive here keeps the half extents
    // valid as clamp limits in ClosestPoint, and leaves the scale as the one thing that can mirror
    // the triangles.
    g.size = Abs(size);
    return g;
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = center;
    g.radius = std::fabs(radius);
    return g;
}

ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center;
    g.radius = std::fabs(radius);
    g.height = std::fabs(height);
    // Clamped so that it can index an axis: 0 is x, 1 is y, 2 is z.
    g.direction = std::clamp(direction, 0, 2);
    return g;
}

ColliderGeometry MeshCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Mesh;
    // A known shape name wins over the collider's own arrays; an empty or unknown one falls
    // through to them.
    if (!shape.empty()) {
        if (const BuiltinMesh* m = FindBuiltinMesh(shape)) {
            g.vertices = &m->vertices;
            g.triangles = &m->triangles;
            return g;
        }
    }
    // These are pointers to the members, not copies: the geometry must not outlive the collider,
    // and it sees later edits to the arrays.
    g.vertices = &vertices;
    g.triangles = &triangles;
    g.revision = _revision;
    return g;
}

// The bare capsule, without the skin. Move grows these same numbers by skinWidth itself, so adding
// the skin here would count it twice.
ColliderGeometry CharacterController::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center;
    g.radius = std::fabs(radius);
    g.height = std::fabs(height);
    g.direction = 1;
    return g;
}

// ---- Collider ----

Rigidbody* Collider::attachedRigidbody() const {
    // Character controllers stand alone, whatever their parents carry.
    if (dynamic_cast<const CharacterController*>(this)) return nullptr;
    // Starts at the collider's own object and climbs to the root, so the nearest enabled body
    // wins. A disabled one is passed over and the search goes on to the parents. The walk is
    // repeated at each call.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->enabled()) return rb;
    return nullptr;
}

bool Collider::isStatic() const {
    // Needed before the body test: attachedRigidbody gives null for a controller, which would
    // otherwise make it count as static.
    if (dynamic_cast<const CharacterController*>(this)) return false;
    Rigidbody* rb = attachedRigidbody();
    // A kinematic body counts as static here, just like having no body.
    return !rb || rb->isKinematic;
}

// Appends to both lists and leaves what they hold alone, so several colliders can be gathered into
// one mesh. Boxes and meshes go through the full frame and may need their winding flipped at the
// end; round shapes are built from absolute sizes and return early.
void Collider::AppendWorldTriangles(std::vector<Vector3>& verts, std::vector<int>& idx) const {
    const ColliderGeometry g = geometry();
    const WorldFrame f = FrameOf(*this);
    // Marks where this collider's indices begin, so that the flip at the end spares those added by
    // others.
    const size_t firstIndex = idx.size();
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            const int base = static_cast<int>(verts.size());
            for (const Vector3& p : BoxCorners(f, g.center, g.size)) verts.push_back(p);
            static constexpr int kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 4, 2, 2, 4, 6,
                                                1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7};
            for (int i : kFaces) idx.push_back(base + i);
            break;
        }
        case ColliderGeometry::Kind::Sphere: {
            Vector3 axis, u, v;
            // Any axis would do for a sphere; y puts the poles at the object's top and bottom.
            CapsuleAxes(1, axis, u, v);
            // The sphere keeps its scaled radius and its centre follows the scale.
            AppendRoundMesh(Vector3::Scale(g.center, f.scale), axis, u, v, ScaledSphereRadius(g, f.scale), 0, f.rotation,
                            f.position, verts, idx);
            return;  // built in world units already; no mirroring to undo
        }
        case ColliderGeometry::Kind::Capsule: {
            float r = 0, h = 0;
            ScaledCapsule(g, f.scale, r, h);
            Vector3 axis, u, v;
            CapsuleAxes(g.direction, axis, u, v);
            // The centre is scaled here because AppendRoundMesh only rotates and moves. The half
            // segment is the height less both caps, halved: height 6 and radius 1 give 2.
            AppendRoundMesh(Vector3::Scale(g.center, f.scale), axis, u, v, r, h * 0.5f - r, f.rotation, f.position, verts, idx);
            return;
        }
        case ColliderGeometry::Kind::Mesh: {
            const auto& mv = *g.vertices;
            const auto& mt = *g.triangles;
            const int base = static_cast<int>(verts.size());
            // Vertices that no triangle uses are added too, so a mesh index maps to its new place
            // by adding `base`.
            for (const Vector3& p : mv) verts.push_back(f.Point(p));
            const int n = static_cast<int>(mv.size());
            // An incomplete triple at the end is ignored: 7 indices give two triangles.
            for (size_t i = 0; i + 2 < mt.size(); i += 3) {
                int a = mt[i], b = mt[i + 1], c = mt[i + 2];
                if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // reported when it joins the world
                idx.insert(idx.end(), {base + a, base + b, base + c});
            }
            break;
        }
    }
    // Swapping two corners reverses a triangle. Scale (-1, 1, 1) needs it; (-1, -1, 1) does not,
    // being only a half turn about z.
    if (Mirrored(f.scale))
        for (size_t i = firstIndex; i + 2 < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
}

// Appends points in pairs, each pair one line segment in world space. An odd number of points from
// one shape would shift the pairing of all that follow.
void Collider::AppendDebugLines(std::vector<Vector3>& pts) const {
    const ColliderGeometry g = geometry();
    const WorldFrame f = FrameOf(*this);
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            auto c = BoxCorners(f, g.center, g.size);
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) {
                        // Corners joined by an edge differ in one bit. Drawing only from the
                        // corner where the bit is clear gives each of the 12 edges once: corner 1
                        // goes to 3 and 5, but not back to 0.
                        pts.push_back(c[static_cast<size_t>(i)]);
                        pts.push_back(c[static_cast<size_t>(i | bit)]);
                    }
            break;
        }
        case ColliderGeometry::Kind::Sphere: {
            Vector3 c = f.Point(g.center);
            float r = ScaledSphereRadius(g, f.scale);
            Vector3 x = f.rotation * Vector3::right(), y = f.rotation * Vector3::up(), z = f.rotation * Vector3::forward();
            // Three great circles, one in each plane of the object's rotated axes, so the drawing
            // shows how the object is turned.
            AppendCircle(pts, c, x, y, r);
            AppendCircle(pts, c, y, z, r);
            AppendCircle(pts, c, z, x, r);
            break;
        }
        case ColliderGeometry::Kind::Capsule: {
            float r = 0, h = 0;
            ScaledCapsule(g, f.scale, r, h);
            Vector3 axis, u, v;
            CapsuleAxes(g.direction, axis, u, v);
            // Only rotated: the scale is already in r and h.
            axis = f.rotation * axis;
            u = f.rotation * u;
            v = f.rotation * v;
            Vector3 c = f.position + f.rotation * Vector3::Scale(g.center, f.scale);
            // Centres of the two caps, not the tips, which lie a further r out.
            Vector3 top = c + axis * (h * 0.5f - r), bottom = c - axis * (h * 0.5f - r);
            AppendCircle(pts, top, u, v, r);
            AppendCircle(pts, bottom, u, v, r);
            for (Vector3 side : {u, -u, v, -v}) {
                pts.push_back(bottom + side * r);
                pts.push_back(top + side * r);
            }
            // Half circles that bulge outwards, two crossing on each cap. The lower ones take
            // -axis as their second direction so that they curve down.
            AppendCircle(pts, top, u, axis, r, 0, kPi);
            AppendCircle(pts, top, v, axis, r, 0, kPi);
            AppendCircle(pts, bottom, u, -axis, r, 0, kPi);
            AppendCircle(pts, bottom, v, -axis, r, 0, kPi);
            break;
        }
        case ColliderGeometry::Kind::Mesh: {
            const auto& mv = *g.vertices;
            const auto& mt = *g.triangles;
            const int n = static_cast<int>(mv.size());
            for (size_t i = 0; i + 2 < mt.size(); i += 3) {
                int t[3] = {mt[i], mt[i + 1], mt[i + 2]};
                // The same test as in AppendWorldTriangles, so the outline leaves out the
                // triangles the solid leaves out and never reads past the vertices.
                if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n) continue;
                // Each triangle draws its three sides, the last going back to the first corner. A
                // side shared by two triangles is drawn twice.
                for (int e = 0; e < 3; ++e) {
                    pts.push_back(f.Point(mv[static_cast<size_t>(t[e])]));
                    pts.push_back(f.Point(mv[static_cast<size_t>(t[(e + 1) % 3])]));
                }
            }
            break;
        }
    }
}

Bounds Collider::bounds() const {
    const ColliderGeometry g = geometry();
    const WorldFrame f = FrameOf(*this);
    Bounds b;
    // The first point sets both ends, so the box never stretches to take in the default value of
    // `b`. An empty list would leave that default as the result.
    auto fromPoints = [&b](auto&& points) {
        bool first = true;
        for (const Vector3& p : points) {
            b.min = first ? p : Vector3::Min(b.min, p);
            b.max = first ? p : Vector3::Max(b.max, p);
            first = false;
        }
    };
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: fromPoints(BoxCorners(f, g.center, g.size)); break;
        case ColliderGeometry::Kind::Sphere: {
            Vector3 c = f.Point(g.center);
            float r = ScaledSphereRadius(g, f.scale);
            b = {c - Vector3::one() * r, c + Vector3::one() * r};
            break;
        }
        case ColliderGeometry::Kind::Capsule: {
            float r = 0, h = 0;
            ScaledCapsule(g, f.scale, r, h);
            Vector3 axis, u, v;
            CapsuleAxes(g.direction, axis, u, v);
            Vector3 c = f.position + f.rotation * Vector3::Scale(g.center, f.scale);
            // From the centre to a cap's centre. The box around both cap centres, grown by r, fits
            // the capsule exactly at any tilt: upright with radius 0.5 and height 2 it reaches 0.5
            // + 0.5 = 1 up and down, and 0.5 sideways.
            Vector3 a = f.rotation * axis * (h * 0.5f - r);
            b = {Vector3::Min(c - a, c + a) - Vector3::one() * r, Vector3::Max(c - a, c + a) + Vector3::one() * r};
            break;
        }
        case ColliderGeometry::Kind::Mesh: {
            std::vector<Vector3> pts;
            pts.reserve(g.vertices->size());
            for (const Vector3& p : *g.vertices) pts.push_back(f.Point(p));
            // A mesh without vertices gets a box of no size at the object's position.
            if (pts.empty()) pts.push_back(f.position);
            fromPoints(pts);
            break;
        }
    }
    return b;
}

// Shapes count as solid: a point inside one comes back as it is, apart from rounding in the box's
// turn to local axes and back.
Vector3 Collider::ClosestPoint(Vector3 p) const {
    const ColliderGeometry g = geometry();
    const WorldFrame f = FrameOf(*this);
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            // In the box's frame with scale applied to the extents, the nearest point is a clamp.
            Vector3 c = f.Point(g.center);
            // Absolute scale keeps each lower limit at or below its upper one, which std::clamp
            // requires.
            Vector3 h = Vector3::Scale(g.size * 0.5f, Abs(f.scale));
            Vector3 l = Quaternion::Inverse(f.rotation) * (p - c);
            // With half extents of 1, the local point (3, 0.5, -2) becomes (1, 0.5, -1).
            l = {std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)};
            return c + f.rotation * l;
        }
        case ColliderGeometry::Kind::Sphere: {
            Vector3 c = f.Point(g.center);
            float r = ScaledSphereRadius(g, f.scale);
            Vector3 d = p - c;
            // The inside test also catches p at the very centre, where there is no direction to
            // normalize.
            return d.SqrMagnitude() <= r * r ? p : c + d.Normalized() * r;
        }
        case ColliderGeometry::Kind::Capsule: {
            float r = 0, h = 0;
            ScaledCapsule(g, f.scale, r, h);
            Vector3 axis, u, v;
            CapsuleAxes(g.direction, axis, u, v);
            Vector3 c = f.position + f.rotation * Vector3::Scale(g.center, f.scale);
            Vector3 a = f.rotation * axis;
            float half = h * 0.5f - r;
            // Projects p onto the capsule's axis and stops at the cap centres; from there on it is
            // the sphere case around that point. ScaledCapsule's minimum height keeps `half` from
            // going below 0.
            Vector3 onAxis = c + a * std::clamp(Vector3::Dot(p - c, a), -half, half);
            Vector3 d = p - onAxis;
            return d.SqrMagnitude() <= r * r ? p : onAxis + d.Normalized() * r;
        }
        case ColliderGeometry::Kind::Mesh: {
            // For a mesh the answer is the nearest point of its world bounds, not of its
            // triangles, so it may lie off the surface, and a point within the box is returned
            // unchanged.
            Bounds b = bounds();
            return {std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y), std::clamp(p.z, b.min.z, b.max.z)};
        }
    }
    return p;
}

// ---- Records ----

GameObject* RaycastHit::gameObject() const {
    // The collider is looked up at each call, and a null result is passed on by all three
    // accessors, so callers must check what they get.
    Collider* c = collider.Get();
    return c ? c->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
    GameObject* g = gameObject();
    return g ? &g->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.Get();
    return c ? c->attachedRigidbody() : nullptr;
}

// Gives the object that carries the body, if there is one, where RaycastHit::gameObject gives the
// collider's own. For a collider on a child of a body's object, the two differ. A character
// controller has no attached body and so gives its own object.
GameObject* Collision::gameObject() const {
    if (!collider) return nullptr;
    Rigidbody* rb = collider->attachedRigidbody();
    return rb ? rb->gameObject() : collider->gameObject();
}
Transform* Collision::transform() const {
    GameObject* g = gameObject();
    return g ? &g->transform() : nullptr;
}
Rigidbody* Collision::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---- Registration ----

void RegisterPhysicsTypes() {
    Registry& r = Registry::Get();
    // Base types are registered ahead of those that name them with Base: Collider here, and Joint
    // before the two joints below.
    r.Component<Collider>("Collider").Field("isTrigger", &Collider::isTrigger);
    r.Component<BoxCollider>("BoxCollider")
        .Base<Collider>()
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    r.Component<SphereCollider>("SphereCollider")
        .Base<Collider>()
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    r.Component<CapsuleCollider>("CapsuleCollider")
        .Base<Collider>()
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    r.Component<MeshCollider>("MeshCollider")
        .Base<Collider>()
        .Field("shape", &MeshCollider::shape)
        .Field("vertices", &MeshCollider::vertices)
        .Field("triangles", &MeshCollider::triangles);
    // Registered without Base<Collider>, unlike the four shapes above, so isTrigger is not named
    // for it here.
    r.Component<CharacterController>("CharacterController")
        .Field("height", &CharacterController::height)
        .Field("radius", &CharacterController::radius)
        .Field("center", &CharacterController::center)
        .Field("skinWidth", &CharacterController::skinWidth)
        .Field("slopeLimit", &CharacterController::slopeLimit)
        .Field("stepOffset", &CharacterController::stepOffset)
        .Field("minMoveDistance", &CharacterController::minMoveDistance);
    r.Component<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezeRotation", &Rigidbody::freezeRotation)
        .Field("collisionDetectionMode", &Rigidbody::collisionDetectionMode)
        .Field("centerOfMassOffset", &Rigidbody::centerOfMassOffset)
        .Operation("Sleep", &Rigidbody::Sleep)
        .Operation("WakeUp", &Rigidbody::WakeUp);
    r.Component<Joint>("Joint")
        .Field("connectedBody", &Joint::connectedBody)
        .Field("anchor", &Joint::anchor)
        .Field("axis", &Joint::axis)
        .Field("enableCollision", &Joint::enableCollision);
    r.Component<HingeJoint>("HingeJoint")
        .Base<Joint>()
        .Field("useLimits", &HingeJoint::useLimits)
        .Field("minLimit", &HingeJoint::minLimit)
        .Field("maxLimit", &HingeJoint::maxLimit);
    r.Component<CharacterJoint>("CharacterJoint")
        .Base<Joint>()
        .Field("swingAxis", &CharacterJoint::swingAxis)
        .Field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
        .Field("highTwistLimit", &CharacterJoint::highTwistLimit)
        .Field("swing1Limit", &CharacterJoint::swing1Limit)
        .Field("swing2Limit", &CharacterJoint::swing2Limit);
}

}  // namespace sb
