#include "ExtensionModuleInfo.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "CoreLookup.h"
#include "core_library/HResultGuard.h"
#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIXml.h"
#include "core_library/YzITranslatorService.h"
#include "platform/utf16.h"

namespace {

// An element's own text by name ("@tagname", "@value" or an attribute); empty when absent.
std::u16string OwnText(YzIXmlElement* element, LPCWSTR name) {
  LPCWSTR text = nullptr;
  if (FAILED(element->GetOwnTextByName(name, &text, u"")) || !text) return {};
  return text;
}

// The element's children in order.
std::vector<ComPtr<YzIXmlElement>> Children(YzIXmlElement* element) {
  std::vector<ComPtr<YzIXmlElement>> children;
  INT count = 0;
  if (FAILED(element->GetChildCount(&count)) || count <= 0) return children;
  children.reserve(static_cast<std::size_t>(count));
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    if (SUCCEEDED(element->GetChild(static_cast<UINT>(i), child.Put())) && child) children.push_back(std::move(child));
  }
  return children;
}

}  // namespace

ComPtr<ExtensionModuleInfo> ExtensionModuleInfo::Create(LPCWSTR path) {
  ComPtr<ExtensionModuleInfo> info = Make();
  if (!info) return nullptr;
  try {
    info->Read(path);
  } catch (...) {
    // What could be read stays; the rest of the description is absent.
    ReportCurrentException("ExtensionModuleInfo: reading a module description");
  }
  return info;
}

void ExtensionModuleInfo::Read(LPCWSTR path) {
  const std::u16string text = ReadUtf8TextFile(path);
  auto translator = CoreServiceInterface<YzITranslatorService>("TranslatorService");
  auto xml = CoreServiceInterface<YzIXmlService>("XmlService");
  if (!translator || !xml) return;

  // name -> language id -> text
  std::unordered_map<std::u16string, std::unordered_map<std::u16string, std::u16string>> recorded;
  std::vector<std::u16string> order;
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> root;
  if (SUCCEEDED(xml->CreateDocument(text.c_str(), document.Put())) && document) document->GetRoot(root.Put());
  if (root) {
    for (const ComPtr<YzIXmlElement>& child : Children(root.Get())) {
      const std::u16string name = OwnText(child.Get(), u"@tagname");
      const std::u16string value = OwnText(child.Get(), u"@value");
      std::u16string language = OwnText(child.Get(), u"lgid");
      if (language.empty()) language = u"1033";
      if (!value.empty()) {
        if (!recorded.count(name)) order.push_back(name);
        recorded[name][language] = value;
      }
      if (name == u"module") {
        std::map<std::u16string, std::u16string> entry;
        for (const ComPtr<YzIXmlElement>& part : Children(child.Get()))
          entry[OwnText(part.Get(), u"@tagname")] = OwnText(part.Get(), u"@value");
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
