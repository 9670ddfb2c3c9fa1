/*
 * Gathers the references that held items work through, lists its child objects as the items, and
 * switches between them. SwitchToItem only records a request; Update then advances the timer,
 * calls ActivateItem partway through and turns the tilt curve into a rotation. ActivateItem can
 * also be called directly and leaves a running switch untouched. Both depend on Start, which fills
 * the item list and the switch duration.
 */
#include "items/ItemManager.h"

#include "items/FirstPersonItemHeadbob.h"
#include "items/UIManager.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "player/AimAssist.h"
#include "player/CameraLook.h"
#include "player/CameraRayCast.h"
#include "player/FieldOfView.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"

namespace sb {

void ItemManager::Awake() {
    I = this;
    TakeReferences();
}

// Each reference is taken where it is missing, so a second call after the rest of the scene has
// woken fills what creation order left empty.
void ItemManager::TakeReferences() {
    // The manager sits below the main camera, whose helpers are found on the way up.
    if (!cameraLook) cameraLook = GetComponentInParent<CameraLook>(true);
    if (!fieldOfView) fieldOfView = GetComponentInParent<FieldOfView>(true);
    if (!aimAssist) aimAssist = GetComponentInParent<AimAssist>(true);
    if (!cameraRayCast) cameraRayCast = GetComponentInParent<CameraRayCast>(true);
    if (!firstPersonItemHeadbob)
        if (Transform* parent = transform().parent()) firstPersonItemHeadbob = parent->gameObject()->GetComponent<FirstPersonItemHeadbob>();
    if (!UIReference)
        if (GameObject* hud = GameObject::FindWithTag("UIManager")) UIReference = hud->GetComponent<UIManager>();
    if (!playerController)
        if (GameObject* player = GameObject::FindWithTag("Player")) playerController = player->GetComponent<PlayerController>();
    // The player's own input manager is preferred, so playerController has to be looked up first;
    // the search below is the fallback.
    if (!inputManager) inputManager = playerController ? playerController->inputManager : Ref<InputManager>();
    if (!inputManager) inputManager = InputManager::Find();
}

void ItemManager::Start() {
    TakeReferences();
    // The list is rebuilt from the children, so their order in the scene fixes which object an
    // FPItemIndex or an item key's index refers to; reordering them changes what is shown.
    items.clear();
    for (Transform* child : transform().children()) items.emplace_back(child->gameObject());
    _lerpTime = itemSwitchAnimation.lastKeyTime();
}

void ItemManager::OnDestroy() {
    // A newer manager may already have taken over I; the comparison keeps the old one's
    // destruction from clearing it.
    if (I == this) I = nullptr;
}

void ItemManager::ActivateItem(int index) {
    const bool inRange = index >= 0 && static_cast<size_t>(index) < items.size();
    // Hidden first, so the item that shows has the last word on what the held items share (the
    // field of view, the aim assist, the weapon panel).
    for (size_t i = 0; i < items.size(); ++i)
        if (GameObject* g = items[i].Get(); g && static_cast<int>(i) != index) g->SetActive(false);
    if (!inRange) return;
    if (GameObject* g = items[static_cast<size_t>(index)].Get()) g->SetActive(true);
    _currentItemIndex = index;
}

void ItemManager::SwitchToItem(int index) {
    if (index == _currentItemIndex) return;
    _switchTimer = 0;
    _switched = false;
    _switchIndex = index;
    switching = true;
}

void ItemManager::Update() {
    if (switching) {
        _switchTimer += Time::DeltaTime();
        // With a 0.6 second curve and a threshold of 0.5, the new item shows in the first frame
        // past 0.3 seconds, and _switched keeps later frames from activating it again. This test
        // stands before the end test so that a single frame of 1 second still shows the item
        // before the switch closes.
        if (_switchTimer > _lerpTime * switchThreshhold && !_switched) {
            ActivateItem(_switchIndex);
            _switched = true;
        }
        if (_switchTimer > _lerpTime) {
            _switchTimer = 0;
            switching = false;
        }
        // On the closing frame the timer is already back at 0, so the curve is read at its start
        // and that value becomes the resting tilt: a factor of 0 leaves the items level, while 0.1
        // would leave them tilted by 4.5 degrees.
        _switchRot = itemSwitchAnimation.Evaluate(_switchTimer) * kSwitchTiltDegrees;
    }
    transform().SetLocalRotation(Quaternion::Euler(_switchRot, 0, 0));
}

void RegisterItemManagerTypes() {
    Registry::Get()
        .Component<ItemManager>("ItemManager")
        .Field("aimAssist", &ItemManager::aimAssist)
        .Field("fieldOfView", &ItemManager::fieldOfView)
        .Field("cameraLook", &ItemManager::cameraLook)
        .Field("cameraRayCast", &ItemManager::cameraRayCast)
        .Field("firstPersonItemHeadbob", &ItemManager::firstPersonItemHeadbob)
        .Field("inputManager", &ItemManager::inputManager)
        .Field("UIReference", &ItemManager::UIReference)
        .Field("secondaryCamera", &ItemManager::secondaryCamera)
        .Field("playerController", &ItemManager::playerController)
        .Field("playerInventory", &ItemManager::playerInventory)
        .Field("audioSource", &ItemManager::audioSource)
        .Field("itemSwitchAnimation", &ItemManager::itemSwitchAnimation)
        .Field("switchThreshhold", &ItemManager::switchThreshhold)
        .Field("_switchRot", &ItemManager::_switchRot)
        .Field("switching", &ItemManager::switching)
        .Field("_switchTimer", &ItemManager::_switchTimer)
        .Field("_lerpTime", &ItemManager::_lerpTime)
        .Field("items", &ItemManager::items)
        .Field("_switchIndex", &ItemManager::_switchIndex)
        .Field("_currentItemIndex", &ItemManager::_currentItemIndex)
        .Field("_switched", &ItemManager::_switched)
        .Operation("ActivateItem", &ItemManager::ActivateItem)
        .Operation("SwitchToItem", &ItemManager::SwitchToItem);
}

}  // namespace sb
