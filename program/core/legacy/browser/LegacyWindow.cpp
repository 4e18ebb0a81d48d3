#include "browser/LegacyWindow.h"

#include <mutex>
#include <new>
#include <optional>
#include <unordered_set>

#include "base/BrowserPluginView.h"
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyHost.h"
#include "core_library/MainWindowLockGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace {

// The live windows, by their YIWindow address (the address other objects hold them by).
std::mutex& LiveLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_set<const void*>& LiveSet() {
  static std::unordered_set<const void*> set;
  return set;
}

// The view window of the active tab's old browser; 0 when any step is missing.
HWND GetActiveTabBrowserWindow() {
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzIBrowserList> list;
  if (!manager || FAILED(manager->GetBrowserList(list.Put())) || !list || !tabs || !TabControllerOf(tabs.Get()))
    return nullptr;
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  UnknownPtr legacy;
  if (FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put())) || !browser ||
      FAILED(list->GetLegacyBrowser(browser.Get(), legacy.Put())) || !legacy)
    return nullptr;
  ComPtr<YIBrowser> valued;
  legacy->QueryInterface(kYIBrowserValueId, valued.PutVoid());
  return valued ? valued->GetWindowHandle() : nullptr;
}

// The text of the first sink that answers true, when one does.
template <class Sink, class Ask>
std::optional<std::u16string> FirstSinkAnswer(Ask ask) {
  std::optional<std::u16string> answer;
  ForEachLegacySink<Sink>([&](Sink* sink) {
    WCHAR* text = nullptr;
    bool flag = false;
    const bool chosen = ask(sink, &text, &flag);
    std::u16string taken = TakeFrameworkText(text);
    if (chosen) answer = std::move(taken);
    return chosen;
  });
  return answer;
}

ComPtr<YIBrowser> LegacyOfBrowser(YzIBrowserList* list, YzIBrowser* browser) {
  UnknownPtr legacy;
  if (!list || FAILED(list->GetLegacyBrowser(browser, legacy.Put())) || !legacy) return {};
  return legacy.As<YIBrowser>();
}

}  // namespace

tw::ComRef<LegacyWindow> LegacyWindow::Create(LegacyHost* host) {
  auto* window = new (std::nothrow) LegacyWindow(host);
  if (window) window->AddRef();
  return tw::ComRef<LegacyWindow>::Adopt(window);
}

LegacyWindow::LegacyWindow(LegacyHost* host) : host_(host), subscriptions_(EventSubscriptions::Make()) {
  {
    std::lock_guard<std::mutex> guard(LiveLock());
    LiveSet().insert(static_cast<YIWindow*>(this));
  }
  if (!subscriptions_) return;
  auto add = [this](LPCWSTR id, HRESULT (LegacyWindow::*handler)(YzIEvent*)) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([this, handler](LPCWSTR, YzIEvent* event) { return (this->*handler)(event); }));
    if (listener) subscriptions_->Add(id, listener.Get(), 0);
  };
  add(u"YIBrowser.Destructor", &LegacyWindow::OnBrowserDestructor);
  add(u"Tab.Changed", &LegacyWindow::OnTabChanged);
}

LegacyWindow::~LegacyWindow() {
  destroying_ = true;
  // Still live while it ends, so that its browsers see it and let it go.
  EndForGood();
  std::lock_guard<std::mutex> guard(LiveLock());
  LiveSet().erase(static_cast<YIWindow*>(this));
}

std::size_t LegacyWindow::LiveCount() {
  std::lock_guard<std::mutex> guard(LiveLock());
  return LiveSet().size();
}

bool LegacyWindow::IsLive(const void* window) {
  std::lock_guard<std::mutex> guard(LiveLock());
  return window && LiveSet().count(window) != 0;
}

STDMETHODIMP LegacyWindow::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<NullDispatch<YIWindow>, YzIEndableBrowserObject>::Query(this, iid, out);
}

STDMETHODIMP_(ULONG) LegacyWindow::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) LegacyWindow::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  // A window whose browsers hold and drop it while it ends is not deleted twice.
  if (!destroying_) delete this;
  return 0;
}

STDMETHODIMP LegacyWindow::EndForGood() {
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_ = {};
  LetOldBrowserGo();
  engineBrowser_.Reset();
  return S_OK;
}

void LegacyWindow::SetOldBrowser(YIBrowser* browser, bool owned) {
  if (browser && owned) browser->AddRef();
  LetOldBrowserGo();
  old_ = browser;
  ownsOld_ = browser && owned;
}

void LegacyWindow::LetOldBrowserGo() {
  YIBrowser* previous = std::exchange(old_, nullptr);
  if (!previous) return;
  // The old browser holds this window; it lets go first, so that the window's count can end.
  ComPtr<YIBrowser> keep(previous);
  try {
    UnknownPtr holder = UnknownPtr::Adopt(previous->GetWindow());
    if (IsSameObject(holder.Get(), static_cast<YIWindow*>(this))) previous->SetWindow(nullptr);
  } catch (...) {
  }
  if (std::exchange(ownsOld_, false)) previous->Release();
}

bool LegacyWindow::Initialize() {
  placeholder_ = 1;
  if (auto guid = FirstSinkAnswer<YIBrowserSelectEventSink>([this](YIBrowserSelectEventSink* sink, WCHAR** text, bool* flag) {
        return sink->OnQueryBrowserGuid(address_.c_str(), text, flag);
      }))
    engineGuid_ = *guid;
  if (auto address = FirstSinkAnswer<YINavigateEventSink>([this](YINavigateEventSink* sink, WCHAR** text, bool* flag) {
        return sink->OnQueryNavigate(address_.c_str(), text, flag);
      }))
    address_ = *address;
  ComPtr<YIBrowser> placeholder = ComPtr<YIBrowser>::Adopt(host_ ? host_->CreatePlaceholderBrowser(nullptr) : nullptr);
  LetOldBrowserGo();
  if (placeholder) {
    old_ = placeholder.Detach();
    ownsOld_ = true;
    old_->SetWindow(static_cast<YIWindow*>(this));
    if (ComPtr<YIBrowser> valued = BrowserAtId(old_, kYIBrowserValueId))
      if (ComPtr<YIValue> guid = MakeTextValue(engineGuid_)) valued->SetValue(u"guid", guid.Get());
  }
  return true;
}

YIBrowser* LegacyWindow::GetBrowser() { return ComPtr<YIBrowser>(old_).Detach(); }

HWND LegacyWindow::GetWindowHandle() {
  ComPtr<YIBrowser> valued = BrowserAtId(old_, kYIBrowserValueId);
  return valued ? valued->GetWindowHandle() : nullptr;
}

BOOL LegacyWindow::GetRect(RECT* rect) { return GetWindowRect(GetWindowHandle(), rect); }

void LegacyWindow::GetTitle(WCHAR** title) {
  if (title) *title = CopyStringToYyxAlloc(title_);
}

void LegacyWindow::SetTitle(const WCHAR* title) {
  title_ = title ? title : u"";
  const std::u16string reported = title_;
  ForEachLegacySink<YIWindowEventSink>([this, &reported](YIWindowEventSink* sink) {
    sink->OnWindowTitleChanged(static_cast<YIWindow*>(this), reported.c_str());
    return false;
  });
}

IUnknown* LegacyWindow::GetParent() { return IsLive(parent_) ? parent_ : nullptr; }

void LegacyWindow::NotifyBrowserChanged(YIBrowser* browser) {
  ForEachLegacySink<YIWindowBrowserEventSink>([this, browser](YIWindowBrowserEventSink* sink) {
    sink->OnWindowBrowserChanged(static_cast<YIWindow*>(this), browser);
    return false;
  });
}

bool LegacyWindow::ChangeBrowser(const WCHAR* engineGuid) {
  if (busy_) return false;
  RestoreFlagGuard restore(busy_);
  busy_ = 1;
  MainWindowLockGuard frame;
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  if (!manager || FAILED(manager->GetBrowserList(list.Put())) || !list) return false;
  WCHAR* location = nullptr;
  if (old_) old_->GetLocationUrl(&location);
  const bool hasAddress = location != nullptr;
  const std::u16string address = TakeFrameworkText(location);
  const std::u16string requested = engineGuid ? engineGuid : u"";
  std::u16string guid = requested;
  if (tw::WideCompareNoCase(guid, u"auto") == 0) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    StringPtr setting;
    if (properties) properties->GetValue(u"client.ClientSetting-DefaultBrowserGuid", setting.Put());
    BrowserPluginView* plugins = host_ ? host_->BrowserPlugins() : nullptr;
    if (tw::WideCompareNoCase(GetStdStringFromInterface(setting.Get(), u""), u"auto") == 0 && plugins &&
        plugins->CountPlugins(true) >= 1)
      guid = plugins->GetEngineGuid(0, true);
  }
  const std::u16string navigateTo = hasAddress && address != u"http://" ? address : std::u16string();
  if (placeholder_) return BindPlaceholderToEngine(manager.Get(), list.Get(), guid, navigateTo);
  // A bound window passes the caller's text on; BrowserManager resolves "auto" itself.
  return SwitchEngine(manager.Get(), list.Get(), requested, navigateTo);
}

bool LegacyWindow::BindPlaceholderToEngine(YzIBrowserManager* manager, YzIBrowserList* list,
                                           const std::u16string& guid, const std::u16string& address) {
  placeholder_ = 0;
  ComPtr<YzIBrowser> browser = OpenEngineBrowser(manager, guid);
  if (!browser) return false;
  engineBrowser_ = browser;
  ComPtr<YIBrowser> legacy = LegacyOfBrowser(list, browser.Get());
  if (!legacy) return false;
  legacy->SetWindow(static_cast<YIWindow*>(this));
  ComPtr<YIBrowser> valued = BrowserAtId(legacy.Get(), kYIBrowserValueId);
  if (!address.empty()) legacy->Navigate(address.c_str());
  browserWindow_ = valued ? valued->GetWindowHandle() : nullptr;
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  const HWND active = GetActiveTabBrowserWindow();
  if ((!cabinet || cabinet->IsCabinetActive() != S_OK) && active && active != browserWindow_) {
    IUnknown* parent = GetParent();
    ComPtr<YIWindow> opener = UnknownPtr(parent).As<YIWindow>();
    const bool show = opener && IsWindowVisible(opener->GetWindowHandle());
    ShowWindow(browserWindow_, show ? SW_SHOW : SW_HIDE);
  }
  if (old_ && browserWindow_) {
    SetOldBrowser(legacy.Get(), true);
    NotifyBrowserChanged(legacy.Get());
  }
  return true;
}

bool LegacyWindow::SwitchEngine(YzIBrowserManager* manager, YzIBrowserList* list, const std::u16string& guid,
                                const std::u16string& address) {
  ComPtr<YzIBrowser> current = engineBrowser_;
  if (!current && old_) list->GetBrowserOfLegacy(old_, current.Put());
  std::u16string rememberedId;
  if (current) {
    UnknownPtr id;
    if (SUCCEEDED(current->GetProperty(u"browser-id", id.Put())))
      rememberedId = CStringToStdString(ValueToCString(id.ToHolder(), CStringW()));
  }
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  if (!controller || !current) return false;
  StringPtr currentId;
  current->GetBrowserId(currentId.Put());
  ComPtr<YzITab> tab;
  if (FAILED(controller->FindTabByBrowserId(GetStdStringFromInterface(currentId.Get(), u"").c_str(), tab.Put())) ||
      !tab)
    return false;
  for (LPCWSTR key : {u"__back-history", u"__forward-history"}) {
    UnknownPtr value;
    if (FAILED(current->GetProperty(key, value.Put())) || !value) continue;
    tab->SetProperty(key, value.As<YzIVariant>().Get());
  }
  ComPtr<YzIBrowser> browser = OpenEngineBrowser(manager, guid);
  if (!browser) return false;
  tab->SetBrowser(browser.Get());
  ComPtr<YzIBrowser> previousEngine = std::exchange(engineBrowser_, browser);
  ComPtr<YIBrowser> legacy = LegacyOfBrowser(list, browser.Get());
  if (!legacy) return false;
  legacy->SetWindow(static_cast<YIWindow*>(this));
  legacy->SetFocus();
  ComPtr<YIBrowser> valued = BrowserAtId(legacy.Get(), kYIBrowserValueId);
  if (!address.empty()) {
    legacy->Navigate(address.c_str());
    if (valued)
      if (ComPtr<YIValue> uri = MakeTextValue(address)) valued->SetValue(u"uri", uri.Get());
  }
  ComPtr<YIBrowserFactory> factory = ComPtr<YIBrowserFactory>::Adopt(legacy->GetFactory());
  if (factory && valued) {
    WCHAR* engine = nullptr;
    factory->GetEngineGuid(&engine);
    if (ComPtr<YIValue> text = MakeTextValue(TakeFrameworkText(engine))) valued->SetValue(u"__browser-guid", text.Get());
  }
  browserWindow_ = valued ? valued->GetWindowHandle() : nullptr;
  ShowWindow(browserWindow_, SW_SHOW);
  if (old_ && browserWindow_) {
    if (!rememberedId.empty()) manager->UnregisterBrowser(rememberedId.c_str());
    SetOldBrowser(legacy.Get(), true);
    NotifyBrowserChanged(legacy.Get());
    previousEngine.Reset();
  }
  return true;
}

ComPtr<YzIBrowser> LegacyWindow::OpenEngineBrowser(YzIBrowserManager* manager, const std::u16string& guid) {
  ComPtr<YziDictionary> options = YziDictionary::Create();
  if (options) BuildBrowserOptions(options.Get());
  ComPtr<YzIBrowser> browser;
  manager->OpenBrowser(guid.c_str(), u"http://", static_cast<YzIDictionary*>(options.Get()), browser.Put());
  return browser;
}

void LegacyWindow::BuildBrowserOptions(YzIDictionary* options) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab = TabOfBrowserObject(tabs.Get(), static_cast<YIWindow*>(this));
  if (!tab) return;
  auto read = [&tab](LPCWSTR key) {
    VariantPtr value;
    tab->GetProperty(key, value.Put());
    return value;
  };
  const std::u16string uri = CStringToStdString(VariantToCString(read(u"uri").Get()));
  const VariantPtr back = read(u"__back-history"), forward = read(u"__forward-history");
  if (back || forward) {
    for (LPCWSTR key : {u"__back-history", u"__forward-history", u"uri", u"title", u"user-agent-id",
                        u"from-last-session"})
      if (VariantPtr value = read(key)) options->SetValue(key, value.Get());
  }
  VariantPtr frame = read(u"frame-no");
  if (!frame) frame = VariantPtr::Adopt(NewVariantFromInt(1));
  if (frame) options->SetValue(u"frame-no", frame.Get());
  if (auto pages = PluginByName<YzIPageDataManager>("PageDataManager")) {
    StringPtr tabId, security;
    tab->GetId(tabId.Put());
    if (SUCCEEDED(pages->GetPageValue(GetStdStringFromInterface(tabId.Get(), u"").c_str(), u"client.Security",
                                      security.Put())) &&
        !GetStdStringFromInterface(security.Get(), u"").empty()) {
      VariantPtr text = VariantPtr::Adopt(NewVariantFromString(GetStdStringFromInterface(security.Get(), u"").c_str()));
      options->SetValue(u"security-id", text.Get());
    }
    // The tab's getter hands out the browser it has and makes none.
    ComPtr<YzIBrowser> current;
    if (uri != u"chrome://settings" && SUCCEEDED(tab->GetBrowser(current.Put())) && current) {
      UnknownPtr value;
      current->GetProperty(u"private", value.Put());
      StringPtr text = value.As<YzIString>();
      if (!GetStdStringFromInterface(text.Get(), u"").empty()) options->SetValue(u"private", value.Get());
    }
  }
}

HRESULT LegacyWindow::OnTabChanged(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  if (ParameterText(parameters.Get(), u"event") != u"SetBrowser" || ParameterText(parameters.Get(), u"timing") != u"after")
    return S_OK;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  if (!controller) return E_FAIL;
  ComPtr<YzITab> tab;
  if (FAILED(tabs->FindTab(ParameterText(parameters.Get(), u"tab-id").c_str(), tab.Put())) || !tab) return E_FAIL;
  UnknownPtr window;
  controller->GetTabBrowser(tab.Get(), window.Put());
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  const std::u16string newId = ParameterText(parameters.Get(), u"new-browser-id");
  if (!IsSameObject(window.Get(), static_cast<YIWindow*>(this)) || !manager || newId.empty()) return S_OK;
  ComPtr<YzIBrowser> browser;
  ComPtr<YzIBrowserList> list;
  if (FAILED(manager->FindBrowser(newId.c_str(), browser.Put())) || !browser ||
      FAILED(manager->GetBrowserList(list.Put())) || !list)
    return S_OK;
  ComPtr<YIBrowser> legacy = LegacyOfBrowser(list.Get(), browser.Get());
  if (!legacy) return S_OK;
  if (legacy.Get() != old_) {
    // The tab's browser owns this old browser; the window only points at it.
    SetOldBrowser(legacy.Get(), false);
    placeholder_ = 0;
  }
  legacy->SetWindow(static_cast<YIWindow*>(this));
  return S_OK;
}

HRESULT LegacyWindow::OnBrowserDestructor(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::uintptr_t address = ParseHexPointer(ParameterText(parameters.Get(), u"yibrowser").c_str());
  // The old browser is already going: it is forgotten, not released.
  if (old_ && address == reinterpret_cast<std::uintptr_t>(old_)) {
    old_ = nullptr;
    ownsOld_ = false;
  }
  return S_OK;
}
