// The loaded old plug-ins joining the shell: their actions and event sinks go to the old
// action and event manager modules, their tool bar, panel and dock windows become widgets
// registered under their GUID texts, the browser plug-ins become page engines, and the tab
// manager gets the host's tab observer.
#include "base/LegacyTabModelInterfaces.h"
#include "bridge/WindowEventBridge.h"
#include "browser/LegacyBrowser.h"
#include "browser/LegacyTabObserver.h"
#include "browser/V2DummyWidget.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/YzIWidgetService.h"
#include "host/V2Client.h"
#include "modules/event_manager/EventManagerModule.h"
#include "ombrixlib/YIActionManager.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace {

constexpr const char16_t* kDefaultPanelId = u"{B17D5384-28A8-4825-B689-EB96E194E4B0}";

std::u16string GuidOf(YIPlugin* plugin) {
  FrameworkStringBuffer guid;
  if (plugin) plugin->GetPluginGuid(guid.Put());
  return guid.Text();
}

HWND HiddenParent() {
  auto hidden = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
  if (!hidden) return nullptr;
  hidden->CreateHiddenWindow(u"HiddenWindow");
  HandlePtr handle;
  HANDLE value = nullptr;
  if (FAILED(hidden->GetHiddenWindow(u"HiddenWindow", handle.Put())) || !handle || FAILED(handle->GetValue(&value)))
    return nullptr;
  return static_cast<HWND>(value);
}

// The combo boxes of old tool bars draw themselves for the glass frame when told so.
void TellComboBoxesOfGlass(HWND toolBar) {
  BOOL composition = FALSE;
  if (FAILED(DwmIsCompositionEnabledDynamic(&composition)) || !composition) return;
  for (HWND child = GetWindow(toolBar, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[257] = {};
    GetClassNameW(child, name, 256);
    if (std::u16string_view(name) == u"OmbrixComboBoxCtrlEx") SendMessageW(child, WM_USER + 256, 65537, 29);
  }
}

}  // namespace

void V2Client::InitializeLegacyPlugins() {
  RegisterPluginActions();
  RegisterPluginEventSinks();
  const HWND parent = HiddenParent();
  for (const auto& toolBar : embeddedToolBars_) CreatePluginWidgets(toolBar.Get(), parent);
  for (const auto& toolBar : toolBars_) CreatePluginWidgets(toolBar.Get(), parent);
  for (const auto& panel : panels_) CreatePluginWidgets(panel.Get(), parent);
  for (const auto& dock : docks_) CreatePluginWidgets(dock.Get(), parent);
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto loaded = YziStringDictionary::Create();
    if (loaded) {
      loaded->SetValue(u"event", u"Panel.DataLoaded");
      events->FireEventNow(u"Panel.DataLoaded", loaded.Get(), nullptr);
    }
    auto active = YziStringDictionary::Create();
    if (active) {
      active->SetValue(u"id", kDefaultPanelId);
      active->SetValue(u"event", u"Panel.ActivePanelChanged");
      events->FireEventNow(u"Panel.ActivePanelChanged", active.Get(), nullptr);
    }
  }
  if (auto tabs = PluginByName<YzITabManager>("TabManager")) {
    tw::ComRef<LegacyTabObserver> observer = LegacyTabObserver::Make(this, mainWindow_);
    observer->Subscribe();
    tabs->SetBrowserSource(static_cast<YzIBrowserSource*>(observer.Get()));
  }
}

void V2Client::RegisterPluginActions() {
  LegacyInterfacePtr<YIActionManager> actions = ClientModule<YIActionManager>();
  if (!actions) return;
  for (YPlugin* plugin : allPlugins_) {
    ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin->GetPluginInterface());
    if (object) actions->AddActions(object.Get());
  }
}

void V2Client::RegisterPluginEventSinks() {
  LegacyInterfacePtr<YIEventManager> events = ClientModule<YIEventManager>();
  if (!events) return;
  // The core's own sink goes first, so that it hears every old event before the plug-ins do.
  if (tw::ComRef<WindowEventBridge> bridge = WindowEventBridge::Make())
    events->AddSink(static_cast<YIWindowEventSink*>(bridge.Get()));
  for (YPlugin* plugin : allPlugins_) {
    ComPtr<YIPlugin> object = ComPtr<YIPlugin>::Adopt(plugin->GetPluginInterface());
    if (object) events->AddPlugin(object.Get());
  }
}

void V2Client::CreatePluginWidgets(YIPlugin* plugin, HWND parent) {
  if (!plugin) return;
  ComPtr<YIToolBarPlugin> toolBar;
  ComPtr<YIPanelPlugin> panel;
  ComPtr<YIDockPlugin> dock;
  HWND window = nullptr;
  if (SUCCEEDED(plugin->QueryInterface(__uuidof(YIToolBarPlugin), toolBar.PutVoid())) && toolBar)
    window = toolBar->CreateWindow(parent);
  else if (SUCCEEDED(plugin->QueryInterface(__uuidof(YIPanelPlugin), panel.PutVoid())) && panel)
    window = panel->CreateWindow(parent);
  else if (SUCCEEDED(plugin->QueryInterface(__uuidof(YIDockPlugin), dock.PutVoid())) && dock)
    window = dock->CreateWindow(parent);
  const std::u16string guid = GuidOf(plugin);
  if (!window) {
    const std::u16string text = u"Failed CreateToolBar/CreatePanel/CreateDock !!GUID: " + guid + u"\r\n";
    MessageBoxW(nullptr, text.c_str(), u"RegisterWidget", MB_OK);
    return;
  }
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  tw::ComRef<V2DummyWidget> widget = V2DummyWidget::Make();
  widget->SetWindow(window);
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService"))
    widgets->Register(guid.c_str(), static_cast<YzIWidget*>(widget.Get()));
  if (toolBar) {
    TellComboBoxesOfGlass(window);
    return;
  }
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  if (panel) {
    FrameworkStringBuffer name, icon;
    panel->GetName(name.Put());
    panel->GetIcon(icon.Put());
    properties->SetValue((u"panel." + guid + u"-name").c_str(), name.Text().c_str());
    properties->SetValue((u"panel." + guid + u"-icon").c_str(), icon.Text().c_str());
  } else if (dock) {
    FrameworkStringBuffer name;
    dock->GetName(name.Put());
    properties->SetValue((u"dock." + guid + u"-name").c_str(), name.Text().c_str());
    properties->SetValue((u"dock." + guid + u"-size").c_str(), tw::WideFormat(u"%u", dock->GetInitialHeight()).c_str());
    properties->SetValue((u"dock." + guid + u"-position").c_str(), tw::WideFormat(u"%u", dock->GetInitialPosition()).c_str());
  }
}

void V2Client::RegisterBrowserEngines() {
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  if (!manager) return;
  for (const auto& module : browserModules_) {
    ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(module->GetPluginInterface());
    ComPtr<YIBrowserFactory> factory = plugin.As<YIBrowserFactory>();
    if (!factory) continue;
    FrameworkStringBuffer engine;
    factory->GetEngineGuid(engine.Put());
    manager->UnregisterEngine(engine.Get());
    tw::ComRef<LegacyBrowserEngine> made = LegacyBrowserEngine::Make(GuidOf(plugin.Get()));
    manager->RegisterEngine(engine.Get(), static_cast<YzIBrowserEngine*>(made.Get()));
  }
}
