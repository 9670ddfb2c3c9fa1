/*
 * Turns sideways driving into points, money and a stored record. Update drives it: a sliding frame
 * adds to driftTime, picks the stage from it, adds points to driftScore and refills the grace in
 * driftStopTime; a frame without a slide uses up that grace, and then DriftStop pays out and
 * clears the counters. DriftIn and DriftOut switch the mode and do nothing without a driven
 * vehicle. Start has to run before the camera is widened, because the fields of view it reads are
 * the ones CameraFov works from and DriftOut restores.
 */
#include "vehicles/DriftManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "economy/MoneyManager.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "platform/Vehicle.h"
#include "shell/WarningPanel.h"
#include "vehicles/DrivingHooks.h"

namespace sb {

namespace {

constexpr float kPopScale = 1.5f;
constexpr float kPopSeconds = 0.1f;

// A score as the HUD shows it, with no decimals (halves away from zero).
std::string NoDecimals(float value) {
    // A 64-bit number takes at most 20 characters with its sign, so 32 bytes also leave room for
    // the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::llround(static_cast<double>(value))));
    return buffer;
}

void SetText(const Ref<Text>& label, std::string text) {
    if (Text* t = label.Get()) t->SetText(std::move(text));
}

// A stored record of the wrong type, not finite or below 0 is not used; the log says what it held.
void WarnOfUnusableRecord() {
    const char* key = DriftManager::kRecordKey;
    if (!Prefs::HasKey(key)) return;
    std::string held;
    // Asking twice with different defaults tells a stored whole number from none: only a missing
    // one can answer 0 to the first call and 1 to the second. A stored 0 fails the second test, a
    // stored 1 the first.
    if (Prefs::GetInt(key, 0) != 0 || Prefs::GetInt(key, 1) != 1) {
        held = "the whole number " + std::to_string(Prefs::GetInt(key));
    } else {
        const float stored = Prefs::GetFloat(key);
        if (std::isfinite(stored) && stored >= 0) return;
        held = std::to_string(stored);
    }
    Log::Warning(std::string("saved setting ") + key + " holds " + held + ", not a drift score; using 0");
}

}  // namespace

void DriftManager::Awake() {
    I = this;
    PlayerHooks::driftManager.Set(this);
    PlayerHooks::driftOut.Set(this);
}

void DriftManager::OnDestroy() {
    if (I == this) I = nullptr;
    PlayerHooks::driftManager.Clear(this);
    PlayerHooks::driftOut.Clear(this);
}

void DriftManager::Start() {
    if (VehicleCamera* camera = vehicleCamera.Get()) {
        cameraStartMaxFov = camera->maxFieldOfView;
        cameraStartMinFov = camera->minFieldOfView;
    }
    // One settings object is shared, so the preset chosen here and in DriftIn and DriftOut is not
    // kept per car. The pointer is null until this line, hence the null checks there.
    vehicleSettings = &VehicleSettings::Instance();
    vehicleSettings->behaviourIndex = kDefaultPreset;
    if (driftSettings.empty())
        Log::Error("DriftManager on \"" + ObjectPath(*gameObject()) +
                   "\": driftSettings is empty; drifts need at least one stage and score without one");
    WarnOfUnusableRecord();
    recordDriftScore = StoredRecord();
    ShowRecord();
}

float DriftManager::StoredRecord() {
    const float stored = Prefs::GetFloat(kRecordKey, 0);
    // NaN has to become 0 here: CheckRecordScore's `<=` is false against NaN, so every score would
    // pass as a new best. An infinite record could never be beaten.
    return std::isfinite(stored) && stored > 0 ? stored : 0;
}

void DriftManager::OnApplicationPause(bool paused) {
    if (paused) SaveRecord();
}

void DriftManager::SaveRecord() {
    // The flag falls only when the save succeeds, so a failed one is tried again at the next call;
    // with no new best the disk is left alone.
    if (_isRecordUnsaved && Prefs::Save()) _isRecordUnsaved = false;
}

// Null, or a component of another type, leaves no driven vehicle, and Update, DriftIn and DriftOut
// then return early.
void DriftManager::SetDrivenVehicle(Component* vehicle) { drivenVehicle = dynamic_cast<VehicleController*>(vehicle); }

// ---- Drift mode ----

void DriftManager::DriftModeOnOff() {
    if (inDriftCar) DriftOut();
    else DriftIn();
}

void DriftManager::DriftIn() {
    VehicleController* vehicle = drivenVehicle.Get();
    if (!vehicle) return;
    vehicle->maxEngineTorque += kDriftTorque;
    vehicle->steerInput = 0;
    if (vehicleSettings) vehicleSettings->behaviourIndex = kDriftPreset;
    SetText(drifButtontTxt, "Drift On");
    inDriftCar = true;
    if (GameObject* canvas = thisCanvas.Get()) canvas->SetActive(true);
}

// Also at the player's death, drift mode on or not: the next car entered gets its own torque back.
void DriftManager::DriftOut() {
    VehicleController* vehicle = drivenVehicle.Get();
    if (!vehicle) return;
    vehicle->maxEngineTorque -= kDriftTorque;
    vehicle->steerInput = 0;
    // Points not yet cashed are dropped without a payout. A best score among them survives, since
    // CheckRecordScore has already put it in the settings and SaveRecord below writes it out.
    driftScore = 0;
    if (vehicleSettings) vehicleSettings->behaviourIndex = kDefaultPreset;
    SetText(drifButtontTxt, "Drift Off");
    // CameraFov runs only in sliding frames, so the view keeps the width of the last slide until
    // it is put back here.
    if (VehicleCamera* camera = vehicleCamera.Get()) {
        camera->maxFieldOfView = cameraStartMaxFov;
        camera->minFieldOfView = cameraStartMinFov;
    }
    if (ParticleSystem* wind = windEffect.Get()) wind->emissionRate = 0;
    if (GameObject* canvas = thisCanvas.Get()) canvas->SetActive(false);
    inDriftCar = false;
    SaveRecord();
}

// ---- Every frame ----

void DriftManager::Update() {
    VehicleController* vehicle = drivenVehicle.Get();
    if (!inDriftCar || !vehicle) return;
    const float dt = Time::DeltaTime();
    if (isEffectOn) WindEffectOn();
    // The grace starts at 1 and must fall below 0: with frames of 0.25 s it reads 0.75, 0.5, 0.25,
    // 0 and -0.25, and the sixth frame cashes. A new slide before that carries on with the same
    // time and score.
    if (!vehicle->isDrifting) {
        if (driftStopTime < 0) DriftStop();
        else driftStopTime -= dt;
        return;
    }
    // The order matters: the time decides the stage, and the stage's multiplier goes into this
    // frame's points. The quest is told the score before those points are added, so it runs one
    // frame behind.
    driftTime += dt;
    CalculateDriftIndex();
    if (auto* quest = dynamic_cast<IQuestDrift*>(questDrift.Get())) {
        quest->SetCurrentDriftScore(driftScore);
        quest->QuestProgress();
    }
    driftScore = GetDriftScore(driftScore);
    if (driftIndex != lastDriftIndex) SetDrftTxt(driftIndex);
    CameraFov(vehicle->driftAngle);
    FillAmountCalculate();
    CheckRecordScore();
    ShowScore();
    driftStopTime = kGraceSeconds;
}

void DriftManager::WindEffectOn() {
    const VehicleController* vehicle = drivenVehicle.Get();
    ParticleSystem* wind = windEffect.Get();
    if (!vehicle || !wind || vehicle->speed <= kWindMinSpeed) return;
    wind->emissionRate = vehicle->speed;
    // The distance grows equally for slides to either side: a drift angle of 0.5 or -0.5 puts the
    // effect at z = 15, and 0 puts it at 10.
    wind->transform().SetLocalPosition({0, 0, std::fabs(vehicle->driftAngle * 10) + 10});
}

void DriftManager::CalculateDriftIndex() {
    // The last match wins, which is why the stages must be in ascending order. With stages at 0, 3
    // and 6 s, a time of 4 s gives index 1, while exactly 3 s still gives 0. Without a match the
    // index stays as it was.
    for (size_t i = 0; i < driftSettings.size(); ++i)
        if (driftSettings[i].driftTime < driftTime) driftIndex = static_cast<int>(i);
}

// Null stands for an index outside the list, including any index into an empty one; callers have
// to test for it.
const DriftSettings* DriftManager::Stage(int index) const {
    return index >= 0 && static_cast<size_t>(index) < driftSettings.size() ? &driftSettings[static_cast<size_t>(index)] : nullptr;
}

float DriftManager::GetDriftScore(float score) const {
    const float dt = Time::DeltaTime();
    const DriftSettings* stage = Stage(driftIndex);
    const float coefficient = stage ? static_cast<float>(stage->driftCoefficient) : 0;
    const float angle = drivenVehicle ? drivenVehicle->driftAngle : 0;
    // With a frame of 0.02 s, a base of 100, a coefficient of 2 and an angle of 0.5, the frame
    // adds 2 + 0.04 + 0.01 = 2.05 points; at an angle of -0.5 it adds 2.03.
    return score + dt * driftScoreMultiplier + dt * coefficient + dt * angle;
}

void DriftManager::SetDrftTxt(int index) {
    const DriftSettings* stage = Stage(index);
    if (!stage) return;
    if (Text* label = coefficientTxt.Get()) {
        label->color = Color::green();
        // The callback runs after the first tween ends, when the label may be gone, so it holds a
        // Ref and looks the label up again instead of keeping the raw pointer.
        Ref<Text> ref = label;
        Tween::Scale(label->transform(), kPopScale, kPopSeconds).SetEase(Ease::OutBack).OnComplete([ref] {
            Text* t = ref.Get();
            if (!t) return;
            Tween::Scale(t->transform(), 1, kPopSeconds).SetEase(Ease::OutBack);
            t->color = Color::white();
        });
        label->SetText(std::to_string(stage->driftCoefficient) + "x");
    }
    lastDriftIndex = index;
    if (WarningPanel* banner = WarningPanel::I) banner->ShowWarning(stage->driftName, banner->normalColor);
}

void DriftManager::CameraFov(float angleValue) {
    VehicleCamera* camera = vehicleCamera.Get();
    if (!camera) return;
    // A share of 0 gives the camera's own values and 1 the drift values. From 60 towards 90 at an
    // angle of -0.5, the result is 60 - (60 - 90) * 0.5 = 75. The share is not clamped.
    const float share = std::fabs(angleValue);
    camera->minFieldOfView = cameraStartMinFov - (cameraStartMinFov - cameraMinFov) * share;
    camera->maxFieldOfView = cameraStartMaxFov - (cameraStartMaxFov - cameraMaxFov) * share;
}

// The bar fills over 10 s of sliding, then starts again; in the frame it wraps it keeps its last value.
void DriftManager::FillAmountCalculate() {
    if (fillAmount < kTimerBarSeconds) {
        fillAmount += Time::DeltaTime();
        if (Image* bar = coefficientImg.Get()) bar->SetFillAmount(fillAmount / kTimerBarSeconds);
    } else {
        fillAmount = 0;
    }
}

// The record is kept while the drift runs, not only when it is cashed; it reaches the disk with the
// payout's save (or when drift mode ends, or the game goes to the background).
void DriftManager::CheckRecordScore() {
    // The comparison is with the settings store, which SetFloat updates at once, so a record slide
    // writes again only in frames where the score has risen further.
    if (driftScore <= StoredRecord()) return;
    Prefs::SetFloat(kRecordKey, driftScore);
    _isRecordUnsaved = true;
    recordDriftScore = driftScore;
    ShowRecord();
}

// A fillAmount of 0 means the drift was cashed already, or its last sliding frame wrapped the timer
// bar: then its score and time go on into the next slide.
void DriftManager::DriftStop() {
    if (fillAmount == 0) return;
    // The payout reads the score, so it has to come before the reset below.
    MoneyCalculate(driftScore);
    SaveRecord();
    driftTime = 0;
    driftScore = 0;
    ShowScore();
    if (Image* bar = coefficientImg.Get()) bar->SetFillAmount(0);
    SetText(coefficientTxt, "1x");
    // Update keeps calling this method while the car is not sliding; the zero makes those calls
    // return at the top, so a drift is paid once.
    fillAmount = 0;
}

int DriftManager::Dollars(float score) {
    // Written as a negated test so that NaN also gives 0.
    if (!(score > 0)) return 0;
    // The cap keeps the conversion to a whole number defined for huge or infinite scores.
    // Fractions of a point are cut off before rounding, so 250.9 counts as 250.
    const int64_t points = static_cast<int64_t>(std::fmin(static_cast<double>(score), 1e15));
    int64_t dollars = points / 100;
    const int64_t rest = points % 100;
    // 250 points give 2 dollars and 350 give 4, both halves going to the even number; 251 give 3.
    if (rest > 50 || (rest == 50 && dollars % 2 == 1)) ++dollars;
    return static_cast<int>(std::min<int64_t>(dollars, INT32_MAX));
}

void DriftManager::MoneyCalculate(float score) {
    const int dollars = Dollars(score);
    if (MoneyManager* money = MoneyManager::I) money->AddMoneyCarDrift(dollars);
    if (WarningPanel* banner = WarningPanel::I) banner->ShowWarning("+" + std::to_string(dollars) + "$", Color::green());
}

void DriftManager::ShowRecord() {
    SetText(recordDriftScoreTxt, "Highest Score :" + NoDecimals(recordDriftScore));
}

// The label changes only when the whole number does, so a long slide writes no string every frame.
void DriftManager::ShowScore() {
    // Rounds halves the same way as NoDecimals, so the number compared is the number shown.
    // _shownScore starts at -1, which lets a first score of 0 through.
    const int shown = static_cast<int>(std::lround(driftScore));
    if (shown == _shownScore) return;
    _shownScore = shown;
    SetText(driftTxt, NoDecimals(driftScore));
}

void RegisterDriftManagerTypes() {
    // The quoted names are separate from the C++ ones, so renaming a member does not rename its
    // entry. vehicleSettings has no entry because Start fills it.
    Registry::Get()
        .Component<DriftManager>("DriftManager")
        .Field("drivenVehicle", &DriftManager::drivenVehicle)
        .Field("questDrift", &DriftManager::questDrift)
        .Field("vehicleCamera", &DriftManager::vehicleCamera)
        .Field("drifButtontTxt", &DriftManager::drifButtontTxt)
        .Field("driftTxt", &DriftManager::driftTxt)
        .Field("coefficientTxt", &DriftManager::coefficientTxt)
        .Field("coefficientImg", &DriftManager::coefficientImg)
        .Field("thisCanvas", &DriftManager::thisCanvas)
        .Field("recordDriftScoreTxt", &DriftManager::recordDriftScoreTxt)
        .Field("inDriftCar", &DriftManager::inDriftCar)
        .Field("driftSettings", &DriftManager::driftSettings)
        .Field("lastDriftIndex", &DriftManager::lastDriftIndex)
        .Field("driftIndex", &DriftManager::driftIndex)
        .Field("driftTime", &DriftManager::driftTime)
        .Field("driftScore", &DriftManager::driftScore)
        .Field("driftScoreMultiplier", &DriftManager::driftScoreMultiplier)
        .Field("driftStopTime", &DriftManager::driftStopTime)
        .Field("recordDriftScore", &DriftManager::recordDriftScore)
        .Field("cameraMaxFov", &DriftManager::cameraMaxFov)
        .Field("cameraMinFov", &DriftManager::cameraMinFov)
        .Field("cameraStartMaxFov", &DriftManager::cameraStartMaxFov)
        .Field("cameraStartMinFov", &DriftManager::cameraStartMinFov)
        .Field("windEffect", &DriftManager::windEffect)
        .Field("isEffectOn", &DriftManager::isEffectOn)
        .Field("fillAmount", &DriftManager::fillAmount)
        .Operation("DriftModeOnOff", &DriftManager::DriftModeOnOff)
        .Operation("DriftIn", &DriftManager::DriftIn)
        .Operation("DriftOut", &DriftManager::DriftOut)
        .Operation("DriftStop", &DriftManager::DriftStop);
}

}  // namespace sb
