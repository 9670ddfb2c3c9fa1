// What a wheel shows of the last physics step: its model turned, spun and lifted with the
// suspension, skid marks on the ground while it slides, and the tyre's squeal.
#include "platform/Audio.h"
#include "platform/Mesh.h"
#include "platform/Presentation.h"
#include "platform/Vehicle.h"

namespace sb {

namespace {

std::vector<VehicleSkidmarks*> gSkidmarks;  // enabled ones, in the order they were enabled

// Louder with more slide, from the skid threshold up.
float SquealVolume(float skid) { return Mathf::Clamp01((skid - VehicleWheel::kSkidSlip) * 2.5f); }

}  // namespace

// ---- The wheel ----

void VehicleWheel::Awake() {
    if (GameObject* model = wheelModel.Get()) {
        _modelPosition = model->transform().localPosition();
        _modelRotation = model->transform().localRotation();
    }
}

// Marks and sound of a player-driven wheel.
void VehicleWheel::Update() {
    if (VehicleSettings::isSlowMo) return;
    const bool sliding = _vehicle && isPlayerDriving && isGrounded && _skid > kSkidSlip;
    if (AudioSource* sound = tyreSound.Get()) {
        if (sliding) {
            sound->volume = SquealVolume(_skid);
            if (!sound->isPlaying()) sound->Play();
        } else if (sound->isPlaying()) {
            sound->Stop();
        }
    }
    VehicleSkidmarks* marks = VehicleSkidmarks::Current();
    if (!sliding || !marks) {
        _lastMark = -1;
        return;
    }
    if (_lastMark >= 0 && (_contact - _lastMarkPoint).SqrMagnitude() < marks->minDistance * marks->minDistance) return;
    const Vector3 forward = _vehicle->transform().forward();
    _lastMark = marks->AddSkidMark(_contact, _contactNormal, forward, width, _lastMark);
    _lastMarkPoint = _contact;
}

// The model in the car's frame, from the suspension's length: it never lags the body it is on.
void VehicleWheel::LateUpdate() {
    if (VehicleSettings::isSlowMo || !_vehicle) return;
    GameObject* model = wheelModel.Get();
    if (!model) return;
    // Steered about the car's up axis, then spun about the axle.
    const float s = steerAngle * 0.5f * kDeg2Rad, p = _spin * 0.5f * kDeg2Rad;
    const Quaternion turn = Quaternion{0, std::sin(s), 0, std::cos(s)} * Quaternion{std::sin(p), 0, 0, std::cos(p)};
    model->transform().SetLocalPosition(_modelPosition + Vector3::up() * compression);
    model->transform().SetLocalRotation(turn * _modelRotation);
}

void VehicleWheel::OnDisable() {
    _lastMark = -1;
    if (AudioSource* sound = tyreSound.Get(); sound && sound->isPlaying()) sound->Stop();
}

// ---- Skid marks ----

VehicleSkidmarks::VehicleSkidmarks() : _mesh(std::make_unique<Mesh>()) {}
VehicleSkidmarks::~VehicleSkidmarks() { std::erase(gSkidmarks, this); }

VehicleSkidmarks* VehicleSkidmarks::Current() { return gSkidmarks.empty() ? nullptr : gSkidmarks.front(); }

const Mesh& VehicleSkidmarks::mesh() const { return *_mesh; }

// The mesh's arrays are sized once: every mark is a quad of four vertices of its own, and an unused
// quad has all four at one point, so it draws nothing.
void VehicleSkidmarks::Awake() {
    const int n = std::max(maxMarks, 1);
    Mesh& m = *_mesh;
    m.vertices.assign(static_cast<size_t>(n) * 4, Vector3::zero());
    m.normals.assign(static_cast<size_t>(n) * 4, Vector3::up());
    m.triangles.resize(static_cast<size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        const int v = i * 4;
        // Clockwise seen from above: start left, end left, end right; start left, end right, start right.
        const int quad[6] = {v, v + 3, v + 2, v, v + 2, v + 1};
        std::copy(std::begin(quad), std::end(quad), m.triangles.begin() + static_cast<ptrdiff_t>(i) * 6);
    }
    m.MarkChanged();
    _ends.assign(static_cast<size_t>(n), Point{});
    auto* renderer = GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>();
    renderer->staticMesh = _mesh.get();
    renderer->color = color;
    renderer->isUnlit = true;
}

void VehicleSkidmarks::OnEnable() { gSkidmarks.push_back(this); }
void VehicleSkidmarks::OnDisable() { std::erase(gSkidmarks, this); }

int VehicleSkidmarks::AddSkidMark(Vector3 point, Vector3 normal, Vector3 forward, float width, int lastIndex) {
    const int n = static_cast<int>(_ends.size());
    if (n == 0) return -1;
    const Vector3 up = normal.SqrMagnitude() > 0.5f ? normal.Normalized() : Vector3::up();
    Vector3 across = Vector3::Cross(up, forward).Normalized();
    if (across.SqrMagnitude() < 0.5f) across = Vector3::right();
    const Vector3 centre = point + up * groundOffset;
    const Point end{centre - across * (width * 0.5f), centre + across * (width * 0.5f)};
    const int slot = _next;
    _next = (_next + 1) % n;
    _count = std::min(_count + 1, n);
    // A new mark starts with a quad of no size, which the next point of it stretches out.
    const Point start = lastIndex >= 0 && lastIndex < n ? _ends[static_cast<size_t>(lastIndex)] : end;
    Mesh& m = *_mesh;
    const size_t v = static_cast<size_t>(slot) * 4;
    m.vertices[v] = start.left;
    m.vertices[v + 1] = start.right;
    m.vertices[v + 2] = end.right;
    m.vertices[v + 3] = end.left;
    for (size_t k = 0; k < 4; ++k) m.normals[v + k] = up;
    m.MarkChanged();
    _ends[static_cast<size_t>(slot)] = end;
    return slot;
}

}  // namespace sb
