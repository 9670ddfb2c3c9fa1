// The options screen, which is also the pause screen. Escape on a desktop (a controller's Start holds
// Escape too) and the HUD's pause button on a phone open it; the same key, the button or Resume close
// it. While it is open:
//   - the game is paused: the time scale is 0 (a scale another part sets meanwhile, such as a
//     rewarded video ending, is kept for the resume instead of un-pausing the game behind the screen);
//   - the cursor is free and visible, and the view does not turn;
//   - the keyboard and mouse sources and the source switch are off, so the clicks and keys that work
//     the screen neither fire, jump nor open the inventory, and every button the hub held is let go.
// Closing puts back what opening found (time scale, cursor, the view's turning, which sources were
// on) and makes the options durable.
#pragma once

#include "platform/Input.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "player/PlayerEvents.h"

namespace sb {

class CameraLook;
class GameOptions;
class InputManager;
class InputSourceSwitch;
class KeyboardInput;
class MouseCameraInput;

class OptionsScreen : public Component {
public:
    KeyCode toggleKey = KeyCode::Escape;
    Ref<GameOptions> options;  // the one on this object when not authored
    Ref<GameObject> panel;
    Ref<Slider> lookSensitivitySlider;
    Ref<Text> lookSensitivityValue;
    Ref<Slider> volumeSlider;
    Ref<Text> volumeValue;
    Ref<Text> invertLookValue;
    Ref<Text> qualityValue;

    bool isOpen = false;  // the screen starts closed

    // The HUD's pause button: opens the screen, or closes it when open.
    void OnClickOptionsButton();
    void OnClickResumeButton();
    void OnClickInvertLookButton();
    // Steps through the qualities: low, medium, high, then low again.
    void OnClickQualityButton();
    void Open();
    void Close();

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    // A screen that goes away while open (the scene unloads) still resumes the game.
    void OnDisable() override;

private:
    void ShowValues();
    void HoldInput();
    void ReleaseInput();

    // What Open found, for Close to put back.
    float _resumeTimeScale = 1;
    CursorLockMode _lockState = CursorLockMode::None;
    bool _isCursorVisible = true;
    bool _couldRotateCamera = true;
    bool _wasKeyboardOn = false, _wasMouseLookOn = false, _wasSwitchOn = false;

    Ref<CameraLook> _cameraLook;
    Ref<InputManager> _inputManager;
    Ref<KeyboardInput> _keyboard;
    Ref<MouseCameraInput> _mouseLook;
    Ref<InputSourceSwitch> _sourceSwitch;
    Subscriptions _subscriptions;
};

void RegisterOptionsScreenTypes();

}  // namespace sb
