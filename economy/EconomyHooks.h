// Calls from the money into parts of the game built on top of it: the accessory shop's money label
// and the collect-money quest.
//
// The accessory panel registers itself in EconomyHooks at creation and clears itself when it goes; a
// quest is linked to its packs by the pack's `quest` field and found there by interface. An empty hook
// makes the call do nothing, and what the money does itself never depends on what a hook does.
#pragma once

#include "player/InterfaceRef.h"

namespace sb {

// The accessory shop's panel: it shows the balance too, as the bare number.
class IAccessoryMoneyLabel {
public:
    virtual ~IAccessoryMoneyLabel() = default;
    // Redraws its label from MoneyManager::I->totalMoney.
    virtual void UpdateMoneyText() = 0;
};

// The collect-money quest (QuestCollectMoney), told of each of its packs picked up.
class IQuestCollectMoney {
public:
    virtual ~IQuestCollectMoney() = default;
    // collectCount := collectCount + 1.
    virtual void AddCollected() = 0;
    virtual void QuestProgress() = 0;
};

struct EconomyHooks {
    static inline InterfaceRef<IAccessoryMoneyLabel> accessoryPanel;
};

}  // namespace sb
