// Writing the weapon information panel (FPItemInfoUI) from a held weapon's frame. Each value is
// written only when it changes, so a steady frame allocates nothing.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "items/FPItemInfoUI.h"
#include "items/ItemManager.h"
#include "items/UIManager.h"
#include "platform/UI.h"

namespace sb {

inline void SetLabel(Text* label, std::string_view value) {
    if (label && label->text != value) label->text.assign(value);
}

inline void SetLabel(Text* label, int value) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    SetLabel(label, std::string_view(digits, static_cast<size_t>(end - digits)));
}

inline void SetSprite(Image* image, const std::string& sprite) {
    if (image && image->sprite != sprite) image->sprite = sprite;
}

// The panel the held items of `m` fill, or nullptr.
inline FPItemInfoUI* WeaponPanel(const ItemManager* m) {
    const UIManager* ui = m ? m->UIReference.Get() : nullptr;
    return ui ? ui->FPItemInfoUI.Get() : nullptr;
}

}  // namespace sb
