/*
 * Finishes item assets after their fields have been read, and registers their types. Each subclass
 * step first runs the common one, which sets the name and checks the held index, and then
 * overwrites its kind fields, so the value from the file loses. Weapons add checks on the magazine
 * size, the two durations and the ammunition reference.
 */
#include "items/ItemObject.h"

#include <filesystem>

namespace sb {

void ItemObject::OnAfterLoad(LoadContext& ctx) {
    // The name comes from the path: items/AK17.json yields AK17. Renaming the file therefore
    // changes what callers that compare names see.
    name = std::filesystem::path(assetPath).stem().string();
    if (isFirstPersonItem && FPItemIndex < 0) {
        ctx.field = "FPItemIndex";
        ctx.Error("a first-person item needs the index of its held object, 0 or more (found " + std::to_string(FPItemIndex) + ")");
    }
}

void DefaultObject::OnAfterLoad(LoadContext& ctx) {
    ItemObject::OnAfterLoad(ctx);
    type = ItemType::basic;
}

void ConsumableObject::OnAfterLoad(LoadContext& ctx) {
    ItemObject::OnAfterLoad(ctx);
    type = ItemType::consumable;
}

void AmmunitionObject::OnAfterLoad(LoadContext& ctx) {
    ItemObject::OnAfterLoad(ctx);
    type = ItemType::ammunition;
}

void WeaponObject::OnAfterLoad(LoadContext& ctx) {
    // EquipementObject defines no load step of its own, so calling the common one directly skips
    // nothing.
    ItemObject::OnAfterLoad(ctx);
    type = ItemType::equipement;
    equipementType = EquipementType::weapon;
    auto fail = [&](const char* field, const std::string& message) {
        ctx.field = field;
        ctx.Error(message);
    };
    if (maxMagazineSize < 0) fail("maxMagazineSize", "a magazine holds 0 bullets or more (found " + std::to_string(maxMagazineSize) + ")");
    // Written as a negated comparison so that NaN is reported too: every ordered comparison with
    // NaN is false, so a plain test for less than 0 would let it pass. Exactly 0 is accepted.
    if (!(timeBetweenShots >= 0)) fail("timeBetweenShots", "seconds between shots are 0 or more");
    if (!(reloadDuration >= 0)) fail("reloadDuration", "a reload lasts 0 seconds or more");
    // Melee and throwable weapons may leave the ammunition out.
    if (weaponType == WeaponType::fireArm && !ammunitionType)
        fail("ammunitionType", "a firearm needs its ammunition (an AmmunitionObject asset such as \"items/RifleAmmo.json\")");
}

void RegisterItemObjectTypes() {
    Registry& r = Registry::Get();
    r.Asset<ItemObject>("ItemObject")
        .Field("itemName", &ItemObject::itemName)
        .Field("itemIcon", &ItemObject::itemIcon)
        .Field("type", &ItemObject::type)
        .Field("stackable", &ItemObject::stackable)
        .Field("isFirstPersonItem", &ItemObject::isFirstPersonItem)
        .Field("FPItemIndex", &ItemObject::FPItemIndex);
    r.Asset<DefaultObject>("DefaultObject").Base<ItemObject>();
    r.Asset<ConsumableObject>("ConsumableObject").Base<ItemObject>().Field("restoreHealthValue", &ConsumableObject::restoreHealthValue);
    r.Asset<AmmunitionObject>("AmmunitionObject").Base<ItemObject>().Field("ammunitionType", &AmmunitionObject::ammunitionType);
    // An asset of this type keeps the type and equipementType its file gives, because nothing
    // overwrites them after loading.
    r.Asset<EquipementObject>("EquipementObject").Base<ItemObject>().Field("equipementType", &EquipementObject::equipementType);
    // The ammunitionType key means two things: an enum name in an ammunition file, but a reference
    // to an ammunition asset in a weapon file.
    r.Asset<WeaponObject>("WeaponObject")
        .Base<EquipementObject>()
        .Field("weaponType", &WeaponObject::weaponType)
        .Field("holdAds", &WeaponObject::holdAds)
        .Field("sniper", &WeaponObject::sniper)
        .Field("automaticFire", &WeaponObject::automaticFire)
        .Field("aimAssistStrength", &WeaponObject::aimAssistStrength)
        .Field("weaponDamage", &WeaponObject::weaponDamage)
        .Field("maxMagazineSize", &WeaponObject::maxMagazineSize)
        .Field("timeBetweenShots", &WeaponObject::timeBetweenShots)
        .Field("reloadDuration", &WeaponObject::reloadDuration)
        .Field("ammunitionType", &WeaponObject::ammunitionType)
        .Field("hitImpact", &WeaponObject::hitImpact)
        .Field("trail", &WeaponObject::trail)
        .Field("fireSFX", &WeaponObject::fireSFX)
        .Field("reloadSFX", &WeaponObject::reloadSFX)
        .Field("aimSFX", &WeaponObject::aimSFX)
        .Field("cancelAimSFX", &WeaponObject::cancelAimSFX)
        .Field("shellSFX", &WeaponObject::shellSFX);
}

}  // namespace sb
