// Item definitions: every kind of thing the player can hold or carry. Each is a data asset, one file
// under assets/items/, loaded once per run and shared by reference; items are the same item when they
// are the same asset. A few callers go by the asset's name instead ("AK17", "RifleAmmo", ...), which is
// the file's name without ".json".
//
// Each subclass fixes its kind when it loads (an ammunition file is ammunition whatever its "type"
// says), so a file cannot claim to be something else.
#pragma once

#include <string>

#include "platform/Audio.h"
#include "platform/Presentation.h"
#include "platform/Registry.h"

namespace sb {

enum class ItemType { equipement, consumable, ammunition, basic };
enum class EquipementType { weapon, armor, basic };
enum class WeaponType { fireArm, melee, throwable };
enum class AmmunitionType { sniperAmmunition, lightAmmunition, heavyAmmunition, shotgunAmmunition };

}  // namespace sb

SB_ENUM_NAMES(sb::ItemType, "equipement", "consumable", "ammunition", "basic")
SB_ENUM_NAMES(sb::EquipementType, "weapon", "armor", "basic")
SB_ENUM_NAMES(sb::WeaponType, "fireArm", "melee", "throwable")
SB_ENUM_NAMES(sb::AmmunitionType, "sniperAmmunition", "lightAmmunition", "heavyAmmunition", "shotgunAmmunition")

namespace sb {

class ItemObject : public DataAsset {
public:
    // The asset's own name: its file name without the extension. Set when it loads.
    std::string name;

    std::string itemName;  // shown on the weapon HUD
    std::string itemIcon;  // a sprite: a built-in name or an image path under assets/
    ItemType type = ItemType::basic;
    bool stackable = false;          // adding it again adds to its amount
    bool isFirstPersonItem = false;  // it has a held object below the item manager
    int FPItemIndex = 0;             // that held object's index; meaningful with isFirstPersonItem

    void OnAfterLoad(LoadContext& ctx) override;
};

class DefaultObject : public ItemObject {
public:
    void OnAfterLoad(LoadContext& ctx) override;
};

class ConsumableObject : public ItemObject {
public:
    int restoreHealthValue = 0;

    void OnAfterLoad(LoadContext& ctx) override;
};

class AmmunitionObject : public ItemObject {
public:
    AmmunitionType ammunitionType = AmmunitionType::lightAmmunition;

    void OnAfterLoad(LoadContext& ctx) override;
};

class EquipementObject : public ItemObject {
public:
    EquipementType equipementType = EquipementType::basic;
};

class WeaponObject : public EquipementObject {
public:
    WeaponType weaponType = WeaponType::fireArm;
    bool holdAds = false;        // aiming lasts only while the aim input is held
    bool sniper = false;         // a scoped rifle
    bool automaticFire = false;  // fires by itself while the crosshair rests on a damageable target
    float aimAssistStrength = 0;
    int weaponDamage = 1;
    int maxMagazineSize = 1;
    float timeBetweenShots = 0.1f;  // seconds; a melee weapon's strike length
    float reloadDuration = 1;       // seconds
    // The ammunition this weapon uses; its reserve is the inventory slot holding this very asset.
    Ref<AmmunitionObject> ammunitionType;
    Ref<ParticleSystem> hitImpact;  // a template, copied once per gun
    Ref<LineRenderer> trail;        // a template, copied into each gun's trail pool
    Ref<AudioClip> fireSFX, reloadSFX, aimSFX, cancelAimSFX;
    // A firearm's spent case landing, played with each shot; the clip's own silence at its start is
    // the time the case takes to come out and fall.
    Ref<AudioClip> shellSFX;

    void OnAfterLoad(LoadContext& ctx) override;
};

void RegisterItemObjectTypes();

}  // namespace sb
