// Triangle meshes: the built-in shapes (box, sphere, capsule, cylinder, plane, quad) and static meshes
// read from asset files or built at run time (the city's blocks).
//
// Asset file: {"kind": "asset", "type": "Mesh", "vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...],
//              "normals": [...] (optional, computed when absent), "uv": [[u, v], ...] (optional)}
// Triangles are clockwise seen from their front side, as in the world's left-handed frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"

namespace sb {

enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Plane, Quad };

class Mesh : public DataAsset {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // one per vertex, or empty
    std::vector<Vector2> uv;       // one per vertex, or empty
    std::vector<int> triangles;    // three vertex indices per triangle

    // Why the mesh cannot be drawn ("" when it can): index out of range, a count that is not a
    // multiple of three, normals or uv whose count differs from the vertices'.
    std::string Problem() const;
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    // The box around the vertices, in the mesh's own space (computed when first asked after a change).
    Vector3 boundsMin() const { UpdateBounds(); return _boundsMin; }
    Vector3 boundsMax() const { UpdateBounds(); return _boundsMax; }
    // Call after changing the arrays of a mesh that may already be drawn; the renderer re-uploads it.
    void MarkChanged() { ++_version; }
    uint64_t version() const { return _version; }

    // The shared built-in shapes, in the sizes a mainstream engine uses: a 1 m box centred on the
    // origin, a sphere of diameter 1, a capsule and a cylinder 2 m tall and 1 m across (Y up), a
    // 10 x 10 m plane facing up and a 1 x 1 m quad facing -Z (towards a default camera).
    static const Mesh& Primitive(PrimitiveShape shape);

    // A mesh file that cannot be drawn fails its load; missing normals are computed.
    void OnAfterLoad(LoadContext& ctx) override;

private:
    void UpdateBounds() const;
    mutable Vector3 _boundsMin{}, _boundsMax{};
    mutable uint64_t _boundsVersion = 0;
    uint64_t _version = 1;
};

void RegisterMeshTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::PrimitiveShape, "box", "sphere", "capsule", "cylinder", "plane", "quad")
