// Switching the held item from a keyboard, a mouse wheel or the HUD's item button. Each key of
// itemKeys switches to its item; the wheel and the button step through the held items the player
// owns, in index order and round again (towards the player or the button: the next item; away: the
// previous one). Bare hands are always owned; any other held item is owned while the inventory holds
// a first-person item with its index and an amount above 0, so the phone, which no item names, is
// never stepped to. Every switch is the item manager's animated one. The keys and the wheel do nothing
// while the game is paused.
#pragma once

#include <vector>

#include "platform/Input.h"
#include "platform/Scene.h"

namespace sb {

class ItemManager;

struct ItemKey {
    KeyCode key = KeyCode::None;
    int itemIndex = 0;
};

class ItemSwitchInput : public Component {
public:
    std::vector<ItemKey> itemKeys;
    Ref<ItemManager> itemManager;  // this object's when not authored

    // Bound to the HUD's item button.
    void NextItem() { Step(1); }
    void PreviousItem() { Step(-1); }
    bool IsOwned(int index) const;

    void Awake() override;
    void Update() override;

private:
    void Step(int direction);
};

}  // namespace sb
