/*
 * Hands officers out by switching them on and takes them back by switching them off, so the active
 * state alone tells which are free. Awake publishes Instance, through which PoliceManager reaches
 * the pool, then makes the first officers. Returning one does not restore its health or ragdoll:
 * PoliceManager calls Reset for that.
 */
#include "population/PoliceBotPool.h"

#include <string>

#include "population/PersonLook.h"
#include "population/PoliceBotController.h"

namespace sb {

void PoliceBotPool::Awake() {
    Instance = this;
    InitializePool();
}

void PoliceBotPool::OnDestroy() {
    // Another pool may have taken Instance over since; its pointer must survive this one's end.
    if (Instance == this) Instance = nullptr;
}

void PoliceBotPool::InitializePool() {
    // One failed copy ends the filling, as the next would start from the same template.
    for (int i = 0; i < initialPoolSize; ++i)
        if (!CreateNewPoliceBot()) return;
}

PoliceBotController* PoliceBotPool::CreateNewPoliceBot() {
    const GameObject* original = policeTemplate.Get();
    if (!original) return nullptr;
    GameObject* copy = Instantiate(*original, Vector3::zero(), Quaternion::identity(), &transform());
    PoliceBotController* officer = copy ? copy->GetComponentInChildren<PoliceBotController>(true) : nullptr;
    if (!officer) {
        Destroy(copy);
        return nullptr;
    }
    // A name of its own, and the face and skin that go with it: the look is seeded by the name.
    copy->name = "Officer" + std::to_string(pool.size() + 1);
    if (PersonLook* look = copy->GetComponent<PersonLook>()) look->Apply();
    officer->gameObject()->SetActive(false);
    // Entered only on success, so a failed copy uses up no number: with 10 officers here the next
    // is Officer11.
    pool.emplace_back(officer);
    return officer;
}

PoliceBotController* PoliceBotPool::GetPoliceBotFromPool() {
    // An officer lying dead is still active, so it is passed over until the chase ends.
    for (const Ref<PoliceBotController>& entry : pool)
        if (PoliceBotController* officer = entry.Get(); officer && !officer->gameObject()->activeInHierarchy()) {
            officer->gameObject()->SetActive(true);
            return officer;
        }
    PoliceBotController* officer = CreateNewPoliceBot();
    if (officer) officer->gameObject()->SetActive(true);
    return officer;
}

void PoliceBotPool::ReturnPoliceBotToPool(PoliceBotController* policeBotController) {
    if (policeBotController) policeBotController->gameObject()->SetActive(false);
}

void RegisterPoliceBotPoolTypes() {
    Registry::Get()
        .Component<PoliceBotPool>("PoliceBotPool")
        .Field("policeTemplate", &PoliceBotPool::policeTemplate)
        .Field("initialPoolSize", &PoliceBotPool::initialPoolSize)
        .Field("pool", &PoliceBotPool::pool)
        .Operation("InitializePool", &PoliceBotPool::InitializePool);
}

}  // namespace sb
