/*
 * Holds a prop intact until Break, then swaps it for loose pieces. Awake compares the piece lists
 * first, and its verdict in _isSound gates Break; Start then sets up the intact state through
 * SetThis. Break reverses that state piece by piece, hands the pieces to their BreakablePiece
 * timers and leaves CloseObject to hide the root, while isBreaked stops a second run.
 */
#include "vehicles/Breakable.h"

#include <string>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "vehicles/BreakablePiece.h"

namespace sb {

namespace {

void Enable(Component* c, bool enabled) {
    if (c) c->SetEnabled(enabled);
}

}  // namespace

void Breakable::Awake() {
    if (Rigidbodies.size() == colliders.size()) return;
    // Piece i is Rigidbodies[i] with colliders[i]; lists of two lengths name no pieces for sure.
    Log::Error("Breakable \"" + ObjectPath(*gameObject()) + "\": " + std::to_string(Rigidbodies.size()) +
               " rigid bodies but " + std::to_string(colliders.size()) +
               " colliders; every piece needs one of each, in the same order. The prop will not break.");
    _isSound = false;
}

void Breakable::Start() { SetThis(myType); }

void Breakable::SetThis(BreakableType /*type*/) {
    Enable(mainCol.Get(), true);
    // Start still comes here when the lists differ in length, so the loop ends with the shorter
    // one.
    for (size_t i = 0; i < Rigidbodies.size() && i < colliders.size(); ++i) {
        // Kinematic and without a collider, a waiting piece neither falls nor touches anything
        // before the break.
        if (Rigidbody* body = Rigidbodies[i].Get()) body->isKinematic = true;
        Enable(colliders[i].Get(), false);
    }
}

void Breakable::Break(BreakableType /*type*/) {
    if (isBreaked || !_isSound) return;
    Enable(mainCol.Get(), false);
    // One bound is enough here: _isSound has already ruled out lists of unequal length.
    for (size_t i = 0; i < Rigidbodies.size(); ++i) {
        Collider* piece = colliders[i].Get();
        if (piece) {
            piece->gameObject()->SetActive(true);
            piece->transform().SetParent(nullptr);
            // Enabling this script is what starts the piece's countdown.
            Enable(piece->GetComponent<BreakablePiece>(), true);
        }
        if (Rigidbody* body = Rigidbodies[i].Get()) body->isKinematic = false;
        Enable(piece, true);
    }
    if (myType == BreakableType::Fence) {
        StartRoutine(CloseObject(kFenceCloseSeconds));
        if (GameObject* combined = fenceCombine.Get()) combined->SetActive(false);
    } else {
        StartRoutine(CloseObject(0));
    }
    isBreaked = true;
}

Routine Breakable::CloseObject(float time) {
    co_await WaitForSeconds(time);
    gameObject()->SetActive(false);
}

void RegisterBreakableTypes() {
    Registry::Get()
        .Component<Breakable>("Breakable")
        .Field("mainCol", &Breakable::mainCol)
        .Field("Rigidbodies", &Breakable::Rigidbodies)
        .Field("colliders", &Breakable::colliders)
        .Field("myType", &Breakable::myType)
        .Field("isBreaked", &Breakable::isBreaked)
        .Field("fenceCombine", &Breakable::fenceCombine)
        .Operation("SetThis", &Breakable::SetThis)
        .Operation("Break", &Breakable::Break);
}

}  // namespace sb
