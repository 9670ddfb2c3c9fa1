// The wanted level's timers until the HUD (UiManagerVelk) takes them over: the arrest timer counts
// up while an officer is close and arrests the player at 25 s; the escape timer counts down from 25
// while the officers are far and lets the player get away at 0. Either end sets them back to 1 and
// 24. It shows and hides the arrest and escape panels when it is given them, and keeps the star
// count the HUD would show.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "population/PopulationHooks.h"

namespace sb {

class WantedHudTimers : public Component, public IWantedHud {
public:
    static constexpr float kArrestSeconds = 25;
    static constexpr float kEscapeSeconds = 25;

    float arrestTimer = 0;              // seconds of closeness so far
    float escapeTimer = kEscapeSeconds; // seconds of distance still to go
    int starCount = 0;                  // the stars the HUD would show
    Ref<GameObject> arrestingPanel;     // optional
    Ref<GameObject> escapingPanel;      // optional

    void UpdateStarImages(int stars) override { starCount = stars; }
    void Arresting() override;
    void Escaping() override;
    void Escaped(bool arrested) override;
    GameObject* arresting() override { return arrestingPanel.Get(); }
    GameObject* escaping() override { return escapingPanel.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void ShowPanels(bool isArresting, bool isEscaping);
};

void RegisterWantedHudTimersTypes();

}  // namespace sb
