/*
 * Enters the player's input sources and first-person camera components into the global Registry,
 * each under a string name with pointers to its members. Fields are registered as data and
 * operations as methods that can be called by name; the FallEvent reader looks up a component type
 * by such a string, then one of its operations. The strings are therefore the contract with
 * authored data: a C++ member can be renamed freely, but a changed string no longer matches data
 * that uses the old one. The code keeps no state of its own beyond what it adds to the Registry.
 */
#include "player/PlayerInputAndCameraTypes.h"

#include "platform/Registry.h"
#include "player/ADSButton.h"
#include "player/AimAssist.h"
#include "player/AimAssistTarget.h"
#include "player/CameraHeadbob.h"
#include "player/CameraLook.h"
#include "player/CameraRayCast.h"
#include "player/CrouchButton.h"
#include "player/FieldOfView.h"
#include "player/FireButton.h"
#include "player/FootstepSFXTrigger.h"
#include "player/InteractButton.h"
#include "player/InventoryButton.h"
#include "player/Joystick.h"
#include "player/JumpButton.h"
#include "player/KeyboardInput.h"
#include "player/MouseCameraInput.h"
#include "player/ReloadButton.h"
#include "player/SetCameraReferencePosition.h"
#include "player/TouchSwipeInput.h"
#include "player/UIButton.h"

namespace sb {

// Must run before authored events that name these types are read. Until then Registry::Find gives
// the FallEvent reader no type, and a call that should receive the fall height is not marked for
// it.
void RegisterPlayerInputAndCameraTypes() {
    Registry& r = Registry::Get();

    // ---- Input sources ----
    r.Component<UIButton>("UIButton")
        .Field("OnButtonDown", &UIButton::OnButtonDown)
        .Field("OnButtonUp", &UIButton::OnButtonUp)
        .Field("PointerDown", &UIButton::PointerDown)
        .Field("PointerUp", &UIButton::PointerUp)
        .Operation("OnPointerDown", &UIButton::OnPointerDown)
        .Operation("OnPointerUp", &UIButton::OnPointerUp);
    // These seven types add no fields or operations here; the name alone is what makes them
    // findable in the Registry.
    r.Component<JumpButton>("JumpButton");
    r.Component<CrouchButton>("CrouchButton");
    r.Component<InteractButton>("InteractButton");
    r.Component<FireButton>("FireButton");
    r.Component<ADSButton>("ADSButton");
    r.Component<ReloadButton>("ReloadButton");
    r.Component<InventoryButton>("InventoryButton");
    // The leading underscore is part of the registered name, here and in Joystick, so data has to
    // spell it too.
    r.Component<KeyboardInput>("KeyboardInput")
        .Field("_inputManager", &KeyboardInput::_inputManager)
        .Field("jump", &KeyboardInput::jump)
        .Field("crouch", &KeyboardInput::crouch)
        .Field("reload", &KeyboardInput::reload)
        .Field("interact", &KeyboardInput::interact);
    r.Component<MouseCameraInput>("MouseCameraInput")
        .Field("fire", &MouseCameraInput::fire)
        .Field("ADS", &MouseCameraInput::ADS)
        .Field("inventory", &MouseCameraInput::inventory)
        .Operation("ToggleLockCursor", &MouseCameraInput::ToggleLockCursor);
    r.Component<TouchSwipeInput>("TouchSwipeInput")
        .Field("input", &TouchSwipeInput::input)
        .Field("cameraControlAreaTouchId", &TouchSwipeInput::cameraControlAreaTouchId);
    r.Component<Joystick>("Joystick")
        .Field("_handleRange", &Joystick::_handleRange)
        .Field("_background", &Joystick::_background)
        .Field("_handle", &Joystick::_handle)
        .Field("_canvas", &Joystick::_canvas);

    // ---- First-person camera ----
    r.Component<CameraLook>("CameraLook")
        .Field("sensitivity", &CameraLook::sensitivity)
        .Field("sensitivityMultiplier", &CameraLook::sensitivityMultiplier)
        .Field("rot", &CameraLook::rot)
        .Field("additionalRot", &CameraLook::additionalRot)
        .Field("canRotateCamera", &CameraLook::canRotateCamera)
        .Field("isLookInverted", &CameraLook::isLookInverted);
    r.Component<SetCameraReferencePosition>("SetCameraReferencePosition")
        .Field("cameraReference", &SetCameraReferencePosition::cameraReference);
    // Operations only, so authored events can trigger the bobs but nothing is exposed here for
    // tuning. If an operation takes a float, a FallEvent call without "arg" passes it the height
    // fallen.
    r.Component<CameraHeadbob>("CameraHeadbob")
        .Operation("PlayJumpHeadbob", &CameraHeadbob::PlayJumpHeadbob)
        .Operation("PlayLandingHeadbob", &CameraHeadbob::PlayLandingHeadbob);
    r.Component<FootstepSFXTrigger>("FootstepSFXTrigger")
        .Operation("PlayWalkSFX", &FootstepSFXTrigger::PlayWalkSFX)
        .Operation("PlayRunSFX", &FootstepSFXTrigger::PlayRunSFX);
    r.Component<FieldOfView>("FieldOfView")
        .Field("targetFOV", &FieldOfView::targetFOV)
        .Field("initialFOV", &FieldOfView::initialFOV);
    r.Component<AimAssist>("AimAssist")
        .Field("radius", &AimAssist::radius)
        .Field("strength", &AimAssist::strength)
        .Field("cameraLook", &AimAssist::cameraLook)
        .Field("xAngle", &AimAssist::xAngle)
        .Field("yAngle", &AimAssist::yAngle);
    r.Component<AimAssistTarget>("AimAssistTarget").Field("target", &AimAssistTarget::target);
    // The detection results are registered beside the settings, so they are reachable by name as
    // well.
    r.Component<CameraRayCast>("CameraRayCast")
        .Field("interactDistance", &CameraRayCast::interactDistance)
        .Field("rayRange", &CameraRayCast::rayRange)
        .Field("raycastIgnoredLayers", &CameraRayCast::raycastIgnoredLayers)
        .Field("interactableDetected", &CameraRayCast::interactableDetected)
        .Field("damageableDetected", &CameraRayCast::damageableDetected)
        .Field("myEnemy", &CameraRayCast::myEnemy)
        .Operation("InteractInputDown", &CameraRayCast::InteractInputDown);
}

}  // namespace sb
