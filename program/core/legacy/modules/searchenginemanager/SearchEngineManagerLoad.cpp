// The legacy engine manager's loading of the list in use, its renewal from the shipped default
// list, the rules applied to both lists, and its events.
#include "base/LegacyBrowserHelpers.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/Settings.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzITranslatorService.h"
#include "modules/searchenginemanager/SearchEngineManagerModule.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

using search_engine_list::CopyEngine;
using search_engine_list::EngineList;
using search_engine_list::EngineText;
using search_engine_list::FindByGuid;

namespace {

constexpr char16_t kDefaultAction[] = u"TarnwickSearch";
constexpr char16_t kBuiltInGuid[] = u"{49C21CFA-639D-47de-9642-E6EA065A4E2B}";
// The maker's built-in engines whose Request and Icon a repair renews.
constexpr const char16_t* kRepairedGuids[] = {
    u"{8BA25E13-914A-45a4-8987-6540E5A9C3CB}", u"{BB024783-9B58-4468-A5A1-A601FACE9463}",
    u"{2CF4E4E8-E68E-4B65-8045-0B8553E9BA7A}", u"{57FAAB7C-B721-4B73-9FF9-DCCB89004479}"};
// The maker's search service and its search-provider service, which answer over HTTPS.
constexpr const char16_t* kSecureHosts[] = {u"search.ombrix.example", u"provider.ombrix.example"};

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void ApplySecureAddresses(EngineList& engines) {
  for (const auto& engine : engines) {
    std::u16string request = EngineText(engine.Get(), &YISearchEngine::GetRequest);
    for (const char16_t* host : kSecureHosts) {
      const std::u16string plain = u"http://" + std::u16string(host) + u"/";
      if (request.find(plain) == std::u16string::npos) continue;
      ReplaceAll(request, plain, u"https://" + std::u16string(host) + u"/");
      engine->SetRequest(request.c_str());
      break;
    }
  }
}

// The leading decimal number of a version text, as "1", "01" and "1.0" all give 1.
long LeadingNumber(const std::u16string& text) {
  long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    if (value > 1000000) break;
  }
  return value;
}

bool RenewField(YISearchEngine* user, YISearchEngine* shipped, void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**),
                void (STDMETHODCALLTYPE YISearchEngine::*setter)(const WCHAR*)) {
  const std::u16string wanted = EngineText(shipped, getter);
  if (EngineText(user, getter) == wanted) return false;
  (user->*setter)(wanted.c_str());
  return true;
}

std::u16string UiLanguage(bool* known) {
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  *known = bool(translator);
  StringPtr language;
  if (!translator || FAILED(translator->GetCurrentLanguage(language.Put()))) return {};
  return GetStdStringFromInterface(language.Get(), u"");
}

ComPtr<YISearchEngine> EngineOfRecord(YzIStringDictionary* record) {
  auto engine = ComPtr<YISearchEngine>::Adopt(YSearchEngine::CreateInstance());
  search_engine_list::ApplyEngineRecord(engine.Get(), record);
  engine->SetSmartSearchEnabled(ParameterText(record, u"SmartSearch") == u"true");
  return engine;
}

}  // namespace

SearchEngineManagerModule::SearchEngineManagerModule()
    : LegacyModule(u"{C15AF4F7-E1D1-48cc-A519-B38F80AC2B38}"), subscriptions_(EventSubscriptions::Make()) {
  // The listener holds the module plainly: the subscriptions go with it.
  listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) {
    const std::u16string name = id ? id : u"";
    if (name == u"Option.Closed") return OnOptionClosed();
    if (name == u"Client.Initialized") return OnClientInitialized();
    return OnSearchDirect(event);
  }));
  if (!subscriptions_ || !listener_) return;
  for (LPCWSTR name : {u"Option.Closed", u"Client.Initialized", u"SearchEngineManager.SearchDirect"})
    subscriptions_->Add(name, listener_.Get(), 0);
}

bool SearchEngineManagerModule::Load(bool afresh) {
  engines_.clear();
  if (defaults_.empty()) {
    search_engine_list::EngineFile shipped = search_engine_list::ReadEngineFile(ListPath(u"rc.langs"));
    defaults_ = std::move(shipped.engines);
    defaultVersion_ = shipped.version;
  }
  const std::u16string userPath = ListPath(u"user.setting.override");
  if (afresh && !userPath.empty()) {
    SetFileAttributesW(userPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(userPath.c_str());
  }
  const std::u16string defaultPath = ListPath(u"rc.langs");
  const bool fromUser = !userPath.empty() && PathFileExistsW(userPath.c_str());
  search_engine_list::EngineFile file = search_engine_list::ReadEngineFile(fromUser ? userPath : defaultPath);
  if (!file.read) return false;
  engines_ = std::move(file.engines);
  version_ = file.version;
  bool write = !fromUser && file.oem;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (properties && ReadSettingText(properties.Get(), u"app.status.updated") == u"true")
    write = RefreshFromDefaults() || write;
  ApplyLanguageRule(engines_);
  ApplyLanguageRule(defaults_);
  ApplySecureAddresses(engines_);
  ApplySecureAddresses(defaults_);
  if (write) SaveXml();
  return true;
}

bool SearchEngineManagerModule::RefreshFromDefaults() {
  if (defaultVersion_ != version_) {
    for (const auto& shipped : defaults_) {
      YISearchEngine* user = FindByGuid(engines_, EngineText(shipped.Get(), &YISearchEngine::GetGuid));
      if (!user) engines_.push_back(CopyEngine(shipped.Get()));
      else RenewField(user, shipped.Get(), &YISearchEngine::GetRequest, &YISearchEngine::SetRequest);
    }
    version_ = defaultVersion_;
    return true;
  }
  return LeadingNumber(defaultVersion_) == 1 && RepairFromDefaults();
}

bool SearchEngineManagerModule::RepairFromDefaults() {
  bool changed = false;
  for (const auto& shipped : defaults_)
    if (!FindByGuid(engines_, EngineText(shipped.Get(), &YISearchEngine::GetGuid))) {
      engines_.push_back(CopyEngine(shipped.Get()));
      changed = true;
    }
  auto renew = [&](const char16_t* guid, bool request) {
    YISearchEngine* shipped = FindByGuid(defaults_, guid);
    if (!shipped) return;
    YISearchEngine* user = FindByGuid(engines_, guid);
    if (!user) {
      engines_.push_back(CopyEngine(shipped));
      changed = true;
      return;
    }
    if (request) changed = RenewField(user, shipped, &YISearchEngine::GetRequest, &YISearchEngine::SetRequest) || changed;
    changed = RenewField(user, shipped, &YISearchEngine::GetIcon, &YISearchEngine::SetIcon) || changed;
  };
  for (const char16_t* guid : kRepairedGuids) renew(guid, true);
  renew(kBuiltInGuid, false);
  return changed;
}

void SearchEngineManagerModule::ApplyLanguageRule(EngineList& engines) {
  bool known = false;
  if (UiLanguage(&known) != u"1041" && known) return;
  auto search = PluginByName<YzISearchManager>("SearchManager");
  ComPtr<YzIStringDictionary> record;
  if (!search || FAILED(search->GetEngine(u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}", record.Put())) || !record) return;
  for (const auto& engine : engines)
    if (EngineText(engine.Get(), &YISearchEngine::GetActionName) == kDefaultAction) {
      engine->SetRequest(ParameterText(record.Get(), u"Request").c_str());
      engine->SetEncode(LONG(tw::WideToULong32(ParameterText(record.Get(), u"Encode").c_str(), nullptr, 10)));
      engine->SetIcon(ParameterText(record.Get(), u"Icon").c_str());
      engine->SetEmbed(ParameterText(record.Get(), u"Embed") == u"true");
      return;
    }
  engines.insert(engines.begin(), EngineOfRecord(record.Get()));
}

void SearchEngineManagerModule::SaveToPropertyService(bool defaultList) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!properties || !directories) return;
  std::u16string folder = DirectoryPath(directories.Get(), u"rc.skins.default");
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  search_engine_list::WriteEnginesToStore(properties.Get(), defaultList ? defaults_ : engines_, defaultList,
                                          folder + u"widget/");
}

HRESULT SearchEngineManagerModule::OnClientInitialized() {
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    ComPtr<SearchEngineManagerModule> self(this);
    auto task = ComPtr<YzITask>::Adopt(MakeLegacyTask([self] {
      self->GetCount();
      self->SaveToPropertyService(false);
      self->SaveToPropertyService(true);
    }));
    if (task) tasks->PostDelayedTask(task.Get(), u"YSearchEngineManager.SaveToPropertyService", 500, false);
  }
  ComPtr<YISearchEngine> engine = ComPtr<YISearchEngine>::Adopt(FindByActionName(0, kDefaultAction));
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!engine || !properties) return S_OK;
  const LONG encode = engine->GetEncode();
  const char16_t* marker = encode == YSEARCHENCODE_EUC          ? u"@enc:EUC"
                           : encode == YSEARCHENCODE_UTF8       ? u"@enc:UTF8"
                           : encode == YSEARCHENCODE_URL_ENCODE ? u"@enc:URL_ENCODE"
                                                                : u"";
  const std::u16string request = EngineText(engine.Get(), &YISearchEngine::GetRequest) + marker;
  properties->SetValue2(u"client.AddressBarSetting-AddressBarSearchRequest", request.c_str());
  return S_OK;
}

HRESULT SearchEngineManagerModule::OnOptionClosed() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties || !search_engine_list::StoreDiffersFrom(properties.Get(), engines_)) return S_OK;
  if (loaded_) engines_.clear();
  for (auto& engine : search_engine_list::ReadEnginesFromStore(properties.Get())) engines_.push_back(std::move(engine));
  if (search_engine_list::SameEngines(engines_, defaults_)) {
    const std::u16string userPath = ListPath(u"user.setting.override");
    if (!userPath.empty()) {
      SetFileAttributesW(userPath.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(userPath.c_str());
    }
  } else {
    SaveXml();
  }
  return S_OK;
}

HRESULT SearchEngineManagerModule::OnSearchDirect(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  auto text = [&](LPCWSTR key) { return ParameterText(parameters.Get(), key); };
  auto number = [&](LPCWSTR key) { return tw::WideToULong32(text(key).c_str(), nullptr, 10); };
  YIWindow* opened = Run(text(u"request"), LONG(number(u"encode")), UINT(number(u"method")), text(u"keyword"), nullptr,
                         text(u"new") == u"true", text(u"activate") == u"true", text(u"from-tab-guid"));
  if (opened) opened->Release();
  return S_OK;
}
