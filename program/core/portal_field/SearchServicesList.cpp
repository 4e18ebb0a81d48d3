/*
 * Shows the search engines as a horizontal strip of equal cells, with an options cell at the end,
 * inside a parent window. Rebuild reads the engines into entries_ at creation and whenever the
 * strip is shown, and keeps the default engine apart. Mouse, wheel and the selection methods
 * change selection_ and firstVisible_, while a timer brings scrollOffset_ back to 0 so that the
 * cells slide into place. Paint draws from these three values. The parent is told of selection
 * changes and clicks by posted messages without data, and has to ask for the entry itself.
 */
#include "SearchServicesList.h"

#include "ClientPainting.h"
#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlHelpers.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzISearchManager.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

// A missing dictionary or key gives an empty string, so incomplete engine records still produce an
// entry.
std::u16string DictText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

constexpr UINT_PTR kScrollTimer = 0;
constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
DWORD g_lastEdgeScroll = 0;  // shared by every strip; UI thread

std::u16string ResourceFile(const std::u16string& address, BYTE flags) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (!resources || FAILED(resources->GetResourcePath(address.c_str(), path.Put(), flags))) return {};
  return tab::TextOf(path.Get());
}

}  // namespace

// Keeps only the scheme and host of the request and asks for the icon at the host's root. The
// trailing colon is removed if present, since the separator added next brings its own. The result
// is empty when the request cannot be split or lacks either part.
std::u16string FaviconUrlFromRequest(const std::u16string& request) {
  std::u16string scheme, host, path;
  if (FAILED(SplitUrlIgnoringPort(request, scheme, host, path)) || scheme.empty() || host.empty()) return {};
  if (scheme.back() == u':') scheme.pop_back();
  return scheme + u"://" + host + u"/favicon.ico";
}

// An icon given as a full web address wins; any other value, such as a skin's file name, leads to
// an address derived from the request.
std::u16string EngineFaviconAddress(const SearchServiceEntry& entry) {
  if (entry.icon.rfind(u"https://", 0) == 0 || entry.icon.rfind(u"http://", 0) == 0) return entry.icon;
  return FaviconUrlFromRequest(entry.request);
}

// The icon value is taken as a file name within the skin, and the path is returned only if it
// exists on disk, so that IconFile can go on to the favicon.
std::u16string SkinEngineIcon(const std::u16string& skins, const SearchServiceEntry& entry) {
  if (entry.icon.empty()) return {};
  const std::u16string file = tab::JoinPath(skins, {u"widget", u"module", u"SearchEngine", entry.icon});
  return PathFileExistsW(file.c_str()) ? file : std::u16string();
}

ComPtr<SearchServicesList> SearchServicesList::Make() { return ComPtr<SearchServicesList>::Adopt(new SearchServicesList()); }

// A second call succeeds without effect and keeps the first font. The handlers are added before
// the window is created, so that messages sent during creation already reach them.
bool SearchServicesList::CreateStrip(HWND parent, HFONT font) {
  if (Window()) return true;
  font_ = font;
  AddHandlers();
  if (!CreateWithClass(0, u"YzSearchServicesList", u"", WS_CHILD | WS_VISIBLE, parent)) return false;
  Rebuild();
  return true;
}

void SearchServicesList::AddHandlers() {
  // Paint fills the whole client area, so erasing is reported as done to avoid flicker.
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_SHOWWINDOW, [this](HWND, UINT, WPARAM shown, LPARAM) {
    if (shown) Rebuild();
    return LRESULT(0);
  });
  AddMessageHandler(WM_PAINT, PaintClientWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // Screen coordinates are compared, so a move message without real movement, as when the strip
    // appears under the pointer, leaves the selection alone.
    if (cursor.x == lastCursor_.x && cursor.y == lastCursor_.y) return LRESULT(0);
    lastCursor_ = cursor;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (const int hit = HitTest(point.x); hit != selection_) {
      selection_ = hit;
      InvalidateRect(Window(), nullptr, FALSE);
      Notify(kServicesSelectionChanged);
    }
    // The pointer resting near an end scrolls the strip, at most every half second.
    if (GetTickCount() - g_lastEdgeScroll > 500) {
      // The hit test above has already selected the cell under the pointer, which EdgeScroll
      // relies on. The time is stamped even if nothing scrolled.
      EdgeScroll(point);
      g_lastEdgeScroll = GetTickCount();
    }
    return LRESULT(0);
  });
  AddMessageHandler(WM_MOUSEWHEEL, [this](HWND, UINT, WPARAM wParam, LPARAM) {
    // The cast to short keeps the sign: 120 gives 1 and -240 gives -2. Deltas smaller than 120
    // give 0 and move nothing.
    OnWheel(short(HIWORD(wParam)) / 120);
    return LRESULT(0);
  });
  AddMessageHandler(WM_TIMER, [this](HWND window, UINT, WPARAM timer, LPARAM) {
    // The timer ends itself on the first tick that finds the slide finished.
    if (scrollOffset_ == 0) {
      KillTimer(window, timer);
      return LRESULT(0);
    }
    OnScrollStep();
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM) {
    Notify(kServicesClicked);
    return LRESULT(0);
  });
}

// When either service is missing the old entries stay. A failing engine list leaves just the
// options entry. The selection and the first visible cell are not reset here.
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
    // The values are matched to the fields by position, so their order must follow the declaration
    // of SearchServiceEntry.
    SearchServiceEntry entry{SearchServiceEntry::kEngine,     tab::TextOf(key.Get()),
                             DictText(engine.Get(), u"Name"), DictText(engine.Get(), u"ActionName"),
                             DictText(engine.Get(), u"Shortcut"), DictText(engine.Get(), u"Icon"),
                             DictText(engine.Get(), u"Request")};
    // The default engine gets no cell, and positions in the strip count only the others.
    if (entry.action == defaultAction)
      defaultEntry_ = entry;
    else
      entries_.push_back(std::move(entry));
  }
  SearchServiceEntry options;
  options.kind = SearchServiceEntry::kOptions;
  entries_.push_back(options);
}

// Any index out of range, including the -1 of no selection, yields a default-constructed entry.
SearchServiceEntry SearchServicesList::GetEntry(int index) const {
  if (index < 0 || index >= int(entries_.size())) return {};
  return entries_[std::size_t(index)];
}

// The list has the same order and length as entries_, options entry included, so an index found in
// it also suits GetEntry.
std::vector<std::u16string> SearchServicesList::Keywords() const {
  std::vector<std::u16string> keywords;
  for (const auto& entry : entries_) keywords.push_back(entry.keyword);
  return keywords;
}

// Stops at the last entry. When the selection passes the last visible cell, the view moves just
// far enough to make it the last visible one, and the cells slide in from the right.
void SearchServicesList::SelectNext() {
  selection_ = std::min(selection_ + 1, int(entries_.size()) - 1);
  if (selection_ - firstVisible_ > kVisibleCells - 1) {
    firstVisible_ = selection_ - (kVisibleCells - 1);
    StartScroll(CellWidth());
  }
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
  Notify(kServicesSelectionChanged);
}

// Goes down to -1, which means no selection; that last step does not scroll.
void SearchServicesList::SelectPrevious() {
  selection_ = std::max(selection_ - 1, -1);
  if (selection_ >= 0 && selection_ < firstVisible_) {
    firstVisible_ = selection_;
    StartScroll(-CellWidth());
  }
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
  Notify(kServicesSelectionChanged);
}

// firstVisible_ already holds the final position; the offset is how far from it the cells are
// still drawn. Setting the timer again under the same id restarts it instead of adding another.
void SearchServicesList::StartScroll(int offset) {
  scrollOffset_ = offset;
  if (Window()) SetTimer(Window(), kScrollTimer, 10, nullptr);
}

void SearchServicesList::OnScrollStep() {
  // A quarter of the remaining way, but at least 5 pixels, is covered at each tick: 38 goes to 29,
  // 22, 17, 12, 7, 2 and 0. The clamp at 0 prevents overshooting.
  const int step = std::max(std::abs(scrollOffset_) / 4, 5);
  scrollOffset_ = scrollOffset_ > 0 ? std::max(0, scrollOffset_ - step) : std::min(0, scrollOffset_ + step);
  InvalidateRect(Window(), nullptr, FALSE);
}

// One message moves one cell, however large the step count. The selection moves along with the
// view, so the highlight stays at the same place in the strip, under a resting pointer.
void SearchServicesList::OnWheel(int steps) {
  const int count = int(entries_.size());
  if (steps > 0 && firstVisible_ > 0) {
    --firstVisible_;
    scrollOffset_ = -CellWidth();
    if (selection_ >= 0) --selection_;
  } else if (steps < 0 && firstVisible_ < count - kVisibleCells) {
    scrollOffset_ = CellWidth();
    ++firstVisible_;
    if (selection_ < count - 1) ++selection_;
  }
  StartScroll(scrollOffset_);
  InvalidateRect(Window(), nullptr, FALSE);
  Notify(kServicesSelectionChanged);
}

// The end zones are a third of a cell wide, 12 pixels at 100% scaling. As the pointer's cell is
// already the first or last visible one, selecting its neighbour is what makes the view scroll.
void SearchServicesList::EdgeScroll(POINT point) {
  if (entries_.size() < 8) return;
  RECT client{};
  GetClientRect(Window(), &client);
  const int c = CellWidth();
  if (point.x >= client.left && point.x < client.left + c / 3 && firstVisible_ > 0) SelectPrevious();
  if (point.x >= client.left + kVisibleCells * c - c / 3 && point.x < client.right &&
      firstVisible_ + kVisibleCells < int(entries_.size()))
    SelectNext();
}

// Neither repaints nor notifies; PortalFieldWindow::ResetServiceSelection repaints the strip with
// its parent.
void SearchServicesList::ResetSelection() {
  selection_ = -1;
  firstVisible_ = 0;
}

int SearchServicesList::CellWidth() const { return ScaleByDpi(38); }

// Works from the final positions and ignores a running slide. With 38-pixel cells and
// firstVisible_ at 3, x = 80 gives 2 + 3 = 5. Past the last entry, the last one is returned if the
// view is near the end, otherwise -1.
int SearchServicesList::HitTest(int x) const {
  const int index = x < 0 ? -1 : x / CellWidth() + firstVisible_;
  if (index >= int(entries_.size()))
    return firstVisible_ >= int(entries_.size()) - (kVisibleCells - 1) ? int(entries_.size()) - 1 : -1;
  return index;
}

void SearchServicesList::Notify(UINT message) {
  // Posting lets the current handler finish before the parent reacts.
  if (HWND parent = Window() ? ::GetParent(Window()) : nullptr) PostMessageW(parent, message, 0, 0);
}

void SearchServicesList::Paint(HDC dc, const RECT& client) {
  // The ground is the backdrop picture's colour, so that the strip sits on it seamlessly.
  COLORREF ground = RGB(0, 0, 0);
  DibImage background;
  const std::u16string backgroundFile = ResourceFile(u"skin://widget/toolbar/PortalField/SearchServicesBackground.png", 0);
  if (!backgroundFile.empty() && SUCCEEDED(background.LoadFileDirect(backgroundFile.c_str())) && background.width > 0) {
    // The middle pixel stands for the whole picture. Its bytes lie in the order blue, green, red,
    // hence the reversed indices; without the picture the ground stays black.
    const BYTE* pixel = background.bits + (background.height / 2) * background.stride + (background.width / 2) * 4;
    ground = RGB(pixel[2], pixel[1], pixel[0]);
  }
  HBRUSH brush = CreateSolidBrush(ground);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int c = CellWidth();
  for (int k = 0; k < int(entries_.size()); ++k) {
    // After a step right with 38-pixel cells, firstVisible_ is 1 and the offset 38, so entry 1
    // starts at 38 and slides to 0 while entry 0 leaves at the left.
    const int left = client.left + scrollOffset_ + (k - firstVisible_) * c;
    const RECT cell{left, client.top, left + c, client.bottom};
    if (cell.right <= client.left || cell.left >= client.right) continue;
    // The position counts from the start of the strip, so a shortcut label stays with its engine
    // while scrolling.
    DrawEntry(dc, entries_[std::size_t(k)], cell, k + 1, k == selection_);
  }
  SelectObject(dc, oldFont);
}

// Tries the skin's icon, then the stored favicon, then a general search picture. DrawEntry calls
// this for every cell drawn, so the lookups are repeated at each repaint.
std::u16string SearchServicesList::IconFile(const SearchServiceEntry& entry, bool selected) const {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  if (!directories || !favicons) return {};
  if (entry.kind == SearchServiceEntry::kOptions)
    return ResourceFile(selected ? u"skin://widget/toolbar/PortalField/SearchServicesEditSelected.png"
                                 : u"skin://widget/toolbar/PortalField/SearchServicesEdit.png",
                        0);
  const std::u16string skins = DirectoryPath(directories.Get(), u"rc.skins.default");
  if (std::u16string skin = SkinEngineIcon(skins, entry); !skin.empty()) return skin;
  const std::u16string address = EngineFaviconAddress(entry);
  // The icon's address is linked to itself, because the lookup below goes by page address and
  // there is no page here.
  favicons->CreateLink(address.c_str(), address.c_str());
  StringPtr path;
  std::u16string file;
  if (SUCCEEDED(favicons->GetPageFaviconPath(address.c_str(), path.Put()))) file = tab::TextOf(path.Get());
  ResourceFile(u"favicon://" + address, 1);  // asks for the icon's fetch; the answer is not needed
  return file.empty() ? tab::JoinPath(skins, {u"module", u"SearchEngine", u"Search.png"}) : file;
}

void SearchServicesList::DrawEntry(HDC dc, const SearchServiceEntry& entry, const RECT& cell, int position,
                                   bool selected) {
  if (selected) {
    DibImage mark;
    const std::u16string file = ResourceFile(u"skin://widget/toolbar/PortalField/SearchServicesSelected.png", 0);
    if (!file.empty() && SUCCEEDED(mark.LoadFileDirect(file.c_str()))) {
      // The ends keep their width and only the middle is stretched. At 100% scaling a mark 38 wide
      // gives 26 source pixels for the 32 between the ends of a 38-pixel cell.
      const int s3 = ScaleByDpi(3), s5 = ScaleByDpi(5), s7 = ScaleByDpi(7), h = mark.height;
      const int y = (cell.top + cell.bottom - h) / 2;
      AlphaBlend(dc, cell.left, y, s3, h, mark.dc, s3, 0, s3, h, kPerPixelAlpha);
      AlphaBlend(dc, cell.left + s3, y, cell.right - cell.left - 2 * s3, h, mark.dc, s7, 0,
                 std::max(1, mark.width - s5 - s7), h, kPerPixelAlpha);
      AlphaBlend(dc, cell.right - s3, y, s3, h, mark.dc, mark.width - s5, 0, s3, h, kPerPixelAlpha);
    }
  }
  DibImage icon;
  const std::u16string file = IconFile(entry, selected);
  const bool hasIcon = !file.empty() && SUCCEEDED(icon.LoadFileDirect(file.c_str()));
  const int w = hasIcon ? icon.width : 0, h = hasIcon ? icon.height : 0;
  // Only the first nine engines have a digit for the shortcut; later ones and the options entry
  // show just an icon.
  const bool labelled = entry.kind == SearchServiceEntry::kEngine && position <= 9;
  if (labelled) {
    RECT measured{0, 0, 0, 0};
    DrawTextW(dc, u"A", 1, &measured, DT_CALCRECT | DT_SINGLELINE);
    const int labelHeight = measured.bottom - measured.top;
    // Icon and label are centred as one block, 2 pixels low. In a cell 46 high, an icon of 16 and
    // a label of 14 give 23 - 15 + 2 = 10, with the label from 26 to 40. Without an icon the label
    // is centred alone.
    const int y = (cell.bottom - cell.top) / 2 - (h + labelHeight) / 2 + 2;
    if (hasIcon) AlphaBlend(dc, (cell.right - cell.left) / 2 + cell.left - w / 2, y, w, h, icon.dc, 0, 0, w, h, kPerPixelAlpha);
    const RECT label{cell.left, y + h, cell.right, y + h + labelHeight};
    const std::u16string text = tw::WideFormat(u"ctrl+%d", position);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (selected)
      DrawShadowedText(dc, text, label, RGB(255, 255, 255), RGB(109, 149, 180), format);
    else
      DrawTextInColor(dc, text, label, RGB(128, 128, 128), format);
    return;
  }
  if (!hasIcon) return;
  const int s = entry.kind == SearchServiceEntry::kOptions ? ScaleByDpi(16) : 16;
  // Source and destination have the same size, so the icon is not stretched, and the minimum keeps
  // the source inside the picture, as AlphaBlend fails otherwise.
  AlphaBlend(dc, (cell.right - cell.left) / 2 + cell.left - s / 2, (cell.bottom - cell.top) / 2 + ScaleByDpi(2) - h / 2,
             std::min(s, w), std::min(s, h), icon.dc, 0, 0, std::min(s, w), std::min(s, h), kPerPixelAlpha);
}

}  // namespace portal_field
