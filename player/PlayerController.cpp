#include "player/PlayerController.h"

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "player/Collisions.h"
#include "player/Crouching.h"
#include "player/DefaultMovement.h"
#include "player/Gravity.h"
#include "player/HealthManager.h"
#include "player/InputManager.h"
#include "player/Jumping.h"
#include "player/PlayerHooks.h"
#include "player/PlayerRespawn.h"
#include "player/PlayerState.h"
#include "player/SlopeSliding.h"
#include "player/Sliding.h"

namespace sb {

namespace {

void Show(const Ref<GameObject>& g, bool visible) {
    if (GameObject* o = g.Get()) o->SetActive(visible);
}

void ShowButton(Button* b, bool visible) {
    if (b) b->gameObject()->SetActive(visible);
}

// The camera's look component, found by its registered name: the camera rig is built on top of the
// player and the dance only needs to switch it off and on.
void EnableCameraLook(Camera& camera, bool enabled) {
    const TypeInfo* type = Registry::Get().Find("CameraLook");
    if (!type) return;
    for (auto& c : camera.gameObject()->components())
        if (std::type_index(typeid(*c)) == type->type) c->SetEnabled(enabled);
}

}  // namespace

int PlayerController::ClaimVelocitySlot() {
    if (velocityVectorsCount >= kMaxVelocitySlots) {
        Log::Error("PlayerController: all " + std::to_string(kMaxVelocitySlots) + " velocity slots are taken");
        return -1;
    }
    velocities[static_cast<size_t>(velocityVectorsCount)] = Vector3::zero();
    return velocityVectorsCount++;
}

void PlayerController::Awake() {
    I = this;
    healthManager = GetComponent<HealthManager>();
    playerRespawn = GetComponent<PlayerRespawn>();
    playerState = GetComponent<PlayerState>();
    collisions = GetComponent<Collisions>();
    defaultMovement = GetComponent<DefaultMovement>();
    jumping = GetComponent<Jumping>();
    crouching = GetComponent<Crouching>();
    slopeSliding = GetComponent<SlopeSliding>();
    sliding = GetComponent<Sliding>();
    gravity = GetComponent<Gravity>();
    characterController = GetComponent<CharacterController>();
    inputManager = InputManager::Find();
    if (CharacterController* cc = characterController.Get()) CCInitialHeight = cc->height;
    // One death, one path: the health manager's death raises the player's.
    if (HealthManager* health = healthManager.Get())
        _subscriptions.Add(health, health->OnDeath, [this] { OnDeath.Invoke(); });
}

void PlayerController::Start() {
    // The hub may have been made after the player.
    if (!inputManager) inputManager = InputManager::Find();
    _lastPlayerPos = transform().position();
    // A dance mutes every source in the scene and remembers its volume: room for the sources there now
    // and for as many again as play adds (officers from the pool, thrown bombs), so dancing allocates nothing.
    Audio::FindAllSources(_sources);
    const size_t room = 2 * _sources.size() + 64;
    _sources.reserve(room);
    allAudioSources.reserve(room);
    volumeList.reserve(room);
    SetThis();
}

// A player hidden and carried elsewhere (in a car) did not walk there: measure from where it is shown.
void PlayerController::OnEnable() { _lastPlayerPos = transform().position(); }

void PlayerController::OnDestroy() {
    if (I == this) I = nullptr;
}

void PlayerController::Update() {
    Vector3 sum;
    for (int i = 0; i < velocityVectorsCount; ++i) sum += velocities[static_cast<size_t>(i)];
    velocity = sum;

    const float dt = Time::DeltaTime();
    CharacterController* cc = characterController.Get();
    if (cc && cc->isActiveAndEnabled()) cc->Move(velocity * dt);

    // A paused frame has no time: report no motion rather than a non-finite one.
    Vector3 position = transform().position();
    playerVelocity = dt > 0 ? (position - _lastPlayerPos) / dt : Vector3::zero();
    _lastPlayerPos = position;
}

// ---- First-frame set-up ----

void PlayerController::SetThis() {
    globalNos = 500;
    OwnBodies();
    ICharacterSelection* selection = PlayerHooks::gameManager.Get();
    if (selection && selection->isSelectedCharacterWoman()) SetWomanChar();
    else SetManChar();
    GetRagdollColliders();
    isInCar = false;
    if (Animator* a = mainCharAnimator.Get()) a->SetBool("StandUp", true);
    RagdollOff();
}

// The third-person bodies are a person's template, whose bones sit on the ragdoll layer, where the
// view's probe (and the shots along it) stop at people. Shown in selfie and dance mode they would
// stop it at the player's own back; on the player's layer they are passed like the capsule.
void PlayerController::OwnBodies() {
    std::vector<Collider*> bones;
    for (const Ref<GameObject>& body : {mainChar, womanChar}) {
        GameObject* b = body.Get();
        if (!b) continue;
        bones.clear();
        b->GetComponentsInChildren<Collider>(bones, true);
        for (Collider* bone : bones) bone->gameObject()->layer = gameObject()->layer;
    }
}

void PlayerController::SetWomanChar() {
    Show(mainChar, false);
    mainChar = womanChar;
    // The body is hidden in first-person play, so look at inactive children too.
    GameObject* woman = womanChar.Get();
    mainCharAnimator = woman ? woman->GetComponentInChildren<Animator>(true) : nullptr;
    for (auto& arm : manArms) Show(arm, false);
    for (auto& arm : womanArms) Show(arm, true);
}

void PlayerController::SetManChar() {
    for (auto& arm : womanArms) Show(arm, false);
    Show(womanChar, false);
}

void PlayerController::GetRagdollColliders() {
    ragdoColliders.clear();
    rbs.clear();
    GameObject* root = rig.Get();
    if (!root) return;
    // The bones sit under a body that is hidden in normal play: inactive ones count too.
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    root->GetComponentsInChildren<Collider>(colliders, true);
    root->GetComponentsInChildren<Rigidbody>(bodies, true);
    for (Collider* c : colliders) ragdoColliders.emplace_back(c);
    for (Rigidbody* b : bodies) rbs.emplace_back(b);
}

// ---- Ragdoll ----

void PlayerController::RagdollOff() {
    for (auto& c : ragdoColliders)
        if (Collider* col = c.Get()) col->SetEnabled(true);
    for (auto& b : rbs)
        if (Rigidbody* rb = b.Get()) rb->isKinematic = true;
}

void PlayerController::RagdollOn() {
    for (auto& c : ragdoColliders)
        if (Collider* col = c.Get()) col->SetEnabled(true);
    for (auto& b : rbs) {
        if (Rigidbody* rb = b.Get()) {
            rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
            rb->isKinematic = false;
        }
    }
    if (Animator* a = animator.Get()) a->SetEnabled(false);
}

void PlayerController::SetAnimator(std::string name) {
    Animator* a = mainCharAnimator.Get();
    if (!a) return;
    for (int i = 0, n = a->parameterCount(); i < n; ++i) {
        const AnimatorControllerParameter& p = a->GetParameter(i);
        if (p.type == AnimatorControllerParameterType::Bool) a->SetBool(p.name, p.name == name);
    }
}

// ---- Selfie and dance ----

void PlayerController::SelfieModeOn() {
    selfieMode = true;
    Show(fpsChar, false);
    Show(mainChar, true);
    if (Animator* a = mainCharAnimator.Get()) a->SetBool("SelfieMode", true);
}

void PlayerController::SelfieModeOff() {
    selfieMode = false;
    Show(fpsChar, true);
    Show(mainChar, false);
    if (Animator* a = mainCharAnimator.Get()) a->SetBool("SelfieMode", false);
}

void PlayerController::DanceStart() {
    Show(fpsChar, false);
    Show(mainChar, true);
    if (IPlayerHud* hud = PlayerHooks::hud.Get()) {
        hud->SelfieModeOn();
        ShowButton(hud->GetCarButton(), false);
        ShowButton(hud->GetCarOutButton(), false);
    }
    if (Animator* a = mainCharAnimator.Get()) a->SetBool("Dance", true);

    // Show the dancing body from behind.
    if (Camera* cam = Camera::main()) {
        EnableCameraLook(*cam, false);
        cam->transform().SetLocalPosition({0, 1, -3.5f});
        cam->transform().SetLocalRotation(Quaternion::Euler(15, 0, 0));
    }

    // Mute everything else, remembering each volume by the source's place in the list.
    Audio::FindAllSources(_sources);
    allAudioSources.clear();
    volumeList.clear();
    for (AudioSource* s : _sources) {
        allAudioSources.emplace_back(s);
        volumeList.push_back(s->volume);
        s->volume = 0;
    }
    if (IDanceMusic* music = PlayerHooks::audioManager.Get()) {
        if (AudioSource* s = music->characterDance()) {
            s->Play();
            s->volume = 1;
        }
    }

    isDancing = true;
    if (auto* quest = dynamic_cast<IDanceQuest*>(questDance.Get())) quest->SetDancing(true);
}

void PlayerController::DanceEnd() {
    if (Animator* a = mainCharAnimator.Get()) a->SetBool("Dance", false);
    Show(fpsChar, true);
    if (IPlayerHud* hud = PlayerHooks::hud.Get()) hud->SelfieModeOff();
    Show(mainChar, false);

    if (Camera* cam = Camera::main()) {
        EnableCameraLook(*cam, true);
        cam->transform().SetLocalPosition(Vector3::zero());  // the look rewrites the rotation
    }

    // Sources destroyed during the dance are skipped; sources made during it keep their own volume.
    for (size_t i = 0; i < allAudioSources.size() && i < volumeList.size(); ++i)
        if (AudioSource* s = allAudioSources[i].Get()) s->volume = volumeList[i];

    if (IDanceMusic* music = PlayerHooks::audioManager.Get())
        if (AudioSource* s = music->characterDance()) s->Stop();
    isDancing = false;
    if (auto* quest = dynamic_cast<IDanceQuest*>(questDance.Get())) quest->SetDancing(false);
}

// ---- Car zones ----

void PlayerController::OnTriggerEnter(Collider& other) {
    if (!other.gameObject()->CompareTag("Car") || selfieMode || currentCar) return;
    auto* car = other.gameObject()->GetComponent<IPlayerCar>();
    if (!car) return;  // a "Car" zone without a car is an authoring error
    currentCar = dynamic_cast<Component*>(car);

    car->SetNitro(globalNos);
    Component* vehicle = car->GetVehicleController();
    if (IDriftManager* drift = PlayerHooks::driftManager.Get()) drift->SetDrivenVehicle(vehicle);
    car->SetPlayerDriving(true);
    if (auto* drift = driftManager ? driftManager->GetComponent<IDriftManager>() : nullptr) drift->SetEffectOn(true);

    if (IPlayerHud* hud = PlayerHooks::hud.Get()) {
        Button* in = hud->GetCarButton();
        Button* out = hud->GetCarOutButton();
        ShowButton(in, true);
        // The listeners read the car through `currentCar`, a handle, so a car destroyed in the zone is
        // a no-op; they live exactly as long as it is set (ClearCurrentCar removes them). They hold
        // only `this`, which fits the callback's own storage: entering a car zone allocates nothing.
        if (in)
            _carInListener = in->onClick.AddListener([this] {
                if (auto* c = dynamic_cast<IPlayerCar*>(currentCar.Get())) c->OnClickCarInButton();
            });
        if (out)
            _carOutListener = out->onClick.AddListener([this] {
                if (auto* c = dynamic_cast<IPlayerCar*>(currentCar.Get())) c->OnClickCarOutButton();
            });
    }
}

void PlayerController::OnTriggerExit(Collider& other) {
    // Any "Car" zone clears the current car; the leaving zone is not compared with it.
    if (selfieMode || !other.gameObject()->CompareTag("Car")) return;
    ClearCurrentCar();
}

void PlayerController::ClearCurrentCar() {
    if (!currentCar) return;
    IPlayerHud* hud = PlayerHooks::hud.Get();
    if (hud) {
        if (Button* in = hud->GetCarButton()) in->onClick.RemoveListener(_carInListener);
        if (Button* out = hud->GetCarOutButton()) out->onClick.RemoveListener(_carOutListener);
    }
    _carInListener = {};
    _carOutListener = {};
    if (auto* car = dynamic_cast<IPlayerCar*>(currentCar.Get())) car->SetPlayerDriving(false);
    currentCar = nullptr;
    if (hud) ShowButton(hud->GetCarButton(), false);
    if (auto* drift = driftManager ? driftManager->GetComponent<IDriftManager>() : nullptr) drift->SetEffectOn(false);
}

// ---- Registration ----

void RegisterPlayerControllerTypes() {
    Registry::Get()
        .Component<PlayerController>("PlayerController")
        .Field("healthManager", &PlayerController::healthManager)
        .Field("playerRespawn", &PlayerController::playerRespawn)
        .Field("playerState", &PlayerController::playerState)
        .Field("collisions", &PlayerController::collisions)
        .Field("defaultMovement", &PlayerController::defaultMovement)
        .Field("jumping", &PlayerController::jumping)
        .Field("crouching", &PlayerController::crouching)
        .Field("slopeSliding", &PlayerController::slopeSliding)
        .Field("sliding", &PlayerController::sliding)
        .Field("gravity", &PlayerController::gravity)
        .Field("characterController", &PlayerController::characterController)
        .Field("inputManager", &PlayerController::inputManager)
        .Field("CCInitialHeight", &PlayerController::CCInitialHeight)
        .Field("velocityVectorsCount", &PlayerController::velocityVectorsCount)
        .Field("velocity", &PlayerController::velocity)
        .Field("playerVelocity", &PlayerController::playerVelocity)
        .Field("OnDeath", &PlayerController::OnDeath)
        .Field("mainChar", &PlayerController::mainChar)
        .Field("mainCharAnimator", &PlayerController::mainCharAnimator)
        .Field("womanChar", &PlayerController::womanChar)
        .Field("manArms", &PlayerController::manArms)
        .Field("womanArms", &PlayerController::womanArms)
        .Field("fpsChar", &PlayerController::fpsChar)
        .Field("rig", &PlayerController::rig)
        .Field("animator", &PlayerController::animator)
        .Field("currentCar", &PlayerController::currentCar)
        .Field("isInCar", &PlayerController::isInCar)
        .Field("globalNos", &PlayerController::globalNos)
        .Field("isArrested", &PlayerController::isArrested)
        .Field("selfieMode", &PlayerController::selfieMode)
        .Field("isDancing", &PlayerController::isDancing)
        .Field("questDance", &PlayerController::questDance)
        .Field("volumeList", &PlayerController::volumeList)
        .Field("allAudioSources", &PlayerController::allAudioSources)
        .Field("miniMapCam", &PlayerController::miniMapCam)
        .Field("itemManager", &PlayerController::itemManager)
        .Field("driftManager", &PlayerController::driftManager)
        .Operation("SetAnimator", &PlayerController::SetAnimator)
        .Operation("SelfieModeOn", &PlayerController::SelfieModeOn)
        .Operation("SelfieModeOff", &PlayerController::SelfieModeOff)
        .Operation("DanceStart", &PlayerController::DanceStart)
        .Operation("DanceEnd", &PlayerController::DanceEnd)
        .Operation("RagdollOn", &PlayerController::RagdollOn)
        .Operation("RagdollOff", &PlayerController::RagdollOff)
        .Operation("OnCarJumpButton", &PlayerController::OnCarJumpButton)
        .Operation("SetWomanChar", &PlayerController::SetWomanChar)
        .Operation("SetManChar", &PlayerController::SetManChar)
        .Operation("GetRagdollColliders", &PlayerController::GetRagdollColliders)
        .Operation("SetThis", &PlayerController::SetThis)
        .Operation("ClearCurrentCar", &PlayerController::ClearCurrentCar);
}

}  // namespace sb
