// The texts a user entered last, newest first and at most a given number, stored in the user
// settings as one count key and one "SD%d" key a text: the address line's and the search box's
// histories. Owned by its manager on the UI thread; no lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"

class RecentTexts {
 public:
  // The keys are "client.<section>-<countName>" and "client.<section>-SD<position>".
  RecentTexts(const char16_t* section, const char16_t* countName, std::size_t most);

  // Moves the text to the front (an earlier copy goes) and drops what lies beyond the most.
  void Add(std::u16string text);
  // The position as decimal text; E_INVALIDARG for a text that is no number (it must not remove
  // the newest text in its place) and E_OUTOFMEMORY for a position outside the list.
  HRESULT RemoveAt(const char16_t* position);
  void Clear() { texts_.clear(); }
  HRESULT HandOut(YzIStringArray** texts) const;

  const std::vector<std::u16string>& Texts() const { return texts_; }
  std::vector<std::u16string>& Texts() { return texts_; }
  std::size_t Most() const { return most_; }

  // The first stored texts in their stored order, at most `limit` of them.
  std::vector<std::u16string> ReadStored(YzIPropertyService* properties, std::size_t limit) const;
  // Writes the list and removes the keys of stored texts beyond it.
  void Save(YzIPropertyService* properties) const;

 private:
  std::u16string TextKey(std::size_t position) const;
  std::size_t StoredCount(YzIPropertyService* properties) const;

  std::u16string section_;
  std::u16string countKey_;
  std::size_t most_;
  std::vector<std::u16string> texts_;
};
