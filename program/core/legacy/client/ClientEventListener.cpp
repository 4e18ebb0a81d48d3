/*
 * Connects the core's event service to the old-interface modules. Registration makes one listener
 * and one array of names, both kept in process-wide pointers, and subscribes the listener to each
 * name. Fired events then arrive in OnEvent, which picks a handler by name and passes its HRESULT
 * back. The handlers further down turn events into calls on the old action module, tell old window
 * sinks about new tabs and move activation or focus. Unregistration walks the same array to undo
 * the subscriptions, so the array has to live as long as the listener does.
 */
#include "client/ClientEventListener.h"

#include <algorithm>
#include <vector>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyTabModelInterfaces.h"
#include "client/ClientEventHandlers.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIGraphicResourceService.h"
#include "ombrixlib/YActionData.h"
#include "ombrixlib/YIActionManager.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/root.h"
#include "platform/user.h"

namespace {

// Serves as the subscription list and, for the search and dock families, also as the routing
// filter: OnEvent forwards such a name to its bridge only when it stands here.
// SearchManager.FindNext is listed and reaches the search bridge, while an unlisted
// SearchManager.Foo would end in S_FALSE. A new search or dock event with a known prefix needs
// just a row here; other names need a branch in OnEvent as well.
constexpr const char16_t* kClientEventNames[] = {
    u"TabManager.Changed",
    u"Server.Changed",
    u"Server.Changed.Update",
    u"Server.Error.Connect.Update",
    u"Client.Notify.Latest",
    u"Client.Action.Restart",
    u"Client.Action.Exit",
    u"Client.Action.About",
    u"Client.Action.CopyClientInformation",
    u"Client.Action.Update",
    u"_v2action",
    u"XmlWidget.Activate",
    u"XmlWidget.KillFocus",
    u"Client.SkinChange",
    u"Client.PreRun",
    u"get_action_names",
    u"get_action_display_text",
    u"SearchManager.FindThisPage",
    u"SearchManager.FindNext",
    u"SearchManager.FindPrevious",
    u"SearchManager.Highlight",
    u"SearchManager.Notify",
    u"SearchManagerHelper.AddOpenSearch",
    u"SearchManagerHelper.AddSearchProvider",
    u"SearchManagerHelper.Search",
    u"SearchManagerHelper.QueryEngineInfo",
    u"SearchManagerHelper.GetSearchEngineList",
    u"SearchManagerHelper.GetSearchEngineInfo",
    u"EventHelper.Notify",
    u"DockManagerHelper.Invoke",
    u"DockManagerHelper.LoadPlugin",
    u"DockManagerHelper.UnLoadPlugin",
    u"DockManagerHelper.CreateDockWindow",
};

// The registration's process-wide state: the listener and the names it was subscribed to.
ClientEventListener* g_listener = nullptr;  // one reference
YzIStringArray* g_names = nullptr;          // one reference
// A new root starts without a listener; the old one belonged to the previous services.
const bool registrationReset = (tw::RegisterPlatformResetHandler([] {
                                  // std::exchange clears the global before Release runs, so code
                                  // reached from the release finds null and not a dying object.
                                  if (g_listener) std::exchange(g_listener, nullptr)->Release();
                                  if (g_names) std::exchange(g_names, nullptr)->Release();
                                }),
                                true);

// rfind from position 0 can match only at the very start, so the rest of the text is not searched.
bool StartsWith(const std::u16string& text, std::u16string_view prefix) { return text.rfind(prefix, 0) == 0; }

// The old action module, through the client as old code gets it.
LegacyInterfacePtr<YIActionManager> OldActionModule() {
  YIClient* client = YyxGetClient();
  YIActionManager* module = nullptr;
  // LegacyClient::GetModuleInterface answers true for a listed interface even when its plug-in is
  // missing, and leaves the pointer null. Callers therefore have to test the pointer returned
  // here.
  if (!client || !client->GetModuleInterface(__uuidof(YIActionManager), reinterpret_cast<void**>(&module)))
    module = nullptr;
  return LegacyInterfacePtr<YIActionManager>(module);
}

// The separate result tells a failed GetParameters from a successful one that gave no dictionary.
// ActionRequest passes the failure code on and turns the second case into E_FAIL.
ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event, HRESULT* result) {
  ComPtr<YzIStringDictionary> parameters;
  *result = event ? event->GetParameters(parameters.Put()) : E_FAIL;
  return parameters;
}

// The old action module and the event's parameters; otherwise the handler's answer.
HRESULT ActionRequest(YzIEvent* event, LegacyInterfacePtr<YIActionManager>& actions,
                      ComPtr<YzIStringDictionary>& parameters) {
  actions = OldActionModule();
  if (!actions) return E_FAIL;
  HRESULT result = S_OK;
  parameters = ParametersOf(event, &result);
  if (FAILED(result)) return result;
  // S_OK comes back only with both outputs set, which lets callers that compare with S_OK use them
  // without further tests. A null event has already ended in E_FAIL.
  return parameters ? S_OK : E_FAIL;
}

// The window object the tab controller keeps for the tab, as an old-interface window.
ComPtr<YIWindow> LegacyWindowOfTab(YzITabController* controller, YzITab* tab, HRESULT* lookup = nullptr) {
  UnknownPtr object;
  // A null controller or tab is not passed on but counts as a failed lookup with E_INVALIDARG. A
  // caller that must tell a failed lookup from an object without YIWindow passes a pointer for the
  // result; the new-tab path tests just the window.
  const HRESULT result = controller && tab ? controller->GetTabBrowser(tab, object.Put()) : E_INVALIDARG;
  if (lookup) *lookup = result;
  return object.As<YIWindow>();
}

}  // namespace

std::u16string EventParameter(YzIEvent* event, const char16_t* key) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return ParameterText(parameters.Get(), key);
}

STDMETHODIMP ClientEventListener::OnEvent(LPCWSTR eventName, YzIEvent* event) {
  if (!eventName || !event) return E_INVALIDARG;
  const std::u16string name(eventName);
  if (name == u"TabManager.Changed") return OnTabManagerChanged(event);
  if (name == u"Server.Changed") return OnServerChanged(event);
  // Names are compared whole, so Server.Changed.Update does not fall into the Server.Changed
  // branch and the order of the two tests does not matter.
  if (name == u"Server.Changed.Update") return OnServerChangedUpdate(event);
  // Both notices share one handler. The flag becomes the "error" argument of the update dialog,
  // and the handler answers S_FALSE unless event.smartupdater.manual reads "true".
  if (name == u"Server.Error.Connect.Update") return OnUpdateNotice(event, true);
  if (name == u"Client.Notify.Latest") return OnUpdateNotice(event, false);
  if (name == u"Client.Action.Restart") return OnClientActionRestart(event);
  if (name == u"Client.Action.Exit") return OnClientActionExit(event);
  if (name == u"Client.Action.About") return OnClientActionAbout(event);
  if (name == u"Client.Action.CopyClientInformation") return OnCopyClientInformation(event);
  if (name == u"Client.Action.Update") return OnClientActionUpdate(event);
  if (name == u"Client.Setup.SetAsDefaultBrowser") return OnSetAsDefaultBrowser(event);
  if (name == u"_v2action") return OnV2Action(event);
  if (name == u"XmlWidget.Activate") return OnXmlWidgetActivate(event);
  if (name == u"XmlWidget.KillFocus") return OnXmlWidgetKillFocus(event);
  // Work is done only for the announcement made after the change. Another timing, or none, gets
  // the same S_FALSE as a name that is not routed.
  if (name == u"Client.SkinChange") return EventParameter(event, u"timing") == u"after" ? OnSkinChange(event) : S_FALSE;
  if (name == u"Client.PreRun") return OnPreRun(event);
  if (name == u"get_action_names") return OnGetActionNames(event);
  if (name == u"get_action_display_text") return OnGetActionDisplayText(event);
  if (name == u"EventHelper.Notify") return OnEventHelperNotify(event);
  for (const char16_t* known : kClientEventNames) {
    if (name != known) continue;
    // Both prefixes are needed: the dot in the first one keeps it from matching
    // SearchManagerHelper names.
    if (StartsWith(name, u"SearchManager.") || StartsWith(name, u"SearchManagerHelper."))
      return OnSearchBridgeEvent(name, event);
    if (StartsWith(name, u"DockManagerHelper.")) return OnDockBridgeEvent(name, event);
  }
  return S_FALSE;
}

// The caller owns the new array and has to release it. Nothing is written on the error paths.
HRESULT GetClientEventNames(YzIStringArray** names) {
  if (!names) return E_INVALIDARG;
  ComPtr<YziStringArray> list = YziStringArray::Create();
  if (!list) return E_OUTOFMEMORY;
  for (const char16_t* name : kClientEventNames) list->Add(name);
  *names = static_cast<YzIStringArray*>(list.Detach());
  return S_OK;
}

void RegisterClientEventListener() {
  // The listener pointer alone marks the registration as done. The event service therefore has to
  // be available at the first call, because a repeated call returns here without subscribing
  // anything.
  if (g_listener) return;
  g_listener = ClientEventListener::Make().Detach();
  // GetClientEventNames overwrites the pointer without releasing what it held, so an older array
  // has to go first.
  if (g_names) std::exchange(g_names, nullptr)->Release();
  GetClientEventNames(&g_names);
  auto events = ServiceByName<YzIEventService>("EventService");
  UINT count = 0;
  if (!events || !g_names || FAILED(g_names->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    StringPtr name;
    g_names->GetAt(i, name.Put());
    const std::u16string text = GetStdStringFromInterface(name.Get(), u"");
    events->AddEventListener(text.c_str(), g_listener, false);
  }
}

void UnregisterClientEventListener() {
  if (!g_listener) return;
  auto events = ServiceByName<YzIEventService>("EventService");
  UINT count = 0;
  // The listener must stay alive through this loop, since it is the identity each removal is made
  // with; that is why it is released afterwards. Without the event service the loop is skipped and
  // the references are still dropped.
  if (events && g_names && SUCCEEDED(g_names->GetCount(&count))) {
    for (UINT i = 0; i < count; ++i) {
      StringPtr name;
      g_names->GetAt(i, name.Put());
      const std::u16string text = GetStdStringFromInterface(name.Get(), u"");
      events->RemoveEventListener(text.c_str(), g_listener);
    }
  }
  std::exchange(g_listener, nullptr)->Release();
  // Nothing reads the names once the listener is gone; the next registration makes them anew.
  if (g_names) std::exchange(g_names, nullptr)->Release();
}

HRESULT FireOptionEvent() {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_OUTOFMEMORY;
  auto parameters = YziStringDictionary::Create();
  return events->FireEventNow(u"option", parameters.Get(), nullptr);
}

HRESULT OnV2Action(YzIEvent* event) {
  LegacyInterfacePtr<YIActionManager> actions;
  ComPtr<YzIStringDictionary> parameters;
  if (const HRESULT result = ActionRequest(event, actions, parameters); result != S_OK) return result;
  const std::u16string action = ParameterText(parameters.Get(), u"action");
  // With a plug-in under the OptionDialog contract, PluginOption becomes the core's "option"
  // event, and this event gets no "true" or "false" result. Without one it runs like the other old
  // actions.
  if (action == u"PluginOption" && UnknownPtr::FromHolder(GetPluginHolder(MakeContract("OptionDialog").c_str())))
    return FireOptionEvent();
  // Builds the call text the module executes: action Foo with params 1,2 gives Foo(1,2), and
  // without params Foo(). The params text goes in unchanged, so it must already be in the module's
  // argument syntax.
  const std::u16string text = action + u"(" + ParameterText(parameters.Get(), u"params") + u")";
  // Anything but the exact text "true", a missing value included, asks for no error dialog. The
  // choice counts only for a module that has the later interface.
  const bool showError = ParameterText(parameters.Get(), u"is_show_error_dialog") == u"true";
  // Every identifier of the old action module answers one table, so the run goes straight to
  // the registered old action: running it through the registry again would bring this event
  // back. A module that does not know the later identifiers shows its errors as it always did.
  YIActionManagerEx* later = nullptr;
  // The query is a probe for the newer module. The pointer is not called; it is wrapped below just
  // for its lifetime.
  const bool knowsLaterFaces =
      SUCCEEDED(actions->QueryInterface(__uuidof(YIActionManagerEx), reinterpret_cast<void**>(&later))) && later;
  LegacyInterfacePtr<YIActionManagerEx> heldLater(later);
  const bool ran = actions->ExecuteActionNow(text.c_str(), knowsLaterFaces ? showError : true);
  // Whether the action ran is told through the result list. The S_OK that follows means only that
  // the request could be read and handed over.
  event->AddResult(ran ? u"true" : u"false");
  return S_OK;
}

HRESULT OnGetActionNames(YzIEvent* event) {
  LegacyInterfacePtr<YIActionManager> actions = OldActionModule();
  if (!actions) return E_FAIL;
  std::vector<std::u16string> names;
  const int count = actions->GetActionCount();
  for (int i = 0; i < count; ++i) {
    FrameworkStringBuffer name;
    actions->GetActionName(i, name.Put());
    std::u16string text = name.Text();
    // Separator entries of the old action lists begin with a dash.
    if (!text.empty() && text.front() == u'-') continue;
    names.push_back(std::move(text));
  }
  // The order is by UTF-16 code unit, so capitals come before small letters: Zoom stands ahead of
  // about. Equal names are all kept.
  std::sort(names.begin(), names.end());
  // A null event is tolerated: the names are gathered and dropped, and the answer is still S_OK.
  if (event)
    for (const std::u16string& name : names) event->AddResult(name.c_str());
  return S_OK;
}

HRESULT OnGetActionDisplayText(YzIEvent* event) {
  LegacyInterfacePtr<YIActionManager> actions;
  ComPtr<YzIStringDictionary> parameters;
  if (const HRESULT result = ActionRequest(event, actions, parameters); result != S_OK) return result;
  const std::u16string action = ParameterText(parameters.Get(), u"action");
  YStringIdManager* ids = YyxGetStringIdManager();
  if (!ids) return E_FAIL;
  LegacyInterfacePtr<IUnknown> found(actions->GetActionById(ids->StringToId(action.c_str())));
  if (!found) return E_INVALIDARG;
  YIActionData2* data = nullptr;
  // An action without YIActionData2 still counts as found; the event then gets no result and the
  // answer stays S_OK.
  if (SUCCEEDED(found->QueryInterface(__uuidof(YIActionData2), reinterpret_cast<void**>(&data))) && data) {
    LegacyInterfacePtr<YIActionData2> held(data);
    FrameworkStringBuffer name;
    data->GetActionName(name.Put());
    const std::u16string text = name.Text();
    // A name equal to the action's own text adds nothing new, so it is left out. Action Refresh
    // named Refresh gives no result, while Refresh named Reload page gives Reload page.
    if (!text.empty() && text != action) event->AddResult(text.c_str());
  }
  return S_OK;
}

HRESULT OnTabManagerChanged(YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  HRESULT result = S_OK;
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event, &result);
  if (!parameters) return E_FAIL;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  // This test precedes the look at the event's name, so without a tab manager or controller even
  // tab events that need no work answer E_FAIL.
  if (!tabs || !controller) return E_FAIL;
  const std::u16string name = ParameterText(parameters.Get(), u"event");
  const std::u16string timing = ParameterText(parameters.Get(), u"timing");
  const std::u16string tabId = ParameterText(parameters.Get(), u"tab-id");
  // The tab is fetched from the manager by its id, so it has to exist there already; hence the
  // "after" timing.
  if (name == u"NewTab" && timing == u"after") {
    ComPtr<YzITab> tab;
    if (FAILED(tabs->FindTab(tabId.c_str(), tab.Put())) || !tab) return E_FAIL;
    ComPtr<YIWindow> window = LegacyWindowOfTab(controller.Get(), tab.Get());
    if (!window) return E_FAIL;
    if (YyxGetClient()) {
      ForEachLegacySink<YIWindowEventSink>([&](YIWindowEventSink* sink) {
        // The core's own bridges would turn the announcement back into a core event.
        if (!IsCoreEventBridge(sink)) sink->OnNewWindow(window.Get());
        return false;
      });
    }
    return S_OK;
  }
  if (name == u"DeleteTab" && timing == u"after" && !tabId.empty()) {
    if (auto graphics = ServiceByName<YzIGraphicResourceService>("GraphicResourceService"))
      graphics->RemoveCachedImage((u"widget://browser_thumbnail/" + tabId).c_str());
  }
  return S_OK;
}

// The factory's shared interface carries no activation operation yet: with the factory present,
// its main window widget is activated here the way that operation does it.
HRESULT OnXmlWidgetActivate(YzIEvent*) {
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  if (!factory) return S_FALSE;
  const HWND window = GetWidgetHwnd(u"MainWindow");
  if (!window) return E_FAIL;
  // SetActiveWindow works on windows of the calling thread's message queue, so this has to run on
  // the thread that owns the main window.
  SetActiveWindow(window);
  return S_OK;
}

HRESULT OnXmlWidgetKillFocus(YzIEvent*) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  ComPtr<YzITab> tab;
  if (!tabs || !controller || FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return E_FAIL;
  UnknownPtr object;
  const HRESULT lookup = controller->GetTabBrowser(tab.Get(), object.Put());
  if (FAILED(lookup)) return lookup;
  // Three outcomes are kept apart: a failed lookup returns its own code, a tab without a window
  // object gives S_FALSE, and an object that is no YIWindow gives E_FAIL.
  if (!object) return S_FALSE;
  ComPtr<YIWindow> window = object.As<YIWindow>();
  if (!window) return E_FAIL;
  // Adopt takes over the reference that GetBrowser returns and adds none of its own.
  ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(window->GetBrowser());
  if (browser) browser->KillFocus();
  // The lookup's own success code is passed on. A window without a browser counts as success too.
  return lookup;
}
