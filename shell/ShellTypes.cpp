#include "shell/ShellTypes.h"

#include "shell/CityMap.h"
#include "shell/GameOptions.h"
#include "shell/OptionsScreen.h"

namespace sb {

void RegisterShellTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCityMapTypes();
    RegisterGameOptionsTypes();
    RegisterOptionsScreenTypes();
}

}  // namespace sb
