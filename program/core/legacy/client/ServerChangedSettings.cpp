// Settings the maker's server changed: an INI text kept in GlobalStorageService under the key
// that "Server.Changed" names. Its default search engine, further engines and default home page
// are applied, every key is kept under "central.ini." and written to "central.ini", and the
// stored text is dropped. UI thread.
#include <cstring>

#include "base/LegacyHelpers.h"
#include "client/ClientEventHandlers.h"
#include "core_library/FlatIni.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIIniProfile.h"
#include "ombrixlib/YISearchEngineManager.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kDefaultEngineGuid[] = u"{49C21CFA-639D-47de-9642-E6EA065A4E2B}";

std::u16string LookupIniValue(const IniSectionMap& sections, const std::u16string& section, const std::u16string& key) {
  auto found = sections.find(section);
  if (found == sections.end()) return {};
  auto value = found->second.find(key);
  return value == found->second.end() ? std::u16string() : value->second;
}

int CountOrZero(const std::u16string& text) {
  if (text.empty()) return 0;
  errno = 0;
  const long value = tw::WideToLong32(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : int(value);
}

void StoreCentralIniSection(YzIPropertyService* properties, const IniSection& section) {
  for (const auto& [key, value] : section.second)
    properties->SetValue((u"central.ini." + section.first + u"-" + key).c_str(), value.c_str());
}

}  // namespace

// The engine manager's engine of the Guid, or a new one at the front when the server asks for it
// to be added; the given fields replace the engine's, and the user's engine file is rewritten.
HRESULT UpsertSearchEngine(LPCWSTR guid, LPCWSTR name, LPCWSTR icon, LPCWSTR request, LPCWSTR encode, LPCWSTR method,
                           bool addIfMissing, LPCWSTR actionName) {
  if (!guid || !name || !icon || !request || !encode || !method) return E_INVALIDARG;
  LegacyInterfacePtr<YISearchEngineManager> manager = ClientModule<YISearchEngineManager>();
  if (!manager) return E_FAIL;
  LegacyInterfacePtr<YISearchEngine> engine;
  const int count = manager->GetCount();
  for (int i = 0; i < count && !engine; ++i) {
    LegacyInterfacePtr<YISearchEngine> candidate(manager->GetEngine(i));
    FrameworkStringBuffer text;
    if (candidate) candidate->GetGuid(text.Put());
    if (candidate && text.Text() == guid) engine = std::move(candidate);
  }
  if (!engine) {
    if (!addIfMissing || !actionName || !*actionName) return S_FALSE;
    engine = LegacyInterfacePtr<YISearchEngine>(manager->CreateEngine());
    if (!engine) return E_FAIL;
    engine->SetGuid(guid);
    engine->SetCategoryGuid(u"{39AAC30C-B5DD-40a6-862E-C01ED1ACA35D}");
    // The engine the server adds runs under the name it gives, so that it does not take the
    // place of the default engine, whose name is looked up first.
    engine->SetActionName(actionName);
    manager->InsertEngine(0, engine.Get());
  }
  const std::u16string encodeText(encode), methodText(method);
  if (*name) engine->SetName(name);
  if (*icon) engine->SetIcon(icon);
  if (*request) engine->SetRequest(request);
  if (!encodeText.empty())
    engine->SetEncode(encodeText == u"EUC" ? 0x10 : encodeText == u"UTF8" ? 0x100 : encodeText == u"URL_ENCODE" ? 0x1000 : 0);
  if (!methodText.empty()) engine->SetMethod(methodText == u"POST" ? 1 : 0);
  manager->SaveXml();
  // The old search bar, which would refresh its buttons here, is not among the modules built yet.
  return S_OK;
}

HRESULT OnServerChanged(YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  ComPtr<YzIStringDictionary> parameters;
  if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string id = EventParameter(event, u"storage-id");
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> values;
  UnknownPtr stored;
  if (!storage || FAILED(storage->GetStorage(values.Put())) || !values ||
      FAILED(values->GetValue(id.c_str(), stored.Put())) || !stored)
    return E_FAIL;
  ComPtr<YzIMemory> memory = stored.As<YzIMemory>();
  ULONG size = 0;
  LPVOID data = nullptr;
  if (!memory || FAILED(memory->GetSize(&size)) || FAILED(memory->GetData(&data)) || (size && !data)) return E_FAIL;
  std::string utf8(static_cast<const char*>(data), size);
  utf8.resize(std::strlen(utf8.c_str()));
  if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);
  const std::u16string text = tw::Utf8ToUtf16(utf8);

  IniSectionMap sections;
  const HRESULT parsed = ParseIniTextSections(text.c_str(), sections);
  if (FAILED(parsed)) return parsed;

  if (sections.count(u"ServerChanged")) {
    auto value = [&](const char16_t* key) { return LookupIniValue(sections, u"ServerChanged", key); };
    UpsertSearchEngine(kDefaultEngineGuid, value(u"TarnwickSearchName").c_str(), value(u"TarnwickSearchIcon").c_str(),
                       value(u"TarnwickSearchRequest").c_str(), value(u"TarnwickSearchEncode").c_str(),
                       value(u"TarnwickSearchMethod").c_str(), true, nullptr);
    const std::u16string home = value(u"DefaultHomePage");
    if (!home.empty()) SetDefaultHomePage(home.c_str());
  }
  if (sections.count(u"SearchQueryChanged")) {
    const int count = CountOrZero(LookupIniValue(sections, u"SearchQueryChanged", u"Count"));
    for (int i = 1; i <= count; ++i) {
      const std::u16string prefix = tw::WideFormat(u"Item%lu_", static_cast<unsigned long>(i));
      auto value = [&](const char16_t* key) { return LookupIniValue(sections, u"SearchQueryChanged", prefix + key); };
      const std::u16string add = value(u"AddIfNoEntry");
      const std::u16string action = value(u"AddActionName");
      UpsertSearchEngine(value(u"Guid").c_str(), value(u"SearchName").c_str(), value(u"SearchIcon").c_str(),
                         value(u"SearchRequest").c_str(), value(u"SearchEncode").c_str(),
                         value(u"SearchMethod").c_str(), add != u"false", action.c_str());
    }
  }
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    for (const IniSection& section : sections) StoreCentralIniSection(properties.Get(), section);
    if (auto profile = PluginByName<YzIIniProfile>("IniProfile")) profile->Save(u"central.ini", nullptr);
  }
  values->Remove(id.c_str());
  return S_OK;
}
