#include "shell/NotificationManager.h"

namespace sb {

float NotificationManager::LabelAlpha() const {
    const Text* t = textDisplay.Get();
    return t ? t->color.a : 0;
}

void NotificationManager::SetLabelAlpha(float a) {
    if (Text* t = textDisplay.Get()) t->color.a = a;
    // With a backdrop authored at 0.6, a text alpha of 0.5 gives it 0.3.
    if (Image* b = _backdrop.Get()) b->color.a = a * _backdropAlpha;
}

// Uses textDisplay without a check, so callers make sure the label exists first.
TweenHandle NotificationManager::FadeLabel(float to, float duration) {
    return Tween::Fade(textDisplay->gameObject(), [this] { return LabelAlpha(); }, [this](float a) { SetLabelAlpha(a); }, to, duration)
        .SetEase(Ease::InOutQuad);
}

void NotificationManager::Awake() {
    I = this;
    PlayerHooks::notifications.Set(this);
    Text* label = textDisplay.Get();
    if (!label) return;
    label->text.reserve(kTextRoom);
    // The backdrop's authored alpha is its strength at full; it starts as faded as the text.
    if (Image* backdrop = label->GetComponent<Image>()) {
        _backdrop = backdrop;
        _backdropAlpha = backdrop->color.a;
    }
    SetLabelAlpha(label->color.a);
}

void NotificationManager::OnDestroy() {
    if (Text* label = textDisplay.Get()) Tween::Kill(label->gameObject());
    // A newer manager may already have taken I, so only the one still held there clears it.
    if (I == this) I = nullptr;
    PlayerHooks::notifications.Clear(this);
}

Vector3 NotificationManager::textPosition() const {
    const Text* label = textDisplay.Get();
    return label ? label->transform().position() : Vector3::zero();
}

void NotificationManager::ShowText(std::string_view text, Vector3 position, float fadeInDuration, float moveXDuration,
                                   float fadeOutDuration, float xAmount) {
    Text* label = textDisplay.Get();
    if (!label) return;
    // A notice still running would fade this one out when its own move ends.
    Tween::Kill(label->gameObject());

    label->transform().SetPosition(position);
    label->text.assign(text);
    FadeLabel(1, fadeInDuration);
    // The fade-out waits for the move and not for the fade-in, so moveXDuration has to be at least
    // fadeInDuration for the text to reach full strength first.
    Tween::MoveX(label->transform(), position.x + xAmount, moveXDuration).SetEase(Ease::Linear).OnComplete([this, fadeOutDuration] {
        if (!textDisplay) return;
        FadeLabel(0, fadeOutDuration).OnComplete([this] {
            if (Text* t = textDisplay.Get()) t->text.clear();
        });
    });
}

void RegisterNotificationManagerTypes() {
    Registry::Get()
        .Component<NotificationManager>("NotificationManager")
        .Field("textDisplay", &NotificationManager::textDisplay)
        .Field("anim", &NotificationManager::anim);
}

}  // namespace sb
