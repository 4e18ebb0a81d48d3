/*
 * Shows a drop-down list of suggestions under another component's edit without taking the focus
 * from it. Rows come in groups: typed addresses, visited pages and search words are read at once
 * from their managers, and web suggestions arrive later through a message from the fetcher. Typing
 * goes through a delayed task, while Toggle loads at once. Hooks on keys, mouse and focus drive
 * the selection and closing, and results go out as events, never written into the edit. active_
 * says the list is wanted, which is separate from its being visible.
 */
#include "SuggestWindow.h"

#include "ClientPainting.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/DibImage.h"
#include "core_library/FunctionTask.h"
#include "core_library/MenuFont.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ThreadHooks.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIUriHistoryManager.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

// The task and hooks are registered and removed by these names, so both sides must use the same
// constant.
constexpr char16_t kKeywordTask[] = u"SuggestWindow.UpdateKeyword";
constexpr char16_t kMouseHook[] = u"SuggestWindow.RegisterMouseHook";
constexpr char16_t kMouseHookNc[] = u"SuggestWindow.RegisterMouseHookNc";
constexpr char16_t kKeyHook[] = u"SuggestWindow.RegisterGetMsgHook";
constexpr char16_t kFocusHook[] = u"SuggestWindow.RegisterCallWndHook";
constexpr std::size_t kWebRows = 5;

// An entry that is no dictionary or lacks the key gives an empty string, so a partly filled entry
// still makes a row.
std::u16string EntryText(IUnknown* entry, LPCWSTR key) {
  ComPtr<YzIStringDictionary> values = UnknownPtr(entry).As<YzIStringDictionary>();
  StringPtr value;
  if (!values || FAILED(values->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

// The rows of the first `lookAt` entries of a source's answer, in its order; `name` and `icon`
// name the keys of the title and the icon (none for no title).
std::vector<SuggestRow> RowsOf(YzIArray* entries, LPCWSTR name, LPCWSTR icon, bool skipCorePages,
                               UINT lookAt = ~0u) {
  std::vector<SuggestRow> rows;
  UINT count = 0;
  if (!entries || FAILED(entries->GetCount(&count))) return rows;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  // The bound is on entries, not on rows: with lookAt 5 and one core page among the first five
  // entries, four rows come back. An entry that cannot be read uses up its place too.
  for (UINT i = 0; i < count && i < lookAt; ++i) {
    UnknownPtr entry;
    if (FAILED(entries->GetAt(i, entry.Put()))) continue;
    SuggestRow row{EntryText(entry.Get(), u"id"), EntryText(entry.Get(), u"uri"),
                   name ? EntryText(entry.Get(), name) : std::u16string(), EntryText(entry.Get(), icon)};
    if (skipCorePages && (IsCorePage(directories.Get(), kSiteUpdatesPageKey, row.uri) ||
                          IsCorePage(directories.Get(), kCabinetPageKey, row.uri)))
      continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Without the property service the count is 0, which leaves the source out.
int CappedCount(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const int value = properties ? int(tab::ParseUnsigned32(ReadSettingText(properties.Get(), key))) : 0;
  return std::min(value, SuggestWindow::kLocalTotal);
}

std::u16string WebIcon() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (!resources || FAILED(resources->GetResourcePath(u"skin://widget/module/Suggest/search.png", path.Put(), 0)))
    return {};
  return tab::TextOf(path.Get());
}

}  // namespace

ComPtr<SuggestWindow> SuggestWindow::Make() { return ComPtr<SuggestWindow>::Adopt(new SuggestWindow()); }

SuggestWindow::~SuggestWindow() { DestroyList(); }

// Runs from the plug-in's destructor and again from the window's own, so each step must bear being
// repeated; the handle is tested and font_ is cleared for that reason.
void SuggestWindow::DestroyList() {
  // The hooks go before the object their callbacks reach; the worker is stopped, never waited for.
  RemoveMouseHook(kMouseHook);
  RemoveMouseHook(kMouseHookNc);
  RemoveGetMessageHook(kKeyHook);
  RemoveCallWndProcHook(kFocusHook);
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kKeywordTask);
  fetcher_.reset();
  if (Window()) {
    // The order manager is given the window's handle, so this has to come before Destroy.
    if (auto order = PluginByName<YzIWindowOrderManager>("WindowOrderManager")) {
      ComPtr<YzIHandle> handle;
      if (SUCCEEDED(GetHandle(handle.Put())) && handle) order->RemoveWindow(handle.Get());
    }
    Destroy();
  }
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void SuggestWindow::SetMode(const std::u16string& mode) {
  // The limits stand in the order of the row groups. An unknown mode is stored and reported in
  // events but keeps the earlier limits. The settings are read here, so a changed count takes
  // effect at the next SetMode.
  mode_ = mode;
  if (mode == u"all")
    limits_ = {CappedCount(u"client.AddressBarSetting-ListCount"), kShared, kShared, int(kWebRows)};
  else if (mode == u"search")
    limits_ = {0, 0, CappedCount(u"client.SearchBarSetting-ListCount"), int(kWebRows)};
}

void SuggestWindow::SetAnchor(int x, int y, int width) {
  x_ = x;
  y_ = y;
  width_ = width;
}

void SuggestWindow::SetKeyword(const std::u16string& text) {
  // In shortcut mode "g cats" searches for "cats". Text without a blank is kept whole, even when
  // it is just the shortcut word itself.
  keyword_ = text;
  // The engine's shortcut word is not searched for.
  if (const std::size_t blank = text.find(u' '); shortcut_ && blank != std::u16string::npos)
    keyword_ = text.substr(blank + 1);
}

bool SuggestWindow::CreateListWindow() {
  // The window is made on first use and kept while hidden; every path that needs it calls this,
  // and later calls end here.
  if (Window()) return true;
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  // A click must not activate the list: the edit would lose the focus, and the focus hook below
  // would close the list before the button's release could choose a row.
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_PAINT, PaintBufferedWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  AddMessageHandler(kSuggestionsReady, [this](HWND, UINT, WPARAM, LPARAM) {
    OnWebSuggestionsReady();
    return LRESULT(1);
  });
  if (!CreateWithClass(WS_EX_TOPMOST, u"SuggestWindow", u"SuggestWindow", 0x86800000,
                       GetWidgetHwnd(u"MainWindow")))
    return false;
  SetClassLongPtrW(Window(), GCLP_HBRBACKGROUND, LONG_PTR(GetStockObject(WHITE_BRUSH)));
  font_ = CreateMenuFont(false, false, false);
  // The text height is measured with the list's own font, which is selected out again before the
  // DC is released. A height of 16 gives rows of 26 pixels.
  HDC dc = GetDC(Window());
  HGDIOBJ old = SelectObject(dc, font_);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, u"A", 1, &measured, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(Window(), dc);
  // The classic look's rows: no menu theme here, so 6 pixels more than the text.
  rowHeight_ = int(measured.bottom - measured.top) + 4 + 6;
  if (auto order = PluginByName<YzIWindowOrderManager>("WindowOrderManager")) {
    ComPtr<YzIHandle> handle;
    if (SUCCEEDED(GetHandle(handle.Put())) && handle) order->AddWindow(handle.Get(), 80);
  }
  // The hook sees messages before they are dispatched, so the list can react to keys while the
  // edit has the focus. Keys are left alone while the list is not wanted, on other threads and
  // while a popup menu is open. Swallowing hides the key from the edit.
  AddGetMessageHook(0x100, 0x109, kKeyHook, [this](MSG message, bool* swallow) {
    if (!active_ || !Window() || GetWindowThreadProcessId(Window(), nullptr) != GetCurrentThreadId()) return;
    if (IsPopupMenuOpen() || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)) return;
    if (OnKeyDown(message.wParam)) *swallow = true;
  });
  // Closes the list when the edit it serves loses the focus; the null test keeps a message without
  // a window from matching an unset edit.
  AddCallWndProcHook(WM_KILLFOCUS, WM_KILLFOCUS, kFocusHook, [this](MSG message, bool*) {
    if (message.hwnd == edit_ && edit_) HideList(true);
  });
  // The fetcher is given the window's handle, so it is made after the window and dropped before it
  // in DestroyList.
  fetcher_ = std::make_unique<SuggestionFetcher>(Window(), ~std::size_t(0), kWebRows);
  return true;
}

void SuggestWindow::UpdateKeyword(const std::u16string& text) {
  // Compared before SetKeyword replaces the old keyword; new text makes the selected row
  // meaningless.
  if (text != keyword_) selection_ = kNowhere;
  if (!CreateListWindow()) return;
  SetKeyword(text);
  active_ = true;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // Each keystroke replaces the waiting task, so the sources are asked once typing has paused for
  // kKeywordDelay, with the last keyword.
  tasks->CancelTask(kKeywordTask);
  // Without a reference: the task is cancelled before the window object goes.
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([this] { OnUpdateKeywordTask(); }).Detach());
  if (task) tasks->PostDelayedTask(task.Get(), kKeywordTask, kKeywordDelay, false);
}

void SuggestWindow::OnUpdateKeywordTask() {
  // The focus may have moved during the delay, so it is checked again before anything is loaded.
  // The web rows of the previous keyword stay in place until the new answer replaces them.
  if (GetFocus() != edit_) return HideList(true);
  if (!active_) return;
  LoadLocalRows();
  RequestWebSuggestions();
  // Without rows the list hides but stays wanted: web suggestions may still show it.
  if (RowCount() == 0)
    HideList(false);
  else
    ShowList();
}

void SuggestWindow::Open(const std::u16string& text) {
  // Toggle would close an active list, so it is called just for an inactive one; a second Show
  // leaves the list as it is.
  if (!active_) Toggle(text);
}

void SuggestWindow::Toggle(const std::u16string& text) {
  if (active_) return HideList(true);
  active_ = true;
  if (!CreateListWindow()) return;
  SetKeyword(text);
  selection_ = kNowhere;
  LoadLocalRows();
  RequestWebSuggestions();
  if (RowCount() == 0 && !keyword_.empty()) {
    // Nothing matches: everything the sources have, unfiltered.
    keyword_.clear();
    LoadLocalRows();
    RequestWebSuggestions();
  }
  if (RowCount() > 0)
    ShowList();
  else
    HideList(true);
}

void SuggestWindow::LoadLocalRows() {
  // History's limit alone tells whether the sources share one total (mode "all") or have limits of
  // their own (mode "search"). Each group is cleared before its manager is asked, so a missing
  // manager or a failed query leaves it empty, not stale.
  const bool shared = limits_[1] == kShared;
  rows_[0].clear();
  if (auto typed = PluginByName<YzIUriHistoryManager>("UriHistoryManager")) {
    ComPtr<YzIArray> found;
    // The limit counts the entries looked at, the skipped pages among them.
    if (SUCCEEDED(typed->Find(keyword_.c_str(), found.Put())))
      rows_[0] = RowsOf(found.Get(), nullptr, u"icon", true, UINT(std::max(0, limits_[0])));
  }
  rows_[1].clear();
  if (auto history = PluginByName<YzIHistoryManager>("HistoryManager"); history && limits_[1] != 0) {
    ComPtr<YzIArray> found;
    if (SUCCEEDED(history->Query(keyword_.c_str(), found.Put()))) rows_[1] = RowsOf(found.Get(), u"name", u"favicon", true);
    if (!shared && int(rows_[1].size()) > limits_[1]) rows_[1].resize(std::size_t(limits_[1]));
  }
  rows_[2].clear();
  if (auto searches = PluginByName<YzISearchHistoryManager>("SearchHistoryManager"); searches && limits_[2] != 0) {
    ComPtr<YzIArray> found;
    if (SUCCEEDED(searches->GetSuggestions(keyword_.c_str(), found.Put()))) rows_[2] = RowsOf(found.Get(), nullptr, u"icon", false);
    if (!shared && int(rows_[2].size()) > limits_[2]) rows_[2].resize(std::size_t(limits_[2]));
  }
  if (shared) {
    // Typed addresses first; search words get half of what is left, history the odd row.
    const int typed = int(rows_[0].size());
    // For a total of 10 with 3 typed addresses, search words get (10 - 3) / 2 = 3 and pages the
    // remaining 4. A group that falls short does not pass its unused places on to another.
    const int words = std::max(0, (kLocalTotal - typed) / 2);
    const int pages = std::max(0, kLocalTotal - typed - words);
    if (int(rows_[2].size()) > words) rows_[2].resize(std::size_t(words));
    if (int(rows_[1].size()) > pages) rows_[1].resize(std::size_t(pages));
  }
}

void SuggestWindow::RequestWebSuggestions() {
  // Remembered apart from keyword_, so that OnWebSuggestionsReady can tell whether the latest
  // request was for any text at all.
  requested_ = keyword_;
  if (keyword_.empty()) rows_[kWebGroup].clear();
  // An empty keyword only drops what a fetch still under way would bring; nothing is announced.
  if (fetcher_ && (!keyword_.empty() || fetcher_->Started())) fetcher_->Request(keyword_, {}, false);
}

void SuggestWindow::OnWebSuggestionsReady() {
  // An answer can arrive after the list was closed; it must not open it again.
  if (!active_ || !fetcher_) return;
  rows_[kWebGroup].clear();
  // With the focus elsewhere, or after an empty request, the old web rows still go but no new ones
  // are taken.
  if (!requested_.empty() && GetFocus() == edit_) {
    const std::u16string icon = WebIcon();
    // The suggestion goes into the uri field, the one the selection and choice events report, so
    // web rows need no case of their own there. Their id stays empty, as no manager stores them.
    for (auto& item : fetcher_->Take()) rows_[kWebGroup].push_back(SuggestRow{{}, std::move(item), {}, icon});
  }
  if (RowCount() > 0)
    ShowList();
  else
    HideList(true);
}

// Web rows count as well, so the list stays open on them alone when no local source matches.
std::size_t SuggestWindow::RowCount() const {
  std::size_t count = 0;
  for (const auto& group : rows_) count += group.size();
  return count;
}

void SuggestWindow::Fire(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> more) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  // Each event carries the mode and the edit's handle as text, so that a listener can tell which
  // edit it concerns.
  auto parameters = tab::MakeParameters(
      {{u"mode", mode_}, {u"edit", std::u16string(PointerToCString(UINT_PTR(edit_)).GetString())}});
  for (const auto& [key, value] : more) parameters->SetValue(key, value.c_str());
  events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

void SuggestWindow::ShowList() {
  if (!CreateListWindow()) return;
  UpdateLayout();
  // A list already on screen is just laid out and repainted: its hooks are in place, and the
  // selection survives when web rows arrive or a row is deleted.
  if (IsWindowVisible(Window())) {
    InvalidateRect(Window(), nullptr, FALSE);
    return;
  }
  auto mouse = [this](UINT message, MOUSEHOOKSTRUCTEX info, bool* swallow) {
    if (OnMouseHook(message, info.pt)) *swallow = true;
  };
  // The mouse hooks live only while the list is visible; HideList removes them under the same
  // names.
  AddMouseHook(0x200, 0x20E, kMouseHook, mouse);
  AddMouseHook(0xA0, 0xA8, kMouseHookNc, mouse);
  hover_ = selection_ = kNowhere;
  ShowWindow(Window(), SW_SHOWNOACTIVATE);
  Fire(u"SuggestWindow.OnShowWindow", {{u"visible", u"true"}});
}

void SuggestWindow::HideList(bool deactivate) {
  if (!Window()) return;
  // With deactivate false the list merely goes out of sight, and web suggestions still under way
  // can bring it back.
  if (deactivate) active_ = false;
  // Fired before the groups are cleared below, since "auto-hide" reports whether the list closes
  // for want of rows. A list that was not visible announces nothing.
  if (IsWindowVisible(Window()))
    Fire(u"SuggestWindow.OnShowWindow",
         {{u"visible", u"false"}, {u"auto-hide", RowCount() == 0 ? u"true" : u"false"}});
  RemoveMouseHook(kMouseHook);
  RemoveMouseHook(kMouseHookNc);
  InvalidateRect(Window(), nullptr, FALSE);
  UpdateWindow(Window());
  ShowWindow(Window(), SW_HIDE);
  for (auto& group : rows_) group.clear();
}

// Returns a copy, which callers rely on when they reload or clear the groups afterwards. A place
// outside the rows, kNowhere included, gives an empty row.
SuggestRow SuggestWindow::GetRow(int index, int group) const {
  if (group < 0 || group >= kGroups || index < 0 || std::size_t(index) >= rows_[std::size_t(group)].size()) return {};
  return rows_[std::size_t(group)][std::size_t(index)];
}

void SuggestWindow::MoveSelection(bool down) {
  // The selection runs through the groups as if they were one list, skipping empty ones, with
  // "nothing selected" as a stop between the last row and the first. With two rows in group 0,
  // none in 1 and three in 2, Down from {1, 0} goes to {0, 2}.
  auto [index, group] = selection_;
  if (group < -1 || group >= kGroups) {
    selection_ = kNowhere;
    return;
  }
  auto count = [this](int g) { return g < 0 ? 0 : int(rows_[std::size_t(g)].size()); };
  const int next = index + (down ? 1 : -1);
  if (next >= 0 && next < count(group)) {
    selection_ = {next, group};
    return;
  }
  selection_ = kNowhere;
  if (!down) {
    // From no selection, Up starts at the last group and takes its last row; from the first row of
    // all, the loop finds nothing and the selection stays empty.
    for (int h = group == -1 ? kGroups - 1 : group - 1; h >= 0; --h)
      if (count(h) > 0) {
        selection_ = {count(h) - 1, h};
        return;
      }
    return;
  }
  for (int h = group + 1; h < kGroups; ++h)
    if (count(h) > 0) {
      selection_ = {0, h};
      return;
    }
}

// The result says whether the key is kept from the edit. Enter and Escape close the list and still
// reach the edit, while Up or Down with Alt closes it and is swallowed.
bool SuggestWindow::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
      HideList(true);
      return false;
    case VK_UP:
    case VK_DOWN: {
      if (GetKeyState(VK_MENU) < 0) {
        HideList(true);
        return true;
      }
      const Place before = selection_;
      MoveSelection(key == VK_DOWN);
      // Moving off either end is a change too, and fires an empty keyword because GetRow finds no
      // row there.
      if (selection_ != before) {
        InvalidateRect(Window(), nullptr, FALSE);
        Fire(u"SuggestWindow.OnSelectChange", {{u"keyword", GetRow(selection_.first, selection_.second).uri}});
      }
      return false;
    }
    case VK_DELETE: {
      const auto [index, group] = selection_;
      // Delete acts on the list only for a selected local row. With no selection or a web row the
      // key goes on to the edit and deletes text as usual.
      if (group < 0 || group >= kWebGroup || std::size_t(index) >= rows_[std::size_t(group)].size()) return false;
      DeleteSelected();
      return true;
    }
    default:
      return false;
  }
}

void SuggestWindow::DeleteSelected() {
  // The id is copied first, because the reload below replaces the rows. Reloading rather than
  // erasing the row lets the next match from the source move up into the limit.
  const SuggestRow row = GetRow(selection_.first, selection_.second);
  if (selection_.second == 0) {
    if (auto typed = PluginByName<YzIUriHistoryManager>("UriHistoryManager")) typed->RemoveAt(row.id.c_str());
  } else if (selection_.second == 1) {
    if (auto history = PluginByName<YzIHistoryManager>("HistoryManager")) history->RemoveEntry(row.id.c_str());
  } else if (auto searches = PluginByName<YzISearchHistoryManager>("SearchHistoryManager")) {
    searches->RemoveAt(row.id.c_str());
  }
  LoadLocalRows();
  if (RowCount() > 0)
    ShowList();
  else
    HideList(true);
}

bool SuggestWindow::OnMouseHook(UINT message, POINT screen) {
  if (IsPopupMenuOpen() || !Window()) return false;
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      // Moves come in far more often than the row under the cursor changes, so the list is
      // repainted only on a change.
      if (const Place over = HitTest(screen); over != hover_) {
        hover_ = over;
        InvalidateRect(Window(), nullptr, FALSE);
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: {
      // The press on a row is swallowed, but the choice waits for the button's release, made at
      // whatever row the cursor is over by then.
      if (HitTest(screen).second != -1) return true;  // the window under the list does not see it
      RECT parent{};
      // A press within the edit's parent leaves the list open, so that the field's own controls
      // can decide what happens to it. A press anywhere else closes the list and still reaches its
      // target.
      if (edit_ && GetWindowRect(::GetParent(edit_), &parent) && PtInRect(&parent, screen)) return false;
      HideList(true);
      return false;
    }
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      if (const Place over = HitTest(screen); over.second != -1) FixKeyword(over);
      return false;
    default:
      return false;
  }
}

void SuggestWindow::FixKeyword(Place place) {
  // The row is copied and announced before HideList, which clears the groups.
  const SuggestRow row = GetRow(place.first, place.second);
  Fire(u"SuggestWindow.OnFixKeyword", {{u"keyword", row.uri}});
  HideList(true);
}

}  // namespace portal_field
