// The player's root component and scene singleton. It owns the velocity slots that the movement
// mechanics write, moves the capsule once per frame by their sum, measures how far the player really
// moved, and holds the body modes: the character variant, the car zone, ragdoll, selfie and dance.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class Animator;
class AudioSource;
class CharacterController;
class Collider;
class Collisions;
class Crouching;
class DefaultMovement;
class Gravity;
class HealthManager;
class InputManager;
class Jumping;
class PlayerRespawn;
class PlayerState;
class Rigidbody;
class SlopeSliding;
class Sliding;

class PlayerController : public Component {
public:
    static constexpr int kMaxVelocitySlots = 128;

    // The instance, set at creation and cleared when it goes.
    static inline PlayerController* I = nullptr;

    // Taken at creation from this object; `inputManager` from the object tagged "InputManager".
    Ref<HealthManager> healthManager;
    Ref<PlayerRespawn> playerRespawn;
    Ref<PlayerState> playerState;
    Ref<Collisions> collisions;
    Ref<DefaultMovement> defaultMovement;
    Ref<Jumping> jumping;
    Ref<Crouching> crouching;
    Ref<SlopeSliding> slopeSliding;
    Ref<Sliding> sliding;
    Ref<Gravity> gravity;
    Ref<CharacterController> characterController;
    Ref<InputManager> inputManager;

    // The capsule's height at creation: the standing height, metres.
    float CCInitialHeight = 2;

    // One contribution per mechanic, metres per second. Fixed at construction; never grows.
    std::array<Vector3, kMaxVelocitySlots> velocities{};
    int velocityVectorsCount = 0;  // slots 0 .. count - 1 are claimed
    Vector3 velocity;              // the sum of the claimed slots, this frame
    // How far the object really moved during the last frame over its time: the capsule slides along
    // walls and stops at obstacles, so this differs from `velocity`. Zero for a frame of zero time.
    Vector3 playerVelocity;

    // The player's death: raised once per death, by the health manager's OnDeath on this object (the
    // end of the death path). The mechanics that death switches off listen here, so they need not
    // know the health manager.
    SceneEvent OnDeath;

    // ---- Body modes (references authored in the scene) ----
    Ref<GameObject> mainChar;  // third-person body: shown in selfie, dance and the respawn scenes
    Ref<Animator> mainCharAnimator;
    Ref<GameObject> womanChar;
    std::vector<Ref<GameObject>> manArms, womanArms;  // first-person arms of the two characters
    Ref<GameObject> fpsChar;                           // first-person view: arms and held items
    Ref<GameObject> rig;                               // root of the ragdoll bones
    Ref<Animator> animator;                            // switched off by the ragdoll
    // The car whose "Car" trigger the player stands in (a component implementing IPlayerCar), or none.
    Ref<Component> currentCar;
    bool isInCar = false;     // driving; written by getting in and out and by the arrest
    float globalNos = 0;      // nitro carried from car to car; a full tank (500) at the first frame
    bool isArrested = false;  // set by the arrest, cleared by the respawn
    bool selfieMode = false;
    bool isDancing = false;
    // The dance quest while it runs (a component implementing IDanceQuest), or none.
    Ref<Component> questDance;
    std::vector<float> volumeList;  // volumes the dance muted, in the order of allAudioSources
    std::vector<Ref<AudioSource>> allAudioSources;
    Ref<GameObject> miniMapCam;
    Ref<GameObject> itemManager;
    Ref<GameObject> driftManager;  // its IDriftManager component gets the drift effect switch

    // Claims the next velocity slot: its index, or -1 once all are taken.
    int ClaimVelocitySlot();
    // Writes a claimed slot; an unclaimed index (-1) is ignored.
    void SetSlot(int slot, Vector3 v) {
        if (slot >= 0 && slot < velocityVectorsCount) velocities[static_cast<size_t>(slot)] = v;
    }

    // Every bool parameter of mainCharAnimator false, except `name`, which goes true.
    void SetAnimator(std::string name);
    void SelfieModeOn();
    void SelfieModeOff();
    void DanceStart();
    void DanceEnd();
    void RagdollOn();
    void RagdollOff();
    void OnCarJumpButton() { RagdollOn(); }
    void SetWomanChar();
    void SetManChar();
    void GetRagdollColliders();
    // Puts the colliders of both third-person bodies on the player's own layer.
    void OwnBodies();
    void SetThis();
    // Ends the current car's offer, as walking out of its zone does: its buttons' listeners go,
    // its wheels are no longer the player's, the get-in button hides. Nothing without a current car.
    void ClearCurrentCar();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    // Named as the game has always named them (no underscore, "ragdo" as it is).
    std::vector<Ref<Collider>> ragdoColliders;
    std::vector<Ref<Rigidbody>> rbs;
    Vector3 _lastPlayerPos;
    std::vector<AudioSource*> _sources;  // the dance's list of every source, kept with its room
    ListenerId _carInListener, _carOutListener;
    Subscriptions _subscriptions;
};

void RegisterPlayerControllerTypes();

}  // namespace sb
