#include "cabinet/CabinetDnDForm.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/Json.h"
#include "images/SharedBitmap.h"
#include "layout/ModuleDpi.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

constexpr char16_t kFormClass[] = u"TCabinetDnDForm";
constexpr int kShadowMargin = 8;
constexpr double kImageOpacity = 0.8;
// The drag image's width over each kind of place, at 96 DPI.
constexpr int kDragImageWidthTable[] = {208, 144, 208, 96, 96, 96, 208};

RECT Union(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void Offset(RECT& r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

RECT Scaled(const RECT& r, double f) {
  return RECT{LONG(std::lround(r.left * f)), LONG(std::lround(r.top * f)), LONG(std::lround(r.right * f)),
              LONG(std::lround(r.bottom * f))};
}

Gdiplus::Rect AsRect(const RECT& r) { return Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

TBitmap* TCabinetImageRes::CabinetTabLargeBackShadow() {
  if (!FCabinetTabLargeBackShadow) LoadBitmap(FCabinetTabLargeBackShadow, u"CabinetTabLargeBackShadow");
  return FCabinetTabLargeBackShadow.get();
}

TBitmap* TCabinetImageRes::CabinetTabLargeShadow() {
  if (!FCabinetTabLargeShadow) LoadBitmap(FCabinetTabLargeShadow, u"CabinetTabLargeShadow");
  return FCabinetTabLargeShadow.get();
}

TCabinetDragSourceType StrToDragSourceType(const std::u16string& text) {
  if (text.empty()) return stTabGroups;
  if (text == u"topSites") return stTopSites;
  if (text == u"archives") return stArchives;
  if (text == u"opentabs") return stOpenTabs;
  if (text == u"left-group-button") return stLeftGroupButton;
  if (text == u"right-group-button") return stRightGroupButton;
  return stUnknown;
}

double DragImageRatioFor(TCabinetDragSourceType source, TCabinetDragSourceType dest, bool cancel) {
  const TCabinetDragSourceType kind = dest == stUnknown || cancel ? source : dest;
  return double(ScaleFloat(kDragImageWidthTable[kind])) / ScaleInt(208);
}

void NormalizeImageInfos(TCabinetDragImageInfoList& infos, POINT& offset) {
  if (infos.empty()) return;
  const int width = infos.front().ImageRect.right - infos.front().ImageRect.left;
  if (width <= 0 || width == ScaleInt(208)) return;
  const double x = double(width) / ScaleInt(208);
  for (TCabinetDragImageInfo& info : infos) {
    const LONG left = std::lround(info.ImageRect.left / x), top = std::lround(info.ImageRect.top / x);
    info.ImageRect = RECT{left, top, left + ScaleInt(208), top + ScaleInt(156)};
  }
  offset = POINT{LONG(std::lround(offset.x / x)), LONG(std::lround(offset.y / x))};
}

TComposedDragImage BuildDragImage(const TCabinetDragImageInfoList& infos, POINT& offset, SIZE badge,
                                  TCabinetImageRes* shadows) {
  TComposedDragImage composed;
  if (infos.empty()) return composed;
  const int firstWidth = infos.front().ImageRect.right - infos.front().ImageRect.left;
  if (firstWidth <= 0) return composed;
  const double r = double(ScaleInt(208)) / firstWidth;
  std::vector<RECT> rects;
  RECT badgeRect{}, previous{};
  for (std::size_t i = 0; i < infos.size(); ++i) {
    RECT rect = infos[i].ImageRect;
    const LONG width = rect.right - rect.left;
    if (i > 0) {
      const LONG left = previous.left + ((previous.right - previous.left) - width) / 2;
      Offset(rect, left - rect.left, 0);
    } else {
      badgeRect = RECT{rect.left - badge.cx / 2, rect.top - badge.cy / 2, rect.left - badge.cx / 2 + badge.cx,
                       rect.top - badge.cy / 2 + badge.cy};
      composed.TopLeft = POINT{rect.left, rect.top};
    }
    previous = rect;
    rects.push_back(RECT{rect.left - kShadowMargin, rect.top - kShadowMargin, rect.right + kShadowMargin,
                         rect.bottom + kShadowMargin});
  }
  RECT bounds = badgeRect;
  for (const RECT& rect : rects) bounds = Union(bounds, rect);
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return composed;
  for (RECT& rect : rects) Offset(rect, -bounds.left, -bounds.top);
  Offset(badgeRect, -bounds.left, -bounds.top);
  composed.TopLeft = POINT{LONG(std::lround((composed.TopLeft.x - bounds.left) * r)),
                           LONG(std::lround((composed.TopLeft.y - bounds.top) * r))};
  RECT thumbnails{};
  for (RECT& rect : rects) thumbnails = Union(thumbnails, rect = Scaled(rect, r));
  composed.Center = POINT{(thumbnails.left + thumbnails.right) / 2, (thumbnails.top + thumbnails.bottom) / 2};
  bounds = Union(thumbnails, badgeRect);
  if (bounds.right <= 0 || bounds.bottom <= 0) return composed;
  auto bitmap = std::make_unique<TBitmap>(int(bounds.right), int(bounds.bottom), Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics canvas(bitmap.get());
  canvas.Clear(Gdiplus::Color(0, 255, 255, 255));
  for (std::size_t i = infos.size(); i-- > 0;) {
    const RECT& widened = rects[i];
    const RECT inner{widened.left + kShadowMargin, widened.top + kShadowMargin, widened.right - kShadowMargin,
                     widened.bottom - kShadowMargin};
    if (GetFileAttributesW(infos[i].ImagePath.c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (std::unique_ptr<TBitmap> picture = LoadScaledBitmap(infos[i].ImagePath, inner.right - inner.left, inner.bottom - inner.top)) {
        canvas.DrawImage(picture.get(), AsRect(inner));
        if (i == 0) offset = POINT{offset.x + inner.left, offset.y + inner.top};
      }
    }
    if (TBitmap* shadow = !shadows ? nullptr : i == 0 ? shadows->CabinetTabLargeShadow() : shadows->CabinetTabLargeBackShadow())
      canvas.DrawImage(shadow, AsRect(widened));
  }
  composed.Bitmap = std::move(bitmap);
  return composed;
}

TCabinetDnDForm::TCabinetDnDForm(IServiceCoreWrap* serviceCore, TTabbarImageRes* tabbarImageRes)
    : ServiceCore_(serviceCore), TabbarImageRes_(tabbarImageRes) {
  const std::u16string temp = ServiceCore_ ? ServiceCore_->GetDirectory(u"user.temp", true) : std::u16string();
  ImageRes_ = std::make_unique<TCabinetImageRes>(temp + u"chrome/cabinet/img/");
  ClientWindowHandle_ = ServiceCore_ ? ServiceCore_->GetMainWindowHandle() : nullptr;
  DragImageRatioAnimation_.Duration = 0.15;
  DragImageRatioAnimation_.StartFromCurrent = true;
  DragImageRatioAnimation_.GetValue = [this] { return DragImageRatio_; };
  DragImageRatioAnimation_.SetValue = [this](double value) { SetDragImageRatio(value); };
  CloseImageOpacityAnimation_.Duration = 0.15;
  CloseImageOpacityAnimation_.StartFromCurrent = true;
  CloseImageOpacityAnimation_.GetValue = [this] { return CloseImageOpacity_; };
  CloseImageOpacityAnimation_.SetValue = [this](double value) {
    CloseImageOpacity_ = value;
    Invalidate();
  };
  HideAnimation_.Duration = 0.2;
  HideAnimation_.GetValue = [this] { return HideAnimationRatio_; };
  HideAnimation_.SetValue = [this](double value) { SetHideAnimationRatio(value); };
  HideAnimation_.OnFinish = [this] { HideAnimationFinish(); };
}

TCabinetDnDForm::~TCabinetDnDForm() {
  for (TFloatAnimation* animation : {&DragImageRatioAnimation_, &CloseImageOpacityAnimation_, &HideAnimation_})
    animation->StopAtCurrent();
  if (Handle()) KillTimer(Handle(), kCheckHideTimer);
}

bool TCabinetDnDForm::UpdateDragImage(TCabinetDragSourceType source, TCabinetDragSourceType dest,
                                      TCabinetDragImageInfoList infos, POINT offset) {
  DragImageBitmap_.reset();
  TBitmap* badge = TabbarImageRes_ ? TabbarImageRes_->Image(u"CabinetTabDragBadgeClose") : nullptr;
  const SIZE badgeSize{badge ? LONG(badge->GetWidth()) : 0, badge ? LONG(badge->GetHeight()) : 0};
  TComposedDragImage composed = BuildDragImage(infos, offset, badgeSize, ImageRes_.get());
  if (!composed.Bitmap || composed.Bitmap->GetWidth() == 0 || composed.Bitmap->GetHeight() == 0) return false;
  DragImageBitmap_ = std::move(composed.Bitmap);
  const double width = DragImageBitmap_->GetWidth(), height = DragImageBitmap_->GetHeight();
  OffsetRatioX_ = std::clamp(offset.x / width, 0.0, 1.0);
  OffsetRatioY_ = std::clamp(offset.y / height, 0.0, 1.0);
  CenterPointRatioX_ = std::clamp(composed.Center.x / width, 0.0, 1.0);
  CenterPointRatioY_ = std::clamp(composed.Center.y / height, 0.0, 1.0);
  TopImageLeftRatio_ = composed.TopLeft.x / width;
  TopImageTopRatio_ = composed.TopLeft.y / height;
  if (CreateHandle(kFormClass, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST))
    SetLayeredWindowAttributes(Handle(), kFormColourKey, BYTE(std::lround(kImageOpacity * 255)), LWA_ALPHA | LWA_COLORKEY);
  SetBounds(Left(), Top(), int(width), int(height));
  SetDragImageRatio(DragImageRatioFor(source, dest, false));
  Invalidate();
  return true;
}

void TCabinetDnDForm::SetDragImageRatio(double ratio) {
  DragImageRatio_ = ratio;
  if (!DragImageBitmap_) return;
  const double width = DragImageBitmap_->GetWidth(), height = DragImageBitmap_->GetHeight();
  ImageX_ = width * OffsetRatioX_ - ratio * width * OffsetRatioX_;
  ImageY_ = height * OffsetRatioY_ - ratio * height * OffsetRatioY_;
  ImageWidth_ = std::round(ratio * width);
  ImageHeight_ = std::round(ratio * height);
  TBitmap* badge = TabbarImageRes_ ? TabbarImageRes_->Image(u"CabinetTabDragBadgeClose") : nullptr;
  const double badgeWidth = badge ? badge->GetWidth() : 0, badgeHeight = badge ? badge->GetHeight() : 0;
  BadgeX_ = ImageWidth_ * TopImageLeftRatio_ + ImageX_ - badgeWidth / 2;
  BadgeY_ = ImageHeight_ * TopImageTopRatio_ + ImageY_ - badgeHeight / 2;
  Invalidate();
}

RECT TCabinetDnDForm::ImageBounds() const {
  return RECT{LONG(std::lround(ImageX_)), LONG(std::lround(ImageY_)), LONG(std::lround(ImageX_ + ImageWidth_)),
              LONG(std::lround(ImageY_ + ImageHeight_))};
}

void TCabinetDnDForm::MoveToMousePoint(POINT point) {
  const int left = point.x - int(std::lround(ImageWidth_ * OffsetRatioX_) + std::lround(ImageX_));
  const int top = point.y - int(std::lround(ImageHeight_ * OffsetRatioY_) + std::lround(ImageY_));
  SetBounds(left, top, Width(), Height());
}

void TCabinetDnDForm::ShowForm(TCabinetDragSourceType source, TCabinetDragSourceType dest, TCabinetDragImageInfoList infos,
                               POINT offset, POINT mousePoint) {
  HideAnimation_.StopAtCurrent();
  NormalizeImageInfos(infos, offset);
  SaveOffset_ = offset;
  SaveTopImagePoint_ = infos.empty() ? POINT{} : POINT{infos.front().ImageRect.left, infos.front().ImageRect.top};
  Hiding_ = false;
  HideStart_ = MouseUpTime_ = 0;
  if (!UpdateDragImage(source, dest, std::move(infos), offset)) return;
  SetTimer(Handle(), kCheckHideTimer, 100, nullptr);
  MoveToMousePoint(mousePoint);
  Invalidate();
  if (!Visible()) ShowNoActivate();
}

void TCabinetDnDForm::AnimateRatioTo(double ratio, double duration) {
  DragImageRatioAnimation_.Duration = duration;
  DragImageRatioAnimation_.StopValue = ratio;
  DragImageRatioAnimation_.Start();
}

void TCabinetDnDForm::Move(TCabinetDragSourceType source, TCabinetDragSourceType dest, POINT mousePoint) {
  const double ratio = DragImageRatioFor(source, dest, false);
  if (ratio != DragImageRatio_ && !DragImageRatioAnimation_.Running) AnimateRatioTo(ratio, 0.15);
  const double badge = dest == stArchives && source != stArchives ? 1 : 0;
  if (badge != CloseImageOpacity_ && !CloseImageOpacityAnimation_.Running) {
    CloseImageOpacityAnimation_.StopValue = badge;
    CloseImageOpacityAnimation_.Start();
  }
  MoveToMousePoint(mousePoint);
}

void TCabinetDnDForm::HideDragImage(TCabinetDragImageHideAnimationType type, POINT destination,
                                    const std::u16string& dragSourceId, TCabinetDragSourceType source,
                                    TCabinetDragSourceType dest, bool cancel) {
  if (!Visible()) return;
  DragSourceId_ = dragSourceId;
  Hiding_ = true;
  HideStart_ = GetTickCount();
  if (type == TCabinetDragImageHideAnimationType::atNormal) {
    Hide();
    return;
  }
  HideAnimation_.StopAtCurrent();
  CloseImageOpacityAnimation_.StopAtCurrent();
  CloseImageOpacity_ = 0;
  HideAnimationType_ = type;
  const double bitmapWidth = DragImageBitmap_ ? DragImageBitmap_->GetWidth() : 0;
  const double bitmapHeight = DragImageBitmap_ ? DragImageBitmap_->GetHeight() : 0;
  const double scale = DragImageRatioFor(source, dest, cancel);
  HideAnimationDestinationPoint_ = destination;
  if (type == TCabinetDragImageHideAnimationType::atMove) {
    // The top thumbnail's corner, not the grab point, ends on the destination.
    const double w = bitmapWidth * scale, h = bitmapHeight * scale;
    HideAnimationDestinationPoint_ = POINT{LONG(std::lround(w * OffsetRatioX_ + destination.x - w * TopImageLeftRatio_)),
                                           LONG(std::lround(h * OffsetRatioY_ + destination.y - h * TopImageTopRatio_))};
  }
  HideAnimationStartPoint_ = POINT{LONG(std::lround(Left() + bitmapWidth * OffsetRatioX_)),
                                   LONG(std::lround(Top() + bitmapHeight * OffsetRatioY_))};
  HideAnimationRatio_ = 0;
  HideAnimation_.StartValue = 0;
  HideAnimation_.StopValue = 1;
  if (type == TCabinetDragImageHideAnimationType::atMove) {
    HideAnimation_.Duration = 0.25;
    HideAnimation_.AnimationType = TAnimationType::Out;
    HideAnimation_.Interpolation = TInterpolationType::Cubic;
    AnimateRatioTo(scale, 0.25);
  } else {
    ShrinkStartDragImageRatio_ = DragImageRatio_;
    HideAnimation_.Duration = 0.2;
    HideAnimation_.AnimationType = TAnimationType::In;
    HideAnimation_.Interpolation = TInterpolationType::Linear;
  }
  HideAnimation_.Start();
}

void TCabinetDnDForm::SetHideAnimationRatio(double ratio) {
  if (ratio == HideAnimationRatio_) return;
  HideAnimationRatio_ = ratio;
  const POINT& from = HideAnimationStartPoint_;
  const POINT& to = HideAnimationDestinationPoint_;
  if (HideAnimationType_ == TCabinetDragImageHideAnimationType::atShrink)
    SetDragImageRatio(ShrinkStartDragImageRatio_ * (1 - ratio));
  MoveToMousePoint(POINT{LONG(std::lround(from.x + (to.x - from.x) * ratio)), LONG(std::lround(from.y + (to.y - from.y) * ratio))});
}

void TCabinetDnDForm::HideAnimationFinish() {
  if (HideAnimationType_ == TCabinetDragImageHideAnimationType::atMove) {
    // The listener gets its own copy: putting the picture away, as it may first, clears the id.
    const std::u16string id = DragSourceId_;
    if (OnDragImageHide) OnDragImageHide(id);
    return;
  }
  HideImmediately();
}

void TCabinetDnDForm::HideImmediately() {
  if (Visible()) Hide();
  DragSourceId_.clear();
}

POINT TCabinetDnDForm::DragImageCenterPoint() const {
  const double width = DragImageBitmap_ ? DragImageBitmap_->GetWidth() : 0;
  const double height = DragImageBitmap_ ? DragImageBitmap_->GetHeight() : 0;
  return POINT{LONG(Left() + std::lround(width * CenterPointRatioX_)), LONG(Top() + std::lround(height * CenterPointRatioY_))};
}

// The drag's end can come without the page telling it (a drop outside the page): the picture
// goes at the latest a second after its hide began, or three seconds after the button came up.
void TCabinetDnDForm::CheckHide() {
  if (!Handle()) return;
  KillTimer(Handle(), kCheckHideTimer);
  const bool modal = ClientWindowHandle_ && IsWindow(ClientWindowHandle_) && !IsWindowEnabled(ClientWindowHandle_);
  if (!modal && Visible()) {
    const DWORD now = GetTickCount();
    if (Hiding_) {
      if (now - HideStart_ > 1000) {
        HideAnimation_.StopAtCurrent();
        HideImmediately();
      }
    } else if (GetAsyncKeyState(VK_LBUTTON) >= 0) {
      if (!MouseUpTime_) MouseUpTime_ = now ? now : 1;
      else if (now - MouseUpTime_ >= 3000 && !HideAnimation_.Running) {
        HideAnimationFinish();
        HideImmediately();
      }
    }
  }
  if (modal || Visible()) SetTimer(Handle(), kCheckHideTimer, 100, nullptr);
}

bool TCabinetDnDForm::WindowMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message == WM_NCHITTEST) {
    *result = HTTRANSPARENT;
    return true;
  }
  if (message == WM_TIMER && wParam == kCheckHideTimer) {
    CheckHide();
    return true;
  }
  return false;
}

void TCabinetDnDForm::Paint(HDC dc, const RECT& client) {
  PaintOnColourKey(dc, client, [&](Gdiplus::Graphics& canvas) {
    if (DragImageBitmap_) canvas.DrawImage(DragImageBitmap_.get(), AsRect(ImageBounds()));
    TBitmap* badge = TabbarImageRes_ ? TabbarImageRes_->Image(u"CabinetTabDragBadgeClose") : nullptr;
    if (badge && CloseImageOpacity_ >= 0.5)
      canvas.DrawImage(badge, Gdiplus::Rect(int(std::lround(BadgeX_)), int(std::lround(BadgeY_)), int(badge->GetWidth()),
                                            int(badge->GetHeight())));
  });
}

std::u16string DragInfoText(IJSONObject* info, const char16_t* name) {
  ComPtr<IJSONValue> value;
  return info->TryGetValue(name, value) && value && value->IsString() ? value->AsString() : std::u16string();
}

// The page's numbers, kept within what a screen holds: they are scaled and added to.
LONG DragInfoInt(IJSONObject* info, const char16_t* name) {
  constexpr LONGLONG kMost = 1 << 16;
  ComPtr<IJSONValue> value;
  return info->TryGetValue(name, value) && value && value->IsNumber() ? LONG(std::clamp(value->AsInt64(), -kMost, kMost)) : 0;
}

TCabinetDragImageInfoList CollectDragImages(IJSONObject* info, const POINT* at) {
  if (!info) return {};
  TCabinetDragImageInfoList infos;
  ComPtr<IJSONValue> images;
  ComPtr<IJSONArray> list = info->TryGetValue(u"image", images) && images ? images->QueryArray() : ComPtr<IJSONArray>();
  for (int i = 0; list && i < list->Count(); ++i) {
    ComPtr<IJSONValue> item = list->GetItem(i);
    ComPtr<IJSONObject> image = item ? item->QueryObject() : ComPtr<IJSONObject>();
    if (!image) continue;
    const std::u16string src = DragInfoText(image.Get(), u"src");
    WCHAR path[MAX_PATH * 4] = {};
    DWORD size = DWORD(std::size(path));
    if (src.empty() || FAILED(PathCreateFromUrlW(src.c_str(), path, &size, 0)) ||
        GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
      continue;
    TCabinetDragImageInfo entry;
    entry.ImagePath = path;
    const LONG width = DragInfoInt(image.Get(), u"width"), height = DragInfoInt(image.Get(), u"height");
    POINT corner{DragInfoInt(image.Get(), u"left"), DragInfoInt(image.Get(), u"top")};
    if (at) corner = POINT{at->x, at->y - 7 * LONG(infos.size())};
    entry.ImageRect = RECT{corner.x, corner.y, corner.x + width, corner.y + height};
    infos.push_back(std::move(entry));
  }
  return infos;
}
