// SearchManager's copy of the engine list: loaded from the user settings at start and after the
// options changed, with the built-in default engine made sure of, extended by AddEngine (which
// stores the list at once) and asked for engines by a property or by Guid.
#include <algorithm>

#include "SearchManager.h"
#include "SearchWords.h"
#include "TabModelSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueConversions.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIIniProfile.h"
#include "core_library/YzITranslatorService.h"
#include "platform/utf16.h"

namespace search {
namespace {

std::u16string LowerText(std::u16string text) {
  for (char16_t& c : text) c = tw::WideToLower(c);
  return text;
}

// Loads the server-changeable "central.ini" of the user's settings folder, whose entries then
// appear as "central.ini.<section>-<key>".
void LoadCentralIni() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto profile = PluginByName<YzIIniProfile>("IniProfile");
  if (!directories || !profile) return;
  const std::u16string folder = DirectoryPath(directories.Get(), u"user.setting.base");
  if (!folder.empty()) profile->Load(u"central.ini", tab::JoinPath(folder, {u"central.ini"}).c_str());
}

std::u16string UiLanguage() {
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  StringPtr language;
  if (!translator || FAILED(translator->GetCurrentLanguage(language.Put()))) return {};
  return GetStdStringFromInterface(language.Get(), u"");
}

// The record's field that GetEngines compares for the property; nothing for another name.
std::optional<std::u16string> PropertyText(const SearchEngineRecord& record, const std::u16string& property) {
  if (property == u"Guid") return record.guid;
  if (property == u"ActionName") return record.actionName;
  if (property == u"DisplayName") return record.name;
  if (property == u"Request") return record.request;
  if (property == u"Icon") return record.icon;
  if (property == u"Shortcut") return record.shortcut;
  if (property == u"Security") return record.security;
  // The numbers and flags as GetEngine writes them.
  if (property == u"Method") return tw::WideFormat(u"%lu", static_cast<unsigned long>(record.method));
  if (property == u"Encode") return tw::WideFormat(u"%lu", static_cast<unsigned long>(record.encode));
  if (property == u"Embed") return std::u16string(record.embed ? u"true" : u"false");
  if (property == u"SmartSearch") return std::u16string(record.smartSearch ? u"true" : u"false");
  return std::nullopt;
}

HRESULT HandOutDictionary(const SearchEngineRecord& record, YzIStringDictionary** engine) {
  ComPtr<YziStringDictionary> dictionary = RecordToDictionary(record);
  if (!dictionary) return E_OUTOFMEMORY;
  *engine = ComPtr<YzIStringDictionary>(std::move(dictionary)).Detach();
  return S_OK;
}

}  // namespace

std::u16string UpperText(std::u16string text) {
  for (char16_t& c : text) c = tw::WideToUpper(c);
  return text;
}

SearchEngineRecord BuiltInDefaultEngine(YzIPropertyService* properties) {
  SearchEngineRecord engine;
  engine.guid = kBuiltInEngineGuid;
  engine.actionName = kDefaultEngineAction;
  engine.name = u"ウェブ検索";
  engine.request = std::u16string(kDefaultProviderAddress) + u"search?hl=ja&" + kNormalChannel + u"&safe=off&lr=all&q={all}";
  engine.icon = u"TarnwickSearch.ico";
  engine.shortcut = u"s";
  engine.encode = kEncodeUtf8;
  engine.embed = true;
  LoadCentralIni();
  if (!properties) return engine;
  auto overridden = [&](const char16_t* key, std::u16string& field) {
    const std::u16string value = ReadSettingText(properties, key);
    if (!value.empty()) field = value;
  };
  overridden(u"central.ini.ServerChanged-TarnwickSearchName", engine.name);
  overridden(u"central.ini.ServerChanged-TarnwickSearchRequest", engine.request);
  overridden(u"central.ini.ServerChanged-TarnwickSearchIcon", engine.icon);
  engine.method = LowerText(ReadSettingText(properties, u"central.ini.ServerChanged-TarnwickSearchMethod")) == u"post";
  const std::u16string encode = LowerText(ReadSettingText(properties, u"central.ini.ServerChanged-TarnwickSearchEncode"));
  engine.encode = encode == u"n/a" ? kEncodeNone
                  : encode == u"euc" ? kEncodeEucJp
                  : encode == u"urlencode" ? kEncodeAnsi
                                           : kEncodeUtf8;
  return engine;
}

SearchManager::SearchManager() : subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_)
    for (LPCWSTR name : {u"Client.Initialize", u"Client.Finalize", u"Option.Changed"})
      subscriptions_->Add(name, static_cast<YzIEventListener*>(this), 0);
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  {
    std::lock_guard<std::mutex> held(lock_);
    InsertRecord(BuiltInDefaultEngine(properties.Get()), false);
  }
  NotifyEngineAdded(kBuiltInEngineGuid);
}

SearchManager::~SearchManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP SearchManager::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  const std::u16string name(eventId);
  if (name == u"Client.Initialize" || name == u"Option.Changed") {
    LoadEngines();
    return S_OK;
  }
  return name == u"Client.Finalize" ? S_OK : E_FAIL;
}

STDMETHODIMP SearchManager::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{7E60A86E-A54A-4E56-8815-C32B2B9EEBAF}");
}

void SearchManager::InsertRecord(SearchEngineRecord record, bool atFront) {
  record.guid = UpperText(record.guid);
  if (engines_.count(record.guid)) return;
  if (atFront) order_.insert(order_.begin(), record.guid);
  else order_.push_back(record.guid);
  engines_.emplace(record.guid, std::move(record));
}

void SearchManager::LoadEngines() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  std::lock_guard<std::mutex> held(lock_);
  engines_.clear();
  order_.clear();
  for (const auto& item : ReadStoredEngines(properties.Get(), true)) InsertRecord(RecordFromDictionary(item.Get()), false);
  EnsureDefaultEngine();
}

void SearchManager::EnsureDefaultEngine() {
  // Japanese installations keep the list as the user left it.
  if (UiLanguage() == u"1041") return;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const SearchEngineRecord builtIn = BuiltInDefaultEngine(properties.Get());
  for (auto& [guid, record] : engines_)
    if (record.actionName == kDefaultEngineAction) {
      record.request = builtIn.request;
      record.icon = builtIn.icon;
      record.encode = builtIn.encode;
      record.embed = true;
      return;
    }
  InsertRecord(builtIn, true);
}

bool SearchManager::SaveEngines() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return false;
  if (auto directories = ServiceByName<YzIDirectoryService>("DirectoryService")) {
    std::u16string folder = DirectoryPath(directories.Get(), u"rc.skins.default");
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    properties->SetValue(u"option.SearchEngineResPath", (folder + u"widget/").c_str());
  }
  std::lock_guard<std::mutex> held(lock_);
  const long long earlier = std::max(0LL, ReadSettingNumber(properties.Get(), kCountKey, 0, SettingLayer::User));
  properties->SetValue(kCountKey, tw::WideFormat(u"%lu", static_cast<unsigned long>(order_.size())).c_str());
  for (std::size_t n = 0; n < order_.size(); ++n) {
    ComPtr<YziStringDictionary> item = RecordToDictionary(engines_[order_[n]]);
    if (!item) continue;
    item->SetValue(u"Order", tw::WideFormat(u"%lu", static_cast<unsigned long>(n + 1)).c_str());
    properties->SetValue(ItemKey(n).c_str(), ValueToPtreeJsonText(item.Get()).c_str());
  }
  for (long long n = (long long)order_.size(); n < earlier; ++n) properties->RemoveValue(ItemKey(std::size_t(n)).c_str());
  return true;
}

void SearchManager::NotifyEngineAdded(const std::u16string& guid) {
  auto parameters = tab::MakeParameters({{u"event", u"AddEngine"}, {u"timing", u"after"}, {u"guid", guid}});
  if (parameters) tab::FireNow(u"SearchManager.Notify", parameters.Get());
}

STDMETHODIMP SearchManager::AddEngine(YzIStringDictionary* engine) {
  if (!engine) return E_INVALIDARG;
  SearchEngineRecord record = RecordFromDictionary(engine);
  record.guid = UpperText(record.guid);
  const std::u16string guid = record.guid;
  {
    std::lock_guard<std::mutex> held(lock_);
    InsertRecord(std::move(record), false);
  }
  if (!SaveEngines()) return E_FAIL;
  NotifyEngineAdded(guid);
  return S_OK;
}

STDMETHODIMP SearchManager::GetEngines(LPCWSTR property, LPCWSTR value, YzIStringArray** guids) {
  if (!property || !value) return E_INVALIDARG;
  if (!guids) return E_POINTER;
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  std::lock_guard<std::mutex> held(lock_);
  for (const auto& [guid, record] : engines_)
    if (PropertyText(record, property) == std::optional<std::u16string>(value)) array->Add(guid.c_str());
  *guids = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP SearchManager::GetEngine(LPCWSTR guid, YzIStringDictionary** engine) {
  if (!guid) return E_INVALIDARG;
  if (!engine) return E_POINTER;
  const std::u16string wanted = UpperText(guid);
  std::lock_guard<std::mutex> held(lock_);
  if (auto found = engines_.find(wanted); found != engines_.end()) return HandOutDictionary(found->second, engine);
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  for (const auto& item : ReadStoredEngines(properties.Get(), false)) {
    const SearchEngineRecord record = RecordFromDictionary(item.Get());
    if (UpperText(record.guid) == wanted) return HandOutDictionary(record, engine);
  }
  return E_FAIL;
}

}  // namespace search

IUnknown* CreateSearchManager() {
  return static_cast<YzISearchManager*>(search::SearchManager::Make().Detach());
}
