// The vehicle package's global settings and the registration of its types.
#include "platform/Audio.h"
#include "platform/Registry.h"
#include "platform/UI.h"
#include "platform/Vehicle.h"

namespace sb {

// The one settings object is built on the first call, so callers don't depend on the order in
// which static objects of different files are initialised. It is handed out by reference, so a
// change made through one caller is seen by the others.
VehicleSettings& VehicleSettings::Instance() {
    static VehicleSettings settings;
    return settings;
}

// Always yields a usable mode, whatever the index holds. With three modes, index 2 gives the
// third, while 3 or -1 gives the first; with an empty list the result is a record of plain
// defaults. The reference may point into the list itself, so don't hold it across a change to that
// list.
const VehicleBehaviour& VehicleSettings::behaviour() const {
    // Static because it is returned by reference: an ordinary local would be gone once the call
    // ends.
    static const VehicleBehaviour fallback;
    // The sign is tested before the cast to size_t, where -1 would turn into a huge index.
    if (behaviourIndex >= 0 && behaviourIndex < static_cast<int>(behaviours.size())) return behaviours[static_cast<size_t>(behaviourIndex)];
    // Both branches are const objects of the same type, so the conditional yields a reference to
    // one of them and not a temporary copy.
    return behaviours.empty() ? fallback : behaviours.front();
}

// Builds a fresh list on each call, so the caller may edit the result freely. Each mode starts
// from the record's member defaults and sets only what differs, so changing a default in the
// record also changes every mode here that doesn't override it.
std::vector<VehicleBehaviour> VehicleSettings::DefaultBehaviours() {
    // Nothing but the name is set: this mode is the record's defaults, the same values behaviour()
    // falls back to when the list is empty.
    VehicleBehaviour street;
    street.name = "Default";
    VehicleBehaviour grip;
    grip.name = "Grip";
    grip.steeringHelper = 0.8f;
    grip.angularDragHelper = 0.8f;
    grip.counterSteering = 0.2f;
    grip.frontGrip = 1.1f;
    // The rear value is kept above the front one, 1.15 against 1.1; the drift mode goes the other
    // way and lowers the rear.
    grip.rearGrip = 1.15f;
    grip.handbrakeGrip = 0.6f;
    grip.gripRecoveryTime = 0.3f;
    // The drift mode: a looser rear that the throttle (and the game's extra torque) swings out, a
    // wider lock, and a counter-steer that catches the slide. The helpers stay near the default's:
    // below a steering helper of about 0.55 a handbrake turn at 70 km/h spins the car round.
    VehicleBehaviour drift;
    drift.name = "Drift";
    drift.angularDragHelper = 0.4f;
    drift.counterSteering = 1.0f;
    // Only the rear is changed here. The front grip and the steering helper keep the record's
    // defaults, so retuning those defaults also shifts the balance of this mode.
    drift.rearGrip = 0.9f;
    drift.handbrakeGrip = 0.5f;
    // Twice the grip mode's 0.3.
    drift.gripRecoveryTime = 0.6f;
    drift.steerAngleFactor = 1.1f;
    // The order matters, because behaviourIndex is a position: in a list laid out like this, 0 is
    // Default, 1 is Grip and 2 is Drift. The first entry is also the one behaviour() returns for
    // an index out of range, so put new modes at the end.
    return {street, grip, drift};
}

// Ties each name to a pointer to the member. The compiler checks the pointer but not the string,
// so renaming a member in C++ leaves its registered name as it was, and whatever looks the field
// up by that string depends on it staying the same.
void RegisterVehicleTypes() {
    Registry& r = Registry::Get();
    // A record, not a component: modes are plain values, copied into lists as DefaultBehaviours
    // does. Every member that function sets is listed here; a new tuning member needs its own line
    // to be reachable by name.
    r.Record<VehicleBehaviour>("VehicleBehaviour")
        .Field("name", &VehicleBehaviour::name)
        .Field("steeringHelper", &VehicleBehaviour::steeringHelper)
        .Field("angularDragHelper", &VehicleBehaviour::angularDragHelper)
        .Field("counterSteering", &VehicleBehaviour::counterSteering)
        .Field("frontGrip", &VehicleBehaviour::frontGrip)
        .Field("rearGrip", &VehicleBehaviour::rearGrip)
        .Field("handbrakeGrip", &VehicleBehaviour::handbrakeGrip)
        .Field("gripRecoveryTime", &VehicleBehaviour::gripRecoveryTime)
        .Field("steerAngleFactor", &VehicleBehaviour::steerAngleFactor);
    // Tuning values such as gearRatios stand beside running state such as speed, currentGear and
    // engineRPM, which the dashboard reads. In currentGear a negative value is shown as reverse, 0
    // as neutral and a positive one as the gear's number. ResetVehicle is registered as an
    // operation, so it is a method to call by name and not a value.
    r.Component<VehicleController>("VehicleController")
        .Field("frontLeftWheel", &VehicleController::frontLeftWheel)
        .Field("frontRightWheel", &VehicleController::frontRightWheel)
        .Field("rearLeftWheel", &VehicleController::rearLeftWheel)
        .Field("rearRightWheel", &VehicleController::rearRightWheel)
        .Field("drive", &VehicleController::drive)
        .Field("maxEngineTorque", &VehicleController::maxEngineTorque)
        .Field("torqueCurve", &VehicleController::torqueCurve)
        .Field("minEngineRPM", &VehicleController::minEngineRPM)
        .Field("maxEngineRPM", &VehicleController::maxEngineRPM)
        .Field("launchRPM", &VehicleController::launchRPM)
        .Field("gearRatios", &VehicleController::gearRatios)
        .Field("reverseGearRatio", &VehicleController::reverseGearRatio)
        .Field("finalDriveRatio", &VehicleController::finalDriveRatio)
        .Field("drivetrainEfficiency", &VehicleController::drivetrainEfficiency)
        .Field("shiftUpRPM", &VehicleController::shiftUpRPM)
        .Field("shiftDownRPM", &VehicleController::shiftDownRPM)
        .Field("shiftTime", &VehicleController::shiftTime)
        .Field("maxSpeed", &VehicleController::maxSpeed)
        .Field("maxReverseSpeed", &VehicleController::maxReverseSpeed)
        .Field("brakeForce", &VehicleController::brakeForce)
        .Field("handbrakeForce", &VehicleController::handbrakeForce)
        .Field("rollingResistance", &VehicleController::rollingResistance)
        .Field("airDrag", &VehicleController::airDrag)
        .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .Field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .Field("highSpeedSteerAngleAtSpeed", &VehicleController::highSpeedSteerAngleAtSpeed)
        .Field("steerSpeed", &VehicleController::steerSpeed)
        .Field("downforce", &VehicleController::downforce)
        .Field("antiRollForce", &VehicleController::antiRollForce)
        .Field("maxTiltAngle", &VehicleController::maxTiltAngle)
        .Field("wheelLayers", &VehicleController::wheelLayers)
        .Field("nitroAmount", &VehicleController::nitroAmount)
        .Field("nitroConsumption", &VehicleController::nitroConsumption)
        .Field("nitroTorque", &VehicleController::nitroTorque)
        .Field("nitroHandler", &VehicleController::nitroHandler)
        .Field("canControl", &VehicleController::canControl)
        .Field("isExternallyDriven", &VehicleController::isExternallyDriven)
        .Field("throttleInput", &VehicleController::throttleInput)
        .Field("brakeInput", &VehicleController::brakeInput)
        .Field("steerInput", &VehicleController::steerInput)
        .Field("handbrakeInput", &VehicleController::handbrakeInput)
        .Field("boostInput", &VehicleController::boostInput)
        .Field("speed", &VehicleController::speed)
        .Field("driftAngle", &VehicleController::driftAngle)
        .Field("isDrifting", &VehicleController::isDrifting)
        .Field("currentGear", &VehicleController::currentGear)
        .Field("engineRPM", &VehicleController::engineRPM)
        .Field("isBoosting", &VehicleController::isBoosting)
        .Field("isGrounded", &VehicleController::isGrounded)
        .Operation("ResetVehicle", &VehicleController::ResetVehicle);
    // The wheel's own Update and LateUpdate read several of these each frame: isPlayerDriving and
    // isGrounded gate the squeal and the marks, width sets how wide a mark is, and steerAngle and
    // compression pose the model.
    r.Component<VehicleWheel>("VehicleWheel")
        .Field("radius", &VehicleWheel::radius)
        .Field("width", &VehicleWheel::width)
        .Field("suspensionRestLength", &VehicleWheel::suspensionRestLength)
        .Field("suspensionTravel", &VehicleWheel::suspensionTravel)
        .Field("suspensionStiffness", &VehicleWheel::suspensionStiffness)
        .Field("dampingCompression", &VehicleWheel::dampingCompression)
        .Field("dampingRelaxation", &VehicleWheel::dampingRelaxation)
        .Field("maxSuspensionForce", &VehicleWheel::maxSuspensionForce)
        .Field("frictionSlip", &VehicleWheel::frictionSlip)
        .Field("rollInfluence", &VehicleWheel::rollInfluence)
        .Field("wheelModel", &VehicleWheel::wheelModel)
        .Field("tyreSound", &VehicleWheel::tyreSound)
        .Field("isPlayerDriving", &VehicleWheel::isPlayerDriving)
        .Field("isGrounded", &VehicleWheel::isGrounded)
        .Field("compression", &VehicleWheel::compression)
        .Field("sidewaysSlip", &VehicleWheel::sidewaysSlip)
        .Field("forwardSlip", &VehicleWheel::forwardSlip)
        .Field("steerAngle", &VehicleWheel::steerAngle)
        .Field("rpm", &VehicleWheel::rpm);
    // maxMarks and color are read once, in Awake, so a later change doesn't reach the mesh;
    // minDistance and groundOffset are read as marks are laid and take effect at once. A maxMarks
    // of 100 sizes the mesh to 400 vertices and 600 indices, and 0 is treated as 1.
    r.Component<VehicleSkidmarks>("VehicleSkidmarks")
        .Field("maxMarks", &VehicleSkidmarks::maxMarks)
        .Field("minDistance", &VehicleSkidmarks::minDistance)
        .Field("groundOffset", &VehicleSkidmarks::groundOffset)
        .Field("color", &VehicleSkidmarks::color);
    r.Component<AIWaypointsContainer>("AIWaypointsContainer")
        .Field("waypoints", &AIWaypointsContainer::waypoints)
        .Field("isLoop", &AIWaypointsContainer::isLoop);
    r.Component<AIBrakeZone>("AIBrakeZone").Field("targetSpeed", &AIBrakeZone::targetSpeed);
    r.Component<AICarController>("AICarController")
        .Field("waypointsContainer", &AICarController::waypointsContainer)
        .Field("currentWaypoint", &AICarController::currentWaypoint)
        .Field("waypointReachedDistance", &AICarController::waypointReachedDistance)
        .Field("maximumSpeed", &AICarController::maximumSpeed)
        .Field("cornerSpeed", &AICarController::cornerSpeed)
        .Field("steerSensitivity", &AICarController::steerSensitivity)
        .Field("obstacleRayLength", &AICarController::obstacleRayLength)
        .Field("stopDistance", &AICarController::stopDistance)
        .Field("rayOrigin", &AICarController::rayOrigin)
        .Field("obstacleLayers", &AICarController::obstacleLayers)
        .Field("isOnFrontChar", &AICarController::isOnFrontChar)
        .Field("targetSpeed", &AICarController::targetSpeed)
        .Field("obstacleDistance", &AICarController::obstacleDistance)
        .Field("lapCount", &AICarController::lapCount)
        .Field("isInBrakeZone", &AICarController::isInBrakeZone);
    r.Component<VehicleCamera>("VehicleCamera")
        .Field("targetVehicle", &VehicleCamera::targetVehicle)
        .Field("distance", &VehicleCamera::distance)
        .Field("height", &VehicleCamera::height)
        .Field("lookAtHeight", &VehicleCamera::lookAtHeight)
        .Field("followSpeed", &VehicleCamera::followSpeed)
        .Field("minFieldOfView", &VehicleCamera::minFieldOfView)
        .Field("maxFieldOfView", &VehicleCamera::maxFieldOfView)
        .Field("fieldOfViewSpeed", &VehicleCamera::fieldOfViewSpeed)
        .Field("collisionLayers", &VehicleCamera::collisionLayers);
    // Each widget is checked separately in Update, so a dashboard may leave any of them empty.
    r.Component<VehicleDashboardDisplay>("VehicleDashboardDisplay")
        .Field("vehicle", &VehicleDashboardDisplay::vehicle)
        .Field("speedText", &VehicleDashboardDisplay::speedText)
        .Field("gearText", &VehicleDashboardDisplay::gearText)
        .Field("nitroBar", &VehicleDashboardDisplay::nitroBar)
        .Field("rpmBar", &VehicleDashboardDisplay::rpmBar);
    // Setting vehicle through its member doesn't run SetVehicle, so the former car isn't given
    // empty inputs; switch cars with SetVehicle. Buttons left empty read as not pressed.
    r.Component<VehicleDashboardInputs>("VehicleDashboardInputs")
        .Field("vehicle", &VehicleDashboardInputs::vehicle)
        .Field("throttleButton", &VehicleDashboardInputs::throttleButton)
        .Field("brakeButton", &VehicleDashboardInputs::brakeButton)
        .Field("leftButton", &VehicleDashboardInputs::leftButton)
        .Field("rightButton", &VehicleDashboardInputs::rightButton)
        .Field("handbrakeButton", &VehicleDashboardInputs::handbrakeButton)
        .Field("boostButton", &VehicleDashboardInputs::boostButton);
}

}  // namespace sb
