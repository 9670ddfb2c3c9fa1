// The player's options: look sensitivity, volume, inverted look and picture quality. Each lives in the
// saved settings under a key of its own (the README lists them beside the game's keys) and takes
// effect as soon as it changes and when the scene starts: the sensitivity and the inverted look on the
// main camera's CameraLook, the volume on the audio mixer, the quality on how far the main camera
// draws and where the scene's fog begins and ends. A stored value of the wrong type or out of range
// is not used: the option keeps its default and a warning names the key and the value.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class Camera;
class CameraLook;
class RenderSettings;

// Picture quality: the share of the scene's authored draw and fog distances that is drawn.
enum class GraphicsQuality { Low, Medium, High };

class GameOptions : public Component {
public:
    static constexpr const char* kLookSensitivityKey = "OptionsLookSensitivity";
    static constexpr const char* kVolumeKey = "OptionsVolume";
    static constexpr const char* kInvertLookKey = "OptionsInvertLook";
    static constexpr const char* kQualityKey = "OptionsQuality";
    static constexpr float kMinLookSensitivity = 0.2f, kMaxLookSensitivity = 3.0f;

    // The authored values are the defaults, used while nothing valid is saved.
    float lookSensitivity = 1;  // times the camera's authored sensitivity, within [0.2, 3]
    float volume = 1;           // the master volume, within [0, 1]
    bool isLookInverted = false;
    GraphicsQuality quality = GraphicsQuality::High;

    // Each clamps to its range, applies at once and writes the saved setting (made durable by Save).
    void SetLookSensitivity(float value);
    void SetVolume(float value);
    void SetLookInverted(bool inverted);
    void SetQuality(GraphicsQuality level);
    // Makes the options durable in the saved settings (one transaction).
    void Save();

    // The share of the authored draw and fog distances drawn at a quality.
    static float DistanceShare(GraphicsQuality level);

    void Start() override;
    // Going to the background (a phone's home button, the window losing focus) saves.
    void OnApplicationPause(bool paused) override;

private:
    void Load();
    void Apply();

    Ref<CameraLook> _cameraLook;
    Ref<Camera> _camera;
    Ref<RenderSettings> _renderSettings;
    // The scene's own values, which the options scale.
    float _authoredSensitivity = 0;
    float _authoredFarClip = 0;
    float _authoredFogStart = 0, _authoredFogEnd = 0;
};

void RegisterGameOptionsTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::GraphicsQuality, "Low", "Medium", "High")
