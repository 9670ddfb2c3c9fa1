/*
 * Binds the item components to the names the registry knows them by: fields for their data,
 * operations for methods that can be invoked by name. RegisterItemsTypes is the entry point for
 * the whole group. Its first call registers the player types, then the definitions, the inventory,
 * the curve, the HUD and the item manager through their own functions, and lastly the held-item
 * components through the local helper. Later calls return at once.
 */
#include "items/ItemsTypes.h"

#include "items/AnimationCurve.h"
#include "items/Baseball.h"
#include "items/DanceBomb.h"
#include "items/ExplodeBomb.h"
#include "items/FirstPersonAim.h"
#include "items/FirstPersonItemHeadbob.h"
#include "items/FirstPersonSway.h"
#include "items/Gun.h"
#include "items/InventoryObject.h"
#include "items/Item.h"
#include "items/ItemManager.h"
#include "items/ItemObject.h"
#include "items/ItemSettings.h"
#include "items/ItemSwitchInput.h"
#include "items/Melee.h"
#include "items/ScopeOverlay.h"
#include "items/TrailFaide.h"
#include "items/UIManager.h"
#include "items/WeaponStats.h"
#include "platform/Registry.h"
#include "player/PlayerTypes.h"

namespace sb {

namespace {

// ItemManager is left out because its own file registers it. The strings are separate from the C++
// names, so renaming a member does not rename its key, and changing a key cuts off data written
// with the old one.
void RegisterHeldItemTypes() {
    Registry& r = Registry::Get();
    r.Component<Item>("Item").Field("item", &Item::item);
    // A held object carries its own inventory reference beside the item manager's. ItemSwitchInput
    // decides ownership from the manager's, so both have to name the same asset for ammunition and
    // ownership to agree.
    r.Component<ItemSettings>("ItemSettings").Field("item", &ItemSettings::item).Field("playerInventory", &ItemSettings::playerInventory);
    // The spelling of SubstractFiredAmmo is part of the key; whatever invokes it by name has to
    // match it letter for letter.
    r.Component<WeaponStats>("WeaponStats")
        .Field("itemSettings", &WeaponStats::itemSettings)
        .Field("ammunitionCount", &WeaponStats::ammunitionCount)
        .Field("currentFireTimer", &WeaponStats::currentFireTimer)
        .Field("currentReloadTime", &WeaponStats::currentReloadTime)
        .Field("_ammoSlotIndex", &WeaponStats::_ammoSlotIndex)
        .Field("ammoSlot", &WeaponStats::ammoSlot)
        .Field("weaponItem", &WeaponStats::weaponItem)
        .Operation("RestoreMagazineCount", &WeaponStats::RestoreMagazineCount)
        .Operation("SubstractFiredAmmo", &WeaponStats::SubstractFiredAmmo);
    // Gun's public data is bound except for _bulletImpact, which is copied from the weapon's
    // hitImpact template and so has no key of its own. Run-time state such as reload, TrailCycle
    // and _landTimer is bound just like the references.
    r.Component<Gun>("Gun")
        .Field("gunAnimator", &Gun::gunAnimator)
        .Field("_itemManager", &Gun::_itemManager)
        .Field("_firstPersonAim", &Gun::_firstPersonAim)
        .Field("weaponStats", &Gun::weaponStats)
        .Field("MuzzleFlash", &Gun::MuzzleFlash)
        .Field("reload", &Gun::reload)
        .Field("_weaponItem", &Gun::_weaponItem)
        .Field("trailEnd", &Gun::trailEnd)
        .Field("TrailCycle", &Gun::TrailCycle)
        .Field("lineRenderers", &Gun::lineRenderers)
        .Field("trailsFade", &Gun::trailsFade)
        .Field("_autoFire", &Gun::_autoFire)
        .Field("_landTimer", &Gun::_landTimer)
        .Operation("ReloadWeapon", &Gun::ReloadWeapon);
    r.Component<TrailFaide>("TrailFaide")
        .Field("_color", &TrailFaide::_color)
        .Field("_speed", &TrailFaide::_speed)
        .Operation("SetAlpha", &TrailFaide::SetAlpha);
    r.Component<FirstPersonAim>("FirstPersonAim")
        .Field("aimFieldOfView", &FirstPersonAim::aimFieldOfView)
        .Field("aimTransitionDuration", &FirstPersonAim::aimTransitionDuration)
        .Field("_aimTransitionTimer", &FirstPersonAim::_aimTransitionTimer)
        .Field("isAiming", &FirstPersonAim::isAiming)
        .Field("holdAim", &FirstPersonAim::holdAim)
        .Field("aimSensitivityMultiplier", &FirstPersonAim::aimSensitivityMultiplier)
        .Field("canAim", &FirstPersonAim::canAim)
        .Field("sniper", &FirstPersonAim::sniper)
        .Field("aimPosition", &FirstPersonAim::aimPosition)
        .Field("_initialPosition", &FirstPersonAim::_initialPosition)
        .Field("_targetPosition", &FirstPersonAim::_targetPosition)
        .Operation("SwitchAiming", &FirstPersonAim::SwitchAiming)
        .Operation("ShowFirstPersonItemGFX", &FirstPersonAim::ShowFirstPersonItemGFX);
    r.Component<FirstPersonSway>("FirstPersonSway")
        .Field("swayAmount", &FirstPersonSway::swayAmount)
        .Field("rotationClamp", &FirstPersonSway::rotationClamp)
        .Field("lerpSpeed", &FirstPersonSway::lerpSpeed)
        .Field("aimSwayMultiplier", &FirstPersonSway::aimSwayMultiplier)
        .Field("swayMultiplier", &FirstPersonSway::swayMultiplier)
        .Field("_targetRot", &FirstPersonSway::_targetRot)
        .Field("xSwayMultiplier", &FirstPersonSway::xSwayMultiplier)
        .Field("ySwayMultiplier", &FirstPersonSway::ySwayMultiplier)
        .Field("zSwayMultiplier", &FirstPersonSway::zSwayMultiplier)
        .Operation("AimSway", &FirstPersonSway::AimSway);
    r.Component<FirstPersonItemHeadbob>("FirstPersonItemHeadbob")
        .Field("aiming", &FirstPersonItemHeadbob::aiming)
        .Field("playMovementAnimations", &FirstPersonItemHeadbob::playMovementAnimations)
        .Operation("PlayJumpHeadbob", &FirstPersonItemHeadbob::PlayJumpHeadbob)
        .Operation("PlayLandingHeadbob", &FirstPersonItemHeadbob::PlayLandingHeadbob);
    // A record rather than a component, since itemKeys holds these by value. An entry with
    // itemIndex 4 asks for the item manager's fifth child, and its key does nothing while that
    // item is not owned.
    r.Record<ItemKey>("ItemKey").Field("key", &ItemKey::key).Field("itemIndex", &ItemKey::itemIndex);
    // Step is private and takes a direction, so its two directions are exposed as operations
    // without arguments, the form the HUD's item button uses.
    r.Component<ItemSwitchInput>("ItemSwitchInput")
        .Field("itemKeys", &ItemSwitchInput::itemKeys)
        .Field("itemManager", &ItemSwitchInput::itemManager)
        .Operation("NextItem", &ItemSwitchInput::NextItem)
        .Operation("PreviousItem", &ItemSwitchInput::PreviousItem);
    r.Component<Melee>("Melee")
        .Field("_itemManager", &Melee::_itemManager)
        .Field("_weaponStats", &Melee::_weaponStats)
        .Field("animator", &Melee::animator)
        .Field("fireMelee", &Melee::fireMelee)
        .Field("_weaponItem", &Melee::_weaponItem)
        .Operation("Fire", &Melee::Fire);
    // The field hit and the operation Hit have keys that differ only in case.
    r.Component<Baseball>("Baseball").Field("hit", &Baseball::hit).Operation("Hit", &Baseball::Hit);
    r.Component<DanceBomb>("DanceBomb")
        .Field("bomb", &DanceBomb::bomb)
        .Field("throwForce", &DanceBomb::throwForce)
        .Field("weaponStats", &DanceBomb::weaponStats)
        .Field("danceBombWeaponObject", &DanceBomb::danceBombWeaponObject)
        .Field("ammoCount", &DanceBomb::ammoCount)
        .Operation("Throw", &DanceBomb::Throw);
    r.Component<ExplodeBomb>("ExplodeBomb")
        .Field("particle", &ExplodeBomb::particle)
        .Field("killHeight", &ExplodeBomb::killHeight)
        .Field("explode", &ExplodeBomb::explode);
    r.Component<ScopeOverlay>("ScopeOverlay")
        .Field("overlay", &ScopeOverlay::overlay)
        .Field("delay", &ScopeOverlay::delay)
        .Field("isShown", &ScopeOverlay::isShown);
}

}  // namespace

void RegisterItemsTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a nested call made by one of them would return instead of
    // registering the same names twice.
    done = true;
    RegisterPlayerTypes();
    RegisterItemObjectTypes();
    RegisterInventoryTypes();
    RegisterAnimationCurveTypes();
    RegisterUIManagerTypes();
    RegisterItemManagerTypes();
    RegisterHeldItemTypes();
}

}  // namespace sb
