/*
 * Hosts the tab strip's control in the main window and turns the program's events into tab
 * commands and redraws. The provider puts the strip into the widget tree: it reserves room at
 * first, hosts the control when the client becomes visible, and then has its element built again
 * around the hosted window. The plug-in class registers that provider, a drag action and the tab
 * menu, then sends its events through one listener to a dispatcher that picks the handler by name.
 * Redraws are themselves sent as events, through the small helper functions at the top. The
 * listeners hold plain pointers to their objects, so both destructors remove the subscriptions.
 */
#include "TabBarWidget.h"

#include "HostedControlWindow.h"
#include "TabModelSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace tab {
namespace {

using widget_access::Parameter;

// Serves both as the widget name for finding the main window and as the window id in update
// events, so the two uses have to stay the same text.
constexpr char16_t kMainWindow[] = u"MainWindow";

// A null window id is sent as an empty text, so the receiver always finds the key in the
// parameters.
HRESULT FireTargetUpdate(LPCWSTR eventName, LPCWSTR targetId, LPCWSTR windowId) {
  auto parameters = MakeParameters({{u"target-id", targetId}, {u"window-id", windowId ? windowId : u""}});
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return E_FAIL;
  return events->FireEventNow(eventName, parameters.Get(), nullptr);
}

// Gives an empty pointer for a missing event, and handlers pass that on to Parameter or test it
// themselves.
ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return parameters;
}

// The popup plug-in keeps the skin's tab menu; a menu that cannot be read is registered as the
// parser left it, so that the strip still opens something.
void BuildTabMenu(YzIGraphicResourceService* resources, YzIXmlService* xml, YzIXmlWidgetPopup* popup) {
  ComPtr<YzIString> path;
  std::u16string text;
  // If the path cannot be found, text stays empty and is still given to the parser, which is the
  // case the comment above speaks of.
  if (SUCCEEDED(resources->GetResourcePath(u"menu://toolbar/TabBar/TabPopupMenu.xml", path.Put(), 0)) && path)
    text = ReadUtf8TextFile(TextOf(path.Get()).c_str());
  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(text.c_str(), document.Put())) || !document) return;
  popup->SetMenuSource(u"tab-menu", document.Get());
}

}  // namespace

HRESULT FireWidgetUpdate(LPCWSTR targetId, LPCWSTR windowId) {
  return FireTargetUpdate(u"XmlWidget.Update", targetId, windowId);
}

// Differs from FireWidgetUpdate only in the event's name; both are sent through FireEventNow. How
// soon the widget is redrawn is up to whoever handles the two events.
HRESULT FireWidgetUpdateNow(LPCWSTR targetId, LPCWSTR windowId) {
  return FireTargetUpdate(u"XmlWidget.UpdateNow", targetId, windowId);
}

// When the page area is included, the result is that of the second request; the strip's own result
// is not kept.
HRESULT RequestTabBarUpdate(bool withPageArea, LPCWSTR windowId) {
  HRESULT hr = FireWidgetUpdate(u"TabToolBarTop", windowId);
  if (withPageArea) hr = FireWidgetUpdate(u"BrowserAreaWidget", windowId);
  return hr;
}

// Only the page area gets the immediate event. The strip gets the same one as in
// RequestTabBarUpdate, so with withPageArea false the two functions send exactly the same request.
HRESULT RequestTabBarUpdateNow(bool withPageArea, LPCWSTR windowId) {
  HRESULT hr = FireWidgetUpdate(u"TabToolBarTop", windowId);
  if (withPageArea) hr = FireWidgetUpdateNow(u"BrowserAreaWidget", windowId);
  return hr;
}

HRESULT FireTabBarControlUpdate() {
  auto parameters = MakeParameters({});
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return E_FAIL;
  return events->FireEventNow(u"TabBarControl.Update", parameters.Get(), nullptr);
}

// The narrow counterpart of FireTabBarControlUpdate: it sends the id of one tab, so that a change
// to a single tab need not be announced for the whole strip.
HRESULT FireTabBarControlUpdateTab(YzITab* tab) {
  if (!tab) return E_FAIL;
  auto parameters = MakeParameters({{u"tab-id", IdOf(tab)}});
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return E_FAIL;
  return events->FireEventNow(u"TabBarControl.UpdateTab", parameters.Get(), nullptr);
}

// A hold has to be let go again. OnModelChanged takes it before a tab is deleted and releases it
// in the "after" phase; an early return added between the two would leave the frame held.
HRESULT HoldMainWindowFrame(bool hold) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return E_FAIL;
  UnknownPtr found;
  if (FAILED(widgets->Find(kMainWindow, found.Put())) || !found) return E_FAIL;
  auto window = found.As<YzIWindow>();
  if (!window) return E_FAIL;
  return window->HoldActiveFrame(hold);
}

// --- the provider of the strip element ---

TabToolBarProvider::TabToolBarProvider() : subscriptions_(EventSubscriptions::Make()) {
  // Without subscriptions the provider never hears that the client is visible, so the strip is not
  // hosted and its element only keeps the room.
  if (!subscriptions_) return;
  auto onVisible = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
    OnClientVisible();
    return event ? event->Reserved() : S_OK;
  }));
  auto onClosing = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
    OnClientClosing(event);
    return event ? event->Reserved() : S_OK;
  }));
  // The strip's module goes with the plug-in table at the services' end, before this provider:
  // its control is let go with the client, also after a client that ended without closing.
  auto onFinalize = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
    ForgetHostedControl();
    return event ? event->Reserved() : S_OK;
  }));
  subscriptions_->Add(u"Client.Visible", onVisible.Get(), 1);
  subscriptions_->Add(u"Client.Closing", onClosing.Get(), 1);
  subscriptions_->Add(u"Client.Finalize", onFinalize.Get(), 1);
}

TabToolBarProvider::~TabToolBarProvider() {
  // The listeners captured this object by plain pointer, so an event arriving after this point
  // would call into a destroyed provider.
  if (subscriptions_) subscriptions_->RemoveAll();
}

ComPtr<TabToolBarProvider> TabToolBarProvider::Create() { return ComPtr<TabToolBarProvider>(Make()); }

STDMETHODIMP TabToolBarProvider::BuildElement(YzIXmlElement* element, INT) {
  if (!element) return E_INVALIDARG;
  // The count is taken once and the first child removed that many times, since the rest move up
  // after each removal. A fixed count also means that a failed removal cannot turn into an endless
  // loop.
  const int count = widget_access::ChildCount(element);
  ComPtr<YzIXmlDocument> owner;
  if (FAILED(element->GetDocument(owner.Put())) || !owner) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child = widget_access::Child(element, 0);
    if (!child || FAILED(owner->RemoveElement(child.Get()))) break;
  }
  // The strip's window is hosted once the main window shows; until then the element keeps the
  // strip's room, so that the window's first layout is its last. Without it the first layout has
  // a lower caption line, and the page placed by it lies over the tool bar until the strip comes:
  // a click on the tool bar in that moment reaches the page, and a page's picture moves under
  // the pointer.
  if (widgetId_.empty()) {
    if (PluginByName<YzIControl>("TileTabsPlugin")) ReserveStripRoom(element);
    return S_OK;
  }
  // From here the same element is turned into a window widget that points to the hosted control by
  // widgetId_. It can only happen after OnClientVisible has filled that id and asked for a
  // rebuild.
  element->SetTextByName(u"@tagname", u"widget");
  element->SetTextByName(u"id", u"TabBarControl");
  element->SetTextByName(u"class", u"TabBarControl");
  element->SetTextByName(u"type", u"WindowWidget");
  element->SetTextByName(u"widget-id", widgetId_.c_str());
  ReserveStripRoom(element);
  element->SetTextByName(u"nctype", u"caption");
  return S_OK;
}

// Called both for the empty placeholder and for the real strip. The numbers must be the same in
// both states, or the window would be laid out again when the strip arrives.
void TabToolBarProvider::ReserveStripRoom(YzIXmlElement* element) {
  element->SetSizeByName(u"min-size", -1, 53);
  element->SetRectByName(u"margin-rect", 0, 1, 0, 0);
}

// The strip is supplied through BuildElement alone. A valid call here gets E_NOTIMPL and the
// output pointer is not written, so a caller must not read it.
STDMETHODIMP TabToolBarProvider::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  return E_NOTIMPL;
}

STDMETHODIMP TabToolBarProvider::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  if (!output) return E_POINTER;
  return E_NOTIMPL;
}

HRESULT TabToolBarProvider::OnClientVisible() {
  // The client can become visible more than once; a filled id means the control is already hosted
  // and must not be hosted a second time.
  if (!widgetId_.empty()) return S_OK;
  // Without the thumbnail strip's module there is no window to host: the strip element stays
  // empty and the commands work without it.
  auto control = PluginByName<YzIControl>("TileTabsPlugin");
  if (!control) return S_OK;
  widgetId_ = HostControlWindow(control.Get(), GetWidgetHwnd(kMainWindow));
  // An empty id is the sign of failure. control_ is set only after this test, so the id and the
  // control are either both set or both empty, and a later visible event can try again.
  if (widgetId_.empty()) return E_FAIL;
  control_ = control;
  // The strip element is built anew with the window widget in it.
  return RequestTabBarUpdate(false, kMainWindow);
}

HRESULT TabToolBarProvider::OnClientClosing(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (Parameter(parameters.Get(), u"timing") != u"after" || widgetId_.empty()) return S_OK;
  // The window is taken out of the host's register first and destroyed only if that worked, so the
  // register is not left with an entry for a window that is gone. The id must still be filled at
  // this point, as UnregisterHost uses it.
  if (UnregisterHost() && control_) control_->DestroyControlWindow();
  control_.Reset();
  widgetId_.clear();
  return S_OK;
}

bool TabToolBarProvider::UnregisterHost() { return UnhostControlWindow(widgetId_); }

// Does not destroy the control's window, unlike OnClientClosing; it only drops the registration
// and the reference. After a normal close both members are already empty and this does nothing.
void TabToolBarProvider::ForgetHostedControl() {
  if (!widgetId_.empty()) UnregisterHost();
  control_.Reset();
  widgetId_.clear();
}

// --- the plug-in ---

TabBarWidget::TabBarWidget() : provider_(TabToolBarProvider::Create()) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  // Registration comes before the check for the other services, so the strip element can be built
  // even when the plug-in ends up without a menu or events.
  if (widgets && provider_) widgets->Register(u"TabToolBarTop", static_cast<YzIWidgetProvider*>(provider_.Get()));
  if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
    // The action passes its arguments on unchanged as the event's parameters. It captures nothing,
    // so unlike the event listeners it does not depend on this object's lifetime.
    auto action = ComPtr<YzIAction>::Adopt(MakeAction([](YzIStringDictionary* arguments) {
      if (auto events = ServiceByName<YzIEventService>("EventService"))
        events->FireEvent(u"TabDragPopup.NewGroup", u"", arguments, true, false, nullptr);
    }));
    actions->RegisterAction(1, u"TabToNewGroup", action.Get(), nullptr);
  }
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  // If one of these is missing, the constructor stops without subscribing. The object then exists,
  // but no tab command or mouse event reaches it.
  if (!widgets || !resources || !popup || !xml) return;
  // The menu is registered before the subscriptions are made, so a show event finds it when it
  // first arrives.
  BuildTabMenu(resources.Get(), xml.Get(), popup.Get());
  subscriptions_ = EventSubscriptions::Make();
  if (subscriptions_) Subscribe();
}

TabBarWidget::~TabBarWidget() {
  // The shared listener holds a plain pointer to this object, so it has to be detached before the
  // members go.
  if (subscriptions_) subscriptions_->RemoveAll();
}

ComPtr<TabBarWidget> TabBarWidget::Create() { return ComPtr<TabBarWidget>(Make()); }

STDMETHODIMP TabBarWidget::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{D2DB01D8-EE17-47AB-8F0B-A9B2F287BF5C}");
  return S_OK;
}

STDMETHODIMP TabBarWidget::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

// One listener serves all names. The table and Dispatch must be kept in step: a name missing here
// never arrives, and a name missing in Dispatch is accepted and ignored.
void TabBarWidget::Subscribe() {
  static constexpr const char16_t* kEvents[] = {
      u"Client.Loaded", u"Client.Finalize", u"Panel.RequestPopup", u"TabBar.NewTab", u"TabBar.CloseTab",
      u"TabBar.CloseTablet", u"TabBar.SelectTab", u"TabBar.NextTab", u"TabBar.PrevTab", u"TabBar.Tablet",
      u"TabBar.Untablet", u"TabBar.ToggleTabletStatus", u"TabBar.NavigationLock.Lock",
      u"TabBar.NavigationLock.UnLock", u"TabBar.NavigationLock.Toggle", u"TabBar.Lock", u"TabBar.Unlock",
      u"TabBar.ToggleLockStatus", u"TabBar.ShowDazudUved", u"TabBar.OpenNewUri", u"Browser.Changed", u"Tab.Changed",
      u"TabGroup.Changed", u"TabManager.Changed", u"TabController.Notify.StatusChanged", u"XmlWidgetPopup.ShowMenu",
      u"XmlWidgetPopup.DoModal", u"XmlWidgetPopup.MenuClosed", u"Tab.DblClick", u"Tab.RMouseDown",
      u"Tab.MMouseDown", u"TabBar.CloseTabSegment", u"Tab.OpenBookmarkDialog"};
  // A null name becomes an empty text, which matches no branch in Dispatch.
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR name, YzIEvent* event) {
    const HRESULT hr = Dispatch(name ? std::u16string(name) : std::u16string(), event);
    // Called even when the handler failed, so the event is always passed through it. The handler's
    // error wins; otherwise the event's own result is returned.
    const HRESULT done = event ? event->Reserved() : S_OK;
    return FAILED(hr) ? hr : done;
  }));
  for (const char16_t* name : kEvents) subscriptions_->Add(name, listener.Get(), 1);
}

// Names are compared in turn and the first match returns its handler's result. An unknown name
// ends in S_OK, so it does not look like an error to the sender.
HRESULT TabBarWidget::Dispatch(const std::u16string& name, YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (name == u"TabBar.NewTab") return OnNewTab(parameters.Get());
  if (name == u"TabBar.CloseTab" || name == u"TabBar.CloseTablet")
    return OnCloseTab(event, parameters.Get(), name == u"TabBar.CloseTablet");
  if (name == u"TabBar.SelectTab") return OnSelectTab(parameters.Get());
  if (name == u"TabBar.NextTab" || name == u"TabBar.PrevTab") return OnStepTab(name == u"TabBar.NextTab");
  // With a start position of 0, rfind looks only at the beginning of the name, so this is a prefix
  // test. It takes in Lock, UnLock and Toggle under TabBar.NavigationLock, while TabBar.Lock does
  // not match and goes to OnLock.
  if (name == u"TabBar.Tablet" || name == u"TabBar.Untablet" || name == u"TabBar.ToggleTabletStatus" ||
      name.rfind(u"TabBar.NavigationLock.", 0) == 0)
    return OnPinOrNavigationLock(name);
  if (name == u"TabBar.Lock" || name == u"TabBar.Unlock" || name == u"TabBar.ToggleLockStatus") return OnLock(name);
  if (name == u"TabBar.OpenNewUri") return OnOpenNewUri(parameters.Get());
  if (name == u"TabBar.CloseTabSegment") return OnFireForTargetTab(u"TabController.CloseTabSegment", true);
  if (name == u"Tab.OpenBookmarkDialog") return OnFireForTargetTab(u"BookmarkStatusItem.OpenBookmarkDialog", false);
  if (name == u"Panel.RequestPopup") return OnPanelRequestPopup(parameters.Get());
  if (name == u"Browser.Changed") return OnBrowserChanged(parameters.Get());
  if (name == u"Tab.Changed" || name == u"TabGroup.Changed" || name == u"TabManager.Changed" ||
      name == u"TabController.Notify.StatusChanged")
    return OnModelChanged(name, parameters.Get());
  if (name == u"XmlWidgetPopup.ShowMenu") return OnShowMenu(parameters.Get());
  if (name == u"XmlWidgetPopup.DoModal") return OnDoModal(parameters.Get());
  if (name == u"XmlWidgetPopup.MenuClosed") return OnMenuClosed(parameters.Get());
  if (name == u"Tab.DblClick" || name == u"Tab.RMouseDown" || name == u"Tab.MMouseDown")
    return OnMouse(name, parameters.Get());
  if (name == u"Client.Loaded" || name == u"Client.Finalize") {
    // The thumbnail strip's control hears of the client's life; without its module nobody does.
    auto control = PluginByName<YzIControl>("TileTabsPlugin");
    if (!control) return S_OK;
    return name == u"Client.Loaded" ? control->NotifyLoaded() : control->NotifyFinalize();
  }
  // "TabBar.ShowDazudUved" is accepted and does nothing here.
  return S_OK;
}

// Does nothing while the bookmark bar is visible, and that test comes before the one for missing
// parameters.
HRESULT TabBarWidget::OnPanelRequestPopup(YzIStringDictionary* parameters) {
  if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory"))
    if (factory->IsWidgetVisible(u"BookmarkBarWidget") == S_OK) return S_OK;
  if (!parameters) return E_INVALIDARG;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  // The incoming dictionary is reused: these three values replace the ones it had, and everything
  // else in it travels on with the new event. Code that reads the original parameters after this
  // call sees the changed values.
  parameters->SetValue(u"event", u"Panel.ShowChanged");
  parameters->SetValue(u"id", u"TabToolBarTop-ShowPanel-lb");
  parameters->SetValue(u"window-id", kMainWindow);
  return events->FireEventNow(u"Panel.ShowChanged", parameters, nullptr);
}

HRESULT TabBarWidget::OnBrowserChanged(YzIStringDictionary* parameters) {
  const std::u16string sub = Parameter(parameters, u"event");
  // Only these three changes alter what the strip shows of a page, so other browser events cause
  // no redraw. The page area is left out because the browser draws it itself.
  if (sub == u"SetTitle" || sub == u"SetURI" || sub == u"OnBrowseComplete") return RequestTabBarUpdate(false, kMainWindow);
  return S_OK;
}

// Keeps the display in step with the tab model. A status change is handled whatever its timing;
// for the rest, "after" leads to redraws, and any other timing, an empty one included, is treated
// as the time before the change.
HRESULT TabBarWidget::OnModelChanged(const std::u16string& name, YzIStringDictionary* parameters) {
  const std::u16string windowId = Parameter(parameters, u"window-id");
  const std::u16string tabId = Parameter(parameters, u"tab-id");
  const std::u16string timing = Parameter(parameters, u"timing");
  const std::u16string sub = Parameter(parameters, u"event");
  if (name == u"TabController.Notify.StatusChanged") return RequestTabBarUpdate(true, kMainWindow);
  if (timing == u"after") {
    if (name == u"Tab.Changed") {
      auto manager = PluginByName<YzITabManager>("TabManager");
      if (!manager) return E_FAIL;
      ComPtr<YzITab> tab;
      // The result is not tested because a failed search leaves tab empty, and the uses below
      // check for that.
      manager->FindTab(tabId.c_str(), tab.Put());
      ComPtr<YzITabGroup> group;
      if (tab && SUCCEEDED(tab->GetGroup(group.Put())) && group) {
        ComPtr<YzITab> activated;
        // When the group cannot name its activated tab the handler stops quietly, and the property
        // check below is not reached.
        if (FAILED(group->GetActivatedTab(activated.Put()))) return S_OK;
      }
      const std::u16string key = Parameter(parameters, u"key");
      // Pinning and the navigation lock concern a single tab, so only that tab is announced and
      // not the whole strip.
      if (sub == u"SetProperty" && (key == u"status-pin" || key == u"status-navi-lock") && tab)
        return FireTabBarControlUpdateTab(tab.Get());
    } else if (name == u"TabManager.Changed") {
      if (sub == u"DeleteTab" || sub == u"LoadRecentlyTab") {
        // The strip is asked first, then the hold taken before the deletion is released, and only
        // then is the page area updated. While the hold lasted, the window's frame was not to
        // change, so the page is drawn last, in the final state. It uses the event's own window
        // id, not the main window's.
        RequestTabBarUpdate(false, kMainWindow);
        HoldMainWindowFrame(false);
        return FireWidgetUpdateNow(u"BrowserAreaWidget", windowId.c_str());
      }
      if (sub == u"SetCurrentGroup") {
        RequestTabBarUpdateNow(false, kMainWindow);
        // A change of group replaces all the tabs shown, so the control gets the update without a
        // tab id.
        return FireTabBarControlUpdate();
      }
    }
    return S_OK;
  }
  // Handled before the change, so that the strip's redraw is already requested when the new active
  // tab is set.
  if (name == u"TabGroup.Changed" && sub == u"PreSetActiveTab") return RequestTabBarUpdateNow(false, kMainWindow);
  // The matching release is in the "after" branch above, under the same DeleteTab name; changing
  // one means changing the other.
  if (name == u"TabManager.Changed" && sub == u"DeleteTab") return HoldMainWindowFrame(true);
  return S_OK;
}

}  // namespace tab
