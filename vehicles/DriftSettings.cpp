/*
 * Describes a drift stage's three fields to the registry, as a plain record and not as a
 * component.
 */
#include "vehicles/DriftSettings.h"

#include "platform/Registry.h"

namespace sb {

void RegisterDriftSettingsTypes() {
    Registry::Get()
        .Record<DriftSettings>("DriftSettings")
        .Field("driftTime", &DriftSettings::driftTime)
        .Field("driftName", &DriftSettings::driftName)
        .Field("driftCoefficient", &DriftSettings::driftCoefficient);
}

}  // namespace sb
