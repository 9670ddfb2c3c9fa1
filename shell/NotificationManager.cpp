#include "shell/NotificationManager.h"

#include "platform/Tween.h"

namespace sb {

namespace {

// The label's alpha. An Image on the label's own object is its backdrop, which keeps the text
// legible on any background; it fades with the text, at its own authored strength.
struct LabelAlpha {
    Ref<Text> text;
    Ref<Image> backdrop;
    float backdropAlpha = 1;

    float Get() const { return text ? text->color.a : 0; }
    void Set(float a) const {
        if (Text* t = text.Get()) t->color.a = a;
        if (Image* b = backdrop.Get()) b->color.a = a * backdropAlpha;
    }
};

TweenHandle FadeLabel(const LabelAlpha& alpha, float to, float duration) {
    return Tween::Fade(alpha.text->gameObject(), [alpha] { return alpha.Get(); }, [alpha](float a) { alpha.Set(a); }, to, duration)
        .SetEase(Ease::InOutQuad);
}

}  // namespace

void NotificationManager::Awake() {
    I = this;
    PlayerHooks::notifications.Set(this);
    Text* label = textDisplay.Get();
    if (!label) return;
    // The backdrop's authored alpha is its strength at full; it starts as faded as the text.
    if (Image* backdrop = label->GetComponent<Image>()) {
        _backdrop = backdrop;
        _backdropAlpha = backdrop->color.a;
    }
    LabelAlpha{label, _backdrop, _backdropAlpha}.Set(label->color.a);
}

void NotificationManager::OnDestroy() {
    if (I == this) I = nullptr;
    PlayerHooks::notifications.Clear(this);
}

Vector3 NotificationManager::textPosition() const {
    const Text* label = textDisplay.Get();
    return label ? label->transform().position() : Vector3::zero();
}

void NotificationManager::ShowText(std::string text, Vector3 position, float fadeInDuration, float moveXDuration,
                                   float fadeOutDuration, float xAmount) {
    Text* label = textDisplay.Get();
    if (!label) return;
    // A notice still running would fade this one out when its own move ends.
    Tween::Kill(label->gameObject());
    const LabelAlpha alpha{label, _backdrop, _backdropAlpha};

    label->transform().SetPosition(position);
    label->SetText(std::move(text));
    FadeLabel(alpha, 1, fadeInDuration);
    Tween::MoveX(label->transform(), position.x + xAmount, moveXDuration).SetEase(Ease::Linear).OnComplete([alpha, fadeOutDuration] {
        if (!alpha.text) return;
        FadeLabel(alpha, 0, fadeOutDuration).OnComplete([text = alpha.text] {
            if (Text* t = text.Get()) t->SetText("");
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
