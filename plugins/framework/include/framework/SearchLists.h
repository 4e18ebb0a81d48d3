// A sorted list that finds an object by a pointer or integer key with a binary search. Keys are
// compared at their full width (pointers as unsigned addresses), so that addresses above 2^31
// order correctly. Used on one thread; no lock. With OwnsObject the list frees its objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/base.h"

enum class TDuplicates { Ignore, Accept, Error };

template <class Key, class Object>
class TSearchList {
 public:
  TSearchList() = default;
  TSearchList(const TSearchList&) = delete;
  TSearchList& operator=(const TSearchList&) = delete;
  ~TSearchList() { Clear(); }

  // The index of the new item; on a sorted list with Ignore, that of the equal item already
  // there. With Error an equal key throws.
  int Add(Key key, Object* object) {
    if (!sorted_) {
      items_.push_back({key, object});
      return int(items_.size()) - 1;
    }
    int index = 0;
    if (Find(key, index)) {
      if (Duplicates == TDuplicates::Ignore) return index;
      if (Duplicates == TDuplicates::Error) throw std::invalid_argument("Cannot add duplicated pointer.");
    }
    items_.insert(items_.begin() + index, {key, object});
    return index;
  }

  // A binary search: the index of an equal item, or where the key would go.
  bool Find(Key key, int& index) const {
    int low = 0, high = int(items_.size()) - 1;
    bool found = false;
    while (low <= high) {
      const int middle = (low + high) / 2;
      if (Order(items_[std::size_t(middle)].key) < Order(key)) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (Order(items_[std::size_t(middle)].key) == Order(key)) {
          found = true;
          if (Duplicates != TDuplicates::Accept) low = middle;
        }
      }
    }
    index = low;
    return found;
  }

  Object* FindObject(Key key) const {
    int index = 0;
    return Find(key, index) ? items_[std::size_t(index)].object : nullptr;
  }

  int Count() const { return int(items_.size()); }
  Key Items(int index) const { return items_.at(std::size_t(index)).key; }
  Object* Objects(int index) const { return items_.at(std::size_t(index)).object; }
  void SetObject(int index, Object* object) { items_.at(std::size_t(index)).object = object; }

  void Delete(int index) {
    if (index < 0 || index >= Count()) return;
    Free(items_[std::size_t(index)]);
    items_.erase(items_.begin() + index);
  }
  void Clear() {
    for (Item& item : items_) Free(item);
    items_.clear();
  }

  bool Sorted() const { return sorted_; }
  // Switching it on sorts the items; switching it off leaves their order.
  void SetSorted(bool sorted) {
    if (sorted && !sorted_)
      std::stable_sort(items_.begin(), items_.end(),
                       [](const Item& a, const Item& b) { return Order(a.key) < Order(b.key); });
    sorted_ = sorted;
  }

  TDuplicates Duplicates = TDuplicates::Ignore;
  bool OwnsObject = false;

 private:
  struct Item {
    Key key;
    Object* object;
  };

  static auto Order(Key key) {
    if constexpr (std::is_pointer_v<Key>)
      return reinterpret_cast<std::uintptr_t>(key);
    else
      return key;
  }
  void Free(Item& item) {
    if (OwnsObject) delete item.object;
    item.object = nullptr;
  }

  std::vector<Item> items_;
  bool sorted_ = true;
};

template <class Object>
using TPointerSearchList = TSearchList<const void*, Object>;
template <class Object>
using TIntegerSearchList = TSearchList<INT, Object>;
