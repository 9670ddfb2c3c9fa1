// The input sources: on-screen buttons, the joystick, the swipe area, the keyboard and the mouse, each
// driven through the engine's input (touches, keys, axes) as a player would drive them, and read back
// from the hub.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "player/ADSButton.h"
#include "player/CrouchButton.h"
#include "player/FireButton.h"
#include "player/InputSourceSwitch.h"
#include "player/InteractButton.h"
#include "player/InventoryButton.h"
#include "player/Joystick.h"
#include "player/JumpButton.h"
#include "player/KeyboardInput.h"
#include "player/MouseCameraInput.h"
#include "player/ReloadButton.h"
#include "player/TouchSwipeInput.h"
#include "player/UIButton.h"

using namespace sb;
using namespace sbtest;

namespace {

// Queues raw touches, keys and mouse events, advances the engine by frames, and checks what
// arrives in the InputManager that the sources share. Queuing changes nothing by itself, so a
// frame has to run between an input and its check, while direct calls on a source or on the hub
// are checked at once. The derived fixtures add a joystick, a swipe area, or the full set of
// sources with the switch between desktop and touch. Expected values are worked out in the tests
// from radius, canvas scale and frame time. The last test repeats the main paths on a rig loaded
// from a scene file.
class InputSources : public PlayerWorld {
protected:
    void SetUp() override {
        // The base must run first, because the input and UI systems looked up below belong to the
        // engine it creates. The assertions stop a test here rather than at its first use of a
        // null pointer.
        PlayerWorld::SetUp();
        input = InputSystem::Current();
        ui = UISystem::Find();
        ASSERT_NE(input, nullptr);
        ASSERT_NE(ui, nullptr);
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    }
    // The cursor state is static and the mouse source locks it, so it is put back here to keep one
    // test from leaking into the next.
    void TearDown() override {
        Cursor::lockState = CursorLockMode::None;
        Cursor::visible = true;
        PlayerWorld::TearDown();
    }
    // A widget of `size` canvas units centred `at` canvas units from the canvas centre.
    RectTransform* Widget(const std::string& name, Transform* parent, Vector2 at, Vector2 size) {
        GameObject* g = GameObject::Create(name, parent);
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return rt;
    }
    // Events queued before the same Frames call are handled in the same frame, which some tests
    // use to send two fingers at once or a complete tap.
    void Touch(TouchPhase phase, int finger, Vector2 at) { input->QueueTouch(phase, finger, at); }

    InputSystem* input = nullptr;
    UISystem* ui = nullptr;
    Canvas* canvas = nullptr;
};

// What one hub event saw: how often it was raised and the held flag while it ran.
struct EventLog {
    int count = 0;
    // Receives one entry per event, and only for rows that have a held flag. Its length therefore
    // also shows how often the event was raised.
    std::vector<bool> heldDuring;
};

// ---- On-screen buttons ----

TEST_F(InputSources, EachOnScreenButtonRaisesItsPressAndReleaseOnceWithTheHeldFlagBetween) {
    struct Row {
        // Pointers to members let one loop cover events and flags of different names on the same
        // hub, and the function wraps AddComponent because each binder is a type of its own.
        const char* name;
        std::function<void(GameObject*)> addBinder;
        SceneEvent InputManager::*down;
        SceneEvent InputManager::*up;  // nullptr: the release does nothing
        bool InputManager::*held;      // nullptr: no held flag
    };
    const std::vector<Row> rows = {
        {"jump", [](GameObject* g) { g->AddComponent<JumpButton>(); }, &InputManager::onJumpInputDown, &InputManager::onJumpInputUp, &InputManager::jump},
        {"crouch", [](GameObject* g) { g->AddComponent<CrouchButton>(); }, &InputManager::onCrouchInputDown, &InputManager::onCrouchInputUp, &InputManager::crouch},
        {"interact", [](GameObject* g) { g->AddComponent<InteractButton>(); }, &InputManager::onInteractInputDown, &InputManager::onInteractInputUp, &InputManager::interact},
        {"fire", [](GameObject* g) { g->AddComponent<FireButton>(); }, &InputManager::onFireInputDown, &InputManager::onFireInputUp, &InputManager::fire},
        {"aim", [](GameObject* g) { g->AddComponent<ADSButton>(); }, &InputManager::onADSInputDown, &InputManager::onADSInputUp, &InputManager::aim},
        {"reload", [](GameObject* g) { g->AddComponent<ReloadButton>(); }, &InputManager::onReloadInputDown, &InputManager::onReloadInputUp, &InputManager::reload},
        {"inventory", [](GameObject* g) { g->AddComponent<InventoryButton>(); }, &InputManager::toggleInventoryUI, nullptr, nullptr},
    };
    // One button per row, side by side along the bottom of the screen.
    std::vector<UIButton*> buttons;
    // Sized before the listeners are added and never resized afterwards, since the listeners refer
    // to these vectors long after the loop that adds them. The index is copied into each listener,
    // because the loop variable moves on.
    std::vector<EventLog> downs(rows.size()), ups(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The centres run from -540 to 360 in steps of 150. With a width of 100 that leaves gaps
        // of 50, so a touch on one centre cannot hit a neighbour.
        RectTransform* rt = Widget(rows[i].name, &canvas->transform(), {-540.0f + 150.0f * static_cast<float>(i), -250}, {100, 100});
        GameObject* g = rt->gameObject();
        g->AddComponent<PointerArea>();
        buttons.push_back(g->AddComponent<UIButton>());
        rows[i].addBinder(g);
        const Row& row = rows[i];
        (hub->*row.down).AddListener([&, i] {
            ++downs[i].count;
            if (row.held) downs[i].heldDuring.push_back(hub->*row.held);
        });
        // The inventory row has no release event; using its null member pointer would be undefined
        // behaviour, so this guard and the ones below are needed.
        if (row.up)
            (hub->*row.up).AddListener([&, i] {
                ++ups[i].count;
                if (row.held) ups[i].heldDuring.push_back(hub->*row.held);
            });
    }
    Frames(1);  // the binders bind at their first frame

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // Touches are given in screen pixels while the widgets are placed in canvas units, so the
        // position is read back from the widget.
        const Vector2 at = buttons[i]->GetComponent<RectTransform>()->screenPosition();
        Touch(TouchPhase::Began, 3, at);
        Frames(1);
        EXPECT_EQ(downs[i].count, 1);
        EXPECT_TRUE(buttons[i]->PointerDown);
        if (row.held) {
            EXPECT_TRUE(hub->*row.held) << "held between press and release";
            // The hub raises the event before it changes the flag: a listener to the press still
            // reads false, and a listener to the release still reads true.
            EXPECT_EQ(downs[i].heldDuring, std::vector<bool>{false}) << "the press event sees the state before it";
        }
        // Two more frames with the finger down would raise further presses if the button repeated
        // its event while held.
        Frames(2);
        Touch(TouchPhase::Ended, 3, at);
        Frames(1);
        EXPECT_EQ(downs[i].count, 1) << "holding presses once";
        EXPECT_TRUE(buttons[i]->PointerUp);
        if (row.up) {
            EXPECT_EQ(ups[i].count, 1);
        }
        if (row.held) {
            EXPECT_FALSE(hub->*row.held);
            EXPECT_EQ(ups[i].heldDuring, std::vector<bool>{true}) << "the release event sees the state before it";
        }
        for (size_t j = 0; j < rows.size(); ++j) {
            if (j == i) continue;
            // Earlier rows have had their own turn and stay at one, later rows are still at zero.
            // Any other count means that this touch reached a foreign button.
            EXPECT_EQ(downs[j].count, j < i ? 1 : 0) << rows[j].name << " was not pressed now";
        }
    }
}

// ---- Joystick ----

// A stick of radius 100 canvas units (base 200 x 200, knob 80 x 80) left of the screen's centre.
class JoystickTest : public InputSources {
protected:
    // The knob is created as a child of the base before the Joystick is added, and the handle
    // range is set before the frame that lets the stick start, so it finds both in place.
    Joystick* MakeStick(float handleRange = 1) {
        base = Widget("Stick", &canvas->transform(), {-400, -150}, {200, 200});
        knob = Widget("Knob", &base->transform(), {0, 0}, {80, 80});
        auto* stick = base->gameObject()->AddComponent<Joystick>();
        stick->_handleRange = handleRange;
        Frames(1);
        return stick;
    }
    RectTransform* base = nullptr;
    RectTransform* knob = nullptr;
};

TEST_F(JoystickTest, TheKnobOffsetOverTheRadiusIsTheMoveInputAtAnyCanvasScale) {
    struct Case {
        const char* name;
        Vector2 screen;       // the canvas scales by width / 1280
        Vector2 dragRadii;    // pointer offset from the base's centre, in base radii
        Vector2 moveInput;
    };
    // The scale is width / 1280, giving 1, 2 and 0.5 for the three sizes. A pull of {3, 3} has
    // length 4.243, and dividing by it gives 0.7071 on both axes: the length is limited, not each
    // axis by itself.
    const std::vector<Case> cases = {
        {"twice the radius right is held at the rim", {1280, 720}, {2, 0}, {1, 0}},
        {"half the radius up", {1280, 720}, {0, 0.5f}, {0, 0.5f}},
        {"a diagonal beyond the rim keeps its direction", {1280, 720}, {3, 3}, {0.70711f, 0.70711f}},
        {"at scale 2 the radius is 200 pixels", {2560, 1440}, {0, 0.5f}, {0, 0.5f}},
        {"at scale 0.5 the radius is 50 pixels", {640, 360}, {-0.25f, 0}, {-0.25f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the stick is made, so that its position and radius are read at the new scale.
        ui->SetScreenSize(c.screen);
        Joystick* stick = MakeStick();
        const float scale = canvas->scaleFactor();
        const Vector2 centre = base->screenPosition();
        // At scale 2 half a radius is 100 pixels. The stick must divide by 200 to get 0.5, and the
        // knob then sits at 50 canvas units, the same as at scale 1.
        const float radiusPixels = 100 * scale;
        // Starts almost at the centre, so the value checked later has to come from the move and
        // not from the first contact.
        Touch(TouchPhase::Began, 1, centre + Vector2{1, 1});
        Frames(1);
        Touch(TouchPhase::Moved, 1, centre + c.dragRadii * radiusPixels);
        Frames(1);
        EXPECT_NEAR(hub->moveInput.x, c.moveInput.x, 1e-4f);
        EXPECT_NEAR(hub->moveInput.y, c.moveInput.y, 1e-4f);
        EXPECT_NEAR(stick->Horizontal(), c.moveInput.x, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), c.moveInput.y, 1e-4f);
        // The knob sits at the input times the radius, in canvas units.
        EXPECT_NEAR(knob->anchoredPosition.x, c.moveInput.x * 100, 1e-2f);
        EXPECT_NEAR(knob->anchoredPosition.y, c.moveInput.y * 100, 1e-2f);
        Touch(TouchPhase::Ended, 1, centre + c.dragRadii * radiusPixels);
        Frames(1);
        // Removes the stick before the next case builds its own, as two live sticks would both
        // write the hub's move input. The frame afterwards lets the removal take effect.
        Destroy(base->gameObject());
        Frames(1);
    }
}

TEST_F(JoystickTest, ReleasingCentresTheStickInTheSameFrameAndDisablingZeroesTheHub) {
    Joystick* stick = MakeStick(0.5f);
    const Vector2 centre = base->screenPosition();
    // Putting the finger down off centre is enough to deflect the stick, without any move: 60 of
    // 100 pixels give 0.6.
    Touch(TouchPhase::Began, 1, centre + Vector2{60, 0});
    Frames(1);
    EXPECT_NEAR(hub->moveInput.x, 0.6f, 1e-4f);
    // The handle range scales the drawn knob and not the input: 0.6 x 100 x 0.5 = 30, while the
    // hub still gets 0.6.
    EXPECT_NEAR(knob->anchoredPosition.x, 30, 1e-3f) << "a handle range of 0.5 keeps the knob inside half the base";
    Touch(TouchPhase::Ended, 1, centre + Vector2{60, 0});
    Frames(1);
    EXPECT_EQ(hub->moveInput, Vector2{}) << "zero in the frame the pointer goes up";
    EXPECT_EQ(knob->anchoredPosition, Vector2{});

    Touch(TouchPhase::Began, 1, centre + Vector2{0, -80});
    Frames(1);
    EXPECT_NEAR(hub->moveInput.y, -0.8f, 1e-4f);
    // The finger is still down here and no frame follows, so disabling must itself clear both the
    // hub and the stick. Otherwise the player would keep walking on the last value.
    stick->SetEnabled(false);
    EXPECT_EQ(hub->moveInput, Vector2{});
    EXPECT_EQ(stick->Vertical(), 0);
}

// ---- Touch swipe ----

class SwipeTest : public InputSources {
protected:
    // The swipe area hangs below the hub, and the frame lets it start before a test sends the
    // first touch.
    void SetUp() override {
        InputSources::SetUp();
        GameObject* g = GameObject::Create("Swipe", &hub->transform());
        swipe = g->AddComponent<TouchSwipeInput>();
        Frames(1);
    }
    TouchSwipeInput* swipe = nullptr;
};

TEST_F(SwipeTest, ASwipeOnTheRightHalfConvergesAtTwentyFiveTimesTheFrameTime) {
    // A coarser step than the usual 0.02, to show that the smoothing factor follows the frame
    // time.
    const float dt = 1.0f / 30;
    const float k = 25 * dt;  // 0.83
    Vector2 at{1000, 300};
    Touch(TouchPhase::Began, 2, at);
    Frames(1, dt);
    EXPECT_EQ(swipe->cameraControlAreaTouchId, 2);
    float yaw = 0, pitch = 0;
    for (int frame = 0; frame < 6; ++frame) {
        at = at + Vector2{10, -4};
        Touch(TouchPhase::Moved, 2, at);
        Frames(1, dt);
        // The same filter as the source: every frame closes the fraction k of the remaining gap.
        // With k = 5/6 the yaw goes 8.33, 9.72, 9.95 and so on. The axes are swapped on purpose:
        // sideways motion lands in cameraInput.y, vertical motion in x.
        yaw += (10 - yaw) * k;
        pitch += (-4 - pitch) * k;
        EXPECT_NEAR(hub->cameraInput.y, yaw, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(hub->cameraInput.x, pitch, 1e-4f) << "frame " << frame;
    }
    // After six moves the gap is 10 x (1/6)^6, about 0.0002, well inside the tolerance.
    EXPECT_NEAR(swipe->Horizontal(), 10, 0.01f);
    // Resting stops the turning, lifting lets the finger go.
    Frames(1, dt);
    // With no motion the target is zero, so the value falls to a sixth, about 1.67. It fades by
    // the same filter instead of stopping dead.
    EXPECT_NEAR(hub->cameraInput.y, yaw * (1 - k), 1e-4f);
    Touch(TouchPhase::Ended, 2, at);
    Frames(1, dt);
    // -1 stands for no finger holding the camera.
    EXPECT_EQ(swipe->cameraControlAreaTouchId, -1);
}

TEST_F(SwipeTest, OnlyAFingerThatBeginsOnTheRightHalfTurnsTheCamera) {
    // Integer division, done before the conversion, so the border is a whole pixel and the case
    // one pixel to its left is exact.
    const float middle = static_cast<float>(Screen::width() / 2);
    struct Case {
        const char* name;
        float x;
        bool controls;
    };
    const std::vector<Case> cases = {
        {"exactly the middle counts as the right half", middle, true},
        {"one pixel left of the middle", middle - 1, false},
        {"the far left (the joystick's side)", 20, false},
    };
    int finger = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++finger;
        Touch(TouchPhase::Began, finger, {c.x, 100});
        Frames(1);
        Touch(TouchPhase::Moved, finger, {c.x + 300, 100});  // even when it moves into the right half
        Frames(1);
        EXPECT_EQ(swipe->cameraControlAreaTouchId == finger, c.controls);
        // A move of 300 pixels at a factor of 0.02 x 25 = 0.5 gives 150, far above 1, while a
        // finger that does not control the camera leaves the value near zero.
        EXPECT_EQ(hub->cameraInput.y > 1, c.controls);
        Touch(TouchPhase::Ended, finger, {c.x + 300, 100});
        // Halving 150 twenty times leaves about 0.0001. Without this wait the rest of one case
        // could pass for the turning of the next.
        Frames(20);
        EXPECT_EQ(swipe->cameraControlAreaTouchId, -1);
    }
}

TEST_F(SwipeTest, ACanceledCameraFingerIsLetGoSoTheNextFingerTakesTheCamera) {
    Touch(TouchPhase::Began, 4, {900, 300});
    Frames(1);
    Touch(TouchPhase::Moved, 4, {950, 300});
    Frames(1);
    // A fatal check, since letting go of the finger would prove nothing if it had never been held.
    ASSERT_EQ(swipe->cameraControlAreaTouchId, 4);
    input->QueueReleaseAll(InputDevice::Touch);  // the system takes every finger away
    Frames(1);
    EXPECT_EQ(swipe->cameraControlAreaTouchId, -1);
    // The move of 50 had raised the turning to 25, and halving it each frame brings it far below
    // the tolerance within this time.
    Frames(20);
    EXPECT_NEAR(hub->cameraInput.y, 0, 1e-3f) << "the canceled finger's motion does not linger";

    // A new finger number, so it can take the camera only if finger 4 was really forgotten.
    Touch(TouchPhase::Began, 5, {900, 300});
    Frames(1);
    Touch(TouchPhase::Moved, 5, {920, 300});
    Frames(1);
    EXPECT_EQ(swipe->cameraControlAreaTouchId, 5);
    EXPECT_GT(hub->cameraInput.y, 1);
}

TEST_F(SwipeTest, AFingerRestingOnTheRightHalfHoldsTheTurning) {
    Touch(TouchPhase::Began, 1, {900, 300});
    Touch(TouchPhase::Began, 2, {1100, 500});  // a second finger that rests
    Frames(1);
    Touch(TouchPhase::Moved, 1, {930, 300});
    Frames(1);
    EXPECT_NEAR(hub->cameraInput.y, 0, 1e-4f) << "the resting finger listed after the mover clears it";
    // Clearing the motion does not hand over the camera: the finger that began first keeps it.
    EXPECT_EQ(swipe->cameraControlAreaTouchId, 1);
    Touch(TouchPhase::Ended, 2, {1100, 500});

    // The camera finger swipes into the left half and rests there: the turning stops all the same.
    Touch(TouchPhase::Moved, 1, {300, 300});
    Frames(1);
    // The finger jumps 630 pixels to the left, and half of that is -315. The side of the screen
    // matters where a finger begins, not where it goes.
    EXPECT_LT(hub->cameraInput.y, -100);
    Frames(30);
    EXPECT_NEAR(hub->cameraInput.y, 0, 1e-3f);
}

// ---- Switching between the desktop and the touch controls ----

// Every source of the game scene and the switch between them, which starts on the keyboard and mouse.
class SwitchTest : public InputSources {
protected:
    // Desktop and touch sources exist together under one hub, and the switch is given all four
    // before the first frame. The fatal check at the end fixes the starting mode that the test
    // depends on.
    void SetUp() override {
        InputSources::SetUp();
        GameObject* hubObject = hub->gameObject();
        auto* keyboard = hubObject->AddComponent<KeyboardInput>();
        auto* mouse = GameObject::Create("Mouse", &hub->transform())->AddComponent<MouseCameraInput>();
        swipe = GameObject::Create("Swipe", &hub->transform())->AddComponent<TouchSwipeInput>();
        base = Widget("Stick", &canvas->transform(), {-400, -150}, {200, 200});
        Widget("Knob", &base->transform(), {0, 0}, {80, 80});
        stick = base->gameObject()->AddComponent<Joystick>();
        sourceSwitch = hubObject->AddComponent<InputSourceSwitch>();
        sourceSwitch->keyboard = keyboard;
        sourceSwitch->mouseLook = mouse;
        sourceSwitch->joystick = stick;
        sourceSwitch->touchSwipe = swipe;
        Frames(2);
        ASSERT_FALSE(sourceSwitch->isTouchMode);
    }
    TouchSwipeInput* swipe = nullptr;
    Joystick* stick = nullptr;
    RectTransform* base = nullptr;
    InputSourceSwitch* sourceSwitch = nullptr;
};

TEST_F(SwitchTest, TheFingerThatSwitchesToTouchTurnsTheViewOrMovesAtOnce) {
    struct Case {
        const char* when;
        bool keyFirst;  // a key press has switched back to the desktop controls before the finger
    };
    const Case cases[] = {{"the first touch of the game", false}, {"the first touch after a key", true}};
    int finger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        if (c.keyFirst) {
            // Down and up in the same frame form a complete tap, and this is enough to leave touch
            // mode while no key stays held for the steps that follow.
            input->QueueKey(KeyCode::T, true);
            input->QueueKey(KeyCode::T, false);
            Frames(1);
            ASSERT_FALSE(sourceSwitch->isTouchMode);
        }
        // A swipe on the right half: its first move turns the view.
        ++finger;
        Touch(TouchPhase::Began, finger, {1000, 300});
        Frames(1);
        EXPECT_TRUE(sourceSwitch->isTouchMode);
        Touch(TouchPhase::Moved, finger, {1010, 300});
        Frames(1);
        EXPECT_EQ(swipe->cameraControlAreaTouchId, finger);
        // 10 pixels at a factor of 0.5 give 5. The finger went down while the desktop controls
        // were still active, so the swipe area must adopt a touch whose beginning came before the
        // switch.
        EXPECT_NEAR(hub->cameraInput.y, 10 * Mathf::Clamp01(0.02f * 25), 1e-4f);
        Touch(TouchPhase::Ended, finger, {1010, 300});
        Frames(20);

        // A finger that goes down on the stick and holds still there moves the player.
        input->QueueKey(KeyCode::T, true);
        input->QueueKey(KeyCode::T, false);
        Frames(1);
        ASSERT_FALSE(sourceSwitch->isTouchMode);
        ++finger;
        // 50 canvas units are half the stick's radius; the scale turns them into the pixels that a
        // touch needs.
        const Vector2 at = base->screenPosition() + Vector2{0, 50 * canvas->scaleFactor()};
        Touch(TouchPhase::Began, finger, at);
        // No move is ever queued for this finger, so the stick has to take its deflection from the
        // resting position alone.
        Frames(2);
        EXPECT_NEAR(hub->moveInput.y, 0.5f, 1e-4f) << "half the radius up";
        Touch(TouchPhase::Ended, finger, at);
        Frames(1);
        EXPECT_EQ(hub->moveInput, Vector2{});
    }
}

// ---- Keyboard and mouse ----

TEST_F(InputSources, KeyboardKeysCallTheHubsPressAndReleaseAndTheAxesSetMoveInput) {
    auto* keyboard = GameObject::Create("Keyboard")->AddComponent<KeyboardInput>();
    struct Row {
        KeyCode key;
        SceneEvent InputManager::*down;
        SceneEvent InputManager::*up;
        bool InputManager::*held;
    };
    // The keys are read from the component and not written out, so the test follows its default
    // bindings.
    const std::vector<Row> rows = {
        {keyboard->jump, &InputManager::onJumpInputDown, &InputManager::onJumpInputUp, &InputManager::jump},
        {keyboard->crouch, &InputManager::onCrouchInputDown, &InputManager::onCrouchInputUp, &InputManager::crouch},
        {keyboard->reload, &InputManager::onReloadInputDown, &InputManager::onReloadInputUp, &InputManager::reload},
        {keyboard->interact, &InputManager::onInteractInputDown, &InputManager::onInteractInputUp, &InputManager::interact},
    };
    Frames(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(KeyCodeName(row.key)));
        int downs = 0, ups = 0;
        (hub->*row.down).AddListener([&] { ++downs; });
        (hub->*row.up).AddListener([&] { ++ups; });
        input->QueueKey(row.key, true);
        // Holding for three frames must not repeat the press.
        Frames(3);
        EXPECT_EQ(downs, 1);
        EXPECT_TRUE(hub->*row.held);
        input->QueueKey(row.key, false);
        Frames(1);
        EXPECT_EQ(ups, 1);
        EXPECT_FALSE(hub->*row.held);
    }

    input->QueueKey(KeyCode::D, true);
    input->QueueKey(KeyCode::W, true);
    Frames(1);
    // The hub receives the raw axes: a diagonal is {1, 1} and is not shortened to length 1 at this
    // stage, unlike the joystick's.
    EXPECT_EQ(hub->moveInput, (Vector2{1, 1}));
    input->QueueKey(KeyCode::D, false);
    input->QueueKey(KeyCode::S, true);  // W and S together cancel
    Frames(1);
    EXPECT_EQ(hub->moveInput, (Vector2{0, 0}));
}

TEST_F(InputSources, MouseLooksFiresAndEachInventoryToggleFlipsTheCursorLock) {
    auto* mouse = GameObject::Create("Mouse", &hub->transform())->AddComponent<MouseCameraInput>();
    Frames(1);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked) << "play starts with the cursor locked";
    EXPECT_FALSE(Cursor::visible);

    // The second vector is the motion, and a tenth of it arrives: 30 becomes 3 and -20 becomes -2.
    // The full value is there after one frame, so the mouse is not smoothed as the swipe is.
    input->QueueMouseMove({700, 400}, {30, -20});
    input->QueueMouseButton(0, true);
    Frames(1);
    EXPECT_NEAR(hub->cameraInput.y, 3, 1e-5f) << "Mouse X turns";
    EXPECT_NEAR(hub->cameraInput.x, -2, 1e-5f) << "Mouse Y pitches";
    EXPECT_TRUE(hub->fire);
    input->QueueMouseButton(0, false);
    Frames(1);
    EXPECT_FALSE(hub->fire);
    // The input drops to zero in the first frame without motion, otherwise the view would go on
    // turning after the mouse stops.
    EXPECT_EQ(hub->cameraInput, Vector2{});

    int toggles = 0;
    hub->toggleInventoryUI.AddListener([&] { ++toggles; });
    // Press and release fall in one frame and must still count as exactly one toggle.
    input->QueueKey(mouse->inventory, true);
    input->QueueKey(mouse->inventory, false);
    Frames(1);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::None) << "the inventory frees the cursor";
    EXPECT_TRUE(Cursor::visible);
    // No key is involved and no frame follows: the cursor reacts to the hub's event, so it stays
    // in step whichever control raised the toggle.
    hub->ToggleInventoryUI();  // closed from the inventory screen's own button
    EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked);
}

}  // namespace

namespace {

// ---- Authored in a scene file ----

// The sources and the camera as a scene file authors them, with the hub listed after everything
// that looks it up: the input still reaches the hub and the camera turns the player.
TEST(PlayerInputScene, AnAuthoredRigReachesTheHubListedLastInTheFile) {
    // The component types must be registered before the scene is loaded, since the loader creates
    // them from the file.
    RegisterPlayerTypes();
    Engine engine(EngineSettings{SB_TEST_FIXTURES, 7});
    InstallPlatformModules(engine, {});
    const std::vector<LoadIssue> issues = engine.LoadSceneNow("PlayerLook");
    // The message is evaluated only when the assertion fails, and then the list has at least one
    // entry, so calling front() is valid.
    ASSERT_TRUE(issues.empty()) << issues.front().ToString();
    InputManager* hub = InputManager::Find();
    ASSERT_NE(hub, nullptr);
    InputSystem* input = InputSystem::Current();
    // One tick before any input lets the components of the scene start and find the hub.
    engine.Tick(0.02f);

    input->QueueKey(KeyCode::G, true);  // the authored jump key
    engine.Tick(0.02f);
    EXPECT_TRUE(hub->jump);
    input->QueueKey(KeyCode::G, false);
    engine.Tick(0.02f);
    EXPECT_FALSE(hub->jump);

    const Vector2 jumpButton = GameObject::Find("HUD/Jump")->GetComponent<RectTransform>()->screenPosition();
    input->QueueTouch(TouchPhase::Began, 1, jumpButton);
    engine.Tick(0.02f);
    EXPECT_TRUE(hub->jump) << "the on-screen button";
    // Queued without a tick of its own; the release is handled together with the stick's touch in
    // the next tick, which is why jump is checked as false there.
    input->QueueTouch(TouchPhase::Ended, 1, jumpButton);

    const Vector2 stick = GameObject::Find("HUD/Stick")->GetComponent<RectTransform>()->screenPosition();
    // 50 pixels above the centre, which the check below expects to be half of the stick's travel.
    input->QueueTouch(TouchPhase::Began, 2, stick + Vector2{0, 50});
    engine.Tick(0.02f);
    EXPECT_FALSE(hub->jump);
    // The keyboard writes moveInput too, and which of the two writes last is not fixed: read the stick.
    EXPECT_NEAR(GameObject::Find("HUD/Stick")->GetComponent<Joystick>()->Vertical(), 0.5f, 1e-4f);

    // The swipe finger turns the player through the camera.
    input->QueueTouch(TouchPhase::Began, 3, {1000, 300});
    engine.Tick(0.02f);
    // Ten moves of 10 pixels each. The stick's finger stays down the whole time, so the swipe must
    // follow its own finger by number.
    for (int i = 1; i <= 10; ++i) {
        input->QueueTouch(TouchPhase::Moved, 3, {1000.0f + 10.0f * static_cast<float>(i), 300});
        engine.Tick(0.02f);
    }
    // For a yaw measured from the z axis the arguments are x, then z: looking straight ahead gives
    // 0, and turning right gives a positive angle.
    const Vector3 f = GameObject::Find("Player")->transform().forward();
    EXPECT_GT(std::atan2(f.x, f.z) * kRad2Deg, 3) << "turned right";
}

}  // namespace
