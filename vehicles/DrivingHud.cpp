/*
 * Carries out what the player controller and the cars ask of the HUD. Awake puts the object into
 * two hooks, one for each interface it implements, and OnDestroy takes it out of both. The calls
 * mainly show, hide or re-parent linked objects and skip those that are not linked. FillNos goes
 * the other way: it starts at the HUD, takes money and changes the car.
 */
#include "vehicles/DrivingHud.h"

#include "economy/MoneyManager.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "player/PlayerController.h"
#include "shell/WarningPanel.h"

namespace sb {

namespace {

void ShowAll(const std::vector<Ref<GameObject>>& objects, bool shown) {
    for (const Ref<GameObject>& g : objects)
        if (GameObject* o = g.Get()) o->SetActive(shown);
}

void Show(const Ref<GameObject>& g, bool shown) {
    if (GameObject* o = g.Get()) o->SetActive(shown);
}

}  // namespace

void DrivingHud::Awake() {
    PlayerHooks::hud.Set(this);
    DrivingHooks::hud.Set(this);
}

void DrivingHud::OnDestroy() {
    PlayerHooks::hud.Clear(this);
    DrivingHooks::hud.Clear(this);
}

void DrivingHud::Start() {
    // Both buttons start hidden, since the game has not yet put the player at a car or in one.
    if (Button* in = carButton.Get()) in->gameObject()->SetActive(false);
    if (Button* out = carOutButton.Get()) out->gameObject()->SetActive(false);
}

Button* DrivingHud::GetCarButton() { return carButton.Get(); }

Button* DrivingHud::GetCarOutButton() { return carOutButton.Get(); }

void DrivingHud::SelfieModeOn() { ShowAll(selfieModeObjects, false); }

void DrivingHud::SelfieModeOff() { ShowAll(selfieModeObjects, true); }

void DrivingHud::ShowPlayerHuds(bool shown) { ShowAll(playerHuds, shown); }

// The icon keeps its offset above whatever it follows.
void DrivingHud::OnPlayerCarIn() {
    const PlayerController* player = PlayerController::I;
    GameObject* icon = minimapPlayerIcon.Get();
    Component* car = player ? player->currentCar.Get() : nullptr;
    if (icon && car) icon->transform().SetParent(&car->transform(), false);
}

void DrivingHud::OnPlayerCarOut() {
    PlayerController* player = PlayerController::I;
    if (GameObject* icon = minimapPlayerIcon.Get(); icon && player) icon->transform().SetParent(&player->transform(), false);
}

void DrivingHud::UpdateNosSlider(float nos) {
    // The slider takes a share of a full tank: 250 gives 0.5.
    if (Slider* slider = nosSlider.Get()) slider->SetValue(nos / kFullNitro);
}

void DrivingHud::FillNos(bool isMoney) {
    if (!isMoney) return;
    const PlayerController* player = PlayerController::I;
    // The car is reached through its interface, so a current car that does not implement
    // IPlayerCar gets no refill and costs nothing.
    auto* car = player ? dynamic_cast<IPlayerCar*>(player->currentCar.Get()) : nullptr;
    MoneyManager* money = MoneyManager::I;
    if (!car || !money) return;
    // Exactly 150 dollars is enough. The car, the money manager and the balance are all checked
    // before anything is taken, so a refused refill changes neither money nor tank.
    if (Prefs::GetInt(MoneyManager::kTotalMoneyKey, 0) < kRefillPrice) {
        if (WarningPanel* banner = WarningPanel::I) banner->ShowWarning("You can fill your NoS by watching ads", Color{1, 0, 0, 1});
        return;
    }
    money->ExtractMoney(kRefillPrice);
    Show(fillNoSButton, false);
    car->SetNitro(kFullNitro);
    // The slider is set here directly, so it shows the full tank without waiting for the car to
    // report it.
    UpdateNosSlider(kFullNitro);
    Show(nosButton, true);
}

void RegisterDrivingHudTypes() {
    Registry::Get()
        .Component<DrivingHud>("DrivingHud")
        .Field("carButton", &DrivingHud::carButton)
        .Field("carOutButton", &DrivingHud::carOutButton)
        .Field("playerHuds", &DrivingHud::playerHuds)
        .Field("selfieModeObjects", &DrivingHud::selfieModeObjects)
        .Field("minimapPlayerIcon", &DrivingHud::minimapPlayerIcon)
        .Field("nosSlider", &DrivingHud::nosSlider)
        .Field("nosButton", &DrivingHud::nosButton)
        .Field("fillNoSButton", &DrivingHud::fillNoSButton)
        .Operation("FillNos", &DrivingHud::FillNos)
        .Operation("SelfieModeOn", &DrivingHud::SelfieModeOn)
        .Operation("SelfieModeOff", &DrivingHud::SelfieModeOff)
        .Operation("OnPlayerCarIn", &DrivingHud::OnPlayerCarIn)
        .Operation("OnPlayerCarOut", &DrivingHud::OnPlayerCarOut)
        .Operation("UpdateNosSlider", &DrivingHud::UpdateNosSlider);
}

}  // namespace sb
