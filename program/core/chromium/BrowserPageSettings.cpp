// The browser's per-tab settings: the page security switches (a page value of PageDataManager,
// else the defaults), the user agent, the engine's extension list and its icons, and the two
// own pages of the core. UI thread.
#include "BrowserPageSettings.h"

#include <exception>

#include "BrowserSupport.h"
#include "ChromiumBrowser.h"
#include "ChromiumEngine.h"
#include "core_library/CorePages.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "platform/utf16.h"

using namespace chromium_browser;

namespace {

// The plug-in switch is two bits wide. ApplySecuritySettings turns plug-ins on when either bit is
// set, while the default switches set both. Mask 0x13, for example, has 0x01, 0x02 and 0x10 and so
// allows all three features.
constexpr uint32_t kJavaScript = 0x01, kPlugIn = 0x06, kLoadPicture = 0x10;

std::u16string TabIdOf(YzITab* tab) {
  StringPtr id;
  if (!tab || FAILED(tab->GetId(id.Put())) || !id) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

std::u16string BrowserIdOf(YzITab* tab) {
  ComPtr<YzIBrowser> browser;
  if (!tab || FAILED(tab->GetBrowser(browser.Put())) || !browser) return {};
  StringPtr id;
  if (FAILED(browser->GetBrowserId(id.Put())) || !id) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

// The leading decimal number of the id; 0 when it is none or out of the mask's range.
uint32_t SecurityMask(const std::u16string& id) {
  uint64_t value = 0;
  for (char16_t c : id) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    // The test runs after each digit, so value is at most 0xFFFFFFFF before the next
    // multiplication and 64 bits cannot overflow. "17x" stops at the x and gives 17, that is 0x11:
    // script and pictures without plug-ins. "4294967296" is one too large and gives 0.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

bool IsDirectoryFileUrl(const char16_t* key, const std::u16string& address) {
  // The temporary smart pointer lives until the whole expression ends, so the raw service pointer
  // stays valid during IsCorePage.
  return IsCorePage(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), key, address);
}

bool IsSiteUpdatesPageUrl(const std::u16string& address) { return IsDirectoryFileUrl(kSiteUpdatesPageKey, address); }
bool IsCabinetPageUrl(const std::u16string& address) { return IsDirectoryFileUrl(kCabinetPageKey, address); }

// True means the address was one for which the bar had to be decided here, even when no widget
// changed. False leaves the bar alone: a blank page, a shown cabinet, no settings service, or a
// user setting that shows the bar anyway.
bool UpdateBookmarkBarForPage(const std::u16string& address) {
  if (address == u"about:blank") return false;
  // A shown cabinet keeps the bar as it is.
  if (IsCabinetShown()) return false;
  if (!ServiceByName<YzIPropertyService>("PropertyService")) return false;
  if (ParseBoolText(SettingText(u"client.Window-ShowBookmarkBarWidget"), false)) return false;
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  if (!factory) return true;
  // A user who hides the bar still sees it on the site-updates page.
  if (factory->SetWidgetVisible(u"BookmarkBarWidget", IsSiteUpdatesPageUrl(address)) == S_OK) factory->UpdateMainWindow();
  return true;
}

// In doubt the browser counts as shown: a missing manager, active tab, controller or group answers
// true. Only a group without an activated tab, or settled tabs whose active browser has another
// id, answer false.
bool IsShownBrowserId(const std::u16string& browserId) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return true;
  ComPtr<YzITab> current;
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (FAILED(manager->GetActiveTab(current.Put())) || !current || FAILED(manager->GetTabController(controller.Put())) ||
      !controller || FAILED(manager->GetTargetGroup(group.Put())) || !group) {
    return true;
  }
  ComPtr<YzITab> committed;
  if (FAILED(group->GetActivatedTab(committed.Put())) || !committed) return false;
  // While a switch is under way either tab may be the one shown.
  if (TabIdOf(current.Get()) != TabIdOf(committed.Get())) return true;
  ComPtr<YzIBrowser> browser;
  if (FAILED(current->GetBrowser(browser.Put())) || !browser) return true;
  return BrowserIdOf(current.Get()) == browserId;
}

// No tab, no page data manager and no stored value all give the same empty text, which
// UpdateSecurity takes as "no id".
std::u16string BrowserPageSettings::SecurityId() const {
  auto tab = browser_.FindOwnTab();
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  if (!tab || !pages) return {};
  StringPtr value;
  if (FAILED(pages->GetPageValue(TabIdOf(tab.Get()).c_str(), u"client.Security", value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

void BrowserPageSettings::UpdateSecurity() {
  // The request is taken and cleared first, so it holds for this one run whichever branch is left
  // by.
  const bool requested = securityUpdateRequested_;
  securityUpdateRequested_ = false;
  const std::u16string id = SecurityId();
  if (!id.empty()) {
    // An id that is present but has no leading number still counts as an id: its mask is 0, which
    // turns script, plug-ins and pictures off instead of falling back to the default switches.
    ApplySecuritySettings(SecurityMask(id));
    browser_.SetText(u"__security", id);
    return;
  }
  // This removal has to come before the HasText test below. With the old text gone, a requested
  // update that finds no id goes on to the defaults; otherwise the remembered id would keep them
  // from being applied.
  if (requested) browser_.RemoveText(u"__security");
  // A tab keeps the settings of its last id until an explicit request finds none.
  if (!browser_.HasText(u"__security")) ApplyDefaultQuickSecurity();
}

void BrowserPageSettings::ApplyDefaultQuickSecurity() {
  if (!ServiceByName<YzIPropertyService>("PropertyService")) return;
  uint32_t mask = 0;
  const struct {
    const char16_t* key;
    uint32_t bit;
  } switches[] = {{u"client.QuickSecurity-Default-JavaScript", kJavaScript},
                  {u"client.QuickSecurity-Default-PlugIn", kPlugIn},
                  {u"client.QuickSecurity-Default-LoadPicture", kLoadPicture}};
  for (const auto& entry : switches) {
    // Only the exact text "true" sets a switch, so an absent setting is off. With script and
    // pictures "true" and plug-ins "false" the mask is 0x01 | 0x10 = 0x11.
    if (SettingText(entry.key) == u"true") mask |= entry.bit;
  }
  ApplySecuritySettings(mask);
}

void BrowserPageSettings::ApplySecuritySettings(uint32_t mask) {
  // Read anew on each call, so a changed headline setting reaches the engine with the next
  // security update, whether the mask came from an id or from the defaults.
  const bool headlineScriptOff = ParseBoolText(SettingText(u"client.HeadlineExtension-DisableScript"), false);
  browser_.Engine()->Commands().SetSecuritySettings(&browser_, (mask & kLoadPicture) != 0,
                                                    (mask & kJavaScript) != 0, (mask & kPlugIn) != 0,
                                                    headlineScriptOff, false);
}

void BrowserPageSettings::SetUserAgentId(const std::u16string& id) {
  const std::optional<std::u16string> userAgent = UserAgentOf(id);
  // No value means the user agent manager itself is missing; the kept id and the engine's tab then
  // stay as they were.
  if (!userAgent) return;
  // The argument may be userAgentId_ itself, as when OnUserAgentUpdated calls. Both arms of the
  // conditional make a new string, so the assignment never reads from what it overwrites.
  userAgentId_ = userAgent->empty() ? std::u16string() : id;
  // An unknown id sends the empty text, which gives the tab the engine's own user agent.
  browser_.Engine()->Commands().SetUserAgent(&browser_, *userAgent);
}

HRESULT BrowserPageSettings::OnUserAgentUpdated(YzIEvent* event) {
  auto parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  // An event without an id reads as empty text and therefore matches a browser that holds no id.
  if (DictText(parameters.Get(), u"user-agent-id") == userAgentId_) SetUserAgentId(userAgentId_);
  return S_OK;
}

void BrowserPageSettings::ScheduleExtensionInfoRequest() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // The browser's own task name: a request of one browser never cancels another's.
  char name[64];
  // The name is 37 characters plus at most 16 hex digits, which fits the buffer with its
  // terminator.
  std::snprintf(name, sizeof name, "ChromiumBrowser.RequestExtensionInfo.%llx",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(&browser_)));
  const std::u16string taskName = tw::Utf8ToUtf16(name);
  auto tab = browser_.FindOwnTab();
  if (!tab) return;
  ComPtr<YzIBrowser> tabBrowser;
  if (FAILED(tab->GetBrowser(tabBrowser.Put())) || !tabBrowser) return;
  // The ids are captured as text now and compared with the active tab when the task runs, so a tab
  // switch in between drops the request.
  const std::u16string tabId = TabIdOf(tab.Get());
  const std::u16string browserId = BrowserIdOf(tab.Get());
  // Cancelling just before posting restarts the wait: calls at 0 and 60 ms send one request at
  // about 160 ms. The early returns above leave a waiting task in place.
  tasks->CancelTask(taskName.c_str());
  // The task can outlive the browser, so it holds a weak handle and does nothing once the browser
  // is gone.
  const WeakSelf<ChromiumBrowser>::Weak weak = browser_.WeakHandle();
  auto task = ComPtr<YzITask>::Adopt(MakeTask([weak, tabId, browserId] {
    if (ChromiumBrowser* browser = weak.Get()) browser->PageSettings().RequestExtensions(tabId, browserId);
  }));
  if (task) tasks->PostDelayedTask(task.Get(), taskName.c_str(), 100, false);
}

void BrowserPageSettings::RequestExtensionInfoGuarded() {
  try {
    ScheduleExtensionInfoRequest();
  } catch (const std::exception&) {
    // A failed request leaves the extension bar as it is; the next tab switch asks again.
  }
}

void BrowserPageSettings::RequestExtensions(const std::u16string& tabId, const std::u16string& browserId) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return;
  ComPtr<YzITab> active;
  if (FAILED(manager->GetActiveTab(active.Put())) || !active) return;
  // Both ids are needed, since the same tab may have been given another browser during the delay.
  if (TabIdOf(active.Get()) != tabId || BrowserIdOf(active.Get()) != browserId) return;
  browser_.Engine()->Commands().SendSimpleCommand(&browser_, "GetExtensions");
}

void BrowserPageSettings::SetExtensionInfo(const std::vector<engine_protocol::ExtensionInfo>& list) {
  // The list is replaced before the icons are stored. If the loop below ends early,
  // BuildExtensionUiState already works from the new list, but no update event is fired.
  extensions_ = list;
  for (const auto& record : extensions_) {
    if (record.icon_pixels.empty()) continue;
    // The margin of a scaled icon follows the bar's unscaled side.
    if (StoreExtensionIcon(record.id, record.icon_width, record.icon_height, record.icon_pixels, 25, true) ==
        ExtensionIconStore::kNoImage) {
      return;
    }
  }
  auto parameters = YziStringDictionary::Create();
  if (parameters) FirePosted(u"Browser.ExtensionInfo.Update", u"", parameters.Get());
}

ComPtr<YzIArray> BrowserPageSettings::BuildExtensionUiState() const {
  ComPtr<YzIArray> array = YziArray::Create();
  if (!array) return array;
  for (const auto& record : extensions_) {
    // Hidden extensions are left out here only; extensions_ keeps them, and their icons are stored
    // too.
    if (!record.visible) continue;
    auto entry = YziStringDictionary::Create();
    auto context = YziStringDictionary::Create();
    if (!entry || !context) continue;
    // Each menu item is keyed by its command id in decimal, so command 7 titled "Options" becomes
    // "7": "Options". The finished dictionary goes into the entry as JSON text, because the entry
    // holds strings.
    for (const auto& [commandId, title] : record.context_items) {
      context->SetValue(tw::Utf8ToUtf16(std::to_string(commandId)).c_str(), title.c_str());
    }
    entry->SetValue(u"id", AnsiToWide(record.id.c_str()).c_str());
    entry->SetValue(u"name", record.name.c_str());
    entry->SetValue(u"type", record.is_browser_action ? u"browser-action" : u"page-action");
    entry->SetValue(u"homepage-url", tw::Utf8ToUtf16(record.homepage_url).c_str());
    entry->SetValue(u"options-url", tw::Utf8ToUtf16(record.options_url).c_str());
    entry->SetValue(u"context", ValueToPtreeJsonText(context.Get()).c_str());
    array->Add(static_cast<YzIStringDictionary*>(entry.Get()));
  }
  return array;
}
