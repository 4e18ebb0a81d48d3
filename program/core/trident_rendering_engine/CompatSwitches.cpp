#include "CompatSwitches.h"

#include <new>

#include "CompatDataXml.h"
#include "CompatDatabase.h"
#include "CompatDocumentMode.h"
#include "CompatList.h"
#include "PassThroughProtocol.h"
#include "core_library/CallableAdapters.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlHelpers.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YActionData.h"
#include "ombrixlib/YIActionManager.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxLoadString.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kTridentEngineId[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";

struct CompatPart {
  bool opened = false;
  IEBrowserSettings* settings = nullptr;
  std::function<std::u16string()> userAgentInEffect;
  tw::ComRef<EventSubscriptions> subscriptions;
};
CompatPart g_part;

bool IsWebAddress(const std::u16string& address) {
  return tw::WideCompareNoCaseN(address.c_str(), u"http:", 5) == 0 ||
         tw::WideCompareNoCaseN(address.c_str(), u"https:", 6) == 0;
}

std::u16string TableText(const char16_t* key) {
  const std::u16string text = YyxLoadString(u"IEBrowser.ini", key).c_str();
  return text == u"StringTable not found" ? std::u16string() : text;
}

std::u16string ParameterText(YzIStringDictionary* parameters, const char16_t* key) {
  StringPtr value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

CompatList::Sources ProcessSources() {
  CompatList::Sources sources;
  // The registrable domain, as IUri's GetDomain answers it for an address with a host.
  sources.uriDomain = [](const std::u16string& url) -> std::optional<std::u16string> {
    std::u16string scheme, host, path, domain;
    LONG port = 0;
    if (FAILED(SplitUrl(url, scheme, host, port, path)) || host.empty()) return std::nullopt;
    GetUrlDomain(url, domain);
    return domain;
  };
  // No Internet security manager answers zones here: no page is of the Local intranet.
  sources.urlZone = [](const std::u16string&) { return -1; };
  sources.storedDomains = [] {
    std::vector<std::u16string> sites;
    ReadTridentDatabaseDomains(sites);
    return sites;
  };
  sources.storeDomain = [](const std::u16string& site) {
    if (YTridentDatabase* database = YTridentDatabase::GetInstance()) database->AddDomain(site);
  };
  sources.unstoreDomain = [](const std::u16string& site) {
    if (YTridentDatabase* database = YTridentDatabase::GetInstance()) database->DeleteDomain(site);
  };
  sources.microsoftDomains = [] {
    std::vector<std::u16string> sites;
    ReadMicrosoftCompatList(sites, InstalledIe());
    return sites;
  };
  return sources;
}

// Switching per site is offered while not every site is shown in compatibility view.
bool SiteSwitchingOffered(const IEBrowserSettings& settings) {
  return settings.EnableSwitchingIE7CompatibilityMode && !settings.DisplayCompatibilityMode;
}

// The two actions' common part: the id and the language texts of the action's name.
class CompatAction : public YActionData {
 public:
  CompatAction(IEBrowserSettings* settings, const char16_t* name) : settings_(settings), name_(name) {
    if (YStringIdManager* ids = YyxGetStringIdManager()) id_ = UINT(ids->StringToId(name));
  }
  UINT STDMETHODCALLTYPE GetActionId() override { return id_; }
  void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) override {
    if (text) *text = CopyStringToYyxAlloc(TableText((u"Action" + name_ + u"Description").c_str()));
  }
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override {
    if (text) *text = CopyStringToYyxAlloc(TableText((u"Action" + name_ + u"Name").c_str()));
  }

 protected:
  IEBrowserSettings* settings_;

 private:
  std::u16string name_;
  UINT id_ = 0;
};

// Switches IE7 display for the active page's site and loads the page again.
class IE7CompatibleBrowseAction final : public CompatAction {
 public:
  explicit IE7CompatibleBrowseAction(IEBrowserSettings* settings) : CompatAction(settings, u"IE7CompatibleBrowseAction") {}
  bool STDMETHODCALLTYPE Execute() override {
    ComPtr<YIBrowser> page = GetActivePage();
    const std::u16string address = GetActivePageAddress();
    if (!page || !IsWebAddress(address)) return true;
    CompatList::Instance().Toggle(address);
    page->Refresh(true);
    page->Navigate(address.c_str());
    return true;
  }
  void STDMETHODCALLTYPE OnUpdateUI(YICmdUI* command) override {
    if (!command) return;
    const bool offered = InstalledIe().AtLeast(8, 0) && IsActiveTridentWebPage() && SiteSwitchingOffered(*settings_);
    command->Enable(offered);
    command->SetCheck(offered && CompatList::Instance().IsCompatibleUrl(GetActivePageAddress()) ? 1 : 0);
  }
};

// Switches the use of Microsoft's list, where switching per site is not offered.
class IE7CompatibleDataLoadAction final : public CompatAction {
 public:
  explicit IE7CompatibleDataLoadAction(IEBrowserSettings* settings) : CompatAction(settings, u"IE7CompatibleDataLoadAction") {}
  bool STDMETHODCALLTYPE Execute() override {
    on_ = !on_;
    CompatList::Instance().Reload(on_);
    return true;
  }
  void STDMETHODCALLTYPE OnUpdateUI(YICmdUI* command) override {
    if (!command) return;
    const bool offered = InstalledIe().AtLeast(8, 0) && IsActiveTridentWebPage() && !SiteSwitchingOffered(*settings_);
    command->Enable(offered);
    command->SetCheck(offered && on_ ? 1 : 0);
  }

 private:
  bool on_ = false;
};

void AddActions(IEBrowserSettings* settings) {
  YIClient* client = YyxGetClient();
  void* object = nullptr;
  if (!client || !client->GetModuleInterface(__uuidof(YIActionManager), &object) || !object) return;
  ComPtr<YIActionManager> manager = ComPtr<YIActionManager>::Adopt(static_cast<YIActionManager*>(object));
  for (YActionData* action : {static_cast<YActionData*>(new (std::nothrow) IE7CompatibleBrowseAction(settings)),
                              static_cast<YActionData*>(new (std::nothrow) IE7CompatibleDataLoadAction(settings))}) {
    if (!action) continue;
    action->AddRef();
    manager->AddAction(action);
    action->Release();
  }
}

HRESULT OnResetCompatibleBrowse(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  StringPtr value;
  bool include = false;
  if (properties && SUCCEEDED(properties->GetValue(u"client.IEBrowser-IncludesMSCompatibilityView", value.Put())))
    include = GetStdStringFromInterface(value.Get(), u"false") == u"true";
  if (g_part.settings) g_part.settings->IncludesMSCompatibilityView = include;
  CompatList::Instance().Reload(include);
  return S_OK;
}

HRESULT OnGetUserAgentBase(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  if (ParameterText(parameters.Get(), u"engine-id") != kTridentEngineId || !g_part.userAgentInEffect) return S_OK;
  event->AddResult(g_part.userAgentInEffect().c_str());
  return S_OK;
}

HRESULT OnSetCompatibleBrowse(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  const std::u16string address = ParameterText(parameters.Get(), u"uri");
  const bool compatible = ParameterText(parameters.Get(), u"compatible") == u"true";
  if (compatible != CompatList::Instance().IsCompatibleUrl(address)) CompatList::Instance().Toggle(address);
  return S_OK;
}

void ListenToEvents() {
  g_part.subscriptions = EventSubscriptions::Make();
  auto listen = [](LPCWSTR name, HRESULT (*handler)(YzIEvent*)) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([handler](LPCWSTR, YzIEvent* event) { return handler(event); }));
    if (g_part.subscriptions && listener) g_part.subscriptions->Add(name, listener.Get(), 0);
  };
  listen(u"TridentRenderingEngine.ResetIE7CompatibleBrowse", &OnResetCompatibleBrowse);
  listen(u"BrowserEngine.GetUserAgentBase", &OnGetUserAgentBase);
  listen(u"BrowserEngine.SetIE7CompatibleBrowse", &OnSetCompatibleBrowse);
}

}  // namespace

void InitializeIe7Compatibility(IEBrowserSettings& settings, std::function<std::u16string()> userAgentInEffect) {
  // A module that never finalised (a test's) leaves nothing to the next one.
  static const bool resetRegistered = [] {
    tw::RegisterPlatformResetHandler([] {
      // The services have gone before the reset: nothing here may unsubscribe from them.
      static auto* abandoned = new std::vector<tw::ComRef<EventSubscriptions>>;
      YTridentDatabase::AbandonInstance();
      if (g_part.subscriptions) abandoned->push_back(std::move(g_part.subscriptions));
      g_part = CompatPart();
    });
    return true;
  }();
  (void)resetRegistered;
  if (g_part.opened) return;
  g_part.opened = true;
  g_part.settings = &settings;
  g_part.userAgentInEffect = std::move(userAgentInEffect);
  if (YTridentDatabase* database = YTridentDatabase::GetInstance()) database->Open();
  CompatList& list = CompatList::Instance();
  list.Configure(InstalledIe().AtLeast(8, 0), ProcessSources());
  list.Reload(settings.IncludesMSCompatibilityView);
  list.SetFixUserAgentFlag(settings.FixUserAgentIE7Compat);
  list.SetSwitchingFlag(SiteSwitchingOffered(settings));
  list.SetIntranetFlag(settings.DisplayIntranetSitesCompatibilityMode);
  if (InstalledIe().AtLeast(8, 0) && SiteSwitchingOffered(settings)) RegisterIe7ProtocolHandlers();
  AddActions(&settings);
  ListenToEvents();
}

void CloseIe7Compatibility() {
  if (!g_part.opened) return;
  if (g_part.subscriptions) g_part.subscriptions->RemoveAll();
  YTridentDatabase::DeleteInstance();
  CompatList::Instance().Clear();
  g_part = CompatPart();
}

std::u16string GetPageAddress(YIBrowser* page) {
  if (!page) return {};
  WCHAR* address = nullptr;
  page->GetLocationUrl(&address);
  std::u16string text = address ? address : u"";
  YyxFree(address);
  return text;
}

std::u16string GetActivePageAddress() { return GetPageAddress(GetActivePage().Get()); }

bool IsActiveTridentWebPage() {
  ComPtr<YIBrowser> page = GetActivePage();
  if (!page) return false;
  ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(page->GetFactory());
  if (!factory) return false;
  WCHAR* guid = nullptr;
  factory->GetEngineGuid(&guid);
  const bool trident = guid && std::u16string(guid) == kTridentEngineId;
  YyxFree(guid);
  return trident && IsWebAddress(GetActivePageAddress());
}
