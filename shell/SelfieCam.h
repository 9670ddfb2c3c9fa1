// The selfie camera. Selfie mode turns the view round to face the player: the first-person camera
// moves to a viewpoint in front of the player and looks back at the head, the third-person body shows
// and the HUD makes room. In selfie mode the shutter saves the picture (without the HUD) as a PNG in
// the game's data folder, under selfies/, and a notice says where.
#pragma once

#include <string>

#include "platform/Audio.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"

namespace sb {

struct ScreenCaptureResult;

class SelfieCam : public Component {
public:
    static constexpr const char* kFolder = "selfies";

    Ref<Camera> mainCam;             // the first-person camera
    Ref<GameObject> targetTransform;  // the selfie viewpoint in front of the player, facing it
    Ref<GameObject> selfiePanel;     // the viewfinder and the shutter button, shown in selfie mode
    Ref<AudioClip> shutterSfx;
    bool isSelfieMode = false;

    void SelfieModeOn();
    void SelfieModeOff();
    // The selfie button: in or out of selfie mode.
    void OnClickSelfieButton();
    // The shutter: in selfie mode, saves this frame's picture. A run without a window has no picture;
    // the banner says so and nothing is written.
    void TakeSelfie();

    // A free file name for a selfie taken now: selfie-YYYYMMDD-HHMMSS.png in `folder`, with -2, -3...
    // when that second has one already.
    static std::string NewSelfiePath(const std::string& folder);

    void Start() override;

private:
    void SelfieSaved(const ScreenCaptureResult& result);
    void Refuse(const std::string& why);

    InterfaceRef<IPlayerHud> uiManagerVelk;  // the HUD, cached at the first frame
    Quaternion _lookRotation;  // the camera's own rotation before selfie mode
    Vector3 _noticePosition;   // where the notice label stood at the first frame
};

void RegisterSelfieCamTypes();

}  // namespace sb
