/*
 * Times an unbroken sniper aim and calls SetShown only when the outcome changes, so the picture
 * and the model are not switched again every frame.
 */
#include "items/ScopeOverlay.h"

#include "items/FirstPersonAim.h"
#include "platform/Time.h"

namespace sb {

void ScopeOverlay::Awake() { _aim = GetComponent<FirstPersonAim>(); }

void ScopeOverlay::Update() {
    const FirstPersonAim* aim = _aim.Get();
    // A single frame without a sniper aim restarts the count, so short aims don't add up.
    if (aim && aim->isAiming && aim->sniper) _aimedFor += Time::DeltaTime();
    else _aimedFor = 0;
    const bool show = aim && aim->isAiming && aim->sniper && _aimedFor >= delay;
    if (show != isShown) SetShown(show);
}

// Switching away mid-aim takes the scope down with the rifle.
void ScopeOverlay::OnDisable() {
    _aimedFor = 0;
    if (isShown) SetShown(false);
}

void ScopeOverlay::SetShown(bool shown) {
    isShown = shown;
    if (GameObject* picture = overlay.Get()) picture->SetActive(shown);
    if (FirstPersonAim* aim = _aim.Get()) aim->ShowFirstPersonItemGFX(shown);
}

}  // namespace sb
