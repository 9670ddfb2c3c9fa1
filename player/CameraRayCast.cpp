/*
 * Casts a ray through the centre of the view each frame and sorts what it hits into something to
 * interact with, something to damage and a hit box. Update stores these results and switches the
 * prompt to match. The interact press arrives separately, through the hub's event subscribed in
 * Start, and acts on what the latest Update stored.
 */
#include "player/CameraRayCast.h"

#include "platform/UI.h"
#include "player/IInteractInfo.h"
#include "player/InputManager.h"

namespace sb {

void CameraRayCast::Awake() {
    UIReference = InterfaceRef<IInteractPrompt>::On(GameObject::FindWithTag("UIManager"));
}

void CameraRayCast::Start() {
    // The HUD may have been made after the camera.
    if (!UIReference) UIReference = InterfaceRef<IInteractPrompt>::On(GameObject::FindWithTag("UIManager"));
    // The main camera comes first; the one on this object is only a substitute.
    _camera = Camera::main();
    if (!_camera) _camera = GetComponent<Camera>();
    _rayPosition = {0.5f, 0.5f, 0};
    if (GameObject* hub = GameObject::FindWithTag("InputManager"))
        if (InputManager* input = hub->GetComponent<InputManager>())
            _subscriptions.Add(input, input->onInteractInputDown, [this] { InteractInputDown(); });
}

void CameraRayCast::Update() {
    Camera* cam = _camera.Get();
    if (!cam) return;
    IInteractPrompt* prompt = UIReference.Get();

    const Ray ray = cam->ViewportPointToRay(_rayPosition);
    RaycastHit found;
    // The mask lists layers to skip, so it is inverted into the layers to hit.
    if (Physics::Raycast(ray, found, rayRange, ~raycastIgnoredLayers.value)) {
        hit = found;
        GameObject* object = found.collider ? found.collider->gameObject() : nullptr;
        const float distance = Vector3::Distance(found.point, cam->transform().position());
        // Interaction needs a hit strictly nearer than interactDistance, while damageable and
        // hitBox below count over the whole rayRange.
        interactbale = distance < interactDistance ? InterfaceRef<IInteractable>::On(object) : InterfaceRef<IInteractable>{};
        if (Text* caption = prompt ? prompt->InteractPromptText() : nullptr) {
            const auto info = interactbale ? InterfaceRef<IInteractInfo>::On(object) : InterfaceRef<IInteractInfo>{};
            // Assigning into the caption's own buffer: no allocation while the text stays the same.
            if (info) caption->text.assign(info->InteractInfo());
            else caption->text.clear();
        }
        damageable = InterfaceRef<IDamageable>::On(object);
        hitBox = InterfaceRef<IHitBox>::On(object);
        myEnemy = static_cast<bool>(hitBox);
    }

    damageableDetected = static_cast<bool>(damageable);
    interactableDetected = static_cast<bool>(interactbale);

    GameObject* button = prompt ? prompt->InteractPromptObject() : nullptr;
    // The flag limits SetActive to the frames where the state changes.
    if (interactableDetected && !_interactButtonEnabled) {
        if (button) button->SetActive(true);
        _interactButtonEnabled = true;
    } else if (!interactableDetected && _interactButtonEnabled) {
        if (button) button->SetActive(false);
        _interactButtonEnabled = false;
    }
}

void CameraRayCast::InteractInputDown() {
    if (!interactableDetected) return;
    // Looked up again because the target may have been destroyed since Update set the flag.
    if (IInteractable* target = interactbale.Get()) target->Interact();
}

}  // namespace sb
