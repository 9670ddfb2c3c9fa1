// The money balance: a whole number of dollars kept in the saved settings under "TotalMoney", the
// authority, with a mirror here. The HUD label shows it as "1250$"; earning counts the label up a
// dollar every 0.05 s in green with a little shake, while the stored balance is already final.
//
// A balance that would pass the 32-bit limits stops at them instead of wrapping round.
// Scene singleton: the last one made wins.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace sb {

class MoneyPool;

class MoneyManager : public Component {
public:
    static inline MoneyManager* I = nullptr;
    static constexpr const char* kTotalMoneyKey = "TotalMoney";
    static constexpr float kCountStepSeconds = 0.05f;  // one dollar of the count-up
    static constexpr float kShakeSeconds = 0.2f;
    static constexpr float kShakeStrength = 1.05f;

    int totalMoney = 0;  // the mirror of the stored balance
    Ref<Text> moneyText;
    Ref<MoneyPool> moneyPool;
    Vector3 startPos;  // the label's world position at the first frame; every shake ends there

    // Earns money: the display jumps to the stored balance and counts up `amount` from there, the
    // new balance is stored at once, the coins fly. AddMoneyCarDrift is the same, for drifts.
    void AddMoney(int amount);
    void AddMoneyCarDrift(int amount) { AddMoney(amount); }
    // Spends money. It does not check the balance: callers test it first.
    void ExtractMoney(int amount);
    // Reads the mirror from the store and redraws the labels; every writer of the stored balance
    // calls it right after writing.
    void UpdateUI();
    void LoadMoney();
    // Stores the mirror and flushes the store to disk.
    void SaveMoney();

    // a + b, held at the 32-bit limits.
    static int32_t ClampedSum(int32_t a, int64_t b);
    static std::string Format(int32_t money) { return std::to_string(money) + "$"; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The count-up of the label from `startTotal`, one dollar per step.
    Routine MoneyUpdate(int money, int startTotal);

    RoutineHandle _moneyUpdate;
};

void RegisterMoneyManagerTypes();

}  // namespace sb
