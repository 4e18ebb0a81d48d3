#include "ActionHelpers.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "ActionText.h"
#include "TabModelSupport.h"
#include "core_library/MessageBoxes.h"
#include "core_library/PageScripts.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemFunctions.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/shell.h"

namespace input {

using tab::BrowserText;
using tab::TabText;
using tab::TextOf;
using tab::ValueText;

std::u16string ArgumentText(YzIStringDictionary* args, LPCWSTR key) {
  StringPtr value;
  if (args) args->GetValue(key, value.Put());
  return TextOf(value.Get());
}

ComPtr<YzITab> GetTargetTab(YzIStringDictionary* args) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return {};
  const std::u16string tabId = ArgumentText(args, u"target-tab-id");
  const std::u16string groupId = ArgumentText(args, u"target-group-id");
  ComPtr<YzITab> tab;
  if (!tabId.empty() && SUCCEEDED(manager->FindTab(tabId.c_str(), tab.Put())) && tab) return tab;
  ComPtr<YzITabGroup> group;
  if (groupId.empty() || FAILED(manager->FindGroup(groupId.c_str(), group.Put())) || !group) {
    group.Reset();
    manager->GetTargetGroup(group.Put());
  }
  tab.Reset();
  if (group) group->GetTargetTab(tab.Put());
  return tab;
}

ComPtr<YzIBrowser> GetTabBrowser(YzITab* tab) {
  ComPtr<YzIBrowser> browser;
  if (tab) tab->GetBrowser(browser.Put());
  return browser;
}

ComPtr<YzIBrowser> GetTargetBrowser(YzIStringDictionary* args) { return GetTabBrowser(GetTargetTab(args).Get()); }

ComPtr<YzITab> GetCommandTab(YzIStringDictionary* args) {
  const HWND front = GetForegroundWindow();
  if (front && front == GetWidgetHwnd(u"MainWindow")) return GetTargetTab(args);
  // A popup frame in front takes the command for its own tab.
  if (auto frames = PluginByName<YzIPopupFrameManager>("PopupFrameManager")) {
    INT frame = 0;
    ComPtr<YzITab> tab;
    if (SUCCEEDED(frames->GetFrameNoOfWindow(front, &frame)) && SUCCEEDED(frames->GetFrameTab(frame, tab.Put())) && tab)
      return tab;
  }
  return GetTargetTab(args);
}

HRESULT ExecBrowserCommand(YzIStringDictionary* args, LPCWSTR command, YzIStringDictionary* commandParameters,
                           IUnknown** result) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return E_FAIL;
  ComPtr<YzITab> tab = GetCommandTab(args);
  if (!tab) return S_OK;
  ComPtr<YzIBrowser> browser = GetTabBrowser(tab.Get());
  if (!browser) return E_FAIL;
  const std::u16string engine = ArgumentText(args, u"Engine");
  if (!engine.empty() && engine != BrowserText(browser.Get(), u"engine-id")) {
    const CStringW caption = ExpandAppPlaceholders(TranslateText(u"{appdisp}", "ActionImplCommon", 324));
    const int answer = ShowMessageBox(
        TranslateText(u"Blink エンジンではこの機能は使用できません。\nTrident エンジンに切り替えますか？", "ActionImplCommon", 324),
        MB_YESNO, 0, caption.GetString(), 0, 0);
    // The controller has no engine switch: a Yes switches nothing, and the command does not run
    // on a page that cannot carry it out.
    (void)answer;
    return S_OK;
  }
  return browser->ExecuteCommand(command, commandParameters, result);
}

HRESULT ExecGroupCommand(YzIStringDictionary* args, LPCWSTR command, YzIStringDictionary* commandParameters,
                         IUnknown** result) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  if (!manager) return E_FAIL;
  const std::u16string groupId = ArgumentText(args, u"target-group-id");
  ComPtr<YzITabGroup> group;
  if (groupId.empty() || FAILED(manager->FindGroup(groupId.c_str(), group.Put())) || !group) {
    group.Reset();
    manager->GetTargetGroup(group.Put());
  }
  if (!group) return E_FAIL;
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
    if (ComPtr<YzIBrowser> browser = GetTabBrowser(tab.Get())) browser->ExecuteCommand(command, commandParameters, result);
  }
  return S_OK;
}

std::u16string GetTabText(YzITab* tab, LPCWSTR key) {
  if (!tab) return {};
  if (ComPtr<YzIBrowser> browser = GetTabBrowser(tab)) return BrowserText(browser.Get(), key);
  return TabText(tab, key);
}

std::u16string GetTargetBrowserText(YzIStringDictionary* args, LPCWSTR key) {
  return GetTabText(GetTargetTab(args).Get(), key);
}

HRESULT OpenUriInNewTab(std::u16string_view text) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return E_FAIL;
  while (!text.empty() && std::iswspace(wint_t(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(wint_t(text.back()))) text.remove_suffix(1);
  std::u16string uri(text);
  for (const auto& [cut, missing] : {std::pair{u"ttp://", u"h"}, {u"tp://", u"ht"}, {u"p://", u"htt"}, {u"://", u"http"}}) {
    if (text.starts_with(cut)) {
      uri = missing + uri;
      break;
    }
  }
  return controller->OpenUri(uri.c_str(), nullptr, nullptr, nullptr);
}

HRESULT OpenUrlsIniUri(LPCWSTR name, const std::u16string& suffix) {
  const CStringW base = GetUrlFromUrlsIni(name);
  return OpenUriInNewTab(std::u16string(base.GetString()) + suffix);
}

std::vector<std::u16string> FindUrisInText(std::u16string_view text) {
  static constexpr std::pair<std::u16string_view, std::u16string_view> kForms[] = {
      {u"http://", u""}, {u"https://", u""}, {u"ttp://", u"h"}, {u"tp://", u"ht"}, {u"://", u"http"}, {u"www.", u"http://"}};
  std::vector<std::u16string> found;
  size_t from = 0;
  while (from < text.size()) {
    size_t at = std::u16string_view::npos;
    std::u16string_view completion;
    for (const auto& [form, missing] : kForms) {
      const size_t position = text.find(form, from);
      if (position < at) {
        at = position;
        completion = missing;
      }
    }
    if (at == std::u16string_view::npos) break;
    std::u16string uri(completion);
    size_t end = at;
    while (end < text.size()) {
      const wint_t c = wint_t(text[end]);
      if (!std::iswprint(c) || std::iswspace(c) || c == u'"') break;
      uri += text[end++];
    }
    if (uri.size() > completion.size() && std::find(found.begin(), found.end(), uri) == found.end())
      found.push_back(uri);
    if (end >= text.size()) break;
    from = end + 1;
  }
  return found;
}

void OpenUrisFromText(std::u16string_view text) {
  const std::vector<std::u16string> uris = FindUrisInText(text);
  if (uris.empty()) return;
  std::u16string message = u"open:";
  for (size_t i = 0; i < uris.size(); ++i) message += (i ? u"\t" : u"") + uris[i];
  if (HWND main = GetWidgetHwnd(u"MainWindow")) SendCopyDataString(main, message.c_str(), 0, nullptr);
}

bool LaunchMailClient(const std::u16string& argument) {
  // The shell's association object is not there: the machine's default mail client is read
  // from the registry as the system's own fall-back does.
  CStringW client, command;
  bool started = false;
  if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\", nullptr, client, 520) && !client.IsEmpty() &&
      ReadRegistryText(HKEY_LOCAL_MACHINE,
                       (u"Software\\Clients\\Mail\\" + std::u16string(client.GetString()) +
                        u"\\Protocols\\mailto\\shell\\open\\command\\")
                           .c_str(),
                       nullptr, command, 520)) {
    WCHAR expanded[260] = {};
    std::u16string line = ExpandEnvironmentStringsW(command.GetString(), expanded, 260) ? expanded : command.GetString();
    std::u16string lower = line;
    for (char16_t& c : lower) c = char16_t(std::towlower(wint_t(c)));
    const size_t exe = lower.find(u".exe");
    if (exe != std::u16string::npos) {
      size_t end = exe + 4;
      std::u16string program = lower.substr(0, end);
      if (end < line.size() && line[end] == u'"') program += line[end++];
      std::u16string arguments = line.substr(end);
      if (!arguments.empty()) {
        for (size_t at = 0; (at = arguments.find(u"%1", at)) != std::u16string::npos; at += argument.size())
          arguments.replace(at, 2, argument);
        started = ShellExecuteOpen(nullptr, program.c_str(), arguments.c_str(), nullptr, SW_SHOW);
      }
    }
  }
  if (!started) ShowMessageBox(TranslateText(u"メールクライアントの起動に失敗しました。", "ActionImplCommon", 611), MB_OKCANCEL, 0, nullptr, 0, 0);
  return started;
}

bool OpenInSourceEditor(const std::u16string& path) {
  CStringW editor, htmlClass, editCommand;
  if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name",
                       nullptr, editor, 520) &&
      !editor.IsEmpty())
    return ShellExecuteOpen(nullptr, editor.GetString(), path.c_str(), nullptr, SW_SHOW);
  if (ReadRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.html", nullptr, htmlClass, 520) && !htmlClass.IsEmpty() &&
      ReadRegistryText(HKEY_LOCAL_MACHINE,
                       (u"Software\\Classes\\" + std::u16string(htmlClass.GetString()) + u"\\shell\\edit\\command").c_str(),
                       nullptr, editCommand, 520) &&
      !editCommand.IsEmpty())
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"edit", path.c_str(), nullptr, nullptr, SW_SHOW)) > 32;
  return RunNotepad(nullptr, path.c_str(), nullptr);
}

namespace {

constexpr char16_t kSelectionScript[] = u"(function (){return document.getSelection().toString()})()";

// The selection requests waiting for the page's answer, by script id. One per kind of request,
// made on its first use; its listener stays subscribed to the EventService of that time.
class PendingScripts {
 public:
  struct Waiting {
    TextContinuation continuation;
    bool notifyEmpty = false;
  };

  bool Request(YzIBrowser* browser, const char16_t* script, TextContinuation continuation, bool notifyEmpty) {
    Subscribe();
    const std::u16string id = NewScriptId();
    if (id.empty()) return false;
    {
      std::lock_guard hold(lock_);
      waiting_[id] = Waiting{std::move(continuation), notifyEmpty};
    }
    auto parameters = tab::MakeParameters({{u"code", script}, {u"script-id", id}});
    browser->ExecuteCommand(u"ExecuteJavascript", parameters.Get(), nullptr);
    return true;
  }

  void Forget() {
    if (listener_)
      if (auto events = ServiceByName<YzIEventService>("EventService"))
        events->RemoveEventListener(u"Browser.ExecuteJavascript", listener_.Get());
    listener_.Reset();
    std::lock_guard hold(lock_);
    waiting_.clear();
  }

 private:
  static std::u16string NewScriptId() {
    return std::u16string(CreateGuidString().GetString());
  }

  void Subscribe() {
    if (listener_) return;
    listener_ = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([this](LPCWSTR id, YzIEvent* event) { return OnAnswer(id, event); }));
    if (auto events = ServiceByName<YzIEventService>("EventService"))
      events->AddEventListener(u"Browser.ExecuteJavascript", listener_.Get(), false);
  }

  HRESULT OnAnswer(LPCWSTR id, YzIEvent* event) {
    if (!id || !event) return E_INVALIDARG;
    if (tab::EventParameter(event, u"event") != u"Result") return S_OK;
    Waiting found;
    {
      std::lock_guard hold(lock_);
      auto it = waiting_.find(tab::EventParameter(event, u"script-id"));
      if (it == waiting_.end()) return S_OK;
      found = std::move(it->second);
      waiting_.erase(it);
    }
    const std::u16string result = tab::EventParameter(event, u"result");
    if (found.continuation && (!result.empty() || found.notifyEmpty)) found.continuation(result);
    return S_OK;
  }

  std::mutex lock_;
  std::map<std::u16string, Waiting> waiting_;
  ComPtr<YzIEventListener> listener_;
};

PendingScripts* g_textRequests = nullptr;
PendingScripts* g_linkRequests = nullptr;

PendingScripts& Requests(PendingScripts*& slot) {
  if (!slot) slot = new PendingScripts();
  return *slot;
}

// Each test's root meets the requests afresh: the services of the last one have gone.
const bool requestsReset = (tw::RegisterPlatformResetHandler([] {
                              for (PendingScripts** slot : {&g_textRequests, &g_linkRequests}) {
                                if (*slot) (*slot)->Forget();
                                delete std::exchange(*slot, nullptr);
                              }
                            }),
                            true);

void Hand(const TextContinuation& continuation, const std::u16string& text, bool notifyEmpty) {
  if (continuation && (!text.empty() || notifyEmpty)) continuation(text);
}

}  // namespace

bool WithSelectedText(YzIStringDictionary* args, TextContinuation continuation, bool notifyEmpty) {
  ComPtr<YzIBrowser> browser = GetTargetBrowser(args);
  if (!browser) return false;
  UnknownPtr value;
  const HRESULT read = browser->GetProperty(u"selected-text", value.Put());
  if (FAILED(read)) return false;
  if (read == S_OK) {
    Hand(continuation, ValueText(value.Get()), notifyEmpty);
    return true;
  }
  return Requests(g_textRequests).Request(browser.Get(), kSelectionScript, std::move(continuation), notifyEmpty);
}

bool WithSelectedLinks(YzIStringDictionary* args, TextContinuation continuation, bool notifyEmpty) {
  ComPtr<YzIBrowser> browser = GetTargetBrowser(args);
  if (!browser) return false;
  if (BrowserText(browser.Get(), u"engine-id") == kChromiumEngine)
    return Requests(g_linkRequests).Request(browser.Get(), kSelectedLinksScript, std::move(continuation), notifyEmpty);
  UnknownPtr value;
  const HRESULT read = browser->GetProperty(u"__selected-links", value.Put());
  if (FAILED(read) || !value) return true;
  if (read == S_FALSE)
    return Requests(g_linkRequests).Request(browser.Get(), kSelectedLinksScript, std::move(continuation), notifyEmpty);
  std::u16string joined;
  UnknownPtr inner;
  if (auto variant = value.As<YzIVariant>()) variant->GetInterface(inner.Put());
  if (auto links = (inner ? inner : value).As<YzIStringArray>()) {
    UINT count = 0;
    links->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      StringPtr link;
      links->GetAt(i, link.Put());
      joined += (i ? u"\r\n" : u"") + TextOf(link.Get());
    }
  }
  Hand(continuation, joined, notifyEmpty);
  return true;
}

bool GetSelectedSource(YzIStringDictionary* args, std::u16string& source) {
  ComPtr<YzIBrowser> browser = GetTargetBrowser(args);
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(u"selected-source", value.Put()))) return false;
  source = ValueText(value.Get());
  return true;
}

std::u16string GetActionParameter(YzIStringDictionary* args) { return ActionParameterText(ArgumentText(args, u"action")); }

void RunCloseTabCommand(HRESULT (YzITabController::*close)()) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!events || !manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return;
  auto parameters = tab::MakeParameters({{u"interface", u"YIWindowEvent4"}, {u"method", u"OnBeginCloseWindow"}});
  events->FireEventNow(u"EventHelper.Notify", parameters.Get(), nullptr);
  (controller.Get()->*close)();
  parameters->SetValue(u"method", u"OnFinishCloseWindow");
  events->FireEventNow(u"EventHelper.Notify", parameters.Get(), nullptr);
}

void FireActionEvent(LPCWSTR id, std::initializer_list<std::pair<LPCWSTR, std::u16string>> parameters, bool now) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto dictionary = tab::MakeParameters(parameters);
  if (!events || !dictionary) return;
  if (now) {
    events->FireEventNow(id, dictionary.Get(), nullptr);
  } else {
    events->FireEvent(id, u"", dictionary.Get(), false, false, nullptr);
  }
}

bool IsAnyMenuOpen() {
  if (IsPopupMenuOpen()) return true;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  ComPtr<YzIStringArray> ids;
  UINT count = 0;
  return popup && SUCCEEDED(popup->GetOpenMenuIds(ids.Put())) && ids && SUCCEEDED(ids->GetCount(&count)) && count > 0;
}

bool IsCabinetShown() {
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  return cabinet && cabinet->IsCabinetActive() == S_OK;
}

}  // namespace input
