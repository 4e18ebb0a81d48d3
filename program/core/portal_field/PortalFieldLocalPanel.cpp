/*
 * Collects history, bookmarks and open tabs into host groups, filters them by the typed text and
 * keeps one selection over the resulting rows. Reload fills `groups_`, Filter copies the matches
 * into `visible_`, and rows, hit test, key movement and height are all worked out from `visible_`.
 * The selection counts result rows from 1 and has two special values, for the address row below
 * them and for nothing. Changes are posted to the owner window, which handles them after the panel
 * has updated its own state. A companion frame window follows the panel's position and visibility.
 */
#include "PortalFieldLocalPanel.h"

#include <algorithm>
#include <ctime>

#include "ClientPainting.h"
#include "PortalFieldSkin.h"
#include "TabModelSupport.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

// A null dictionary or a failed lookup gives an empty text, so callers can pass the result of an
// interface cast without testing it.
std::u16string DictText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

std::u16string FaviconReference(YzIGraphicResourceService* resources, const std::u16string& uri) {
  StringPtr path;
  if (FAILED(resources->GetResourcePath((u"favicon://" + uri).c_str(), path.Put(), 0))) return {};
  return tab::TextOf(path.Get());
}

// Adds nothing when the history plug-in or its list is unavailable; the other sources still fill
// the list.
void AddHistory(std::vector<LocalResultItem>& items, YzIGraphicResourceService* resources) {
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  ComPtr<YzIArray> entries;
  if (!history || FAILED(history->GetEntries(entries.Put())) || !entries) return;
  VisitArray(entries.Get(), [&](IUnknown* value) {
    auto entry = UnknownPtr(value).As<YzIStringDictionary>();
    auto item = MakeLocalResultItem(DictText(entry.Get(), u"uri"), DictText(entry.Get(), u"name"));
    item.favicon = DictText(entry.Get(), u"favicon");
    item.lastvisit = std::uint64_t(tab::ParseUnsigned(DictText(entry.Get(), u"lastvisit")));
    item.count = std::int32_t(tab::ParseDecimal(DictText(entry.Get(), u"count")));
    // The stored picture path is used only while its file exists; otherwise the icon is looked up
    // by address.
    if (item.favicon.empty() || GetFileAttributesW(item.favicon.c_str()) == INVALID_FILE_ATTRIBUTES)
      item.favicon = FaviconReference(resources, item.uri);
    items.push_back(std::move(item));
  });
}

void AddBookmarks(std::vector<LocalResultItem>& items, YzIGraphicResourceService* resources) {
  auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  ComPtr<YzIArray> all;
  if (!bookmarks || FAILED(bookmarks->GetAllItems(all.Put())) || !all) return;
  VisitArray(all.Get(), [&](IUnknown* value) {
    auto entry = UnknownPtr(value).As<YzIStringDictionary>();
    // Only entries typed "item" become rows. Their visit time and count keep the default 0.
    if (DictText(entry.Get(), u"type") != u"item") return;
    const std::u16string uri = DictText(entry.Get(), u"uri");
    auto item = MakeLocalResultItem(uri, DictText(entry.Get(), u"name"));
    item.bookmarked = true;
    item.favicon = FaviconReference(resources, uri);
    items.push_back(std::move(item));
  });
}

void AddOpenTabs(std::vector<LocalResultItem>& items, YzIGraphicResourceService* resources) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return;
  ComPtr<YzITabController> controller;
  // Without a controller the closing test below is skipped and the tabs are listed regardless.
  if (FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  INT count = 0;
  tabs->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    ComPtr<YzITabGroup> group;
    if (FAILED(tabs->GetTabAt(i, tab.Put())) || !tab) continue;
    // A tab on its way out gets no row, since choosing it would lead to a tab about to vanish.
    if (controller && controller->IsTabClosing(tab.Get()) == 1) continue;
    if (FAILED(tab->GetGroup(group.Put())) || !group) continue;
    const std::u16string uri = tab::TabText(tab.Get(), u"uri");
    auto item = MakeLocalResultItem(uri, tab::TabText(tab.Get(), u"title"));
    item.tabId = tab::IdOf(tab.Get());
    item.groupId = tab::IdOf(group.Get());
    INT index = 0;
    // Falls back to 0 and not to -1, which would mark the item as having no open tab.
    if (FAILED(tabs->GetGroupIndex(group.Get(), &index))) index = 0;
    item.groupIndex = index;
    item.favicon = FaviconReference(resources, uri);
    items.push_back(std::move(item));
  }
}

// Only S_OK counts as yes: S_FALSE is a success code too, so SUCCEEDED would not do here. Without
// the plug-in no page counts as often visited.
bool IsTopSitePage(const std::u16string& uri) {
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  return cabinet && cabinet->IsFrequentPage(uri.c_str()) == S_OK;
}

}  // namespace

ComPtr<PortalFieldLocalPanel> PortalFieldLocalPanel::Make() {
  return ComPtr<PortalFieldLocalPanel>::Adopt(new PortalFieldLocalPanel());
}

// The frame object exists from the start, but its window is made in WM_CREATE, so the handlers can
// use `frame_` without a null test.
PortalFieldLocalPanel::PortalFieldLocalPanel() : frame_(PortalFieldLocalPanelFrame::Make()) {}

// `smallFont_` is made by the panel and deleted here; `font_` belongs to the caller and is left
// alone.
PortalFieldLocalPanel::~PortalFieldLocalPanel() {
  if (frame_ && frame_->Window()) frame_->Destroy();
  if (smallFont_) DeleteObject(smallFont_);
}

bool PortalFieldLocalPanel::CreatePanel(HWND owner, HFONT font) {
  if (Window()) return true;
  // The handlers must be in place before the window is created, because the WM_CREATE handler
  // makes the frame window.
  AddHandlers();
  if (!CreateWithClass(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, u"YzPortalFieldLocalPanel", u"", WS_POPUP, owner))
    return false;
  // Goes through the WM_SETFONT handler to SetFont, which works out the row height that GetHeight
  // and HitTest depend on.
  SendMessageW(Window(), WM_SETFONT, WPARAM(font), FALSE);
  return true;
}

void PortalFieldLocalPanel::AddHandlers() {
  AddMessageHandler(WM_CREATE, [this](HWND, UINT, WPARAM, LPARAM) {
    frame_->CreateFrame(GetWidgetHwnd(u"MainWindow"));
    return LRESULT(0);
  });
  AddMessageHandler(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) {
    // The frame is a window of its own, so it is taken down together with the panel.
    if (frame_->Window()) frame_->Destroy();
    return LRESULT(0);
  });
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  // A click must not activate the panel, or the keyboard focus would leave the window being typed
  // in.
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_PAINT, PaintBufferedWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  AddMessageHandler(WM_SETFONT, [this](HWND, UINT, WPARAM font, LPARAM) {
    SetFont(reinterpret_cast<HFONT>(font));
    return LRESULT(0);
  });
  AddMessageHandler(WM_GETFONT, [this](HWND, UINT, WPARAM, LPARAM) { return LRESULT(font_); });
  AddMessageHandler(WM_SHOWWINDOW, [this](HWND, UINT, WPARAM shown, LPARAM) {
    // SW_SHOWNA shows the frame without activating it.
    if (HWND frame = frame_->Window()) ShowWindow(frame, shown ? SW_SHOWNA : SW_HIDE);
    // Notes where the pointer rests, so that the mouse message caused by the panel appearing under
    // it does not select a row.
    if (POINT cursor{}; shown && GetCursorPos(&cursor)) lastCursor_ = cursor;
    return LRESULT(0);
  });
  AddMessageHandler(WM_WINDOWPOSCHANGED, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OnWindowPosChanged();
    // The default procedure must still see this message, as it derives WM_SIZE and WM_MOVE from
    // it.
    return DefWindowProcW(window, message, wParam, lParam);
  });
  AddPointerHandlers();
}

void PortalFieldLocalPanel::AddPointerHandlers() {
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  // A row reacts to the press, the fold button to the release. `toggleHot_` comes from the last
  // mouse move, and the click message names no row: the selection tells which one is meant.
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM) {
    if (toggleHot_)
      Redraw();  // the fold button shows itself pressed
    else
      Notify(kPanelRowClicked);
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONUP, [this](HWND, UINT, WPARAM, LPARAM) {
    if (!toggleHot_) return LRESULT(0);
    if (LocalResultGroup* group = GroupOfRow(selection_)) {
      group->expanded = !group->expanded;
      Notify(kPanelLayoutChanged);
      Redraw();
    }
    return LRESULT(0);
  });
}

// Derives the row height from the font: a text height of 15 gives rows of 21 at 100% scaling. The
// small font is rebuilt each time and stays null when there is no font to derive it from.
void PortalFieldLocalPanel::SetFont(HFONT font) {
  font_ = font;
  HDC dc = GetDC(Window());
  HGDIOBJ old = SelectObject(dc, font_);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, u"A", 1, &measured, DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(Window(), dc);
  textHeight_ = int(measured.bottom - measured.top);
  rowHeight_ = textHeight_ + ScaleByDpi(6);
  if (smallFont_) DeleteObject(smallFont_);
  smallFont_ = nullptr;
  if (LOGFONTW small{}; font_ && GetObjectW(font_, sizeof(small), &small)) {
    // A negative lfHeight asks for a character height, so adding makes the font smaller: -12
    // becomes -11 at 100% scaling.
    small.lfHeight += ScaleByDpi(1);
    smallFont_ = CreateFontIndirectW(&small);
  }
}

void PortalFieldLocalPanel::OnMouseMove(POINT client) {
  POINT screen = client;
  ClientToScreen(Window(), &screen);
  // A pointer that did not move (a window shown or moved under it, a repeated message) leaves
  // the selection where the keys put it.
  if (lastCursor_ && lastCursor_->x == screen.x && lastCursor_->y == screen.y) return;
  lastCursor_ = screen;
  bool onFold = false;
  const int row = HitTest(client, &onFold);
  // A point on neither a row nor the address row keeps the selection, so it does not flicker away
  // at the panel's edges.
  if (row == kNothing) return;
  if (row == selection_ && onFold == toggleHot_) return;
  // Moving between a row and its own fold button repaints but tells the owner nothing, as the
  // selected row is the same.
  if (row != selection_) Notify(kPanelSelectionChanged);
  toggleHot_ = onFold;
  selection_ = row;
  Redraw();
}

void PortalFieldLocalPanel::OnWindowPosChanged() {
  RECT screen{}, client{};
  GetWindowRect(Window(), &screen);
  GetClientRect(Window(), &client);
  frame_->FollowPanel(Window(), screen);
  // The frame draws the left, top and bottom edges; the panel's own face starts inside them.
  // Setting the region tells of a change of the window again: only a new size needs one.
  const SIZE size{client.right, client.bottom};
  if (regionSize_ && regionSize_->cx == size.cx && regionSize_->cy == size.cy) return;
  // Stored before the region is set, because SetWindowRgn re-enters this method; the nested call
  // then finds the size unchanged and returns.
  regionSize_ = size;
  const int inset = ScaleByDpi(4);
  // At 100% scaling a panel of 700 x 300 shows from (4, 4) to (700, 296). The system owns the
  // region afterwards, so it is not deleted here.
  SetWindowRgn(Window(), CreateRectRgn(inset, inset, client.right, client.bottom - inset), TRUE);
}

// Replaces `groups_` only; the rows on display are copies and stay until the next Filter. Without
// the graphic service the old groups are kept.
void PortalFieldLocalPanel::Reload() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return;
  std::vector<LocalResultItem> items;
  AddHistory(items, resources.Get());
  AddBookmarks(items, resources.Get());
  AddOpenTabs(items, resources.Get());
  groups_ = BuildHostGroups(std::move(items));
}

void PortalFieldLocalPanel::Filter(const std::u16string& text) {
  text_ = text;
  if (SplitTypedWords(text).empty()) {
    visible_.clear();
    Redraw(true);
    return;
  }
  // The result is a fresh copy, so groups the user folded or unfolded in `visible_` lose that
  // state at the next filtering.
  visible_ = FilterHostGroups(groups_, text, std::int64_t(std::time(nullptr)), &IsTopSitePage);
  // Row numbers of the previous list mean nothing in the new one.
  selection_ = kNothing;
  Redraw(true);
}

// The pointers lead into `visible_` and hold only until it changes. An unfolded group of 3
// followed by a folded group of 4 gives 3 + 1 = 4 rows.
std::vector<const LocalResultItem*> PortalFieldLocalPanel::Rows() const {
  std::vector<const LocalResultItem*> rows;
  for (const auto& group : visible_) {
    if (group.shown.empty()) continue;
    const std::size_t count = group.expanded ? group.shown.size() : 1;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(&group.shown[i]);
  }
  return rows;
}

// Counts rows from 0, unlike `selection_`, hence the `- 1` at the callers. With an unfolded group
// of 3 before a folded one, rows 0 and 3 are heads; row 2 is passed over once `at` reaches 3. A
// folded group counts as one row, which relies on visible groups having something to show.
bool PortalFieldLocalPanel::IsHeadRow(int row) const {
  int at = 0;
  for (const auto& group : visible_) {
    if (row == at) return true;
    at += group.expanded ? int(group.shown.size()) : 1;
    if (row < at) return false;
  }
  return false;
}

// Counts rows from 1, as `selection_` does: after an unfolded group of 3, row 4 belongs to the
// second group. The pointer leads into `visible_`, so folding through it changes the display.
LocalResultGroup* PortalFieldLocalPanel::GroupOfRow(int row) {
  int at = 1;
  for (auto& group : visible_) {
    const int rows = group.expanded ? int(group.shown.size()) : 1;
    if (row >= at && row < at + rows) return &group;
    at += rows;
  }
  return nullptr;
}

void PortalFieldLocalPanel::SelectAddressRow() {
  if (selection_ == kAddressRow) return;
  Notify(kPanelSelectionChanged);
  toggleHot_ = false;
  selection_ = kAddressRow;
  Redraw();
}

// Without result rows the address row takes the place of the first one.
void PortalFieldLocalPanel::SelectFirstRow() {
  const int first = Rows().empty() ? kAddressRow : 1;
  if (first == selection_) return;
  selection_ = first;
  Notify(kPanelSelectionChanged);
  toggleHot_ = false;
  Redraw();
}

// Goes down through the rows, then to the address row, then out of the panel. With nothing
// selected it does nothing; the selection has to enter by SelectFirstRow, SelectAddressRow or the
// pointer. With heads at rows 1 and 4, stepping by groups from row 1 gives 4, then the address
// row.
void PortalFieldLocalPanel::SelectNextRow(bool groupsOnly) {
  if (selection_ == kNothing) return;
  if (selection_ == kAddressRow) return MoveSelection(kNothing, true, groupsOnly);
  const int rows = int(Rows().size());
  int next = kAddressRow;
  for (int row = selection_ + 1; row <= rows; ++row)
    if (!groupsOnly || IsHeadRow(row - 1)) {
      next = row;
      break;
    }
  MoveSelection(next, true, groupsOnly);
}

void PortalFieldLocalPanel::SelectPreviousRow(bool groupsOnly) {
  if (selection_ == kNothing) return;
  // From the address row the search starts one past the last row, so that the last row is tried
  // first. By groups, row 3 of an unfolded first group leads to its own head, row 1; from row 1
  // the selection leaves at the top.
  const int start = selection_ == kAddressRow ? int(Rows().size()) + 1 : selection_;
  int next = kNothing;
  for (int row = start - 1; row >= 1; --row)
    if (!groupsOnly || IsHeadRow(row - 1)) {
      next = row;
      break;
    }
  MoveSelection(next, false, groupsOnly);
}

// Moving to nothing tells the owner which end was left, with wParam 1 when stepping by groups;
// other moves report a changed selection.
void PortalFieldLocalPanel::MoveSelection(int selection, bool down, bool groupsOnly) {
  if (selection == selection_) return;
  if (selection == kNothing)
    Notify(down ? kPanelLeftAtBottom : kPanelLeftAtTop, groupsOnly ? 1 : 0);
  else
    Notify(kPanelSelectionChanged);
  toggleHot_ = false;
  selection_ = selection;
  Redraw();
}

void PortalFieldLocalPanel::ToggleSelectedGroup() {
  // Only a head row can fold its group. Folding changes the rows below the head, so the head's
  // number, and with it the selection, stays valid.
  if (selection_ < 1 || !IsHeadRow(selection_ - 1)) return;
  LocalResultGroup* group = GroupOfRow(selection_);
  // A folded group with a single item has nothing to unfold.
  if (!group || (!group->expanded && group->shown.size() < 2)) return;
  group->expanded = !group->expanded;
  Notify(kPanelLayoutChanged);
  Redraw();
}

// The owner is not told, unlike with the moves above.
void PortalFieldLocalPanel::ClearSelection() {
  if (selection_ == kNothing) return;
  selection_ = kNothing;
  Redraw();
}

// Posted, not sent, so callers may notify before they store the new selection. Without a window or
// an owner the message is dropped.
void PortalFieldLocalPanel::Notify(UINT message, WPARAM wParam) {
  if (HWND owner = Window() ? GetWindow(Window(), GW_OWNER) : nullptr) PostMessageW(owner, message, wParam, 0);
}

void PortalFieldLocalPanel::Redraw(bool erase) {
  if (Window()) InvalidateRect(Window(), nullptr, erase ? TRUE : FALSE);
}

// Copies the item out; when the selection is not one of the result rows, `item` stays untouched.
bool PortalFieldLocalPanel::GetSelectedItem(LocalResultItem* item) const {
  const auto rows = Rows();
  if (selection_ < 1 || selection_ > int(rows.size())) return false;
  *item = *rows[std::size_t(selection_ - 1)];
  return true;
}

int PortalFieldLocalPanel::GetHeight() const {
  const int rows = int(Rows().size());
  // The first `rowHeight_` is for the address row. With 21-pixel rows at 100% scaling, 4 rows give
  // 21 + 20 + 84 + 15 = 140 and no rows give 41.
  return rowHeight_ + 2 * ScaleByDpi(10) + rowHeight_ * rows + (rows > 0 ? ScaleByDpi(15) : 0);
}

// At 100% scaling with `rows.left` at 5, the mark spans 5 to 19, the icon 19 to 39 and the title
// runs to 349, starting at 39 for a head and at 72 for the indented rows.
LocalPanelRowRects PortalFieldLocalPanel::GetRowRects(const RECT& rows, int top, int height, bool headRow) {
  const auto S = [](int length) { return ScaleByDpi(length); };
  const LONG bottom = top + height, left = rows.left;
  auto column = [&](LONG from, LONG to) { return RECT{from, top, to, bottom}; };
  LocalPanelRowRects r{};
  r.row = column(rows.left, rows.right);
  r.mark = column(left, left + S(14));
  r.icon = column(r.mark.right, r.mark.right + S(20));
  const LONG titleRight = r.icon.right + S(310);
  r.title = column(r.icon.right + (headRow ? 0 : S(33)), titleRight);
  r.address = column(titleRight + S(6), titleRight + S(6) + S(276));
  // The fold button is cut from the title's right end, here 329 to 349. Other rows keep an empty
  // rectangle, which contains no point.
  if (headRow) {
    r.title.right -= S(23);
    r.fold = column(r.title.right + 3, titleRight);  // the 3 stays unscaled
  }
  // The full right edge is kept before the address is shortened, so the icon pair can fill the
  // space gained: 588 to 631 beside an address of 355 to 591.
  const LONG addressRight = r.address.right;
  r.address.right -= S(40);
  r.iconPair = column(r.address.right - S(3), addressRight);
  return r;
}

int PortalFieldLocalPanel::HitTest(POINT client, bool* onFold) const {
  *onFold = false;
  RECT c{};
  GetClientRect(Window(), &c);
  const RECT rows{c.left + ScaleByDpi(5), c.top + ScaleByDpi(10), c.right - ScaleByDpi(5), c.bottom - ScaleByDpi(10)};
  const int count = int(Rows().size());
  for (int i = 0; i < count; ++i) {
    const int top = int(rows.top) + rowHeight_ * i;
    const bool head = IsHeadRow(i);
    const LocalPanelRowRects r = GetRowRects(rows, top, rowHeight_, head);
    if (!PtInRect(&r.row, client)) continue;
    *onFold = head && PtInRect(&r.fold, client);
    // The loop counts from 0, the selection from 1.
    return i + 1;
  }
  // The address row takes all the height left under the result rows, so its target is taller than
  // one row when there are results.
  const int addressTop = int(c.top) + ScaleByDpi(10) + rowHeight_ * count + ScaleByDpi(5);
  const RECT address{c.left + ScaleByDpi(1), addressTop, c.right - ScaleByDpi(1), c.bottom - ScaleByDpi(10)};
  return PtInRect(&address, client) ? kAddressRow : kNothing;
}

std::u16string PortalFieldLocalPanel::AddressRowText(const std::u16string& typed) {
  // The localhost test ignores case, but the address keeps the letters as typed.
  if (LooksLikeUrl(typed)) return tw::WideLower(typed).rfind(u"localhost", 0) == 0 ? u"http://" + typed : typed;
  if (typed.find(u'.') == std::u16string::npos) return u"http://" + typed + u".com";
  if (typed.find(u':') != std::u16string::npos) return typed;
  return u"http://" + typed;
}

}  // namespace portal_field
