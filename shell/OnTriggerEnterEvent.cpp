/*
 * Compares the tag of each entering collider's object with tagFilter and invokes onEnter on a
 * match; nothing is remembered, so every matching entry raises it again.
 */
#include "shell/OnTriggerEnterEvent.h"

#include "platform/Physics.h"

namespace sb {

void OnTriggerEnterEvent::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->CompareTag(tagFilter)) onEnter.Invoke();
}

void RegisterOnTriggerEnterEventTypes() {
    Registry::Get()
        .Component<OnTriggerEnterEvent>("OnTriggerEnterEvent")
        .Field("tagFilter", &OnTriggerEnterEvent::tagFilter)
        .Field("onEnter", &OnTriggerEnterEvent::onEnter);
}

}  // namespace sb
