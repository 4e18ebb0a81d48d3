#include "SearchServicesList.h"

#include "ClientPainting.h"
#include "TabModelSupport.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzISearchManager.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

std::u16string DictText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

}  // namespace

ComPtr<SearchServicesList> SearchServicesList::Make() { return ComPtr<SearchServicesList>::Adopt(new SearchServicesList()); }

bool SearchServicesList::CreateStrip(HWND parent, HFONT font) {
  if (Window()) return true;
  font_ = font;
  AddHandlers();
  if (!CreateWithClass(0, u"YzSearchServicesList", u"", WS_CHILD | WS_VISIBLE, parent)) return false;
  Rebuild();
  return true;
}

void SearchServicesList::AddHandlers() {
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_SHOWWINDOW, [this](HWND, UINT, WPARAM shown, LPARAM) {
    if (shown) Rebuild();
    return LRESULT(0);
  });
  AddMessageHandler(WM_PAINT, PaintClientWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    const int hit = HitTest(GET_X_LPARAM(lParam));
    if (hit != selection_) {
      selection_ = hit;
      InvalidateRect(Window(), nullptr, FALSE);
      Notify(kServicesSelectionChanged);
    }
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM) {
    Notify(kServicesClicked);
    return LRESULT(0);
  });
}

void SearchServicesList::Rebuild() {
  auto search = PluginByName<YzISearchManager>("SearchManager");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!search || !properties) return;
  const std::u16string defaultAction =
      ReadSettingText(properties.Get(), u"client.SearchBarSetting-DefaultEngineAction");
  ComPtr<YzIStringArray> keys;
  if (FAILED(search->GetSearchEngineList(keys.Put()))) keys.Reset();
  UINT count = 0;
  if (keys) keys->GetCount(&count);
  entries_.clear();
  defaultEntry_ = SearchServiceEntry{};
  for (UINT i = 0; i < count; ++i) {
    StringPtr key;
    keys->GetAt(i, key.Put());
    ComPtr<YzIStringDictionary> engine;
    if (FAILED(search->GetEngine(tab::TextOf(key.Get()).c_str(), engine.Put())) || !engine) continue;
    SearchServiceEntry entry{SearchServiceEntry::kEngine,     tab::TextOf(key.Get()),
                             DictText(engine.Get(), u"Name"), DictText(engine.Get(), u"ActionName"),
                             DictText(engine.Get(), u"Shortcut"), DictText(engine.Get(), u"Icon"),
                             DictText(engine.Get(), u"Request")};
    if (entry.action == defaultAction)
      defaultEntry_ = entry;
    else
      entries_.push_back(std::move(entry));
  }
  SearchServiceEntry options;
  options.kind = SearchServiceEntry::kOptions;
  entries_.push_back(options);
}

SearchServiceEntry SearchServicesList::GetEntry(int index) const {
  if (index < 0 || index >= int(entries_.size())) return {};
  return entries_[std::size_t(index)];
}

std::vector<std::u16string> SearchServicesList::Keywords() const {
  std::vector<std::u16string> keywords;
  for (const auto& entry : entries_) keywords.push_back(entry.keyword);
  return keywords;
}

void SearchServicesList::SelectNext() {
  selection_ = std::min(selection_ + 1, int(entries_.size()) - 1);
  if (selection_ - firstVisible_ > kVisibleCells - 1) firstVisible_ = selection_ - (kVisibleCells - 1);
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
  Notify(kServicesSelectionChanged);
}

void SearchServicesList::SelectPrevious() {
  selection_ = std::max(selection_ - 1, -1);
  if (selection_ >= 0 && selection_ < firstVisible_) firstVisible_ = selection_;
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
  Notify(kServicesSelectionChanged);
}

void SearchServicesList::ResetSelection() {
  selection_ = -1;
  firstVisible_ = 0;
}

int SearchServicesList::CellWidth() const { return ScaleByDpi(38); }

int SearchServicesList::HitTest(int x) const {
  const int index = x < 0 ? -1 : x / CellWidth() + firstVisible_;
  if (index >= int(entries_.size()))
    return firstVisible_ >= int(entries_.size()) - (kVisibleCells - 1) ? int(entries_.size()) - 1 : -1;
  return index;
}

void SearchServicesList::Notify(UINT message) {
  if (HWND parent = Window() ? ::GetParent(Window()) : nullptr) PostMessageW(parent, message, 0, 0);
}

void SearchServicesList::Paint(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(RGB(240, 243, 247));
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int c = CellWidth();
  for (int k = 0; k < int(entries_.size()); ++k) {
    const SearchServiceEntry& entry = entries_[std::size_t(k)];
    RECT cell{client.left + (k - firstVisible_) * c, client.top, client.left + (k - firstVisible_ + 1) * c, client.bottom};
    if (cell.right <= client.left || cell.left >= client.right) continue;
    const bool selected = k == selection_;
    if (selected) {
      HBRUSH brush = CreateSolidBrush(RGB(36, 112, 209));
      RECT inner{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
      FillRect(dc, &inner, brush);
      DeleteObject(brush);
    }
    const COLORREF color = selected ? RGB(255, 255, 255) : RGB(78, 78, 78);
    const std::u16string name = entry.kind == SearchServiceEntry::kOptions ? u"…" : entry.displayName.substr(0, 3);
    RECT top{cell.left, cell.top, cell.right, (cell.top + cell.bottom) / 2 + 4};
    DrawTextInColor(dc, name, top, color, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (entry.kind == SearchServiceEntry::kEngine && k < 9) {
      RECT label{cell.left, (cell.top + cell.bottom) / 2 + 2, cell.right, cell.bottom};
      DrawTextInColor(dc, tw::WideFormat(u"ctrl+%d", k + 1), label, selected ? color : RGB(128, 128, 128),
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  SelectObject(dc, oldFont);
}

}  // namespace portal_field
