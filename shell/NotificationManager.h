// A short notice that fades in on the HUD, slides sideways and fades out again ("House", "City Police
// Station"). Scene singleton: the last one made wins.
#pragma once

#include <string>
#include <string_view>

#include "platform/Animation.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "player/PlayerHooks.h"

namespace sb {

class NotificationManager : public Component, public INotifications {
public:
    static inline NotificationManager* I = nullptr;

    Ref<Text> textDisplay;  // the label
    Ref<Animator> anim;     // the label's panel; ShowText does not play it

    // Puts the label at `position` (its world position: for a label under unmoved parents, its offset
    // in canvas units from where its RectTransform places it) with `text`, fades it in over
    // fadeInDuration while it moves xAmount to the right over moveXDuration, then fades it out over
    // fadeOutDuration and clears the text. The label stays where it ended, so a caller that passes the
    // label's current position starts from there. A notice still running is cut short. The text is
    // copied into the label's own, which keeps its room, so a notice allocates nothing once warm.
    void ShowText(std::string_view text, Vector3 position, float fadeInDuration, float moveXDuration, float fadeOutDuration,
                  float xAmount) override;
    // Room the label's text has from the start: more than any notice's.
    static constexpr size_t kTextRoom = 64;
    // The label's world position now (the respawn's notices start from there).
    Vector3 textPosition() const override;

    void Awake() override;
    void OnDestroy() override;

private:
    // The label's alpha, with the backdrop's: an Image on the label's own object keeps the text
    // legible on any background and fades with it, at its own authored strength.
    float LabelAlpha() const;
    void SetLabelAlpha(float a);
    // The fades' and the move's callbacks hold only this manager, which std::function keeps in place:
    // a notice allocates nothing. The manager ends the label's tweens when it goes.
    TweenHandle FadeLabel(float to, float duration);

    Ref<Image> _backdrop;
    float _backdropAlpha = 1;
};

void RegisterNotificationManagerTypes();

}  // namespace sb
