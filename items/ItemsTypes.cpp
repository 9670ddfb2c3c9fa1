#include "items/ItemsTypes.h"

#include "items/UIManager.h"

namespace sb {

void RegisterItemsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUIManagerTypes();
}

}  // namespace sb
