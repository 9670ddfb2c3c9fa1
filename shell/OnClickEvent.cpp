/*
 * Passes a press on the object's collider to its Button's onClick; without a Button nothing
 * happens.
 */
#include "shell/OnClickEvent.h"

#include "platform/UI.h"

namespace sb {

void OnClickEvent::OnMouseDown() {
    if (Button* button = GetComponent<Button>()) button->onClick.Invoke();
}

void RegisterOnClickEventTypes() { Registry::Get().Component<OnClickEvent>("OnClickEvent"); }

}  // namespace sb
