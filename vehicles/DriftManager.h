// Drift scoring. While drift mode is on the car gets 100 more engine torque and the package's drift
// preset (2), and every frame it slides sideways earns points: a base rate, the stage's multiplier
// (the stages come from how long the slide has lasted) and the signed drift angle, so a slide one
// way earns a little more than the other. The chase camera widens with the drift angle and a wind
// effect streams past. One second after the slide ends the drift is cashed: a dollar per hundred
// points. The best score is kept in the saved settings under "RecordDriftScore".
//
// The player controller points drivenVehicle at the car whose zone the player enters and switches
// isEffectOn there and back. Scene singleton: the last one made wins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"
#include "vehicles/DriftSettings.h"

namespace sb {

class Image;
class ParticleSystem;
class Text;
class VehicleCamera;
class VehicleController;
class VehicleSettings;

class DriftManager : public Component, public IDriftManager, public IDriftOut {
public:
    static inline DriftManager* I = nullptr;
    static constexpr const char* kRecordKey = "RecordDriftScore";
    static constexpr int kDriftPreset = 2;
    static constexpr int kDefaultPreset = 0;
    static constexpr float kDriftTorque = 100;      // N m added in drift mode
    static constexpr float kGraceSeconds = 1;       // after the slide stops, before the drift is cashed
    static constexpr float kTimerBarSeconds = 10;   // one turn of the timer bar
    static constexpr float kWindMinSpeed = 5;       // km/h

    Ref<VehicleController> drivenVehicle;  // the car whose zone the player entered; never cleared
    Ref<Component> questDrift;             // the running drift quest (an IQuestDrift), or none
    Ref<VehicleCamera> vehicleCamera;
    VehicleSettings* vehicleSettings = nullptr;  // the package's, taken at the first frame
    Ref<Text> drifButtontTxt;
    Ref<Text> driftTxt;
    Ref<Text> coefficientTxt;
    Ref<Image> coefficientImg;  // the drift timer bar
    Ref<GameObject> thisCanvas;  // the drift HUD, shown in drift mode
    Ref<Text> recordDriftScoreTxt;
    bool inDriftCar = false;
    // At least one stage, in ascending driftTime.
    std::vector<DriftSettings> driftSettings;
    int lastDriftIndex = 0;  // the stage whose multiplier is on display
    int driftIndex = 0;      // the stage of the current slide
    float driftTime = 0;     // seconds the current drift has slid
    float driftScore = 0;
    float driftScoreMultiplier = 100;  // base points per second of sliding
    float driftStopTime = 0;  // grace left after the slide stops; 1 at every sliding frame
    float recordDriftScore = 0;
    float cameraMaxFov = 90, cameraMinFov = 75;  // the chase camera's at full drift angle, degrees
    float cameraStartMaxFov = 0, cameraStartMinFov = 0;  // its own, taken at the first frame
    Ref<ParticleSystem> windEffect;
    bool isEffectOn = false;  // the player is at a car
    float fillAmount = 0;     // seconds on the timer bar, 0 to 10

    void DriftModeOnOff();
    void DriftIn();
    void DriftOut() override;

    void WindEffectOn();
    void CalculateDriftIndex();
    float GetDriftScore(float score) const;
    void SetDrftTxt(int index);
    void CameraFov(float angleValue);
    void FillAmountCalculate();
    void CheckRecordScore();
    void DriftStop();
    void MoneyCalculate(float score);

    // A drift's dollars: the whole points over 100, halves to the even neighbour; never below 0.
    static int Dollars(float score);
    // The stored best score, 0 when absent or not a usable score.
    static float StoredRecord();

    // ---- IDriftManager ----
    void SetDrivenVehicle(Component* vehicle) override;
    void SetEffectOn(bool on) override { isEffectOn = on; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    void ShowRecord();
    void ShowScore();
    void SaveRecord();
    const DriftSettings* Stage(int index) const;

    int _shownScore = -1;
    bool _isRecordUnsaved = false;  // a new best is in the store's memory, not yet on disk
};

void RegisterDriftManagerTypes();

}  // namespace sb
