// The item HUD's interact prompt: a button shown while something interactable is in reach, and its
// caption. Implemented by the item HUD on the object tagged "UIManager"; the camera probe drives it.
#pragma once

namespace sb {

class GameObject;
class Text;

class IInteractPrompt {
public:
    virtual ~IInteractPrompt() = default;
    // The prompt's button object and its caption; nullptr when not authored.
    virtual GameObject* InteractPromptObject() const = 0;
    virtual Text* InteractPromptText() const = 0;
};

}  // namespace sb
