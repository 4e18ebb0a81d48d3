// What the user asks for inside a page and the engine's notices: keyword search, the links of a
// selection, popups, status texts, navigation by the user, the input-method state, the private
// page interface and the website-settings popup's position; and the hand-over of listener-thread
// work to the UI thread, behind the channel's earlier messages.
#include <array>

#include "ChromiumEngine.h"
#include "core_library/CallableAdapters.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

constexpr char kUiCallName[] = "UiThreadCall";

// Work for the UI thread, queued like an engine message so that it runs after the messages
// that came before it.
struct UiCallPayload : EnginePayload {
  std::function<void()> run;
};

// The maker's own sites that may call the private page interface: over HTTPS only, each ending
// at its host's "/", so that no longer host name that begins with the same text passes.
constexpr std::array<const char16_t*, 3> kPrivateApiPrefixes = {
    u"https://www.ombrix.example/",
    u"https://ombrix.example/",
    u"https://account.ombrix.example/",
};

std::u16string DirectoryPage(LPCWSTR key) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  StringPtr path;
  if (!directories || FAILED(directories->GetPath(key, path.Put()))) return {};
  std::u16string text = GetStdStringFromInterface(path.Get(), u"");
  if (text.empty()) return {};
  return (text.front() == u'/' ? u"file://" : u"file:///") + text;
}

bool SamePageNoCase(const std::u16string& page, const std::u16string& address) {
  return !page.empty() && page.size() == address.size() && tw::WideCompareNoCase(page, address) == 0;
}

bool MayCallPrivateApi(const std::u16string& page) {
  if (SamePageNoCase(DirectoryPage(u"file.siteupdats.html"), page)) return true;
  if (SamePageNoCase(DirectoryPage(u"file.cabinet.html"), page)) return true;
  for (const char16_t* prefix : kPrivateApiPrefixes) {
    if (page.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

void ChromiumEngine::FireEventPosted(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  for (const auto& [key, value] : values) parameters->SetValue(key, value.c_str());
  events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

void ChromiumEngine::PostToUiThread(std::function<void()> work) {
  auto call = std::make_shared<UiCallPayload>();
  call->run = std::move(work);
  OnIpcMessage(kUiCallName, std::move(call));
}

void ChromiumEngine::RegisterPeripheryHandlers() {
  handlers_[kUiCallName] = [](const std::string&, const std::shared_ptr<const EnginePayload>& message) {
    if (auto* call = dynamic_cast<const UiCallPayload*>(message.get()); call && call->run) call->run();
  };
  using Handler = void (ChromiumEngine::*)(const std::string&, const std::shared_ptr<const EnginePayload>&);
  auto add = [this](const char* name, Handler handler) {
    handlers_[name] = [this, handler](const std::string& n, const std::shared_ptr<const EnginePayload>& m) { (this->*handler)(n, m); };
  };
  add("TabCreated", &ChromiumEngine::OnTabCreated);
  add("ThumbnailCreated", &ChromiumEngine::OnThumbnailCreated);
  add("SnapshotImageCreated", &ChromiumEngine::OnSnapshotImageCreated);
  add("TakeCaptureFull", &ChromiumEngine::OnTakeCaptureFull);
  add("GetExtensionsAck", &ChromiumEngine::OnGetExtensionsAck);
  add("ExtensionIconUpdated", &ChromiumEngine::OnExtensionIconUpdated);
  add("ExtensionStateChanged", &ChromiumEngine::OnExtensionStateChanged);
  // "KeywordSearch" and "AddSearchProvider" go to SearchManager, which has no interface yet:
  // until it has, they find no handler here and are dropped.
  RegisterPageFeatureHandlers();
}

void ChromiumEngine::SubscribeCoreEvents() {
  if (!subscriptions_) return;
  // Each listener holds the engine plainly: the subscriptions go with it.
  auto listen = [this](LPCWSTR name, HRESULT (ChromiumEngine::*reaction)(YzIEvent*)) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([this, reaction](LPCWSTR, YzIEvent* event) { return (this->*reaction)(event); }));
    if (listener) subscriptions_->Add(name, listener.Get(), 0);
  };
  listen(u"Option.Changed", &ChromiumEngine::OnOptionChanged);
  listen(u"HeadlineOption.Apply", &ChromiumEngine::OnHeadlineOptionApply);
  listen(u"GraphicResourceService.GetDynamicImage", &ChromiumEngine::OnGetDynamicImage);
  listen(u"ChromiumEngine.RemoveBrowsingData", &ChromiumEngine::OnRemoveBrowsingData);
  listen(u"Client.Initialized", &ChromiumEngine::OnClientInitialized);
  listen(u"Client.Closing", &ChromiumEngine::OnClientClosing);
  listen(u"Client.Finalize", &ChromiumEngine::OnClientFinalize);
  listen(u"TridentEngine.ImeStatusChanged", &ChromiumEngine::OnCoreImeStatusChanged);
  listen(u"XmlWidget.ImeStatusChanged", &ChromiumEngine::OnCoreImeStatusChanged);
  listen(u"ChromiumBrowser.ExtensionAction", &ChromiumEngine::OnExtensionAction);
  listen(u"ChromiumEngine.InstallUnpackedExtension", &ChromiumEngine::OnInstallUnpackedExtension);
  listen(u"ChromiumEngine.InstallPackedExtension", &ChromiumEngine::OnInstallPackedExtension);
  listen(u"Client.Action.About", &ChromiumEngine::OnAboutAction);
  listen(u"Importer.LaterExecute", &ChromiumEngine::OnImporterLaterExecute);
  listen(u"Client.Widget.Visible", &ChromiumEngine::OnWidgetVisible);
  listen(u"ChromiumProc.WidgetWinFound", &ChromiumEngine::OnWidgetWinFound);
  listen(u"YzXmlWidgetWindow.Active", &ChromiumEngine::OnMainWindowActive);
  listen(u"BrowserEngine.GetUserAgentBase", &ChromiumEngine::OnGetUserAgentBase);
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
  if (!browser || !MayCallPrivateApi(browser->GetText(u"uri"))) return {};
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return {};
  static constexpr const char16_t* kNames[] = {u"funcname", u"p1", u"p2", u"p3", u"p4", u"p5"};
  for (std::size_t i = 0; i < call.arguments.size() && i < std::size(kNames); ++i) {
    parameters->SetValue(kNames[i], call.arguments[i].c_str());
  }
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"BrowserExternalAPI.ombrixPrivateAPI", parameters.Get(), results.Put());
  UINT count = 0;
  StringPtr first;
  if (!results || FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put()))) return {};
  return GetStdStringFromInterface(first.Get(), u"");
}

HRESULT ChromiumEngine::OnAboutAction(YzIEvent*) {
  const bool held = (GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState(VK_SHIFT) & 0x8000);
  auto it = activeBrowserOfFrame_.find(1);
  if (held && it != activeBrowserOfFrame_.end() && it->second) SendSimpleCommand(it->second, "OpenTaskManager");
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
