// Style entries by selector ("class", "class:hover", "class:press"): the table that XmlService
// keeps and that widget elements fall back on for attributes they do not set themselves. An
// entry is shared: an element that looked it up keeps it even after it leaves the table.
// UI thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AttributeValue.h"
#include "platform/base.h"

struct StyleEntry {
  std::u16string selector;
  std::vector<std::pair<int, AttributeValuePtr>> values;  // in registration order
  // Where each code sits in values: a sheet may give a selector any number of attributes.
  std::unordered_map<int, size_t> index;

  AttributeValue* Find(int code) const {
    auto it = index.find(code);
    return it == index.end() ? nullptr : values[it->second].second.get();
  }
};
using StyleEntryPtr = std::shared_ptr<const StyleEntry>;

// Where elements find their class styles. XmlService installs its table when it starts; until
// then elements see no styles.
class StyleLookup {
 public:
  virtual StyleEntryPtr FindStyle(std::u16string_view selector) const = 0;

 protected:
  ~StyleLookup() = default;
};
void SetStyleLookup(const StyleLookup* lookup);
const StyleLookup* CurrentStyleLookup();

class StyleTable final : public StyleLookup {
 public:
  // E_INVALIDARG when the selector is present; names unknown to the attribute table are
  // entered with dynamic codes.
  HRESULT Register(std::u16string_view selector,
                   const std::vector<std::pair<std::u16string, std::u16string>>& attributes);
  // E_INVALIDARG when the selector is absent.
  HRESULT Remove(std::u16string_view selector);
  // Names and text forms in the entry's order; E_INVALIDARG when absent.
  HRESULT Get(std::u16string_view selector,
              std::vector<std::pair<std::u16string, std::u16string>>& attributes) const;
  StyleEntryPtr FindStyle(std::u16string_view selector) const override;

 private:
  std::unordered_map<std::u16string, StyleEntryPtr> entries_;
};
