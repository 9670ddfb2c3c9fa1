// Presentation: what the game shows and how. Cameras, mesh renderers with their materials, the
// directional light, ambient light and fog, particle effects and line renderers. The components only
// hold what to draw; the window (frontend/) reads them every frame and draws them. Headless runs keep
// every field and operation working (particles simulate, cameras project), with nothing drawn.
//
// Each component lists itself while it is enabled and active, so the drawing code walks short lists
// instead of the scene. Lists are transient: do not keep them across frames.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/LayerMask.h"
#include "platform/Math.h"
#include "platform/Matrix4x4.h"
#include "platform/Mesh.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

inline constexpr size_t kNotListed = static_cast<size_t>(-1);

// ---- Cameras ----

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    LayerMask cullingMask;      // layers this camera draws; everything by default
    float depth = 0.0f;         // cameras draw in increasing depth; a later one draws over an earlier one
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool isOrthographic = false;
    float orthographicSize = 5.0f;  // half the view height in metres
    Rect rect{0, 0, 1, 1};          // the part of the screen drawn into, in 0..1 of its size
    // When set, the camera draws into a picture of this name instead of the screen (a minimap);
    // UI images and materials show it by that name. Screen points are then pixels of that picture.
    std::string targetTexture;
    Vector2 targetTextureSize{512, 512};

    // The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* main();
    // Every enabled camera on an active object, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    // The rectangle drawn into, in pixels of the screen (or of the target texture), and its
    // width / height.
    Rect pixelRect() const;
    float aspect() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // Screen points are pixels from the bottom-left corner of the screen; z is the distance in metres
    // in front of the camera (negative behind it). Viewport points are 0..1 across the camera's rect.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the point (z is ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

private:
    template <class T>
    friend struct PresentationList;
    size_t _listSlot = kNotListed;
};

// ---- Materials and mesh renderers ----

// Textures drawn from the texture coordinates instead of an image, so a city needs no image files.
//   windows  a facade: rows of windows (patternColor) in a wall (color); some lit, most dark
//   road     asphalt (color) with a dashed centre line and solid edge lines (patternColor) along v
//   checker  squares of color and patternColor
enum class TexturePattern { None, Windows, Road, Checker };

// The look of a surface. Shared by the inline fields of a MeshRenderer and by Material assets.
struct MaterialData {
    Color color = Color::white();       // multiplies the texture; alpha < 1 draws see-through
    std::string mainTexture;            // an image under the assets folder ("textures/a.png"), or ""
    TexturePattern pattern = TexturePattern::None;
    Color patternColor{0.12f, 0.14f, 0.18f, 1.0f};
    Vector2 tiling{1, 1};               // repeats of the texture or pattern across the uv square
    // The pattern repeats per metre of world space instead of per uv square, so facades of any size
    // show windows of one size: `tiling` is then repeats per metre (e.g. 1/3 for a 3 m storey).
    bool isWorldTiling = false;
    bool isUnlit = false;               // colour as it is, without the light (signs, effects)
};

// A material file: {"kind": "asset", "type": "Material", "color": [1, 0, 0], "mainTexture": "..."}.
// Changing it changes every renderer that uses it.
class Material : public DataAsset, public MaterialData {};

class MeshRenderer : public Component, public MaterialData {
public:
    PrimitiveShape mesh = PrimitiveShape::Box;
    Ref<Mesh> staticMesh;      // when set, drawn instead of `mesh`
    Ref<Material> sharedMaterial;  // when set, used instead of the inline material fields
    // Drawn from merged buffers with the other static renderers. A static renderer that moves or
    // changes its material after it was merged is drawn on its own from then on.
    bool isStatic = false;

    const MaterialData& material() const;
    const Mesh& resolvedMesh() const;

    static const std::vector<MeshRenderer*>& all();

    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

private:
    template <class T>
    friend struct PresentationList;
    size_t _listSlot = kNotListed;
};

// ---- Light, ambient light and fog ----

// A directional light: it shines along its object's forward direction. The first one listed lights
// the scene.
class Light : public Component {
public:
    Color color = Color::white();
    float intensity = 1.0f;

    static const std::vector<Light*>& all();
    static Light* main() { return all().empty() ? nullptr : all().front(); }

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

private:
    template <class T>
    friend struct PresentationList;
    size_t _listSlot = kNotListed;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

// The scene's ambient light, fog and sky. The first enabled one counts; without one, the defaults.
class RenderSettings : public Component {
public:
    Color ambientLight{0.42f, 0.45f, 0.50f, 1.0f};
    bool isFogEnabled = false;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.62f, 0.70f, 0.78f, 1.0f};
    float fogDensity = 0.01f;         // exponential modes
    float fogStartDistance = 50.0f;   // linear mode
    float fogEndDistance = 400.0f;
    Color skyColor{0.33f, 0.52f, 0.80f, 1.0f};      // the top of the sky of Skybox cameras
    Color horizonColor{0.72f, 0.80f, 0.88f, 1.0f};  // and its horizon

    // The settings in force: the first enabled component, else one with the defaults.
    static const RenderSettings& Active();

    void OnEnable() override;
    void OnDisable() override;
    ~RenderSettings() override;

private:
    template <class T>
    friend struct PresentationList;
    size_t _listSlot = kNotListed;
};

// ---- Particle effects ----

enum class ParticleShape { Cone, Sphere };

// Emits camera-facing particles from its object. The simulation runs in LateUpdate on game time
// (so it stops while the game is paused) and never allocates after the first Play.
class ParticleSystem : public Component {
public:
    struct Particle {
        Vector3 position;  // world space, or the object's space when !isWorldSpace
        Vector3 velocity;
        float age = 0;
        float lifetime = 1;
    };

    bool isAutoPlay = true;      // plays each time it is enabled
    bool isLooping = true;       // emission restarts after `duration`
    float duration = 5.0f;       // seconds of one emission cycle
    float startLifetime = 2.0f;  // seconds a particle lives
    float startSpeed = 5.0f;     // metres per second at birth
    float startSize = 0.5f;      // metres across
    Color startColor = Color::white();
    bool isSizeOverLifetime = false;  // size goes from startSize to endSize over a particle's life
    float endSize = 0.0f;
    bool isColorOverLifetime = false;  // colour goes from startColor to endColor over a life
    Color endColor{1, 1, 1, 0};
    float emissionRate = 10.0f;  // particles per second while emitting
    int burstCount = 0;          // particles emitted at once when a cycle starts
    int maxParticles = 1000;
    float gravityModifier = 0.0f;  // times the world's gravity (9.81 m/s^2 down)
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25.0f;   // cone: half-angle in degrees around the object's forward
    float shapeRadius = 0.5f;   // cone: radius of the emitting disc; sphere: its radius
    bool isWorldSpace = true;   // particles stay where they were born when the object moves
    bool isAdditive = false;    // glows: added to what is behind instead of covering it

    void Play();
    // Stops emitting; the living particles finish their lives.
    void Stop();
    // Removes every living particle.
    void Clear();
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    bool isPlaying() const { return _isEmitting; }
    // Emitting, or particles still alive.
    bool IsAlive() const { return _isEmitting || !_particles.empty(); }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    std::span<const Particle> particles() const { return _particles; }
    // Size and colour of a particle now, after the over-lifetime settings.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;
    // Advances the simulation by `dt` seconds (LateUpdate calls it with the frame time).
    void Simulate(float dt);

    static const std::vector<ParticleSystem*>& all();

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;
    ~ParticleSystem() override;

private:
    template <class T>
    friend struct PresentationList;
    void EmitOne();
    float NextRandom();  // 0..1, from the system's own sequence so effects never shift the game's draws

    void ReserveParticles();
    std::vector<Particle> _particles;
    float _cycleTime = 0;
    float _emitDebt = 0;
    uint32_t _randomState = 0;
    bool _isEmitting = false;
    size_t _listSlot = kNotListed;
};

// ---- Line renderers ----

// A camera-facing ribbon through its points, its colour and width running from start to end.
class LineRenderer : public Component {
public:
    std::vector<Vector3> positions;
    Color startColor = Color::white();
    Color endColor = Color::white();
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    bool isWorldSpace = true;  // false: the points are in the object's space
    bool isLooping = false;    // joins the last point back to the first

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count);
    // Indices outside 0..positionCount-1 are ignored (reads give zero).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    // A point in world space, whatever isWorldSpace says.
    Vector3 WorldPosition(int index) const;
    void SetColors(Color start, Color end) { startColor = start; endColor = end; }

    static const std::vector<LineRenderer*>& all();

    void OnEnable() override;
    void OnDisable() override;
    ~LineRenderer() override;

private:
    template <class T>
    friend struct PresentationList;
    size_t _listSlot = kNotListed;
};

// ---- Debug lines ----

struct DebugLine {
    Vector3 from, to;
    Color color;
};

// Line lists of engine helpers (physics shapes, the navigation mesh) that the window draws over the
// scene while its debug view is on (F3). A source is asked only while the view is on.
class DebugLines {
public:
    using Source = std::function<void(std::vector<DebugLine>& out)>;
    static int AddSource(std::string name, Source source);
    static void RemoveSource(int id);
    static bool HasSource(std::string_view name);
    // Appends every source's lines to `out`.
    static void Collect(std::vector<DebugLine>& out);
    static bool isEnabled();
    static void SetEnabled(bool enabled);
};

void RegisterPresentationTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing")
SB_ENUM_NAMES(sb::TexturePattern, "none", "windows", "road", "checker")
SB_ENUM_NAMES(sb::FogMode, "Linear", "Exponential", "ExponentialSquared")
SB_ENUM_NAMES(sb::ParticleShape, "Cone", "Sphere")
