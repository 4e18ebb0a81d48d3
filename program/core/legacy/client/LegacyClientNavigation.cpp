// The legacy client's navigation: old-interface code opens addresses here. The active tab's
// blank page is reused when it can be, old plug-ins' sinks may choose the engine or rewrite the
// address, and new tabs open through the V2Client host after the activation settings and open
// modes. Every result is the window that shows the address, with one reference, or null. UI
// thread.
#include "client/LegacyClient.h"

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyHost.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIUriAction.h"
#include "modules/windowmanager/WindowManagerModule.h"
#include "ombrixlib/YIBookmarkItem.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

#include <ctime>

namespace {

std::u16string FixUpSchemeTypo(const std::u16string& address) {
  if (address.rfind(u"ttp://", 0) == 0) return u"h" + address;
  if (address.rfind(u"tp://", 0) == 0) return u"ht" + address;
  return address;
}

// Asks the sinks of the query in turn; the first that answers true, or sets its flag, gives the
// text that replaces the value.
template <class Sink, class Ask>
void AskReplacingSinks(std::u16string& value, const std::u16string& address, Ask ask) {
  if (!YyxGetClient()) return;
  ForEachLegacySink<Sink>([&](Sink* sink) {
    WCHAR* answer = nullptr;
    bool flag = false;
    const bool decided = ask(sink, address.c_str(), &answer, &flag);
    const std::u16string text = TakeFrameworkText(answer);
    if (decided || flag) value = text;
    return decided;
  });
}

void AskEngineChoice(std::u16string& engine, const std::u16string& address) {
  AskReplacingSinks<YIBrowserSelectEventSink>(engine, address, [](YIBrowserSelectEventSink* sink, LPCWSTR uri,
                                                                  WCHAR** text, bool* flag) {
    return sink->OnQueryBrowserGuid(uri, text, flag);
  });
}

void AskNavigate(std::u16string& address) {
  const std::u16string asked = address;
  AskReplacingSinks<YINavigateEventSink>(address, asked, [](YINavigateEventSink* sink, LPCWSTR uri, WCHAR** text,
                                                           bool* flag) { return sink->OnQueryNavigate(uri, text, flag); });
}

// The engine that the site's rule in "UriAction" names for the address; empty without one.
std::u16string RuleEngineFor(const WCHAR* address) {
  auto rules = PluginByName<YzIUriAction>("UriAction");
  ComPtr<YzIStringDictionary> rule;
  if (!address || !rules || FAILED(rules->GetRuleForUri(address, rule.Put())) || !rule) return {};
  StringPtr guid;
  if (FAILED(rule->GetValue(u"browser-guid", guid.Put()))) return {};
  return GetStdStringFromInterface(guid.Get(), u"");
}

std::u16string EngineOf(YIBrowser* browser) {
  LegacyInterfacePtr<YIBrowserFactory> factory(browser ? browser->GetFactory() : nullptr);
  FrameworkStringBuffer guid;
  if (factory) factory->GetEngineGuid(guid.Put());
  return guid.Text();
}

// The browser's option face ({BF0B0782-E48C-49C1-BC5C-9AD9CC9FF33C}, the view operations of the
// same object), or null when the engine's browser does not offer it.
ComPtr<YIBrowser> OptionFaceOf(YIBrowser* browser) {
  YIBrowser* options = nullptr;
  if (!browser || FAILED(browser->QueryInterface(kYIBrowserViewId, reinterpret_cast<void**>(&options))) || !options)
    return {};
  return ComPtr<YIBrowser>::Adopt(options);
}

ComPtr<YIWindow> ActiveWindow() {
  LegacyInterfacePtr<YIWindowManager> manager = ClientModule<YIWindowManager>();
  return manager ? ComPtr<YIWindow>::Adopt(manager->GetActiveWindow()) : ComPtr<YIWindow>();
}

// The active window when its page is a blank page that may be reused.
ComPtr<YIWindow> ReusableWindow(bool testLock) {
  ComPtr<YIWindow> window = ActiveWindow();
  ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(window ? window->GetBrowser() : nullptr);
  if (!browser || browser->GetStateValue1() != 2) return {};
  FrameworkStringBuffer address;
  browser->GetLocationUrl(address.Put());
  if (tw::WideCompareNoCase(address.Text(), u"about:blank") != 0) return {};
  if (testLock && browser->IsNavigationLocked()) return {};
  return window;
}

struct OpenMode {
  bool activate = false;
  bool newGroup = false;
  std::u16string groupId;
};

OpenMode ApplyOpenModeTable(int mode, bool activateSetting, YzITabController* controller) {
  OpenMode open;
  open.activate = activateSetting;
  switch (mode) {
    case 1: open.activate = true; break;
    case 2: open.activate = false; break;
    case 4: open.activate = !activateSetting; break;
    case 5: open.newGroup = true; break;
    case 6: {
      open.newGroup = true;
      open.activate = false;
      auto events = ServiceByName<YzIEventService>("EventService");
      auto parameters = YziStringDictionary::Create();
      ComPtr<YzIStringArray> results;
      if (events && parameters)
        events->FireEventNow(u"TabController.SetMultiOpenMode", parameters.Get(), results.Put());
      UINT count = 0;
      StringPtr first;
      if (results && SUCCEEDED(results->GetCount(&count)) && count > 0 && SUCCEEDED(results->GetAt(0, first.Put()))) {
        open.groupId = GetStdStringFromInterface(first.Get(), u"");
        open.newGroup = false;
      }
      break;
    }
    default: break;
  }
  INT multiOpen = 0;
  if (controller && SUCCEEDED(controller->GetControllerMode(&multiOpen)) && multiOpen == 2) open.activate = false;
  return open;
}

// A new tab through the host, which lets the old plug-ins veto it.
ComPtr<YIWindow> OpenTab(LegacyHost* host, const std::u16string& engine, const WCHAR* address,
                         const std::u16string& fixed, const OpenMode& open, YIWindow* opener) {
  if (!host) return {};
  return ComPtr<YIWindow>::Adopt(host->OpenLegacyTab(engine.c_str(), address ? fixed.c_str() : nullptr, open.activate,
                                                     open.newGroup, open.groupId.c_str(), opener, 0, 0, 0, 0, 0, 0,
                                                     0));
}

// The item's own open options into the settings; false when it has none.
bool ReadOwnOpenOptions(YIBookmarkItem* item, BookmarkOpenSettings& settings) {
  YBookmarkOpenOptions options;
  if (!item->GetOpenOptions(&options)) return false;
  const std::u16string engine = TakeFrameworkText(options.engine);
  settings.engine = engine.empty() ? u"auto" : engine;
  settings.optionText = TakeFrameworkText(options.optionText);
  settings.numberA = options.numberA;
  settings.lock = options.lock;
  settings.numberB = options.numberB;
  // The sixth and seventh flags trade places in the packed set: the browsers read it so.
  static constexpr BYTE kBits[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x40, 0x20};
  settings.flags = 0;
  for (int i = 0; i < 7; ++i)
    if (options.flags[i]) settings.flags = BYTE(settings.flags | kBits[i]);
  return true;
}

// The item's address, and the open options of the item or else of the nearest folder above it
// that has its own (the store's root ends the walk); false when none has them.
bool FillBookmarkOpenSettings(YIBookmarkItem* item, BookmarkOpenSettings& settings) {
  FrameworkStringBuffer address;
  item->GetAddress(address.Put());
  settings.address = address.Text();
  if (ReadOwnOpenOptions(item, settings)) return true;
  LegacyInterfacePtr<YIBookmarkModule> store = ClientModule<YIBookmarkModule>();
  if (!store) return false;
  LegacyInterfacePtr<YIBookmarkItem> root(store->GetRootItem());
  LegacyInterfacePtr<YIBookmarkItem> folder(item->GetParent());
  while (folder && !IsSameObject(folder.Get(), root.Get())) {
    YIBookmarkItem* old = nullptr;
    if (SUCCEEDED(folder->QueryInterface(__uuidof(YIBookmarkItem), reinterpret_cast<void**>(&old))) && old) {
      LegacyInterfacePtr<YIBookmarkItem> asked(old);
      if (ReadOwnOpenOptions(asked.Get(), settings)) return true;
    }
    folder = LegacyInterfacePtr<YIBookmarkItem>(folder->GetParent());
  }
  return false;
}

// The page's history provider is the bookmark it was opened from, when the item offers one.
void HandOverHistoryProvider(YIBrowser* browser, YIBookmarkItem* item) {
  if (!browser || !item) return;
  UnknownPtr provider;
  if (FAILED(item->QueryInterface(kBookmarkHistoryProviderId, reinterpret_cast<void**>(provider.Put()))) || !provider)
    return;
  YIBrowserHistory* history = nullptr;
  if (FAILED(browser->QueryInterface(kYIBrowserHistoryPartId, reinterpret_cast<void**>(&history))) || !history) return;
  LegacyInterfacePtr<YIBrowserHistory> held(history);
  history->SetHistoryProvider(provider.Get());
}

// The window's browser after switching it to the engine, unless the engine is "auto" or its own.
ComPtr<YIBrowser> BrowserOnEngine(YIWindow* window, const std::u16string& engine) {
  ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
  if (tw::WideCompareNoCase(engine, u"auto") != 0 && tw::WideCompareNoCase(engine, EngineOf(browser.Get())) != 0) {
    window->ChangeBrowser(engine.c_str());
    browser = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
  }
  return browser;
}

}  // namespace

YIWindow* LegacyClient::Navigate(const WCHAR* engine, const WCHAR* address, int openMode) {
  return NavigateFull(engine, address, openMode, false, 0, false, nullptr, nullptr);
}

YIWindow* LegacyClient::Navigate(const WCHAR* engine, const WCHAR* address, int openMode, bool optionFlag,
                                 DWORD optionValue) {
  return NavigateFull(engine, address, openMode, optionFlag, optionValue, false, nullptr, nullptr);
}

YIWindow* LegacyClient::NavigateWithFlags(const WCHAR* engine, const WCHAR* address, int openMode, bool settingsFlag,
                                          void* settings, YIBookmarkItem* item) {
  return NavigateFull(engine, address, openMode, false, 0, settingsFlag, settings, item);
}

bool LegacyClient::ApplyOpenSettings(YIBrowser* browser, const BookmarkOpenSettings& settings, const WCHAR* address) {
  if (!browser) return false;
  // The option face: the download-control flags, the automatic refresh, the zoom and the
  // character encoding, each kept for the page that the navigation loads.
  ComPtr<YIBrowser> options = OptionFaceOf(browser);
  if (!options) {
    browser->SetNavigationLock(settings.lock != 0, false);
    return false;
  }
  options->SetSecurityFlags(settings.flags, 1);
  options->Navigate(address ? address : u"");
  options->SetAutoRefresh(settings.numberB);
  if (settings.numberA != 0) options->SetZoom(settings.numberA, false);
  options->SetNavigationLock(settings.lock != 0, false);
  if (settings.optionText != u"auto" && settings.optionText != u"default")
    options->SetEncoding(settings.optionText.c_str(), false);
  return true;
}

YIWindow* LegacyClient::NavigateFull(const WCHAR* engineText, const WCHAR* address, int openMode, bool optionFlag,
                                     DWORD optionValue, bool settingsFlag, void* settings, YIBookmarkItem* item) {
  std::u16string engine = engineText ? engineText : u"auto";
  std::u16string fixed = FixUpSchemeTypo(address ? address : u"");
  // A site's engine rule is looked up by the address as it was asked for, before the mend.
  if (std::u16string ruled = RuleEngineFor(address); !ruled.empty()) engine = ruled;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> active;
  if (!tabs || !controller || FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group ||
      FAILED(group->GetActiveTab(active.Put())) || !active)
    return nullptr;

  if (ComPtr<YIWindow> window = ReusableWindow(true)) {
    ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
    std::u16string chosen = engine;
    AskEngineChoice(chosen, fixed);
    if (chosen != u"auto" && tw::WideCompareNoCase(chosen, EngineOf(browser.Get())) != 0) {
      window->ChangeBrowser(chosen.c_str());
      browser = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
    }
    if (optionFlag && browser)
      if (ComPtr<YIBrowser> options = OptionFaceOf(browser.Get())) options->SetSecurityFlags(int(optionValue), 1);
    // The rewritten address is known before the settings apply, so that the page is navigated
    // once, with the final address.
    AskNavigate(fixed);
    bool navigated = false;
    if (settingsFlag && settings && browser) {
      navigated = ApplyOpenSettings(browser.Get(), *static_cast<const BookmarkOpenSettings*>(settings), fixed.c_str());
      HandOverHistoryProvider(browser.Get(), item);
    }
    if (!navigated && browser) browser->Navigate(fixed.c_str());
    return window.Detach();
  }

  const OpenMode open = ApplyOpenModeTable(openMode, ReadBoolSetting(u"client.ClientSetting-ActivateNewWindow"),
                                           controller.Get());
  ComPtr<YIWindow> window = OpenTab(host_, engine, address, fixed, open, nullptr);
  if (window && open.activate) {
    if (ComPtr<YzITab> tab = TabOfBrowserObject(tabs.Get(), window.Get())) {
      VariantPtr guid = VariantPtr::Adopt(NewVariantFromString(engine.c_str()));
      tab->SetProperty(u"init-browser-guid", guid.Get());
      tabs->ActivateTab(tab.Get());
    }
  }
  return window.Detach();
}

YIWindow* LegacyClient::NavigateInNewTab(const WCHAR* engineText, const WCHAR* address, int openMode,
                                         YIWindow* opener) {
  const std::u16string engine = engineText ? engineText : u"auto";
  const std::u16string fixed = FixUpSchemeTypo(address ? address : u"");
  if (ComPtr<YIWindow> window = ReusableWindow(false)) {
    ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
    if (browser) browser->Navigate(fixed.c_str());
    return window.Detach();
  }
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  const OpenMode open = ApplyOpenModeTable(openMode, ReadBoolSetting(u"client.ClientSetting-ActivateNewWindow"),
                                           controller.Get());
  ComPtr<YIWindow> window = OpenTab(host_, engine, address, fixed, open, opener);
  ComPtr<YzITab> tab = window ? TabOfBrowserObject(tabs.Get(), window.Get()) : ComPtr<YzITab>();
  if (tab && open.activate) {
    VariantPtr guid = VariantPtr::Adopt(NewVariantFromString(engine.c_str()));
    tab->SetProperty(u"init-browser-guid", guid.Get());
    if (fixed == u"http://") {
      ComPtr<YziVariant> withoutNavigate = YziVariant::Create(true);
      tab->SetProperty(u"create-browser-without-navigate", static_cast<YzIVariant*>(withoutNavigate.Get()));
    }
    tabs->ActivateTab(tab.Get());
  } else if (tab && controller) {
    controller->LoadTabBrowserLater(tab.Get(), 0);
  }
  return window.Detach();
}

YIWindow* LegacyClient::OpenBookmarkItem(YIBookmarkItem* item, int openMode, bool inCurrentWindow) {
  if (!item) return nullptr;
  FrameworkStringBuffer text;
  item->GetText(text.Put());
  if (text.Text() == u"-") return nullptr;
  item->SetVisitCount(item->GetVisitCount() + 1);
  item->SetLastVisitTime(std::int64_t(std::time(nullptr)));
  BookmarkOpenSettings settings;
  const bool found = FillBookmarkOpenSettings(item, settings);
  std::u16string engine = found ? settings.engine : u"auto";
  std::u16string address = settings.address;
  if (engine == u"auto") {
    AskEngineChoice(engine, address);
    AskNavigate(address);
  }
  if (inCurrentWindow) {
    ComPtr<YIWindow> window = ActiveWindow();
    if (!window) return nullptr;
    ComPtr<YIBrowser> browser = BrowserOnEngine(window.Get(), engine);
    if (!browser) return window.Detach();
    // The option face navigates as it applies the settings; the page is loaded once.
    if (!(found && ApplyOpenSettings(browser.Get(), settings, address.c_str()))) browser->Navigate(address.c_str());
    return window.Detach();
  }
  LegacyInterfacePtr<YIWindowManager> manager = ClientModule<YIWindowManager>();
  const int before = manager ? manager->GetWindowCount() : -1;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(
      NavigateWithFlags(engine.c_str(), address.c_str(), openMode, found, found ? &settings : nullptr, item));
  // The blank page it reused (no new window) takes the engine the settings name.
  if (window && manager && manager->GetWindowCount() == before) BrowserOnEngine(window.Get(), engine);
  return window.Detach();
}
