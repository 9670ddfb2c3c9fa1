/*
 * Counts an enabled piece's time down and hides it on the update after the count falls below zero.
 */
#include "vehicles/BreakablePiece.h"

#include "platform/Time.h"

namespace sb {

void BreakablePiece::Update() {
    if (time < 0) {
        gameObject()->SetActive(false);
        return;
    }
    time -= Time::DeltaTime();
}

void RegisterBreakablePieceTypes() {
    Registry::Get().Component<BreakablePiece>("BreakablePiece").Field("time", &BreakablePiece::time);
}

}  // namespace sb
