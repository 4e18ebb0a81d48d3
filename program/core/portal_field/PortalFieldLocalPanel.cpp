#include "PortalFieldLocalPanel.h"

#include <ctime>

#include "ClientPainting.h"
#include "TabModelSupport.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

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
    if (DictText(entry.Get(), u"type") != u"item") return;
    const std::u16string uri = DictText(entry.Get(), u"uri");
    auto item = MakeLocalResultItem(uri, DictText(entry.Get(), u"name"));
    item.bookmarked = true;
    item.favicon = FaviconReference(resources, uri);
    items.push_back(std::move(item));
  });
}

void AddOpenTabs(std::vector<LocalResultItem>& items) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return;
  ComPtr<YzITabController> controller;
  if (FAILED(tabs->GetTabController(controller.Put()))) controller.Reset();
  INT count = 0;
  tabs->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    ComPtr<YzITabGroup> group;
    if (FAILED(tabs->GetTabAt(i, tab.Put())) || !tab) continue;
    if (controller && controller->IsTabClosing(tab.Get()) == 1) continue;
    if (FAILED(tab->GetGroup(group.Put())) || !group) continue;
    auto item = MakeLocalResultItem(tab::TabText(tab.Get(), u"uri"), tab::TabText(tab.Get(), u"title"));
    item.tabId = tab::IdOf(tab.Get());
    item.groupId = tab::IdOf(group.Get());
    INT index = -1;
    tabs->GetGroupIndex(group.Get(), &index);
    item.groupIndex = index;
    items.push_back(std::move(item));
  }
}

bool IsTopSitePage(const std::u16string& uri) {
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  return cabinet && cabinet->IsFrequentPage(uri.c_str()) == S_OK;
}

}  // namespace

ComPtr<PortalFieldLocalPanel> PortalFieldLocalPanel::Make() {
  return ComPtr<PortalFieldLocalPanel>::Adopt(new PortalFieldLocalPanel());
}

bool PortalFieldLocalPanel::CreatePanel(HWND owner, HFONT font) {
  if (Window()) return true;
  font_ = font;
  AddHandlers();
  return CreateWithClass(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, u"YzPortalFieldLocalPanel", u"", WS_POPUP, owner);
}

void PortalFieldLocalPanel::AddHandlers() {
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_PAINT, PaintClientWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    const int row = RowAt(GET_Y_LPARAM(lParam));
    if (row != kNothing && row != selection_) {
      selection_ = row;
      Notify(kPanelSelectionChanged);
      Redraw();
    }
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    const int row = RowAt(GET_Y_LPARAM(lParam));
    if (row == kNothing) return LRESULT(0);
    selection_ = row;
    Notify(kPanelRowClicked);
    return LRESULT(0);
  });
}

void PortalFieldLocalPanel::Reload() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return;
  std::vector<LocalResultItem> items;
  AddHistory(items, resources.Get());
  AddBookmarks(items, resources.Get());
  AddOpenTabs(items);
  groups_ = BuildHostGroups(std::move(items));
}

void PortalFieldLocalPanel::Filter(const std::u16string& text) {
  text_ = text;
  visible_ = FilterHostGroups(groups_, text, std::int64_t(std::time(nullptr)), &IsTopSitePage);
  if (!SplitTypedWords(text).empty()) selection_ = kNothing;
  Redraw();
}

std::vector<const LocalResultItem*> PortalFieldLocalPanel::Rows() const {
  std::vector<const LocalResultItem*> rows;
  for (const auto& group : visible_) {
    if (group.shown.empty()) continue;
    const std::size_t count = group.expanded ? group.shown.size() : 1;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(&group.shown[i]);
  }
  return rows;
}

bool PortalFieldLocalPanel::IsHeadRow(int row) const {
  int at = 0;
  for (const auto& group : visible_) {
    if (row == at) return true;
    at += group.expanded ? int(group.shown.size()) : 1;
    if (row < at) return false;
  }
  return false;
}

void PortalFieldLocalPanel::SelectAddressRow() {
  if (selection_ == kAddressRow) return;
  Notify(kPanelSelectionChanged);
  selection_ = kAddressRow;
  Redraw();
}

void PortalFieldLocalPanel::SelectFirstRow() {
  const int first = Rows().empty() ? kAddressRow : 1;
  if (first == selection_) return;
  selection_ = first;
  Notify(kPanelSelectionChanged);
  Redraw();
}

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
  const int start = selection_ == kAddressRow ? int(Rows().size()) + 1 : selection_;
  int next = kNothing;
  for (int row = start - 1; row >= 1; --row)
    if (!groupsOnly || IsHeadRow(row - 1)) {
      next = row;
      break;
    }
  MoveSelection(next, false, groupsOnly);
}

void PortalFieldLocalPanel::MoveSelection(int selection, bool down, bool groupsOnly) {
  if (selection == selection_) return;
  if (selection == kNothing)
    Notify(down ? kPanelLeftAtBottom : kPanelLeftAtTop, groupsOnly ? 1 : 0);
  else
    Notify(kPanelSelectionChanged);
  selection_ = selection;
  Redraw();
}

void PortalFieldLocalPanel::ToggleSelectedGroup() {
  if (selection_ < 1 || !IsHeadRow(selection_ - 1)) return;
  int at = 0;
  for (auto& group : visible_) {
    if (at == selection_ - 1) {
      if (!group.expanded && group.shown.size() < 2) return;
      group.expanded = !group.expanded;
      Notify(kPanelLayoutChanged);
      Redraw();
      return;
    }
    at += group.expanded ? int(group.shown.size()) : 1;
  }
}

void PortalFieldLocalPanel::ClearSelection() {
  if (selection_ == kNothing) return;
  selection_ = kNothing;
  Redraw();
}

void PortalFieldLocalPanel::Notify(UINT message, WPARAM wParam) {
  if (HWND owner = Window() ? GetWindow(Window(), GW_OWNER) : nullptr) PostMessageW(owner, message, wParam, 0);
}

void PortalFieldLocalPanel::Redraw() {
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
}

bool PortalFieldLocalPanel::GetSelectedItem(LocalResultItem* item) const {
  const auto rows = Rows();
  if (selection_ < 1 || selection_ > int(rows.size())) return false;
  *item = *rows[std::size_t(selection_ - 1)];
  return true;
}

int PortalFieldLocalPanel::RowHeight() const { return ScaleByDpi(28); }

int PortalFieldLocalPanel::GetHeight() const {
  const int rows = int(Rows().size());
  return RowHeight() + 2 * ScaleByDpi(10) + RowHeight() * rows + (rows > 0 ? ScaleByDpi(15) : 0);
}

int PortalFieldLocalPanel::RowAt(int y) const {
  const int top = ScaleByDpi(10), rows = int(Rows().size());
  if (y >= top && y < top + rows * RowHeight()) return (y - top) / RowHeight() + 1;
  const int address = top + rows * RowHeight() + (rows > 0 ? ScaleByDpi(15) : 0);
  return y >= address && y < address + RowHeight() ? kAddressRow : kNothing;
}

void PortalFieldLocalPanel::Paint(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(RGB(252, 252, 252));
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int height = RowHeight(), inset = ScaleByDpi(12);
  auto drawRow = [&](int index, int top, const std::u16string& label, const std::u16string& detail, bool strong) {
    RECT row{client.left + ScaleByDpi(4), top, client.right - ScaleByDpi(4), top + height};
    const bool selected = selection_ == index;
    if (selected) {
      HBRUSH brush = CreateSolidBrush(RGB(36, 112, 209));
      FillRect(dc, &row, brush);
      DeleteObject(brush);
    } else if (strong) {
      RECT mark{row.left, row.top + 4, row.left + ScaleByDpi(3), row.bottom - 4};
      HBRUSH brush = CreateSolidBrush(RGB(36, 112, 209));
      FillRect(dc, &mark, brush);
      DeleteObject(brush);
    }
    RECT textArea{row.left + inset, row.top, row.right - inset, row.bottom};
    const COLORREF color = selected ? RGB(255, 255, 255) : RGB(36, 36, 36);
    const std::u16string line = detail.empty() ? label : label + u"  " + detail;
    if (selected || text_.empty())
      DrawTextInColor(dc, line, textArea, color, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    else
      DrawTextHighlightingMatches(dc, line, text_, textArea, color, RGB(36, 112, 209));
  };
  const auto rows = Rows();
  int top = ScaleByDpi(10);
  for (std::size_t i = 0; i < rows.size(); ++i, top += height)
    drawRow(int(i) + 1, top, rows[i]->title.empty() ? rows[i]->uri : rows[i]->title, rows[i]->uri, rows[i]->strong);
  if (!rows.empty()) top += ScaleByDpi(15);
  drawRow(kAddressRow, top, TranslateText(u"アドレスとして開く", "PortalFieldLocalPanel", 1), text_, false);
  SelectObject(dc, oldFont);
}

}  // namespace portal_field
