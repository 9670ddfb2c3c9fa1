#include "vehicles/ArabaPcTest.h"

#include "platform/Input.h"
#include "platform/UI.h"
#include "player/PlayerController.h"
#include "player/PlayerHooks.h"

namespace sb {

// E only on foot and R only at the wheel: R on foot would put the player down at the car's door.
// A key clicks the HUD's get-in or get-out button when there is a HUD, so whatever the scene binds to
// those buttons (the HUD's in-car flag) follows the keys too; the player has bound the car to them.
// Clearing the current car goes through the player, so the HUD's buttons let go of the car too.
void ArabaPcTest::Update() {
    PlayerController* player = PlayerController::I;
    auto* car = player ? dynamic_cast<IPlayerCar*>(player->currentCar.Get()) : nullptr;
    if (!car) return;
    IPlayerHud* hud = PlayerHooks::hud.Get();
    if (Input::GetKeyDown(KeyCode::E) && !player->isInCar) {
        if (Button* in = hud ? hud->GetCarButton() : nullptr) in->onClick.Invoke();
        else car->OnClickCarInButton();
    } else if (Input::GetKeyDown(KeyCode::R) && player->isInCar) {
        if (Button* out = hud ? hud->GetCarOutButton() : nullptr) out->onClick.Invoke();
        else car->OnClickCarOutButton();
        player->ClearCurrentCar();
    }
}

void RegisterArabaPcTestTypes() { Registry::Get().Component<ArabaPcTest>("ArabaPcTest"); }

}  // namespace sb
