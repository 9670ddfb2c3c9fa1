#include "items/UIManager.h"

#include "platform/Registry.h"

namespace sb {

void RegisterUIManagerTypes() {
    Registry::Get()
        .Component<UIManager>("UIManager")
        .Field("interactUI", &UIManager::interactUI)
        .Field("interctInfoText", &UIManager::interctInfoText);
}

}  // namespace sb
