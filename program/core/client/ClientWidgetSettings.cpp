// The visibility of the main window's optional widgets and the bar settings: applied at
// start-up, changed on request with a "Client.Widget.Changed" announcement, saved at once, and
// the window placement recorded when the main window closes.
#include <array>
#include <utility>

#include "ClientSettings.h"
#include "ClientWidgetFactory.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ScreenDpi.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client {

namespace {

// A key is this prefix followed by the widget's id, such as "client.Chrome-BookmarkBarWidget".
constexpr char16_t kChromePrefix[] = u"client.Chrome-";
// This bar has no entry in kBars; RecordChromeVisibility stores its state under the chrome prefix
// instead.
constexpr char16_t kExtensionBar[] = u"ChromiumExtensionBarWidget";

// The bars whose visibility the user chooses, with their user settings.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 2> kBars = {{
    {u"BookmarkBarWidget", u"client.Window-ShowBookmarkBarWidget"},
    {u"CabinetBarWidget", u"client.Window-ShowCabinetBarWidget"},
}};

// Null tells the caller that the widget is not one of kBars and has no user setting of its own.
const char16_t* BarSetting(const std::u16string& id) {
  for (const auto& [bar, setting] : kBars)
    if (id == bar) return setting;
  return nullptr;
}

// The element's own "visible"; the fall-back without the attribute, false when it cannot be read.
bool ReadVisible(YzIXmlElement* element, bool fallback, bool* ok = nullptr) {
  bool visible = fallback;
  const HRESULT hr = element->GetOwnBoolByName(u"visible", &visible, fallback);
  // Lets RecordChromeVisibility tell an attribute that cannot be read from a widget that is
  // hidden, since both return false.
  if (ok) *ok = SUCCEEDED(hr);
  return SUCCEEDED(hr) ? visible : false;
}

}  // namespace

void ClientWidgetFactory::ApplyChromeSettings() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  ComPtr<YzIStringArray> keys;
  if (FAILED(properties->GetKeysByPrefix(kChromePrefix, keys.Put())) || !keys) return;
  // For the bars the user setting decides: it overwrites the chrome value before the pass below
  // reads the values.
  for (const auto& [bar, setting] : kBars) {
    const bool shown = ReadSettingFlag(properties.Get(), setting, false);
    properties->SetValue((std::u16string(kChromePrefix) + bar).c_str(), BoolText(shown));
  }
  CollectAndVisitStrings(keys.Get(), [&](const CStringW& keyText) {
    const std::u16string key = CStringToStdString(keyText);
    // A key without a value is skipped, so the widget keeps the visibility that the skin gave it.
    if (!FindSettingText(properties.Get(), key.c_str()).has_value()) return;
    const bool visible = ReadSettingFlag(properties.Get(), key.c_str(), true);
    // std::size counts the terminating zero, hence the minus one: the prefix has 14 characters,
    // and cutting them from "client.Chrome-CabinetBarWidget" leaves "CabinetBarWidget".
    const std::u16string id = key.substr(std::size(kChromePrefix) - 1);
    if (id.empty()) return;
    if (ComPtr<YzIXmlElement> element = FindWidget(id)) element->SetBoolByName(u"visible", visible);
  });
  // Starting on the cabinet hides the bars in the document only. Their user settings stay as they
  // are, so the choice is not lost.
  if (ReadSettingText(properties.Get(), u"client.Cabinet-StartupScreen") == u"true") {
    for (const auto& [bar, setting] : kBars)
      if (ComPtr<YzIXmlElement> element = FindWidget(bar)) element->SetBoolByName(u"visible", false);
  }
}

// Copies the document's current state into the "widget.visible." properties and sets the borders
// to match. Runs at start-up and before a layout update that asks for it.
void ClientWidgetFactory::SyncWidgetSettings() {
  RecordWidgetVisible(u"BookmarkBarWidget", false);
  RecordWidgetVisible(u"CabinetBarWidget", false);
  RecordWidgetVisible(kExtensionBar, true);
  UpdateRebarBorders();
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    // Here the value comes from the user setting, not from the document, so a bar hidden for the
    // cabinet keeps the user's choice in its chrome key.
    for (const auto& [bar, setting] : kBars)
      properties->SetValue((std::u16string(kChromePrefix) + bar).c_str(),
                           ReadSettingText(properties.Get(), setting).c_str());
  }
  panelSplitter_.ReadSplitAttributes();
}

void ClientWidgetFactory::RecordWidgetVisible(const char16_t* id, bool fallback) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzIXmlElement> element = FindWidget(id);
  if (!properties || !element) return;
  properties->SetValue((std::u16string(u"widget.visible.") + id).c_str(), BoolText(ReadVisible(element.Get(), fallback)));
}

void ClientWidgetFactory::UpdateRebarBorders() {
  ComPtr<YzIXmlElement> bookmark = FindWidget(u"BookmarkBarWidget"), cabinet = FindWidget(u"CabinetBarWidget"),
                        border = FindWidget(u"RebarBorder"), light = FindWidget(u"RebarBorderLight");
  if (!bookmark || !cabinet || !border || !light) return;
  // Exactly one of the two borders is visible. With the bookmark bar shown and the cabinet bar
  // hidden, any is true, so RebarBorder is hidden and RebarBorderLight is shown.
  const bool any = ReadVisible(bookmark.Get(), false) || ReadVisible(cabinet.Get(), false);
  border->SetBoolByName(u"visible", !any);
  light->SetBoolByName(u"visible", any);
}

void ClientWidgetFactory::RecordChromeVisibility(const char16_t* id, bool fallback) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzIXmlElement> element = FindWidget(id);
  if (!properties || !element) return;
  bool ok = false;
  const bool visible = ReadVisible(element.Get(), fallback, &ok);
  // An unreadable attribute leaves the saved value untouched.
  if (!ok) return;
  const std::u16string key = std::u16string(kChromePrefix) + id;
  // Only a departure from the fall-back is stored. For the extension bar, whose fall-back is true,
  // hiding it writes the key and showing it removes the key, after which ApplyChromeSettings no
  // longer overrides the skin.
  if (visible == fallback) {
    properties->RemoveValue(key.c_str());
  } else {
    properties->SetValue(key.c_str(), BoolText(visible));
  }
}

// Asks the listeners first, then changes the document, announces the change and records the
// property. It does not update the layout; the caller does that, as OnEvent_ClientWidgetVisible
// shows.
STDMETHODIMP ClientWidgetFactory::SetWidgetVisible(LPCWSTR id, bool visible) {
  if (!id) return E_INVALIDARG;
  if (!clientDocument_) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    auto events = ServiceByName<YzIEventService>("EventService");
    auto announce = [&](const char16_t* timing, YzIStringArray** results) {
      auto parameters = YziStringDictionary::Create();
      // Without the event service nothing is announced and nobody can cancel, but the change still
      // goes ahead.
      if (!events || !parameters) return;
      parameters->SetValue(u"event", u"Client.Widget.Changed.Visible");
      parameters->SetValue(u"id", u"YzClientWidgetFactory");
      parameters->SetValue(u"widget-id", id);
      parameters->SetValue(u"visible", BoolText(visible));
      parameters->SetValue(u"timing", timing);
      events->FireEventNow(u"Client.Widget.Changed", parameters.Get(), results);
    };
    ComPtr<YzIStringArray> results;
    announce(u"before", results.Put());
    bool cancelled = false;
    // One "cancel" among the listeners' answers is enough. The call then returns E_ABORT with the
    // document and the property unchanged.
    if (results) VisitStringArray(results.Get(), [&](const CStringW& result) { cancelled |= result == u"cancel"; });
    if (cancelled) return E_ABORT;
    ComPtr<YzIXmlElement> element = FindWidget(id);
    if (!element) return E_INVALIDARG;
    // The "before" announcement has already gone out at this point, so listeners must not count on
    // an "after" to follow: an unknown id or an unchanged state ends the call without one.
    if (ReadVisible(element.Get(), true) == visible) return S_FALSE;
    HRESULT hr = element->SetBoolByName(u"visible", visible);
    announce(u"after", nullptr);
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
      hr = properties->SetValue((std::u16string(u"widget.visible.") + id).c_str(), BoolText(visible));
    return hr;
  });
}

// Handles a request to show, hide or toggle a widget. A missing "visible" means toggle, and the
// layout is updated unless "update" is "false".
void ClientWidgetFactory::OnEvent_ClientWidgetVisible(YzIStringDictionary* parameters) {
  if (!parameters) return;
  const std::u16string id = DictionaryText(parameters, u"id");
  const std::u16string request = DictionaryText(parameters, u"visible", u"toggle");
  const std::u16string update = DictionaryText(parameters, u"update", u"true");
  const bool doUpdate = update == u"false" ? false : true;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  bool visible = false;
  if (request == u"toggle") {
    if (const char16_t* setting = BarSetting(id)) {
      // A bar toggles the user's stored choice, not what the document shows now, because the two
      // differ while the cabinet hides the bars. A stored false becomes true and is written back
      // at once.
      visible = !ReadSettingFlag(properties.Get(), setting, false, SettingLayer::User);
      properties->SetValue(setting, BoolText(visible));
      // While the cabinet shows, only the choice changes: the cabinet puts the bars back as it
      // leaves, and its page shows the new choice.
      auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
      if (cabinet && cabinet->IsCabinetActive() == S_OK) {
        auto events = ServiceByName<YzIEventService>("EventService");
        auto none = YziStringDictionary::Create();
        if (events && none)
          events->FireEvent(u"Client.Widget.UpdateWidgetVisibleProp", u"", none.Get(), false, false, nullptr);
        return;
      }
    } else {
      // A hidden widget answers S_FALSE and so becomes visible. An unknown id also gives true
      // here, but SetWidgetVisible then rejects it with E_INVALIDARG.
      visible = IsWidgetVisible(id.c_str()) != S_OK;
    }
  } else {
    // Any text other than "true" or "toggle" hides the widget.
    visible = request == u"true";
  }
  // The bookmark bar is changed only while there is an active tab; without one the handler ends
  // here.
  if (id == u"BookmarkBarWidget") {
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> active;
    if (!tabs || FAILED(tabs->GetActiveGroupTab(active.Put())) || !active) return;
  }
  const HRESULT hr = SetWidgetVisible(id.c_str(), visible);
  // S_FALSE counts as well, so the layout is refreshed even when the document already had the
  // requested state. A cancelled or failed change does not refresh it.
  if ((hr == S_OK || hr == S_FALSE) && doUpdate) UpdateLayout(false, nullptr, true);
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) {
    // The task runs later, so it holds its own reference to keep the factory alive until then.
    ComPtr<ClientWidgetFactory> self(this);
    ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([self] {
      // Must come before SaveSection, so that the saved section contains the extension bar's
      // current state.
      self->RecordChromeVisibility(kExtensionBar, true);
      if (auto profile = PluginByName<YzIClientProfile>("ClientProfile")) profile->SaveSection(u"client", nullptr);
    }));
    tasks->PostTask(task.Get(), u"YzClientWidgetFactory.OnEvent_ClientWidgetVisible._RebarLinesSaveToFile", kYzTaskUiThread);
  }
}

void ClientWidgetFactory::SaveWindowPlacement(YzIStringDictionary* parameters) {
  // Of the timings that the closing event can carry, only "after" is recorded.
  if (DictionaryText(parameters, u"timing") != u"after") return;
  // Done before the window is looked up, so the extension bar's state is recorded even when there
  // is no main window.
  RecordChromeVisibility(kExtensionBar, true);
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const HWND window = GetWidgetHwnd(u"MainWindow");
  if (!properties || !window) return;
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement requires the length to be set beforehand.
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(window, &placement)) return;
  // A minimised window comes back normal at the next start.
  const int show = placement.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // This is the restored rectangle even while the window is maximised, so the size to return to is
  // saved along with the maximised state.
  RECT rect = placement.rcNormalPosition;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    // The normal position is in work-area coordinates.
    const LONG dx = monitor.rcWork.left - monitor.rcMonitor.left, dy = monitor.rcWork.top - monitor.rcMonitor.top;
    // Shifts the rectangle to screen coordinates. With a 48-pixel task bar at the top of the
    // monitor, dy is 48 and a top of 100 becomes 148; with the bar at the bottom both offsets are
    // 0.
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  }
  // Positions are stored without the DPI scaling. Width and height are differences of unscaled
  // edges, so the stored left plus the stored width gives exactly the unscaled right edge,
  // whatever the rounding.
  auto set = [&](const char16_t* key, int value) { properties->SetValue(key, tw::WideFormat(u"%d", value).c_str()); };
  set(u"client.Window-ShowCmd", show);
  set(u"client.Window-Left", UnscaleByDpi(rect.left));
  set(u"client.Window-Top", UnscaleByDpi(rect.top));
  set(u"client.Window-Width", UnscaleByDpi(rect.right) - UnscaleByDpi(rect.left));
  set(u"client.Window-Height", UnscaleByDpi(rect.bottom) - UnscaleByDpi(rect.top));
}

}  // namespace client
