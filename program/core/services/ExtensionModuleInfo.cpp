#include "ExtensionModuleInfo.h"

#include <rapidxml/rapidxml.hpp>

#include <string_view>
#include <unordered_map>

#include "CoreLookup.h"
#include "core_library/HResultGuard.h"
#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "core_library/XmlNesting.h"
#include "core_library/YzITranslatorService.h"
#include "platform/utf16.h"

namespace {

std::u16string NodeName(const rapidxml::xml_node<char>* node) {
  return tw::Utf8ToUtf16(std::string_view(node->name(), node->name_size()));
}

std::u16string NodeText(const rapidxml::xml_node<char>* node) {
  return tw::Utf8ToUtf16(std::string_view(node->value(), node->value_size()));
}

// A description needs three levels of elements; far more is refused unread.
constexpr std::size_t kMostNesting = 256;

}  // namespace

ComPtr<ExtensionModuleInfo> ExtensionModuleInfo::Create(LPCWSTR path) {
  ComPtr<ExtensionModuleInfo> info = Make();
  if (!info) return nullptr;
  try {
    info->Read(path);
  } catch (...) {
    // What could be read stays; the rest of the description is absent.
  }
  return info;
}

void ExtensionModuleInfo::Read(LPCWSTR path) {
  const std::u16string text = ReadUtf8TextFile(path);
  auto translator = CoreServiceInterface<YzITranslatorService>("TranslatorService");
  if (!translator) return;

  // RapidXML reads code units by their low byte only, so the text is parsed as UTF-8.
  std::string utf8 = tw::Utf16ToUtf8(text);
  std::vector<char> buffer(utf8.begin(), utf8.end());
  buffer.push_back('\0');
  rapidxml::xml_document<char> document;
  // name -> language id -> text
  std::unordered_map<std::u16string, std::unordered_map<std::u16string, std::u16string>> recorded;
  std::vector<std::u16string> order;
  try {
    if (FindElementDeeperThan(utf8, kMostNesting) == std::string_view::npos) document.parse<0>(buffer.data());
  } catch (const rapidxml::parse_error&) {
    document.clear();
  }
  const rapidxml::xml_node<char>* root = document.first_node();
  while (root && root->type() != rapidxml::node_element) root = root->next_sibling();
  if (root) {
    for (auto* child = root->first_node(); child; child = child->next_sibling()) {
      if (child->type() != rapidxml::node_element) continue;
      const std::u16string name = NodeName(child);
      const std::u16string value = NodeText(child);
      std::u16string language = u"1033";
      if (const auto* lgid = child->first_attribute("lgid")) {
        language = tw::Utf8ToUtf16(std::string_view(lgid->value(), lgid->value_size()));
      }
      if (!value.empty()) {
        if (!recorded.count(name)) order.push_back(name);
        recorded[name][language] = value;
      }
      if (name == u"module") {
        std::map<std::u16string, std::u16string> entry;
        for (auto* part = child->first_node(); part; part = part->next_sibling()) {
          if (part->type() == rapidxml::node_element) entry[NodeName(part)] = NodeText(part);
        }
        modules_.push_back(std::move(entry));
      }
    }
  }

  values_ = YziStringDictionary::Create();
  if (!values_) return;
  StringPtr current;
  std::u16string language;
  if (SUCCEEDED(translator->GetCurrentLanguage(current.Put()))) language = GetStdStringFromInterface(current.Get(), u"");
  for (const std::u16string& name : order) {
    const auto& texts = recorded[name];
    const std::u16string* chosen = &texts.begin()->second;
    if (texts.size() > 1) {
      if (auto it = texts.find(language); it != texts.end()) {
        chosen = &it->second;
      } else if (auto english = texts.find(u"1033"); english != texts.end()) {
        chosen = &english->second;
      }
    }
    values_->SetValue(name.c_str(), chosen->c_str());
  }
}

STDMETHODIMP ExtensionModuleInfo::GetValue(LPCWSTR name, YzIString** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    if (std::u16string_view(name) == u"module") {
      WideJsonObject list;
      for (std::size_t i = 0; i < modules_.size(); ++i) {
        WideJsonObject entry;
        for (const auto& [key, text] : modules_[i]) entry[key] = WideJsonValue::FromString(text);
        list[tw::Utf8ToUtf16(std::to_string(i))] = WideJsonValue::FromObject(std::move(entry));
      }
      YziString* json = YziString::FromStdString(WideJsonValue::FromObject(std::move(list)).Serialize());
      if (!json) return E_OUTOFMEMORY;
      *value = json;
      return S_OK;
    }
    if (!values_) return E_INVALIDARG;
    return values_->GetValue(name, value);
  });
}

HRESULT ExtensionModuleInfo::SetValue(LPCWSTR name, LPCWSTR text) {
  if (!name || !text) return E_INVALIDARG;
  if (!values_) {
    values_ = YziStringDictionary::Create();
    if (!values_) return E_OUTOFMEMORY;
  }
  return values_->SetValue(name, text);
}

std::u16string ExtensionModuleInfo::Text(LPCWSTR name) {
  StringPtr value;
  if (FAILED(GetValue(name, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}
