/*
 * Halts an officer by setting its agent's speed to 0 when the driven car enters the trigger, and
 * sets it moving again when the car leaves. Start finds the officer; without one, AgentOf gives
 * nullptr and both handlers change nothing.
 */
#include "population/PoliceStop.h"

#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "player/PlayerController.h"
#include "population/PoliceBotController.h"

namespace sb {

namespace {

NavMeshAgent* AgentOf(const Ref<PoliceBotController>& officer) { return officer ? officer->agent.Get() : nullptr; }

}  // namespace

void PoliceStop::Start() { policeBotController = GetComponentInParent<PoliceBotController>(); }

void PoliceStop::OnTriggerEnter(Collider& other) {
    const PlayerController* player = PlayerController::I;
    if (!player || !player->isInCar || !other.gameObject()->CompareTag("CurrentCar")) return;
    if (NavMeshAgent* agent = AgentOf(policeBotController)) agent->speed = 0;
}

void PoliceStop::OnTriggerExit(Collider& other) {
    // Whether or not the player still drives it.
    if (!other.gameObject()->CompareTag("CurrentCar")) return;
    // The speed before the halt was not saved, so resumeSpeed has to supply it: 1.5 unless the
    // template sets another.
    if (NavMeshAgent* agent = AgentOf(policeBotController)) agent->speed = resumeSpeed;
}

void RegisterPoliceStopTypes() {
    Registry::Get()
        .Component<PoliceStop>("PoliceStop")
        .Field("policeBotController", &PoliceStop::policeBotController)
        .Field("resumeSpeed", &PoliceStop::resumeSpeed);
}

}  // namespace sb
