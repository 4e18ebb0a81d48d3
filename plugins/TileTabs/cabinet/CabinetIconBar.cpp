/*
 * Shows site icons above runs of tabs, activates a tab when its icon is clicked, and wraps the
 * window in a plug-in that its host creates and destroys. A layout pass reads the tab strip into
 * plain inputs, lets TCabinetIconLayout decide the areas, then copies the results into per-tab
 * views whose left and width may animate. Painting and hit testing both go through IconRect, so
 * they follow the animated position. Icon positions are relative to the frame's left, which is
 * stored in screen coordinates and converted on use. The form borrows its bitmap store, so the
 * plug-in must drop the form before the store.
 */
#include "cabinet/CabinetIconBar.h"

#include <algorithm>
#include <cmath>

#include "core_library/Contract.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"
#include "images/TabImage.h"
#include "layout/ModuleDpi.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kFormClass[] = u"TCabinetIconBarForm";
constexpr char16_t kFormCaption[] = u"CabinetIconBarForm";
constexpr char16_t kUpdateContentWidth[] = u"TileTabs.UpdateContentWidth";
constexpr char16_t kCabinetExit[] = u"YzCabinetDataManager.Cabinet.Exit";
constexpr int kFaviconSize = 12;

// A null string, a failed call and a null buffer all give an empty text, so callers need no checks
// of their own.
std::u16string TextOf(YzIString* text) {
  LPCWSTR buffer = nullptr;
  return text && SUCCEEDED(text->GetBuffer(&buffer)) && buffer ? std::u16string(buffer) : std::u16string();
}

}  // namespace

TRectD IconAreaOfTab(const TTabImage& view, bool dragTarget, double height) {
  return dragTarget ? BoundsD(view.TabImageLeft(), 0, TTabImage::size().cx, height)
                    : TRectD(view.VisibleFrame.Left, 0, view.VisibleFrame.Right, height);
}

std::vector<TIconStatePicture> IconStatePictures(const RECT& content, int faviconLeft, bool title, bool pressed, bool hovered,
                                                 const std::function<SIZE(const std::u16string&)>& sizeOf) {
  std::vector<TIconStatePicture> pictures;
  const auto add = [&](const std::u16string& name, int left, int width) {
    const SIZE size = sizeOf(name);
    // A picture the skin lacks has size 0 and is dropped here, as is a fill with no room, so
    // callers can draw what they get without checking for null bitmaps.
    if (size.cx <= 0 || size.cy <= 0 || width <= 0) return;
    // Centres vertically: a 16 high picture in content from 0 to 24 starts at 4.
    const int top = content.top + (int(content.bottom - content.top) - int(size.cy)) / 2;
    pictures.push_back({name, RECT{left, top, left + width, top + size.cy}});
  };
  // Pressed wins over hovered when both hold; with neither, the state is empty and just the plain
  // favicon base is added.
  const std::u16string state = pressed ? u"Pressed" : hovered ? u"Hovered" : u"";
  if (title && !state.empty()) {
    const std::u16string back = u"CabinetbarItem" + state;
    const int leftWidth = int(sizeOf(back + u"Left").cx), rightWidth = int(sizeOf(back + u"Right").cx);
    // The right slice never starts before the left one ends. With content 10 to 110 and slices 6
    // wide, the left covers 10 to 16, the fill 16 to 104 and the right 104 to 110. With content 10
    // to 18 the right starts at 16, the fill has width 0 and the right slice runs past the
    // content.
    const int right = std::max<int>(content.left + leftWidth, content.right - rightWidth);
    add(back + u"Left", content.left, leftWidth);
    add(back + u"Fill", content.left + leftWidth, right - content.left - leftWidth);
    add(back + u"Right", right, rightWidth);
  }
  if (!state.empty()) add(u"CabinetbarItemMin" + state, faviconLeft, int(sizeOf(u"CabinetbarItemMin" + state).cx));
  add(u"FaviconBase" + state, faviconLeft, int(sizeOf(u"FaviconBase" + state).cx));
  return pictures;
}

TBitmap* TCabinetIconBarImageRes::Image(const std::u16string& name) {
  // Creates the entry before anything is loaded. The reference survives the nested Image call
  // below because inserting into a std::map does not move its other elements. An entry that stays
  // null is tried again on the next request.
  std::unique_ptr<TBitmap>& slot = Images_[name];
  if (slot) return slot.get();
  // The hovered and pressed backs of a title come as strips of three columns.
  for (const char16_t* strip : {u"CabinetbarItemHovered", u"CabinetbarItemPressed"}) {
    const std::u16string base(strip);
    // The bare strip name fails the length test and is loaded as a plain bitmap, which ends the
    // recursion after one step. "CabinetbarItemHoveredFill" passes and becomes column 1 of its
    // strip.
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
    const std::u16string part = name.substr(base.size());
    const int column = part == u"Left" ? 0 : part == u"Fill" ? 1 : part == u"Right" ? 2 : -1;
    if (column < 0) break;
    slot = SliceBitmap(Image(base), 3, column);
    return slot.get();
  }
  LoadBitmap(slot, name);
  return slot.get();
}

TCabinetIconBarForm::TCabinetIconBarForm(TCabinetIconBarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND clientWindow)
    : ImageRes_(imageRes), ServiceCore_(serviceCore), ClientWindowHandle_(clientWindow),
      FaviconCache_(std::make_unique<TFaviconCacheFMX>(serviceCore, ScaleInt(kFaviconSize))),
      Layout_(TCabinetIconMetrics{}) {
  TCabinetIconMetrics metrics;
  if (TBitmap* base = ImageRes_ ? ImageRes_->Image(u"FaviconBase") : nullptr) metrics.FaviconBaseWidth = base->GetWidth();
  if (TBitmap* min = ImageRes_ ? ImageRes_->Image(u"CabinetbarItemMinHovered") : nullptr) metrics.MinHoveredWidth = min->GetWidth();
  // Measures with the font fields as they are at the time of the call, since they stay unset until
  // the first layout reads the UI font. Face, size fallback and weight must match the label built
  // in Paint, or titles would not fit the width reserved for them.
  metrics.TextWidth = [this](const std::u16string& title) {
    TTextLabel label;
    label.Text = title;
    label.FaceName = FontName_;
    label.Size = FontSize_ > 0 ? FontSize_ : 11;
    label.Bold = true;
    return double(label.NaturalSize().cx);
  };
  // The layout is replaced in the body because its metrics need the loaded bitmaps and a callback
  // bound to this object.
  Layout_ = TCabinetIconLayout(metrics);
  if (CreateHandle(kFormClass, 0)) SetWindowTextW(Handle(), kFormCaption);
  FaviconCache_->InitializeEvents();
  FaviconCache_->OnNotifyUpdate = [this](const std::u16string& uri, ISharedFMXBitmap* favicon) {
    // Several tabs can show the same address, so the search goes on after a match. The address is
    // asked for now and compared without regard to case.
    for (auto& [id, view] : Views_)
      if (view->Tab && tw::WideCompareNoCase(ServiceCore_->GetTabUri(view->Tab.Get()), uri) == 0) view->Favicon = ComPtr<ISharedFMXBitmap>(favicon);
    Invalidate();
  };
  if (ServiceCore_) {
    ServiceCore_->AddEventHandler(false, kUpdateContentWidth, UpdateContentWidthListener_.Put(), false,
                                  [this](const std::u16string&, YzIEvent*) { FormResize(); });
    ServiceCore_->AddEventHandler(false, kCabinetExit, CabinetExitListener_.Put(), false, [this](const std::u16string&, YzIEvent*) {
      ITileTabs* tabs = TileTabs();
      if (!tabs) return;
      TRectD rect;
      tabs->TabScrollBoxScreenRect(&rect);
      // The frame is refreshed before the layout, which measures its offset from the frame's left.
      // The layout then runs without animation, so the icons jump to their places.
      NotifyScrollBoxRect(rect);
      layoutCabinetIcon(false, 0, TAnimationType::In, nullptr);
    });
  }
}

TCabinetIconBarForm::~TCabinetIconBarForm() {
  if (ServiceCore_) {
    // The handlers capture this form, so they have to be gone before its members are. A listener
    // is removed just when its registration filled the pointer.
    if (UpdateContentWidthListener_) ServiceCore_->RemoveEventListener(kUpdateContentWidth, UpdateContentWidthListener_.Get());
    if (CabinetExitListener_) ServiceCore_->RemoveEventListener(kCabinetExit, CabinetExitListener_.Get());
  }
  FaviconCache_->UnInitializeEvents();
  for (auto& [id, view] : Views_) {
    // The animation setters write into the view and call Invalidate on this form, so they are
    // stopped while both still exist.
    view->LeftAnimation.StopAtCurrent();
    view->WidthAnimation.StopAtCurrent();
  }
}

ITileTabs* TCabinetIconBarForm::TileTabs() {
  // Looked up on first use and tried again on later calls until it succeeds, because the strip's
  // plug-in may not be available yet. The result is borrowed; TileTabs_ keeps the reference.
  if (!TabControl_ && ServiceCore_)
    ServiceCore_->GetPlugin(MakeContract("TileTabsPlugin").c_str(), __uuidof(YzIControl), reinterpret_cast<void**>(TabControl_.Put()));
  if (!TileTabs_ && TabControl_) TabControl_->QueryInterface(__uuidof(ITileTabs), reinterpret_cast<void**>(TileTabs_.Put()));
  return TileTabs_.Get();
}

void TCabinetIconBarForm::FormResize() {
  ITileTabs* tabs = TileTabs();
  if (!tabs) return;
  TRectD rect;
  tabs->TabScrollBoxScreenRect(&rect);
  NotifyScrollBoxRect(rect);
}

// The frame keeps the strip's left on the screen: the cabinet bar places this window after the
// strip told it, and the icons must stay over the tabs wherever the window ends up.
void TCabinetIconBarForm::UpdateFrameWidth(double screenLeft, double width) {
  // Icon positions are relative to this left, so a new value shifts all icons together without a
  // layout pass.
  FrameScreenLeft_ = screenLeft;
  FrameWidth_ = width;
  Invalidate();
}

double TCabinetIconBarForm::FrameLeft() const {
  POINT at{LONG(std::lround(FrameScreenLeft_)), 0};
  // Converted on each call rather than stored, so the result stays right after the window moves on
  // the screen. Without a window the screen value is returned as it is.
  if (Handle()) ScreenToClient(Handle(), &at);
  return at.x;
}

TRectD TCabinetIconBarForm::GetChildFrameRect() const {
  if (!Handle()) return {};
  // The client x goes back to the screen together with client y 0, so the result is a screen
  // rectangle: the frame's left and width combined with the window's own top and height.
  POINT corner{LONG(std::lround(FrameLeft())), 0};
  ClientToScreen(Handle(), &corner);
  RECT client{};
  GetClientRect(Handle(), &client);
  return BoundsD(corner.x, corner.y, FrameWidth_, client.bottom);
}

void TCabinetIconBarForm::ChangeActiveState(bool active) {
  if (active == Active_) return;
  Active_ = active;
  Invalidate();
}

bool TCabinetIconBarForm::ExistIcon(TTabImage* tab) const { return tab && Layout_.ExistIcon(tab->TabId()); }

void TCabinetIconBarForm::UpdateIcon(TTabImage* tab) {
  if (!tab) return;
  auto view = Views_.find(tab->TabId());
  TCabinetIcon2* icon = Layout_.FindIcon(tab->TabId());
  // A tab needs both a view and a layout icon to be refreshed; otherwise the call does nothing,
  // and a new icon has to wait for layoutCabinetIcon. A new title changes what is painted inside
  // the icon at once, but its area stays until the next layout.
  if (view == Views_.end() || !icon) return;
  view->second->Favicon = FaviconCache_->GetFavicon(tab->Tab.Get(), tab->TabId());
  ComPtr<YzICabinetManager> cabinet;
  ServiceCore_->GetCabinetManager(cabinet.Put());
  ComPtr<YzIString> title;
  if (cabinet && SUCCEEDED(cabinet->GetTabSiteTitle(tab->Tab.Get(), title.Put()))) icon->Title = TextOf(title.Get());
  Invalidate();
}

void TCabinetIconBarForm::layoutCabinetIcon(bool animated, double duration, TAnimationType type, TTabImage* dragTarget) {
  ITileTabs* tileTabs = TileTabs();
  TTabImageSectionList* list = tileTabs ? tileTabs->GetTabList() : nullptr;
  // A null service core ends here too, because TileTabs() reaches the strip only through it. The
  // code below therefore uses ServiceCore_ without a check.
  if (!list) return;
  if (!InitFont_) {
    int height = 0;
    // InitFont_ stays false when the font cannot be read, so the next layout tries again; until
    // then the size falls back to 11 where labels are built.
    if ((InitFont_ = GetUIFont(ServiceCore_.Get(), &FontName_, &height))) FontSize_ = height - 1;
  }
  ComPtr<YzICabinetManager> cabinet;
  ServiceCore_->GetCabinetManager(cabinet.Put());
  std::vector<TCabinetIconInput> inputs;
  std::map<std::u16string, std::pair<ComPtr<YzITab>, ComPtr<ISharedFMXBitmap>>> made;
  for (int i = 0; i < list->TabCount(); ++i) {
    TTabImage* view = (*list)[i];
    if (!view) continue;
    TCabinetIconInput input;
    input.TabId = view->TabId();
    ComPtr<YzIString> host, title;
    // Compared with S_OK exactly, since S_FALSE also counts as success for SUCCEEDED. When the
    // test or the host lookup fails, the key stays empty.
    if (cabinet && cabinet->IsTopSiteTab(view->Tab.Get()) == S_OK && SUCCEEDED(cabinet->GetTabHost(view->Tab.Get(), host.Put())))
      input.Key = TextOf(host.Get());
    if (cabinet && SUCCEEDED(cabinet->GetTabSiteTitle(view->Tab.Get(), title.Put()))) input.Title = TextOf(title.Get());
    input.Z = view->ZPosition;
    input.DragTarget = view == dragTarget;
    input.Area = IconAreaOfTab(*view, input.DragTarget, Height());
    // Views_ holds the same ids as the layout's icons after each pass, so a tab with a view
    // already has an icon to reuse. The favicon is fetched just for the others, and without one no
    // new icon is made. The tab and favicon are kept in `made` until the layout has decided which
    // icons exist.
    if (!Views_.count(input.TabId)) {
      ComPtr<ISharedFMXBitmap> favicon = FaviconCache_->GetFavicon(view->Tab.Get(), input.TabId);
      input.CanMakeIcon = static_cast<bool>(favicon);
      made[input.TabId] = {view->Tab, favicon};
    }
    inputs.push_back(std::move(input));
  }
  // The strip may have moved since it last told its place (the caption line makes room for its
  // buttons after the strip's first layout): the icons go where its scroll box is now.
  TRectD strip;
  tileTabs->TabScrollBoxScreenRect(&strip);
  // Tab areas are relative to the strip, icon positions to the frame. If the frame was last told
  // 100 and the scroll box is now at 110, the icons are shifted by 10. An empty scroll box
  // rectangle gives no offset.
  Layout_.Layout(inputs, strip.Right > strip.Left ? strip.Left - FrameScreenLeft_ : 0);
  // Views of vanished icons go first; the loop below then adds views for new icons, which brings
  // both sets back in step.
  for (auto it = Views_.begin(); it != Views_.end();) it = Layout_.ExistIcon(it->first) ? std::next(it) : Views_.erase(it);
  for (const TCabinetIcon2* icon : Layout_.Icons()) {
    std::unique_ptr<TIconView>& view = Views_[icon->TabId];
    if (!view) {
      view = std::make_unique<TIconView>();
      view->Tab = made[icon->TabId].first;
      view->Favicon = made[icon->TabId].second;
    }
    // The dragged tab's icon jumps so that it keeps up with the pointer. A hidden icon is not
    // placed and keeps its last position, from which it can slide when it is shown again.
    if (icon->Visible) Place(*view, icon->Left, icon->Width, animated && !icon->DragTarget, duration, type);
  }
  Invalidate();
}

// The first placement jumps; later animated ones slide from where the icon is, unless already
// on their way to the same place.
void TCabinetIconBarForm::Place(TIconView& view, double left, double width, bool animated, double duration,
                                TAnimationType type) {
  const auto set = [&](TFloatAnimation& animation, double& value, double target) {
    // The animation is stopped before the value is written, or a running one would overwrite the
    // new value at its next step.
    if (!view.Set || !animated || duration <= 0) {
      animation.StopAtCurrent();
      value = target;
      return;
    }
    // Restarting towards the same target would begin the duration anew on each layout and delay
    // the arrival.
    if (animation.Running && animation.StopValue == target) return;
    animation.StopAtCurrent();
    animation.StartFromCurrent = true;
    animation.GetValue = [&value] { return value; };
    // The setter holds a reference into the view. Views are kept behind unique_ptr, so their
    // address stays fixed while the map changes.
    animation.SetValue = [this, &value](double now) {
      value = now;
      Invalidate();
    };
    animation.AnimationType = type;
    animation.Duration = duration;
    animation.StopValue = target;
    animation.Start();
  };
  set(view.LeftAnimation, view.Left, left);
  set(view.WidthAnimation, view.Width, width);
  // Set after both calls; if it were set between them, the first width would slide up from 0
  // instead of jumping.
  view.Set = true;
}

RECT TCabinetIconBarForm::IconRect(const TCabinetIcon2& icon) const {
  auto found = Views_.find(icon.TabId);
  const double left = found != Views_.end() ? found->second->Left : icon.Left;
  const double width = found != Views_.end() ? found->second->Width : icon.Width;
  // Both edges are rounded from the exact sum, not the width by itself, so icons that meet at a
  // fractional position share one pixel edge. With the frame at 0, left 10.4 and width 20.3 give
  // 10 to 31.
  return RECT{LONG(std::lround(FrameLeft() + left)), 0, LONG(std::lround(FrameLeft() + left + width)), LONG(Height())};
}

const TCabinetIcon2* TCabinetIconBarForm::IconAt(POINT client) const {
  for (const TCabinetIcon2* icon : Layout_.Icons()) {
    if (!icon->Visible) continue;
    const RECT r = IconRect(*icon);
    // The right and bottom edges are excluded, so a pixel on the border of two touching icons
    // belongs to the right one.
    if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) return icon;
  }
  return nullptr;
}

bool TCabinetIconBarForm::MouseInCabinetBar() const {
  if (!Handle() || !IsWindowVisible(Handle())) return false;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(Handle(), &cursor);
  // Tests the frame's part of the window, not the whole client width, and includes the space
  // between icons.
  return cursor.x >= FrameLeft() && cursor.x < FrameLeft() + FrameWidth_ && cursor.y >= 0 && cursor.y < Height();
}

bool TCabinetIconBarForm::WindowMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Gives an empty id where there is no icon, which the hover and press states use to mean none.
  auto idAt = [&] {
    const TCabinetIcon2* icon = IconAt(at);
    return icon ? icon->TabId : std::u16string();
  };
  switch (message) {
    case WM_NCHITTEST:
      *result = HTCLIENT;
      return true;
    case WM_MOUSEMOVE: {
      if (ITileTabs* tabs = TileTabs()) tabs->HideTitleForm(0);
      const std::u16string id = idAt();
      if (id != Hovered_) {
        Hovered_ = id;
        Invalidate();
      }
      // Leave tracking ends once WM_MOUSELEAVE has been sent, so it is requested again on each
      // move; without it the hover state would stay after the pointer has gone.
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
      TrackMouseEvent(&track);
      return false;
    }
    case WM_MOUSELEAVE:
      Hovered_.clear();
      Invalidate();
      return false;
    case WM_LBUTTONDOWN:
      Pressed_ = idAt();
      Invalidate();
      return false;
    case WM_LBUTTONUP: {
      const std::u16string id = idAt();
      // A click needs press and release on the same icon. The press is cleared whether or not it
      // counts as one.
      const bool clicked = !id.empty() && id == Pressed_;
      Pressed_.clear();
      Invalidate();
      if (clicked)
        if (auto view = Views_.find(id); view != Views_.end() && view->second->Tab) ServiceCore_->ActivateTab(view->second->Tab.Get());
      return false;
    }
    default:
      return false;
  }
}

void TCabinetIconBarForm::PaintIcon(Gdiplus::Graphics& canvas, const TCabinetIcon2& icon, const TIconView& view) {
  const RECT r = IconRect(icon);
  const double w = r.right - r.left, h = r.bottom - r.top;
  // Decided from the current width, which may be in mid-animation, so the title and wires can
  // appear or go while the icon slides.
  const bool title = Layout_.CanDrawTitle(icon, w), lines = Layout_.CanDrawLines(icon, w);
  const double wf = Layout_.Metrics().FaviconBaseWidth;
  double content = title ? Layout_.ContentWidth(icon, true) : lines ? Layout_.ContentWidth(icon, false) : wf;
  double left = std::max(lines ? double(ScaleInt(8)) : 0.0, (w - content) / 2);
  // A long title is cut to the icon: a titled icon 80 wide with content 120 and no wires starts at
  // 0 and gets content 80. With width 200 and content 100 it starts at 50.
  if (left + content > w) content = std::max(0.0, w - left);
  auto image = [&](const char16_t* name) { return ImageRes_ ? ImageRes_->Image(name) : nullptr; };
  if (lines) {
    TBitmap* wireLeft = image(u"CabinetbarTabWireLeft");
    TBitmap* wireFill = image(u"CabinetbarTabWireFill");
    TBitmap* wireRight = image(u"CabinetbarTabWireRight");
    const int wireHeight = wireFill ? int(wireFill->GetHeight()) : 0;
    const int y = r.top + int((h - wireHeight) / 2);
    const int lw = wireLeft ? int(wireLeft->GetWidth()) : 0, rw = wireRight ? int(wireRight->GetWidth()) : 0;
    const int gapLeft = r.left + int(std::lround(left)), gapRight = r.left + int(std::lround(left + content));
    if (wireFill) {
      // The wire runs from each cap to the content and leaves the content free. For an icon from 0
      // to 200 with caps 5 wide and content 50 to 150, the fills cover 5 to 50 and 150 to 195. The
      // clamp to 0 keeps a tight icon from getting a negative width.
      canvas.DrawImage(wireFill, Gdiplus::Rect(r.left + lw, y, std::max(0, gapLeft - r.left - lw), wireHeight));
      canvas.DrawImage(wireFill, Gdiplus::Rect(gapRight, y, std::max(0, int(r.right) - rw - gapRight), wireHeight));
    }
    if (wireLeft) canvas.DrawImage(wireLeft, Gdiplus::Rect(r.left, y, lw, wireHeight));
    if (wireRight) canvas.DrawImage(wireRight, Gdiplus::Rect(r.right - rw, y, rw, wireHeight));
  }
  const bool pressed = Pressed_ == icon.TabId, hovered = Hovered_ == icon.TabId;
  const int x = r.left + int(std::lround(left));
  // The inset matches the leading margin in ContentWidth. Without title or wires the content is
  // the bare favicon base, which has no margin.
  const int iconX = x + ((title || lines) ? ScaleInt(4) : 0);
  const RECT area{x, r.top, x + int(std::lround(content)), r.bottom};
  const auto sizeOf = [&](const std::u16string& name) {
    TBitmap* picture = image(name.c_str());
    return picture ? SIZE{LONG(picture->GetWidth()), LONG(picture->GetHeight())} : SIZE{0, 0};
  };
  for (const TIconStatePicture& part : IconStatePictures(area, iconX, title, pressed, hovered, sizeOf)) {
    TBitmap* picture = image(part.Name.c_str());
    canvas.DrawImage(picture, Gdiplus::Rect(part.Rect.left, part.Rect.top, part.Rect.right - part.Rect.left, part.Rect.bottom - part.Rect.top));
    // The prefix test also accepts the hovered and pressed bases. The favicon goes on top, inset
    // by 2 on each side: a 16 pixel base leaves 12 without scaling.
    if (part.Name.rfind(u"FaviconBase", 0) != 0) continue;
    if (TBitmap* favicon = view.Favicon ? view.Favicon->GetBitmap() : nullptr)
      canvas.DrawImage(favicon, Gdiplus::Rect(part.Rect.left + ScaleInt(2), part.Rect.top + ScaleInt(2),
                                              part.Rect.right - part.Rect.left - 2 * ScaleInt(2),
                                              part.Rect.bottom - part.Rect.top - 2 * ScaleInt(2)));
  }
}

void TCabinetIconBarForm::Paint(HDC dc, const RECT& client) {
  Gdiplus::Graphics canvas(dc);
  if (TBitmap* back = ImageRes_ ? ImageRes_->Image(Active_ ? u"CabinetbarBackground" : u"CabinetbarBackgroundInactive") : nullptr) {
    // At least 1, or a bitmap of width 0 would keep the loop from advancing.
    const int tile = std::max(1, int(back->GetWidth()));
    for (int x = 0; x < client.right; x += tile) canvas.DrawImage(back, Gdiplus::Rect(x, 0, tile, client.bottom));
  } else {
    HBRUSH fill = CreateSolidBrush(Active_ ? RGB(222, 226, 232) : RGB(236, 238, 241));
    FillRect(dc, &client, fill);
    DeleteObject(fill);
  }
  std::vector<const TCabinetIcon2*> order(Layout_.Icons().begin(), Layout_.Icons().end());
  // The front-most tab's icon last, over its neighbours.
  std::stable_sort(order.begin(), order.end(), [](const TCabinetIcon2* a, const TCabinetIcon2* b) { return a->zPosition < b->zPosition; });
  for (const TCabinetIcon2* icon : order)
    if (icon->Visible)
      if (auto view = Views_.find(icon->TabId); view != Views_.end()) PaintIcon(canvas, *icon, *view->second);
  SetBkMode(dc, TRANSPARENT);
  // Titles are drawn with GDI in a second pass, after the pictures of the visible icons, so that
  // no picture covers them.
  for (const TCabinetIcon2* icon : order) {
    if (!icon->Visible) continue;
    const RECT r = IconRect(*icon);
    const double w = r.right - r.left;
    if (!Layout_.CanDrawTitle(*icon, w)) continue;
    // Repeats PaintIcon's placing of the content; the two must stay alike, or the text would drift
    // from its back and favicon.
    const double content = Layout_.ContentWidth(*icon, true);
    const double left = std::max((w - content) / 2, Layout_.CanDrawLines(*icon, w) ? double(ScaleInt(8)) : 0.0);
    TTextLabel label;
    label.Text = icon->Title;
    label.FaceName = FontName_;
    label.Size = FontSize_ > 0 ? FontSize_ : 11;
    label.Bold = true;
    HFONT font = label.CreateFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const bool lit = Hovered_ == icon->TabId || Pressed_ == icon->TabId;
    SetTextColor(dc, lit ? RGB(255, 255, 255) : RGB(0x48, 0x48, 0x48));
    // Skips the margin, favicon base and gap that ContentWidth counts. With the icon at 0, content
    // of 100 starting at 50 and a base of 16, the box runs from 73 to 146, which is the 73 left
    // for the text.
    RECT box{LONG(r.left + left + ScaleInt(4) + Layout_.Metrics().FaviconBaseWidth + ScaleInt(3)), r.top,
             LONG(std::min<double>(r.right, r.left + left + content - ScaleInt(4))), r.bottom};
    DrawTextW(dc, label.Text.c_str(), int(label.Text.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
  }
}

TCabinetIconBarPluginImpl::~TCabinetIconBarPluginImpl() { ReleaseWindow(); }

STDMETHODIMP TCabinetIconBarPluginImpl::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIPlugin, ICabinetIconBar, YzIControl>::Query(this, iid, out);
}

STDMETHODIMP_(void) TCabinetIconBarPluginImpl::UpdateIcon(TTabImage* tab) {
  // This and the other forwarding calls do nothing, or return false, while there is no form:
  // before CreateControlWindow and after ReleaseWindow.
  if (CabinetIconBarForm_) CabinetIconBarForm_->UpdateIcon(tab);
}
STDMETHODIMP_(bool) TCabinetIconBarPluginImpl::ExistIcon(TTabImage* tab) {
  return CabinetIconBarForm_ && CabinetIconBarForm_->ExistIcon(tab);
}
STDMETHODIMP_(void) TCabinetIconBarPluginImpl::layoutCabinetIcon(bool animated, float duration, TAnimationType type,
                                                                   TTabImage* dragTarget) {
  if (CabinetIconBarForm_) CabinetIconBarForm_->layoutCabinetIcon(animated, duration, type, dragTarget);
}
STDMETHODIMP_(void) TCabinetIconBarPluginImpl::ChangeActiveState(bool active) {
  if (CabinetIconBarForm_) CabinetIconBarForm_->ChangeActiveState(active);
}
STDMETHODIMP_(void) TCabinetIconBarPluginImpl::NotifyScrollBoxRect(const TRectD& rect) {
  if (CabinetIconBarForm_) CabinetIconBarForm_->NotifyScrollBoxRect(rect);
}
STDMETHODIMP_(bool) TCabinetIconBarPluginImpl::MouseInCabinetBar() {
  return CabinetIconBarForm_ && CabinetIconBarForm_->MouseInCabinetBar();
}

STDMETHODIMP TCabinetIconBarPluginImpl::CreateControlWindow(YzIHandle* parent, YzIHandle** window) {
  if (window) *window = nullptr;
  if (Finalized_) return S_OK;
  const ComPtr<IServiceCoreWrap>& wrap = ServiceCoreWrap();
  // Set before the form is built, because its constructor already scales the favicon size.
  SetModuleDpi(wrap ? wrap->GetPropertyInt(u"client.ClientSetting-DPI", 0) : 0);
  if (!ImageRes_) ImageRes_ = std::make_unique<TCabinetIconBarImageRes>(wrap.Get(), u"skin://widget/toolbar/CabinetBar/");
  if (CabinetIconBarForm_) return S_OK;
  ResourceReleaser_ = GetResourceReleaser();
  // This use is given back in ReleaseWindow, after the form and the bitmaps are gone.
  if (ResourceReleaser_) ResourceReleaser_->AddUse();
  const HWND mainWindow = wrap ? wrap->GetMainWindowHandle() : nullptr;
  CabinetIconBarForm_ = std::make_unique<TCabinetIconBarForm>(ImageRes_.get(), wrap.Get(), mainWindow);
  const HWND form = CabinetIconBarForm_->Handle();
  if (!form) return S_OK;
  CabinetIconBarForm_->SetBounds(0, 0, CabinetIconBarForm_->Width(), ScaleInt(24));
  HostAsChildControl(form, parent, wrap.Get(), window);
  return S_OK;
}

void TCabinetIconBarPluginImpl::ReleaseWindow() {
  if (CabinetIconBarForm_) {
    // The window is detached from its host before the form is destroyed. Bitmaps follow the form,
    // which holds a plain pointer to them. Each step checks for null or resets, so a second call,
    // such as the destructor's, does nothing.
    if (CabinetIconBarForm_->Handle()) ::SetParent(CabinetIconBarForm_->Handle(), nullptr);
    CabinetIconBarForm_.reset();
  }
  ImageRes_.reset();
  if (ResourceReleaser_) {
    ResourceReleaser_->ReleaseUse();
    ResourceReleaser_.Reset();
  }
}

STDMETHODIMP TCabinetIconBarPluginImpl::DestroyControlWindow() {
  if (Finalized_) return S_OK;
  // Stays set for good: a later CreateControlWindow succeeds without making a window.
  Finalized_ = true;
  ReleaseWindow();
  return S_OK;
}

void TCabinetIconBarPluginImpl::HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) {
  if (!Finalized_) {
    Finalized_ = true;
    ReleaseWindow();
  }
  // The base class is told even if the window was released earlier, and after this class has let
  // go of its own resources.
  TYzIPluginImpl::HandleClientFinalize(eventId, event);
}

STDMETHODIMP TCabinetIconBarPluginImpl::GetControlId(YzIString** id) {
  if (!id) return S_OK;
  *id = nullptr;
  if (const ComPtr<IServiceCoreWrap>& wrap = ServiceCoreWrap()) wrap->CreateString(kCabinetIconBarControlId, id);
  return S_OK;
}

// The member pointer selects which edge of the screen rectangle to report, so the four getters
// share the null check, the rounding and the 0 given while there is no window.
HRESULT TCabinetIconBarPluginImpl::ContentEdge(INT* value, double TRectD::*edge) {
  if (!value) return S_OK;
  *value = 0;
  if (CabinetIconBarForm_ && CabinetIconBarForm_->Handle())
    *value = static_cast<INT>(std::lround(CabinetIconBarForm_->GetChildFrameRect().*edge));
  return S_OK;
}

STDMETHODIMP TCabinetIconBarPluginImpl::GetContentLeft(INT* value) { return ContentEdge(value, &TRectD::Left); }
STDMETHODIMP TCabinetIconBarPluginImpl::GetContentRight(INT* value) { return ContentEdge(value, &TRectD::Right); }
STDMETHODIMP TCabinetIconBarPluginImpl::GetContentTop(INT* value) { return ContentEdge(value, &TRectD::Top); }
STDMETHODIMP TCabinetIconBarPluginImpl::GetContentBottom(INT* value) { return ContentEdge(value, &TRectD::Bottom); }
