/*
 * Turns game events into switches on HUD widgets, each reached through a reference that may be
 * empty. Calls come in through the hooks set in Awake or the operations registered by name, and go
 * out to the police, money, warning and audio singletons and to the HudHooks targets. The two
 * chase timers keep their count in the sliders themselves, and updating one resets the other. The
 * three badges share one grow, shake, hold and shrink sequence whose callbacks point into the
 * manager, so OnDestroy has to end those tweens.
 */
#include "hud/UiManagerVelk.h"

#include <string>

#include "economy/MoneyManager.h"
#include "hud/HudHooks.h"
#include "platform/Prefs.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "player/PlayerController.h"
#include "population/PoliceManager.h"
#include "shell/AudioManager.h"
#include "shell/WarningPanel.h"

namespace sb {

namespace {

// An empty reference is skipped, which lets the operations below switch a whole set of widgets
// without checking that the scene has each one.
void Show(const Ref<GameObject>& g, bool shown) {
    if (GameObject* o = g.Get()) o->SetActive(shown);
}

void ShowAll(const std::vector<Ref<GameObject>>& objects, bool shown) {
    for (const Ref<GameObject>& g : objects) Show(g, shown);
}

void SetText(const Ref<Text>& label, std::string text) {
    if (Text* t = label.Get()) t->SetText(std::move(text));
}

}  // namespace

// A badge pops to full size, holds, and shrinks away; its shake (seconds, strength) runs in between
// when its duration is not 0. The tweens' callbacks hold only the pop, which the manager keeps, so
// they fit a callback's own storage and a pop allocates nothing; the manager ends them when it goes.
void UiManagerVelk::BadgePop::Play() {
    // Grows from whatever scale the badge has now, so a badge already at full size shows no
    // growth. Without a badge no tween starts.
    GameObject* g = badge.Get();
    if (!g) return;
    Tween::Scale(g->transform(), 1.0f, growSeconds).SetEase(growEase).OnComplete([this] {
        // Looked up again because the object may have gone while it was growing.
        GameObject* shown = badge.Get();
        if (!shown) return;
        if (shakeSeconds <= 0) return Shrink();
        Tween::ShakePosition(shown->transform(), shakeSeconds, shakeStrength, 1, 90, false, true).OnComplete([this] { Shrink(); });
    });
}

// The hold is the delay of the shrinking tween, so it counts from the end of the growth, or of the
// shake if there is one.
void UiManagerVelk::BadgePop::Shrink() {
    if (GameObject* g = badge.Get()) Tween::Scale(g->transform(), 0.0f, 0.1f).SetDelay(holdSeconds).SetEase(Ease::Linear);
}

void UiManagerVelk::Awake() {
    I = this;
    PopulationHooks::wantedHud.Set(this);
    PlayerHooks::hud.Set(this);
    PlayerHooks::respawnHud.Set(this);
    DrivingHooks::hud.Set(this);
}

// Tweens are killed through the pop's own copy of the badge reference, which is empty until that
// pop first plays.
void UiManagerVelk::OnDestroy() {
    for (const BadgePop* pop : {&_escapedPop, &_destinationPop, &_questCompletePop})
        if (GameObject* g = pop->badge.Get()) Tween::Kill(g);
    // Cleared only while it still points here, so an older manager that goes after a newer one has
    // woken leaves the newer one in place.
    if (I == this) I = nullptr;
    PopulationHooks::wantedHud.Clear(this);
    PlayerHooks::hud.Clear(this);
    PlayerHooks::respawnHud.Clear(this);
    DrivingHooks::hud.Clear(this);
}

void UiManagerVelk::Start() { SetThis(); }

// Puts the chase panels, car buttons and getaway badge in their starting state. The badge is
// scaled to 0 instead of deactivated because its pop animates scale alone and never activates the
// object. The other two badges keep their authored scale.
void UiManagerVelk::SetThis() {
    Show(arrestingPanel, false);
    Show(escapingPanel, false);
    if (Button* in = carButton.Get()) in->gameObject()->SetActive(false);
    if (Button* out = carOutButton.Get()) out->gameObject()->SetActive(false);
    if (GameObject* badge = escaped.Get()) badge->transform().SetLocalScale(Vector3::zero());
}

// ---- The wanted level ----

void UiManagerVelk::UpdateStarImages(int starCount) {
    // With five images and a count of 3, indices 0 to 2 are enabled and 3 and 4 disabled. The
    // index is cast to int so that a negative count turns all of them off instead of becoming a
    // huge unsigned number. Only the image component is switched; its object stays active.
    for (size_t i = 0; i < starImages.size(); ++i)
        if (Image* star = starImages[i].Get()) star->SetEnabled(static_cast<int>(i) < starCount);
}

// Each call advances the timer by one frame's time, so the slider counts real seconds only if this
// is called once a frame.
void UiManagerVelk::Arresting() {
    Show(arrestingPanel, true);
    Show(escapingPanel, false);
    UpdateArrestTimerSlider();
}

void UiManagerVelk::Escaping() {
    Show(arrestingPanel, false);
    Show(escapingPanel, true);
    UpdateEscapeTimerSlider();
}

void UiManagerVelk::UpdateArrestTimerSlider() {
    // Comes before the check for the arrest slider, so progress towards a getaway is lost even
    // when there is no arrest slider to advance.
    if (Slider* escape = escapeTimerSlider.Get()) escape->SetValue(kEscapeSeconds);
    Slider* arrest = arrestTimerSlider.Get();
    if (!arrest) return;
    arrest->SetValue(arrest->value() + Time::DeltaTime());
    // At 24.99 a frame of 0.016 s gives 25.006 and the police are told. The slider is not put back
    // here; Escaped does that.
    if (arrest->value() >= kArrestSeconds)
        if (PoliceManager* police = PoliceManager::I) police->Arrested();
}

// The mirror of the arrest timer: closeness drops to 0 at once, while the time left goes down by
// one frame per call. Including 0 in the test below means a slider that stops at its lower limit
// still ends the chase.
void UiManagerVelk::UpdateEscapeTimerSlider() {
    if (Slider* arrest = arrestTimerSlider.Get()) arrest->SetValue(0);
    Slider* escape = escapeTimerSlider.Get();
    if (!escape) return;
    escape->SetValue(escape->value() - Time::DeltaTime());
    if (escape->value() <= 0)
        if (PoliceManager* police = PoliceManager::I) police->Escaped();
}

// Ends a chase either way, with the badge shown only for a getaway. Of the two values left here,
// the timer that runs first keeps its own: Arresting goes on from 1 but sets the escape slider to
// 25, and Escaping goes on from 24 but sets the arrest slider to 0.
void UiManagerVelk::Escaped(bool arrested) {
    Show(arrestingPanel, false);
    Show(escapingPanel, false);
    UpdateStarImages(0);
    // Not 0 and 25: the next chase starts a second into each timer.
    if (Slider* arrest = arrestTimerSlider.Get()) arrest->SetValue(1);
    if (Slider* escape = escapeTimerSlider.Get()) escape->SetValue(kEscapeSeconds - 1);
    if (!arrested) OnEscaped();
}

void UiManagerVelk::OnEscaped() {
    // Values follow the order of BadgePop's fields: 0.3 s of growth, no shake, 1.3 s of hold. With
    // the 0.1 s shrink the badge is gone after 1.7 s.
    _escapedPop = {escaped, 0.3f, Ease::InFlash, 0, 0, 1.3f};
    _escapedPop.Play();
}

// ---- Selfie and dance mode ----

void UiManagerVelk::SelfieModeOn() { ShowAll(selfieModeObjects, false); }

// The list names what selfie mode hides, so turning the mode off shows it.
void UiManagerVelk::SelfieModeOff() { ShowAll(selfieModeObjects, true); }

// ---- The rifle offer ----

void UiManagerVelk::GetWeaponRifleRw() {
    if (IRewardedVideos* ads = HudHooks::adManager.Get()) ads->RequestRewarded("Rifle");
}

void UiManagerVelk::RwRifle() {
    Show(sniperTxt, false);
    Show(sniperImage, false);
    Show(ammoImage, true);
}

// ---- The fight club ----

void UiManagerVelk::SetFightUi() {
    ShowAll(fightClubObjects, false);
    Show(fightClubButton, false);
    // A countdown still running is stopped first; otherwise two routines would write to the same
    // label.
    StopRoutine(_countDown);
    _countDown = StartRoutine(AnimatCountDownText());
}

// Shows four steps of one second each, then hides the label and plays the ring. With no label at
// the start it ends at once, without the sound.
Routine UiManagerVelk::AnimatCountDownText() {
    static constexpr const char* kCountDown[] = {"3", "2", "1", "FIGHT!"};
    Text* label = countDownText.Get();
    if (!label) co_return;
    label->gameObject()->SetActive(true);
    for (const char* step : kCountDown) {
        // Fetched anew after each wait, since the label may go in between; the count then carries
        // on and the ring still plays.
        if (Text* t = countDownText.Get()) t->SetText(step);
        co_await WaitForSeconds(1);
    }
    if (Text* t = countDownText.Get()) t->gameObject()->SetActive(false);
    if (AudioManager* sounds = AudioManager::I) sounds->PlayAudio(AudioType::RingSound, -1, false);
}

void UiManagerVelk::ResetFightUi() {
    ShowAll(fightClubObjects, true);
    Show(fightEndPanel, false);
}

// ---- Cars and nitro ----

void UiManagerVelk::UpdateNosSlider(float NoS) {
    // 500 units give 1 and 125 give 0.25. The value is not clamped here.
    if (Slider* slider = nosSlider.Get()) slider->SetValue(NoS / kFullNitro);
}

void UiManagerVelk::FillNos(bool isMoney) {
    if (isMoney) {
        // The balance comes from the saved total, with a missing entry counting as 0. 149 is
        // refused and 150 is enough.
        if (Prefs::GetInt(MoneyManager::kTotalMoneyKey, 0) < kNitroRefillPrice) {
            if (WarningPanel* banner = WarningPanel::I) banner->ShowWarning("You can fill your NoS by watching ads", Color{1, 0, 0, 1});
            return;
        }
        // Without a car to fill (the offer is meant only for driving) the money is not taken.
        const PlayerController* player = PlayerController::I;
        // The player holds the car as a plain component, so the nitro interface is found by a
        // cast. No player, no car and a car without that interface all end as null.
        auto* car = player ? dynamic_cast<IPlayerCar*>(player->currentCar.Get()) : nullptr;
        MoneyManager* money = MoneyManager::I;
        if (!car || !money) return;
        // Every check that can refuse the refill comes before this line, so money is taken only
        // when the tank is then filled.
        money->ExtractMoney(kNitroRefillPrice);
        Show(nosPanel, false);
        Show(fillNoSButton, false);
        car->SetNitro(kFullNitro);
        if (Slider* slider = nosSlider.Get()) slider->SetValue(1);
    } else if (IRewardedVideos* ads = HudHooks::adManager.Get()) {
        ads->RequestRewarded("FillNos");
    }
    // Reached after a paid refill and on the video path; the refusals above return before it.
    Show(nosButton, true);
}

void UiManagerVelk::IsInCar(bool isCar) { inCar = isCar; }

// On foot this does nothing, so closing the map cannot bring up the driving controls.
void UiManagerVelk::VehicleCanvasToMap(bool IsVisibled) {
    if (inCar) Show(vehicleControlPanel, IsVisibled);
}

void UiManagerVelk::ShowPlayerHuds(bool shown) { ShowAll(playerHuds, shown); }

// The marker keeps its offset above whatever it follows.
void UiManagerVelk::OnPlayerCarIn() {
    const PlayerController* player = PlayerController::I;
    GameObject* icon = minimapPlayerIcon.Get();
    // The player's currentCar must already be set when this runs, or the marker stays with its
    // present parent.
    Component* car = player ? player->currentCar.Get() : nullptr;
    if (icon && car) icon->transform().SetParent(&car->transform(), false);
}

// Needs only the player, so it works whether or not currentCar has been cleared.
void UiManagerVelk::OnPlayerCarOut() {
    PlayerController* player = PlayerController::I;
    if (GameObject* icon = minimapPlayerIcon.Get(); icon && player) icon->transform().SetParent(&player->transform(), false);
}

// ---- The phone ----

// The player's death hides the phone; opening it again shows it before it slides up.
void UiManagerVelk::OnClickPhonePanel() {
    if (GameObject* phone = phonePanel.Get()) {
        phone->SetActive(true);
        Tween::LocalMoveY(phone->transform(), kPhoneOpenY, 0.15f).SetEase(Ease::Flash);
    }
    // Sent even when there is no phone panel to open.
    if (IProgressionEvents* events = HudHooks::analytics.Get()) events->SendProgressionEvent("PhonePanel");
}

// The panel slides down but stays active.
void UiManagerVelk::OnClosePhonePanel() {
    if (GameObject* phone = phonePanel.Get()) Tween::LocalMoveY(phone->transform(), kPhoneClosedY, 0.2f).SetEase(Ease::Flash);
}

// ---- Quests ----

void UiManagerVelk::OnDestinationReached() {
    // 0.3 s of growth, 0.1 s of shake, 1.3 s of hold and 0.1 s of shrinking: 1.8 s in all.
    _destinationPop = {destinationReached, 0.3f, Ease::InFlash, 0.1f, 0.1f, 1.3f};
    _destinationPop.Play();
}

// Called before the quest chain pays and moves on, so the current quest is the one completed.
void UiManagerVelk::OnQuestCompleted() {
    // With no quest chain registered the labels keep their old text, and the badge still pops.
    if (const IQuestRewards* quests = HudHooks::questManager.Get()) {
        SetText(questRewardTxt, "+" + std::to_string(quests->CurrentQuestReward()));
        SetText(respectPointTxt, "+" + std::to_string(quests->CurrentRespectPoint()) + " respect");
    }
    _questCompletePop = {questCompletePanel, 0.5f, Ease::InSine, 0.2f, 0.2f, 2};
    _questCompletePop.Play();
    Show(questLocationButton, false);
    CancelCurrentQuest();
}

// Shows the tip without setting its text.
void UiManagerVelk::SetCurrentQuest() {
    Show(questLocationButton, true);
    Show(questTipPanel, true);
}

void UiManagerVelk::CancelCurrentQuest() {
    Show(questLocationButton, false);
    Show(questTipPanel, false);
}

// The strings are the names authored data uses, so a member can be renamed freely but a string
// cannot. Methods left out, such as ShowPlayerHuds and the timer updates, can be reached only from
// C++.
void RegisterUiManagerVelkTypes() {
    Registry::Get()
        .Component<UiManagerVelk>("UiManagerVelk")
        .Field("starImages", &UiManagerVelk::starImages)
        .Field("arrestText", &UiManagerVelk::arrestText)
        .Field("escapeText", &UiManagerVelk::escapeText)
        .Field("arrestTimerSlider", &UiManagerVelk::arrestTimerSlider)
        .Field("escapeTimerSlider", &UiManagerVelk::escapeTimerSlider)
        .Field("arresting", &UiManagerVelk::arrestingPanel)
        .Field("escaping", &UiManagerVelk::escapingPanel)
        .Field("playerHuds", &UiManagerVelk::playerHuds)
        .Field("carButton", &UiManagerVelk::carButton)
        .Field("carOutButton", &UiManagerVelk::carOutButton)
        .Field("escaped", &UiManagerVelk::escaped)
        .Field("selfieModeObjects", &UiManagerVelk::selfieModeObjects)
        .Field("phonePanel", &UiManagerVelk::phonePanel)
        .Field("phoneButton", &UiManagerVelk::phoneButton)
        .Field("gameUi", &UiManagerVelk::gameUi)
        .Field("danceOn", &UiManagerVelk::danceOn)
        .Field("danceOff", &UiManagerVelk::danceOff)
        .Field("selfieButton", &UiManagerVelk::selfieButton)
        .Field("minimapPlayerIcon", &UiManagerVelk::minimapPlayerIcon)
        .Field("minimapIcon", &UiManagerVelk::minimapIcon)
        .Field("questCompletePanel", &UiManagerVelk::questCompletePanel)
        .Field("questRewardTxt", &UiManagerVelk::questRewardTxt)
        .Field("questLocationButton", &UiManagerVelk::questLocationButton)
        .Field("questTipPanel", &UiManagerVelk::questTipPanel)
        .Field("questTipTxt", &UiManagerVelk::questTipTxt)
        .Field("respectPointTxt", &UiManagerVelk::respectPointTxt)
        .Field("rifleRwPanel", &UiManagerVelk::rifleRwPanel)
        .Field("phoneGunShopNotAvailable", &UiManagerVelk::phoneGunShopNotAvailable)
        .Field("gunShopButton", &UiManagerVelk::gunShopButton)
        .Field("inCar", &UiManagerVelk::inCar)
        .Field("vehicleControlPanel", &UiManagerVelk::vehicleControlPanel)
        .Field("destinationReached", &UiManagerVelk::destinationReached)
        .Field("ri", &UiManagerVelk::ri)
        .Field("gunShopTry", &UiManagerVelk::gunShopTry)
        .Field("fightClubButton", &UiManagerVelk::fightClubButton)
        .Field("countDownText", &UiManagerVelk::countDownText)
        .Field("fightClubObjects", &UiManagerVelk::fightClubObjects)
        .Field("fightEndPanel", &UiManagerVelk::fightEndPanel)
        .Field("fightEndText", &UiManagerVelk::fightEndText)
        .Field("fillNoSButton", &UiManagerVelk::fillNoSButton)
        .Field("nosSlider", &UiManagerVelk::nosSlider)
        .Field("nosPanel", &UiManagerVelk::nosPanel)
        .Field("nosButton", &UiManagerVelk::nosButton)
        .Field("GetAmmoButton", &UiManagerVelk::GetAmmoButton)
        .Field("sniperTxt", &UiManagerVelk::sniperTxt)
        .Field("sniperImage", &UiManagerVelk::sniperImage)
        .Field("ammoImage", &UiManagerVelk::ammoImage)
        .Operation("UpdateStarImages", &UiManagerVelk::UpdateStarImages)
        .Operation("Arresting", &UiManagerVelk::Arresting)
        .Operation("Escaping", &UiManagerVelk::Escaping)
        .Operation("Escaped", &UiManagerVelk::Escaped)
        .Operation("SelfieModeOn", &UiManagerVelk::SelfieModeOn)
        .Operation("SelfieModeOff", &UiManagerVelk::SelfieModeOff)
        .Operation("GetWeaponRifleRw", &UiManagerVelk::GetWeaponRifleRw)
        .Operation("RwRifle", &UiManagerVelk::RwRifle)
        .Operation("SetFightUi", &UiManagerVelk::SetFightUi)
        .Operation("ResetFightUi", &UiManagerVelk::ResetFightUi)
        .Operation("UpdateNosSlider", &UiManagerVelk::UpdateNosSlider)
        .Operation("FillNos", &UiManagerVelk::FillNos)
        .Operation("IsInCar", &UiManagerVelk::IsInCar)
        .Operation("VehicleCanvasToMap", &UiManagerVelk::VehicleCanvasToMap)
        .Operation("OnPlayerCarIn", &UiManagerVelk::OnPlayerCarIn)
        .Operation("OnPlayerCarOut", &UiManagerVelk::OnPlayerCarOut)
        .Operation("OnClickPhonePanel", &UiManagerVelk::OnClickPhonePanel)
        .Operation("OnClosePhonePanel", &UiManagerVelk::OnClosePhonePanel)
        .Operation("OnDestinationReached", &UiManagerVelk::OnDestinationReached)
        .Operation("OnQuestCompleted", &UiManagerVelk::OnQuestCompleted)
        .Operation("SetCurrentQuest", &UiManagerVelk::SetCurrentQuest)
        .Operation("CancelCurrentQuest", &UiManagerVelk::CancelCurrentQuest);
}

}  // namespace sb
