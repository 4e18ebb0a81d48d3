/*
 * Builds the main window's widget tree from skin documents and then serves it: lookups, attribute
 * changes and layout updates work on the one parsed document in clientDocument_. The constructor
 * builds the tree first and registers the event listeners afterwards; these lead to handlers here
 * and in the class's other sources. Changing an attribute alters only the document. UpdateLayout
 * then hands the document to the widget manager again and fires the update event. A failed load
 * leaves the document or the main window's name empty, and the methods that need them return
 * E_FAIL.
 */
#include "ClientWidgetFactory.h"

#include "ClientSettings.h"
#include "DataRecovery.h"
#include "ExtensionInstalls.h"
#include "RemoveDataDialogs.h"
#include "core_library/CallableAdapters.h"
#include "core_library/HResultGuard.h"
#include "core_library/ScreenDpi.h"
#include "core_library/TextFiles.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/user.h"

namespace client {

namespace {

constexpr char16_t kMainWindow[] = u"MainWindow";
// SC_MOVE with HTCAPTION: the window moves with the mouse as if its caption were dragged.
constexpr WPARAM kCaptionDragCommand = 0xF012;

}  // namespace

ClientWidgetFactory::ClientWidgetFactory()
    : panelSplitter_(*this, u"PanelSplitter", u"PanelWidget", u"ViewBox1"), subscriptions_(EventSubscriptions::Make()) {
  // The listeners are registered only after the tree is built, so none of them can run against a
  // half-built document.
  BuildWidgetTree();
  RegisterListeners();
}

STDMETHODIMP ClientWidgetFactory::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{FD9F3F1B-840E-4F41-BC25-A3DAD65CAF27}");
}

// A call with valid arguments gets E_NOTIMPL, and *widget is not written on any path.
STDMETHODIMP ClientWidgetFactory::CreateWidget(LPCWSTR context, LPCWSTR name, YzIWidget** widget) {
  if (!context || !name) return E_INVALIDARG;
  if (!widget) return E_POINTER;
  return E_NOTIMPL;
}

// Resolves the skin address to a file path, reads that file as UTF-8 and parses the text. The
// result is null when XmlService is missing, so callers test it before use.
ComPtr<YzIXmlDocument> ClientWidgetFactory::LoadDocument(const char16_t* address) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  std::u16string path;
  if (resources) {
    StringPtr resolved;
    if (SUCCEEDED(resources->GetResourcePath(address, resolved.Put(), 0))) path = GetStdStringFromInterface(resolved.Get(), u"");
  }
  // An address that does not resolve or a file that does not parse gives a document without
  // elements: the start then reports the failed widget initialisation.
  const std::u16string text = path.empty() ? std::u16string() : ReadUtf8TextFile(path.c_str());
  ComPtr<YzIXmlDocument> document;
  if (xml) xml->CreateDocument(text.c_str(), document.Put());
  return document;
}

void ClientWidgetFactory::BuildWidgetTree() {
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  if (ComPtr<YzIXmlDocument> widgets = LoadDocument(u"skin://widget/common/widgets.xml"); widgets && manager)
    manager->AddDefinitions(u"", widgets.Get());
  const std::u16string style = GetVisualStyleName();
  // Null parameters mean a first load: ApplySkin reads the style sheets but fires no event, clears
  // no cache and does not call UpdateMainWindow, which would fail here because mainWindowName_ is
  // still empty.
  ApplySkin(&style, nullptr);
  clientDocument_ = LoadDocument(u"skin://widget/common/client.xml");
  SetUpDockedPanel();
  if (clientDocument_) {
    // The main window's name is the "factory-id" of the root's first child. If any step fails the
    // name stays empty, and GetMainWindowName and UpdateLayout then return E_FAIL.
    ComPtr<YzIXmlElement> root, first;
    LPCWSTR factoryId = nullptr;
    if (SUCCEEDED(clientDocument_->GetRoot(root.Put())) && root && SUCCEEDED(root->GetChild(0, first.Put())) && first &&
        SUCCEEDED(first->GetOwnTextByName(u"factory-id", &factoryId, u"")) && factoryId)
      mainWindowName_ = factoryId;
  }
  PluginByName<IUnknown>("ExtensionManager");
  // The order matters: the saved visibility goes into the document first, SyncWidgetSettings then
  // records the resulting state as properties, and AddDefinitions comes last so that the manager
  // receives the adjusted document.
  ApplyChromeSettings();
  SyncWidgetSettings();
  LoadMenus();
  if (clientDocument_ && manager) manager->AddDefinitions(u"", clientDocument_.Get());
}

void ClientWidgetFactory::RegisterListeners() {
  if (!subscriptions_) return;
  // One listener object serves every name in the list. The lambdas capture a plain this pointer,
  // so the subscriptions must not outlive the object.
  auto add = [&](std::initializer_list<const char16_t*> names, EventListenerFunction function) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener(std::move(function)));
    for (const char16_t* name : names) subscriptions_->Add(name, listener.Get(), 0);
  };
  add({u"TouchPaging.ShowActionIndicator"},
      [this](LPCWSTR, YzIEvent* event) { return actionIndicator_.OnShow(EventParameters(event).Get()); });
  add({u"TouchPaging.HideActionIndicator"},
      [this](LPCWSTR, YzIEvent* event) { return actionIndicator_.OnHide(EventParameters(event).Get()); });
  add({u"ClientWidgetFactory.EmulateCaptionDrag"}, [this](LPCWSTR, YzIEvent*) {
    OnEmulateCaptionDrag();
    return S_OK;
  });
  add({u"BookmarkManagerV3.Update", u"Option.Closed", u"PanelWidget.ChangeBookmarkManagement"}, [this](LPCWSTR, YzIEvent*) {
    favoritesMenuStale_ = true;
    return S_OK;
  });
  add({u"Client.Widget.Visible", u"Client.Closing", u"Windows.SysColorChange", u"Client.SkinChanged", u"Option.Closed"},
      [this](LPCWSTR id, YzIEvent* event) { return OnClientEvent(id, event); });
  // Missing parameters give E_INVALIDARG; a drag of a splitter with another id gives E_NOTIMPL and
  // leaves panelSplitter_ alone.
  add({u"PanelSplitter.onDragEvent"}, [this](LPCWSTR id, YzIEvent* event) -> HRESULT {
    ComPtr<YzIStringDictionary> parameters = EventParameters(event);
    if (!parameters) return E_INVALIDARG;
    if (!id || std::u16string(id) != u"PanelSplitter.onDragEvent" || DictionaryText(parameters.Get(), u"id") != u"PanelSplitter")
      return E_NOTIMPL;
    return panelSplitter_.OnDragEvent(parameters.Get());
  });
  add({u"ActionButton.DoAction"}, [this](LPCWSTR, YzIEvent* event) { return OnActionButtonDoAction(event); });
  add({u"Menu.Do"}, [this](LPCWSTR, YzIEvent* event) { return OnMenuDo(event); });
  // Collects the reported data types for OfferDataRecovery, which receives the set as it stands
  // when "Client.Initialized" arrives. A type reported twice is kept once.
  add({u"ClientWidgetFactory.UserDataCollapsed"}, [this](LPCWSTR, YzIEvent* event) {
    ComPtr<YzIStringDictionary> parameters;
    if (event) event->GetParameters(parameters.Put());
    if (!parameters) return E_INVALIDARG;
    collapsedDataTypes_.insert(DictionaryText(parameters.Get(), u"type"));
    return S_OK;
  });
  add({u"Client.Initialized"}, [](LPCWSTR, YzIEvent*) { return DetectRoboForm(); });
  add({u"Client.Initialized"}, [this](LPCWSTR, YzIEvent*) { return OfferDataRecovery(collapsedDataTypes_); });
  add({u"ClientWidgetFactory.InstallRoboForm"}, [](LPCWSTR, YzIEvent*) { return InstallRoboForm(); });
  add({u"ClientWidgetFactory.InstallAmaon1BA"}, [](LPCWSTR, YzIEvent*) { return InstallAmazon1BA(); });
  add({u"MenuBarWidget.DataRecoveryMenuClicked"}, [](LPCWSTR, YzIEvent*) { return OnDataRecoveryMenuClicked(); });
  add({u"ClientWidgetFactory.RecoveryUserData"}, [](LPCWSTR, YzIEvent* event) { return OnRecoveryUserData(event); });
  add({u"Client.RemoveBrowsingData"}, [](LPCWSTR, YzIEvent*) { return RunRemoveBrowsingDataCommand(); });
  // Five events share one handler, so the event's id is passed on to tell them apart.
  add({u"TabGroupBar.SelectGroup", u"TabGroupBar.CloseAllTab", u"TabGroupBar.Rename", u"TabGroupBar.RefreshAll",
       u"TabGroupBar.AddToBookmark"},
      [this](LPCWSTR id, YzIEvent* event) { return OnTabGroupBarAction(id, event); });
  add({u"XmlWidgetPopup.ShowMenu"}, [this](LPCWSTR, YzIEvent* event) { return OnPopupShowMenu(event); });
  add({u"RebarLine.ShowMenu"}, [this](LPCWSTR, YzIEvent* event) { return OnRebarLineShowMenu(event); });
}

HRESULT ClientWidgetFactory::OnClientEvent(LPCWSTR eventId, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  const std::u16string id = eventId ? eventId : u"";
  if (id == u"Client.Widget.Visible") {
    OnEvent_ClientWidgetVisible(parameters.Get());
  } else if (id == u"Client.Closing") {
    SaveWindowPlacement(parameters.Get());
  } else if (id == u"Windows.SysColorChange") {
    const std::u16string mode = DictionaryText(parameters.Get(), u"mode");
    // Unlike the call in BuildWidgetTree, this one passes the event's parameters, which makes
    // ApplySkin announce the change, drop the caches and update the window.
    ApplySkin(&mode, parameters.Get());
  } else if (id == u"Client.SkinChanged") {
    // This event arrives twice for one skin change: at once with timing "after", which
    // RefreshFrame ignores, and from the timer with timing "done", which redraws the frame.
    RefreshFrame(parameters.Get());
  } else if (id == u"Option.Closed") {
    UpdateSideBar();
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

void ClientWidgetFactory::OnEmulateCaptionDrag() {
  const HWND window = GetWidgetHwnd(kMainWindow);
  if (!window) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  // A maximised window stays where it is.
  if (placement.showCmd == SW_SHOWMAXIMIZED) return;
  // The system's move loop needs the mouse capture, so a widget that still holds it must let go
  // first. SendMessageW returns only when the drag has ended.
  ReleaseCapture();
  SendMessageW(window, WM_SYSCOMMAND, kCaptionDragCommand, 0);
}

// Searches the parsed document, not the live windows. Null means that there is no document or no
// element with this id.
ComPtr<YzIXmlElement> ClientWidgetFactory::FindWidget(const std::u16string& id) const {
  ComPtr<YzIXmlElement> element;
  if (clientDocument_) clientDocument_->FindElementById(id.c_str(), element.Put());
  return element;
}

STDMETHODIMP ClientWidgetFactory::GetMainWindowName(YzIString** name) {
  if (!name) return E_POINTER;
  if (mainWindowName_.empty()) return E_FAIL;
  return HandOutText(name, mainWindowName_.c_str());
}

STDMETHODIMP ClientWidgetFactory::UpdateMainWindow() {
  return GuardHResult([&] { return UpdateLayout(false, kMainWindow, true); });
}

// Both answers are success codes, S_OK for visible and S_FALSE for hidden, so callers must compare
// with S_OK instead of using SUCCEEDED. An element without its own "visible" counts as visible.
STDMETHODIMP ClientWidgetFactory::IsWidgetVisible(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  if (!clientDocument_) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIXmlElement> element = FindWidget(id);
    if (!element) return E_INVALIDARG;
    bool visible = true;
    element->GetOwnBoolByName(u"visible", &visible, true);
    return visible ? S_OK : S_FALSE;
  });
}

STDMETHODIMP ClientWidgetFactory::GetWidgetAttribute(LPCWSTR id, LPCWSTR name, bool effective, YzIString** value) {
  if (!id || !name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  if (!clientDocument_) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIXmlElement> element = FindWidget(id);
    if (!element) return E_INVALIDARG;
    LPCWSTR text = nullptr;
    HRESULT hr = effective ? element->GetTextByName(name, &text, u"") : element->GetOwnTextByName(name, &text, u"");
    // Any result but S_OK, S_FALSE included, goes back to the caller unchanged and *value is not
    // written.
    if (hr != S_OK) return hr;
    return HandOutText(value, text ? text : u"");
  });
}

// Changes the document only. UpdateMainWindow is needed afterwards to pass the change to the
// widget manager.
STDMETHODIMP ClientWidgetFactory::SetWidgetAttribute(LPCWSTR id, LPCWSTR name, LPCWSTR value) {
  if (!id || !name || !value) return E_INVALIDARG;
  if (!clientDocument_) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YzIXmlElement> element = FindWidget(id);
    if (!element) return E_INVALIDARG;
    return element->SetTextByName(name, value);
  });
}

HRESULT ClientWidgetFactory::UpdateLayout(bool immediate, const char16_t* windowId, bool resynchronise) {
  // The name is read from clientDocument_, so a name that is not empty also guarantees the
  // document used below.
  if (mainWindowName_.empty()) return E_FAIL;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  if (!events || !manager) return E_FAIL;
  // Must precede AddDefinitions, because it may switch the rebar borders in the document being
  // handed over.
  if (resynchronise) SyncWidgetSettings();
  HRESULT hr = manager->AddDefinitions(mainWindowName_.c_str(), clientDocument_.Get());
  if (hr != S_OK) return hr;
  auto parameters = YziStringDictionary::Create();
  // With a null windowId the event carries no "window-id".
  if (windowId && parameters) parameters->SetValue(u"window-id", windowId);
  return events->FireEventNow(immediate ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", parameters.Get(), nullptr);
}

}  // namespace client

IUnknown* CreateClientWidgetFactory() {
  // The class has several interface bases, so the cast picks the one that supplies the IUnknown
  // pointer. Detach passes the reference on to the caller.
  return static_cast<YzIClientWidgetFactory*>(client::ClientWidgetFactory::Make().Detach());
}
