#include "economy/MoneyManager.h"

#include <algorithm>
#include <limits>

#include "economy/EconomyHooks.h"
#include "economy/MoneyPool.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Tween.h"

namespace sb {

namespace {

constexpr Color kCountingColor{0, 1, 0, 1};
constexpr Color kRestColor{1, 1, 1, 1};

// The stored balance; a key of the other type reads as 0.
int32_t StoredMoney() { return Prefs::GetInt(MoneyManager::kTotalMoneyKey, 0); }

}  // namespace

int32_t MoneyManager::ClampedSum(int32_t a, int64_t b) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // b is at most 2^32 away from zero for every caller, so the 64-bit sum does not overflow.
    return static_cast<int32_t>(std::clamp(static_cast<int64_t>(a) + b, lo, hi));
}

void MoneyManager::Awake() { I = this; }

void MoneyManager::OnDestroy() {
    if (I == this) I = nullptr;
}

void MoneyManager::Start() {
    LoadMoney();
    UpdateUI();
    if (Text* label = moneyText.Get()) startPos = label->transform().position();
}

void MoneyManager::LoadMoney() {
    if (!Prefs::HasKey(kTotalMoneyKey)) return;
    // Two different defaults tell a stored whole number from a key of the other type.
    if (Prefs::GetInt(kTotalMoneyKey, 0) == 0 && Prefs::GetInt(kTotalMoneyKey, 1) == 1) {
        Log::Warning(std::string("saved setting ") + kTotalMoneyKey + " holds " +
                     std::to_string(Prefs::GetFloat(kTotalMoneyKey)) + ", not a whole number; using 0");
        totalMoney = 0;
        return;
    }
    totalMoney = StoredMoney();
}

void MoneyManager::SaveMoney() {
    Prefs::SetInt(kTotalMoneyKey, totalMoney);
    Prefs::Save();
}

void MoneyManager::UpdateUI() {
    totalMoney = StoredMoney();
    if (Text* label = moneyText.Get()) label->SetText(Format(totalMoney));
    if (IAccessoryMoneyLabel* panel = EconomyHooks::accessoryPanel.Get()) panel->UpdateMoneyText();
}

void MoneyManager::AddMoney(int amount) {
    UpdateUI();
    StopRoutine(_moneyUpdate);
    _moneyUpdate = StartRoutine(MoneyUpdate(amount, totalMoney));
    totalMoney = ClampedSum(totalMoney, amount);
    SaveMoney();
    if (MoneyPool* pool = moneyPool.Get()) pool->EffectPlay();
}

void MoneyManager::ExtractMoney(int amount) {
    totalMoney = ClampedSum(totalMoney, -static_cast<int64_t>(amount));
    SaveMoney();
    UpdateUI();
}

Routine MoneyManager::MoneyUpdate(int money, int startTotal) {
    if (Text* label = moneyText.Get()) {
        Tween::Kill(label->gameObject());
        label->color = kCountingColor;
    }
    int running = startTotal;
    for (int i = 0; i < money; ++i) {
        running = ClampedSum(running, 1);
        Text* label = moneyText.Get();
        if (!label) co_return;
        label->SetText(Format(running));
        Tween::ShakePosition(label->transform(), kShakeSeconds, kShakeStrength, 1, 90, false, true)
            // Only `this`: a handle would not fit the callback's own storage, and every step of the
            // count would allocate. The label's shake ends before the scene that holds both does.
            .OnComplete([this] {
                if (Text* t = moneyText.Get()) t->transform().SetPosition(startPos);
            });
        co_await WaitForSeconds(kCountStepSeconds);
    }
    if (Text* label = moneyText.Get()) label->color = kRestColor;
}

void RegisterMoneyManagerTypes() {
    Registry::Get()
        .Component<MoneyManager>("MoneyManager")
        .Field("totalMoney", &MoneyManager::totalMoney)
        .Field("moneyText", &MoneyManager::moneyText)
        .Field("moneyPool", &MoneyManager::moneyPool)
        .Field("startPos", &MoneyManager::startPos)
        .Operation("AddMoney", &MoneyManager::AddMoney)
        .Operation("AddMoneyCarDrift", &MoneyManager::AddMoneyCarDrift)
        .Operation("ExtractMoney", &MoneyManager::ExtractMoney)
        .Operation("UpdateUI", &MoneyManager::UpdateUI)
        .Operation("LoadMoney", &MoneyManager::LoadMoney)
        .Operation("SaveMoney", &MoneyManager::SaveMoney);
}

}  // namespace sb
