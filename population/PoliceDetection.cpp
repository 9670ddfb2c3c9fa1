/*
 * Registers the PoliceDetection component and exposes its wantedLevel field by name.
 */
#include "population/PoliceDetection.h"

namespace sb {

void RegisterPoliceDetectionTypes() {
    Registry::Get().Component<PoliceDetection>("PoliceDetection").Field("wantedLevel", &PoliceDetection::wantedLevel);
}

}  // namespace sb
