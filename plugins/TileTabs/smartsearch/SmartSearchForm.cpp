/*
 * Draws and runs the search pop-up as one layered window whose controls are plain rectangles, with
 * hovering, hit testing and painting done by hand. ShowForm resolves the page-search target,
 * rebuilds the buttons when their settings have changed, and then sizes, composes and places the
 * window. Mouse messages and a short timer keep Hovered_ and Pressed_, which HitTest feeds and
 * Paint reads; a click ends in one of the search methods, which hide the window first. Thread
 * hooks and core events hide it when the user turns elsewhere, and ShowingMenu_ tracks the modal
 * engine menu.
 */
#include "smartsearch/SmartSearchForm.h"

#include <algorithm>
#include <cmath>

#include "core_library/YzIEventService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "framework/Json.h"
#include "framework/Utilities.h"
#include "framework/ValueWrappers.h"
#include "layout/ModuleDpi.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kFormClass[] = u"TSmartSearchForm";
constexpr char16_t kFormCaption[] = u"SmartSearch";
constexpr char16_t kSearchEngineSkin[] = u"skin://widget/module/SearchEngine/";
constexpr UINT_PTR kHoverTimer = 1, kAutoSearchMenuShowTimer = 2, kCheckEngineMenuMouseLeaveTimer = 3;
// The "more" button hovered this long opens its menu; the menu left this long closes.
constexpr UINT kAutoShowMenuMillis = 600, kMenuLeaveMillis = 600, kMenuLeaveCheckMillis = 20;
// A press on "more" closes the menu only after this long open, and the menu's own closing over
// "more" is refused before the other: the press that follows an automatic opening is no
// request to close it again.
constexpr DWORD kPressClosesAfterMillis = 300, kMenuHideAllowedAfterMillis = 499;
constexpr int kMenuLeaveMargin = 10;
// Engine button i gets tool id 401 + i, so the page-search id below that range cannot collide with
// one.
constexpr INT kPageSearchToolId = 301, kFirstEngineToolId = 401, kToolTipMaxWidth = 400;
constexpr int kDesignWidth = 347, kDesignHeight = 90;
constexpr int kButtonStep = 22;
constexpr int kMostFaviconRetries = 5;

// At most one pop-up lives; the thread's hooks reach it here.
TSmartSearchForm* g_smartSearchForm = nullptr;

std::u16string Number(long long n) { return tw::Utf8ToUtf16(std::to_string(n)); }

// One quote is taken from each end independently. A text of a single quote becomes empty at the
// first step, which is why the second looks at the text again.
std::u16string StripQuotes(std::u16string text) {
  if (!text.empty() && text.front() == u'"') text.erase(0, 1);
  if (!text.empty() && text.back() == u'"') text.pop_back();
  return text;
}

bool BeginsWith(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// For values set between double quotes: the apostrophe passes unchanged, so the quoting inside an
// event command survives.
std::u16string XmlAttribute(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A W x H picture of a left end, a middle stretched from the fill and a right end.
std::unique_ptr<TBitmap> ComposeThreePart(TBitmap* left, TBitmap* fill, TBitmap* right, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto out = std::make_unique<TBitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics canvas(out.get());
  canvas.Clear(Gdiplus::Color(0, 0, 0, 0));
  // The ends keep their scaled widths and a missing end counts as 0. At 96 DPI a width of 200 with
  // ends of 14 and 30 leaves the fill 156, from x 14 to 170; when the ends take up the whole
  // width, no fill is drawn.
  const int leftWidth = left ? ScaleInt(int(left->GetWidth())) : 0;
  const int rightWidth = right ? ScaleInt(int(right->GetWidth())) : 0;
  if (fill && width - leftWidth - rightWidth > 0)
    canvas.DrawImage(fill, Gdiplus::Rect(leftWidth, 0, width - leftWidth - rightWidth, height));
  if (left) canvas.DrawImage(left, Gdiplus::Rect(0, 0, leftWidth, height));
  if (right) canvas.DrawImage(right, Gdiplus::Rect(width - rightWidth, 0, rightWidth, height));
  return out;
}

RECT RectOf(const TControlBounds& bounds) {
  // Both edges are rounded, not the width, so neighbours share an edge: X 10.4 with width 22.2
  // gives 10 to 33, and a control starting at 32.6 begins at 33.
  return RECT{LONG(std::lround(bounds.X)), LONG(std::lround(bounds.Y)), LONG(std::lround(bounds.X + bounds.Width)),
              LONG(std::lround(bounds.Y + bounds.Height))};
}

bool Inside(const TControlBounds& bounds, POINT p) {
  const RECT r = RectOf(bounds);
  // The right and bottom edges are outside, so a point on a shared edge belongs to one control
  // only.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void PostEvent(IServiceCoreWrap* serviceCore, LPCWSTR id, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values) {
  ComPtr<YzIEventService> events;
  ComPtr<YzIStringDictionary> parameters;
  serviceCore->GetEventService(events.Put());
  serviceCore->CreateStringDictionary(parameters.Put());
  if (!events || !parameters) return;
  for (const auto& [name, value] : values) parameters->SetValue(name, value.c_str());
  events->FireEvent(id, u"", parameters.Get(), false, false, nullptr);
}

}  // namespace

TSmartSearchPlacement PlaceSmartSearchForm(POINT pt, int width, int height, const RECT& area) {
  TSmartSearchPlacement placed;
  // The window opens upward when it would pass the bottom by more than a tolerance of 5. At 96 DPI
  // with height 90 and bottom 1000, y 915 gives 1000 and stays downward, to be moved up to 910
  // below; y 950 gives 1035, so it opens upward with its top at 860.
  placed.Upward = pt.y + height - ScaleInt(5) > area.bottom;
  placed.Left = pt.x - 32;
  placed.Top = placed.Upward ? pt.y - height : pt.y;
  if (placed.Left < area.left) placed.Left = area.left;
  if (placed.Top < area.top) placed.Top = area.top;
  // The right and bottom limits are applied last and win if the area is smaller than the window.
  if (placed.Left + width > area.right) placed.Left = area.right - width;
  if (placed.Top + height > area.bottom) placed.Top = area.bottom - height;
  return placed;
}

TBitmap* TSmartSearchImageRes::Image(std::u16string_view name) {
  auto found = Images_.find(name);
  if (found == Images_.end()) found = Images_.emplace(std::u16string(name), nullptr).first;
  // An entry that is still null is loaded again at the next request, so one failed load is not
  // final. The map keeps ownership of the picture.
  if (!found->second) LoadBitmap(found->second, name);
  return found->second.get();
}

TSmartSearchForm::TSmartSearchForm(IServiceCoreWrap* serviceCore, TSmartSearchImageRes* imageRes, HWND parentHandle)
    : ServiceCore_(serviceCore), ImageRes_(imageRes), ParentHandle_(parentHandle) {
  // The design, at 96 DPI.
  DefaultSearchButton_ = {14, 30, 161, 30, 14, 30, 0, 30};
  ImgLupe_ = {7, 0, 20, 30, 7, 0, 0, 0};
  LbSearch_.Bounds = {0, 0, 0, 30, 2, 0, 7, 0};
  LbSearchShadow_.Bounds = {0, 0, 0, 30, 2, -1, 7, 1};
  SearchButtonsLayout_ = {0, 30, 0, 30, 0, 30, 17, 30};
  MoreButton_ = {0, 0, 15, 30};
  PageSearchButtonLayout_ = {0, 0, 32, kDesignHeight};
  // The design values are turned into device pixels once; later code that reads these bounds
  // expects scaled values.
  ScaleLayoutControl(&DefaultSearchButton_, true);
  ScaleImageControl(&ImgLupe_, true);
  ScaleImageControl(&MoreButton_, false);
  ScaleLayoutControl(&PageSearchButtonLayout_, false);
  ScaleLayoutControl(&SearchButtonsLayout_, true);
  ScaleLabelControl(&LbSearch_.Bounds, false);
  ScaleLabelControl(&LbSearchShadow_.Bounds, false);
  LbSearch_.Text = LbSearchShadow_.Text = u"検索";
  LbSearch_.Bold = LbSearchShadow_.Bold = true;
  LbSearch_.Color = RGB(0xDC, 0xDC, 0xDC);  // Gainsboro
  LbSearchShadow_.Color = RGB(0x10, 0x10, 0x10);
  LbSearch_.FaceName = LbSearchShadow_.FaceName = u"メイリオ";
  // Set before the hooks go in, because their procedures find the form through this pointer.
  g_smartSearchForm = this;
  SiteSearchList_.Load(ServiceCore_.Get(), ServiceCore_ ? ServiceCore_->GetMainWindowHandle() : nullptr);
  InstallHooks();
}

TSmartSearchForm::~TSmartSearchForm() {
  ComPtr<YzIXmlWidgetPopup> popup;
  if (ServiceCore_) ServiceCore_->GetXmlWidgetPopup(popup.Put());
  if (popup) popup->RemoveMenuSource(kEngineMenuId);
  RemoveHooks();
  if (Handle())
    for (UINT_PTR timer : {kHoverTimer, kAutoSearchMenuShowTimer, kCheckEngineMenuMouseLeaveTimer}) KillTimer(Handle(), timer);
  ToolTip_.reset();
  if (g_smartSearchForm == this) g_smartSearchForm = nullptr;
  UnRegisterEvents();
}

bool TSmartSearchForm::ShowingAllowed() const {
  return ServiceCore_ && ServiceCore_->GetPropertyBool(u"client.SearchBarSetting-ShowSmartSearch", false);
}

void TSmartSearchForm::ShowForm(const std::u16string& keyword, POINT pt) {
  if (!ShowingAllowed()) return;
  // The window is made at the first show and kept, so the title and the colour key are set just
  // that once.
  const bool made = !Handle();
  if (!CreateHandle(kFormClass, WS_EX_LAYERED | WS_EX_TOPMOST)) return;
  if (made) {
    SetWindowTextW(Handle(), kFormCaption);
    // Pixels of the key colour are not drawn, which gives the window its shape; the 255 has no
    // effect without LWA_ALPHA.
    SetLayeredWindowAttributes(Handle(), kFormColourKey, 255, LWA_COLORKEY);
  }
  Keyword_ = keyword;
  const TPageSearchTarget target = ResolvePageSearchTarget(SiteSearchList_, ReadPageSearchSources(ServiceCore_.Get()));
  // The click on the page-search button uses these stored values and does not resolve the target
  // again.
  PageSearchRequest_ = target.Request;
  PageSearchCharSet_ = target.Charset;
  if (!FontInit_) {
    FontInit_ = true;
    if (ApplyUIFontToLabel(ServiceCore_.Get(), true, &LbSearch_, 0, false, 1)) {
      LbSearchShadow_.FaceName = LbSearch_.FaceName;
      LbSearchShadow_.Size = LbSearch_.Size;
    }
    const std::u16string translated = ServiceCore_->Translate(u"検索", nullptr);
    if (!translated.empty()) LbSearch_.Text = LbSearchShadow_.Text = translated;
  }
  if (!SearchButtonsBuilt_) BuildSearchButtons();
  // The order matters: the size counts the buttons, the background needs the size, the default
  // button's pictures need its new width, and placing uses the final size.
  ResizeForm();
  BuildBackground(pt);
  BuildDefaultButtonBitmaps();
  PlaceForm(pt);
  if (PageSearchButton_) {
    PageSearchButton_->FaviconRetryCount = 0;
    PageSearchButton_->FaviconUrl = ServiceCore_->GetActiveUri();
    PageSearchButton_->Icon =
        PageSearchButton_->FaviconUrl.empty() ? ComPtr<ISharedFMXBitmap>() : GetIcon(u"favicon://" + PageSearchButton_->FaviconUrl);
  }
  UpdateToolTips();
  ComPtr<YzITab> tab;
  ServiceCore_->GetActiveTab(tab.Put());
  // Remembered so that OnTabGroupChanged can tell a real change of tab from an event for the same
  // one.
  CurrentTabId_ = tab ? ServiceCore_->GetItemId(tab.Get()) : std::u16string();
  Invalidate();
  // A pop-up already on screen is only updated and moved; its hover timer is still running.
  if (!Visible()) {
    AttachTo(ParentHandle_);
    ShowNoActivate();
    SetTimer(Handle(), kHoverTimer, 20, nullptr);
  }
}

// Returns the entries as raw text, empty ones included, so that EngineSettingsChanged can compare
// them with the copy of the last build; parsing is left to BuildSearchButtons.
std::vector<std::u16string> TSmartSearchForm::ReadEngineEntries(std::u16string* defaultAction, int* buttonCount) const {
  *defaultAction = ServiceCore_->GetProperty(u"client.SearchBarSetting-DefaultEngineAction", u"TarnwickSearch");
  if (defaultAction->empty()) *defaultAction = u"TarnwickSearch";
  *buttonCount = ServiceCore_->GetPropertyInt(u"client.SearchBarSetting-SmartSearchCustomButtonCount", 0);
  std::vector<std::u16string> entries;
  const int count = ServiceCore_->GetPropertyInt(u"client.SearchBarSetting-Count", 0);
  for (int i = 0; i < count; ++i)
    entries.push_back(StripQuotes(ServiceCore_->GetProperty((u"client.SearchBarSetting-Item" + Number(i)).c_str(), u"")));
  return entries;
}

bool TSmartSearchForm::EngineSettingsChanged() const {
  std::u16string action;
  int buttons = 0;
  const std::vector<std::u16string> entries = ReadEngineEntries(&action, &buttons);
  return action != CacheDefaultSearchActionName_ || buttons != CacheSmartSearchButtonCount_ ||
         entries != CacheEngineListStrings_;
}

void TSmartSearchForm::BuildSearchButtons() {
  if (!ServiceCore_ || !ShowingAllowed()) return;
  ComPtr<YzIXmlWidgetPopup> popup;
  ServiceCore_->GetXmlWidgetPopup(popup.Put());
  // The old menu goes first, so none is left registered if the new settings put every engine on a
  // button.
  if (popup) popup->RemoveMenuSource(kEngineMenuId);
  SearchButtons_.clear();
  EngineMenuXml_.clear();
  PageSearchButton_ = std::make_unique<TSearchButton>();
  // Relative to the page-search part, and starting 7 left of it: at 96 DPI in a window 300 wide
  // the part starts at 268 and the button covers 261 to 283.
  PageSearchButton_->Bounds = {double(ScaleInt(-7)), double(ScaleInt(30)), double(ScaleInt(22)), double(ScaleInt(30))};
  CacheEngineListStrings_ = ReadEngineEntries(&CacheDefaultSearchActionName_, &CacheSmartSearchButtonCount_);
  std::u16string items;
  for (const std::u16string& text : CacheEngineListStrings_) {
    if (text.empty()) continue;
    ComPtr<IJSONObject> entry;
    std::u16string error;
    if (ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(text, error); value && error.empty()) entry = value->QueryObject();
    // An entry that does not parse, is no object or lacks one of these names is left out; the
    // others still load.
    if (!entry || !entry->Contains(u"ActionName") || !entry->Contains(u"Request")) continue;
    TSearchEngineEntry engine;
    auto textOf = [&](const char16_t* name) {
      ComPtr<IJSONValue> value;
      return entry->TryGetValue(name, value) && value->IsString() ? value->AsString() : std::u16string();
    };
    auto numberOf = [&](const char16_t* name) {
      ComPtr<IJSONValue> value;
      return entry->TryGetValue(name, value) && value->IsNumber() ? value->AsInt64() : 0;
    };
    engine.ActionName = textOf(u"ActionName");
    engine.Request = textOf(u"Request");
    engine.Guid = textOf(u"Guid");
    engine.DisplayName = textOf(u"Name");
    engine.Icon = entry->Contains(u"Icon") ? textOf(u"Icon") : u"TarnwickSearch.ico";
    engine.Method = INT(numberOf(u"Method"));
    engine.Encode = DWORD(numberOf(u"Encode"));
    ComPtr<IJSONValue> smart;
    // Offered unless SmartSearch is the boolean false; a missing field or one of another type
    // counts as yes.
    const bool offered = !entry->TryGetValue(u"SmartSearch", smart) || !smart->IsBool() || smart->AsBool();
    // An entry without a Guid is left out too, since EngineSearch hands the engine to the search
    // manager by it.
    if (engine.ActionName == CacheDefaultSearchActionName_ || engine.Guid.empty() || !offered) continue;
    if (int(SearchButtons_.size()) < CacheSmartSearchButtonCount_) {
      ComPtr<ISharedFMXBitmap> icon = GetIcon(engine.Icon);
      // An engine with no usable picture is dropped without using up a place in the row, so the
      // next one can take it.
      if (!icon || !icon->GetBitmap()) continue;
      auto button = std::make_unique<TSearchButton>();
      // Relative to the row: at 96 DPI the third button starts at 2 * 22 = 44.
      button->Bounds = {double(SearchButtons_.size() * ScaleInt(kButtonStep)), 0, double(ScaleInt(kButtonStep)),
                        double(ScaleInt(30))};
      button->Engine = engine;
      button->Icon = icon;
      SearchButtons_.push_back(std::move(button));
      continue;
    }
    const bool webIcon = BeginsWith(engine.Icon, u"http://") || BeginsWith(engine.Icon, u"https://");
    // The menu's reader ends a value at an apostrophe: the texts go in escaped.
    const std::u16string event = u"SmartSearch.MenuSelect({'action':'" + EscapeForEventCommand(engine.ActionName) +
                                 u"','id':'" + EscapeForEventCommand(engine.Guid) + u"'})";
    // The texts in the event command are escaped twice, in the order opposite to reading: for the
    // command first, then for the attribute that holds it. The XML reader undoes the outer layer
    // before the command is read.
    items += u"<item id=\"" + XmlAttribute(engine.ActionName) + u"\" icon=\"" +
             XmlAttribute((webIcon ? u"favicon://" : kSearchEngineSkin) + engine.Icon) + u"\" name=\"" +
             XmlAttribute(engine.DisplayName) + u"\" event=\"" + XmlAttribute(event) + u"\"/>";
  }
  MoreButtonVisible_ = !items.empty();
  if (MoreButtonVisible_) {
    EngineMenuXml_ = u"<menu>" + items + u"</menu>";
    ComPtr<YzIXmlService> xml;
    ServiceCore_->GetXmlService(xml.Put());
    ComPtr<YzIXmlDocument> document;
    if (popup && xml && SUCCEEDED(xml->CreateDocument(EngineMenuXml_.c_str(), document.Put())) && document)
      popup->SetMenuSource(kEngineMenuId, document.Get());
  }
  // The early return at the top leaves this false, so the next show tries again; the Option.Apply
  // handler clears it when the settings differ.
  SearchButtonsBuilt_ = true;
}

void TSmartSearchForm::ResizeForm() {
  const double textWidth = LbSearch_.Text.empty() ? 20 : LbSearch_.NaturalSize().cx;
  DefaultSearchButton_.Width = std::round(ImgLupe_.MarginLeft + ImgLupe_.Width + LbSearch_.Bounds.MarginLeft + textWidth +
                                          ScaleInt(4) + LbSearch_.Bounds.MarginRight);
  DefaultSearchButton_.X = DefaultSearchButton_.MarginLeft;
  ImgLupe_.X = DefaultSearchButton_.X + ImgLupe_.MarginLeft;
  ImgLupe_.Y = DefaultSearchButton_.Y;
  LbSearch_.Bounds.X = ImgLupe_.X + ImgLupe_.Width + LbSearch_.Bounds.MarginLeft;
  LbSearch_.Bounds.Y = DefaultSearchButton_.Y;
  LbSearch_.Bounds.Width = textWidth + ScaleInt(4);
  LbSearchShadow_.Bounds.X = LbSearch_.Bounds.X + 1;
  LbSearchShadow_.Bounds.Y = LbSearch_.Bounds.Y + 1;
  LbSearchShadow_.Bounds.Width = LbSearch_.Bounds.Width;
  const int buttons = int(SearchButtons_.size()) * ScaleInt(kButtonStep);
  const double width = DefaultSearchButton_.MarginLeft + DefaultSearchButton_.Width + SearchButtonsLayout_.MarginLeft +
                       buttons + (MoreButtonVisible_ ? MoreButton_.Width : 0) + SearchButtonsLayout_.MarginRight +
                       (ShowPageSearchButton() ? ScaleInt(32) : 0);
  const int rounded = int(std::lround(width));
  // The row: the engine buttons after the default button, "more" at the row's right end, the
  // page-search part at the window's right.
  SearchButtonsLayout_.X = DefaultSearchButton_.X + DefaultSearchButton_.Width + SearchButtonsLayout_.MarginLeft;
  SearchButtonsLayout_.Y = SearchButtonsLayout_.MarginTop;
  // Two buttons and "more" take 2 * 22 + 15 = 59 at 96 DPI, with "more" starting 44 into the row.
  SearchButtonsLayout_.Width = buttons + (MoreButtonVisible_ ? MoreButton_.Width : 0);
  MoreButton_.X = SearchButtonsLayout_.X + SearchButtonsLayout_.Width - MoreButton_.Width;
  MoreButton_.Y = SearchButtonsLayout_.Y;
  PageSearchButtonLayout_.X = rounded - PageSearchButtonLayout_.Width;
  PageSearchButtonLayout_.Height = ScaleInt(kDesignHeight);
  // The background is composed for one width, so a new width makes BuildBackground compose it
  // again.
  if (rounded != LastFormSize_) {
    LastFormSize_ = rounded;
    BackGroundInit_ = false;
  }
}

void TSmartSearchForm::BuildBackground(POINT pt) {
  RECT area{};
  ServiceCore_->GetBrowserAreaScreenRect(&area);
  // Asks for the placement with the same inputs as PlaceForm, so the direction of the picture
  // agrees with where the window goes.
  const bool upward = PlaceSmartSearchForm(pt, LastFormSize_, ScaleInt(kDesignHeight), area).Upward;
  const int height = ScaleInt(kDesignHeight);
  // The picture depends on width, direction and the page-search part; ResizeForm reports a new
  // width by clearing BackGroundInit_.
  if (BackGroundInit_ && upward == ShowingUpword_ && BackgroundWithPageSearch_ == ShowPageSearchButton()) return;
  ShowingUpword_ = upward;
  BackgroundWithPageSearch_ = ShowPageSearchButton();
  BackGroundInit_ = true;
  const std::u16string way = upward ? u"Upward" : u"Downward";
  TBitmap* right = ImageRes_->Image(BackgroundWithPageSearch_ ? u"SmartSearchExtendedBackgroundUpwardRight"
                                                              : u"SmartSearchBackgroundUpwardRight");
  Background_ = ComposeThreePart(ImageRes_->Image(u"SmartSearchBackground" + way + u"Left"),
                                 ImageRes_->Image(u"SmartSearchBackground" + way + u"Fill"), right, LastFormSize_, height);
}

void TSmartSearchForm::BuildDefaultButtonBitmaps() {
  const int width = int(std::lround(DefaultSearchButton_.Width));
  // The composed faces are kept per width; a missing normal face is tried again even at the same
  // width.
  if (width == LastDefaultSearchButtonBitmapWidth_ && DefaultButtonNormal_) return;
  LastDefaultSearchButtonBitmapWidth_ = width;
  auto compose = [&](const std::u16string& state) {
    return ComposeThreePart(ImageRes_->Image(u"SmartSearchButton" + state + u"Left"),
                            ImageRes_->Image(u"SmartSearchButton" + state + u"Fill"),
                            ImageRes_->Image(u"SmartSearchButton" + state + u"Right"), width, ScaleInt(30));
  };
  DefaultButtonNormal_ = compose(u"");
  DefaultButtonHovered_ = compose(u"Hovered");
  DefaultButtonPressed_ = compose(u"Pressed");
}

void TSmartSearchForm::PlaceForm(POINT pt) {
  RECT area{};
  ServiceCore_->GetBrowserAreaScreenRect(&area);
  const TSmartSearchPlacement placed = PlaceSmartSearchForm(pt, LastFormSize_, ScaleInt(kDesignHeight), area);
  SetBounds(placed.Left, placed.Top, LastFormSize_, ScaleInt(kDesignHeight));
}

ComPtr<ISharedFMXBitmap> TSmartSearchForm::GetIcon(const std::u16string& key) {
  auto& [icon, retries] = FaviconMap_[key];
  if (icon) return icon;
  auto load = [&](const std::u16string& path) {
    std::unique_ptr<TBitmap> decoded = path.empty() ? nullptr : LoadScaledBitmap(path, ScaleInt(16), ScaleInt(16));
    return decoded ? ComPtr<ISharedFMXBitmap>(TSharedFMXBitmapImpl::Make(std::move(decoded))) : ComPtr<ISharedFMXBitmap>();
  };
  if (BeginsWith(key, u"http://") || BeginsWith(key, u"https://") || BeginsWith(key, u"favicon://")) {
    ComPtr<YzIFaviconManagerV3> store;
    ServiceCore_->GetFaviconManagerV3(store.Put());
    if (store) {
      std::u16string path = BeginsWith(key, u"favicon://") ? ServiceCore_->GetSkinImagePath(key.c_str()) : std::u16string();
      const std::u16string page = BeginsWith(key, u"favicon://") ? key.substr(10) : key;
      if (path.empty()) {
        ComPtr<YzIString> found;
        LPCWSTR text = nullptr;
        if (SUCCEEDED(store->GetPageFaviconPath(page.c_str(), found.Put())) && found && SUCCEEDED(found->GetBuffer(&text)) && text)
          path = text;
      }
      const std::size_t slash = path.find_last_of(u'/');
      const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
      // default.ico is the generic picture, not the page's own: taking it would cache it and end
      // the requests for the real one.
      if (!path.empty() && name != u"default.ico" && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        icon = load(path);
      // At most 5 requests go out for one map entry. The picture is not waited for; for the
      // page-search button the FaviconManager.Changed handler picks it up later.
      if (!icon && retries < kMostFaviconRetries) {
        store->RequestFavicon(page.c_str());
        ++retries;
      }
    }
  } else {
    const std::u16string path = ServiceCore_->GetSkinImagePath((kSearchEngineSkin + key).c_str());
    if (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) icon = load(path);
  }
  if (icon) return icon;
  if (!DefaultFavicon_) DefaultFavicon_ = load(ServiceCore_->GetSkinImagePath(u"favicon://default.ico"));
  return DefaultFavicon_;
}

void TSmartSearchForm::HideForm() {
  // Hooks, events and clicks may all ask for hiding; only the first call does the work.
  if (!Visible()) return;
  Hide();
  FormHide();
}

void TSmartSearchForm::FormHide() {
  if (Handle())
    for (UINT_PTR timer : {kHoverTimer, kAutoSearchMenuShowTimer, kCheckEngineMenuMouseLeaveTimer}) KillTimer(Handle(), timer);
  AutoShowTimerRunning_ = false;
  // The menu runs its own modal loop, so it is asked to close by posted key messages; once it has
  // closed, OpenEngineMenu returns and resets the menu state.
  if (ShowingMenu_ && EngineMenuWindowHandle_ && IsWindow(EngineMenuWindowHandle_)) {
    PostMessageW(EngineMenuWindowHandle_, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(EngineMenuWindowHandle_, WM_KEYUP, VK_ESCAPE, 0);
  }
  ToolTip_.reset();
  Hovered_ = Pressed_ = THit{};
}

void TSmartSearchForm::HideEngineMenu() {
  // Carries no id, unlike CloseEngineMenu: OnMenuHide passes over only events that bear this
  // form's menu id.
  if (ServiceCore_) PostEvent(ServiceCore_.Get(), u"XmlWidget.MenuHide", {});
}

void TSmartSearchForm::DefaultSearchButtonClick() {
  HideForm();
  ServiceCore_->IncrementPropertyInt(u"client.SmartSearch-DefaultSearch");
  EngineSearch(kDefaultEngineGuid, u"TarnwickSearch");
}

void TSmartSearchForm::SearchButtonClick(std::size_t index) {
  if (index >= SearchButtons_.size()) return;
  // Copied, so the search does not depend on the button still existing after the window is hidden.
  const TSearchEngineEntry engine = SearchButtons_[index]->Engine;
  HideForm();
  ServiceCore_->IncrementPropertyInt(u"client.SmartSearch-Search");
  EngineSearch(engine.Guid, engine.ActionName);
}

void TSmartSearchForm::MenuSelect(const std::u16string& action, const std::u16string& guid) {
  if (action.empty()) return;
  HideForm();
  ServiceCore_->IncrementPropertyInt(u"client.SmartSearch-MenuSearch");
  EngineSearch(guid, action);
}

void TSmartSearchForm::EngineSearch(const std::u16string& guid, const std::u16string& action) {
  ComPtr<YzIStringDictionary> options;
  ServiceCore_->CreateStringDictionary(options.Put());
  if (!options) return;
  options->SetValue(u"effect-keyboard", u"false");
  options->SetValue(u"action", action.c_str());
  ComPtr<YzITab> tab;
  ServiceCore_->GetActiveTab(tab.Put());
  if (tab) options->SetValue(u"from-tab-guid", ServiceCore_->GetItemId(tab.Get()).c_str());
  ComPtr<YzISearchManager> search;
  ServiceCore_->GetSearchManager(search.Put());
  // Leaving early skips AfterSearch too, so words that were not searched for stay out of the
  // history.
  if (!search) return;
  search->Search(guid.c_str(), Keyword_.c_str(), options.Get());
  AfterSearch();
}

void TSmartSearchForm::PageSearchButtonClick() {
  const std::u16string request = PageSearchRequest_;
  if (request.empty()) return;
  HideForm();
  ServiceCore_->IncrementPropertyInt(u"client.SmartSearch-SiteSearch");
  bool newTab = true;
  ApplyOpenModifierKeys(newTab, true);
  ComPtr<YzITab> tab;
  ServiceCore_->GetActiveTab(tab.Put());
  // EncodeOfCharset gives 256 for an empty charset, so an address without a known one still gets a
  // code.
  PostEvent(ServiceCore_.Get(), u"SearchEngineManager.SearchDirect",
            {{u"request", request},
             {u"encode", Number(EncodeOfCharset(PageSearchCharSet_))},
             {u"method", u"0"},
             {u"keyword", Keyword_},
             {u"new", newTab ? u"true" : u"false"},
             {u"activate", u"true"},
             {u"from-tab-guid", tab ? ServiceCore_->GetItemId(tab.Get()) : std::u16string()}});
  AfterSearch();
}

// The words join the search history unless the current group is private, and the search box
// shows them.
void TSmartSearchForm::AfterSearch() {
  ComPtr<YzITabGroup> group;
  ServiceCore_->GetCurrentGroup(group.Put());
  // No current group counts as not private, so the words are recorded.
  if (!(group && ServiceCore_->IsPrivateGroup(group.Get()))) {
    ComPtr<YzISearchHistoryManager> history;
    ServiceCore_->GetSearchHistoryManager(history.Put());
    if (history) history->AddWord(Keyword_.c_str());
  }
  PostEvent(ServiceCore_.Get(), u"SearchDock.ApplySearchText", {{u"keyword", Keyword_}});
}

void TSmartSearchForm::OpenEngineMenu() {
  // Refuses a second opening: the call below does not return until the menu closes, and messages
  // handled meanwhile can lead back here.
  if (ShowingMenu_ || !MoreButtonVisible_ || !Handle()) return;
  POINT corner{LONG(std::lround(MoreButton_.X)), LONG(std::lround(MoreButton_.Y))};
  ClientToScreen(Handle(), &corner);
  if (ParentHandle_) ScreenToClient(ParentHandle_, &corner);
  if (AutoShowTimerRunning_) KillTimer(Handle(), kAutoSearchMenuShowTimer);
  AutoShowTimerRunning_ = false;
  // Set before the modal call, since the timers and event handlers that run during it read these
  // values.
  ShowingMenu_ = true;
  EngineMenuShowTime_ = GetTickCount();
  EngineMenuMouseLeaveTime_ = 0;
  SetTimer(Handle(), kCheckEngineMenuMouseLeaveTimer, kMenuLeaveCheckMillis, nullptr);
  // The menu is modal: the call returns once it has closed.
  ServiceCore_->FireEventWithArgs(
      u"XmlWidget.MenuOpen",
      {u"window-id", u"menu-id", u"popup-pos", u"owner-left", u"owner-top", u"owner-width", u"owner-height"},
      {u"MainWindow", kEngineMenuId, u"top-left", Number(corner.x), Number(corner.y),
       Number(std::lround(MoreButton_.Width)), Number(std::lround(MoreButton_.Height))});
  if (Handle()) KillTimer(Handle(), kCheckEngineMenuMouseLeaveTimer);
  ShowingMenu_ = false;
  EngineMenuShowTime_ = EngineMenuMouseLeaveTime_ = 0;
  EngineMenuWindowHandle_ = nullptr;
}

void TSmartSearchForm::CloseEngineMenu() {
  if (ShowingMenu_) ServiceCore_->FireEventWithArgs(u"XmlWidget.MenuHide", {u"id"}, {kEngineMenuId});
}

void TSmartSearchForm::FollowMoreButtonHover(bool hovered) {
  if (!Handle()) return;
  // Reached on each hover tick and mouse move. The timer is set only if it is not yet running;
  // setting it again each time would restart it and the 600 ms would not run out.
  if (hovered && !ShowingMenu_ && !StopAutoShowMenu_) {
    if (!AutoShowTimerRunning_) SetTimer(Handle(), kAutoSearchMenuShowTimer, kAutoShowMenuMillis, nullptr);
    AutoShowTimerRunning_ = true;
    return;
  }
  if (AutoShowTimerRunning_) KillTimer(Handle(), kAutoSearchMenuShowTimer);
  AutoShowTimerRunning_ = false;
  // The stop set by a deliberate close holds until the pointer is off "more" with the menu closed;
  // otherwise the menu would spring open again under a resting pointer.
  if (!hovered && !ShowingMenu_) StopAutoShowMenu_ = false;
}

bool TSmartSearchForm::CursorOverMoreButton() const {
  if (!MoreButtonVisible_ || !Handle()) return false;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(Handle(), &cursor);
  return Inside(MoreButton_, cursor);
}

void TSmartSearchForm::CheckEngineMenuLeave() {
  // The handle is known only after OnDoModal has reported the menu's window; until then there is
  // nothing to measure.
  if (!ShowingMenu_ || !EngineMenuWindowHandle_ || !IsWindowVisible(EngineMenuWindowHandle_)) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT menu{};
  GetWindowRect(EngineMenuWindowHandle_, &menu);
  InflateRect(&menu, ScaleInt(kMenuLeaveMargin), ScaleInt(kMenuLeaveMargin));
  // The button and a margin around the menu count as inside, so crossing a small gap between them
  // does not close it, and coming back clears the count.
  if (CursorOverMoreButton() || PtInRect(&menu, cursor)) {
    EngineMenuMouseLeaveTime_ = 0;
    return;
  }
  // Zero means the pointer is not outside. Left at tick 5000, the menu is closed by the first
  // check after 5600; the unsigned difference also holds when the tick counter wraps.
  const DWORD now = GetTickCount();
  if (!EngineMenuMouseLeaveTime_) EngineMenuMouseLeaveTime_ = now;
  else if (now - EngineMenuMouseLeaveTime_ > kMenuLeaveMillis) {
    // Asked once: the menu is on its way out.
    KillTimer(Handle(), kCheckEngineMenuMouseLeaveTimer);
    CloseEngineMenu();
  }
}

// Answers the question asked before a menu closes; a result of "false" refuses it. It steps in
// only while the pointer is over "more": up to 499 ms after opening the closing is refused, later
// it goes ahead and automatic opening is held back.
void TSmartSearchForm::OnDoMenuHide(YzIEvent* event) {
  if (!ShowingMenu_ || !event || !CursorOverMoreButton()) return;
  if (GetTickCount() - EngineMenuShowTime_ > kMenuHideAllowedAfterMillis) StopAutoShowMenu_ = true;
  else event->AddResult(u"false");
}

void TSmartSearchForm::UpdateToolTips() {
  if (SearchButtons_.empty() && !ShowPageSearchButton()) {
    ToolTip_.reset();
    return;
  }
  if (!ToolTip_) ToolTip_ = std::make_unique<TCustomControlToolTip>(Handle(), kToolTipMaxWidth);
  // The tools are rebuilt from nothing, so none remains for a button that has gone or moved.
  ToolTip_->ClearTools();
  for (std::size_t i = 0; i < SearchButtons_.size(); ++i) {
    TControlBounds bounds = SearchButtons_[i]->Bounds;
    bounds.X += SearchButtonsLayout_.X;
    bounds.Y += SearchButtonsLayout_.Y;
    ToolTip_->UpdateTool(kFirstEngineToolId + INT(i), SearchButtons_[i]->Engine.DisplayName, RectOf(bounds));
  }
  if (ShowPageSearchButton() && PageSearchButton_) {
    TControlBounds bounds = PageSearchButton_->Bounds;
    bounds.X += PageSearchButtonLayout_.X;
    ToolTip_->UpdateTool(kPageSearchToolId, ServiceCore_->Translate(u"このサイトで検索", nullptr) + u"\r" + PageSearchRequest_,
                         RectOf(bounds));
  }
}

bool TSmartSearchForm::IsOpaqueAt(POINT client) const {
  // Client and picture coordinates are the same, as Paint draws the background at 0, 0. Without a
  // background no point is opaque.
  if (!Background_ || client.x < 0 || client.y < 0 || client.x >= int(Background_->GetWidth()) ||
      client.y >= int(Background_->GetHeight()))
    return false;
  Gdiplus::Color pixel;
  Background_->GetPixel(client.x, client.y, &pixel);
  return pixel.GetA() >= kOpaqueAlpha;
}

// The bounds of engine and page-search buttons are relative to their part and are moved to window
// coordinates first. Where rectangles overlap, the first test wins: default, engines, "more",
// page.
TSmartSearchForm::THit TSmartSearchForm::HitTest(POINT p) const {
  if (Inside(DefaultSearchButton_, p)) return {TControl::Default, 0};
  for (std::size_t i = 0; i < SearchButtons_.size(); ++i) {
    TControlBounds bounds = SearchButtons_[i]->Bounds;
    bounds.X += SearchButtonsLayout_.X;
    bounds.Y += SearchButtonsLayout_.Y;
    if (Inside(bounds, p)) return {TControl::Engine, i};
  }
  if (MoreButtonVisible_ && Inside(MoreButton_, p)) return {TControl::More, 0};
  if (ShowPageSearchButton() && PageSearchButton_) {
    TControlBounds bounds = PageSearchButton_->Bounds;
    bounds.X += PageSearchButtonLayout_.X;
    if (Inside(bounds, p)) return {TControl::Page, 0};
  }
  return {};
}

void TSmartSearchForm::SetHovered(THit hit) {
  // Runs even when the hover has not changed: after the menu closes, the hold on automatic opening
  // may have to be released without any new hover.
  FollowMoreButtonHover(hit.Control == TControl::More);
  if (hit == Hovered_) return;
  Hovered_ = hit;
  Invalidate();
}

void TSmartSearchForm::ClickControl(THit hit) {
  switch (hit.Control) {
    case TControl::Default: return DefaultSearchButtonClick();
    case TControl::Engine: return SearchButtonClick(hit.Index);
    case TControl::More: return;  // on its press
    case TControl::Page: return PageSearchButtonClick();
    case TControl::None: return;
  }
}

bool TSmartSearchForm::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    // The whole window counts as client area, so presses arrive as client messages.
    case WM_NCHITTEST:
      *result = HTCLIENT;
      return true;
    // The click is delivered without the window being activated, so the focus stays where it was.
    case WM_MOUSEACTIVATE:
      *result = MA_NOACTIVATE;
      return true;
    case WM_MOUSEMOVE:
      SetHovered(HitTest(at));
      return false;
    case WM_LBUTTONDOWN:
      Pressed_ = HitTest(at);
      Invalidate();
      // "more" answers the press itself: its menu opens at once, or an open one closes.
      if (Pressed_.Control == TControl::More) {
        // Cleared before the modal call, so the release that follows does not match and counts as
        // no click.
        Pressed_ = THit{};
        if (!ShowingMenu_) {
          OpenEngineMenu();
        } else if (GetTickCount() - EngineMenuShowTime_ > kPressClosesAfterMillis) {
          StopAutoShowMenu_ = true;
          CloseEngineMenu();
        }
      }
      return false;
    case WM_LBUTTONUP: {
      const THit hit = HitTest(at);
      // A click needs press and release on the same control; moving off before the release cancels
      // it. Two misses also match, but ClickControl does nothing for None.
      const bool same = hit == Pressed_;
      Pressed_ = THit{};
      Invalidate();
      if (same) ClickControl(hit);
      return false;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        HideForm();
        *result = 0;
        return true;
      }
      return false;
    case WM_TIMER:
      if (wParam == kHoverTimer) {
        // The pop-up never activates: hover follows the cursor by itself.
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(Handle(), &cursor);
        SetHovered(HitTest(cursor));
        return true;
      }
      if (wParam == kAutoSearchMenuShowTimer) {
        // Stopped first, since a window timer repeats and the opening is meant to happen once.
        KillTimer(Handle(), kAutoSearchMenuShowTimer);
        AutoShowTimerRunning_ = false;
        if (Visible() && Hovered_.Control == TControl::More) OpenEngineMenu();
        return true;
      }
      if (wParam == kCheckEngineMenuMouseLeaveTimer) {
        CheckEngineMenuLeave();
        return true;
      }
      return false;
    default:
      return false;
  }
}

void TSmartSearchForm::Paint(HDC dc, const RECT& client) {
  auto pictureOf = [](TBitmap* normal, TBitmap* hovered, TBitmap* pressed, bool isHovered, bool isPressed) {
    return isPressed && pressed ? pressed : isHovered && hovered ? hovered : normal;
  };
  PaintOnColourKey(dc, client, [&](Gdiplus::Graphics& canvas) {
    if (Background_) canvas.DrawImage(Background_.get(), Gdiplus::Rect(0, 0, int(Background_->GetWidth()), int(Background_->GetHeight())));
    const bool defaultHovered = Hovered_.Control == TControl::Default, defaultPressed = Pressed_.Control == TControl::Default;
    const RECT button = RectOf(DefaultSearchButton_);
    // The pressed face shows only while the pointer is still over the button, in step with the
    // click rule of WM_LBUTTONUP.
    if (TBitmap* face = pictureOf(DefaultButtonNormal_.get(), DefaultButtonHovered_.get(), DefaultButtonPressed_.get(),
                                  defaultHovered, defaultPressed && defaultHovered))
      canvas.DrawImage(face, Gdiplus::Rect(button.left, button.top, int(face->GetWidth()), int(face->GetHeight())));
    if (TBitmap* lupe = ImageRes_->Image(u"SmartSearchLupe")) {
      const RECT r = RectOf(ImgLupe_);
      canvas.DrawImage(lupe, Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
    // The icon is centred in its cell: 3 + 16 + 3 = 22 across and 7 + 16 + 7 = 30 down at 96 DPI,
    // over the state picture if there is one.
    auto drawEngine = [&](const TSearchButton& engine, double originX, double originY, bool hovered, bool pressed) {
      const RECT r = RectOf(engine.Bounds);
      const int x = int(std::lround(originX)) + r.left, y = int(std::lround(originY)) + r.top;
      if (TBitmap* state = pressed ? ImageRes_->Image(u"SmartSearchServicePressed")
                                   : hovered ? ImageRes_->Image(u"SmartSearchServiceHovered") : nullptr)
        canvas.DrawImage(state, Gdiplus::Rect(x, y, r.right - r.left, r.bottom - r.top));
      if (TBitmap* icon = engine.Icon ? engine.Icon->GetBitmap() : nullptr)
        canvas.DrawImage(icon, Gdiplus::Rect(x + ScaleInt(3), y + ScaleInt(7), ScaleInt(16), ScaleInt(16)));
    };
    for (std::size_t i = 0; i < SearchButtons_.size(); ++i)
      drawEngine(*SearchButtons_[i], SearchButtonsLayout_.X, SearchButtonsLayout_.Y,
                 Hovered_ == THit{TControl::Engine, i}, Pressed_ == THit{TControl::Engine, i});
    if (MoreButtonVisible_) {
      const bool hovered = Hovered_.Control == TControl::More;
      if (TBitmap* more = pictureOf(ImageRes_->Image(u"SmartSearchMore"), ImageRes_->Image(u"SmartSearchMoreHovered"),
                                    ImageRes_->Image(u"SmartSearchMorePressed"), hovered, ShowingMenu_)) {
        const RECT r = RectOf(MoreButton_);
        canvas.DrawImage(more, Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top));
      }
    }
    if (ShowPageSearchButton() && PageSearchButton_)
      drawEngine(*PageSearchButton_, PageSearchButtonLayout_.X, 0, Hovered_.Control == TControl::Page,
                 Pressed_.Control == TControl::Page);
  });
  SetBkMode(dc, TRANSPARENT);
  // The shadow comes first so that the label covers it.
  for (const TTextLabel* label : {&LbSearchShadow_, &LbSearch_}) {
    HFONT font = label->CreateFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, label->Color);
    RECT box = RectOf(label->Bounds);
    DrawTextW(dc, label->Text.c_str(), int(label->Text.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // A font must not be deleted while selected into a device context, so the old one goes back
    // first.
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
  }
}

void TSmartSearchForm::HandleMouseHook(UINT message, HWND window, POINT pt) {
  const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
                     message == WM_NCRBUTTONDOWN;
  if (!press || !Visible()) return;
  if (window && window == Handle()) {
    POINT client = pt;
    ScreenToClient(Handle(), &client);
    // The see-through parts of the window count as outside; a press on an opaque part is left to
    // WindowMessage.
    if (!IsOpaqueAt(client)) HideForm();
    return;
  }
  // Hiding now would also tell the menu to close while it still has to take this press.
  if (window && window == EngineMenuWindowHandle_) return;
  HideForm();
}

// All three hooks watch this thread only, which is why no module handle is given. A hook that
// fails to install stays null and is skipped by RemoveHooks.
void TSmartSearchForm::InstallHooks() {
  const DWORD thread = GetCurrentThreadId();
  MouseHook_ = SetWindowsHookExW(
      WH_MOUSE,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // A negative code must be passed on without being acted upon.
        if (code >= 0 && g_smartSearchForm && lParam) {
          const auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
          g_smartSearchForm->HandleMouseHook(UINT(wParam), info->hwnd, info->pt);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, thread);
  CallWndProcHook_ = SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const auto* sent = reinterpret_cast<CWPSTRUCT*>(lParam);
        // A wParam of 0 in WM_ACTIVATEAPP means that the application is being deactivated; this
        // hook sees messages that are sent.
        if (code >= 0 && g_smartSearchForm && sent && sent->message == WM_ACTIVATEAPP && !sent->wParam)
          g_smartSearchForm->HideForm();
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, thread);
  GetMessageHook_ = SetWindowsHookExW(
      WH_GETMESSAGE,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const auto* msg = reinterpret_cast<MSG*>(lParam);
        // This hook sees messages fetched from the queue. The PM_REMOVE test keeps one that was
        // only peeked at from being acted on as well.
        if (code >= 0 && wParam == PM_REMOVE && g_smartSearchForm && msg &&
            ((msg->message == WM_ACTIVATEAPP && !msg->wParam) || msg->message == WM_MOUSEWHEEL ||
             msg->message == WM_MOUSEHWHEEL))
          g_smartSearchForm->HideForm();
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, thread);
}

void TSmartSearchForm::RemoveHooks() {
  for (HHOOK* hook : {&MouseHook_, &CallWndProcHook_, &GetMessageHook_})
    if (*hook) UnhookWindowsHookEx(std::exchange(*hook, nullptr));
}

void TSmartSearchForm::RegisterEvents() {
  // A filled list means the events are registered; the test keeps handlers from being added twice.
  // The handlers hold this object's pointer, so UnRegisterEvents has to run before it goes.
  if (!ServiceCore_ || !Listeners_.empty()) return;
  auto listen = [&](const char16_t* id, TEventHandler handler) {
    ComPtr<YzIEventListener> listener;
    ServiceCore_->AddEventHandler(false, id, listener.Put(), false, std::move(handler));
    Listeners_.emplace_back(id, listener);
  };
  listen(u"FaviconManager.Changed", [this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> p = ServiceCore_->GetEventParameters(event);
    if (!p || !PageSearchButton_ || p->GetValue(u"timing") != u"after" || p->GetValue(u"event") != u"Request") return;
    const std::u16string uri = p->GetValue(u"favicon-uri-id");
    if (uri.empty() || tw::WideCompareNoCase(uri, PageSearchButton_->FaviconUrl) != 0) return;
    // The entry is erased first: GetIcon would otherwise go on from the old one, including its
    // count of requests already made.
    FaviconMap_.erase(u"favicon://" + PageSearchButton_->FaviconUrl);
    PageSearchButton_->Icon = GetIcon(u"favicon://" + PageSearchButton_->FaviconUrl);
    Invalidate();
  });
  // Only marks the buttons as out of date; ShowForm rebuilds them at the next show, so those on
  // screen stay as they are.
  listen(u"Option.Apply", [this](const std::u16string&, YzIEvent*) {
    if (SearchButtonsBuilt_ && EngineSettingsChanged()) SearchButtonsBuilt_ = false;
  });
  listen(u"XmlWidget.MenuHide", [this](const std::u16string&, YzIEvent* event) { OnMenuHide(event); });
  listen(u"SmartSearch.MenuSelect", [this](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> p = ServiceCore_->GetEventParameters(event);
    if (p) MenuSelect(p->GetValue(u"action"), p->GetValue(u"id"));
  });
  listen(u"TabGroup.Changed", [this](const std::u16string&, YzIEvent* event) { OnTabGroupChanged(event); });
  listen(u"XmlWidgetPopup.DoModal", [this](const std::u16string&, YzIEvent* event) { OnDoModal(event); });
  listen(u"XmlWidget.DoMenuHide", [this](const std::u16string&, YzIEvent* event) { OnDoMenuHide(event); });
}

void TSmartSearchForm::UnRegisterEvents() {
  if (ServiceCore_)
    for (const auto& [id, listener] : Listeners_)
      if (listener) ServiceCore_->RemoveEventListener(id.c_str(), listener.Get());
  Listeners_.clear();
}

void TSmartSearchForm::OnMenuHide(YzIEvent* event) {
  ComPtr<IYzIStringDictionaryWrap> p = ServiceCore_->GetEventParameters(event);
  // The engine menu's own closing leaves the pop-up open; OpenEngineMenu resets the state when its
  // call returns.
  if (p && p->GetValue(u"id") == kEngineMenuId) return;
  if (!ShowingMenu_) return HideForm();
  POINT cursor{};
  GetCursorPos(&cursor);
  POINT client = cursor;
  if (Handle()) ScreenToClient(Handle(), &client);
  // When another menu closes while the engine menu is open, the pop-up stays only if the pointer
  // is on an opaque part of it.
  if (!IsOpaqueAt(client)) HideForm();
}

void TSmartSearchForm::OnTabGroupChanged(YzIEvent* event) {
  if (!Visible()) return;
  ComPtr<IYzIStringDictionaryWrap> p = ServiceCore_->GetEventParameters(event);
  if (!p || p->GetValue(u"event") != u"SetActiveTab" || p->GetValue(u"timing") != u"after") return;
  // A change of tab in a group that is not the current one leaves the pop-up open.
  if (tw::WideCompareNoCase(p->GetValue(u"id"), ServiceCore_->GetCurrentGroupId()) != 0) return;
  if (p->GetValue(u"new-tab-id") != CurrentTabId_) HideForm();
}

void TSmartSearchForm::OnDoModal(YzIEvent* event) {
  // Forgotten at every event of this kind, so a handle is held only from the "before" event of the
  // engine menu.
  EngineMenuWindowHandle_ = nullptr;
  ComPtr<IYzIStringDictionaryWrap> p = ServiceCore_->GetEventParameters(event);
  if (!p || p->GetValue(u"timing") != u"before" || p->GetValue(u"id") != kEngineMenuId) return;
  // The handle comes as decimal text. Text that is no number gives 0, which IsWindow refuses, and
  // the handle stays null.
  const HWND menu = HWND(std::intptr_t(std::strtoll(tw::Utf16ToUtf8(p->GetValue(u"menu-window-handle")).c_str(), nullptr, 10)));
  if (IsWindow(menu)) EngineMenuWindowHandle_ = menu;
}
