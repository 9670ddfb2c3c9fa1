// The dance bomb in the hand (held item 2). A fire press plays the model's "Throw" trigger while
// bombs are left; the throw clip's "Throw" event, as the bomb leaves the hand, calls Throw(), which
// launches a copy of `bomb` with an impulse of throwForce along the hand's forward and half its up,
// and takes one bomb from the inventory. Bombs are counted in the inventory's dance-bomb slot;
// ammoCount mirrors it.
//
// The hand model: the held object's first child has the woman's hand (child 0) and the man's
// (child 1). The selected character's hand shows exactly while bombs are left, and the other is
// always hidden; bombs added by the shop or a reward show it again within a frame. While held, the
// weapon panel shows the dance bomb and the bombs left (a gun drawn before would otherwise stay on it).
#pragma once

#include "items/InventoryObject.h"
#include "items/ItemObject.h"
#include "platform/Animation.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class ItemManager;

class DanceBomb : public Component {
public:
    Ref<GameObject> bomb;  // the thrown bomb's template (ExplodeBomb, a rigid body, a sphere trigger)
    float throwForce = 10;
    Ref<InventoryObject> weaponStats;  // the player's inventory, under the name the scenes know
    Ref<WeaponObject> danceBombWeaponObject;
    int ammoCount = 3;  // bombs left, from the inventory

    // Throws one bomb; nothing without bombs.
    void Throw();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    // The bombs in the inventory: the amount of the last slot holding the dance bomb, 0 without one.
    int BombsInInventory() const;
    GameObject* Hand(bool woman) const;
    bool IsWomanSelected() const;
    // Shows or hides the selected character's hand; the other one is always hidden.
    void ShowHand(bool shown);
    void HandUpkeep();
    void UpdateHud();
    // The fire press: the throw clip, while bombs are left.
    void OnFirePressed();

    Ref<ItemManager> _itemManager;
    Ref<Animator> _animator;
    Subscriptions _subscriptions;
};

}  // namespace sb
