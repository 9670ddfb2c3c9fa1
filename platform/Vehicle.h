// Vehicles: a drivable car on raycast wheels, its four wheels with their skid marks and tyre sound,
// an AI driver that follows waypoint routes, a chase camera, the dashboard's display and touch
// controls, and the global driving-behaviour presets.
//
// A car is an object with a Rigidbody (the chassis, its colliders below it), a VehicleController
// and four VehicleWheel objects below it. The controller simulates only while it is enabled, its
// body is not kinematic and no slow motion runs (VehicleSettings::isSlowMo): it then joins the
// physics world's step, where each wheel casts a ray for its suspension and grips the ground.
//
// Units: metres, seconds, kilograms, newtons; speeds that the game shows are km/h, angles degrees.
// The car's axes are its object's: X right, Y up, Z forward.
//
// Order within a fixed step: the components' FixedUpdate (the AI driver and the player's input
// write the controller's inputs), then the physics step, during which the controller turns its
// inputs into engine force, brakes and steering, runs the nitro step and moves the wheels. Wheels
// show what the last step did: their models follow in LateUpdate, marks and sound in Update.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/LayerMask.h"
#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class AudioSource;
class Image;
class Mesh;
class PhysicsWorld;
class PointerArea;
class Rigidbody;
class Text;
class VehicleController;
class VehicleWheel;

// ---- Global settings ----

// How a car handles: a preset of the helpers that make driving arcade-easy, and of the grip.
struct VehicleBehaviour {
    std::string name;
    // The share of each turn of the heading that the velocity follows at once (0 none, 1 all): a
    // car goes where it points instead of sliding on.
    float steeringHelper = 0.6f;
    // Damps the yaw rate at speed (per second at 100 km/h and above), so turns settle.
    float angularDragHelper = 0.5f;
    // Steers into a rear slide by itself: the drift angle times this, in fractions of full lock.
    float counterSteering = 0.3f;
    float frontGrip = 1;  // times each wheel's frictionSlip
    float rearGrip = 1;
    float handbrakeGrip = 0.45f;     // the rear grip's share left while the handbrake is pulled
    float gripRecoveryTime = 0.5f;   // seconds the rear grip takes to come back after the handbrake
    float steerAngleFactor = 1;      // times the controller's steering angles
};

// The package's settings, one set for the whole game. The behaviour presets are 0 "Default" (the
// everyday street car), 1 "Grip" (planted, for racing lines) and 2 "Drift" (the game's drift mode:
// a loose rear that the handbrake and throttle swing out, more lock, steering that catches the
// slide).
class VehicleSettings {
public:
    // The game's slow motion sets this: while it is set every vehicle, wheel and AI update is
    // skipped (bodies still fall and roll under physics; inputs keep their values).
    static inline bool isSlowMo = false;

    static VehicleSettings& Instance();

    int behaviourIndex = 0;
    std::vector<VehicleBehaviour> behaviours = DefaultBehaviours();

    // The preset in force; an index out of range reads as preset 0.
    const VehicleBehaviour& behaviour() const;
    static std::vector<VehicleBehaviour> DefaultBehaviours();
};

// ---- The game's nitro step ----

// Implemented by a component of the game (on the car, or set as the controller's nitroHandler) to
// run its own nitro logic in the vehicle's physics step: burning the amount, the HUD, the sound.
// Without one the controller burns nitroConsumption per second itself while boosting.
class IVehicleNitro {
public:
    virtual ~IVehicleNitro() = default;
    // Called every physics step of a simulating vehicle, before the boost is applied; the boost is
    // applied in the steps where `vehicle.isBoostRequested()` held as the step began.
    virtual void NitroStep(VehicleController& vehicle, float fixedDeltaTime) = 0;
};

// ---- The car ----

enum class VehicleDrive : uint8_t { FrontWheels, RearWheels, AllWheels };

// What the driver asks for: pedals and handbrake 0..1, steering -1 (left) .. 1 (right).
struct VehicleInputs {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0, boost = 0;
};

class VehicleController : public Component {
public:
    static constexpr float kFullNitro = 500;

    // The wheels, set when the car is authored; a car missing one does not drive (an error says so).
    Ref<VehicleWheel> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;

    // ---- Engine and gearbox ----
    VehicleDrive drive = VehicleDrive::RearWheels;
    float maxEngineTorque = 260;  // N m at the curve's peak; the game adds to it and takes it back
    // The engine's torque as fractions of maxEngineTorque from 0 to maxEngineRPM, evenly spaced.
    std::vector<float> torqueCurve{0.55f, 0.75f, 0.9f, 1.0f, 0.95f, 0.8f};
    float minEngineRPM = 1000;
    float maxEngineRPM = 7000;  // the limiter
    float launchRPM = 3500;     // the clutch slips at this engine speed until the wheels catch up
    std::vector<float> gearRatios{3.4f, 2.1f, 1.5f, 1.15f, 0.95f, 0.8f};
    float reverseGearRatio = 3.2f;
    float finalDriveRatio = 3.9f;
    float drivetrainEfficiency = 0.85f;
    float shiftUpRPM = 6500;
    float shiftDownRPM = 3000;
    float shiftTime = 0.15f;    // seconds without drive while a gear changes
    float maxSpeed = 180;       // km/h: the engine gives nothing beyond it
    float maxReverseSpeed = 30; // km/h

    // ---- Brakes and resistance ----
    float brakeForce = 3500;        // N per wheel at full brake
    float handbrakeForce = 5000;    // N per rear wheel
    float rollingResistance = 180;  // N for the whole car, against its motion on the ground
    float airDrag = 0.38f;          // N per (m/s)^2

    // ---- Steering: the lock narrows with speed, and the wheels take time to turn ----
    float maxSteerAngle = 35;                 // degrees at a standstill
    float highSpeedSteerAngle = 8;            // degrees at highSpeedSteerAngleAtSpeed and above
    float highSpeedSteerAngleAtSpeed = 120;   // km/h
    float steerSpeed = 4;                     // full locks per second the wheels turn at

    // ---- Staying on its wheels ----
    float downforce = 1.5f;        // N per (m/s)^2, while every wheel touches
    float antiRollForce = 8000;    // N per metre of compression difference across an axle
    float maxTiltAngle = 50;       // degrees from upright that the body is kept within
    // What the wheels stand on. Triggers, the car itself, character controllers and ragdoll parts
    // (bodies with joints) are never stood on.
    LayerMask wheelLayers = ~(1u << 2);

    // ---- Nitro ----
    float nitroAmount = kFullNitro;  // 0..500, read-write
    float nitroConsumption = 50;     // per second while boosting
    float nitroTorque = 200;         // N m added to the engine while boosting
    // The game's IVehicleNitro; empty: the first component on this object that implements it.
    Ref<Component> nitroHandler;

    // ---- Inputs ----
    // False: no throttle, the brakes held; the AI driver stands still too.
    bool canControl = true;
    // Set while an AI driver (or a script) feeds the inputs; otherwise they come from the player's
    // keys ("Vertical" throttle and brake, "Horizontal" steering, Space handbrake, Left Shift boost)
    // and the dashboard's touch controls.
    bool isExternallyDriven = false;
    float throttleInput = 0;
    float brakeInput = 0;
    float steerInput = 0;
    float handbrakeInput = 0;
    float boostInput = 0;

    // ---- What the last step did (read-only) ----
    float speed = 0;        // km/h: the body's speed times 3.6
    float driftAngle = 0;   // the mean of the rear wheels' sideways slip, signed
    bool isDrifting = false;  // |driftAngle| above kDriftThreshold
    int currentGear = 1;    // -1 reverse, 0 neutral, 1.. forward
    float engineRPM = 0;
    bool isBoosting = false;  // the nitro boost was applied in the last step
    bool isGrounded = false;  // some wheel touches the ground

    static constexpr float kDriftThreshold = 0.25f;

    // The nitro step's condition: boost and throttle at 0.8 or more and more than 5 of nitro.
    bool isBoostRequested() const;
    // Front left, front right, rear left, rear right; empty slots for wheels not set.
    std::array<VehicleWheel*, 4> wheels() const;
    // Whether the controller is in the physics step now (enabled, a dynamic body, four wheels).
    bool isSimulating() const;
    // Touch controls from the dashboard, read with the keys while the player drives.
    void SetDashboardInputs(const VehicleInputs& inputs) { _dashboard = inputs; }
    // Puts the car at rest: velocities, engine and steering back to zero.
    void ResetVehicle();

    VehicleController();
    ~VehicleController() override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    struct Impl;

private:
    friend class VehicleWheel;
    void ReadPlayerInputs();
    std::unique_ptr<Impl> _impl;
    VehicleInputs _dashboard;
};

// One wheel: its suspension, grip and look. The object marks the wheel's centre with the suspension
// at its rest length (unloaded); under the car's weight the body settles about
// g / (4 x suspensionStiffness) lower.
class VehicleWheel : public Component {
public:
    float radius = 0.33f;
    float width = 0.22f;
    float suspensionRestLength = 0.3f;
    float suspensionTravel = 0.2f;      // how far it compresses, metres
    // Spring and dampers per unit of the chassis's mass, as the library takes them: four wheels
    // at 40 settle about 6 cm and bounce at 2 Hz.
    float suspensionStiffness = 40;
    float dampingCompression = 2.5f;
    float dampingRelaxation = 3.2f;
    float maxSuspensionForce = 25000;   // N
    // Grip: the friction circle's radius is this times the wheel's load.
    float frictionSlip = 1.3f;
    // How much of a side force's roll the body feels (0 none, 1 all).
    float rollInfluence = 0.15f;
    // The visual wheel that is turned, spun and lifted with the suspension; empty: none.
    Ref<GameObject> wheelModel;
    // Looped while the wheel slides, louder the more it slides; empty: silent.
    Ref<AudioSource> tyreSound;

    // The game sets this on the car the player is at. Only such wheels shape their grip (the
    // handbrake's slide and its recovery, the behaviour preset), measure their slip, lay skid
    // marks and sound; others roll with their plain grip and report no slip.
    bool isPlayerDriving = false;

    // ---- What the last step did (read-only) ----
    bool isGrounded = false;
    float compression = 0;     // metres
    float sidewaysSlip = 0;    // sideways velocity over speed at the contact, -1..1 (right positive)
    float forwardSlip = 0;     // wheelspin (+) or lock (-), 0..1 of the grip used up
    float steerAngle = 0;      // degrees, right positive
    float rpm = 0;

    // Sliding enough to mark the road and squeal.
    static constexpr float kSkidSlip = 0.2f;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    friend class VehicleController;
    friend struct VehicleController::Impl;
    VehicleController* _vehicle = nullptr;  // set while a controller simulates with this wheel
    float _spin = 0;  // degrees about the axle
    Vector3 _contact, _contactNormal;
    float _skid = 0;  // 0..1, how much the wheel slides
    int _lastMark = -1;
    Vector3 _lastMarkPoint;
    Quaternion _modelRotation;  // the model's authored local rotation
    Vector3 _modelPosition;
};

// Skid marks: one mesh of flat quads on the ground shared by every wheel of the scene, drawn by the
// MeshRenderer on this object (added if missing). The oldest marks give way to new ones.
class VehicleSkidmarks : public Component {
public:
    int maxMarks = 1024;          // quads
    float minDistance = 0.25f;    // metres between two points of a mark
    float groundOffset = 0.02f;   // above the ground, against z-fighting
    Color color{0.06f, 0.06f, 0.06f, 0.75f};

    // The marks of the scene, or nullptr.
    static VehicleSkidmarks* Current();

    // Continues the mark that ends at `lastIndex` (-1: starts a new one) to `point` on a ground
    // with `normal`, `width` wide; returns the index to continue from.
    int AddSkidMark(Vector3 point, Vector3 normal, Vector3 forward, float width, int lastIndex);
    int markCount() const { return _count; }
    const Mesh& mesh() const;

    VehicleSkidmarks();
    ~VehicleSkidmarks() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::unique_ptr<Mesh> _mesh;
    struct Point {
        Vector3 left, right;
    };
    std::vector<Point> _ends;  // per slot: where its quad ends, for the next one to start
    int _next = 0;
    int _count = 0;
};

// ---- The AI driver ----

// A route: its waypoints in order (empty: this object's children, in order, at Awake).
class AIWaypointsContainer : public Component {
public:
    std::vector<Ref<GameObject>> waypoints;
    bool isLoop = true;  // after the last waypoint, the first again; else the driver stops there

    int WaypointCount() const { return static_cast<int>(waypoints.size()); }
    // The waypoint's world position; a destroyed one reads as this object's.
    Vector3 WaypointPosition(int index) const;

    void Awake() override;
};

// A trigger volume where AI drivers slow down to targetSpeed.
class AIBrakeZone : public Component {
public:
    float targetSpeed = 25;  // km/h
};

// Drives the VehicleController on its object along a route: steers for the next waypoint, slows
// for sharp turns, brake zones and what its three obstacle rays see ahead, and feeds the throttle,
// brake and steering in each physics step. Its work is skipped while slow motion runs, while the
// vehicle cannot be controlled (the inputs keep their values) and while isOnFrontChar is set; then
// it holds the car still, so that a car with someone standing in front of it stops.
class AICarController : public Component {
public:
    Ref<AIWaypointsContainer> waypointsContainer;
    int currentWaypoint = 0;
    float waypointReachedDistance = 6;  // metres
    float maximumSpeed = 60;            // km/h on a straight
    float cornerSpeed = 25;             // km/h for a right-angle turn at the next waypoint
    float steerSensitivity = 1.5f;      // full lock per radian off the waypoint's bearing
    float obstacleRayLength = 20;       // metres ahead
    float stopDistance = 6;             // metres ahead where an obstacle stops it
    Vector3 rayOrigin{0, 0.6f, 2.2f};   // the front bumper, in the car's space
    LayerMask obstacleLayers = ~(1u << 2);
    // The game's flag: someone stands in front of the car (set and cleared by its front trigger).
    bool isOnFrontChar = false;

    // ---- What the last step did (read-only) ----
    float targetSpeed = 0;       // km/h the driver aimed for
    float obstacleDistance = 0;  // metres to what the middle ray saw, 0 for nothing
    int lapCount = 0;            // times the route came round to its first waypoint
    bool isInBrakeZone = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    VehicleController* Vehicle();
    float ObstacleAhead(VehicleController& vehicle, float& steerAway) const;
    Ref<VehicleController> _vehicle;
    std::vector<Ref<AIBrakeZone>> _brakeZones;  // zones the car is in
};

// ---- Presentation ----

// A third-person chase camera behind the target vehicle, on an object with a Camera. Its field of
// view widens from minFieldOfView at a standstill to maxFieldOfView at fieldOfViewSpeed; the game
// sets both (the drift mode widens them with the drift angle).
class VehicleCamera : public Component {
public:
    Ref<VehicleController> targetVehicle;
    float distance = 6.5f;        // metres behind
    float height = 2.2f;          // metres above the car's origin
    float lookAtHeight = 1.0f;    // the point looked at, above the car's origin
    float followSpeed = 4;        // how fast it swings behind a turning car (per second)
    float minFieldOfView = 55;    // degrees
    float maxFieldOfView = 72;
    float fieldOfViewSpeed = 150; // km/h
    // What the camera does not go through: it moves in front of a wall between it and the car.
    LayerMask collisionLayers = ~(1u << 2);

    void SetTarget(VehicleController* vehicle);
    void LateUpdate() override;

private:
    float _yaw = 0;
    bool _hasView = false;
    const VehicleController* _viewOf = nullptr;
};

// The HUD's dashboard: speed in km/h, gear and the nitro gauge of its vehicle. Texts and images
// are optional.
class VehicleDashboardDisplay : public Component {
public:
    Ref<VehicleController> vehicle;
    Ref<Text> speedText;   // "123"
    Ref<Text> gearText;    // "R", "N", "1", ...
    Ref<Image> nitroBar;   // filled nitro / 500
    Ref<Image> rpmBar;     // filled engine speed / maxEngineRPM

    void SetVehicle(VehicleController* v) { vehicle = v; }
    void Update() override;

private:
    int _shownSpeed = -1, _shownGear = -100;
};

// The touch controls for driving: pedals, steering buttons, handbrake and nitro, each a
// PointerArea (any may be empty). While enabled it hands what is pressed to its vehicle.
class VehicleDashboardInputs : public Component {
public:
    Ref<VehicleController> vehicle;
    Ref<PointerArea> throttleButton, brakeButton, leftButton, rightButton, handbrakeButton, boostButton;

    void SetVehicle(VehicleController* v);
    void Update() override;
    void OnDisable() override;
};

void RegisterVehicleTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::VehicleDrive, "FrontWheels", "RearWheels", "AllWheels")
