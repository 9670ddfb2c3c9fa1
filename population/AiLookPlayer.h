// A trigger around a pedestrian. A calm pedestrian stops and turns to face the player who comes
// close, and turns back and walks on when the player leaves; one that has been hit flinches with a
// cry, at most every cooldownTime seconds, while the unarmed player stays within actionRange.
#pragma once

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class EnemyControllerZelto;

class AiLookPlayer : public Component {
public:
    static constexpr float kTurnSeconds = 0.5f;

    Ref<EnemyControllerZelto> enemyController;  // found among the parents at the first frame
    Quaternion initialRotation;                 // the pedestrian's rotation when the player came close
    float actionRange = 3;                      // metres; set to 3 at the first frame
    float cooldownTime = 2;                     // seconds between flinches
    float lastTriggerTime = 0;                  // game time of the last turn or flinch
    bool isRotating = false;                    // a turn runs; a new one is dropped

    Routine LerpRotation(Quaternion targetRotation, float duration);

    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

void RegisterAiLookPlayerTypes();

}  // namespace sb
