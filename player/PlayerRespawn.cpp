/*
 * Moves the player through the opening and the respawn, and plays the cut-scene that belongs to
 * each. A cut-scene has two halves: a method that poses the player, body, rig and camera, switches
 * the controls off and starts the tweens, and a routine that waits kSpawnDelay, stops the tweens
 * and hands control back. BeginCutscene and EndCutscene bracket them, sharing isInCutscene,
 * _restPose and the two handles, so that a new cut-scene can interrupt a running one. References
 * and hooks are checked before use, so a missing one skips its step and the rest goes on.
 */
#include "player/PlayerRespawn.h"

#include "platform/Animation.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "player/CameraLook.h"
#include "player/Crouching.h"
#include "player/DefaultMovement.h"
#include "player/HealthManager.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerHooks.h"
#include "player/SetCameraReferencePosition.h"

namespace sb {

namespace {

// Accepts null because the HUD's getters and the scene references may have no object to give.
void Show(GameObject* g, bool shown) {
    if (g) g->SetActive(shown);
}

// The notices' arguments: fade in, slide sideways, fade out (seconds), and how far it slides.
constexpr float kNoticeFadeIn = 0.5f, kNoticeMove = 4, kNoticeFadeOut = 0.5f, kNoticeSlide = 50;

}  // namespace

// Start already relies on these three. healthManager is also a registered field, but this
// assignment replaces whatever it held.
void PlayerRespawn::Awake() {
    _playerController = GetComponent<PlayerController>();
    _characterController = GetComponent<CharacterController>();
    healthManager = GetComponent<HealthManager>();
}

// The body has to be chosen before SpawnCharacter, which records the pose of mainChar, moves it
// and shows it.
void PlayerRespawn::Start() {
    if (IRespawnHud* hud = PlayerHooks::respawnHud.Get()) hud->OnPlayerCarOut();
    const ICharacterSelection* selection = PlayerHooks::gameManager.Get();
    if (selection && selection->isSelectedCharacterWoman())
        if (PlayerController* pc = _playerController.Get()) mainChar = pc->womanChar;
    SpawnCharacter();
}

// ---- The opening ----

void PlayerRespawn::SpawnCharacter() {
    PlayerController* pc = _playerController.Get();
    // Taken before the body is moved below, because it records the body's current local pose as
    // the one to restore.
    const Pose rest = BeginCutscene();
    // The player and the rig take the house point's pose, so the shot is framed by it.
    if (GameObject* point = house.Get()) {
        transform().SetPositionAndRotation(point->transform().position(), point->transform().rotation());
        if (GameObject* rig = cameraParentMain.Get())
            rig->transform().SetPositionAndRotation(point->transform().position(), point->transform().rotation());
    }
    EnableCameraLook(false);
    ShowGameUi(false);
    if (Camera* cam = camera.Get()) {
        cam->transform().SetLocalRotation(Quaternion::Euler(houseCameraRotation));
        cam->transform().SetLocalPosition(houseCameraPosition);
    }
    EnableCapsule(false);
    ShowFpsChar(false);
    if (GameObject* body = mainChar.Get()) {
        body->transform().SetLocalPosition(houseBodyPosition);
        body->transform().SetLocalRotation(Quaternion::Euler(houseBodyRotation));
        body->SetActive(true);
    }
    if (pc) pc->SetAnimator("StandUp");
    EnableMechanics();
    Camera* cam = camera.Get();
    // The glide is cut off by SpawnDelay. With the default values it has covered 4.15 / 10 = 41.5%
    // of the way by then, so the camera has gone from z -6.968 to about -6.15, not to -5.
    _cameraTween = cam ? Tween::LocalMove(cam->transform(), houseCameraGlideTo, kHouseCameraGlideSeconds).SetEase(Ease::Linear)
                       : TweenHandle();
    ShowNotice("House");
    // The handle is kept so that BeginCutscene can stop the routine if another cut-scene starts
    // during the wait.
    _cutscene = StartRoutine(SpawnDelay(rest, _cameraTween));
}

// The parameters are taken by value because the routine resumes after SpawnCharacter has returned,
// when references to its locals would dangle.
Routine PlayerRespawn::SpawnDelay(Pose bodyPose, TweenHandle cameraTween) {
    co_await WaitForSeconds(kSpawnDelay);
    // The tween still has 5.85 s to run here. It must be stopped before the camera is set to its
    // parent's origin, or it would go on moving it away.
    cameraTween.Kill();
    if (Camera* cam = camera.Get()) cam->transform().SetLocalPosition(Vector3::zero());
    // The player and the camera's parent get the same heading, so the view and the body agree when
    // the look is switched on. Without a house point the player's present rotation serves.
    const Quaternion heading = house ? house->transform().rotation() : transform().rotation();
    transform().SetRotation(heading);
    if (GameObject* parent = playerCameraParent.Get()) parent->transform().SetRotation(heading);
    EnableCameraLook(true);
    ShowFpsChar(true);
    EnableCapsule(true);
    if (HealthManager* health = healthManager.Get()) health->RestoreHealth();
    EnableMechanics();
    PlayerController* pc = _playerController.Get();
    if (pc) {
        pc->isArrested = false;
        pc->SetAnimator("");
    }
    // Uses the pose recorded before the shot, not the house pose, and hides the body now that the
    // first-person view is back.
    EndCutscene(bodyPose);
    ShowGameUi(true);
}

// ---- The respawn ----

void PlayerRespawn::RespawnPlayer() {
    // Common to both outcomes: leave the car, cancel the quest, move, heal and re-enable movement.
    // Only an arrested player goes on to the walk-out.
    IRespawnHud* hud = PlayerHooks::respawnHud.Get();
    if (hud) hud->SetInCar(false);
    // Dying cancels the running quest.
    if (IQuestRespawn* quests = PlayerHooks::questManager.Get())
        if (quests->questModeOn()) quests->DeactivateCurrentQuest();
    if (hud) hud->OnPlayerCarOut();
    EnableCapsule(false);

    PlayerController* pc = _playerController.Get();
    // False without a controller as well, which is why pc can be used unchecked after the early
    // return below.
    const bool isArrested = pc && pc->isArrested;
    GameObject* point = isArrested ? policeStationPos.Get() : respawnPosition.Get();
    // Without a point the player stays in place but is still healed. Only the position is set; the
    // walk-out sets the rotation itself.
    if (point) transform().SetPosition(point->transform().position());
    EnableCapsule(true);
    if (HealthManager* health = healthManager.Get()) health->RestoreHealth();
    EnableMechanics();
    if (!isArrested) return;
    pc->isArrested = false;
    SpawnCharacterPoliceStation();
}

void PlayerRespawn::SpawnCharacterPoliceStation() {
    // Dancing and selfie mode are ended before BeginCutscene, so the rest pose it records is the
    // one the body has after leaving them.
    PlayerController* pc = _playerController.Get();
    IRespawnHud* hud = PlayerHooks::respawnHud.Get();
    if (hud) {
        Show(hud->GetDanceOff(), false);
        Show(hud->GetDanceOn(), true);
    }
    if (pc && pc->isDancing) pc->DanceEnd();
    // Selfie mode is left by raising the button's own click event, so the listeners bound to it
    // run as they would for a press.
    if (pc && pc->selfieMode && hud)
        if (Button* selfie = hud->GetSelfieButton()) selfie->onClick.Invoke();

    ShowGameUi(false);
    const Pose rest = BeginCutscene();
    EnableCapsule(false);
    ShowFpsChar(false);

    GameObject* station = policeStationPos.Get();
    // Read before the player is turned below. Without a station these are the player's own pose,
    // and the rig must be placed from the unturned heading.
    const Quaternion stationRotation = station ? station->transform().rotation() : transform().rotation();
    const Vector3 stationPosition = station ? station->transform().position() : transform().position();
    // The yaw is added in the station's frame: with an upright station at 90 degrees and the
    // default 50, the player faces 140. The rig below, with its default yaw of 90, faces 180.
    transform().SetRotation(stationRotation * Quaternion::Euler(0, policePlayerYaw, 0));

    if (GameObject* body = mainChar.Get()) {
        body->transform().SetLocalPosition(policeBodyPosition);
        body->transform().SetLocalRotation(Quaternion::Euler(policeBodyRotation));
        // No handle is kept for this tween; it is stopped later through the body's transform.
        Tween::LocalMoveX(body->transform(), policeBodyWalkToX, kPoliceGlideSeconds);
        body->SetActive(true);
    }
    if (pc) pc->SetAnimator("Walk");

    EnableCameraLook(false);
    // The offset is rotated by the station before it is added, so the shot turns with the station.
    if (GameObject* rig = cameraParentMain.Get())
        rig->transform().SetPositionAndRotation(stationPosition + stationRotation * policeRigPosition,
                                                stationRotation * Quaternion::Euler(policeRigRotation));
    Camera* cam = camera.Get();
    if (cam) {
        cam->transform().SetLocalPosition(policeCameraPosition);
        cam->transform().SetLocalRotation(Quaternion::Euler(policeCameraRotation));
    }
    // Linear from z 7 to 14 over 5 s by default, so at the hand-over after 4.15 s the camera has
    // reached about 12.81.
    _cameraTween = cam ? Tween::LocalMoveZ(cam->transform(), policeCameraGlideToZ, kPoliceGlideSeconds).SetEase(Ease::Linear)
                       : TweenHandle();
    _cutscene = StartRoutine(SpawnDelayPolice(rest, _cameraTween));
    ShowNotice("City Police Station");
}

Routine PlayerRespawn::SpawnDelayPolice(Pose bodyPose, TweenHandle cameraTween) {
    co_await WaitForSeconds(kSpawnDelay);
    // Both moves have 0.85 s left. The body's must end before EndCutscene restores the rest pose,
    // or it would keep changing the local x of the hidden body.
    cameraTween.Kill();
    if (GameObject* body = mainChar.Get()) Tween::Kill(body->transform());
    EnableCameraLook(true);
    if (Camera* cam = camera.Get()) {
        // Gives the look component the eye point held by the player's SetCameraReferencePosition;
        // skipped if that component or its reference is missing.
        if (auto* look = cam->GetComponent<CameraLook>()) {
            auto* eye = GetComponent<SetCameraReferencePosition>();
            if (GameObject* point = eye ? eye->cameraReference.Get() : nullptr) look->SetPosition(point->transform().position());
        }
        cam->transform().SetLocalPosition(Vector3::zero());
    }
    ShowFpsChar(true);
    EnableCapsule(true);
    EnableMechanics();
    PlayerController* pc = _playerController.Get();
    if (pc) {
        pc->isArrested = false;
        if (Animator* a = pc->mainCharAnimator.Get()) a->SetBool("Walk", false);
    }
    EndCutscene(bodyPose);
    ShowGameUi(true);
    // Takes back the turns made for the shot: in the example above the player goes from 140 and
    // the rig from 180 to the station's 90. Without a station the heading is the identity
    // rotation.
    const Quaternion heading = policeStationPos ? policeStationPos->transform().rotation() : Quaternion::identity();
    transform().SetRotation(heading);
    if (GameObject* rig = cameraParentMain.Get()) rig->transform().SetRotation(heading);
}

// ---- Helpers ----

PlayerRespawn::Pose PlayerRespawn::BeginCutscene() {
    GameObject* body = mainChar.Get();
    // If the opening is interrupted after 2 s, its routine is stopped and its hand-over never
    // runs; the new cut-scene's routine does that instead. The body goes back to its rest pose
    // first, since otherwise the line after this block would record the shot's pose as the rest
    // pose.
    if (isInCutscene) {
        StopRoutine(_cutscene);
        _cameraTween.Kill();
        if (body) {
            Tween::Kill(body->transform());
            body->transform().SetLocalPosition(_restPose.localPosition);
            body->transform().SetLocalRotation(_restPose.localRotation);
        }
    }
    // Without a body the previous _restPose is kept and returned; EndCutscene then has nothing to
    // apply it to.
    if (body) _restPose = {body->transform().localPosition(), body->transform().localRotation()};
    isInCutscene = true;
    return _restPose;
}

void PlayerRespawn::EndCutscene(const Pose& bodyPose) {
    if (GameObject* body = mainChar.Get()) {
        body->transform().SetLocalPosition(bodyPose.localPosition);
        body->transform().SetLocalRotation(bodyPose.localRotation);
        body->SetActive(false);
    }
    // Cleared last, so the next BeginCutscene takes the body's pose as it finds it.
    isInCutscene = false;
}

// Only switches the three mechanics on. During the cut-scenes it is the capsule and the look that
// are switched off, not these flags.
void PlayerRespawn::EnableMechanics() {
    PlayerController* pc = _playerController.Get();
    if (!pc) return;
    if (DefaultMovement* m = pc->defaultMovement.Get()) m->mechanicEnabled = true;
    if (Jumping* m = pc->jumping.Get()) m->mechanicEnabled = true;
    if (Crouching* m = pc->crouching.Get()) m->mechanicEnabled = true;
}

void PlayerRespawn::EnableCapsule(bool enabled) {
    if (CharacterController* cc = _characterController.Get()) cc->SetEnabled(enabled);
}

// CameraLook is looked up on the camera's object at each call, so a camera without one is simply
// left alone.
void PlayerRespawn::EnableCameraLook(bool enabled) {
    if (Camera* cam = camera.Get())
        if (auto* look = cam->GetComponent<CameraLook>()) look->SetEnabled(enabled);
}

void PlayerRespawn::ShowFpsChar(bool shown) {
    if (PlayerController* pc = _playerController.Get()) Show(pc->fpsChar.Get(), shown);
}

void PlayerRespawn::ShowGameUi(bool shown) {
    if (IRespawnHud* hud = PlayerHooks::respawnHud.Get()) Show(hud->GetGameUi(), shown);
}

void PlayerRespawn::ShowNotice(const char* text) {
    if (INotifications* notices = PlayerHooks::notifications.Get())
        notices->ShowText(text, notices->textPosition(), kNoticeFadeIn, kNoticeMove, kNoticeFadeOut, kNoticeSlide);
}

// Being a friend lets this function name the private healthManager. The routine and tween handles
// and _restPose are not registered, as they matter only while a cut-scene runs. The three
// operations can be called by name from authored events.
void RegisterPlayerRespawnTypes() {
    Registry::Get()
        .Component<PlayerRespawn>("PlayerRespawn")
        .Field("house", &PlayerRespawn::house)
        .Field("respawnPosition", &PlayerRespawn::respawnPosition)
        .Field("policeStationPos", &PlayerRespawn::policeStationPos)
        .Field("camera", &PlayerRespawn::camera)
        .Field("cameraParentMain", &PlayerRespawn::cameraParentMain)
        .Field("playerCameraParent", &PlayerRespawn::playerCameraParent)
        .Field("mainChar", &PlayerRespawn::mainChar)
        .Field("houseCameraPosition", &PlayerRespawn::houseCameraPosition)
        .Field("houseCameraRotation", &PlayerRespawn::houseCameraRotation)
        .Field("houseCameraGlideTo", &PlayerRespawn::houseCameraGlideTo)
        .Field("houseBodyPosition", &PlayerRespawn::houseBodyPosition)
        .Field("houseBodyRotation", &PlayerRespawn::houseBodyRotation)
        .Field("policePlayerYaw", &PlayerRespawn::policePlayerYaw)
        .Field("policeRigPosition", &PlayerRespawn::policeRigPosition)
        .Field("policeRigRotation", &PlayerRespawn::policeRigRotation)
        .Field("policeCameraPosition", &PlayerRespawn::policeCameraPosition)
        .Field("policeCameraRotation", &PlayerRespawn::policeCameraRotation)
        .Field("policeCameraGlideToZ", &PlayerRespawn::policeCameraGlideToZ)
        .Field("policeBodyPosition", &PlayerRespawn::policeBodyPosition)
        .Field("policeBodyRotation", &PlayerRespawn::policeBodyRotation)
        .Field("policeBodyWalkToX", &PlayerRespawn::policeBodyWalkToX)
        .Field("isInCutscene", &PlayerRespawn::isInCutscene)
        .Field("healthManager", &PlayerRespawn::healthManager)
        .Operation("SpawnCharacter", &PlayerRespawn::SpawnCharacter)
        .Operation("RespawnPlayer", &PlayerRespawn::RespawnPlayer)
        .Operation("SpawnCharacterPoliceStation", &PlayerRespawn::SpawnCharacterPoliceStation);
}

}  // namespace sb
