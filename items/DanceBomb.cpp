/*
 * Keeps the bomb in the hand in step with the inventory and splits a throw in two: the fire press
 * only starts the animation, and Throw, called later, launches the copy and takes the bomb away.
 * The inventory slot holds the true count, and ammoCount is refreshed from it each frame and again
 * on a throw. Update settles the hand before the panel, so the label shows the count just read.
 */
#include "items/DanceBomb.h"

#include "items/ItemManager.h"
#include "items/WeaponPanel.h"
#include "platform/Physics.h"
#include "player/InputManager.h"
#include "player/PlayerHooks.h"

namespace sb {

void DanceBomb::Awake() {
    _itemManager = GetComponentInParent<ItemManager>(true);
    _animator = GetComponent<Animator>();
}

void DanceBomb::Start() {
    // Awake may have found no manager above this object, so Start and OnEnable look again before
    // they use it.
    if (!_itemManager) _itemManager = GetComponentInParent<ItemManager>(true);
    if (InputManager* input = _itemManager ? _itemManager->inputManager.Get() : nullptr)
        _subscriptions.Add(input, input->onFireInputDown, [this] { OnFirePressed(); });
}

void DanceBomb::OnEnable() {
    if (!_itemManager) _itemManager = GetComponentInParent<ItemManager>(true);
    // Gun::OnEnable switches this icon on again when a firearm is drawn.
    if (FPItemInfoUI* info = WeaponPanel(_itemManager.Get()))
        if (Image* icon = info->ammunitionIcon.Get()) icon->gameObject()->SetActive(false);
    HandUpkeep();
}

void DanceBomb::Update() {
    HandUpkeep();
    UpdateHud();
}

void DanceBomb::UpdateHud() {
    FPItemInfoUI* info = WeaponPanel(_itemManager.Get());
    const WeaponObject* item = danceBombWeaponObject.Get();
    if (!info || !item) return;
    SetSprite(info->itemIcon.Get(), item->itemIcon);
    SetLabel(info->ammunitionCount.Get(), ammoCount);
    SetLabel(info->totalAmmunition.Get(), std::string_view());
    SetLabel(info->itemName.Get(), item->itemName);
}

int DanceBomb::BombsInInventory() const {
    const InventoryObject* inventory = weaponStats.Get();
    int bombs = 0;
    if (inventory && danceBombWeaponObject)
        for (const auto& slot : inventory->container)
            if (slot->item.Get() == danceBombWeaponObject.Get()) bombs = slot->amount;
    return bombs;
}

// Null when the model or that hand is missing, which ShowHand skips. With a single child under the
// model, the woman's index 0 passes (1 > 0) and the man's index 1 does not.
GameObject* DanceBomb::Hand(bool woman) const {
    if (transform().childCount() < 1) return nullptr;
    const Transform* model = transform().GetChild(0);
    const int index = woman ? 0 : 1;
    return model->childCount() > index ? model->GetChild(index)->gameObject() : nullptr;
}

bool DanceBomb::IsWomanSelected() const {
    const ICharacterSelection* selection = PlayerHooks::gameManager.Get();
    // Without a game manager the man's hand is used.
    return selection && selection->isSelectedCharacterWoman();
}

void DanceBomb::ShowHand(bool shown) {
    const bool woman = IsWomanSelected();
    if (GameObject* hand = Hand(woman)) hand->SetActive(shown);
    if (GameObject* other = Hand(!woman)) other->SetActive(false);
}

// The mirror follows the inventory both ways: a count of none hides the hand (an empty hand never
// throws), and bombs from the shop or a reward show it.
void DanceBomb::HandUpkeep() {
    ammoCount = BombsInInventory();
    ShowHand(ammoCount > 0);
}

void DanceBomb::OnFirePressed() {
    // The active check drops presses that arrive while the bomb is not in the hand.
    if (!gameObject()->activeInHierarchy() || BombsInInventory() <= 0) return;
    if (Animator* animator = _animator.Get()) animator->SetTrigger("Throw");
}

void DanceBomb::Throw() {
    // The inventory is the count, not a mirror that may be a frame old or still at its default.
    ammoCount = BombsInInventory();
    if (ammoCount <= 0) return;
    ShowHand(true);
    if (const GameObject* original = bomb.Get()) {
        const Transform& t = transform();
        GameObject* copy = Instantiate(*original, t.position(), t.rotation());
        // The up part is half the forward one, so the bomb leaves about 27 degrees above the
        // hand's forward: a throwForce of 10 gives 10 forward and 5 up, an impulse of about 11.2.
        if (Rigidbody* body = copy->GetComponent<Rigidbody>()) body->AddForce((t.forward() + t.up() * 0.5f) * throwForce, ForceMode::Impulse);
    }
    if (InventoryObject* inventory = weaponStats.Get())
        for (const auto& slot : inventory->container)
            if (slot->item.Get() == danceBombWeaponObject.Get()) {
                slot->AddAmount(-1);
                ammoCount = slot->amount;
            }
    // Hides the hand with the last bomb at once instead of at the next Update.
    if (ammoCount <= 0) ShowHand(false);
}

}  // namespace sb
