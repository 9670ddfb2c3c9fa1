/*
 * Adds a fixed grant to the saved money total when the component starts, then has the live money
 * manager, if any, UpdateUI.
 */
#include "economy/addmoney.h"

#include "economy/MoneyManager.h"
#include "platform/Prefs.h"
#include "platform/Registry.h"

namespace sb {

void addmoney::Start() {
    const char* key = MoneyManager::kTotalMoneyKey;
    Prefs::SetInt(key, MoneyManager::ClampedSum(Prefs::GetInt(key, 0), kGrant));
    if (MoneyManager* money = MoneyManager::I) money->UpdateUI();
}

void RegisterAddmoneyTypes() { Registry::Get().Component<addmoney>("addmoney"); }

}  // namespace sb
