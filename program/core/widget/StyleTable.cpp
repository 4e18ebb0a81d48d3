#include "StyleTable.h"

#include "AttributeTable.h"

namespace {
const StyleLookup* g_styleLookup = nullptr;
}

void SetStyleLookup(const StyleLookup* lookup) { g_styleLookup = lookup; }
const StyleLookup* CurrentStyleLookup() { return g_styleLookup; }

HRESULT StyleTable::Register(
    std::u16string_view selector,
    const std::vector<std::pair<std::u16string, std::u16string>>& attributes) {
  std::u16string key(selector);
  if (entries_.count(key)) return E_INVALIDARG;
  auto entry = std::make_shared<StyleEntry>();
  entry->selector = key;
  AttributeTable& table = AttributeTable::Instance();
  for (const auto& [name, text] : attributes) {
    int code = table.Enter(name);
    auto value = AttributeValue::FromText(text);
    if (auto it = entry->index.find(code); it != entry->index.end()) {
      entry->values[it->second].second = std::move(value);
    } else {
      entry->index.emplace(code, entry->values.size());
      entry->values.emplace_back(code, std::move(value));
    }
  }
  entries_.emplace(std::move(key), std::move(entry));
  return S_OK;
}

HRESULT StyleTable::Remove(std::u16string_view selector) {
  return entries_.erase(std::u16string(selector)) ? S_OK : E_INVALIDARG;
}

HRESULT StyleTable::Get(std::u16string_view selector,
                        std::vector<std::pair<std::u16string, std::u16string>>& attributes) const {
  auto it = entries_.find(std::u16string(selector));
  if (it == entries_.end()) return E_INVALIDARG;
  attributes.clear();
  for (const auto& [code, value] : it->second->values) {
    const std::u16string* name = AttributeTable::Instance().NameOf(code);
    attributes.emplace_back(name ? *name : std::u16string(), value->Text());
  }
  return S_OK;
}

StyleEntryPtr StyleTable::FindStyle(std::u16string_view selector) const {
  auto it = entries_.find(std::u16string(selector));
  return it == entries_.end() ? nullptr : it->second;
}
