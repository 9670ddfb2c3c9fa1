/*
 * Moves the main camera to a selfie pose and back, and saves pictures while it is there. Entering
 * records the camera's rotation, holds its CameraLook and tells the player and the HUD; leaving
 * gives the view back. TakeSelfie asks for a capture into a folder beside the settings store, and
 * the result comes back through a callback to SelfieSaved, which shows a notice or hands the
 * reason to Refuse. Start has to run before this, as it fetches the HUD and the place where
 * notices begin.
 */
#include "shell/SelfieCam.h"

#include <ctime>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/ScreenCapture.h"
#include "platform/UI.h"
#include "player/CameraLook.h"
#include "player/PlayerController.h"
#include "shell/NotificationManager.h"
#include "shell/WarningPanel.h"

namespace sb {

namespace {

void ShowButton(Button* b, bool visible) {
    if (b) b->gameObject()->SetActive(visible);
}

void Show(const Ref<GameObject>& g, bool visible) {
    if (GameObject* o = g.Get()) o->SetActive(visible);
}

// The folder settings.db lives in (--data-dir, or the user's data folder), or "" when settings are
// kept in memory only.
std::string DataFolder() {
    std::string store = Prefs::StorePath();
    return store.empty() ? std::string() : std::filesystem::path(store).parent_path().string();
}

}  // namespace

void SelfieCam::Start() {
    uiManagerVelk = PlayerHooks::hud;
    // Taken once, because ShowText leaves the label where its slide ended: starting each notice
    // from the current position would put it 50 units further right every time, 150 after three
    // selfies.
    if (NotificationManager* n = NotificationManager::I)
        if (Text* label = n->textDisplay.Get()) _noticePosition = label->transform().position();
}

void SelfieCam::OnClickSelfieButton() {
    if (isSelfieMode) SelfieModeOff();
    else SelfieModeOn();
}

void SelfieCam::SelfieModeOn() {
    if (Camera* cam = mainCam.Get()) {
        // Recorded only on the way in. A repeated call would find the camera already in the selfie
        // pose and keep that as the rotation to return to.
        if (!isSelfieMode) _lookRotation = cam->transform().localRotation();
        // The look would turn the camera back to the front every frame; the rig still follows the eye.
        if (auto* look = cam->GetComponent<CameraLook>()) look->canRotateCamera = false;
        if (GameObject* target = targetTransform.Get())
            cam->transform().SetPositionAndRotation(target->transform().position(), target->transform().rotation());
    }
    if (PlayerController* pc = PlayerController::I) pc->SelfieModeOn();
    if (IPlayerHud* hud = uiManagerVelk.Get()) {
        hud->SelfieModeOn();
        ShowButton(hud->GetCarButton(), false);
        ShowButton(hud->GetCarOutButton(), false);
    }
    Show(selfiePanel, true);
    // Set last, because the check before recording the rotation needs the old value; SelfieModeOff
    // clears it last for the same reason.
    isSelfieMode = true;
}

void SelfieCam::SelfieModeOff() {
    if (Camera* cam = mainCam.Get()) {
        // Unlike the rotation, the position is not recorded, so the camera has to belong at its
        // parent's origin.
        cam->transform().SetLocalPosition(Vector3::zero());
        // A call outside selfie mode has no fresh rotation to put back, so the camera keeps its
        // own.
        if (isSelfieMode) cam->transform().SetLocalRotation(_lookRotation);
        if (auto* look = cam->GetComponent<CameraLook>()) look->canRotateCamera = true;
    }
    if (PlayerController* pc = PlayerController::I) pc->SelfieModeOff();
    if (IPlayerHud* hud = uiManagerVelk.Get()) hud->SelfieModeOff();
    Show(selfiePanel, false);
    isSelfieMode = false;
}

void SelfieCam::TakeSelfie() {
    if (!isSelfieMode) return;
    if (AudioClip* click = shutterSfx.Get()) {
        Camera* cam = mainCam.Get();
        AudioSource::PlayClipAtPoint(click, cam ? cam->transform().position() : transform().position());
    }
    std::string folder = DataFolder();
    // This reason is given only when capturing is available. Otherwise the request goes on with an
    // empty path, and the outcome is left to ScreenCapture.
    if (folder.empty() && ScreenCapture::isAvailable()) return Refuse("the game has no data folder this run");
    std::string path = folder.empty() ? std::string() : NewSelfiePath((std::filesystem::path(folder) / kFolder).string());
    // The callback may run after this component is gone, so it holds a Ref and checks it instead
    // of capturing this.
    Ref<SelfieCam> self = this;
    ScreenCapture::Request(path, [self](const ScreenCaptureResult& result) {
        if (SelfieCam* cam = self.Get()) cam->SelfieSaved(result);
    });
}

void SelfieCam::SelfieSaved(const ScreenCaptureResult& result) {
    if (!result.isSaved) return Refuse(result.error);
    Log::Info("selfie saved to " + result.path);
    if (NotificationManager* n = NotificationManager::I) n->ShowText("Selfie saved to " + result.path, _noticePosition, 0.5f, 4, 0.5f, 50);
}

// Serves both a refusal before the request and a failed capture after it. The log gets the reason
// even in a scene without a WarningPanel.
void SelfieCam::Refuse(const std::string& why) {
    Log::Warning("no selfie saved: " + why);
    if (WarningPanel* w = WarningPanel::I) w->ShowWarning("No selfie saved: " + why, Color{1, 0, 0, 1});
}

std::string SelfieCam::NewSelfiePath(const std::string& folder) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    // The stamp is local time down to the second, so names sort by the time they were taken as
    // long as the clock is not set back.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    namespace fs = std::filesystem;
    std::string base = (fs::path(folder) / (std::string("selfie-") + stamp)).string();
    std::string path = base + ".png";
    // Pictures taken within one second share a stamp: the first keeps the plain name, the next
    // ends in -2, then -3, so an existing file is not chosen again.
    for (int n = 2; fs::exists(path); ++n) path = base + "-" + std::to_string(n) + ".png";
    return path;
}

void RegisterSelfieCamTypes() {
    Registry::Get()
        .Component<SelfieCam>("SelfieCam")
        .Field("mainCam", &SelfieCam::mainCam)
        .Field("targetTransform", &SelfieCam::targetTransform)
        .Field("selfiePanel", &SelfieCam::selfiePanel)
        .Field("shutterSfx", &SelfieCam::shutterSfx)
        .Field("isSelfieMode", &SelfieCam::isSelfieMode)
        .Operation("SelfieModeOn", &SelfieCam::SelfieModeOn)
        .Operation("SelfieModeOff", &SelfieCam::SelfieModeOff)
        .Operation("OnClickSelfieButton", &SelfieCam::OnClickSelfieButton)
        .Operation("TakeSelfie", &SelfieCam::TakeSelfie);
}

}  // namespace sb
