// The player's belongings: an ordered list of slots, each an item definition with a whole-number
// amount. A data asset, loaded once per run from its authored contents (the starting inventory) and
// shared by reference by everything that reads or changes it; it is never saved.
//
// A slot is held by reference: a weapon keeps the slot of its ammunition and sees every change to it,
// whatever is added to or taken from the list around it. The list therefore holds shared slots, and a
// file writes each as a plain record: {"item": "items/RifleAmmo.json", "amount": 90}.
#pragma once

#include <memory>
#include <vector>

#include "items/ItemObject.h"
#include "platform/Registry.h"

namespace sb {

struct InventorySlot {
    Ref<ItemObject> item;
    // For a weapon 1 means owned; for ammunition the bullets in reserve (not those in a magazine);
    // for the dance bomb the bombs left; otherwise a count.
    int amount = 0;

    InventorySlot() = default;
    InventorySlot(ItemObject* _item, int _amount) : item(_item), amount(_amount) {}

    // Any sign, no floor: amounts may go below zero. Only the integer's own limits hold it.
    void AddAmount(int value);
};

class InventoryObject : public DataAsset {
public:
    std::vector<std::shared_ptr<InventorySlot>> container;

    // The first slot holding `_item` gains `_amount` if the item is stackable (otherwise nothing
    // changes); without such a slot a new one is appended.
    void AddItem(ItemObject* _item, int _amount);

    // Every slot holds an item.
    void OnAfterLoad(LoadContext& ctx) override;
};

void RegisterInventoryTypes();

// A shared slot reads and writes as the slot record itself.
template <>
inline constexpr bool kHasOwnCodec<std::shared_ptr<InventorySlot>> = true;

template <>
struct FieldCodec<std::shared_ptr<InventorySlot>> {
    static constexpr const char* kName = "InventorySlot";
    static void Read(const Json& j, std::shared_ptr<InventorySlot>& out, LoadContext& ctx) {
        out = std::make_shared<InventorySlot>();
        FieldCodec<InventorySlot>::Read(j, *out, ctx);
    }
    static Json Write(const std::shared_ptr<InventorySlot>& s) { return s ? FieldCodec<InventorySlot>::Write(*s) : Json(); }
    static void Copy(const std::shared_ptr<InventorySlot>& s, std::shared_ptr<InventorySlot>& d, const CloneMap& m) {
        if (!s) return d.reset();
        d = std::make_shared<InventorySlot>();
        FieldCodec<InventorySlot>::Copy(*s, *d, m);
    }
};

}  // namespace sb
