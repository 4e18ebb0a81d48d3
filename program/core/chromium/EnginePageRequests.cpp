// What the user asks for inside a page and the engine's notices: keyword search, the links of a
// selection, popups, status texts, navigation by the user, the input-method state, the private
// page interface and the website-settings popup's position; and the handlers and core events
// the engine answers.
#include "ChromiumEngine.h"
#include "core_library/CallableAdapters.h"
#include "core_library/CorePages.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzISearchManager.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

void ChromiumEngine::FireEventPosted(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  for (const auto& [key, value] : values) parameters->SetValue(key, value.c_str());
  events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

void ChromiumEngine::RegisterPeripheryHandlers() {
  router_.AcceptUiCalls();
  // The handlers of a part of this engine, which lives as long as the router.
  auto addFor = [this](auto& part, const char* name, auto handler) {
    router_.SetHandler(name, [&part, handler](const std::string& n, const std::shared_ptr<const EnginePayload>& m) { (part.*handler)(n, m); });
  };
  addFor(createdTabs_, "TabCreated", &EngineCreatedTabs::OnTabCreated);
  addFor(pageImages_, "ThumbnailCreated", &EnginePageImages::OnThumbnailCreated);
  addFor(pageImages_, "SnapshotImageCreated", &EnginePageImages::OnSnapshotImageCreated);
  addFor(pageImages_, "TakeCaptureFull", &EnginePageImages::OnTakeCaptureFull);
  addFor(extensionHost_, "GetExtensionsAck", &EngineExtensionHost::OnGetExtensionsAck);
  addFor(extensionHost_, "ExtensionIconUpdated", &EngineExtensionHost::OnExtensionIconUpdated);
  addFor(extensionHost_, "ExtensionStateChanged", &EngineExtensionHost::OnExtensionStateChanged);
  // OnKeywordSearch: words the user chose to search for from a page run the default engine.
  router_.SetHandler("KeywordSearch", [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* searched = PayloadAs<KeywordSearchPayload>(message);
    if (!searched || !FindBoundBrowser(searched->tab_id)) return;
    if (auto search = PluginByName<YzISearchManager>("SearchManager"))
      search->Search(u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}", searched->keyword.c_str(), nullptr);
  });
  // OnAddSearchProvider: an OpenSearch description the page offers goes to the search bar through
  // SearchManager; no browser is needed.
  router_.SetHandler("AddSearchProvider", [](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* offered = PayloadAs<AddSearchProviderPayload>(message);
    if (!offered || offered->uri.empty()) return;
    if (auto search = PluginByName<YzISearchManager>("SearchManager")) search->AddSearchProvider(offered->uri.c_str());
  });
  RegisterPageFeatureHandlers();
}

void ChromiumEngine::SubscribeCoreEvents() {
  if (!subscriptions_) return;
  // Each listener holds the engine plainly: the subscriptions go with it.
  auto listenFor = [this](auto& part, LPCWSTR name, auto reaction) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([&part, reaction](LPCWSTR, YzIEvent* event) { return (part.*reaction)(event); }));
    if (listener) subscriptions_->Add(name, listener.Get(), 0);
  };
  auto listen = [this, &listenFor](LPCWSTR name, HRESULT (ChromiumEngine::*reaction)(YzIEvent*)) {
    listenFor(*this, name, reaction);
  };
  auto listenMatcher = [this, &listenFor](LPCWSTR name, HRESULT (EngineWindowMatcher::*reaction)(YzIEvent*)) {
    listenFor(windowMatcher_, name, reaction);
  };
  auto listenSettings = [this, &listenFor](LPCWSTR name, HRESULT (EngineSettings::*reaction)(YzIEvent*)) {
    listenFor(settings_, name, reaction);
  };
  auto listenExtensions = [this, &listenFor](LPCWSTR name, HRESULT (EngineExtensionHost::*reaction)(YzIEvent*)) {
    listenFor(extensionHost_, name, reaction);
  };
  listenSettings(u"Option.Changed", &EngineSettings::OnOptionChanged);
  listenSettings(u"HeadlineOption.Apply", &EngineSettings::OnHeadlineOptionApply);
  listenExtensions(u"GraphicResourceService.GetDynamicImage", &EngineExtensionHost::OnGetDynamicImage);
  listenSettings(u"ChromiumEngine.RemoveBrowsingData", &EngineSettings::OnRemoveBrowsingData);
  listenSettings(u"Client.Initialized", &EngineSettings::OnClientInitialized);
  listen(u"Client.Closing", &ChromiumEngine::OnClientClosing);
  listen(u"Client.Finalize", &ChromiumEngine::OnClientFinalize);
  listenSettings(u"TridentEngine.ImeStatusChanged", &EngineSettings::OnCoreImeStatusChanged);
  listenSettings(u"XmlWidget.ImeStatusChanged", &EngineSettings::OnCoreImeStatusChanged);
  listenExtensions(u"ChromiumBrowser.ExtensionAction", &EngineExtensionHost::OnExtensionAction);
  listenExtensions(u"ChromiumEngine.InstallUnpackedExtension", &EngineExtensionHost::OnInstallUnpackedExtension);
  listenExtensions(u"ChromiumEngine.InstallPackedExtension", &EngineExtensionHost::OnInstallPackedExtension);
  listen(u"Client.Action.About", &ChromiumEngine::OnAboutAction);
  listenSettings(u"Importer.LaterExecute", &EngineSettings::OnImporterLaterExecute);
  listenSettings(u"Client.Widget.Visible", &EngineSettings::OnWidgetVisible);
  listenMatcher(u"ChromiumProc.WidgetWinFound", &EngineWindowMatcher::OnWidgetWinFound);
  listenMatcher(u"YzXmlWidgetWindow.Active", &EngineWindowMatcher::OnMainWindowActive);
  listenMatcher(u"BrowserEngine.GetUserAgentBase", &EngineWindowMatcher::OnGetUserAgentBase);
}

// --- the steps of the page requests ---

void ChromiumEngine::OnDidNavigate(const DidNavigatePayload& navigated) {
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(navigated.tab_id);
  if (!browser) return;
  const char16_t* name = nullptr;
  if (navigated.navigation_type == 0 || navigated.navigation_type == 7) name = u"UserNavigate";
  else if (navigated.navigation_type == 8) name = u"Reload";
  if (!name) return;
  FireEventPosted(u"Browser.Changed", {{u"event", name},
                                  {u"browser-id", browser->GetText(u"browser-id")},
                                  {u"uri", browser->GetText(u"uri")}});
  browser->SetText(u"mainframe-loaded", u"");
}

std::u16string ChromiumEngine::OnPrivateApiCall(const NativeOmbrixPrivateAPIPayload& call) {
  ComPtr<ChromiumBrowser> browser = FindBoundBrowser(call.tab_id);
  if (!browser || !MayCallPrivatePageApi(browser->GetText(u"uri"))) return {};
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return {};
  static constexpr const char16_t* kNames[] = {u"funcname", u"p1", u"p2", u"p3", u"p4", u"p5"};
  for (std::size_t i = 0; i < call.arguments.size() && i < std::size(kNames); ++i) {
    parameters->SetValue(kNames[i], call.arguments[i].c_str());
  }
  // The calling page, so that a listener answers only the pages its calls are meant for.
  parameters->SetValue(u"uri", browser->GetText(u"uri").c_str());
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"BrowserExternalAPI.ombrixPrivateAPI", parameters.Get(), results.Put());
  UINT count = 0;
  StringPtr first;
  if (!results || FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put()))) return {};
  return GetStdStringFromInterface(first.Get(), u"");
}

HRESULT ChromiumEngine::OnAboutAction(YzIEvent*) {
  const bool held = (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000);
  ChromiumBrowser* shown = browsers_.ShownOf(1);
  if (held && shown) commands_.SendSimpleCommand(shown, "OpenTaskManager");
  return S_OK;
}

void ChromiumEngine::GetSiteInfoPopupPosition(int32_t& x, int32_t& y, int32_t& kind) {
  x = 0;
  y = 0;
  kind = 1;
  RECT area{};
  GetMainWindowWidgetRect(u"BrowserAreaWidget", &area);
  HWND main = GetWidgetHwnd(u"MainWindow");
  BOOL composition = FALSE;
  if (SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition) {
    kind = 2;
    RECT button{};
    GetMainWindowWidgetRect(u"AddressButtonWidget-btn-ic", &button);
    if (button.left > 0 || button.top > 0) {
      POINT corner{button.left, button.top};
      ClientToScreen(main, &corner);
      x = corner.x;
      y = corner.y;
    }
    return;
  }
  kind = 3;
  POINT topLeft{area.left, area.top}, bottomRight{area.right, area.bottom};
  ClientToScreen(main, &topLeft);
  ClientToScreen(main, &bottomRight);
  x = bottomRight.x - 27;
  y = topLeft.y - 16;
}

// --- page features ---
// The page features the engine reports besides navigation and tabs: feeds, search engines
// offered by a page, clicks on headline links and the results of asynchronous scripts. UI
// thread, from the dispatch of queued messages.

namespace {

void FireNowWith(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  for (const auto& [key, value] : values) parameters->SetValue(key, value.c_str());
  events->FireEventNow(name, parameters.Get(), nullptr);
}

}  // namespace

void ChromiumEngine::RegisterPageFeatureHandlers() {
  router_.SetHandler("RSSFeedFound", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
    auto* found = PayloadAs<RSSFeedFoundPayload>(message);
    if (!found) return;
    ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(found->tab_id, name, message);
    if (!browser) return;
    browser->OnFeedsFound(found->feeds);
    FireNowWith(u"ChromiumEngine.OnFeedFound", {{u"browser-id", browser->GetText(u"browser-id")}});
  });
  router_.SetHandler("FaviconChanged", [this](const std::string& name, const std::shared_ptr<const EnginePayload>& message) {
    auto* changed = PayloadAs<FaviconChangedPayload>(message);
    if (!changed) return;
    ComPtr<ChromiumBrowser> browser = FindBrowserOrHold(changed->tab_id, name, message);
    if (!browser) return;
    // A page without an address has no icon to link.
    const std::u16string page = browser->GetText(u"uri");
    if (!page.empty()) browser->OnFaviconChanged(page, changed->favicon_uri);
  });
  router_.SetHandler("AddOpenSearch", [](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* offered = PayloadAs<AddOpenSearchPayload>(message);
    // Asking for SearchManager makes it, so that its listener exists before the event.
    if (!offered || offered->uri.empty() || !PluginByName<IUnknown>("SearchManager")) return;
    FireNowWith(u"SearchManagerHelper.AddOpenSearch", {{u"name", offered->name},
                                                       {u"uri", tw::Utf8ToUtf16(offered->uri)},
                                                       {u"icon", tw::Utf8ToUtf16(offered->icon)}});
  });
  router_.SetHandler("SendHeadlineParams", [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* clicked = PayloadAs<SendHeadlineParamsPayload>(message);
    if (!clicked) return;
    ComPtr<ChromiumBrowser> browser = FindBoundBrowser(clicked->tab_id);
    if (!browser) return;
    FireNowWith(u"Headline.LinkClick",
                {{u"uri", clicked->uri}, {u"link-uri", clicked->link_uri}, {u"browser-id", browser->GetText(u"browser-id")}});
  });
  router_.SetHandler("ExecuteJavascriptAsyncResult", [this](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    auto* result = PayloadAs<ExecuteJavascriptAsyncResultPayload>(message);
    if (!result) return;
    ComPtr<ChromiumBrowser> browser = FindBoundBrowser(result->tab_id);
    if (!browser) return;
    FireNowWith(u"Browser.ExecuteJavascript", {{u"event", u"Result"},
                                               {u"browser-id", browser->GetText(u"browser-id")},
                                               {u"result", result->result},
                                               {u"script-id", result->script_id}});
  });
}
