/*
 * Runs a held weapon's strike as a small state machine. Fire only raises fireMelee, and Update
 * does the rest from the shared fire timer. Between strikes the timer rests at exactly
 * timeBetweenShots, and that full value marks a strike's first frame, when the animation, the
 * sound and the damage happen. Later frames count it down, and the first frame that finds it at 0
 * or below refills it and lowers the flag. Start has to fill the timer before the first press is
 * handled.
 */
#include "items/Melee.h"

#include "items/FirstPersonItemHeadbob.h"
#include "items/ItemManager.h"
#include "items/ItemSettings.h"
#include "items/WeaponPanel.h"
#include "items/WeaponStats.h"
#include "platform/Time.h"
#include "player/IDamageable.h"
#include "player/InputManager.h"
#include "player/InterfaceRef.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void Melee::Start() {
    _overlaps.reserve(32);  // a strike into a crowd: its bones and triggers
    _weaponStats = GetComponent<WeaponStats>();
    if (!_itemManager) _itemManager = GetComponentInParent<ItemManager>(true);
    const ItemSettings* settings = GetComponent<ItemSettings>();
    // The cast gives null when the item is not a weapon, and Update then does nothing.
    _weaponItem = settings ? dynamic_cast<WeaponObject*>(settings->item.Get()) : nullptr;
    animator = GetComponentInChildren<Animator>(true);
    // Starting full lets the first press strike. From 0, that press would only refill the timer
    // and lower the flag.
    if (WeaponStats* stats = _weaponStats.Get(); stats && _weaponItem) stats->currentFireTimer = _weaponItem->timeBetweenShots;
    if (InputManager* input = _itemManager ? _itemManager->inputManager.Get() : nullptr)
        _subscriptions.Add(input, input->onFireInputDown, [this] { Fire(); });
}

void Melee::OnEnable() {
    if (!_itemManager) _itemManager = GetComponentInParent<ItemManager>(true);
    // A gun drawn before showed the ammunition's icon; a melee weapon has none.
    if (FPItemInfoUI* info = WeaponPanel(_itemManager.Get()))
        if (Image* icon = info->ammunitionIcon.Get()) icon->gameObject()->SetActive(false);
}

void Melee::OnDisable() {
    if (const ItemManager* m = _itemManager.Get())
        if (FirstPersonItemHeadbob* bob = m->firstPersonItemHeadbob.Get()) bob->playMovementAnimations = true;
}

void Melee::Fire() {
    // The subscription outlives OnDisable, so presses still arrive while the weapon is put away,
    // and the active check drops them.
    if (fireMelee || !gameObject()->activeInHierarchy()) return;
    fireMelee = true;
}

void Melee::Update() {
    const ItemManager* m = _itemManager.Get();
    WeaponStats* stats = _weaponStats.Get();
    if (!m || !stats || !_weaponItem) return;
    // Every frame while held, not only at the first: the rig's own first frame turns the bob back on,
    // and a switch away and back turned it on too.
    if (FirstPersonItemHeadbob* bob = m->firstPersonItemHeadbob.Get()) bob->playMovementAnimations = false;
    UpdateHud();

    Animator* anim = animator.Get();
    if (!fireMelee) {
        const PlayerController* pc = m->playerController.Get();
        const PlayerState* state = pc ? pc->playerState.Get() : nullptr;
        if (anim) anim->SetInteger("State", state && state->walking ? 1 : 0);
        return;
    }
    const float length = _weaponItem->timeBetweenShots;
    if (stats->currentFireTimer > 0) {
        // Exact equality works because the timer was assigned from this same field, not computed.
        if (stats->currentFireTimer == length) {
            StartStrike();
            TestForTargets();
        }
        stats->currentFireTimer -= Time::DeltaTime();
    } else {
        // With 0.5 s and 0.2 s frames the timer goes 0.3, 0.1, -0.1, and the fourth frame ends the
        // strike here.
        stats->currentFireTimer = length;
        fireMelee = false;
    }
}

void Melee::UpdateHud() {
    FPItemInfoUI* info = WeaponPanel(_itemManager.Get());
    if (!info) return;
    SetSprite(info->itemIcon.Get(), _weaponItem->itemIcon);
    SetLabel(info->ammunitionCount.Get(), std::string_view());
    SetLabel(info->totalAmmunition.Get(), std::string_view());
    SetLabel(info->itemName.Get(), _weaponItem->itemName);
}

void Melee::StartStrike() {
    Animator* anim = animator.Get();
    if (anim) anim->SetInteger("State", 2);
    if (AudioSource* source = _itemManager->audioSource.Get()) source->PlayOneShot(_weaponItem->fireSFX.Get());
    if (anim) anim->Play("Fire", -1, 0);
}

void Melee::TestForTargets() {
    const Transform& t = transform();
    // The sphere starts at the weapon itself and ends 2 m ahead.
    Physics::OverlapSphere(t.position() + t.forward() * kReach, kStrikeRadius, _overlaps);
    for (Collider* c : _overlaps)
        if (IDamageable* target = InterfaceRef<IDamageable>::On(c->gameObject()).Get()) target->Damage(_weaponItem->weaponDamage);
}

}  // namespace sb
