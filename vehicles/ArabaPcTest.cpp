#include "vehicles/ArabaPcTest.h"

#include "platform/Input.h"
#include "player/PlayerController.h"
#include "player/PlayerHooks.h"

namespace sb {

// E only on foot and R only at the wheel: R on foot would put the player down at the car's door.
// Clearing the current car goes through the player, so the HUD's buttons let go of the car too.
void ArabaPcTest::Update() {
    PlayerController* player = PlayerController::I;
    auto* car = player ? dynamic_cast<IPlayerCar*>(player->currentCar.Get()) : nullptr;
    if (!car) return;
    if (Input::GetKeyDown(KeyCode::E) && !player->isInCar) {
        car->OnClickCarInButton();
    } else if (Input::GetKeyDown(KeyCode::R) && player->isInCar) {
        car->OnClickCarOutButton();
        player->ClearCurrentCar();
    }
}

void RegisterArabaPcTestTypes() { Registry::Get().Component<ArabaPcTest>("ArabaPcTest"); }

}  // namespace sb
