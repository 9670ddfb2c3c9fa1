/*
 * Steps a probe forward until a spot stays clear, with cleanPos as the link between the routine
 * and the trigger callback. The routine zeroes it and waits; an overlap that counts writes the
 * probe's local position into it, so a value still zero means free.
 */
#include "vehicles/CarSpawnCol.h"

#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/Physics.h"

namespace sb {

namespace {

// What the probe may overlap and still call the spot free: the ground and bridges it stands on,
// and the player's own camera.
bool IsIgnored(std::string_view name) {
    return name.find("Terrain") != std::string_view::npos || name == "Player Camera" ||
           name.find("Plane") != std::string_view::npos || name.find("bridge") != std::string_view::npos;
}

}  // namespace

// Both steps are reset here, so values set on the fields beforehand do not last. Stopping the
// earlier search keeps two routines from moving the same probe.
void CarSpawnCol::GetCleanPosition() {
    transform().SetLocalPosition(kStartPosition);
    directionz = 2;
    directionx = 0;
    StopRoutine(_search);
    _search = StartRoutine(Search());
}

Routine CarSpawnCol::Search() {
    for (searchSteps = 1;; ++searchSteps) {
        cleanPos = Vector3::zero();
        co_await WaitForSeconds(kCheckSeconds);
        if (cleanPos == Vector3::zero()) break;
        // With 2 m steps and no level end met, check 3 is made at 6 m and the last at 80 m.
        if (searchSteps >= kMaxSteps) {
            Log::Warning("CarSpawnCol: no free spot for a car within " + std::to_string(kMaxSteps) + " steps ahead");
            gameObject()->SetActive(false);
            co_return;
        }
        transform().SetLocalPosition(transform().localPosition() + Vector3{directionx, 0, directionz});
        // Overlaps reported during this frame are dropped when the loop zeroes cleanPos again.
        co_await NextFrame();
    }
    if (auto* store = dynamic_cast<ICarSpawnStore*>(giftStoreManager.Get()))
        store->GetSpawnPosStart(transform().position(), transform().rotation());
    gameObject()->SetActive(false);
}

void CarSpawnCol::OnTriggerStay(Collider& other) {
    const std::string_view name = other.gameObject()->name;
    if (IsIgnored(name)) return;
    // Moved before cleanPos is recorded, so the routine adds its step to 3 m and checks next at 5
    // m. The count of checks runs on, which ends a search that keeps meeting the boundary.
    if (name.find("LvelEnd") != std::string_view::npos) transform().SetLocalPosition(kLevelEndPosition);
    cleanPos = transform().localPosition();
}

void RegisterCarSpawnColTypes() {
    Registry::Get()
        .Component<CarSpawnCol>("CarSpawnCol")
        .Field("giftStoreManager", &CarSpawnCol::giftStoreManager)
        .Field("directionz", &CarSpawnCol::directionz)
        .Field("directionx", &CarSpawnCol::directionx)
        .Field("cleanPos", &CarSpawnCol::cleanPos)
        .Field("searchSteps", &CarSpawnCol::searchSteps)
        .Operation("GetCleanPosition", &CarSpawnCol::GetCleanPosition);
}

}  // namespace sb
