// The browser's reactions to the engine's page events, its navigation lock and the placement of
// the engine window in the page area. UI thread, from the engine's message handlers, listeners
// and tasks.
#include "BrowserSupport.h"
#include "ChromiumBrowser.h"
#include "ChromiumEngine.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace chromium_browser;

namespace {

// The first re-parenting after start also takes a window that already sits in the host.
bool firstSwitchPending = true;
// A new platform state is a new start.
const bool firstSwitchReset = (tw::RegisterPlatformResetHandler([] { firstSwitchPending = true; }), true);

HWND HandleValue(YzIHandle* handle) {
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetValue(&value))) return nullptr;
  return static_cast<HWND>(value);
}

std::u16string VariantText(YzIVariant* value) {
  LPCWSTR text = nullptr;
  if (!value || FAILED(value->GetString(&text)) || !text) return {};
  return text;
}

bool IsBlank(const std::u16string& address) { return address.empty() || address == u"about:blank"; }

}  // namespace

void ChromiumBrowser::FireBrowserEvent(const char16_t* eventId, const char16_t* subEvent, bool now) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", subEvent);
  parameters->SetValue(u"uri", BrowserProperties::Stored(properties_.uri).c_str());
  parameters->SetValue(u"title", BrowserProperties::Stored(properties_.title).c_str());
  parameters->SetValue(u"browser-id", BrowserProperties::Stored(properties_.browserId).c_str());
  if (now) FireNow(eventId, parameters.Get());
  else FirePosted(eventId, u"", parameters.Get());
}

void ChromiumBrowser::OnLoadingStateChanged(bool loading) {
  if (loading) {
    properties_.Store(u"__busy", u"true");
    properties_.Erase(u"navigate_canceled");
    feeds_.clear();
    FireBrowserEvent(u"_eventV2.BrowserEvent", u"OnBrowseBegin", true);
    FireBrowserEvent(u"Browser.Changed", u"OnBrowseBegin", true);
    return;
  }
  properties_.Erase(u"__busy");
  const bool canceled = properties_.Find(u"navigate_canceled") != nullptr;
  if (loadedOnce_ && blankReplacePending_ && canceled) {
    // The first real page was stopped: the blank start page leaves the history anyway.
    blankReplacePending_ = false;
    history_.DropLeadingBlankPage();
    engine_->Commands().SendSimpleCommand(this, "clearNavigationHistory");
  }
  if (blankReplacePending_) return;
  FireBrowseComplete();
  pageSettings_.RequestExtensionInfoGuarded();
}

void ChromiumBrowser::OnMainFrameLoaded() {
  properties_.mainframeLoaded = u"true";
  FireBrowserEvent(u"Browser.Changed", u"OnLoadCompletedMainFrame", false);
  const std::u16string address = BrowserProperties::Stored(properties_.uri);
  if (loadedOnce_ && blankReplacePending_ && !IsBlank(address)) {
    blankReplacePending_ = false;
    if (history_.Index() < history_.Count()) history_.DropLeadingBlankPage();
    engine_->Commands().SendSimpleCommand(this, "clearNavigationHistory");
    FireBrowseComplete();
    pageSettings_.RequestExtensionInfoGuarded();
    if (auto empty = YziStringDictionary::Create()) FirePosted(u"NavigationHistory.Changed", u"YzV2Browser", empty.Get());
  }
  if (loadedOnce_ && !IsBlank(address)) {
    auto controller = TabControllerOf();
    auto tab = FindOwnTab();
    if (controller && tab && controller->CheckNavigationLock(tab.Get(), 0x10004) == S_OK) ApplyNavigationLock();
  }
}

void ChromiumBrowser::FireBrowseComplete() {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", u"OnBrowseComplete");
  parameters->SetValue(u"uri", BrowserProperties::Stored(properties_.uri).c_str());
  parameters->SetValue(u"title", BrowserProperties::Stored(properties_.title).c_str());
  parameters->SetValue(u"browser-id", BrowserProperties::Stored(properties_.browserId).c_str());
  FireNow(u"_eventV2.BrowserEvent", parameters.Get());
  FireNow(u"Browser.Changed", parameters.Get());
  parameters->SetValue(u"event", u"OnTopLevelDocumentComplete");
  FireNow(u"Browser.Changed", parameters.Get());
}

void ChromiumBrowser::OnSecurityStatusChanged(const std::u16string& status) {
  if (BrowserProperties::Stored(properties_.securityStatus) == status) return;
  properties_.securityStatus = status;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", u"OnSecurityStatusChanged");
  parameters->SetValue(u"uri", BrowserProperties::Stored(properties_.uri).c_str());
  parameters->SetValue(u"title", BrowserProperties::Stored(properties_.title).c_str());
  parameters->SetValue(u"state", status.c_str());
  parameters->SetValue(u"browser-id", BrowserProperties::Stored(properties_.browserId).c_str());
  FireNow(u"Browser.Changed", parameters.Get());
}

void ChromiumBrowser::OnUriChanged(const std::u16string& address) {
  if (!findText_.empty()) {
    // Ends the highlighting of the previous page.
    findText_.clear();
    engine_->Commands().Find(this, u"", true);
  }
  std::u16string icon;
  if (auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3")) {
    StringPtr known;
    if (SUCCEEDED(favicons->GetLink(address.c_str(), known.Put())) && known) {
      icon = GetStdStringFromInterface(known.Get(), u"");
    }
  }
  SetTabFaviconUri(GetText(u"browser-id"), icon);
}

void ChromiumBrowser::OnFaviconChanged(const std::u16string& page, const std::u16string& favicon) {
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  if (!favicons) return;
  const std::size_t colon = favicon.find(u':');
  const bool isData = colon != std::u16string::npos && tw::WideCompareNoCase(std::u16string_view(favicon).substr(0, colon), u"data") == 0;
  std::u16string icon;
  if (!favicon.empty() && !isData) {
    icon = ResolveFaviconUrl(page, favicon.c_str());
  } else {
    // A data icon is never fetched; the site's own icon stands in for it.
    std::u16string scheme, host, path;
    if (SUCCEEDED(SplitUrlIgnoringPort(page, scheme, host, path)) && !host.empty()) {
      if (!scheme.empty() && scheme.back() == u':') scheme.pop_back();
      icon = scheme + u"://" + host + u"/favicon.ico";
    }
  }
  favicons->CreateLink(page.c_str(), icon.c_str());
  if (icon.empty()) return;
  favicons->RequestFavicon(page.c_str());
  SetTabFaviconUri(GetText(u"browser-id"), icon);
}

void ChromiumBrowser::OnEngineTabActivated(bool announceOnly) {
  // A tab the engine brings forward closes a cabinet that is showing.
  if (!announceOnly && IsCabinetShown()) {
    if (auto parameters = YziStringDictionary::Create()) {
      FirePosted(u"YzCabinetDataManager.Cabinet.Exit", u"", parameters.Get());
    }
  }
  if (!active_) return;
  const std::u16string token = engine_->ProcessHost().GetIpcTokenOf(this);
  EngineProcess* process = engine_->ProcessHost().Process();
  if (!process) return;
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    HWND window = process->FindEngineWindow(token);
    tasks->CancelTask(u"ChromiumBrowser.OnActiveTabChanged");
    auto task = ComPtr<YzITask>::Adopt(MakeTask([window] {
      if (window) PostMessageW(window, WM_MOVE, 0, 0);
    }));
    if (task) tasks->PostDelayedTask(task.Get(), u"ChromiumBrowser.OnActiveTabChanged", 500, false);
  }
  HWND window = process->FindEngineWindow(token);
  if (window && !IsWindowVisible(window)) {
    FitWindowToParentRect(window, nullptr, 0, 0);
    ShowWindow(window, SW_SHOWNA);
  }
}

void ChromiumBrowser::ApplyNavigationLock() {
  auto controller = TabControllerOf();
  auto tab = FindOwnTab();
  if (!controller || !tab) return;
  ComPtr<YzIVariant> value;
  std::u16string lockUri;
  if (SUCCEEDED(tab->GetProperty(u"lock-uri", value.Put()))) lockUri = VariantText(value.Get());
  if (lockUri.empty()) {
    ComPtr<YzIVariant> uri;
    if (SUCCEEDED(tab->GetProperty(u"uri", uri.Put()))) lockUri = VariantText(uri.Get());
    if (auto text = StringVariant(lockUri)) tab->SetProperty(u"lock-uri", text.Get());
  }
  const bool lockKind = controller->CheckNavigationLock(tab.Get(), 0x10004) == S_OK;
  const bool locked = lockKind || controller->CheckNavigationLock(tab.Get(), 0x10002) == S_OK;
  ComPtr<YzIBrowser> browser;
  if (FAILED(tab->GetBrowser(browser.Put())) || !browser) return;
  UnknownPtr engineId;
  if (FAILED(browser->GetProperty(u"engine-id", engineId.Put())) || !engineId) return;
  if (VariantText(engineId.As<YzIVariant>().Get()) != ChromiumEngine::kEngineGuid) return;
  engine_->Commands().SetNavigationLock(this, locked, lockUri);
  if (lockKind) controller->SetNavigationLock(tab.Get(), 2);
}

void ChromiumBrowser::SwitchParent(const std::u16string& token) {
  HWND host = nullptr;
  if (YzWindow* hostWindow = engine_->ProcessHost().HostWindow()) {
    HandlePtr handle;
    if (SUCCEEDED(hostWindow->GetHandle(handle.Put()))) host = HandleValue(handle.Get());
  }
  EngineProcess* process = engine_->ProcessHost().Process();
  HWND window = process ? process->PeekEngineWindow(token) : nullptr;
  HWND parent = window ? GetParent(window) : nullptr;
  if (!window || !parent) return;
  const bool shown = IsWindowVisible(window);
  const bool parentShown = IsWindowVisible(parent);
  if (!firstSwitchPending && parent == host) {
    if (parentShown && !shown) {
      FitWindowToParentRect(window, nullptr, 0, 0);
      ShowWindow(window, SW_SHOWNA);
    }
    return;
  }
  firstSwitchPending = false;
  if (auto hidden = ServiceByName<YzIHiddenWindowService>("HiddenWindowService")) {
    HandlePtr handle;
    DWORD type = 0;
    if (SUCCEEDED(hidden->GetHiddenWindow(u"HiddenWindow", handle.Put())) && handle &&
        SUCCEEDED(handle->GetType(&type)) && type == 0x10001) {
      if (HWND parking = HandleValue(handle.Get())) {
        for (HWND other : process->WindowsBesides(token)) SetParent(other, parking);
      }
    }
  }
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if ((static_cast<DWORD>(style) & 0xEFFFFFFFu) != 0x46000000u) SetWindowLongW(window, GWL_STYLE, 0x46000000);
  if (host) SetParent(window, host);
  FitWindowToParentRect(window, nullptr, 0, 0);
  ShowWindow(window, SW_SHOWNA);
  if (auto parameters = YziStringDictionary::Create()) {
    parameters->SetValue(u"browser-id", BrowserProperties::Stored(properties_.browserId).c_str());
    FirePosted(u"ChromiumBrowser.SwitchParent", u"", parameters.Get());
  }
}
