#include "shell/ShellTypes.h"

#include "shell/CityMap.h"

namespace sb {

void RegisterShellTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCityMapTypes();
}

}  // namespace sb
