/*
 * Connects the page-search window to the host's docking, settings and search-bar events.
 * InitializePlugin reads the settings into settings_, CreateWindow makes the window and hands it
 * the incremental-search values, and option events read the settings again. Showing and hiding is
 * requested from the dock manager, while OnDockVisibleChanged handles the resulting change.
 * autoShown_ links OnSearch, which may open the bar, with WindowEventReserved, which closes it
 * again. Services are looked up at each use, and a missing one means the step is skipped or a
 * default is used.
 */
#include "modules/searchdock/SearchDockModule.h"

#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIDockManager.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kCompanionDock[] = u"{0199B465-EE8D-4e9e-8BDC-E61946AC8023}";
constexpr UINT kDefaultHeight = 27;

ComPtr<YzIDockManager> Docks() { return PluginByName<YzIDockManager>("DockManager"); }

void FocusPageView() {
  if (auto actions = PluginByName<YzIActionManager>("ActionManager")) actions->ExecuteAction(u"SetFocusView", nullptr);
}

// Only the exact texts "true" and "false" count; a missing value, "True" or "1" gives the
// fallback.
bool ReadFlag(YzIPropertyService* properties, const char16_t* key, bool fallback) {
  const std::u16string text = ReadSettingText(properties, key);
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

}  // namespace

SearchDock::SearchDock()
    : LegacyModule(kSearchDockGuid), window_(this), subscriptions_(EventSubscriptions::Make()) {
  // Without subscriptions the module still works but hears of no option changes.
  if (!subscriptions_) return;
  // The listener holds a bare this, which is why the destructor removes all subscriptions. Both
  // events share it.
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
    OnOptionChanged();
    return S_OK;
  }));
  subscriptions_->Add(u"Option.Changed", listener.Get(), 1);
  subscriptions_->Add(u"Option.Apply", listener.Get(), 1);
}

SearchDock::~SearchDock() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

void SearchDock::ReadSettings() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // The previous settings stay in force when the service is missing. Otherwise they are replaced
  // as a whole at the end.
  if (!properties) return;
  YzIPropertyService* p = properties.Get();
  SearchDockSettings read;
  read.topDocking = ReadFlag(p, u"client.SearchDock-TopDocking", false);
  read.disableNativeFind = ReadFlag(p, u"client.SearchDock-DisableNaitiveFind", true);
  read.tieupSearchBar = ReadFlag(p, u"client.SearchDock-TieupSearchBar", true);
  read.autoShow = ReadFlag(p, u"client.SearchDock-AutoShow", false);
  read.setFocusIfNoFocus = ReadFlag(p, u"client.SearchDock-ActionSetFocusIfNoFocus", true);
  read.disableIncrementalSearch = ReadFlag(p, u"client.SearchDock-DisableIncrementalSearch", false);
  const std::u16string interval = ReadSettingText(p, u"client.SearchDock-IntervalIncrementalSearch");
  char16_t* end = nullptr;
  // Cleared first, because an error left by earlier code would make a good number read as 0.
  errno = 0;
  const unsigned long value = interval.empty() ? 0 : tw::WideToULong32(interval.c_str(), &end, 10);
  // The whole text must be a number: "250" gives 250, while "250ms" stops at the m and gives 0.
  // Empty text leaves end null and also gives 0.
  read.incrementalInterval = (errno == 0 && end && *end == 0) ? UINT(value) : 0;
  settings_ = read;
}

bool SearchDock::InitializePlugin() {
  ReadSettings();
  return true;
}

bool SearchDock::FinalizePlugin() {
  if (window_.GetHwnd()) window_.DestroyWindow();
  return true;
}

void SearchDock::OnOptionChanged() {
  // Saved before the settings are read again, since only a change of docking side needs the work
  // below.
  const bool wasTop = settings_.topDocking;
  ReadSettings();
  if (wasTop == settings_.topDocking) return;
  if (auto docks = Docks()) docks->SetDockPosition(kSearchDockGuid, settings_.topDocking ? kYzDockTop : kYzDockBottom);
  if (!window_.GetHwnd()) return;
  RECT client{};
  window_.GetClientRect(&client);
  // Changing sides need not change the window's size, so the layout is redone here for the current
  // client area.
  window_.Layout(0, client.right - client.left, client.bottom - client.top);
  window_.Invalidate(true);
}

HWND SearchDock::CreateWindow(HWND parent) {
  // A repeated call returns the existing window and ignores the new parent.
  if (window_.GetHwnd()) return window_.GetHwnd();
  const RECT rect{0, 0, 1, 1};
  if (!window_.Create(u"OmbrixSearchWindow", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, &rect, parent, 1)) return nullptr;
  window_.SetIncrementalSearch(settings_.disableIncrementalSearch, settings_.incrementalInterval);
  return window_.GetHwnd();
}

void SearchDock::DestroyWindow() {
  if (window_.GetHwnd()) window_.DestroyWindow();
}

UINT SearchDock::GetInitialPosition() {
  INT area = 0;
  auto docks = Docks();
  // A failed lookup and a stored area of 0 both give 1; any other area gives 3.
  return docks && SUCCEEDED(docks->GetDockPosition(kSearchDockGuid, &area)) && area != 0 ? 3 : 1;
}

UINT SearchDock::GetInitialHeight() {
  INT width = 0, height = 0;
  auto docks = Docks();
  if (!docks || FAILED(docks->GetDockSize(kSearchDockGuid, &width, &height))) return kDefaultHeight;
  return UINT(height);
}

void SearchDock::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(TranslateText(u"ページ検索", "SearchDock", 0));
}

bool SearchDock::IsVisible() { return window_.GetHwnd() && ::IsWindowVisible(window_.GetHwnd()); }

HRESULT SearchDock::GetInitDockState(UINT* kind, bool* flag, UINT* minimum, UINT* maximum, bool* last) {
  // All five pointers are required, and nothing is written if one is null. Minimum and maximum are
  // both 27, which fixes the height.
  if (!kind || !flag || !minimum || !maximum || !last) return E_POINTER;
  *kind = 1;
  *flag = false;
  *minimum = *maximum = kDefaultHeight;
  *last = false;
  return S_OK;
}

void SearchDock::SetDockVisible(UINT flags) {
  if (auto docks = Docks()) docks->SetDockVisible(kSearchDockGuid, flags);
}

void SearchDock::HideDock() { SetDockVisible(0); }

void SearchDock::OnDockVisibleChanged(bool visible) {
  if (visible) {
    window_.OnVisibleChanged(true);
    return;
  }
  // However the bar was hidden, it no longer counts as opened by a search, so a later window event
  // will not hide it again.
  autoShown_ = false;
  YIClient* client = YyxGetClient();
  LegacyInterfacePtr<YIPlugin> companion(client ? client->FindPlugin(kCompanionDock) : nullptr);
  YIDockPlugin* dock = nullptr;
  // The companion is hidden along with this bar, but only if it is loaded, offers YIDockPlugin and
  // is visible.
  if (companion && SUCCEEDED(companion->QueryInterface(__uuidof(YIDockPlugin), reinterpret_cast<void**>(&dock))) &&
      dock) {
    LegacyInterfacePtr<YIDockPlugin> held(dock);
    if (held->IsVisible())
      if (auto docks = Docks()) docks->SetDockVisible(kCompanionDock, 0);
  }
  FocusPageView();
  window_.OnVisibleChanged(false);
}

// True means the message is used up and goes no further. Keys are taken only while the keyword
// edit has the focus; the wheel works over the search window and its children.
bool SearchDock::PreTranslateMessage(MSG* message) {
  if (!message || !window_.GetHwnd()) return false;
  if (message->message == WM_KEYDOWN) {
    HWND edit = window_.KeywordEdit();
    if (!edit || ::GetFocus() != edit) return false;
    switch (message->wParam) {
      case VK_TAB:
        return true;
      case VK_ESCAPE:
        HideDock();
        return true;
      case VK_UP:
      case VK_DOWN:
        FocusPageView();
        return true;
      default:
        return false;
    }
  }
  if (message->message == WM_MOUSEWHEEL) {
    HWND search = window_.GetHwnd();
    if (message->hwnd != search && !IsChild(search, message->hwnd)) return false;
    // The cast restores the sign: one notch backwards arrives as 65416 and becomes -120, which
    // finds the next match. A delta of 0 is swallowed without a search.
    const short delta = short(HIWORD(message->wParam));
    if (delta > 0) window_.FindPrevious();
    else if (delta < 0) window_.FindNext();
    return true;
  }
  return false;
}

void SearchDock::SetFocus() {
  HWND edit = window_.KeywordEdit();
  if (edit && ::GetFocus() != edit) ::SetFocus(edit);
}

void SearchDock::GetKeyword(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(window_.GetKeyword());
}

void SearchDock::GetSearchText(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(window_.GetSearchText());
}

bool SearchDock::IsEventEnabled(REFGUID eventId) {
  // These are the only sinks the module asks to be called for.
  return eventId == __uuidof(YIWindowEventSink) || eventId == __uuidof(YISearchResultListener) ||
         eventId == __uuidof(YISkinEventSink);
}

bool SearchDock::OnSearch(UINT_PTR, const WCHAR* keyword) {
  // With the tie-up off, searches from the search bar change neither the keyword nor the dock. A
  // null keyword counts as empty text.
  if (!settings_.tieupSearchBar) return true;
  window_.ApplySearchBarText(keyword ? keyword : u"");
  if (settings_.autoShow) {
    SetDockVisible(0x101);
    autoShown_ = true;
  }
  return true;
}

bool SearchDock::WindowEventReserved(UINT_PTR) {
  // Hides the bar only if OnSearch opened it and the setting is still on; a bar shown without a
  // search stays.
  if (settings_.autoShow && autoShown_) SetDockVisible(0);
  return true;
}

bool SearchDock::OnSkinChanged() {
  window_.ReloadImages();
  return true;
}

// The main table stands for the object: several of its faces derive from YIPlugin.
IUnknown* CreateSearchDockModule() { return static_cast<YIDockPlugin*>(SearchDock::Make().Detach()); }
