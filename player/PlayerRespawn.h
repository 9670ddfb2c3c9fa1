// The player's two cut-scenes and the respawn.
//
// The opening, at the first frame: the player's body stands up in front of the house while the camera
// glides towards it; after 4.15 s control is handed over in first person, facing the way the house
// point faces. The respawn (the death screen's button): the player is put back at the police station
// with full health, and since every death is an arrest, the walk-out plays: the body walks out of the
// station past the camera, and after 4.15 s control is handed over there, facing the way the station
// point faces. During both the capsule, the look and the first-person view are off.
//
// The shots are authored against the points, so they stay right wherever the points stand: in the
// opening the camera rig stands at the house point and turns with it; in the walk-out the player turns
// policePlayerYaw from the station point and the rig takes the pose policeRig* in the station point's
// frame. The camera's poses are local to its parent in the rig, the body's to the player.
#pragma once

#include "platform/Math.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace sb {

class CharacterController;
class HealthManager;
class PlayerController;

class PlayerRespawn : public Component {
public:
    static constexpr float kSpawnDelay = 4.15f;           // seconds until control is handed over
    static constexpr float kHouseCameraGlideSeconds = 10;  // longer than the delay: stopped part-way
    static constexpr float kPoliceGlideSeconds = 5;        // the camera's and the body's walk-out moves

    Ref<GameObject> house;             // the opening's spawn point
    Ref<GameObject> respawnPosition;   // a respawn without an arrest
    Ref<GameObject> policeStationPos;  // the respawn after an arrest, that is after every death
    Ref<Camera> camera;                // the main camera
    Ref<GameObject> cameraParentMain;  // the camera rig's root
    Ref<GameObject> playerCameraParent;  // turned with the player when the opening ends
    Ref<GameObject> mainChar;          // the third-person body (the woman's when she is chosen)

    // The opening: the camera's pose and where it glides to, the body's pose.
    Vector3 houseCameraPosition{0.56f, -0.27f, -6.968f};
    Vector3 houseCameraRotation{15, -135, 0};
    Vector3 houseCameraGlideTo{0, 0, -5};
    Vector3 houseBodyPosition{0, -1.25f, -0.26f};
    Vector3 houseBodyRotation{0, -178, 0};
    // The walk-out: the player's heading from the station point's (degrees), the rig's pose in the
    // station point's frame, the camera's pose and the local z it glides to, the body's pose and the
    // local x it walks to.
    float policePlayerYaw = 50;
    Vector3 policeRigPosition;
    Vector3 policeRigRotation{0, 90, 0};
    Vector3 policeCameraPosition{-0.53f, 1.6f, 7};
    Vector3 policeCameraRotation{18.97f, 175, 0};
    float policeCameraGlideToZ = 14;
    Vector3 policeBodyPosition{-1.111f, -4.54f, -0.096f};
    Vector3 policeBodyRotation{0, -90.81f, 0};
    float policeBodyWalkToX = 5;

    // A cut-scene is playing (the capsule and the look are off).
    bool isInCutscene = false;

    void SpawnCharacter();
    void RespawnPlayer();
    void SpawnCharacterPoliceStation();

    void Awake() override;
    void Start() override;

private:
    friend void RegisterPlayerRespawnTypes();
    struct Pose {
        Vector3 localPosition;
        Quaternion localRotation;
    };

    Routine SpawnDelay(Pose bodyPose, TweenHandle cameraTween);
    Routine SpawnDelayPolice(Pose bodyPose, TweenHandle cameraTween);
    // Starts a cut-scene: a running one is cut short first, so the body's rest pose is never lost.
    Pose BeginCutscene();
    void EndCutscene(const Pose& bodyPose);
    void EnableMechanics();
    void EnableCapsule(bool enabled);
    void EnableCameraLook(bool enabled);
    void ShowFpsChar(bool shown);
    void ShowGameUi(bool shown);
    void ShowNotice(const char* text);

    Ref<PlayerController> _playerController;
    Ref<CharacterController> _characterController;  // the capsule
    Ref<HealthManager> healthManager;
    RoutineHandle _cutscene;
    TweenHandle _cameraTween;
    Pose _restPose;  // the body's pose before the running cut-scene
};

void RegisterPlayerRespawnTypes();

}  // namespace sb
