#include "BrowserListServices.h"

#include <string>

#include "TabModelSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITabModel.h"
#include "platform/commdlg.h"

namespace tab {
namespace {

using widget_access::Parameter;

constexpr char16_t kThumbnailPrefix[] = u"widget://browser_thumbnail/";
constexpr std::size_t kThumbnailPrefixLength = 27;
constexpr UINT kThumbnailLifetimeMs = 86400000;  // a day
constexpr char16_t kPrivateApi[] = u"BrowserExternalAPI.ombrixPrivateAPI";

ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return parameters;
}

std::u16string Expanded(LPCWSTR placeholder) {
  const CStringW text = ExpandAppPlaceholders(placeholder);
  return std::u16string(text.GetString(), text.GetLength());
}

// The browser's picture of its page as PNG bytes; empty when the browser or a size is missing
// or the browser cannot take one.
ComPtr<YzIMemory> TakeThumbnail(YzIBrowser* browser, const std::u16string& width, const std::u16string& height) {
  auto arguments = YziDictionary::Create();
  if (!browser || width.empty() || height.empty() || !arguments) return {};
  for (auto [key, value] : {std::pair<LPCWSTR, std::u16string>{u"width", width},
                            {u"height", height},
                            {u"mime", u"image/png"},
                            {u"whole-image", u"true"}})
    arguments->SetValue(key, StringPtr::Adopt(YziString::FromStdString(value)).Get());
  IUnknown* inOut = static_cast<YzIDictionary*>(arguments.Get());
  if (FAILED(browser->ExecuteCommand(u"snapshot", nullptr, &inOut))) return {};
  UnknownPtr result;
  if (FAILED(arguments->GetValue(u"result", result.Put())) || !result) return {};
  return result.As<YzIMemory>();
}

}  // namespace

BrowserListServices::BrowserListServices() : subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_) {
    auto onImage = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      const HRESULT hr = OnGetDynamicImage(event);
      const HRESULT done = event ? event->Reserved() : S_OK;
      return FAILED(hr) ? hr : done;
    }));
    // The page's script calls arrive on the UI thread, which answers them from its services.
    auto onApi = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) {
      const HRESULT hr = OnPrivateApi(id, event);
      const HRESULT done = event ? event->Reserved() : S_OK;
      return FAILED(hr) ? hr : done;
    }));
    subscriptions_->Add(u"GraphicResourceService.GetDynamicImage", onImage.Get(), 1);
    subscriptions_->Add(kPrivateApi, onApi.Get(), 1);
  }
  if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
    auto open = ComPtr<YzIAction>::Adopt(MakeAction([](YzIStringDictionary*) { OpenLocalFile(); }));
    actions->RegisterAction(1, u"Open", open.Get(), nullptr);
  }
}

BrowserListServices::~BrowserListServices() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

ComPtr<BrowserListServices> BrowserListServices::Create() { return ComPtr<BrowserListServices>(Make()); }

HRESULT BrowserListServices::OnGetDynamicImage(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!parameters) return E_FAIL;
  const std::u16string id = Parameter(parameters.Get(), u"id");
  if (Parameter(parameters.Get(), u"timing") != u"before" || id.compare(0, kThumbnailPrefixLength, kThumbnailPrefix) != 0)
    return S_OK;
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!resources || !ServiceByName<YzIPropertyService>("PropertyService") || !manager) return E_FAIL;
  const std::u16string tabId = id.substr(kThumbnailPrefixLength);
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  if (!tabId.empty() && SUCCEEDED(manager->FindTab(tabId.c_str(), tab.Put())) && tab) tab->GetBrowser(browser.Put());
  auto picture = TakeThumbnail(browser.Get(),
                               ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                               u"client.TabDockSetting-TabPopupThumbnailWidth"),
                               ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                               u"client.TabDockSetting-TabPopupThumbnailHeight"));
  // A picture that could not be made leaves no stale one behind under the key.
  if (!picture || FAILED(resources->CacheImageFor(id.c_str(), picture.Get(), kThumbnailLifetimeMs)))
    resources->RemoveCachedImage(id.c_str());
  return S_OK;
}

HRESULT BrowserListServices::OnPrivateApi(LPCWSTR eventId, YzIEvent* event) {
  if (!ServiceByName<YzIPropertyService>("PropertyService") || !ServiceByName<YzIEventService>("EventService"))
    return E_FAIL;
  if (!eventId || std::u16string(eventId) != kPrivateApi || !event) return S_OK;
  auto parameters = ParametersOf(event);
  const std::u16string function = Parameter(parameters.Get(), u"funcname");
  const std::u16string first = Parameter(parameters.Get(), u"p1");
  if (function == u"GetBrowserState") {
    std::u16string answer;
    if (first == u"Name")
      answer = Expanded(u"{app}");
    else if (first == u"DisplayName")
      answer = Expanded(u"{appdisp}");
    else if (first == u"OS")
      answer = u"Windows";
    else if (first == u"Version")
      answer = Expanded(u"{version}");
    else
      return S_OK;
    return event->AddResult(answer.c_str());
  }
  if (function == u"SetBrowserAppearance" && first == u"FeedReader") {
    auto actions = PluginByName<YzIActionManager>("ActionManager");
    if (!actions) return E_FAIL;
    return actions->ExecuteAction(u"ShowPanel({'show':'dock','type':'feedreader','toggle':'false'})", nullptr);
  }
  return S_OK;
}

void BrowserListServices::OpenLocalFile() {
  static constexpr char16_t kFilter[] = u"Web ページ (*.htm;*.html)\0*.htm;*.html\0すべてのファイル (*.*)\0*.*\0";
  WCHAR path[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetWidgetHwnd(u"MainWindow");
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"htm";
  ofn.Flags = OFN_HIDEREADONLY | OFN_CREATEPROMPT;
  if (!GetOpenFileNameW(&ofn)) return;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return;
  controller->OpenUriDefault(path);
}

}  // namespace tab
