/*
 * Makes BigDeanController known to the registry by name, with its animator field.
 */
#include "population/BigDeanController.h"

#include "platform/Animation.h"

namespace sb {

void RegisterBigDeanControllerTypes() {
    Registry::Get().Component<BigDeanController>("BigDeanController").Field("animator", &BigDeanController::animator);
}

}  // namespace sb
