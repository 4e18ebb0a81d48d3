#include "api/VaultLinkTypes.h"

void TVaultLinkServiceDefList::Assign(const TVaultLinkServiceDefList& other) {
  defs_.clear();
  for (const auto& def : other.defs_) defs_.push_back(std::make_unique<TVaultLinkServiceDef>(*def));
}

TVaultLinkServiceDef* TVaultLinkServiceDefList::FindServiceDef(const std::u16string& serviceName) const {
  for (const auto& def : defs_)
    if (def->ServiceName == serviceName) return def.get();
  return nullptr;
}

ComPtr<ILockedStringList> TVaultLinkServiceDefList::GetActiveServices() const {
  ComPtr<ILockedStringList> names = CreateLockedStringList();
  for (const auto& def : defs_)
    if (def->Active) names->Add(def->ServiceName);
  return names;
}

ComPtr<ILockedStringList> TVaultLinkServiceDefList::GetServiceNameList() const {
  ComPtr<ILockedStringList> names = CreateLockedStringList();
  for (const auto& def : defs_) names->Add(def->ServiceName);
  return names;
}

std::u16string CommaTextOf(ILockedStringList* list) {
  if (!list) return {};
  std::u16string text;
  for (int i = 0; i < list->GetCount(); ++i) {
    const std::u16string name = list->Get(i);
    if (i) text += u',';
    if (name.find_first_of(u",\"") == std::u16string::npos) {
      text += name;
      continue;
    }
    text += u'"';
    for (char16_t c : name) {
      if (c == u'"') text += u'"';
      text += c;
    }
    text += u'"';
  }
  return text;
}

ComPtr<ILockedStringList> StringListFromCommaText(const std::u16string& text) {
  ComPtr<ILockedStringList> list = CreateLockedStringList();
  list->SetStrictDelimiter(true);
  list->SetCommaText(text);
  return list;
}
