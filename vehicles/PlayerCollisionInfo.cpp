/*
 * Turns trigger contacts into scene events, testing the tag on the collider's own object. Nothing
 * is counted, so each tagged collider that enters or leaves raises an event of its own.
 */
#include "vehicles/PlayerCollisionInfo.h"

#include "platform/Physics.h"

namespace sb {

void PlayerCollisionInfo::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->CompareTag("Player")) OnPlayerEnter.Invoke();
}

void PlayerCollisionInfo::OnTriggerExit(Collider& other) {
    if (other.gameObject()->CompareTag("Player")) OnPlayerExit.Invoke();
}

void RegisterPlayerCollisionInfoTypes() {
    Registry::Get()
        .Component<PlayerCollisionInfo>("PlayerCollisionInfo")
        .Field("OnPlayerEnter", &PlayerCollisionInfo::OnPlayerEnter)
        .Field("OnPlayerExit", &PlayerCollisionInfo::OnPlayerExit);
}

}  // namespace sb
