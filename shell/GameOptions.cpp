/*
 * Keeps the player's settings and carries them into the camera, its look control, the audio and
 * the fog. Start notes the authored values, loads what is stored over the defaults and applies the
 * result; each setter then limits its value, stores it under its key and applies everything again.
 * Apply works from the noted values and not from the current ones, so repeated calls do not
 * compound.
 */
#include "shell/GameOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Presentation.h"
#include "player/CameraLook.h"

namespace sb {

namespace {

// Defaults handed to Prefs to tell a missing or differently typed value from a real one; both lie
// outside every range accepted below.
constexpr float kNoFloat = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kNoInt = std::numeric_limits<int32_t>::min();
// CameraLook's sensitivity stays within its range whatever the authored value and the factor.
constexpr float kMaxCameraSensitivity = 100;

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// What a stored key holds, for a warning.
std::string StoredValue(const char* key) {
    // The float is tried first and the whole number second, so a key written with the other type
    // is still reported with its content.
    if (float f = Prefs::GetFloat(key, kNoFloat); !std::isnan(f)) return Number(f);
    if (int32_t i = Prefs::GetInt(key, kNoInt); i != kNoInt) return "the whole number " + std::to_string(i);
    return "no number";
}

// Only logs: the stored value stays as it is, so the warning returns at each load until a setter
// overwrites the key.
void Reject(const char* key, const std::string& wanted, const std::string& fallback) {
    Log::Warning(std::string("saved setting ") + key + " holds " + StoredValue(key) + ", not " + wanted + "; using " + fallback);
}

float ReadFloat(const char* key, float lo, float hi, float fallback) {
    if (!Prefs::HasKey(key)) return fallback;
    float v = Prefs::GetFloat(key, kNoFloat);
    if (v >= lo && v <= hi) return v;  // false for NaN and for a key of the other type
    Reject(key, "a float from " + Number(lo) + " to " + Number(hi), Number(fallback));
    return fallback;
}

// A whole number naming one of `names` (0 the first).
int32_t ReadChoice(const char* key, std::initializer_list<const char*> names, int32_t fallback) {
    if (!Prefs::HasKey(key)) return fallback;
    const auto count = static_cast<int32_t>(names.size());
    int32_t v = Prefs::GetInt(key, kNoInt);
    if (v >= 0 && v < count) return v;
    std::string wanted;
    int32_t i = 0;
    for (const char* name : names) {
        // For three names this gives "0 (low), 1 (medium) or 2 (high)": nothing before the first,
        // "or" before the last, a comma before the others.
        wanted += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(i) + " (" + name + ")";
        ++i;
    }
    // `fallback` indexes the list here, so it has to be a valid choice itself.
    Reject(key, wanted, names.begin()[fallback]);
    return fallback;
}

}  // namespace

float GameOptions::DistanceShare(GraphicsQuality level) {
    switch (level) {
        case GraphicsQuality::Low: return 0.5f;
        case GraphicsQuality::Medium: return 0.75f;
        // High leaves the switch and shares the full distance with any value outside the enum.
        case GraphicsQuality::High: break;
    }
    return 1;
}

void GameOptions::Start() {
    // The authored values must be read before Apply runs, since Apply writes to these same fields
    // and would otherwise scale its own results.
    if (Camera* main = Camera::main()) {
        _camera = main;
        _authoredFarClip = main->farClipPlane;
        _cameraLook = main->GetComponent<CameraLook>();
    }
    if (CameraLook* look = _cameraLook.Get()) _authoredSensitivity = look->sensitivity;
    for (const auto& g : Engine::Current().objects()) {
        RenderSettings* r = g->GetComponent<RenderSettings>();
        // The first active RenderSettings wins; later ones are left alone.
        if (!r || !r->isActiveAndEnabled()) continue;
        _renderSettings = r;
        _authoredFogStart = r->fogStartDistance;
        _authoredFogEnd = r->fogEndDistance;
        break;
    }
    Load();
    Apply();
}

void GameOptions::OnApplicationPause(bool paused) {
    if (paused) Save();
}

// The authored values are the defaults.
void GameOptions::Load() {
    // The fallback is clamped as well, so an authored value out of range is corrected even when
    // nothing is stored: a volume of 1.5 starts as 1.
    lookSensitivity = ReadFloat(kLookSensitivityKey, kMinLookSensitivity, kMaxLookSensitivity,
                                std::clamp(lookSensitivity, kMinLookSensitivity, kMaxLookSensitivity));
    volume = ReadFloat(kVolumeKey, 0, 1, std::clamp(volume, 0.0f, 1.0f));
    isLookInverted = ReadChoice(kInvertLookKey, {"off", "on"}, isLookInverted ? 1 : 0) == 1;
    // The number is cast straight to the enum, so the order of the names must match the
    // enumerators, and reordering them would change the meaning of settings already saved.
    quality = static_cast<GraphicsQuality>(ReadChoice(kQualityKey, {"low", "medium", "high"}, static_cast<int32_t>(quality)));
}

void GameOptions::Apply() {
    if (CameraLook* look = _cameraLook.Get()) {
        look->sensitivity = std::min(_authoredSensitivity * lookSensitivity, kMaxCameraSensitivity);
        look->isLookInverted = isLookInverted;
    }
    if (auto* audio = Engine::Current().FindModule<AudioSystem>()) audio->masterVolume = volume;
    // Far clip and fog shrink by the same share, so the fog keeps its place relative to the clip
    // plane. On Medium a far clip of 400 becomes 300 and a fog end of 380 becomes 285.
    const float share = DistanceShare(quality);
    if (Camera* camera = _camera.Get()) camera->farClipPlane = _authoredFarClip * share;
    if (RenderSettings* r = _renderSettings.Get()) {
        r->fogStartDistance = _authoredFogStart * share;
        r->fogEndDistance = _authoredFogEnd * share;
    }
}

void GameOptions::SetLookSensitivity(float value) {
    // NaN compares false with both limits and would pass through the clamp, so it is dropped here
    // and the previous value stays.
    if (std::isnan(value)) return;
    lookSensitivity = std::clamp(value, kMinLookSensitivity, kMaxLookSensitivity);
    Prefs::SetFloat(kLookSensitivityKey, lookSensitivity);
    Apply();
}

void GameOptions::SetVolume(float value) {
    if (std::isnan(value)) return;
    volume = std::clamp(value, 0.0f, 1.0f);
    Prefs::SetFloat(kVolumeKey, volume);
    Apply();
}

void GameOptions::SetLookInverted(bool inverted) {
    isLookInverted = inverted;
    Prefs::SetInt(kInvertLookKey, inverted ? 1 : 0);
    Apply();
}

void GameOptions::SetQuality(GraphicsQuality level) {
    quality = std::clamp(level, GraphicsQuality::Low, GraphicsQuality::High);
    Prefs::SetInt(kQualityKey, static_cast<int32_t>(quality));
    Apply();
}

// The setters only hand values to Prefs; this is also what a pause of the application calls.
void GameOptions::Save() { Prefs::Save(); }

void RegisterGameOptionsTypes() {
    Registry::Get()
        .Component<GameOptions>("GameOptions")
        .Field("lookSensitivity", &GameOptions::lookSensitivity)
        .Field("volume", &GameOptions::volume)
        .Field("isLookInverted", &GameOptions::isLookInverted)
        .Field("quality", &GameOptions::quality)
        .Operation("SetLookSensitivity", &GameOptions::SetLookSensitivity)
        .Operation("SetVolume", &GameOptions::SetVolume)
        .Operation("SetLookInverted", &GameOptions::SetLookInverted)
        .Operation("SetQuality", &GameOptions::SetQuality)
        .Operation("Save", &GameOptions::Save);
}

}  // namespace sb
