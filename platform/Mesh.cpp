#include "platform/Mesh.h"

#include <array>
#include <limits>

namespace sb {

std::string Mesh::Problem() const {
    if (triangles.size() % 3 != 0) return "the triangle list has " + std::to_string(triangles.size()) + " indices, not a multiple of 3";
    for (size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertices.size())
            return "triangle index " + std::to_string(i) + " is " + std::to_string(triangles[i]) + ", outside 0.." +
                   std::to_string(static_cast<long long>(vertices.size()) - 1);
    if (!normals.empty() && normals.size() != vertices.size())
        return std::to_string(normals.size()) + " normals for " + std::to_string(vertices.size()) + " vertices";
    if (!uv.empty() && uv.size() != vertices.size())
        return std::to_string(uv.size()) + " uv coordinates for " + std::to_string(vertices.size()) + " vertices";
    return {};
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3{});
    if (!Problem().empty()) return;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        auto a = static_cast<size_t>(triangles[i]), b = static_cast<size_t>(triangles[i + 1]), c = static_cast<size_t>(triangles[i + 2]);
        // The cross product's length is twice the area: larger faces weigh more.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = n.Normalized();
}

void Mesh::UpdateBounds() const {
    if (_boundsVersion == _version) return;
    _boundsVersion = _version;
    if (vertices.empty()) {
        _boundsMin = _boundsMax = Vector3{};
        return;
    }
    Vector3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector3 hi = -lo;
    for (auto v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    _boundsMin = lo;
    _boundsMax = hi;
}

namespace {

// Builds shapes with outward normals; OrientTriangles then makes every triangle clockwise from outside.
struct Builder {
    Mesh& mesh;
    int Vertex(Vector3 p, Vector3 n, Vector2 t) {
        mesh.vertices.push_back(p);
        mesh.normals.push_back(n.Normalized());
        mesh.uv.push_back(t);
        return static_cast<int>(mesh.vertices.size()) - 1;
    }
    // A triangle with two corners in one place (at a pole) draws nothing and is left out.
    void Triangle(int a, int b, int c) {
        auto same = [&](int i, int j) {
            return (mesh.vertices[static_cast<size_t>(i)] - mesh.vertices[static_cast<size_t>(j)]).SqrMagnitude() < 1e-12f;
        };
        if (same(a, b) || same(b, c) || same(c, a)) return;
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
    }
    // Corners in order around the quad.
    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Rings from the bottom (v = 0) up; ring r holds `segments + 1` vertices (the seam is doubled for uv).
    void Grid(int firstVertex, int rings, int segments) {
        for (int r = 0; r + 1 < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                int a = firstVertex + r * (segments + 1) + s;
                int b = a + 1, c = a + segments + 2, d = a + segments + 1;
                Quad(a, b, c, d);
            }
    }
};

// Clockwise seen from the side the vertex normals point to (the world is left-handed), so the
// shapes are right whatever order the builder used.
void OrientTriangles(Mesh& m) {
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        auto a = static_cast<size_t>(m.triangles[i]), b = static_cast<size_t>(m.triangles[i + 1]), c = static_cast<size_t>(m.triangles[i + 2]);
        Vector3 face = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
        if (Vector3::Dot(face, n) < 0) std::swap(m.triangles[i + 1], m.triangles[i + 2]);
    }
}

void BuildBox(Builder& b) {
    // Each face: outward normal, and the directions of u and v across it.
    struct Face { Vector3 n, u, v; };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        Vector3 c = f.n * 0.5f;
        int v0 = b.Vertex(c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
        int v1 = b.Vertex(c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
        int v2 = b.Vertex(c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
        int v3 = b.Vertex(c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
        b.Quad(v0, v1, v2, v3);
    }
}

constexpr int kSegments = 24;

// A sphere of radius 0.5 whose upper half is lifted by `lift` and lower half lowered by it: lift 0
// gives the sphere, lift 0.5 the capsule. A sphere's halves share the equator's ring.
void BuildRoundedShape(Builder& b, float lift, int segments, int halfRings) {
    const float height = 1.0f + 2.0f * lift;
    int first = static_cast<int>(b.mesh.vertices.size());
    int rings = 0;
    for (int half = 0; half < 2; ++half) {
        for (int r = (half == 1 && lift == 0.0f) ? 1 : 0; r <= halfRings; ++r) {
            // Latitude from -90 (bottom) to 0 for the lower half, 0 to 90 for the upper one.
            const float step = 90.0f * static_cast<float>(r) / static_cast<float>(halfRings);
            float lat = (half == 0 ? -90.0f + step : step) * kDeg2Rad;
            float y = std::sin(lat) * 0.5f + (half == 0 ? -lift : lift);
            float ringRadius = std::cos(lat) * 0.5f;
            for (int s = 0; s <= segments; ++s) {
                float lon = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
                Vector3 n{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * -std::cos(lon)};
                Vector3 p{ringRadius * std::sin(lon), y, ringRadius * -std::cos(lon)};
                b.Vertex(p, n, {static_cast<float>(s) / static_cast<float>(segments), (y + height * 0.5f) / height});
            }
            ++rings;
        }
    }
    b.Grid(first, rings, segments);
}

void BuildCylinder(Builder& b) {
    int first = static_cast<int>(b.mesh.vertices.size());
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s <= kSegments; ++s) {
            float lon = 2.0f * kPi * static_cast<float>(s) / kSegments;
            Vector3 n{std::sin(lon), 0, -std::cos(lon)};
            b.Vertex({n.x * 0.5f, r == 0 ? -1.0f : 1.0f, n.z * 0.5f}, n, {static_cast<float>(s) / kSegments, static_cast<float>(r)});
        }
    b.Grid(first, 2, kSegments);
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? -1.0f : 1.0f;
        Vector3 n{0, y, 0};
        int centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
        int ring = static_cast<int>(b.mesh.vertices.size());
        for (int s = 0; s < kSegments; ++s) {
            float lon = 2.0f * kPi * static_cast<float>(s) / kSegments;
            b.Vertex({std::sin(lon) * 0.5f, y, -std::cos(lon) * 0.5f}, n, {0.5f + std::sin(lon) * 0.5f, 0.5f - std::cos(lon) * 0.5f});
        }
        for (int s = 0; s < kSegments; ++s) b.Triangle(centre, ring + s, ring + (s + 1) % kSegments);
    }
}

void BuildFlat(Builder& b, float size, Vector3 n, Vector3 u, Vector3 v) {
    float h = size * 0.5f;
    int v0 = b.Vertex(-u * h - v * h, n, {0, 0});
    int v1 = b.Vertex(u * h - v * h, n, {1, 0});
    int v2 = b.Vertex(u * h + v * h, n, {1, 1});
    int v3 = b.Vertex(-u * h + v * h, n, {0, 1});
    b.Quad(v0, v1, v2, v3);
}

void BuildPrimitive(PrimitiveShape shape, Mesh& m) {
    Builder b{m};
    switch (shape) {
        case PrimitiveShape::Box: BuildBox(b); break;
        // A sphere is mostly a small part (a head, a hand, a knee) drawn many times over in a crowd:
        // 16 segments and 12 bands from pole to pole look round at that size, at under half the triangles.
        case PrimitiveShape::Sphere: BuildRoundedShape(b, 0.0f, 16, 6); break;
        case PrimitiveShape::Capsule: BuildRoundedShape(b, 0.5f, kSegments, 8); break;
        case PrimitiveShape::Cylinder: BuildCylinder(b); break;
        case PrimitiveShape::Plane: BuildFlat(b, 10.0f, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}); break;
        case PrimitiveShape::Quad: BuildFlat(b, 1.0f, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}); break;
    }
    OrientTriangles(m);
    m.assetPath = "(built-in)";
}

}  // namespace

const Mesh& Mesh::Primitive(PrimitiveShape shape) {
    static std::array<Mesh, 6> shapes;
    static const bool isBuilt = [] {
        for (int i = 0; i < 6; ++i) BuildPrimitive(static_cast<PrimitiveShape>(i), shapes[static_cast<size_t>(i)]);
        return true;
    }();
    (void)isBuilt;
    return shapes[static_cast<size_t>(shape)];
}

void Mesh::OnAfterLoad(LoadContext& ctx) {
    std::string problem = Problem();
    if (!problem.empty()) return ctx.Error(problem);
    if (normals.empty()) RecalculateNormals();
    MarkChanged();
}

void RegisterMeshTypes() {
    Registry::Get()
        .Asset<Mesh>("Mesh")
        .Field("vertices", &Mesh::vertices)
        .Field("normals", &Mesh::normals)
        .Field("uv", &Mesh::uv)
        .Field("triangles", &Mesh::triangles);
}

}  // namespace sb
