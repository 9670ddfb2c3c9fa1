/*
 * Draws each frame with OpenGL: cameras that render into named pictures first, then the screen's
 * cameras, then the UI and its overlay. Before any camera draws, UpdateStatics compares the static
 * renderers with what was recorded and merges the unchanged ones into world-space buffers. Each
 * camera then clears, draws those batches, turns the remaining renderers into sorted instanced
 * runs (CollectMoving, MakeRuns, DrawRuns) and ends with particles and lines. Textures and meshes
 * are uploaded on first use and cached by name or address. Initialise must succeed before Render,
 * with the GL context current for both.
 */
#include "frontend/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Font.h"
#include "platform/Log.h"
#include "platform/Matrix4x4.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/ScreenCapture.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#include <stb_image_write.h>  // its implementation is in Window.cpp

namespace sb {

namespace {

// ---- Shaders ----

// After "#version 330 core" and the definition of SB_MAX_INSTANCES, which the driver's uniform block
// size sets.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aPatternColor;
// One entry per instance of a draw: its model matrix and its colour. Read from a uniform block
// rather than as attributes, so a software rasteriser does not fetch them again for every vertex,
// and kept small, as it reads them for every vertex all the same. The merged static buffers,
// already in world space and coloured per vertex, draw with an entry of the identity and white.
struct Instance {
    mat4 model;
    vec4 color;
};
layout(std140) uniform Instances {
    Instance uInstances[SB_MAX_INSTANCES];
};
uniform mat4 uViewProjection;
uniform vec2 uTiling;
uniform int uWorldTiling;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vPatternColor;
void main() {
    Instance instance = uInstances[gl_InstanceID];
    vec4 world = instance.model * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    // The normal matrix, the inverse transpose of the model's 3x3, is its cofactors over its
    // determinant: the cofactors give the direction and the determinant's sign keeps it outward
    // under a mirroring scale.
    vec3 c0 = instance.model[0].xyz, c1 = instance.model[1].xyz, c2 = instance.model[2].xyz;
    vec3 x12 = cross(c1, c2);
    vNormal = normalize(mat3(x12, cross(c2, c0), cross(c0, c1)) * aNormal) * sign(dot(c0, x12));
    if (uWorldTiling == 1) {
        // Walls repeat along their own horizontal direction and up; floors and roofs across x and z.
        vec3 n = vNormal;
        if (abs(n.y) > 0.7) {
            vUv = world.xz * uTiling;
        } else {
            vec3 along = normalize(cross(vec3(0.0, 1.0, 0.0), n));
            vUv = vec2(dot(world.xyz, along), world.y) * uTiling;
        }
    } else {
        vUv = aUv * uTiling;
    }
    vColor = aColor * instance.color;
    vPatternColor = aPatternColor;
    gl_Position = uViewProjection * world;
}
)";

// The pattern is applied before the texture, light and fog, and keeps the base colour's alpha.
// Back faces flip their normal so both sides are lit as if seen from the front. In the fog part f
// is the share of the surface colour that remains: linear fog from 10 to 50 at distance 30 gives
// (50 - 30) / 40 = 0.5, half surface and half fog.
const char* kMeshFragment = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vPatternColor;
uniform vec4 uTint;
uniform vec4 uPatternTint;
uniform int uPattern;
uniform int uHasTexture;
uniform sampler2D uTexture;
uniform int uUnlit;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogParams;
uniform vec3 uFogColor;
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

vec4 Pattern(vec4 base, vec4 second) {
    vec2 uv = vUv;
    if (uPattern == 1) {
        // One window per cell, framed by wall; about one window in five is lit. Roofs and floors
        // have none.
        if (abs(vNormal.y) > 0.7) return base;
        vec2 cell = floor(uv);
        vec2 f = fract(uv);
        bool isGlass = f.x > 0.18 && f.x < 0.82 && f.y > 0.22 && f.y < 0.82;
        if (!isGlass) return base;
        if (Hash(cell) > 0.8) return vec4(1.0, 0.86, 0.55, base.a);
        return vec4(second.rgb * (0.85 + 0.3 * Hash(cell + 7.0)), base.a);
    }
    if (uPattern == 2) {
        // u across the road, v along it: edge lines and a dashed centre line.
        float u = fract(uv.x);
        bool isEdge = u < 0.035 || u > 0.965;
        bool isCentre = abs(u - 0.5) < 0.015 && fract(uv.y) < 0.5;
        return (isEdge || isCentre) ? vec4(second.rgb, base.a) : base;
    }
    if (uPattern == 3) {
        float c = mod(floor(uv.x) + floor(uv.y), 2.0);
        return c < 0.5 ? base : vec4(second.rgb, base.a);
    }
    return base;
}

void main() {
    vec4 base = vColor * uTint;
    vec4 second = vPatternColor * uPatternTint;
    vec4 color = Pattern(base, second);
    if (uHasTexture == 1) color *= texture(uTexture, vUv);
    vec3 rgb = color.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        rgb = color.rgb * (uAmbient + uLightColor * diffuse);
    }
    if (uFogMode != 0) {
        float d = length(vWorldPosition - uCameraPosition);
        float f;
        if (uFogMode == 1) f = clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
        else if (uFogMode == 2) f = exp(-uFogParams.z * d);
        else f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
        rgb = mix(uFogColor, rgb, f);
    }
    fragColor = vec4(rgb, color.a);
}
)";

// Particles, lines and debug lines: coloured, optionally round.
const char* kEffectVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// With uRound set, the uv square is read as -1 to 1 from its centre: full alpha up to radius 0.55,
// fading to nothing at 1, which turns a particle's square into a soft disc. Ribbons and debug
// lines leave uRound at 0, so their uvs do not matter.
const char* kEffectFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uRound;
out vec4 fragColor;
void main() {
    float a = vColor.a;
    if (uRound == 1) a *= 1.0 - smoothstep(0.55, 1.0, length(vUv * 2.0 - 1.0));
    if (a <= 0.002) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

// The sky of Skybox cameras: a gradient from the horizon up, drawn behind everything.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is taken back to a point on the far plane, and the direction from the camera to it
// gives the height above the horizon. Below the horizon the colour darkens to 55 percent of the
// horizon colour, reached when dir.y is -0.25.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    float up = dir.y;
    vec3 c = up >= 0.0 ? mix(uHorizonColor, uSkyColor, pow(clamp(up, 0.0, 1.0), 0.6))
                       : mix(uHorizonColor, uHorizonColor * 0.55, clamp(-up * 4.0, 0.0, 1.0));
    fragColor = vec4(c, 1.0);
}
)";

// Positions are screen pixels counted from the bottom left: on a screen 1920 wide, x = 0 becomes
// -1, 960 becomes 0 and 1920 becomes 1.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Text reads its coverage from the texture's red channel, which is where Initialise puts the font
// atlas's alpha; sprites multiply all four channels by the item's colour.
const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uIsText;
uniform int uIsStencilShape;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    // A mask's shape is its sprite's covered part, not its whole rectangle.
    if (uIsStencilShape == 1 && t.a < 0.5) discard;
    fragColor = uIsText == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Returns 0, which is not a valid shader name, after putting the driver's log into error. On
// success the caller owns the shader and has to delete it.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two sources. Every failing path deletes what was made so far and returns 0
// with error filled in, so a caller has nothing to free.
GLuint Link(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders that are still attached are merely flagged by this; OpenGL frees them together with
    // the program, so they need no further bookkeeping.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// ---- Geometry helpers ----

struct Aabb {
    // Starts inside out, so the first Add sets both corners to that point, and a box that was
    // given no points still has min.x above max.x, which is what isEmpty tests.
    Vector3 min{1e30f, 1e30f, 1e30f};
    Vector3 max{-1e30f, -1e30f, -1e30f};
    void Add(Vector3 p) {
        min = Vector3::Min(min, p);
        max = Vector3::Max(max, p);
    }
    bool isEmpty() const { return min.x > max.x; }
};

// The world box around a local box under a model matrix.
Aabb TransformBox(const Matrix4x4& m, Vector3 lo, Vector3 hi) {
    // Works on the centre and half size instead of eight corners. The absolute matrix entries add
    // up how far each local axis reaches along a world axis: a cube of half size 1 turned 45
    // degrees about y gets a half width of 0.707 + 0.707 = 1.414 in x. The result encloses the
    // turned box and may be larger than the mesh itself, which suits culling. The matrix must be
    // affine, as the projective row is ignored.
    Vector3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    Vector3 wc = m.MultiplyPoint3x4(c);
    Vector3 we{std::fabs(m.at(0, 0)) * e.x + std::fabs(m.at(0, 1)) * e.y + std::fabs(m.at(0, 2)) * e.z,
               std::fabs(m.at(1, 0)) * e.x + std::fabs(m.at(1, 1)) * e.y + std::fabs(m.at(1, 2)) * e.z,
               std::fabs(m.at(2, 0)) * e.x + std::fabs(m.at(2, 1)) * e.y + std::fabs(m.at(2, 2)) * e.z};
    return {wc - we, wc + we};
}

// The six planes (a, b, c, d with a*x + b*y + c*z + d >= 0 inside) of a view-projection matrix.
struct Frustum {
    // In the order left, right, bottom, top, near, far. The planes are not normalised, so the sign
    // of a distance can be used but its size cannot.
    std::array<Vector4, 6> planes;
    explicit Frustum(const Matrix4x4& vp) {
        // A clip coordinate is a matrix row times the point, and a point is inside while -w <= x
        // <= w. Hence w + x >= 0 and w - x >= 0, which are row 3 plus and minus row 0; y and z
        // follow the same way.
        auto row = [&](int r) { return Vector4(vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)); };
        Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        auto add = [](Vector4 a, Vector4 b, float s) { return Vector4(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s); };
        planes = {add(r3, r0, 1), add(r3, r0, -1), add(r3, r1, 1), add(r3, r1, -1), add(r3, r2, 1), add(r3, r2, -1)};
    }
    bool Touches(const Aabb& b) const {
        for (const Vector4& p : planes) {
            // The corner of the box that lies farthest along the plane's normal. If even that one
            // is outside, the whole box is. A box near an edge of the frustum can pass all six
            // tests while lying outside, which costs a needless draw but hides nothing.
            Vector3 far{p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z};
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
        }
        return true;
    }
};

// The inverse transpose of the upper 3x3, for normals under non-uniform scale; and whether the
// matrix mirrors (which flips the winding).
void NormalMatrix(const Matrix4x4& m, float out[9], bool& isMirrored) {
    float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    isMirrored = det < 0;
    // A matrix that flattens space has no inverse. The factor 0 then gives zero normals instead of
    // infinities; a uniform scale of 1e-7, with a determinant of about 1e-21, already falls under
    // this limit.
    float s = std::fabs(det) < 1e-20f ? 0.0f : 1.0f / det;
    // Inverse transpose = cofactor matrix / det; stored column-major.
    float cof[9] = {(e * i - f * h), -(d * i - f * g), (d * h - e * g),
                    -(b * i - c * h), (a * i - c * g), -(a * h - b * g),
                    (b * f - c * e), -(a * f - c * d), (a * e - b * d)};
    // cof is row-major (row r = cofactors of row r); the inverse transpose's (r, c) is cof[r][c] / det.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) out[col * 3 + r] = cof[r * 3 + col] * s;
}

// Red goes into the lowest byte, so that in little-endian memory the bytes lie in the order r, g,
// b, a that the vertex attribute reads. Values outside 0 to 1 are clamped: (1, 0.5, 0, 1) becomes
// 0xFF0080FF, as 0.5 * 255 = 127.5 rounds to 128.
uint32_t PackColor(Color c) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
}

// Compares what a renderer without a shared material has baked into the merged vertices or the
// batch key. A new material field that affects the look has to be added here too, or a change to
// it would leave a merged renderer drawn with the old look.
bool SameMaterial(const MaterialData& a, const MaterialData& b) {
    return a.color == b.color && a.mainTexture == b.mainTexture && a.pattern == b.pattern && a.patternColor == b.patternColor &&
           a.tiling == b.tiling && a.isWorldTiling == b.isWorldTiling && a.isUnlit == b.isUnlit;
}

// Carries no colours. Attributes 3 and 4 stay disabled in these vertex arrays, and DrawCamera
// supplies a constant white for them.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

// Position and normal are already in world space. The two colours are packed bytes, which keeps
// the merged buffers small; without a shared material they let renderers of different colours
// share one batch.
struct BatchVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint32_t color;
    uint32_t patternColor;
};

// Shared by particles, line ribbons and debug lines. Initialise describes this layout to OpenGL
// through offsetof, so a changed field type needs a matching attribute pointer there.
struct EffectVertex {
    float position[3];
    float uv[2];
    float color[4];
};

// The position is in screen pixels from the bottom left; kUiVertex does the conversion to clip
// space.
struct UiVertex {
    float position[2];
    float uv[2];
    float color[4];
};

// The second texture coordinate is called vv because v is already the vertex.
void SetEffectVertex(EffectVertex& v, Vector3 p, float u, float vv, Color c) {
    v.position[0] = p.x; v.position[1] = p.y; v.position[2] = p.z;
    v.uv[0] = u; v.uv[1] = vv;
    v.color[0] = c.r; v.color[1] = c.g; v.color[2] = c.b; v.color[3] = c.a;
}

// The cache is keyed by the mesh's address, which can be reused after a mesh is destroyed. The
// anchor tells whether the mesh that was uploaded is still the one living there.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // The mesh version that was last uploaded; Upload fills the buffers again when the mesh
    // reports another.
    uint64_t version = 0;
    std::shared_ptr<ObjectAnchor> anchor;  // empty for the built-in shapes
    bool isBad = false;                    // logged once, then skipped
};

// What a static renderer looked like when it was merged; any difference sends it to the dynamic path.
struct StaticEntry {
    // Lets UpdateStatics notice a destroyed renderer whose address has been taken by a new one.
    std::shared_ptr<ObjectAnchor> anchor;
    uint64_t transformVersion = 0;
    // A copy of the values, compared when there is no shared material. With one, its values are
    // read at draw time and need no comparison apart from the alpha.
    MaterialData material;
    const Material* shared = nullptr;
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    int layer = 0;
    // Set once and not taken back while the entry lives, so a renderer that keeps changing causes
    // one rebuild instead of one per change.
    bool isDemoted = false;
    // Its triangles are in the current batches. CollectMoving skips such a renderer, which would
    // otherwise be drawn twice.
    bool isMerged = false;
    // Equal to Impl::frame after the renderer was met in this frame's walk; an older number marks
    // an entry whose renderer is gone or no longer static.
    uint64_t seenFrame = 0;
};

// Static renderers with equal keys are merged into one buffer. With a shared material, the look
// fields below it keep their defaults, because the material is applied at draw time and its
// pointer alone tells the looks apart.
struct BatchKey {
    int layer = 0;
    int cellX = 0, cellZ = 0;
    const Material* shared = nullptr;
    TexturePattern pattern = TexturePattern::None;
    std::string texture;
    float tilingX = 1, tilingY = 1;
    bool isWorldTiling = false;
    bool isUnlit = false;
    // Both the sorting and the equality that std::map derives from it rest on this list. A field
    // left out would merge renderers that differ in it. The tuple holds references, so it must not
    // outlive the key.
    auto Tie() const { return std::tie(layer, cellX, cellZ, shared, pattern, texture, tilingX, tilingY, isWorldTiling, isUnlit); }
    bool operator<(const BatchKey& o) const { return Tie() < o.Tie(); }
};

// Owns its OpenGL names without a destructor: copies share them, and DeleteBatches is what frees
// them.
struct Batch {
    BatchKey key;
    // Looked up again at each draw, so changes to the material show without a rebuild, and a batch
    // whose material is gone is skipped.
    Ref<Material> shared;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Aabb bounds;
};

// The side, in world units, of the square cells in x and z that split the merged geometry. Smaller
// cells cull and sort more finely but cost more draw calls.
constexpr float kCellSize = 128.0f;

// One entry of the mesh shader's Instances block, laid out as std140 lays it out.
struct InstanceData {
    // In column order, as a GLSL mat4 is stored by default.
    float model[16];
    float color[4];
};
// 16 + 4 floats of 4 bytes are 80, a multiple of 16, so std140 adds no padding between array
// entries. A field added on one side only would shift every instance after the first.
static_assert(sizeof(InstanceData) == 80, "the layout of the shader's Instance");

void CopyColor(float out[4], Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

InstanceData MakeInstance(const Matrix4x4& model, Color color) {
    InstanceData d{};
    std::copy(std::begin(model.m), std::end(model.m), d.model);
    CopyColor(d.color, color);
    return d;
}

// A mirroring matrix turns clockwise triangles anticlockwise.
bool IsMirrored(const Matrix4x4& m) {
    // The dot and cross product of the three columns is the determinant of the upper 3x3. A scale
    // of (-1, 1, 1) gives -1 and counts as mirrored; (-1, -1, 1) gives 1 and does not.
    Vector3 c0{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, c1{m.at(0, 1), m.at(1, 1), m.at(2, 1)}, c2{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
    return Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0;
}

// What renderers must share to be drawn by one call: the mesh and every part of the look that is a
// uniform or a texture. Colours travel with each instance, so they never split a group; pattern
// colours do, but only renderers with a pattern have one.
struct DrawKey {
    // Points into Impl::meshes, whose elements keep their address when the map grows. Render
    // erases dead meshes before any camera collects, so the pointer holds for the whole camera.
    const GpuMesh* mesh = nullptr;
    // The resolved texture, not its name: two materials whose images are both missing share the
    // white texture and can still be drawn together.
    GLuint texture = 0;
    TexturePattern pattern = TexturePattern::None;
    Color patternColor = Color::white();
    float tilingX = 1, tilingY = 1;
    bool isWorldTiling = false;
    bool isUnlit = false;
    bool isMirrored = false;  // its triangles wind the other way round on screen
    // Colours go in by component, since the key needs an order for sorting as well as equality. A
    // uniform that ApplyLook sets from the key has to be listed, or a run would draw some of its
    // instances with another's look.
    auto Tie() const {
        return std::tie(mesh, texture, pattern, patternColor.r, patternColor.g, patternColor.b, patternColor.a, tilingX, tilingY, isWorldTiling,
                        isUnlit, isMirrored);
    }
    bool operator==(const DrawKey& o) const { return Tie() == o.Tie(); }
    bool operator<(const DrawKey& o) const { return Tie() < o.Tie(); }
};

struct DynamicItem {
    DrawKey key;
    float distance;  // squared, from the camera to the centre of the renderer's box
    InstanceData instance;
};

// Entries [first, first + count) of the camera's instance buffer, drawn with one call.
struct DrawRun {
    DrawKey key;
    // Counted in entries, not bytes, and a multiple of instanceAlignment so that the range can be
    // bound there.
    size_t first;
    GLsizei count;
    float distance;  // of the nearest instance (opaque) or of the first drawn (see-through)
};

// The uniform block binding of the mesh shader's Instances.
constexpr GLuint kInstancesBinding = 0;

// Lets texture lookups by a name's view avoid building a string every frame.
struct NameHash {
    using is_transparent = void;
    // A std::string and a view of the same characters hash alike, so entries stored under strings
    // are found by view. The lookup also needs the transparent std::equal_to<> that the maps name.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A camera's picture: drawn into, then shown by name like any texture.
struct RenderTarget {
    // The colour texture is also listed in Impl::textures under the picture's name, which is how
    // materials and sprites find it.
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

// Neighbouring UI items that need the same state, drawn by one call. first and count are in
// vertices of the shared UI buffer.
struct UiBatch {
    GLuint texture;
    bool isText;
    bool hasClip;
    Rect clip;
    GLint first;
    GLsizei count;
    UIDrawItem::StencilOp stencilOp;
    StencilComparison stencilComparison;
    uint8_t stencilRef;
    bool isColorWritten;

    // Raising and lowering a mask needs the stencil whatever the comparison says; ordinary content
    // needs it only when it compares.
    bool UsesStencil() const { return stencilOp != UIDrawItem::StencilOp::Test || stencilComparison != StencilComparison::Disabled; }
};

// Disabled falls in with Always. DrawUiList switches the stencil test off for plain content with
// that value, so it does not reach this function from there.
GLenum GlComparison(StencilComparison c) {
    switch (c) {
        case StencilComparison::Never: return GL_NEVER;
        case StencilComparison::Less: return GL_LESS;
        case StencilComparison::Equal: return GL_EQUAL;
        case StencilComparison::LessEqual: return GL_LEQUAL;
        case StencilComparison::Greater: return GL_GREATER;
        case StencilComparison::NotEqual: return GL_NOTEQUAL;
        case StencilComparison::GreaterEqual: return GL_GEQUAL;
        case StencilComparison::Disabled:
        case StencilComparison::Always: break;
    }
    return GL_ALWAYS;
}

// The picture in the default framebuffer, saved as an opaque PNG.
bool WriteFramePng(const std::string& path, std::string& error) {
    // Reads the back buffer of the bound framebuffer, so it has to run while the default
    // framebuffer is bound and before the window shows the frame. Render calls it through
    // ScreenCapture between the cameras and the UI.
    const int w = Screen::width(), h = Screen::height();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadBuffer(GL_BACK);
    // Rows are packed without gaps, matching the w * 4 bytes per row that the PNG writer is told.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Blending and clearing leave arbitrary alpha in the frame. Index 3 is the first pixel's alpha
    // and every fourth byte after it is the next one's.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    // OpenGL's rows go up from the bottom; a PNG's go down from the top.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

// Holds the OpenGL names, the caches and the scratch lists that the steps of a frame pass on to
// each other. Its destructor calls OpenGL, so the context has to be current then as well.
struct GlRenderer::Impl {
    std::string assetsRoot;
    GLuint meshProgram = 0, effectProgram = 0, skyProgram = 0, uiProgram = 0;
    // The sky makes its corners from gl_VertexID and has no attributes, but the core profile still
    // refuses to draw without a bound vertex array.
    GLuint emptyVao = 0;
    // One buffer for all particles, ribbons and debug lines. It is filled again before each of
    // their draws, so nothing in it lasts from one draw to the next.
    GLuint effectVao = 0, effectVbo = 0;
    GLuint uiVao = 0, uiVbo = 0;
    // The cameras' instances go to these in turn, so a buffer is written again only frames after a
    // draw read it (rewriting one still being read makes a driver wait or copy) without asking the
    // driver for a fresh store for every camera.
    struct InstanceBuffer {
        // The name stays the same for the renderer's life; what grows is the store behind it.
        GLuint name = 0;
        // The size of the allocated store, not of the data last written. MakeRuns compares it with
        // what the camera needs.
        size_t bytes = 0;
    };
    std::array<InstanceBuffer, 4> instanceBuffers{};
    size_t instanceBufferTurn = 0;
    GLuint instanceBuffer = 0;  // the one this camera's draws read
    GLuint identityBuffer = 0;
    // Entries of the Instances block; one draw takes at most this many. A draw's entries start at a
    // multiple of instanceAlignment entries, as the driver's offset alignment asks.
    GLsizei maxInstances = 0;
    // In entries, not bytes. AddRuns rounds each run's start up to a multiple of it.
    size_t instanceAlignment = 1;
    GLuint whiteTexture = 0, fontTexture = 0;
    // Holds loaded images, the baked sprites and the cameras' pictures alike, so all of them are
    // reached through the same names.
    std::unordered_map<std::string, GLuint, NameHash, std::equal_to<>> textures;  // by the name materials and sprites give
    // Names that could not be loaded, remembered so that the disk is searched and the warning
    // logged once instead of every frame.
    std::unordered_set<std::string, NameHash, std::equal_to<>> missingTextures;
    std::unordered_map<std::string, RenderTarget, NameHash, std::equal_to<>> targets;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    // Keyed by address. An entry's anchor must be checked before the pointer is followed, as the
    // renderer may have been destroyed.
    std::unordered_map<const MeshRenderer*, StaticEntry> statics;
    std::vector<Batch> batches;
    bool isDebugViewOn = false;
    bool isInstancingOn = true;
    // Not owned: the caller keeps the list alive for as long as it is set here.
    const UIDrawList* overlay = nullptr;
    bool isGlErrorLogged = false;
    Stats stats;
    // Advanced by UpdateStatics once per Render. It stamps the static entries and times the sweep
    // of dead meshes.
    uint64_t frame = 0;

    // Per-frame scratch, kept to avoid allocating every frame.
    std::vector<Camera*> cameras, screenCameras;
    std::vector<DynamicItem> opaque, transparent;
    // Indices into opaque or transparent. Sorting these moves four bytes at a time instead of
    // whole items with their matrices.
    std::vector<uint32_t> drawOrder;
    // What is uploaded for one camera, including the unused filler entries that bring a run's
    // start into alignment.
    std::vector<InstanceData> instances;
    std::vector<DrawRun> runs;
    std::vector<EffectVertex> effectVertices;
    std::vector<DebugLine> debugLines;
    std::vector<Vector3> physicsPoints;
    std::vector<Color> physicsColors;
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiBatches;
    std::vector<UIVertex> radial;
    std::vector<const ParticleSystem*> particleOrder;
    std::vector<std::pair<const Batch*, float>> batchOrder;

    // Uniform locations.
    struct {
        // Initialise fills these by position, so the order here and the order of the names there
        // must stay the same.
        GLint viewProjection, tiling, worldTiling, tint, patternTint, pattern, hasTexture, texture,
            unlit, lightDirection, lightColor, ambient, cameraPosition, fogMode, fogParams, fogColor;
    } mu{};
    // OpenGL ignores a uniform set at location -1, so one that the driver has optimised away needs
    // no special handling.
    GLint effectViewProjection = -1, effectRound = -1;
    GLint skyInverse = -1, skyCamera = -1, skyTop = -1, skyHorizon = -1;
    GLint uiScreen = -1, uiTexture = -1, uiIsText = -1, uiIsStencilShape = -1;

    ~Impl();
    bool Initialise(std::string& error);
    GLuint MakeTexture(int w, int h, const uint8_t* rgba, bool isMipmapped);
    GLuint Texture(std::string_view name);
    const GpuMesh* Upload(const Mesh& mesh);
    void UpdateStatics();
    void RebuildBatches();
    void DeleteBatches();
    void ApplyLook(Color tint, Color patternTint, TexturePattern pattern, std::string_view texture, Vector2 tiling, bool isWorldTiling,
                   bool isUnlit);
    void ApplyMaterial(const MaterialData& m) {
        ApplyLook(m.color, m.patternColor, m.pattern, m.mainTexture, m.tiling, m.isWorldTiling, m.isUnlit);
    }
    void ApplyLook(const DrawKey& key);
    void CollectMoving(uint32_t mask, const Frustum& frustum, Vector3 eye);
    size_t MakeRuns();
    void AddRuns(const std::vector<DynamicItem>& items, bool canShare);
    void DrawRuns(size_t begin, size_t end);
    bool BindTarget(const Camera& camera);
    void DrawCamera(Camera& camera, bool isDebugCamera);
    void DrawEffects(const Camera& camera, const Matrix4x4& viewProjection);
    void DrawDebugLines(const Matrix4x4& viewProjection);
    void DrawUi();
    void DrawUiList(const UIDrawList& list);
    void Render();
};

// The delete calls for buffers, arrays and textures ignore the name 0, so this also works after an
// Initialise that stopped part-way.
GlRenderer::Impl::~Impl() {
    DeleteBatches();
    for (auto& [m, g] : meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [n, t] : targets) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteRenderbuffers(1, &t.depth);
        // The picture's texture is listed under this name too. Taking it out here leaves a single
        // owner, and the loop below does not delete it a second time.
        textures.erase(n);
        glDeleteTextures(1, &t.color);
    }
    for (auto& [n, t] : textures) glDeleteTextures(1, &t);
    GLuint own[] = {whiteTexture, fontTexture};
    glDeleteTextures(2, own);
    GLuint arrays[] = {emptyVao, effectVao, uiVao};
    glDeleteVertexArrays(3, arrays);
    GLuint buffers[] = {effectVbo, uiVbo, identityBuffer};
    glDeleteBuffers(3, buffers);
    for (InstanceBuffer& b : instanceBuffers) glDeleteBuffers(1, &b.name);
    for (GLuint p : {meshProgram, effectProgram, skyProgram, uiProgram})
        if (p) glDeleteProgram(p);
}

// Expects tightly packed RGBA rows, the first being v = 0. The texture is left bound, which lets
// Initialise change the font's wrapping right after the call. Repeating is the default because
// materials tile their images.
GLuint GlRenderer::Impl::MakeTexture(int w, int h, const uint8_t* rgba, bool isMipmapped) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, isMipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The smaller levels are computed from the one just uploaded, so this has to come last.
    // Without them the mipmapped filter would leave the texture incomplete and sampling it would
    // not give the image.
    if (isMipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// Reads the driver's limits, builds the programs, then makes the buffers and built-in textures.
// The limits come first because the mesh shader's array size is written into its source. Returns
// false with error filled in when a program fails; a missing font is only a warning.
bool GlRenderer::Impl::Initialise(std::string& error) {
    // OpenGL 3.3 promises blocks of 16 KB (204 entries); past 64 KB (819) a bigger one saves few draws.
    GLint blockBytes = 0, alignment = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockBytes);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    maxInstances = static_cast<GLsizei>(std::clamp<GLint>(blockBytes, 16384, 65536) / static_cast<GLint>(sizeof(InstanceData)));
    const auto alignBytes = static_cast<size_t>(std::max(alignment, 1));
    // The smallest number of 80-byte entries that ends on an alignment boundary. With 256 bytes,
    // gcd(256, 80) is 16, so 256 / 16 = 16 entries, or 1280 bytes, which is 5 * 256. With 16 bytes
    // every entry is aligned and the result is 1.
    instanceAlignment = alignBytes / std::gcd(alignBytes, sizeof(InstanceData));
    // The version has to be the first line of a shader, so the definition goes between it and the
    // body. The number must be maxInstances itself, as runs are cut to it and every bind covers a
    // block of that size.
    std::string vertex = "#version 330 core\n#define SB_MAX_INSTANCES " + std::to_string(maxInstances) + "\n" + kMeshVertex;
    meshProgram = Link(vertex.c_str(), kMeshFragment, error);
    if (!meshProgram) return false;
    // Ties the shader's block to a binding point once; afterwards draws change just the buffer
    // range bound to that point.
    glUniformBlockBinding(meshProgram, glGetUniformBlockIndex(meshProgram, "Instances"), kInstancesBinding);
    effectProgram = Link(kEffectVertex, kEffectFragment, error);
    if (!effectProgram) return false;
    skyProgram = Link(kSkyVertex, kSkyFragment, error);
    if (!skyProgram) return false;
    uiProgram = Link(kUiVertex, kUiFragment, error);
    if (!uiProgram) return false;

    auto u = [&](const char* n) { return glGetUniformLocation(meshProgram, n); };
    // Assigned by position to the fields of mu; a name inserted here without its field in the same
    // place would shift all that follow.
    mu = {u("uViewProjection"), u("uTiling"), u("uWorldTiling"), u("uTint"), u("uPatternTint"),
          u("uPattern"), u("uHasTexture"), u("uTexture"), u("uUnlit"), u("uLightDirection"), u("uLightColor"), u("uAmbient"),
          u("uCameraPosition"), u("uFogMode"), u("uFogParams"), u("uFogColor")};
    effectViewProjection = glGetUniformLocation(effectProgram, "uViewProjection");
    effectRound = glGetUniformLocation(effectProgram, "uRound");
    skyInverse = glGetUniformLocation(skyProgram, "uInverseViewProjection");
    skyCamera = glGetUniformLocation(skyProgram, "uCameraPosition");
    skyTop = glGetUniformLocation(skyProgram, "uSkyColor");
    skyHorizon = glGetUniformLocation(skyProgram, "uHorizonColor");
    uiScreen = glGetUniformLocation(uiProgram, "uScreenSize");
    uiTexture = glGetUniformLocation(uiProgram, "uTexture");
    uiIsText = glGetUniformLocation(uiProgram, "uIsText");
    uiIsStencilShape = glGetUniformLocation(uiProgram, "uIsStencilShape");

    glGenVertexArrays(1, &emptyVao);
    for (InstanceBuffer& b : instanceBuffers) glGenBuffers(1, &b.name);
    // The merged buffers' one entry; the block is bound whole, so the buffer is its full size.
    std::vector<InstanceData> identity(static_cast<size_t>(maxInstances));
    // The rest of the entries stay zero. A draw without instancing has gl_InstanceID 0, so the
    // merged batches read this one alone.
    identity[0] = MakeInstance(Matrix4x4(), Color::white());
    glGenBuffers(1, &identityBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, identityBuffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(identity.size() * sizeof(InstanceData)), identity.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    glGenVertexArrays(1, &effectVao);
    glGenBuffers(1, &effectVbo);
    // The vertex array remembers which buffer each attribute reads, as bound at this moment. It
    // does not remember GL_ARRAY_BUFFER itself, so code that refills the buffer binds that again.
    glBindVertexArray(effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, color)));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    // Same scheme as for the effects; the attribute numbers are the locations that kUiVertex
    // declares.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    // Doubles as the sign for no texture: Texture returns it for empty or missing names, and the
    // ApplyLook methods compare with it to switch sampling off.
    whiteTexture = MakeTexture(1, 1, white, false);

    // Built-in sprites, drawn at 64 px with a one-pixel soft edge.
    const int n = 64;
    // One scratch picture, overwritten by each bake; MakeTexture has copied it to the driver
    // before the next begins.
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
    // Turns a coverage function over the square from -1 to 1 into a white sprite with that
    // coverage as alpha. It is stored under its name before any lookup, so Texture finds it
    // without going to the disk.
    auto bake = [&](const char* name, auto coverage) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Samples at pixel centres: column 0 lies at 0.5 / 64 * 2 - 1 = -0.984 and column
                // 63 at 0.984, which keeps the shapes symmetric.
                float fx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, fy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                uint8_t a = static_cast<uint8_t>(std::lround(Mathf::Clamp01(coverage(fx, fy)) * 255));
                uint8_t* p = &px[static_cast<size_t>((y * n + x) * 4)];
                // White everywhere, also where alpha is 0, so filtering at the rim brings in no
                // dark fringe and the item's colour tints the shape.
                p[0] = p[1] = p[2] = 255;
                p[3] = a;
            }
        textures[name] = MakeTexture(n, n, px.data(), true);
    };
    // One pixel in the sprite's units: 2 / 64 = 0.03125. Dividing a distance by it gives pixels,
    // so each shape's coverage goes from 0 to 1 over one pixel.
    const float edge = 2.0f / n;
    // Exactly on the rim the coverage is 0.5. Half a pixel inside, at radius 0.984375, it is 0.5 +
    // 0.5 = 1, and half a pixel outside it is 0.
    bake("circle", [&](float x, float y) { return (1.0f - std::sqrt(x * x + y * y)) / edge + 0.5f; });
    bake("ring", [&](float x, float y) {
        float d = std::sqrt(x * x + y * y);
        // The smaller of two coverages, inside the outer circle and outside the inner one of
        // radius 0.72, leaves the band between them.
        return std::min((1.0f - d) / edge + 0.5f, (d - 0.72f) / edge + 0.5f);
    });
    // The rim of a round button, drawn over its fill so the button's edge shows on any background.
    bake("outline", [&](float x, float y) {
        float d = std::sqrt(x * x + y * y);
        return std::min((1.0f - d) / edge + 0.5f, (d - 0.9f) / edge + 0.5f);
    });
    bake("rounded", [&](float x, float y) {
        const float r = 0.35f;
        // The distance beyond a core square that reaches 0.65 each way. Along a straight side one
        // of the two is 0 and the rim lies at 0.65 + 0.35 = 1; at a corner both count, which
        // rounds it with radius 0.35.
        float qx = std::max(std::fabs(x) - (1 - r), 0.0f), qy = std::max(std::fabs(y) - (1 - r), 0.0f);
        return (r - std::sqrt(qx * qx + qy * qy)) / edge + 0.5f;
    });

    const FontAtlas& atlas = Font::Get().atlas();
    if (Font::Get().isLoaded() && atlas.width > 0) {
        std::vector<uint8_t> rgba(static_cast<size_t>(atlas.width * atlas.height * 4));
        for (size_t i = 0; i < atlas.alpha.size(); ++i) {
            // Coverage goes into red because kUiFragment reads t.r for text.
            rgba[i * 4] = atlas.alpha[i];
            rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = 255;
        }
        fontTexture = MakeTexture(atlas.width, atlas.height, rgba.data(), true);
        // MakeTexture set repeating and left the texture bound. Repeating would let filtering at
        // the atlas's border mix in texels from the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        // fontTexture stays 0, by which DrawUiList knows to leave texts out. The rest of the
        // renderer works without a font.
        Log::Warning("no UI font (" + Font::Get().error() + "); texts are not drawn");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Finds the texture for a name, loading it on first use. An empty name, and one that cannot be
// loaded, give the white texture, so callers need no failure path. A load changes the bound
// texture, so a caller binds the result itself.
GLuint GlRenderer::Impl::Texture(std::string_view nameView) {
    if (nameView.empty()) return whiteTexture;
    auto it = textures.find(nameView);
    if (it != textures.end()) return it->second;
    if (missingTextures.find(nameView) != missingTextures.end()) return whiteTexture;
    std::string name(nameView);
    // A name with an extension is a path from the assets folder; a bare one is a sprite. So "coin"
    // is looked for as sprites/coin.png, while "walls/brick.jpg" is taken as it stands.
    std::string rel = std::filesystem::path(name).has_extension() ? name : "sprites/" + name + ".png";
    std::filesystem::path root = std::filesystem::weakly_canonical(assetsRoot);
    // Resolves dots and symbolic links on both sides, so the comparison below sees where the file
    // really is rather than how its name was written.
    std::filesystem::path full = std::filesystem::weakly_canonical(root / rel);
    // Only files inside the assets folder: a name is data, not a path to anywhere on the disk.
    auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    // The root is a prefix of the file's path when the comparison ran to the root's end. It goes
    // by whole path components, so a neighbouring folder whose name merely begins like the root's
    // does not match.
    if (rootEnd == root.end()) {
        stbi_set_flip_vertically_on_load(1);  // v = 0 is the bottom row, as the uv conventions say
        // Asks for four channels whatever the file holds, since MakeTexture uploads RGBA.
        pixels = stbi_load(full.string().c_str(), &w, &h, &channels, 4);
    }
    // Reached by names that lead outside the folder as well as by files that are absent or cannot
    // be decoded; for drawing they are the same.
    if (!pixels) {
        Log::Warning("texture \"" + name + "\" not found as " + rel + " in " + assetsRoot + "; drawn plain");
        missingTextures.insert(name);
        return whiteTexture;
    }
    GLuint t = MakeTexture(w, h, pixels, true);
    stbi_image_free(pixels);
    textures.emplace(name, t);
    return t;
}

// Makes sure the mesh's current version is on the graphics card and returns its buffers, or null
// when the mesh cannot be drawn. CollectMoving calls it for renderers that passed culling, so a
// mesh that stays out of view is not uploaded.
const GpuMesh* GlRenderer::Impl::Upload(const Mesh& mesh) {
    GpuMesh& g = meshes[&mesh];
    if (g.anchor && g.anchor->object != &mesh) {
        // A new mesh where a destroyed one was: start over.
        g.version = 0;
        g.isBad = false;
    }
    if (g.isBad) return nullptr;
    // The usual way out: nothing has changed since the last upload.
    if (g.vao && g.version == mesh.version()) return &g;
    std::string problem = mesh.Problem();
    if (!problem.empty() || mesh.vertices.empty()) {
        Log::Error("mesh " + mesh.assetPath + " is not drawn: " + (problem.empty() ? "it has no vertices" : problem));
        g.isBad = true;
        return nullptr;
    }
    // The array and buffers are made once; a later version of the mesh refills the same names, and
    // the attribute pointers stay as they are.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // Unlike the vertex buffer's, this binding is part of the vertex array, so it has to be
        // made while that array is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    }
    // Mesh files get their normals at load; a mesh built at run time may come without.
    Mesh computed;
    const std::vector<Vector3>* normals = &mesh.normals;
    if (mesh.normals.size() != mesh.vertices.size()) {
        // The mesh is const here, so the normals are computed on a copy and the original is left
        // as it is.
        computed.vertices = mesh.vertices;
        computed.triangles = mesh.triangles;
        computed.RecalculateNormals();
        normals = &computed.normals;
    }
    std::vector<MeshVertex> v(mesh.vertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3 p = mesh.vertices[i], n = (*normals)[i];
        // A mesh without texture coordinates gets (0, 0) everywhere, which samples one point of an
        // image.
        Vector2 t = mesh.uv.empty() ? Vector2{} : mesh.uv[i];
        v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.x, t.y}};
    }
    // Binding the array brings its index buffer back with it; the GL_ELEMENT_ARRAY_BUFFER upload
    // below writes to that one.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(int)), mesh.triangles.data(), GL_STATIC_DRAW);
    // Unbound so that a later index buffer binding cannot end up in this mesh's array.
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(mesh.triangles.size());
    g.version = mesh.version();
    // The sweep in Render deletes entries whose anchor has lost its object. Built-in shapes get no
    // anchor, so the sweep passes over them.
    if (mesh.assetPath != "(built-in)") g.anchor = mesh.Anchor();
    return &g;
}

// A Batch does not free its names itself, so they are deleted before the list is emptied.
void GlRenderer::Impl::DeleteBatches() {
    for (Batch& b : batches) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
    }
    batches.clear();
}

// Finds static renderers that are new, gone or changed. New or gone ones rebuild the merged
// buffers; a changed one leaves them for good (one rebuild) and is drawn on its own.
void GlRenderer::Impl::UpdateStatics() {
    // A new number for this walk; entries still carrying an older one afterwards were not met.
    ++frame;
    bool isDirty = false;
    // Counts the static renderers met. Each has exactly one entry, so a map larger than this count
    // holds entries of renderers that are gone or no longer static.
    size_t seen = 0;
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isStatic) continue;
        auto it = statics.find(r);
        // The address matches but the object does not. The old entry goes first, and the new
        // renderer is then recorded like any other, which also asks for the rebuild that removes
        // the old triangles.
        if (it != statics.end() && it->second.anchor->object != r) {
            statics.erase(it);  // a new renderer where a destroyed one was
            it = statics.end();
        }
        const MaterialData& m = r->material();
        const Mesh& mesh = r->resolvedMesh();
        if (it == statics.end()) {
            StaticEntry e;
            e.anchor = r->Anchor();
            e.transformVersion = r->transform().version();
            e.material = m;
            e.shared = r->sharedMaterial.Get();
            e.mesh = &mesh;
            e.meshVersion = mesh.version();
            e.layer = r->gameObject()->layer;
            // See-through surfaces need sorting, so they are never merged.
            e.isDemoted = m.color.a < 1.0f;
            e.seenFrame = frame;
            statics.emplace(r, std::move(e));
            isDirty = true;
            ++seen;
            continue;
        }
        StaticEntry& e = it->second;
        // Stamped before the test for demoted entries below, since those too must survive the
        // clean-up.
        e.seenFrame = frame;
        ++seen;
        if (e.isDemoted) continue;
        // A renderer's own material is compared by value because its colours are baked in. For a
        // shared one the pointer and the alpha are enough: its other values are read at draw time,
        // but merged batches are drawn without blending and cannot show see-through ones.
        bool isChanged = e.transformVersion != r->transform().version() || e.shared != r->sharedMaterial.Get() || e.mesh != &mesh ||
                         e.meshVersion != mesh.version() || e.layer != r->gameObject()->layer ||
                         (!e.shared && !SameMaterial(e.material, m)) || (e.shared && e.shared->color.a < 1.0f);
        if (isChanged) {
            e.isDemoted = true;
            // An entry that was not merged, for instance because its mesh had no vertices, has
            // nothing in the buffers and needs no rebuild.
            isDirty |= e.isMerged;
        }
    }
    if (seen != statics.size()) {
        for (auto it = statics.begin(); it != statics.end();) {
            if (it->second.seenFrame != frame) {
                // The buffers still hold this renderer's triangles and would go on showing them.
                isDirty |= it->second.isMerged;
                it = statics.erase(it);
            } else {
                ++it;
            }
        }
    }
    // One rebuild covers all the changes found in this walk, however many there are.
    if (isDirty) RebuildBatches();
}

// Starts again from nothing: first it gathers the vertices of every mergeable renderer by key,
// then it makes one set of buffers per key. The cost grows with all static geometry, not with what
// changed, which is why UpdateStatics takes changing renderers out for good.
void GlRenderer::Impl::RebuildBatches() {
    DeleteBatches();
    ++stats.staticRebuilds;
    struct Building {
        Ref<Material> shared;
        std::vector<BatchVertex> vertices;
        std::vector<uint32_t> indices;
        Aabb bounds;
    };
    std::map<BatchKey, Building> building;
    for (auto& [r, e] : statics) {
        // Cleared first, so that a renderer skipped by one of the tests below is drawn by
        // CollectMoving instead.
        e.isMerged = false;
        if (e.isDemoted || e.anchor->object != r) continue;
        const MaterialData& m = r->material();
        // UpdateStatics has matched this pointer with the renderer's mesh in the walk just before,
        // as entries that differed are demoted.
        const Mesh& mesh = *e.mesh;
        if (!mesh.Problem().empty() || mesh.vertices.empty()) continue;
        Matrix4x4 model = LocalToWorldMatrix(r->transform());
        float nm[9];
        bool isMirrored = false;
        NormalMatrix(model, nm, isMirrored);
        // The centre alone decides the cell. A long mesh goes whole into one cell, and the batch's
        // bounds grow past the cell to cover it.
        Vector3 centre = model.MultiplyPoint3x4((mesh.boundsMin() + mesh.boundsMax()) * 0.5f);
        BatchKey key;
        key.layer = e.layer;
        // Floor rather than a plain cast, which would round towards zero and make the cells at the
        // origin twice as wide: x = 300 gives 300 / 128 = 2.34, cell 2, and x = -5 gives cell -1,
        // not 0.
        key.cellX = static_cast<int>(std::floor(centre.x / kCellSize));
        key.cellZ = static_cast<int>(std::floor(centre.z / kCellSize));
        key.shared = e.shared;
        if (!e.shared) {
            key.pattern = m.pattern;
            key.texture = m.mainTexture;
            key.tilingX = m.tiling.x;
            key.tilingY = m.tiling.y;
            key.isWorldTiling = m.isWorldTiling;
            key.isUnlit = m.isUnlit;
        }
        Building& b = building[key];
        b.shared = r->sharedMaterial;
        // White for a shared material, whose colours arrive as tints when the batch is drawn.
        // Baking them in as well would multiply them twice.
        uint32_t color = e.shared ? 0xFFFFFFFFu : PackColor(m.color);
        uint32_t pattern = e.shared ? 0xFFFFFFFFu : PackColor(m.patternColor);
        // Where this mesh's vertices begin in the merged list. After a first mesh of 24 vertices,
        // index 0 of the next becomes 24.
        auto base = static_cast<uint32_t>(b.vertices.size());
        bool hasNormals = mesh.normals.size() == mesh.vertices.size();
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            Vector3 p = model.MultiplyPoint3x4(mesh.vertices[i]);
            Vector3 n = hasNormals ? mesh.normals[i] : Vector3::up();
            // The matrix is stored by columns, so its first row is at 0, 3 and 6. Normalising
            // removes the lengths that scaling leaves.
            Vector3 wn = Vector3{nm[0] * n.x + nm[3] * n.y + nm[6] * n.z, nm[1] * n.x + nm[4] * n.y + nm[7] * n.z,
                                 nm[2] * n.x + nm[5] * n.y + nm[8] * n.z}
                             .Normalized();
            Vector2 t = mesh.uv.empty() ? Vector2{} : mesh.uv[i];
            b.vertices.push_back({{p.x, p.y, p.z}, {wn.x, wn.y, wn.z}, {t.x, t.y}, color, pattern});
            b.bounds.Add(p);
        }
        // Goes in whole triangles; one or two indices left over at the end are dropped, and an
        // empty list is not entered.
        for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
            auto t0 = static_cast<uint32_t>(mesh.triangles[i]), t1 = static_cast<uint32_t>(mesh.triangles[i + 1]),
                 t2 = static_cast<uint32_t>(mesh.triangles[i + 2]);
            // A mirroring scale turns clockwise triangles anticlockwise; swap two corners back.
            if (isMirrored) std::swap(t1, t2);
            b.indices.insert(b.indices.end(), {base + t0, base + t1, base + t2});
        }
        e.isMerged = true;
    }
    for (auto& [key, b] : building) {
        // Vertices without any triangle would make a batch that draws nothing.
        if (b.indices.empty()) continue;
        Batch batch;
        batch.key = key;
        batch.shared = b.shared;
        batch.bounds = b.bounds;
        batch.indexCount = static_cast<GLsizei>(b.indices.size());
        glGenVertexArrays(1, &batch.vao);
        glGenBuffers(1, &batch.vbo);
        glGenBuffers(1, &batch.ibo);
        glBindVertexArray(batch.vao);
        glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(BatchVertex)), b.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.indices.size() * sizeof(uint32_t)), b.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, uv)));
        glEnableVertexAttribArray(3);
        // The normalising flag turns bytes back into 0 to 1, so 255 reads as 1.0 and 128 as about
        // 0.502. Without it the shader would get 0 to 255.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, color)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, patternColor)));
        glBindVertexArray(0);
        batches.push_back(std::move(batch));
    }
    stats.staticBatches = static_cast<int>(batches.size());
}

// Sets the look of a merged batch. The mesh program must be in use and texture unit 0 active, as
// DrawCamera has arranged. A colour reaches the screen as vertex colour times tint, so one of the
// two is white.
void GlRenderer::Impl::ApplyLook(Color tint, Color patternTint, TexturePattern pattern, std::string_view texture, Vector2 tiling,
                                 bool isWorldTiling, bool isUnlit) {
    glUniform4f(mu.tint, tint.r, tint.g, tint.b, tint.a);
    glUniform4f(mu.patternTint, patternTint.r, patternTint.g, patternTint.b, patternTint.a);
    glUniform1i(mu.pattern, static_cast<int>(pattern));
    glUniform2f(mu.tiling, tiling.x, tiling.y);
    glUniform1i(mu.worldTiling, isWorldTiling ? 1 : 0);
    glUniform1i(mu.unlit, isUnlit ? 1 : 0);
    GLuint t = Texture(texture);
    // Without a real image the shader skips the lookup instead of multiplying by white.
    glUniform1i(mu.hasTexture, t != whiteTexture ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, t);
}

// The colours are the instances': that tint stays white.
void GlRenderer::Impl::ApplyLook(const DrawKey& key) {
    glUniform4f(mu.tint, 1, 1, 1, 1);
    // In these draws the pattern colour comes from this uniform alone, since attribute 4 is a
    // constant white. That is why it is part of the key while the base colour is not.
    glUniform4f(mu.patternTint, key.patternColor.r, key.patternColor.g, key.patternColor.b, key.patternColor.a);
    glUniform1i(mu.pattern, static_cast<int>(key.pattern));
    glUniform2f(mu.tiling, key.tilingX, key.tilingY);
    glUniform1i(mu.worldTiling, key.isWorldTiling ? 1 : 0);
    glUniform1i(mu.unlit, key.isUnlit ? 1 : 0);
    glUniform1i(mu.hasTexture, key.texture != whiteTexture ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, key.texture);
}

// The renderers this camera shows that the merged buffers do not hold, as instances.
void GlRenderer::Impl::CollectMoving(uint32_t mask, const Frustum& frustum, Vector3 eye) {
    opaque.clear();
    transparent.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        // Bit n of the mask stands for layer n: layer 3 is shown when mask >> 3 & 1 is 1.
        if (!(mask >> r->gameObject()->layer & 1u)) continue;
        if (r->isStatic) {
            auto it = statics.find(r);
            // Demoted static renderers, and those whose mesh could not be merged, go on and are
            // drawn like moving ones.
            if (it != statics.end() && it->second.isMerged) continue;
        }
        const Mesh& mesh = r->resolvedMesh();
        Matrix4x4 model = LocalToWorldMatrix(r->transform());
        Aabb box = TransformBox(model, mesh.boundsMin(), mesh.boundsMax());
        // Culling comes before the upload and the texture lookup, so a renderer out of view loads
        // nothing.
        if (!frustum.Touches(box)) continue;
        const GpuMesh* g = Upload(mesh);
        if (!g) continue;
        const MaterialData& m = r->material();
        Vector3 c = (box.min + box.max) * 0.5f;
        Color patternColor = m.pattern == TexturePattern::None ? Color::white() : m.patternColor;
        // Looking the texture up may load it in the middle of a frame. That changes the bound
        // texture, which does no harm because DrawRuns binds each run's own.
        DynamicItem item{{g, Texture(m.mainTexture), m.pattern, patternColor, m.tiling.x, m.tiling.y, m.isWorldTiling, m.isUnlit, IsMirrored(model)},
                         (c - eye).SqrMagnitude(), MakeInstance(model, m.color)};
        (m.color.a < 1.0f ? transparent : opaque).push_back(item);
    }
}

// Orders the collected renderers into runs and uploads their instances; returns how many of the
// runs are opaque (they come first). Opaque runs hold their nearest instances first and go from the
// nearest out, so what they hide fails the depth test before it is shaded; see-through renderers
// keep their far-to-near order, neighbours in it of one look sharing a run.
size_t GlRenderer::Impl::MakeRuns() {
    // Works on the lists that CollectMoving has just filled and leaves its result in runs,
    // instances and instanceBuffer, which DrawRuns reads. All of it is for one camera and is
    // overwritten by the next.
    instances.clear();
    runs.clear();
    drawOrder.resize(opaque.size());
    std::iota(drawOrder.begin(), drawOrder.end(), 0u);
    if (isInstancingOn) {
        // Sorting by look puts equal keys side by side, which AddRuns needs since it looks back
        // one item only; the distance then puts the nearest first within each look.
        std::sort(drawOrder.begin(), drawOrder.end(), [&](uint32_t a, uint32_t b) {
            const DynamicItem &p = opaque[a], &q = opaque[b];
            return p.key < q.key || (p.key == q.key && p.distance < q.distance);
        });
    } else {
        // Without instancing each item gets a run of its own, so only the distance matters.
        std::sort(drawOrder.begin(), drawOrder.end(), [&](uint32_t a, uint32_t b) { return opaque[a].distance < opaque[b].distance; });
    }
    AddRuns(opaque, isInstancingOn);
    const size_t opaqueRuns = runs.size();
    // A run's distance is that of its first item, the nearest one. Looks A at 4 and 100 and B at 9
    // give the order A, B. Moving a run is harmless, as it refers to its instances by index. The
    // see-through runs are not in the list yet and keep their own order.
    std::sort(runs.begin(), runs.end(), [](const DrawRun& a, const DrawRun& b) { return a.distance < b.distance; });
    drawOrder.resize(transparent.size());
    std::iota(drawOrder.begin(), drawOrder.end(), 0u);
    // Farthest first, since blending mixes each surface with what is already behind it. The look
    // is no part of this order: A, B, A in depth remains three runs.
    std::sort(drawOrder.begin(), drawOrder.end(), [&](uint32_t a, uint32_t b) { return transparent[a].distance > transparent[b].distance; });
    AddRuns(transparent, isInstancingOn);
    if (!instances.empty()) {
        // Room for a whole block from the last run's first entry, as each draw binds one; a store is
        // made only to grow, with room to spare.
        InstanceBuffer& b = instanceBuffers[instanceBufferTurn++ % instanceBuffers.size()];
        const size_t bytes = instances.size() * sizeof(InstanceData);
        // With blocks of 819 entries, 100 instances take 8000 bytes plus 65520 for the last bind,
        // 73520 in all; a new store would then be 110280 bytes. Without the extra block, the last
        // range would reach past the end of the buffer.
        const size_t needed = bytes + static_cast<size_t>(maxInstances) * sizeof(InstanceData);
        glBindBuffer(GL_UNIFORM_BUFFER, b.name);
        if (needed > b.bytes) {
            b.bytes = needed + needed / 2;
            // Allocates without data; the call after it writes the part that is used.
            glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(b.bytes), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
        instanceBuffer = b.name;
    }
    return opaqueRuns;
}

// Appends `items` in drawOrder to the instance buffer as runs; with `canShare`, an item that draws
// like the one before it joins that one's run instead of starting its own.
void GlRenderer::Impl::AddRuns(const std::vector<DynamicItem>& items, bool canShare) {
    // Runs before this one belong to an earlier list. The test against it keeps a see-through item
    // from joining the last opaque run, which is drawn without blending.
    const size_t firstRun = runs.size();
    for (uint32_t i : drawOrder) {
        const DynamicItem& item = items[i];
        // A full run is closed and the next one begun, so 820 equal items with room for 819 make
        // runs of 819 and 1.
        if (canShare && runs.size() > firstRun && runs.back().key == item.key && runs.back().count < maxInstances) {
            ++runs.back().count;
        } else {
            // Rounds up to the next aligned entry. With an alignment of 16 and 5 entries so far,
            // (5 + 15) / 16 * 16 = 16: eleven unused entries are added and the run starts at 16.
            instances.resize((instances.size() + instanceAlignment - 1) / instanceAlignment * instanceAlignment);
            runs.push_back({item.key, instances.size(), 1, item.distance});
        }
        instances.push_back(item.instance);
    }
}

// Draws runs from begin up to but not including end. The caller sets blending and depth writes, so
// the same loop serves opaque and see-through runs.
void GlRenderer::Impl::DrawRuns(size_t begin, size_t end) {
    constexpr size_t kEntry = sizeof(InstanceData);
    for (size_t i = begin; i < end; ++i) {
        const DrawRun& run = runs[i];
        const GpuMesh& g = *run.key.mesh;
        ApplyLook(run.key);
        // Mirrored meshes wind the other way, so the meaning of front is switched for them;
        // otherwise culling would drop their outer faces and show the inner ones.
        glFrontFace(run.key.isMirrored ? GL_CCW : GL_CW);
        glBindVertexArray(g.vao);
        // Binding the buffer from the run's first entry makes gl_InstanceID 0 read that entry. The
        // range is a whole block even for a short run, because the shader declares the block with
        // maxInstances entries.
        glBindBufferRange(GL_UNIFORM_BUFFER, kInstancesBinding, instanceBuffer, static_cast<GLintptr>(run.first * kEntry),
                          static_cast<GLsizeiptr>(static_cast<size_t>(maxInstances) * kEntry));
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, run.count);
        ++stats.drawCalls;
        ++stats.dynamicDraws;
        stats.dynamicRenderers += run.count;
        // Three indices make a triangle: a mesh of 36 indices drawn 10 times adds 36 / 3 * 10 =
        // 120.
        stats.triangles += g.indexCount / 3 * run.count;
    }
}

// Binds the framebuffer of a camera that draws into a named picture, making or resizing it first.
bool GlRenderer::Impl::BindTarget(const Camera& camera) {
    // The same size as the camera's pixelRect works from.
    int w = std::clamp(static_cast<int>(std::round(camera.targetTextureSize.x)), 1, 4096);
    // A texture needs at least one pixel each way, so a size of 0 becomes 1; 5000 is cut to 4096.
    int h = std::clamp(static_cast<int>(std::round(camera.targetTextureSize.y)), 1, 4096);
    auto it = targets.find(camera.targetTexture);
    if (it == targets.end()) it = targets.emplace(camera.targetTexture, RenderTarget{}).first;
    RenderTarget& t = it->second;
    if (t.framebuffer && (t.width != w || t.height != h)) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteRenderbuffers(1, &t.depth);
        glDeleteTextures(1, &t.color);
        t = RenderTarget{};
    }
    if (!t.framebuffer) {
        t.width = w;
        t.height = h;
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Keeps filtering at the picture's border from mixing in its opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Depth is needed while the camera draws but is not sampled afterwards, so a renderbuffer
        // will do. There is no stencil, as masks are used by the UI and that is drawn to the
        // screen.
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &t.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("camera picture \"" + camera.targetTexture + "\" cannot be made; the camera is not drawn");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        // Starts black, whatever the camera clears.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The picture is shown by its name; it wins over an image file of the same name.
        auto old = textures.find(camera.targetTexture);
        if (old != textures.end()) {
            glDeleteTextures(1, &old->second);
            textures.erase(old);
        }
        textures.emplace(camera.targetTexture, t.color);
        missingTextures.erase(camera.targetTexture);
    }
    // Left bound on purpose: DrawCamera draws into whatever framebuffer is current.
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    return true;
}

// Draws one camera into the framebuffer the caller has bound: clear or sky, merged batches, opaque
// runs, see-through runs, effects, then debug lines. What blends comes after what is solid,
// because it needs the finished depth and colours behind it.
void GlRenderer::Impl::DrawCamera(Camera& camera, bool isDebugCamera) {
    Rect px = camera.pixelRect();
    auto x = static_cast<GLint>(std::lround(px.x)), y = static_cast<GLint>(std::lround(px.y));
    auto w = static_cast<GLsizei>(std::lround(px.width)), h = static_cast<GLsizei>(std::lround(px.height));
    glViewport(x, y, w, h);
    // The viewport does not limit glClear but the scissor does. Without it a camera that covers
    // part of the screen would clear the whole of it.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);

    Matrix4x4 view = camera.worldToCameraMatrix();
    // The view is applied first and the projection second, as points are column vectors multiplied
    // from the right.
    Matrix4x4 viewProjection = camera.projectionMatrix() * view;
    Vector3 eye = camera.transform().position();
    const RenderSettings& env = RenderSettings::Active();

    // glClear obeys the depth mask, so with writes switched off the depth of an earlier camera
    // would stay.
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
            // Just the depth: the sky covers every pixel of the viewport, so clearing the colour
            // would be wasted work.
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            // The sky triangle's winding is not the meshes'; culling left on by the last camera's
            // effects would drop it and leave the previous frame's pixels behind.
            glDisable(GL_CULL_FACE);
            glUseProgram(skyProgram);
            glUniformMatrix4fv(skyInverse, 1, GL_FALSE, viewProjection.Inverse().m);
            glUniform3f(skyCamera, eye.x, eye.y, eye.z);
            glUniform3f(skyTop, env.skyColor.r, env.skyColor.g, env.skyColor.b);
            glUniform3f(skyHorizon, env.horizonColor.r, env.horizonColor.g, env.horizonColor.b);
            glBindVertexArray(emptyVao);
            // One triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole view
            // without the diagonal seam of two.
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats.drawCalls;
            break;
        case CameraClearFlags::SolidColor:
            glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, camera.backgroundColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        // Keeps the colours of the cameras drawn before, so this camera's objects appear on top of
        // their picture.
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }

    // Set afresh for every camera, since the sky, the effects and the UI each leave this state
    // differently. Clockwise triangles are the front ones.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    glUseProgram(meshProgram);
    glUniformMatrix4fv(mu.viewProjection, 1, GL_FALSE, viewProjection.m);
    glUniform3f(mu.cameraPosition, eye.x, eye.y, eye.z);
    glUniform3f(mu.ambient, env.ambientLight.r, env.ambientLight.g, env.ambientLight.b);
    if (const Light* light = Light::main()) {
        Vector3 d = light->transform().forward();
        glUniform3f(mu.lightDirection, d.x, d.y, d.z);
        glUniform3f(mu.lightColor, light->color.r * light->intensity, light->color.g * light->intensity, light->color.b * light->intensity);
    } else {
        // With no light the colour is black and the ambient light alone remains; the direction
        // merely has to be a valid unit vector.
        glUniform3f(mu.lightDirection, 0, -1, 0);
        glUniform3f(mu.lightColor, 0, 0, 0);
    }
    // 0 tells the shader that there is no fog, so the mode's own number is moved up by one.
    glUniform1i(mu.fogMode, env.isFogEnabled ? static_cast<int>(env.fogMode) + 1 : 0);
    glUniform3f(mu.fogParams, env.fogStartDistance, env.fogEndDistance, env.fogDensity);
    glUniform3f(mu.fogColor, env.fogColor.r, env.fogColor.g, env.fogColor.b);
    glUniform1i(mu.texture, 0);
    glActiveTexture(GL_TEXTURE0);

    Frustum frustum(viewProjection);
    uint32_t mask = camera.cullingMask.value;

    // Merged static geometry: already in world space and coloured per vertex.
    glBindBufferRange(GL_UNIFORM_BUFFER, kInstancesBinding, identityBuffer, 0,
                      static_cast<GLsizeiptr>(static_cast<size_t>(maxInstances) * sizeof(InstanceData)));
    // Near cells first: what they hide fails the depth test before it is shaded.
    batchOrder.clear();
    for (const Batch& b : batches) {
        if (!(mask >> b.key.layer & 1u) || !frustum.Touches(b.bounds)) continue;
        // The point of the box nearest to the eye, found by clamping the eye to the box on each
        // axis: for a box from 10 to 20, an eye at 0 gives 10 and one at 15 gives 15. From inside
        // the box the distance is 0, so the cell the camera stands in comes first.
        Vector3 nearest = Vector3::Max(b.bounds.min, Vector3::Min(eye, b.bounds.max));
        batchOrder.push_back({&b, (nearest - eye).SqrMagnitude()});
    }
    std::sort(batchOrder.begin(), batchOrder.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [batch, distance] : batchOrder) {
        const Batch& b = *batch;
        if (b.key.shared) {
            const Material* m = b.shared.Get();
            // The material was destroyed after the merge; the batch is left out until a rebuild.
            if (!m) continue;
            ApplyMaterial(*m);
        } else {
            // The colours are in the vertices.
            ApplyLook(Color::white(), Color::white(), b.key.pattern, b.key.texture, {b.key.tilingX, b.key.tilingY}, b.key.isWorldTiling,
                      b.key.isUnlit);
        }
        glBindVertexArray(b.vao);
        glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += b.indexCount / 3;
    }

    // Everything else: opaque renderers that share a mesh and a look are one instanced draw, then
    // the see-through ones from far to near.
    CollectMoving(mask, frustum, eye);
    const size_t opaqueRuns = MakeRuns();
    // Meshes have no colour attributes: the constant white leaves the instances' colour and the
    // pattern colour uniform.
    glVertexAttrib4f(3, 1, 1, 1, 1);
    // Upload leaves attributes 3 and 4 disabled, and OpenGL then gives every vertex the current
    // constant value.
    glVertexAttrib4f(4, 1, 1, 1, 1);
    DrawRuns(0, opaqueRuns);
    if (runs.size() > opaqueRuns) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // See-through surfaces are still tested against the opaque ones but leave no depth, so one
        // of them cannot cut out another that is drawn later.
        glDepthMask(GL_FALSE);
        DrawRuns(opaqueRuns, runs.size());
        glDepthMask(GL_TRUE);
    }
    // The last run may have been a mirrored one; the usual winding is restored for what follows.
    glFrontFace(GL_CW);

    DrawEffects(camera, viewProjection);
    if (isDebugCamera && isDebugViewOn) DrawDebugLines(viewProjection);
    // Switched off again so that a clear or a draw outside a camera is not confined to this
    // camera's rectangle.
    glDisable(GL_SCISSOR_TEST);
}

// Draws particles and then line ribbons over the finished scene: tested against its depth, without
// writing any. At the end it restores depth writes and culling and switches blending off.
void GlRenderer::Impl::DrawEffects(const Camera& camera, const Matrix4x4& viewProjection) {
    uint32_t mask = camera.cullingMask.value;
    Quaternion rot = camera.transform().rotation();
    // The camera's own right and up axes in world space. Squares spanned by them face the camera's
    // plane, however it is turned.
    Vector3 right = rot * Vector3::right(), up = rot * Vector3::up();
    Vector3 eye = camera.transform().position();

    glUseProgram(effectProgram);
    glUniformMatrix4fv(effectViewProjection, 1, GL_FALSE, viewProjection.m);
    glBindVertexArray(effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
    // A ribbon's winding depends on the side it is seen from, so culling could drop it.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);

    // Particles, one draw per system (far systems first), as round camera-facing squares.
    particleOrder.clear();
    for (const ParticleSystem* ps : ParticleSystem::all())
        if (ps->particleCount() > 0 && (mask >> ps->gameObject()->layer & 1u)) particleOrder.push_back(ps);
    // Sorted by the position of the whole system. The particles within one are drawn in their list
    // order.
    std::sort(particleOrder.begin(), particleOrder.end(), [&](const ParticleSystem* a, const ParticleSystem* b) {
        return (a->transform().position() - eye).SqrMagnitude() > (b->transform().position() - eye).SqrMagnitude();
    });
    glUniform1i(effectRound, 1);
    for (const ParticleSystem* ps : particleOrder) {
        effectVertices.clear();
        // Particles in world space are already where they belong. For the others the transform
        // moves the centres, while the squares keep the size that SizeOf gives.
        Matrix4x4 toWorld = ps->isWorldSpace ? Matrix4x4() : LocalToWorldMatrix(ps->transform());
        for (const ParticleSystem::Particle& p : ps->particles()) {
            Vector3 c = ps->isWorldSpace ? p.position : toWorld.MultiplyPoint3x4(p.position);
            float half = ps->SizeOf(p) * 0.5f;
            Color col = ps->ColorOf(p);
            Vector3 r = right * half, u = up * half;
            EffectVertex v[4];
            SetEffectVertex(v[0], c - r - u, 0, 0, col);
            SetEffectVertex(v[1], c + r - u, 1, 0, col);
            SetEffectVertex(v[2], c + r + u, 1, 1, col);
            SetEffectVertex(v[3], c - r + u, 0, 1, col);
            // Two triangles sharing the diagonal from v[0] to v[2], six vertices per particle, as
            // there is no index buffer here.
            effectVertices.insert(effectVertices.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
        }
        // Additive particles brighten what is behind them, in any order; the others cover it
        // according to their alpha.
        if (ps->isAdditive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A fresh store for each system, so the driver need not wait for the previous draw to
        // finish reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVertices.size() * sizeof(EffectVertex)), effectVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(effectVertices.size()));
        ++stats.drawCalls;
    }

    // Lines, all in one draw: a ribbon per segment, turned to face the camera.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(effectRound, 0);
    effectVertices.clear();
    for (const LineRenderer* line : LineRenderer::all()) {
        if (!(mask >> line->gameObject()->layer & 1u)) continue;
        int n = line->positionCount();
        if (n < 2) continue;
        // Four points make three segments, or four when the line is closed.
        int segments = line->isLooping ? n : n - 1;
        for (int s = 0; s < segments; ++s) {
            // The remainder leads the last segment of a closed line back to point 0; in an open
            // line the index stays below n anyway.
            int i0 = s, i1 = (s + 1) % n;
            Vector3 a = line->WorldPosition(i0), b = line->WorldPosition(i1);
            // The share of the way by segment number, not by length: with four segments the first
            // runs from 0 to 0.25 even if it is the longest.
            float t0 = static_cast<float>(s) / static_cast<float>(segments), t1 = static_cast<float>(s + 1) / static_cast<float>(segments);
            Vector3 dir = b - a;
            // At right angles to both the segment and the line of sight, so the ribbon shows its
            // full width to the camera.
            Vector3 side = Vector3::Cross(dir, (a + b) * 0.5f - eye).Normalized();
            // A unit vector has squared length 1. Less than half of that means there was no usable
            // direction, as with a segment of no length or one pointing straight at the eye; the
            // camera's right axis takes its place.
            if (side.SqrMagnitude() < 0.5f) side = right;
            // Half the width, because the ribbon reaches this far to each side of the line.
            float w0 = Mathf::LerpUnclamped(line->startWidth, line->endWidth, t0) * 0.5f;
            float w1 = Mathf::LerpUnclamped(line->startWidth, line->endWidth, t1) * 0.5f;
            Color c0 = Color::Lerp(line->startColor, line->endColor, t0), c1 = Color::Lerp(line->startColor, line->endColor, t1);
            EffectVertex v[4];
            SetEffectVertex(v[0], a - side * w0, 0, 0, c0);
            SetEffectVertex(v[1], a + side * w0, 0, 1, c0);
            SetEffectVertex(v[2], b + side * w1, 1, 1, c1);
            SetEffectVertex(v[3], b - side * w1, 1, 0, c1);
            effectVertices.insert(effectVertices.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
        }
    }
    if (!effectVertices.empty()) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVertices.size() * sizeof(EffectVertex)), effectVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(effectVertices.size()));
        ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// Gathers the segments from the registered sources and the physics world and draws them as plain
// lines. It sets the program, uniforms and buffers itself and does not rely on what DrawEffects
// left.
void GlRenderer::Impl::DrawDebugLines(const Matrix4x4& viewProjection) {
    debugLines.clear();
    DebugLines::Collect(debugLines);
    // The physics world's outlines, unless it lists them as a source of its own.
    PhysicsWorld* physics = PhysicsWorld::Current();
    if (physics && !DebugLines::HasSource("physics")) {
        physicsPoints.clear();
        physicsColors.clear();
        physics->AppendDebugLines(physicsPoints, physicsColors);
        // Points come in pairs, one pair per segment; a single point left at the end is ignored.
        for (size_t i = 0; i + 1 < physicsPoints.size(); i += 2) {
            // One colour per pair: points 4 and 5 take colour 2. Where the list of colours is
            // shorter, the segment is white.
            Color c = i / 2 < physicsColors.size() ? physicsColors[i / 2] : Color::white();
            debugLines.push_back({physicsPoints[i], physicsPoints[i + 1], c});
        }
    }
    if (debugLines.empty()) return;
    effectVertices.clear();
    for (const DebugLine& l : debugLines) {
        EffectVertex a, b;
        SetEffectVertex(a, l.from, 0, 0, l.color);
        SetEffectVertex(b, l.to, 0, 0, l.color);
        effectVertices.push_back(a);
        effectVertices.push_back(b);
    }
    glUseProgram(effectProgram);
    glUniformMatrix4fv(effectViewProjection, 1, GL_FALSE, viewProjection.m);
    glUniform1i(effectRound, 0);
    glBindVertexArray(effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVertices.size() * sizeof(EffectVertex)), effectVertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Shapes inside walls are what one debugs most: draw over everything.
    glDisable(GL_DEPTH_TEST);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(effectVertices.size()));
    ++stats.drawCalls;
    // Restored at once, as the test is expected to be on outside this method.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// The overlay comes second and so lies on top of the game's own UI.
void GlRenderer::Impl::DrawUi() {
    if (UISystem* ui = UISystem::Find()) DrawUiList(ui->drawList());
    if (overlay) DrawUiList(*overlay);
}

// Turns a list of UI items into one vertex buffer and as few draws as their order allows. The
// first half builds vertices and batches without drawing; the second sets the state and draws the
// batches. The vertices are uploaded once for all of them.
void GlRenderer::Impl::DrawUiList(const UIDrawList& list) {
    if (list.items.empty()) return;
    uiVertices.clear();
    uiBatches.clear();
    auto push = [&](float x, float y, float u, float v, Color c) {
        uiVertices.push_back({{x, y}, {u, v}, {c.r, c.g, c.b, c.a}});
    };
    auto quad = [&](Rect r, float u0, float v0, float u1, float v1, Color c) {
        // Corners: bottom-left, bottom-right, top-right, top-left.
        push(r.x, r.y, u0, v0, c);
        push(r.xMax(), r.y, u1, v0, c);
        push(r.xMax(), r.yMax(), u1, v1, c);
        push(r.x, r.y, u0, v0, c);
        push(r.xMax(), r.yMax(), u1, v1, c);
        push(r.x, r.yMax(), u0, v1, c);
    };
    for (const UIDrawItem& item : list.items) {
        auto first = static_cast<GLint>(uiVertices.size());
        GLuint texture;
        bool isText = item.kind == UIDrawItem::Kind::Text;
        if (isText) {
            // No font was loaded, so there is no atlas to draw from; the other items still appear.
            if (!fontTexture) continue;
            texture = fontTexture;
            // Also stops at the end of the glyph list, so an item whose range reaches too far
            // loses glyphs instead of reading beyond the list.
            for (uint32_t g = item.firstGlyph; g < item.firstGlyph + item.glyphCount && g < list.glyphs.size(); ++g) {
                const UIGlyph& glyph = list.glyphs[g];
                // The atlas's v grows downwards: the rect's top edge takes uvTopLeft.y.
                quad(glyph.rect, glyph.uvTopLeft.x, glyph.uvBottomRight.y, glyph.uvBottomRight.x, glyph.uvTopLeft.y, item.color);
            }
        } else {
            texture = Texture(item.sprite);
            if (item.fillMethod == Image::FillMethod::Radial360) {
                radial.clear();
                // Appends plain triangles, so a partly filled circle can go into the same buffer
                // and batches as the rectangles.
                BuildRadialFill(item, radial);
                for (const UIVertex& v : radial) push(v.position.x, v.position.y, v.uv.x, v.uv.y, item.color);
            } else {
                quad(item.rect, item.uvRect.x, item.uvRect.y, item.uvRect.xMax(), item.uvRect.yMax(), item.color);
            }
        }
        // The vertices this item has added. A text without glyphs adds none and leaves no batch
        // behind.
        auto count = static_cast<GLsizei>(uiVertices.size()) - first;
        if (count == 0) continue;
        UiBatch batch{texture, isText, item.hasClip, item.clip, first, count, item.stencilOp, item.stencilComparison, item.stencilRef, item.isColorWritten};
        if (uiBatches.empty()) {
            uiBatches.push_back(batch);
            continue;
        }
        UiBatch& last = uiBatches.back();
        // Compared with the last batch alone, because joining an earlier one would change what is
        // painted over what: A, A, B, A makes three draws. Clip rectangles count only when
        // clipping is on.
        bool isSame = last.texture == texture && last.isText == isText && last.hasClip == item.hasClip && (!item.hasClip || last.clip == item.clip) &&
                      last.stencilOp == batch.stencilOp && last.stencilComparison == batch.stencilComparison &&
                      last.stencilRef == batch.stencilRef && last.isColorWritten == batch.isColorWritten;
        if (!isSame) uiBatches.push_back(batch);
        else last.count += count;
    }
    if (uiBatches.empty()) return;

    int w = Screen::width(), h = Screen::height();
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram);
    glUniform2f(uiScreen, static_cast<float>(w), static_cast<float>(h));
    glUniform1i(uiTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(), GL_STREAM_DRAW);
    // The stencil is cleared only for lists that contain masks, so that each such list starts with
    // no mask open.
    if (std::any_of(uiBatches.begin(), uiBatches.end(), [](const UiBatch& b) { return b.UsesStencil(); })) {
        // Clearing obeys both the scissor and the stencil mask, so both are opened first;
        // otherwise old values could stay in places.
        glDisable(GL_SCISSOR_TEST);
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    for (const UiBatch& b : uiBatches) {
        // Masks: a shape raises the stencil by one where the masks around it are, its pop lowers it
        // again, and what lies inside compares with the value.
        if (!b.UsesStencil()) {
            glDisable(GL_STENCIL_TEST);
        } else {
            glEnable(GL_STENCIL_TEST);
            if (b.stencilOp != UIDrawItem::StencilOp::Test) {
                // A mask with value 1 finds 0 in the stencil and raises it to 1; its pop finds 1
                // and lowers it to 0. One nested inside has value 2 and finds 1, so it takes
                // effect only within the outer one.
                const int at = b.stencilOp == UIDrawItem::StencilOp::Push ? b.stencilRef - 1 : b.stencilRef;
                glStencilFunc(GL_EQUAL, at, 0xFF);
                // The third operation is the one for pixels that pass both tests; the depth test
                // is off here and counts as passed. Elsewhere the stencil keeps its value.
                glStencilOp(GL_KEEP, GL_KEEP, b.stencilOp == UIDrawItem::StencilOp::Push ? GL_INCR : GL_DECR);
                glStencilMask(0xFF);
            } else {
                glStencilFunc(GlComparison(b.stencilComparison), b.stencilRef, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                // Content reads the masks but must not change them.
                glStencilMask(0x00);
            }
        }
        // Makes the shader discard the sprite's empty pixels, so the stencil is left alone there
        // and the mask takes the sprite's outline.
        glUniform1i(uiIsStencilShape, b.stencilOp != UIDrawItem::StencilOp::Test ? 1 : 0);
        // A mask can shape its content without being visible itself: it then writes the stencil
        // but no colour.
        const GLboolean writes = b.isColorWritten ? GL_TRUE : GL_FALSE;
        glColorMask(writes, writes, writes, writes);
        if (b.hasClip) {
            glEnable(GL_SCISSOR_TEST);
            // The clip is in the same pixels from the bottom left as the vertices, which is also
            // how the scissor counts.
            glScissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(b.clip.y)),
                      static_cast<GLsizei>(std::ceil(b.clip.width)), static_cast<GLsizei>(std::ceil(b.clip.height)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glUniform1i(uiIsText, b.isText ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats.drawCalls;
    }
    // glClear obeys these masks too. Left closed by the last batch, they would keep the next frame
    // from being cleared.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    glUniform1i(uiIsStencilShape, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// One frame, in an order that matters: the static buffers first, since every camera reads them,
// then cameras with pictures, the screen's cameras, captures and the UI.
void GlRenderer::Impl::Render() {
    // These four count a single frame. The number of rebuilds is a running total, and the number
    // of batches is set when they are rebuilt.
    stats.drawCalls = 0;
    stats.dynamicRenderers = 0;
    stats.dynamicDraws = 0;
    stats.triangles = 0;
    UpdateStatics();
    // Meshes built at run time that have been destroyed since they were uploaded.
    if (frame % 120 == 0) {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.anchor && !it->second.anchor->object) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                // Nothing refers to the entry at this point, as the draw keys that point into the
                // map are made anew for each camera further down.
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    glDepthMask(GL_TRUE);
    // A copy, so that sorting leaves the shared list of cameras in its own order.
    cameras.assign(Camera::allCameras().begin(), Camera::allCameras().end());
    // Insertion sort: stable, and unlike std::stable_sort it never allocates; there are few cameras.
    for (size_t i = 1; i < cameras.size(); ++i)
        for (size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j) std::swap(cameras[j], cameras[j - 1]);

    // Cameras that draw into pictures go first, so the screen's cameras and the UI can show them.
    screenCameras.clear();
    for (Camera* c : cameras) {
        if (c->targetTexture.empty()) {
            screenCameras.push_back(c);
            continue;
        }
        // A picture that could not be made has no usable framebuffer, so its camera is passed
        // over. Debug lines stay out of pictures.
        if (BindTarget(*c)) DrawCamera(*c, false);
    }
    // Back to the window's framebuffer for everything that follows.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glViewport(0, 0, Screen::width(), Screen::height());
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // The list kept the order by depth, so the front camera is the first to draw; if it does not
    // clear the colour, nobody does.
    if (screenCameras.empty() || screenCameras.front()->clearFlags == CameraClearFlags::Depth ||
        screenCameras.front()->clearFlags == CameraClearFlags::Nothing) {
        // Nothing would clear the picture: start from black, as an engine with no camera shows.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Camera* main = Camera::main();
    // The debug lines go to one camera: the main one if it draws to the screen, otherwise the
    // first that does, or none.
    Camera* debugCamera = main && main->targetTexture.empty() ? main : (screenCameras.empty() ? nullptr : screenCameras.front());
    for (Camera* c : screenCameras) DrawCamera(*c, c == debugCamera);
    // Pictures the game asked for are of the view, without the UI.
    if (ScreenCapture::HasPending()) ScreenCapture::TakePending(WriteFramePng);
    // After all cameras, so the UI covers them, and after the captures, so it does not appear in
    // them.
    DrawUi();
    // Leaves nothing bound, so later OpenGL calls elsewhere cannot change this renderer's arrays
    // by accident.
    glBindVertexArray(0);
    glUseProgram(0);
    // Said once: a driver that rejects something usually rejects it every frame.
    if (GLenum error = glGetError(); error != GL_NO_ERROR && !isGlErrorLogged) {
        isGlErrorLogged = true;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", error);
        Log::Error(std::string("OpenGL reported error ") + code + " while drawing a frame; the picture may be wrong");
    }
}

// Makes no OpenGL calls, so the renderer can be created before there is a context; Initialise is
// the first step that needs one.
GlRenderer::GlRenderer(std::string assetsRoot) : _impl(std::make_unique<Impl>()) { _impl->assetsRoot = std::move(assetsRoot); }
// Captures are switched off before the members go, as they are taken by Render. The OpenGL names
// are freed afterwards, with _impl.
GlRenderer::~GlRenderer() { ScreenCapture::SetAvailable(false); }
bool GlRenderer::Initialise(std::string& error) {
    if (!_impl->Initialise(error)) return false;
    // Announced only after success, so that nobody asks for a capture from a renderer that cannot
    // draw.
    ScreenCapture::SetAvailable(true);
    return true;
}
void GlRenderer::Render() { _impl->Render(); }

void GlRenderer::SceneUnloading() {
    // The merged buffers belong to the old scene's objects.
    _impl->statics.clear();
    // Done here, while the old scene is being left; the next Render records the new scene's static
    // renderers afresh. Textures and uploaded meshes are kept.
    _impl->DeleteBatches();
}

bool GlRenderer::isDebugViewOn() const { return _impl->isDebugViewOn; }

void GlRenderer::SetDebugViewOn(bool on) {
    _impl->isDebugViewOn = on;
    // Passed on to the line sources as well, so that collecting and drawing are switched together.
    DebugLines::SetEnabled(on);
}

// Keeps the pointer and not a copy: the list must stay alive until another, or null for none, is
// set.
void GlRenderer::SetOverlay(const UIDrawList* overlay) { _impl->overlay = overlay; }

bool GlRenderer::isInstancingOn() const { return _impl->isInstancingOn; }
// Takes effect with the next camera drawn. Off, every moving renderer gets a draw call of its own;
// the picture is built from the same items.
void GlRenderer::SetInstancingOn(bool on) { _impl->isInstancingOn = on; }

// A reference to the live counters, so the values change during the next Render; copy them to
// compare frames.
const GlRenderer::Stats& GlRenderer::stats() const { return _impl->stats; }

}  // namespace sb
