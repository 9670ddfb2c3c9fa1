#include "player/PlayerTypes.h"

#include "platform/PlatformTypes.h"

namespace sb {

void RegisterPlayerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterPlatformTypes();
}

}  // namespace sb
