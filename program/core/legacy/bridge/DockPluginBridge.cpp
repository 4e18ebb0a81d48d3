// The dock plug-in bridge: DockManager drives old dock plug-ins through four helper events; one
// calls a dock by method name, two have the V2Client host load or unload dock plug-ins, one
// wraps a dock's window in a widget the core can place. UI thread.
#include "base/LegacyBrowserHelpers.h"
#include "browser/V2DummyWidget.h"
#include "client/ClientEventHandlers.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidgetService.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

template <class T>
LegacyInterfacePtr<T> Face(IUnknown* object) {
  T* face = nullptr;
  // A failed query resets the pointer, so the holder adopts either a reference that the query
  // added or null.
  if (!object || FAILED(object->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&face)))) face = nullptr;
  return LegacyInterfacePtr<T>(face);
}

// The loaded old plug-in of a GUID text, as the client knows it.
LegacyInterfacePtr<YIPlugin> LoadedPlugin(const std::u16string& guid) {
  YIClient* client = YyxGetClient();
  // The holder adopts what FindPlugin returns without adding a reference, and releases it when the
  // caller's copy goes. An empty GUID is not looked up.
  return LegacyInterfacePtr<YIPlugin>(client && !guid.empty() ? client->FindPlugin(guid.c_str()) : nullptr);
}

// The shared dictionary through which larger values travel beside an event: the event carries a
// key, and the array or record lies here under it.
ComPtr<YzIDictionary> StorageValues() {
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> values;
  if (!storage || FAILED(storage->GetStorage(values.Put()))) return {};
  return values;
}

ComPtr<YzIStringArray> StoredArray(YzIDictionary* values, const std::u16string& key) {
  UnknownPtr stored;
  if (!values || FAILED(values->GetValue(key.c_str(), stored.Put()))) return {};
  return stored.As<YzIStringArray>();
}

std::u16string ArrayText(YzIStringArray* array, UINT index) {
  StringPtr text;
  // A failed read gives empty text, so a name that cannot be read does not stop the walk over the
  // GUIDs in ListedPlugins.
  if (!array || FAILED(array->GetAt(index, text.Put()))) return {};
  return GetStdStringFromInterface(text.Get(), u"");
}

ComPtr<YzIV2PluginLoader> PluginLoader() { return PluginByName<YzIV2PluginLoader>("V2Client"); }

const char16_t* PositionName(UINT position) {
  switch (position) {
    case 0: return u"left";
    case 2: return u"right";
    case 3: return u"bottom";
    // Position 1 and any number not listed above read as top.
    default: return u"top";
  }
}

// Finds the dock, then runs the one method that the "method" parameter names. Results go back
// through the event, and an unknown method gives E_NOTIMPL.
HRESULT Invoke(YzIEvent* event, YzIStringDictionary* parameters) {
  if (!UnknownPtr::FromHolder(GetPluginHolder(MakeContract("DockManager").c_str()))) return E_FAIL;
  const std::u16string guid = ParameterText(parameters, u"plugin-guid");
  const std::u16string name = ParameterText(parameters, u"plugin-name");
  const std::u16string method = ParameterText(parameters, u"method");
  // The plug-in name is the first choice of contract and the GUID stands in when the name is
  // empty. If that object is missing or is no dock, the client's loaded plug-in of the GUID is
  // tried next.
  UnknownPtr byContract = UnknownPtr::FromHolder(GetPluginHolder(tw::Utf16ToUtf8(name.empty() ? guid : name).c_str()));
  LegacyInterfacePtr<YIDockPlugin> dock = Face<YIDockPlugin>(byContract.Get());
  if (!dock) {
    LegacyInterfacePtr<YIPlugin> loaded = LoadedPlugin(guid);
    dock = Face<YIDockPlugin>(loaded.Get());
  }
  if (!dock) return E_FAIL;
  // Both interfaces are required before the method is looked at, so a dock without YIDockWindow
  // fails even for ShowDock, which uses YIDockPlugin alone.
  LegacyInterfacePtr<YIDockWindow> window = Face<YIDockWindow>(dock.Get());
  if (!window) return E_FAIL;
  if (method == u"ShowDock") {
    std::u16string visible = ParameterText(parameters, u"visible");
    for (char16_t& c : visible) c = tw::WideToLower(c);
    // The text is in lower case by now, so "True" shows and "FALSE" hides. Any other text, or
    // none, toggles the present state.
    dock->SetVisible(visible == u"true" ? true : visible == u"false" ? false : !dock->IsVisible());
    return S_OK;
  }
  // The comma drops whatever the dock's call returns and answers S_OK; the notifications further
  // down do the same.
  if (method == u"SetDockFocus") return dock->SetFocus(), S_OK;
  if (method == u"GetDockName") {
    FrameworkStringBuffer text;
    dock->GetName(text.Put());
    event->AddResult(text.Text().c_str());
    return S_OK;
  }
  if (method == u"GetInitDockState") {
    ComPtr<YzIDictionary> values = StorageValues();
    auto record = YziStringDictionary::Create();
    // Checked before the dock is asked, since without the storage there is nowhere to leave its
    // answer.
    if (!values || !record) return E_FAIL;
    UINT position = 0, size = 0, minSize = 0;
    bool visible = false, resizable = false;
    const HRESULT state = window->GetInitDockState(&position, &visible, &size, &minSize, &resizable);
    if (FAILED(state)) return state;
    record->SetValue(u"position", PositionName(position));
    record->SetValue(u"visible", visible ? u"true" : u"false");
    record->SetValue(u"size", tw::WideFormat(u"%u", size).c_str());
    record->SetValue(u"minsize", tw::WideFormat(u"%u", minSize).c_str());
    record->SetValue(u"resizable", resizable ? u"true" : u"false");
    // A new GUID is the key, so the records of several docks do not overwrite each other. The
    // event's result is this key, not the record, and the receiver reads the record from the
    // storage with it.
    const CStringW key = CreateGuidString();
    values->SetValue(key.GetString(), static_cast<YzIStringDictionary*>(record.Get()));
    event->AddResult(key.GetString());
    return S_OK;
  }
  if (method == u"OnEventInitializeDockPlugin") {
    // The dock gets the core's hidden window as its first parent, so loading fails while that
    // window does not exist.
    const HWND hidden = GetWidgetHwnd(u"HiddenWindow");
    if (!hidden) return E_FAIL;
    window->OnLoad(hidden);
    return S_OK;
  }
  if (method == u"OnEventInitializedDockPlugin") return window->OnLoaded(), S_OK;
  if (method == u"OnEventPreFinalizeDockPlugin") return window->OnUnload(), S_OK;
  if (method == u"OnEventFinalizeDockPlugin") return window->OnUnloaded(), S_OK;
  if (method == u"OnEventOptionApplied") return window->OnOptionApplied(), S_OK;
  if (method == u"OnEventDockResizing") return window->OnDockResizing(), S_OK;
  if (method == u"OnEventDockResized") return window->OnDockResized(), S_OK;
  return E_NOTIMPL;
}

// The names (and GUIDs) of the listed plug-ins that are loaded, or not, as `loaded` asks.
HRESULT ListedPlugins(YzIStringDictionary* parameters, bool loaded, ComPtr<YziStringArray>& names,
                      ComPtr<YziStringArray>& guids) {
  ComPtr<YzIDictionary> values = StorageValues();
  if (!values) return E_FAIL;
  ComPtr<YzIStringArray> nameList = StoredArray(values.Get(), ParameterText(parameters, u"name-key"));
  // The name list must be there, but a missing GUID list counts as empty and leads to S_OK with
  // two empty arrays.
  if (!nameList) return E_INVALIDARG;
  ComPtr<YzIStringArray> guidList = StoredArray(values.Get(), ParameterText(parameters, u"guid-key"));
  names = YziStringArray::Create();
  guids = YziStringArray::Create();
  if (!names || !guids) return E_FAIL;
  UINT count = 0;
  if (guidList) guidList->GetCount(&count);
  // The two lists are matched by index and filled together, so names and guids stay in step. With
  // GUIDs A, B, C of which B is loaded, asking for loaded ones gives B with the second name;
  // asking for the others gives A and C with the first and third.
  for (UINT i = 0; i < count; ++i) {
    const std::u16string guid = ArrayText(guidList.Get(), i);
    if (guid.empty() || bool(LoadedPlugin(guid)) != loaded) continue;
    names->Add(ArrayText(nameList.Get(), i).c_str());
    guids->Add(guid.c_str());
  }
  return S_OK;
}

// Wraps the window of a loaded dock in a widget registered under the plug-in's GUID, which is also
// how a later call finds it.
HRESULT CreateDockWindow(YzIStringDictionary* parameters) {
  const std::u16string guid = ParameterText(parameters, u"guid");
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr existing;
  // A GUID that already has a widget is left as it is, so repeating the event does not register a
  // second one.
  if (widgets && SUCCEEDED(widgets->Find(guid.c_str(), existing.Put())) && existing) return S_OK;
  ComPtr<YzIV2PluginLoader> loader = PluginLoader();
  if (!loader) return E_NOINTERFACE;
  LegacyInterfacePtr<YIPlugin> plugin = LoadedPlugin(guid);
  LegacyInterfacePtr<YIDockPlugin> dock = Face<YIDockPlugin>(plugin.Get());
  const HWND window = dock ? dock->GetWindow() : nullptr;
  // A plug-in that is not loaded, is no dock or has no live window yet is not an error: the call
  // answers S_OK and registers nothing.
  if (!window || !IsWindow(window) || !widgets) return S_OK;
  // Hidden and shrunk to nothing before it is registered, so the dock does not show at its old
  // place until the core lays the widget out.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW);
  tw::ComRef<V2DummyWidget> widget = V2DummyWidget::Make();
  widget->SetWindow(window);
  widgets->Register(guid.c_str(), static_cast<YzIWidget*>(widget.Get()));
  return S_OK;
}

}  // namespace

// Invoke and CreateDockWindow are served directly. LoadPlugin and any other name share the list
// path below, where a name other than LoadPlugin means unloading, so the caller must pass in dock
// helper events alone.
HRESULT OnDockBridgeEvent(const std::u16string& name, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  if (name == u"DockManagerHelper.Invoke") return Invoke(event, parameters.Get());
  if (name == u"DockManagerHelper.CreateDockWindow") return CreateDockWindow(parameters.Get());
  const bool load = name == u"DockManagerHelper.LoadPlugin";
  ComPtr<YziStringArray> names, guids;
  // Loading asks for the plug-ins that are not loaded and unloading for those that are, so the
  // loader gets no plug-in that is already in the wanted state.
  if (const HRESULT listed = ListedPlugins(parameters.Get(), !load, names, guids); FAILED(listed)) return listed;
  ComPtr<YzIV2PluginLoader> loader = PluginLoader();
  if (!loader) return E_NOINTERFACE;
  if (load) return loader->LoadV2Plugins(names.Get());
  return loader->UnloadV2Plugins(guids.Get(), names.Get());
}
