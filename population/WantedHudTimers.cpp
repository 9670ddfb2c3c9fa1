/*
 * Runs two opposing timers that the wanted level reaches through PopulationHooks::wantedHud.
 * Arresting() and Escaping() each advance one timer and put the other back to its start, so an
 * interrupted escape begins again: after 20 s of it, one frame of closeness makes it 25 once more.
 * At its limit a timer reports to the PoliceManager, while Escaped(bool) hides the panels and sets
 * both timers for the next chase.
 */
#include "population/WantedHudTimers.h"

#include "platform/Time.h"
#include "population/PoliceManager.h"

namespace sb {

void WantedHudTimers::Awake() { PopulationHooks::wantedHud.Set(this); }

void WantedHudTimers::OnDestroy() { PopulationHooks::wantedHud.Clear(this); }

void WantedHudTimers::Arresting() {
    ShowPanels(true, false);
    escapeTimer = kEscapeSeconds;
    arrestTimer += Time::DeltaTime();
    // The timer is not reset here: until Escaped(bool) is called, each further Arresting() calls
    // Arrested() again.
    if (arrestTimer >= kArrestSeconds)
        if (PoliceManager* police = PoliceManager::I) police->Arrested();
}

void WantedHudTimers::Escaping() {
    ShowPanels(false, true);
    arrestTimer = 0;
    escapeTimer -= Time::DeltaTime();
    if (escapeTimer <= 0)
        if (PoliceManager* police = PoliceManager::I) police->Escaped();
}

void WantedHudTimers::Escaped(bool /*arrested*/) {
    ShowPanels(false, false);
    starCount = 0;
    // Not back to 0 and 25: a chase that follows starts a second into each.
    arrestTimer = 1;
    // A chase that opens with Escaping() is over after 24 s of distance. One that opens with
    // Arresting() puts this back to 25, and the arrest, counting from 1, takes 24 s.
    escapeTimer = kEscapeSeconds - 1;
}

void WantedHudTimers::ShowPanels(bool isArresting, bool isEscaping) {
    if (GameObject* panel = arrestingPanel.Get()) panel->SetActive(isArresting);
    if (GameObject* panel = escapingPanel.Get()) panel->SetActive(isEscaping);
}

void RegisterWantedHudTimersTypes() {
    Registry::Get()
        .Component<WantedHudTimers>("WantedHudTimers")
        .Field("arrestTimer", &WantedHudTimers::arrestTimer)
        .Field("escapeTimer", &WantedHudTimers::escapeTimer)
        .Field("starCount", &WantedHudTimers::starCount)
        .Field("arrestingPanel", &WantedHudTimers::arrestingPanel)
        .Field("escapingPanel", &WantedHudTimers::escapingPanel);
}

}  // namespace sb
