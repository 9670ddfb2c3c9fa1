/*
 * Binds the demo components' fields and operations to names in the registry, behind a flag that
 * lets only the first call through.
 */
#include "demo/DemoTypes.h"

#include "demo/Spinner.h"
#include "demo/Wanderer.h"
#include "platform/Registry.h"

namespace sb {

void RegisterDemoTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations run, so a call made during them would return at once.
    done = true;
    Registry::Get()
        .Component<Spinner>("Spinner")
        .Field("degreesPerSecond", &Spinner::degreesPerSecond)
        .Field("follower", &Spinner::follower)
        .Field("followOffset", &Spinner::followOffset)
        .Field("turns", &Spinner::turns)
        .Operation("Reverse", &Spinner::Reverse);
    Registry::Get()
        .Component<Wanderer>("Wanderer")
        .Field("halfExtent", &Wanderer::halfExtent)
        .Field("speed", &Wanderer::speed)
        .Field("legs", &Wanderer::legs);
}

}  // namespace sb
