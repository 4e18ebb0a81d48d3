// The one enumerator of the COM enumeration interfaces (IEnumFORMATETC, IEnumSTATDATA): a copy
// of the items and a position, with Next, Skip, Reset and Clone by COM's rules. `Traits`
// says how an item is copied out (Copy) and kept or dropped (Keep, Drop), for items that carry
// a reference. Used by one thread at a time, as every enumerator.
#pragma once

#include <utility>
#include <vector>

#include "platform/com/object.h"

namespace tw::com {

template <class Item>
struct PlainItems {
  static Item Copy(const Item& item) { return item; }
  static void Keep(Item&) {}
  static void Drop(Item&) {}
};

template <class Interface, class Item, class Traits = PlainItems<Item>>
class ItemEnumerator final : public ComObject<ItemEnumerator<Interface, Item, Traits>, Interface> {
 public:
  ItemEnumerator(std::vector<Item> items, ULONG position) : items_(std::move(items)), position_(position) {
    for (Item& item : items_) Traits::Keep(item);
  }
  ~ItemEnumerator() override {
    for (Item& item : items_) Traits::Drop(item);
  }

  // `fetched` may be null only when one item is asked for.
  STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
    if (!out || (!fetched && count != 1)) return E_INVALIDARG;
    ULONG n = 0;
    for (; n < count && position_ < items_.size(); ++n) out[n] = Traits::Copy(items_[position_++]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const ULONG left = ULONG(items_.size()) - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Interface** copy) override {
    if (!copy) return E_INVALIDARG;
    *copy = ItemEnumerator::Make(items_, position_).Detach();
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<Item> items_;
  ULONG position_;
};

}  // namespace tw::com
