/*
 * Writes each message to one shared label and fires the animation trigger, so a new warning
 * replaces the text of the last.
 */
#include "shell/WarningPanel.h"

namespace sb {

void WarningPanel::Awake() {
    if (I && I != this) {
        Destroy(this);
        return;
    }
    I = this;
    if (Text* label = warningText.Get()) normalColor = label->color;
}

// A copy turned away in Awake never held the pointer, so its end must leave the first panel's in
// place.
void WarningPanel::OnDestroy() {
    if (I == this) I = nullptr;
}

void WarningPanel::ShowWarning(std::string text, Color color) {
    if (Text* label = warningText.Get()) {
        label->color = color;
        label->SetText(std::move(text));
    }
    if (Animator* a = animator.Get()) a->SetTrigger(kRunTrigger);
}

void RegisterWarningPanelTypes() {
    Registry::Get()
        .Component<WarningPanel>("WarningPanel")
        .Field("animator", &WarningPanel::animator)
        .Field("warningText", &WarningPanel::warningText)
        .Field("normalColor", &WarningPanel::normalColor);
}

}  // namespace sb
