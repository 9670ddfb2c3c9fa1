#include "economy/MoneyPool.h"

#include "platform/Tween.h"

namespace sb {

void MoneyPool::Awake() {
    if (I && I != this) {
        Destroy(gameObject());
        return;
    }
    I = this;
    GameObject* coin = moneyImage.Get();
    if (coin) {
        startPos = coin->transform().localPosition();
        for (int i = 0; i < value; ++i) {
            GameObject* copy = Instantiate(*coin, &transform());
            copy->transform().SetLocalPosition(startPos);
            copy->SetActive(false);
            moneyList.emplace_back(copy);
        }
    }
    audioSource = GetComponent<AudioSource>();
}

void MoneyPool::OnDestroy() {
    if (I == this) I = nullptr;
}

void MoneyPool::EffectPlay() {
    StartRoutine(Launch());
    if (AudioSource* sound = audioSource.Get()) sound->Play();
}

Routine MoneyPool::Launch() {
    for (size_t i = 0; i < moneyList.size(); ++i) {
        co_await WaitForSeconds(kLaunchInterval);
        GameObject* coin = moneyList[i].Get();
        if (!coin) continue;
        if (GameObject* from = moneyImage.Get()) coin->transform().SetPosition(from->transform().position());
        coin->SetActive(true);
        if (GameObject* to = endPoint.Get())
            // The coin itself, not a handle to it (which would not fit the callback's own storage):
            // the tween moves the coin, so it ends with the coin and never calls back after it.
            Tween::Move(coin->transform(), to->transform().position(), kFlightSeconds).SetEase(Ease::Linear).OnComplete([coin] {
                coin->SetActive(false);
            });
        Tween::Scale(coin->transform(), 1, kGrowSeconds).SetEase(Ease::Linear);
    }
    for (auto& c : moneyList) {
        GameObject* coin = c.Get();
        if (!coin) continue;
        // The moves and growths of coins still in flight would undo the reset.
        Tween::Kill(coin->transform());
        coin->SetActive(false);
        coin->transform().SetLocalPosition(startPos);
        coin->transform().SetLocalScale(Vector3::one() * kRestScale);
    }
}

void RegisterMoneyPoolTypes() {
    Registry::Get()
        .Component<MoneyPool>("MoneyPool")
        .Field("moneyImage", &MoneyPool::moneyImage)
        .Field("value", &MoneyPool::value)
        .Field("endPoint", &MoneyPool::endPoint)
        .Field("moneyList", &MoneyPool::moneyList)
        .Field("startPos", &MoneyPool::startPos)
        .Field("audioSource", &MoneyPool::audioSource)
        .Operation("EffectPlay", &MoneyPool::EffectPlay);
}

}  // namespace sb
