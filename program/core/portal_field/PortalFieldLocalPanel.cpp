#include "PortalFieldLocalPanel.h"

#include "TabModelSupport.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) c = tw::WideToLower(c);
  return text;
}

std::u16string DictText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

}  // namespace

ComPtr<PortalFieldLocalPanel> PortalFieldLocalPanel::Make() { return ComPtr<PortalFieldLocalPanel>::Adopt(new PortalFieldLocalPanel()); }

LocalResultItem PortalFieldLocalPanel::MakeItem(std::u16string uri, std::u16string title, std::u16string favicon,
                                                std::u16string tabId) {
  if (uri.compare(0, 7, u"http://") == 0) uri.erase(0, 7);
  return LocalResultItem{std::move(uri), std::move(title), std::move(favicon), std::move(tabId)};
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
  AddMessageHandler(WM_PAINT, [this](HWND window, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    Paint(dc, client);
    EndPaint(window, &paint);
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
  tabs_.clear();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return;
  INT count = 0;
  tabs->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(tabs->GetTabAt(i, tab.Put())) || !tab) continue;
    tabs_.push_back(MakeItem(tab::TabText(tab.Get(), u"uri"), tab::TabText(tab.Get(), u"title"), {}, tab::IdOf(tab.Get())));
  }
}

void PortalFieldLocalPanel::Filter(const std::u16string& text) {
  text_ = text;
  items_.clear();
  selection_ = kNothing;
  const std::u16string wanted = Lower(text);
  auto matches = [&](const LocalResultItem& item) {
    return !wanted.empty() &&
           (Lower(item.uri).find(wanted) != std::u16string::npos || Lower(item.title).find(wanted) != std::u16string::npos);
  };
  ComPtr<YzIArray> found;
  auto history = PluginByName<YzIHistoryManager>("HistoryManager");
  if (history && !wanted.empty() && SUCCEEDED(history->Query(text.c_str(), found.Put())) && found) {
    UINT count = 0;
    found->GetCount(&count);
    for (UINT i = 0; i < count && int(items_.size()) < kMaxRows; ++i) {
      UnknownPtr entry;
      found->GetAt(i, entry.Put());
      auto dictionary = entry.As<YzIStringDictionary>();
      auto item = MakeItem(DictText(dictionary.Get(), u"uri"), DictText(dictionary.Get(), u"name"),
                           DictText(dictionary.Get(), u"favicon"), {});
      if (matches(item)) items_.push_back(std::move(item));
    }
  }
  for (const auto& tab : tabs_)
    if (int(items_.size()) < kMaxRows && matches(tab)) items_.push_back(tab);
  Redraw();
}

void PortalFieldLocalPanel::SelectNextRow(bool) {
  const int rows = int(items_.size());
  if (selection_ == kNothing) return SelectFirstRow();
  if (selection_ == kAddressRow) {
    selection_ = kNothing;
    Redraw();
    return Notify(kPanelLeftAtBottom);
  }
  Select(selection_ < rows ? selection_ + 1 : kAddressRow);
}

void PortalFieldLocalPanel::SelectPreviousRow(bool byGroup) {
  const int rows = int(items_.size());
  if (selection_ == kNothing) return SelectAddressRow();
  if (selection_ == 1 || (selection_ == kAddressRow && rows == 0)) {
    selection_ = kNothing;
    Redraw();
    return Notify(kPanelLeftAtTop, byGroup ? 1 : 0);
  }
  Select(selection_ == kAddressRow ? rows : selection_ - 1);
}

void PortalFieldLocalPanel::Select(int selection) {
  selection_ = selection;
  Redraw();
  Notify(kPanelSelectionChanged);
}

void PortalFieldLocalPanel::Notify(UINT message, WPARAM wParam) {
  if (HWND owner = Window() ? GetWindow(Window(), GW_OWNER) : nullptr) PostMessageW(owner, message, wParam, 0);
}

void PortalFieldLocalPanel::Redraw() {
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
}

bool PortalFieldLocalPanel::GetSelectedItem(LocalResultItem* item) const {
  if (selection_ < 1 || selection_ > int(items_.size())) return false;
  *item = items_[std::size_t(selection_ - 1)];
  return true;
}

int PortalFieldLocalPanel::RowHeight() const { return ScaleByDpi(28); }

int PortalFieldLocalPanel::GetHeight() const { return RowHeight() * (int(items_.size()) + 1) + ScaleByDpi(8); }

int PortalFieldLocalPanel::RowAt(int y) const {
  const int top = ScaleByDpi(4);
  if (y < top) return kNothing;
  const int row = (y - top) / RowHeight();
  if (row < int(items_.size())) return row + 1;
  return row == int(items_.size()) ? kAddressRow : kNothing;
}

void PortalFieldLocalPanel::Paint(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(RGB(252, 252, 252));
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int top = ScaleByDpi(4), height = RowHeight(), inset = ScaleByDpi(12);
  auto drawRow = [&](int index, int position, const std::u16string& label, const std::u16string& detail) {
    RECT row{client.left + ScaleByDpi(4), top + position * height, client.right - ScaleByDpi(4), top + (position + 1) * height};
    const bool selected = selection_ == index;
    if (selected) {
      HBRUSH brush = CreateSolidBrush(RGB(36, 112, 209));
      FillRect(dc, &row, brush);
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
  for (std::size_t i = 0; i < items_.size(); ++i)
    drawRow(int(i) + 1, int(i), items_[i].title.empty() ? items_[i].uri : items_[i].title, items_[i].uri);
  drawRow(kAddressRow, int(items_.size()), TranslateText(u"アドレスとして開く", "PortalFieldLocalPanel", 1), text_);
  SelectObject(dc, oldFont);
}

}  // namespace portal_field
