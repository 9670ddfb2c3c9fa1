// A steady frame of the player's input sources and first-person camera: a finger swiping the camera,
// another holding the joystick, keys and mouse read, the rig turning and following the eye point, the
// head-bob walking, the field of view easing, the aim assist casting at a marked target and the
// centre-of-view probe resting on a door in reach. It must allocate nothing per frame.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Presentation.h"
#include "platform/UI.h"
#include "player/AimAssist.h"
#include "player/AimAssistTarget.h"
#include "player/CameraHeadbob.h"
#include "player/CameraLook.h"
#include "player/CameraRayCast.h"
#include "player/FieldOfView.h"
#include "player/FootstepSFXTrigger.h"
#include "player/IInteractInfo.h"
#include "player/InputManager.h"
#include "player/Joystick.h"
#include "player/JumpButton.h"
#include "player/KeyboardInput.h"
#include "player/MouseCameraInput.h"
#include "player/PlayerTypes.h"
#include "player/SetCameraReferencePosition.h"
#include "player/TouchSwipeInput.h"
#include "player/UIButton.h"

namespace {

using namespace sb;

// Strips the file name and then the bench folder from __FILE__, so
// /src/bench/PlayerCameraBench.cpp gives /src/assets. The folder is found from the path the
// compiler was given, so this file must stay one level below the root that holds assets.
std::string AssetsDir() { return (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string(); }

// The thing the centre-of-view probe rests on. Interact does nothing, so the scene stays the same
// however long the run lasts, and InteractInfo returns a reference to the member, so reading the
// caption builds no string.
class Door : public Component, public IInteractable, public IInteractInfo {
public:
    std::string caption = "Open door";
    void Interact() override {}
    const std::string& InteractInfo() const override { return caption; }
};

// Hands out the button and caption that Scene fills in after adding this component; both refs are
// unset until then.
class Prompt : public Component, public IInteractPrompt {
public:
    Ref<GameObject> button;
    Ref<Text> caption;
    GameObject* InteractPromptObject() const override { return button.Get(); }
    Text* InteractPromptText() const override { return caption.Get(); }
};

// The scene, built once per benchmark run.
struct Scene {
    // The only owning member. The raw pointers below are borrowed and never deleted here, so they
    // must not be used once the engine is gone.
    std::unique_ptr<Engine> engine;
    InputSystem* input = nullptr;
    InputManager* hub = nullptr;
    AimAssist* assist = nullptr;
    CameraRayCast* probe = nullptr;
    // Read once from the laid-out stick and reused for each event of the second finger, so the
    // touch starts on the stick wherever the canvas puts it.
    Vector2 stickCentre;

    Scene() {
        RegisterPlayerTypes();
        // Door and Prompt exist only in this benchmark, so they are registered here by hand,
        // before any object carries them.
        Registry::Get().Component<Door>("BenchDoor");
        Registry::Get().Component<Prompt>("BenchPrompt");
        engine = std::make_unique<Engine>(EngineSettings{AssetsDir(), 1});
        InstallPlatformModules(*engine, {});
        // Adds a physics world only when the installed modules brought none, so there is never a
        // second one.
        if (!engine->FindModule<PhysicsWorld>()) engine->AddModule(std::make_unique<PhysicsWorld>(&engine->assets()));
        input = InputSystem::Current();

        GameObject* hubObject = GameObject::Create("InputManager");
        hubObject->tag = "InputManager";
        hub = hubObject->AddComponent<InputManager>();
        GameObject::Create("Swipe", &hubObject->transform())->AddComponent<TouchSwipeInput>();
        GameObject::Create("Mouse", &hubObject->transform())->AddComponent<MouseCameraInput>();
        GameObject::Create("Keyboard")->AddComponent<KeyboardInput>();

        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* stick = GameObject::Create("Stick", &canvas->transform());
        auto* base = stick->AddComponent<RectTransform>();
        base->anchoredPosition = {-400, -150};
        base->sizeDelta = {200, 200};
        GameObject::Create("Knob", &stick->transform())->AddComponent<RectTransform>()->sizeDelta = {80, 80};
        stick->AddComponent<Joystick>();
        GameObject* jump = GameObject::Create("Jump", &canvas->transform());
        jump->AddComponent<RectTransform>()->anchoredPosition = {500, -250};
        jump->AddComponent<UIButton>();
        jump->AddComponent<JumpButton>();
        stickCentre = base->screenPosition();

        GameObject* ground = GameObject::Create("Ground");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
        GameObject* eye = GameObject::Create("Eye");
        GameObject* player = GameObject::Create("Player");
        player->tag = "Player";
        player->transform().SetPosition({0, 1, 0});
        player->AddComponent<CharacterController>();
        player->AddComponent<SetCameraReferencePosition>()->cameraReference = eye;

        GameObject* hud = GameObject::Create("ItemHud");
        hud->tag = "UIManager";
        auto* prompt = hud->AddComponent<Prompt>();
        GameObject* button = GameObject::Create("InteractButton", &hud->transform());
        prompt->button = button;
        prompt->caption = button->AddComponent<Text>();

        GameObject* rig = GameObject::Create("Rig");
        // Camera hangs under Headbob and Headbob under Rig, so the motion of each parent adds to
        // the camera's own turning.
        GameObject* headbob = GameObject::Create("Headbob", &rig->transform());
        std::vector<LoadIssue> issues;
        auto* animator = headbob->AddComponent<Animator>();
        animator->runtimeAnimatorController = engine->assets().Load<AnimatorController>("animation/CameraHeadbob.json", issues);
        headbob->AddComponent<CameraHeadbob>();
        headbob->AddComponent<FootstepSFXTrigger>();
        GameObject* cam = GameObject::Create("Camera", &headbob->transform());
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        cam->AddComponent<CameraLook>();
        cam->AddComponent<FieldOfView>()->targetFOV = 40;
        assist = cam->AddComponent<AimAssist>();
        assist->radius = 1;
        assist->strength = 1;
        probe = cam->AddComponent<CameraRayCast>();
        probe->interactDistance = 5;

        GameObject* door = GameObject::Create("Door");
        // The box spans y 0.4 to 3.4 with its near face at z = 1.9, well inside the probe's reach
        // of 5 from the player's start at z = 0. The scene adds no DefaultMovement, so joystick
        // input does not walk the player away from it.
        door->transform().SetPosition({0, 1.9f, 2});
        door->AddComponent<BoxCollider>()->size = {3, 3, 0.2f};
        door->AddComponent<Door>();
        door->AddComponent<AimAssistTarget>()->target = door;

        // The camera finger and the joystick finger go down and stay.
        input->QueueTouch(TouchPhase::Began, 1, {1000, 300});
        input->QueueTouch(TouchPhase::Began, 2, stickCentre);
        // Plays the two Began events in a tick of their own, so both fingers are already down when
        // Frame queues its first Moved.
        engine->Tick(0.02f);
    }

    // Queues one frame of input and plays it. The wiggle runs 0 to 19 and starts over: i = 25
    // gives 5, so the camera finger is at (1015, 305) and the stick finger at (20, 50) from the
    // centre. The camera finger steps by (3, 1) and jumps back by (-57, -19) at each wrap, so its
    // steps cancel over 20 frames and its vertical step is never zero. The stick's vertical offset
    // stays 50, which keeps the forward input up.
    void Frame(int i) {
        const float wiggle = static_cast<float>(i % 20);
        input->QueueTouch(TouchPhase::Moved, 1, {1000 + wiggle * 3, 300 + wiggle});
        input->QueueTouch(TouchPhase::Moved, 2, stickCentre + Vector2{wiggle * 4, 50});
        input->QueueMouseMove({640 + wiggle, 360}, {1, 0});
        engine->Tick(0.02f);
    }
};

void BM_PlayerInputAndCameraFrame(benchmark::State& state) {
    Scene scene;
    // Runs on from the warm-up into the measured loop. 200 is a multiple of 20, so the first
    // measured frame starts a fresh swipe cycle just as the next warm-up frame would have.
    int frame = 0;
    for (int i = 0; i < 200; ++i) scene.Frame(frame++);  // warm up: buffers reach their size
    // The frame measured is the busy one: both fingers steer, the assist and the probe see the door.
    if (!scene.probe->interactableDetected || !scene.assist->isTargetDetected() || scene.hub->moveInput.y <= 0 ||
        scene.hub->cameraInput.y == 0) {
        // An idle component would make a count of zero meaningless, so the run is reported as an
        // error and returns before the timed loop.
        state.SkipWithError("the scene does not exercise every component");
        return;
    }
    // Taken after the scene is built and warmed up, so neither counts towards the steady frames.
    const long before = gAllocations.load();
    long frames = 0;
    for (auto _ : state) {
        scene.Frame(frame++);
        ++frames;
    }
    // The difference is taken before state.counters is touched, because adding an entry to that
    // map allocates too.
    const long allocations = gAllocations.load() - before;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    // Tests the total and not the average: one allocation in 10000 frames would show as 0.0001 per
    // frame, yet it still fails the run.
    if (allocations != 0) state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_PlayerInputAndCameraFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
