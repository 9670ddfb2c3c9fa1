/*
 * Opens and closes the pause screen and ties its controls to GameOptions. Start finds the camera's
 * look and the input sources that Open later holds and Close releases. A control's change goes to
 * a GameOptions setter, and ShowValues then reads the option back into the sliders and labels, so
 * the screen shows what was stored and not what was asked for. Open records the state it changes
 * and Close puts it back, so the two have to run in pairs; isOpen guards this, and LateUpdate
 * keeps the time scale at 0 in between.
 */
#include "shell/OptionsScreen.h"

#include <cmath>
#include <cstdio>

#include "platform/Presentation.h"
#include "platform/Time.h"
#include "player/CameraLook.h"
#include "player/InputManager.h"
#include "player/InputSourceSwitch.h"
#include "player/KeyboardInput.h"
#include "player/MouseCameraInput.h"
#include "shell/GameOptions.h"

namespace sb {

namespace {

const char* QualityName(GraphicsQuality q) {
    switch (q) {
        case GraphicsQuality::Low: return "Low";
        case GraphicsQuality::Medium: return "Medium";
        // High leaves the switch for the last return, which also serves a value outside the enum.
        case GraphicsQuality::High: break;
    }
    return "High";
}

// Switches a source off and tells whether it was on.
template <class T>
bool SwitchOff(const Ref<T>& source) {
    // A missing source counts as having been off, and SwitchBack skips it as well.
    T* s = source.Get();
    if (!s) return false;
    bool wasOn = s->enabled();
    s->SetEnabled(false);
    return wasOn;
}

// Restores the recorded state instead of simply enabling, so a source that was off before the
// screen opened stays off.
template <class T>
void SwitchBack(const Ref<T>& source, bool wasOn) {
    if (T* s = source.Get()) s->SetEnabled(wasOn);
}

}  // namespace

void OptionsScreen::Awake() {
    if (!options) options = GetComponent<GameOptions>();
}

void OptionsScreen::Start() {
    if (Camera* main = Camera::main()) _cameraLook = main->GetComponent<CameraLook>();
    if (InputManager* hub = InputManager::Find()) {
        _inputManager = hub;
        GameObject* g = hub->gameObject();
        _keyboard = g->GetComponentInChildren<KeyboardInput>(true);
        _mouseLook = g->GetComponentInChildren<MouseCameraInput>(true);
        _sourceSwitch = g->GetComponentInChildren<InputSourceSwitch>(true);
    }
    // The limits are set before subscribing, so a change of value they might cause does not reach
    // the option.
    if (Slider* s = lookSensitivitySlider.Get()) {
        s->minValue = GameOptions::kMinLookSensitivity;
        s->maxValue = GameOptions::kMaxLookSensitivity;
        _subscriptions.Add(s, s->onValueChanged, [this](float v) {
            if (GameOptions* o = options.Get()) o->SetLookSensitivity(v);
            ShowValues();
        });
    }
    if (Slider* s = volumeSlider.Get()) {
        s->minValue = 0;
        s->maxValue = 1;
        _subscriptions.Add(s, s->onValueChanged, [this](float v) {
            if (GameOptions* o = options.Get()) o->SetVolume(v);
            ShowValues();
        });
    }
    // isOpen is a registered field, so a scene could set it to true; it is cleared here because
    // nothing has been recorded yet for Close to put back.
    isOpen = false;
    if (GameObject* p = panel.Get()) p->SetActive(false);
}

void OptionsScreen::Update() {
    if (Input::GetKeyDown(toggleKey)) OnClickOptionsButton();
}

// Coming after the frame's Update calls, this catches a scale set in any of them: a 0.5 set there
// goes into _resumeTimeScale and the scale is 0 again within the same frame.
void OptionsScreen::LateUpdate() {
    if (!isOpen || Time::TimeScale() == 0) return;
    // Someone set the time scale while the screen is open: that is the scale to resume with.
    _resumeTimeScale = Time::TimeScale();
    Time::SetTimeScale(0);
}

void OptionsScreen::OnDisable() {
    if (isOpen) Close();
}

void OptionsScreen::OnClickOptionsButton() {
    if (isOpen) Close();
    else Open();
}

void OptionsScreen::OnClickResumeButton() { Close(); }

void OptionsScreen::OnClickInvertLookButton() {
    if (GameOptions* o = options.Get()) o->SetLookInverted(!o->isLookInverted);
    ShowValues();
}

void OptionsScreen::OnClickQualityButton() {
    if (GameOptions* o = options.Get()) {
        // The 3 has to match the number of qualities: from High, (2 + 1) % 3 gives 0, which is
        // Low.
        int next = (static_cast<int>(o->quality) + 1) % 3;
        o->SetQuality(static_cast<GraphicsQuality>(next));
    }
    ShowValues();
}

void OptionsScreen::Open() {
    // A second Open would record the paused scale of 0 and the freed cursor as the state to
    // resume, and Close would then leave the game standing still.
    if (isOpen) return;
    isOpen = true;
    _resumeTimeScale = Time::TimeScale();
    Time::SetTimeScale(0);
    _lockState = Cursor::lockState;
    _isCursorVisible = Cursor::visible;
    Cursor::lockState = CursorLockMode::None;
    Cursor::visible = true;
    if (CameraLook* look = _cameraLook.Get()) {
        // Recorded because the look may already be held by something else: selfie mode turns it
        // off too, and it has to stay off when the screen closes over that mode.
        _couldRotateCamera = look->canRotateCamera;
        look->canRotateCamera = false;
    }
    HoldInput();
    if (GameObject* p = panel.Get()) p->SetActive(true);
    ShowValues();
}

void OptionsScreen::Close() {
    // Closing a closed screen would write old recorded values over the current time scale, cursor
    // and input sources.
    if (!isOpen) return;
    // Cleared before the panel is hidden: should hiding it disable this component too, OnDisable
    // finds the screen closed and does not run Close again.
    isOpen = false;
    if (GameObject* p = panel.Get()) p->SetActive(false);
    ReleaseInput();
    if (CameraLook* look = _cameraLook.Get()) look->canRotateCamera = _couldRotateCamera;
    Cursor::lockState = _lockState;
    Cursor::visible = _isCursorVisible;
    Time::SetTimeScale(_resumeTimeScale);
    // The setters have already written each change; saving here makes one durable write per visit
    // instead of one per slider step.
    if (GameOptions* o = options.Get()) o->Save();
}

// Buttons held when the screen opens are let go now: their release would come while the sources are
// off, and the hub would hold them (an automatic rifle firing) after the resume.
void OptionsScreen::HoldInput() {
    // The switch goes off before the two sources and ReleaseInput brings it back after them, so it
    // is not on while the screen is changing them.
    _wasSwitchOn = SwitchOff(_sourceSwitch);
    _wasKeyboardOn = SwitchOff(_keyboard);
    _wasMouseLookOn = SwitchOff(_mouseLook);
    InputManager* hub = _inputManager.Get();
    if (!hub) return;
    // Each flag is checked first, so a button that is not held gets no release.
    if (hub->jump) hub->JumpInputUp();
    if (hub->crouch) hub->CrouchInputUp();
    if (hub->interact) hub->InteracInputUp();
    if (hub->fire) hub->FireInputUp();
    if (hub->aim) hub->ADSInputUp();
    if (hub->reload) hub->ReloadInputUp();
    // Movement and look are values with no release call, so they are zeroed directly; with the
    // sources off, the last ones could otherwise stay in the hub.
    hub->moveInput = {};
    hub->cameraInput = {};
}

void OptionsScreen::ReleaseInput() {
    SwitchBack(_keyboard, _wasKeyboardOn);
    SwitchBack(_mouseLook, _wasMouseLookOn);
    SwitchBack(_sourceSwitch, _wasSwitchOn);
}

void OptionsScreen::ShowValues() {
    GameOptions* o = options.Get();
    if (!o) return;
    char text[32];
    // Set without notifying, because the slider's handler calls ShowValues and would be entered
    // again from here.
    if (Slider* s = lookSensitivitySlider.Get()) s->SetValueWithoutNotify(o->lookSensitivity);
    if (Text* t = lookSensitivityValue.Get()) {
        std::snprintf(text, sizeof text, "%.1f\xC3\x97", static_cast<double>(o->lookSensitivity));  // "1.0×"
        t->SetText(text);
    }
    if (Slider* s = volumeSlider.Get()) s->SetValueWithoutNotify(o->volume);
    if (Text* t = volumeValue.Get()) {
        // Rounds to the nearest percent: a volume of 0.456 shows as 46%, where a plain cast would
        // give 45%.
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(o->volume * 100)));
        t->SetText(text);
    }
    if (Text* t = invertLookValue.Get()) t->SetText(o->isLookInverted ? "On" : "Off");
    if (Text* t = qualityValue.Get()) t->SetText(QualityName(o->quality));
}

void RegisterOptionsScreenTypes() {
    Registry::Get()
        .Component<OptionsScreen>("OptionsScreen")
        .Field("toggleKey", &OptionsScreen::toggleKey)
        .Field("options", &OptionsScreen::options)
        .Field("panel", &OptionsScreen::panel)
        .Field("lookSensitivitySlider", &OptionsScreen::lookSensitivitySlider)
        .Field("lookSensitivityValue", &OptionsScreen::lookSensitivityValue)
        .Field("volumeSlider", &OptionsScreen::volumeSlider)
        .Field("volumeValue", &OptionsScreen::volumeValue)
        .Field("invertLookValue", &OptionsScreen::invertLookValue)
        .Field("qualityValue", &OptionsScreen::qualityValue)
        .Field("isOpen", &OptionsScreen::isOpen)
        .Operation("OnClickOptionsButton", &OptionsScreen::OnClickOptionsButton)
        .Operation("OnClickResumeButton", &OptionsScreen::OnClickResumeButton)
        .Operation("OnClickInvertLookButton", &OptionsScreen::OnClickInvertLookButton)
        .Operation("OnClickQualityButton", &OptionsScreen::OnClickQualityButton)
        .Operation("Open", &OptionsScreen::Open)
        .Operation("Close", &OptionsScreen::Close);
}

}  // namespace sb
