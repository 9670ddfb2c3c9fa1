// The police officers: copies of one template, made once and used again and again. The pool fills
// itself with initialPoolSize officers at creation and grows by one whenever every officer is out
// (alive or lying dead in a chase); nothing is ever destroyed, so a chase after the first makes no
// objects. A copy's root stays in the pool's tree while its officer (a child of the root, with the
// PoliceBotController) is switched on and off.
#pragma once

#include <vector>

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class PoliceBotController;

class PoliceBotPool : public Component {
public:
    // The instance, set at creation and cleared when it goes.
    static inline PoliceBotPool* Instance = nullptr;

    Ref<GameObject> policeTemplate;                // the root of one officer
    int initialPoolSize = 10;
    std::vector<Ref<PoliceBotController>> pool;    // every officer ever made, in order

    void InitializePool();
    // A new officer, switched off; nullptr without a template that holds one.
    PoliceBotController* CreateNewPoliceBot();
    // The first officer that is off, switched on; a new one when every officer is out.
    PoliceBotController* GetPoliceBotFromPool();
    void ReturnPoliceBotToPool(PoliceBotController* policeBotController);

    void Awake() override;
    void OnDestroy() override;
};

void RegisterPoliceBotPoolTypes();

}  // namespace sb
