// The warning banner: a line of coloured text that its animation shows and hides (drift stages, money
// earned, a nitro refill, a selfie that could not be saved). Scene singleton: the first one made
// wins; a later copy removes itself.
#pragma once

#include <string>

#include "platform/Animation.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace sb {

class WarningPanel : public Component {
public:
    static inline WarningPanel* I = nullptr;
    static constexpr const char* kRunTrigger = "Run";  // the banner's animation shows and hides it

    Ref<Animator> animator;  // the banner's
    Ref<Text> warningText;
    Color normalColor;  // the label's colour at creation, for neutral messages

    // Colours and sets the label, then plays the banner's animation.
    void ShowWarning(std::string text, Color color);

    void Awake() override;
    void OnDestroy() override;
};

void RegisterWarningPanelTypes();

}  // namespace sb
