// The inventory model: adding items and amounts, the kinds fixed at load, the names callers rely on,
// and files that are wrong.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "items/InventoryObject.h"
#include "items/ItemObject.h"
#include "items/ItemsTypes.h"
#include "platform/Assets.h"

using namespace sb;

namespace {

TEST(Inventory, AddItemChangesOnlyTheFirstSlotOfAStackableItemOrAppends) {
    ItemObject ammo, rifle, bandage;
    // The rifle keeps its default for stackable, and the third row relies on that default being
    // false.
    ammo.stackable = bandage.stackable = true;
    struct Row {
        const char* what;
        ItemObject* item;
        int amount;
        std::vector<int> amounts;  // afterwards, slot by slot
    };
    const Row rows[] = {
        {"a stackable item present adds to its first slot only", &ammo, 25, {1, 125, 40}},
        {"a negative amount lowers it, below zero too", &ammo, -130, {1, -30, 40}},
        {"a non-stackable item present changes nothing", &rifle, 5, {1, 100, 40}},
        {"an absent item gets a slot at the end, even with 0", &bandage, 0, {1, 100, 40, 0}},
    };
    for (const Row& r : rows) {
        InventoryObject inv;
        // Two slots hold the same ammo, and the rifle comes first, so the result shows both that
        // the slot is found by its item and that the search stops at the first match: 100 + 25
        // gives 125 while the 40 stays. The list is rebuilt for each row, so no row sees another's
        // change.
        inv.container = {std::make_shared<InventorySlot>(&rifle, 1), std::make_shared<InventorySlot>(&ammo, 100),
                         std::make_shared<InventorySlot>(&ammo, 40)};
        inv.AddItem(r.item, r.amount);
        std::vector<int> amounts;
        for (auto& s : inv.container) amounts.push_back(s->amount);
        EXPECT_EQ(amounts, r.amounts) << r.what;
        // The amounts alone don't say which item an appended slot holds; only the bandage row may
        // change the last one.
        EXPECT_EQ(inv.container.back()->item.Get(), r.item == &bandage ? &bandage : &ammo) << r.what;
    }
}

TEST(Inventory, AmountsHoldAtTheIntegerLimitsInsteadOfWrapping) {
    // AddAmount is tested here without an item. The sum would be 2148482999, which is 999352 past
    // the top of a 32-bit int, so it has to stop at the limit.
    InventorySlot slot(nullptr, 2147483000);
    slot.AddAmount(999999);
    EXPECT_EQ(slot.amount, 2147483647);
    // From the upper limit the first call gives 0, the second -2147483647, one above the lowest
    // int, and only the third would go past it.
    slot.AddAmount(-2147483647);
    slot.AddAmount(-2147483647);
    slot.AddAmount(-2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
    // apply to a wider type.
    EXPECT_EQ(slot.amount, -2147483647 - 1);
}

// Files in a folder of the test's own.
class ItemFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test of the fixture, so registering again in the same process must be
        // harmless.
        RegisterItemsTypes();
        // The test's name in the path keeps the tests of this fixture out of each other's files.
        root = std::filesystem::temp_directory_path() / ("sb-items-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Opening an ofstream does not create folders, so Write needs "items" to be there already.
        std::filesystem::create_directories(root / "items");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // load reads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }
    // Every problem of loading one asset, joined.
    std::string Problems(const std::string& path) {
        // A new database for each call, so nothing kept from an earlier load can change the
        // problems reported. A load without problems gives an empty string.
        AssetDatabase db(root.string());
        std::vector<LoadIssue> issues;
        db.LoadData(path, issues);
        std::string all;
        for (auto& i : issues) all += i.ToString() + "\n";
        return all;
    }
    std::filesystem::path root;
};

TEST_F(ItemFiles, EachKindIsFixedAtLoadAndAnAssetIsNamedByItsFile) {
    Write("items/RifleAmmo.json", R"({"kind": "asset", "type": "AmmunitionObject", "stackable": true})");
    Write("items/AK17.json", R"({"kind": "asset", "type": "WeaponObject", "ammunitionType": "items/RifleAmmo.json"})");
    Write("items/Medkit.json", R"({"kind": "asset", "type": "ConsumableObject"})");
    Write("items/Keys.json", R"({"kind": "asset", "type": "DefaultObject"})");
    AssetDatabase db(root.string());
    std::vector<LoadIssue> issues;
    auto* rifle = db.Load<WeaponObject>("items/AK17.json", issues);
    auto* medkit = db.Load<ConsumableObject>("items/Medkit.json", issues);
    auto* keys = db.Load<DefaultObject>("items/Keys.json", issues);
    // Stops the test here, because the checks below dereference all three pointers.
    ASSERT_TRUE(rifle && medkit && keys) << (issues.empty() ? "" : issues[0].ToString());
    // None of the files states an item kind or equipment kind; both follow from the class that
    // "type" selects.
    EXPECT_EQ(rifle->type, ItemType::equipement);
    EXPECT_EQ(rifle->equipementType, EquipementType::weapon);
    // The ammunition is never loaded by name here, so reaching it through the rifle also shows
    // that the path in AK17.json was resolved.
    EXPECT_EQ(rifle->ammunitionType->type, ItemType::ammunition);
    EXPECT_EQ(medkit->type, ItemType::consumable);
    EXPECT_EQ(keys->type, ItemType::basic);
    // No file has a name field: the name is the file's, without folder or extension.
    EXPECT_EQ(rifle->name, "AK17");
    EXPECT_EQ(rifle->ammunitionType->name, "RifleAmmo");
}

TEST_F(ItemFiles, BrokenDefinitionsNameWhatIsWrong) {
    struct Row {
        const char* file;
        const char* text;
        const char* expected;  // part of the message
    };
    // Gun.json leaves out weaponType and is still treated as a firearm, while Gun2.json is melee
    // so that its magazine size is what counts. Slots are numbered from 0 in the messages.
    const Row rows[] = {
        {"items/Gun.json", R"({"kind": "asset", "type": "WeaponObject"})", "\"ammunitionType\": a firearm needs its ammunition"},
        {"items/Gun2.json", R"({"kind": "asset", "type": "WeaponObject", "weaponType": "melee", "maxMagazineSize": -1})",
         "\"maxMagazineSize\": a magazine holds 0 bullets or more"},
        {"items/Hat.json", R"({"kind": "asset", "type": "DefaultObject", "isFirstPersonItem": true, "FPItemIndex": -2})",
         "\"FPItemIndex\": a first-person item needs the index"},
        {"items/Bag.json", R"({"kind": "asset", "type": "InventoryObject", "container": [{"amount": 3}]})", "\"container[0].item\": a slot needs an item"},
        {"items/Bag2.json", R"({"kind": "asset", "type": "InventoryObject", "container": [{"item": "items/Nothing.json", "amount": 3}]})",
         "items/Nothing.json"},
        {"items/Gun3.json", R"({"kind": "asset", "type": "WeaponObject", "weaponType": "laser"})", "unknown value \"laser\""},
    };
    for (const Row& r : rows) {
        Write(r.file, r.text);
        // The text may appear anywhere in the joined problems, so further issues don't fail a row.
        // The second call to Problems runs only when the check fails, to print them.
        EXPECT_NE(Problems(r.file).find(r.expected), std::string::npos) << r.file << ":\n" << Problems(r.file);
    }
}

TEST(Inventory, TheShippedStartingInventoryHoldsEveryWeaponAndTheNamesCallersUse) {
    RegisterItemsTypes();
    AssetDatabase db(SB_SOURCE_DIR "/assets");
    std::vector<LoadIssue> issues;
    auto* inv = db.Load<InventoryObject>("items/PlayerInventory.json", issues);
    ASSERT_TRUE(inv) << (issues.empty() ? "" : issues[0].ToString());
    std::vector<std::string> names;
    for (auto& s : inv->container) names.push_back(s->item->name);
    // These are asset file names, so renaming a file under items fails here.
    for (const char* name : {"AK17", "Shotgun", "Sniper", "BaseballBat", "DanceBomb", "RifleAmmo", "ShotgunAmmo", "PistolAmmo", "SniperAmmo"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The cast gives null for anything but a weapon, and melee weapons are passed over since they
    // need no ammunition.
    for (auto& s : inv->container)
        if (auto* w = dynamic_cast<WeaponObject*>(s->item.Get()); w && w->weaponType == WeaponType::fireArm) {
            // Compares pointers, so the weapon and the slot must refer to the same loaded
            // ammunition object. One slot has to hold the 100 by itself; two slots of 50 would not
            // count.
            auto uses = [&](auto& slot) { return slot->item.Get() == w->ammunitionType.Get() && slot->amount >= 100; };
            EXPECT_TRUE(std::any_of(inv->container.begin(), inv->container.end(), uses)) << w->name << " has a deep reserve";
        }
}

}  // namespace
