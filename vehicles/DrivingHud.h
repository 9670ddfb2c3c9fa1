// The HUD's widgets for cars, until the HUD controller (UiManagerVelk) takes them over: the get-in
// and get-out buttons that the player controller binds, the on-foot HUD hidden while driving, the
// minimap icon that follows the car, the nitro slider, the nitro and fill-nitro buttons and the
// refill for money. Scene singleton: the last one made wins.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerHooks.h"
#include "vehicles/DrivingHooks.h"

namespace sb {

class Button;
class Slider;

class DrivingHud : public Component, public IPlayerHud, public ICarHud {
public:
    static constexpr float kFullNitro = 500;
    static constexpr int kRefillPrice = 150;  // dollars

    Ref<Button> carButton;     // get in: shown while the player stands in a car's zone
    Ref<Button> carOutButton;  // get out: shown while driving
    std::vector<Ref<GameObject>> playerHuds;         // the on-foot HUD, hidden while driving
    std::vector<Ref<GameObject>> selfieModeObjects;  // hidden in selfie mode and while dancing
    Ref<GameObject> minimapPlayerIcon;               // may be empty
    Ref<Slider> nosSlider;
    Ref<GameObject> nosButton;      // the nitro (boost) control
    Ref<GameObject> fillNoSButton;  // offered when the tank is at 5 or less

    // Fills the current car's tank for 150 dollars, or warns when the money does not reach. The
    // refill for a watched video comes with the rewarded videos; isMoney false does nothing yet.
    void FillNos(bool isMoney);

    // ---- IPlayerHud ----
    Button* GetCarButton() override;
    Button* GetCarOutButton() override;
    void SelfieModeOn() override;
    void SelfieModeOff() override;

    // ---- ICarHud ----
    void ShowPlayerHuds(bool shown) override;
    void OnPlayerCarIn() override;
    void OnPlayerCarOut() override;
    void UpdateNosSlider(float nos) override;
    GameObject* GetFillNoSButton() override { return fillNoSButton.Get(); }
    GameObject* GetNosButton() override { return nosButton.Get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

void RegisterDrivingHudTypes();

}  // namespace sb
