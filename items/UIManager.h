// The item HUD, on the object tagged "UIManager". For now it holds the interaction prompt: the button
// shown while something interactable is in reach (interactUI) and its caption (interctInfoText). The
// camera's centre-of-view probe shows, hides and captions them. The held-item panels join it with the
// item manager.
#pragma once

#include "platform/Scene.h"
#include "platform/UI.h"
#include "player/IInteractPrompt.h"

namespace sb {

class UIManager : public Component, public IInteractPrompt {
public:
    Ref<GameObject> interactUI;
    Ref<Text> interctInfoText;

    GameObject* InteractPromptObject() const override { return interactUI.Get(); }
    Text* InteractPromptText() const override { return interctInfoText.Get(); }
};

void RegisterUIManagerTypes();

}  // namespace sb
