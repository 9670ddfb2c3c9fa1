/*
 * Keeps the live lists of cameras, renderers, lights, render settings, particle systems and lines,
 * and holds the maths behind them. A component joins its type's list in OnEnable, leaves it in
 * OnDisable and is forgotten in its destructor, so the lists returned here hold enabled components
 * only. Cameras turn points between world, viewport and screen space through one chain of
 * conversions. Particle systems advance once per LateUpdate, moving old particles before emitting
 * new ones. Debug line sources sit in a separate table keyed by id, and the last function
 * registers the fields and operations of these types by name.
 */
#include "platform/Presentation.h"

#include <algorithm>
#include <map>

#include "platform/Room.h"
#include "platform/Screen.h"
#include "platform/Time.h"

namespace sb {

// The lists of live components. Removal from an unordered list moves the last entry into the hole,
// so enabling and disabling thousands of renderers on a scene change stays linear.
//
// A list's room follows the components that have been enabled at least once and not destroyed, the
// most it can ever hold: it grows on a component's first enable, which is part of making it, so that
// enabling one again (a car's parts as the player gets out, an item taken up) never grows the list.
template <class T>
struct PresentationList {
    // Enabled before, off the list now (kNotListed: never enabled).
    static constexpr size_t kOffList = kNotListed - 1;

    // One list per component type, built on first use. Callers get the list itself, so enabling or
    // disabling a component of that type while looping over it changes the list under the loop.
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
    // How many components of this type have been enabled at least once and not yet destroyed,
    // whether or not they are listed now.
    static size_t& Known() {
        static size_t known = 0;
        return known;
    }
    // Both markers are the top values of the slot range, so one comparison rules out "off the
    // list" and "never enabled" together.
    static bool IsListed(const T* item) { return item->_listSlot < kOffList; }
    static void Add(T* item) {
        if (IsListed(item)) return;
        auto& items = Items();
        // Only a first enable counts. With three known components and one of them disabled,
        // enabling it again leaves Known() at 3 and needs no new room. It does go to the end of
        // the list, not back to its old place.
        if (item->_listSlot == kNotListed) MakeRoom(items, ++Known());
        item->_listSlot = items.size();
        items.push_back(item);
    }
    static void RemoveUnordered(T* item) {
        if (!IsListed(item)) return;
        auto& items = Items();
        size_t slot = item->_listSlot;
        items[slot] = items.back();
        // When the item is itself the last entry, this writes its own slot back, so the off-list
        // marker has to be set after it.
        items[slot]->_listSlot = slot;
        items.pop_back();
        item->_listSlot = kOffList;
    }
    // Keeps the order: cameras and lights are few, and which one is "first" must not jump around.
    static void RemoveOrdered(T* item) {
        if (!IsListed(item)) return;
        auto& items = Items();
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(item->_listSlot));
        // Everything behind the gap moved down by one. Removing slot 1 of four renumbers the old
        // slots 2 and 3 as 1 and 2. The loop starts from the item's old slot, so that is
        // overwritten only afterwards.
        for (size_t i = item->_listSlot; i < items.size(); ++i) items[i]->_listSlot = i;
        item->_listSlot = kOffList;
    }
    // The component is destroyed.
    static void Forget(T* item, bool keepOrder) {
        if (keepOrder) RemoveOrdered(item);
        else RemoveUnordered(item);
        // The removal above leaves a listed item marked kOffList, so this test catches every
        // component that was ever enabled and skips those that never were, which Known() did not
        // count.
        if (item->_listSlot == kOffList) --Known();
        item->_listSlot = kNotListed;
    }
};

// ---- Camera ----

Camera* Camera::main() {
    // The list is in order of enabling, so among several tagged cameras the one enabled earliest
    // wins. Null when no enabled camera has the tag.
    for (Camera* c : PresentationList<Camera>::Items())
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return PresentationList<Camera>::Items(); }

void Camera::OnEnable() { PresentationList<Camera>::Add(this); }
void Camera::OnDisable() { PresentationList<Camera>::RemoveOrdered(this); }
// Forget also takes the camera off the list if it is destroyed while still enabled, so no dangling
// pointer stays behind.
Camera::~Camera() { PresentationList<Camera>::Forget(this, true); }

// The camera's area in pixels, of its target texture when one is named and of the screen
// otherwise. On a 1920x1080 screen a rect of (0.5, 0, 1, 1) is clipped to a width of 0.5 and gives
// (960, 0, 960, 1080).
Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (!targetTexture.empty()) {
        // Within what any OpenGL 3.3 driver can make.
        w = std::clamp(std::round(targetTextureSize.x), 1.0f, 4096.0f);
        h = std::clamp(std::round(targetTextureSize.y), 1.0f, 4096.0f);
    }
    // Clipped to the screen, as a viewport cannot reach outside it.
    Rect r = Rect::Intersect(rect, Rect(0, 0, 1, 1));
    // At least one pixel each way, since aspect() and ScreenToViewportPoint() divide by these
    // sizes.
    return {r.x * w, r.y * h, std::max(1.0f, r.width * w), std::max(1.0f, r.height * h)};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.width / r.height;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::WorldToView(transform().position(), transform().rotation());
}

// ViewportToWorldPoint() undoes this projection by hand with the same limits on field of view and
// orthographic size. Change them in both places or points no longer convert there and back.
Matrix4x4 Camera::projectionMatrix() const {
    // A zero or inverted depth range would divide by zero; keep a sliver of depth.
    float n = std::max(nearClipPlane, 1e-4f);
    // With both planes at 0 this gives 0.0001 and 0.0011.
    float f = std::max(farClipPlane, n + 1e-3f);
    if (isOrthographic) return Matrix4x4::Orthographic(std::max(orthographicSize, 1e-4f), aspect(), n, f);
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 1e-2f, 179.0f), aspect(), n, f);
}

// x and y run from 0 to 1 across the view, so a point straight ahead lands on 0.5, 0.5. z is the
// depth in view space, not the projected depth, which is what ViewportToWorldPoint() expects back.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4(view, 1);
    float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    // The point at view depth v.z on the line through the viewport point.
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    Vector3 local;
    if (isOrthographic) {
        // orthographicSize is half the height of the view, and the aspect widens it sideways.
        float half = std::max(orthographicSize, 1e-4f);
        local = {nx * half * aspect(), ny * half, v.z};
    } else {
        // The field of view is vertical. At 90 degrees t is 1, so at depth 10 the top edge (y = 1)
        // lies 10 units above the axis and the right edge 10 times the aspect to the side.
        float t = std::tan(Mathf::Clamp(fieldOfView, 1e-2f, 179.0f) * kDeg2Rad * 0.5f);
        local = {nx * t * aspect() * v.z, ny * t * v.z, v.z};
    }
    // Only position and rotation are applied, as in worldToCameraMatrix(), so the object's scale
    // does not affect the result.
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

// The ray starts on the near plane, not at the camera. Orthographic rays all run parallel to
// forward; perspective rays fan out from the camera's position. The lower limit on the near
// distance keeps the start apart from that position, as their difference is the direction.
Ray Camera::ViewportPointToRay(Vector3 v) const {
    float n = std::max(nearClipPlane, 1e-4f);
    Vector3 nearPoint = ViewportToWorldPoint({v.x, v.y, n});
    if (isOrthographic) return Ray(nearPoint, transform().forward());
    return Ray(nearPoint, nearPoint - transform().position());
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

// ---- MeshRenderer ----

const MaterialData& MeshRenderer::material() const {
    // A shared material replaces the renderer's own material fields as a whole; the two are not
    // mixed. Without one, the renderer serves as its own material data.
    if (const Material* m = sharedMaterial.Get()) return *m;
    return *this;
}

const Mesh& MeshRenderer::resolvedMesh() const {
    if (const Mesh* m = staticMesh.Get()) return *m;
    return Mesh::Primitive(mesh);
}

const std::vector<MeshRenderer*>& MeshRenderer::all() { return PresentationList<MeshRenderer>::Items(); }
void MeshRenderer::OnEnable() { PresentationList<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { PresentationList<MeshRenderer>::RemoveUnordered(this); }
MeshRenderer::~MeshRenderer() { PresentationList<MeshRenderer>::Forget(this, false); }

// ---- Light and RenderSettings ----

const std::vector<Light*>& Light::all() { return PresentationList<Light>::Items(); }
void Light::OnEnable() { PresentationList<Light>::Add(this); }
void Light::OnDisable() { PresentationList<Light>::RemoveOrdered(this); }
Light::~Light() { PresentationList<Light>::Forget(this, true); }

// The settings enabled earliest are in force, and when they are disabled the next in order take
// over. With none enabled, a shared set of defaults is returned, so the caller always gets
// something to read.
const RenderSettings& RenderSettings::Active() {
    auto& items = PresentationList<RenderSettings>::Items();
    if (!items.empty()) return *items.front();
    static const RenderSettings defaults;
    return defaults;
}
void RenderSettings::OnEnable() { PresentationList<RenderSettings>::Add(this); }
void RenderSettings::OnDisable() { PresentationList<RenderSettings>::RemoveOrdered(this); }
RenderSettings::~RenderSettings() { PresentationList<RenderSettings>::Forget(this, true); }

// ---- ParticleSystem ----

namespace {
uint32_t NextParticleSeed() {
    // Each system gets its own stream; the counter keeps runs reproducible.
    static uint32_t counter = 0x9E3779B9u;
    counter = counter * 1664525u + 1013904223u;
    // The lowest bit is forced on because zero means "not seeded yet" in NextRandom() and is also
    // the one state xorshift can never leave.
    return counter | 1u;
}
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::all() { return PresentationList<ParticleSystem>::Items(); }

void ParticleSystem::OnEnable() {
    PresentationList<ParticleSystem>::Add(this);
    // Room for every particle from the first enable on, which is part of making the effect, rather
    // than from its first play (a gun's first shot).
    ReserveParticles();
    // Starts after the reserve, as Play() emits its burst at once.
    if (isAutoPlay) Play();
}

void ParticleSystem::ReserveParticles() {
    // A negative limit would turn into an enormous size_t, so it counts as zero.
    const auto most = static_cast<size_t>(std::max(0, maxParticles));
    _particles.reserve(most);
}

void ParticleSystem::OnDisable() {
    // Clearing _isEmitting lets the next Play() begin a new cycle, as Play() does not restart a
    // running one. The particle storage keeps its capacity.
    PresentationList<ParticleSystem>::RemoveUnordered(this);
    // A hidden effect comes back fresh, as an engine's effect does when its object is re-activated.
    _isEmitting = false;
    _particles.clear();
}

ParticleSystem::~ParticleSystem() { PresentationList<ParticleSystem>::Forget(this, false); }

float ParticleSystem::NextRandom() {
    // Seeded on the first draw, not on creation, so the order in which systems first emit decides
    // which stream each one gets.
    if (_randomState == 0) _randomState = NextParticleSeed();
    // xorshift32
    uint32_t x = _randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    _randomState = x;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to but not including 1.
    // Using all 32 bits could round up to 1.
    return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

// Does not restart an effect that is already emitting. The reserve is repeated because
// maxParticles may have changed since the last enable. Particles left from an earlier run stay.
void ParticleSystem::Play() {
    ReserveParticles();
    if (!_isEmitting) {
        _isEmitting = true;
        _cycleTime = 0;
        _emitDebt = 0;
        Emit(burstCount);
    }
}

// Ends emission only; Simulate() goes on moving and ageing the living particles until they expire.
void ParticleSystem::Stop() { _isEmitting = false; }

void ParticleSystem::Clear() { _particles.clear(); }

// Works whether or not the system is playing. A count of zero or less emits nothing, and particles
// beyond maxParticles are dropped, not queued.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(_particles.size()) >= maxParticles) return;
    Particle p;
    Vector3 localPos, localDir;
    if (shape == ParticleShape::Sphere) {
        // A direction uniform over the sphere, a point uniform inside it.
        float z = NextRandom() * 2 - 1, a = NextRandom() * 2 * kPi;
        // Equal steps in z cut equal areas from a sphere, so a uniform z and a uniform angle
        // spread directions evenly, with no crowding at the poles.
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        localDir = {r * std::cos(a), r * std::sin(a), z};
        // The cube root evens out the volume: a draw of 0.125 gives half the radius, and the inner
        // half-radius ball holds an eighth of the volume.
        localPos = localDir * (shapeRadius * std::cbrt(NextRandom()));
    } else {
        // The square root does the same for area: a draw of 0.25 gives half the radius, which
        // encloses a quarter of the disc.
        float a = NextRandom() * 2 * kPi, d = std::sqrt(NextRandom());
        Vector3 onDisc{std::cos(a) * d, std::sin(a) * d, 0};
        localPos = onDisc * shapeRadius;
        // Particles leave the disc's rim at the full cone angle and its centre straight ahead.
        float spread = std::tan(Mathf::Clamp(shapeAngle, 0.0f, 89.0f) * kDeg2Rad);
        // With a 45 degree angle spread is 1, so a rim particle leaves at 45 degrees and one
        // halfway out at about 26.6. The 89 degree limit keeps the tangent finite.
        localDir = Vector3{onDisc.x * spread, onDisc.y * spread, 1}.Normalized();
    }
    // World-space particles are placed once and no longer follow the object. The others stay in
    // its local space and move along with it.
    if (isWorldSpace) {
        const Transform& t = transform();
        p.position = t.TransformPoint(localPos);
        p.velocity = t.TransformDirection(localDir) * startSpeed;
    } else {
        p.position = localPos;
        p.velocity = localDir * startSpeed;
    }
    // SizeOf() and ColorOf() divide by the lifetime, so it must not be zero.
    p.lifetime = std::max(startLifetime, 1e-3f);
    _particles.push_back(p);
}

// Moves first and emits second, so a new particle keeps its starting position and age until the
// next step. A dt of zero changes nothing.
void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    Vector3 gravity = Vector3{0, -9.81f, 0} * gravityModifier;
    // Local particles need gravity in the object's own axes, or a tilted object would make them
    // fall sideways.
    if (!isWorldSpace) gravity = transform().InverseTransformDirection(gravity);
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = _particles.back();
            _particles.pop_back();
            // The last particle now sits in slot i and has not been aged yet, so i must not
            // advance. This does not keep the particles' order.
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!_isEmitting) return;
    // Carries fractions of a particle between steps. At 20 per second and steps of 0.016 s the
    // debt goes 0.32, 0.64, 0.96, 1.28; the fourth step emits one and keeps 0.28.
    _emitDebt += std::max(0.0f, emissionRate) * dt;
    // The small bias keeps a rate that should give whole particles (20/s for 0.2 s) from losing one
    // to rounding.
    int whole = static_cast<int>(_emitDebt + 1e-4f);
    // The bias can leave this slightly below zero, which the next step makes up, so the average
    // rate holds.
    _emitDebt -= static_cast<float>(whole);
    Emit(whole);
    _cycleTime += dt;
    // A duration of zero or less never ends the cycle. The small margin absorbs rounding in the
    // summed steps.
    if (duration > 0 && _cycleTime + 1e-5f >= duration) {
        if (isLooping) {
            // Carries the overshoot into the next cycle: 1.01 s into a 1 s cycle leaves 0.01. The
            // margin can end a cycle a touch early, hence the floor at zero.
            _cycleTime = std::max(0.0f, _cycleTime - duration);
            Emit(burstCount);
        } else {
            _isEmitting = false;
        }
    }
}

void ParticleSystem::LateUpdate() { Simulate(Time::DeltaTime()); }

float ParticleSystem::SizeOf(const Particle& p) const {
    if (!isSizeOverLifetime) return startSize;
    // Particles that survive a step are younger than their lifetime, so the ratio stays below 1.
    // From size 1 to 0, an age of 0.5 in a lifetime of 2 gives 0.75.
    return Mathf::Lerp(startSize, endSize, p.age / p.lifetime);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    if (!isColorOverLifetime) return startColor;
    return Color::Lerp(startColor, endColor, p.age / p.lifetime);
}

// ---- LineRenderer ----

const std::vector<LineRenderer*>& LineRenderer::all() { return PresentationList<LineRenderer>::Items(); }
void LineRenderer::OnEnable() { PresentationList<LineRenderer>::Add(this); }
void LineRenderer::OnDisable() { PresentationList<LineRenderer>::RemoveUnordered(this); }
LineRenderer::~LineRenderer() { PresentationList<LineRenderer>::Forget(this, false); }

// Points that remain keep their values when the count changes. A negative count empties the line.
void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<size_t>(std::max(0, count))); }

// An index out of range is ignored and does not grow the line, so the count has to be set first.
void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions[static_cast<size_t>(index)];
}

Vector3 LineRenderer::WorldPosition(int index) const {
    Vector3 p = GetPosition(index);
    return isWorldSpace ? p : transform().TransformPoint(p);
}

// ---- DebugLines ----

namespace {
// Ids only count up and are not reused, so removing an id a second time cannot hit a newer source.
// The map's order by id makes Collect() run sources in the order they were added.
struct DebugSources {
    std::map<int, std::pair<std::string, DebugLines::Source>> sources;
    int nextId = 1;
    bool isEnabled = false;
};
DebugSources& Debug() {
    static DebugSources d;
    return d;
}
}  // namespace

int DebugLines::AddSource(std::string name, Source source) {
    int id = Debug().nextId++;
    Debug().sources.emplace(id, std::make_pair(std::move(name), std::move(source)));
    return id;
}

void DebugLines::RemoveSource(int id) { Debug().sources.erase(id); }

bool DebugLines::HasSource(std::string_view name) {
    for (auto& [id, entry] : Debug().sources)
        if (entry.first == name) return true;
    return false;
}

// Appends to out without clearing it and does not consult isEnabled(), which is left to the
// caller. A source must not remove itself from within its call, as the loop is still standing on
// its entry.
void DebugLines::Collect(std::vector<DebugLine>& out) {
    for (auto& [id, entry] : Debug().sources)
        if (entry.second) entry.second(out);
}

bool DebugLines::isEnabled() { return Debug().isEnabled; }
void DebugLines::SetEnabled(bool enabled) { Debug().isEnabled = enabled; }

// ---- Registration ----

namespace {
// Shared by Material and MeshRenderer, which both carry MaterialData, so the two expose the same
// material fields under the same names.
template <class T>
void MaterialFields(TypeBuilder<T>& b) {
    b.Field("color", &MaterialData::color)
        .Field("mainTexture", &MaterialData::mainTexture)
        .Field("pattern", &MaterialData::pattern)
        .Field("patternColor", &MaterialData::patternColor)
        .Field("tiling", &MaterialData::tiling)
        .Field("isWorldTiling", &MaterialData::isWorldTiling)
        .Field("isUnlit", &MaterialData::isUnlit);
}
}  // namespace

void RegisterPresentationTypes() {
    RegisterMeshTypes();
    auto& r = Registry::Get();
    r.Record<Rect>("Rect")
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);

    r.Component<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("isOrthographic", &Camera::isOrthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("rect", &Camera::rect)
        .Field("targetTexture", &Camera::targetTexture)
        .Field("targetTextureSize", &Camera::targetTextureSize);

    // The builder is held in a variable because MaterialFields() takes it by reference.
    auto material = r.Asset<Material>("Material");
    MaterialFields(material);
    auto renderer = r.Component<MeshRenderer>("MeshRenderer");
    renderer.Field("mesh", &MeshRenderer::mesh)
        .Field("staticMesh", &MeshRenderer::staticMesh)
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .Field("isStatic", &MeshRenderer::isStatic);
    MaterialFields(renderer);

    r.Component<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);

    r.Component<RenderSettings>("RenderSettings")
        .Field("ambientLight", &RenderSettings::ambientLight)
        .Field("isFogEnabled", &RenderSettings::isFogEnabled)
        .Field("fogMode", &RenderSettings::fogMode)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogDensity", &RenderSettings::fogDensity)
        .Field("fogStartDistance", &RenderSettings::fogStartDistance)
        .Field("fogEndDistance", &RenderSettings::fogEndDistance)
        .Field("skyColor", &RenderSettings::skyColor)
        .Field("horizonColor", &RenderSettings::horizonColor);

    // Only the settings are registered. Living particles, emission debt, cycle time and random
    // state are left out, being rebuilt as the effect runs.
    r.Component<ParticleSystem>("ParticleSystem")
        .Field("isAutoPlay", &ParticleSystem::isAutoPlay)
        .Field("isLooping", &ParticleSystem::isLooping)
        .Field("duration", &ParticleSystem::duration)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("isSizeOverLifetime", &ParticleSystem::isSizeOverLifetime)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("isColorOverLifetime", &ParticleSystem::isColorOverLifetime)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("isWorldSpace", &ParticleSystem::isWorldSpace)
        .Field("isAdditive", &ParticleSystem::isAdditive)
        .Operation("Play", &ParticleSystem::Play)
        .Operation("Stop", &ParticleSystem::Stop)
        .Operation("Clear", &ParticleSystem::Clear)
        .Operation("Emit", &ParticleSystem::Emit);

    r.Component<LineRenderer>("LineRenderer")
        .Field("positions", &LineRenderer::positions)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("isWorldSpace", &LineRenderer::isWorldSpace)
        .Field("isLooping", &LineRenderer::isLooping);
}

}  // namespace sb
