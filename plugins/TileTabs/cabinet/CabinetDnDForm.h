// The drag image of the cabinet page's drags: a stack of the dragged pages' thumbnails with
// their shadows and a close badge, under the pointer while the page drags, growing or shrinking
// with the kind of place under it, and flying to where the drop put the dragged items. The
// window lets the mouse through and never takes the focus. TCabinetImageRes holds the shadows
// the cabinet page writes into the temporary folder. UI thread; the tab bar frame owns the form.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FloatAnimation.h"
#include "images/TabbarImageRes.h"
#include "tabbar/BaseForm.h"

class TCabinetImageRes : public TTarnwickBitmapResourceManager {
 public:
  using TTarnwickBitmapResourceManager::TTarnwickBitmapResourceManager;
  TBitmap* CabinetTabLargeBackShadow();
  TBitmap* CabinetTabLargeShadow();

 private:
  std::unique_ptr<TBitmap> FCabinetTabLargeBackShadow, FCabinetTabLargeShadow;
};

// The kinds of what is dragged and of where it goes, in the page's words.
enum TCabinetDragSourceType { stTopSites, stArchives, stOpenTabs, stTabGroups, stLeftGroupButton, stRightGroupButton, stUnknown };
TCabinetDragSourceType StrToDragSourceType(const std::u16string& text);

struct TCabinetDragImageInfo {
  std::u16string ImagePath;
  RECT ImageRect{};
};
using TCabinetDragImageInfoList = std::vector<TCabinetDragImageInfo>;

enum class TCabinetDragImageHideAnimationType { atNormal, atMove, atShrink };

class IJSONObject;
// A "drag-info" member as text (empty unless a string) and as a number (0 unless one, kept
// within +-65536).
std::u16string DragInfoText(IJSONObject* info, const char16_t* name);
LONG DragInfoInt(IJSONObject* info, const char16_t* name);
// The dragged pages' thumbnails a "drag-info" names in its "image" items by "file:" addresses,
// those whose file is there; with `at`, their rectangles start at that corner, each further one
// 7 pixels higher.
TCabinetDragImageInfoList CollectDragImages(IJSONObject* info, const POINT* at);

// The composed stack: the picture, and in its coordinates the thumbnails' centre and the top
// thumbnail's top-left corner; `offset` (the grab point in the top thumbnail) becomes the grab
// point in the picture. No picture for an empty list.
struct TComposedDragImage {
  std::unique_ptr<TBitmap> Bitmap;
  POINT Center{}, TopLeft{};
};
TComposedDragImage BuildDragImage(const TCabinetDragImageInfoList& infos, POINT& offset, SIZE badge,
                                  TCabinetImageRes* shadows);
// The thumbnails at s(208) x s(156), their places and the offset scaled alike, when the first
// is of another width.
void NormalizeImageInfos(TCabinetDragImageInfoList& infos, POINT& offset);
// The drag image's scale over a place of the kind (the source's when the destination is
// unknown or the drag was cancelled).
double DragImageRatioFor(TCabinetDragSourceType source, TCabinetDragSourceType dest, bool cancel);

class TCabinetDnDForm final : public TBaseFormXE7 {
 public:
  static constexpr UINT_PTR kCheckHideTimer = 1;

  TCabinetDnDForm(IServiceCoreWrap* serviceCore, TTabbarImageRes* tabbarImageRes);
  ~TCabinetDnDForm() override;

  void ShowForm(TCabinetDragSourceType source, TCabinetDragSourceType dest, TCabinetDragImageInfoList infos, POINT offset,
                POINT mousePoint);
  bool UpdateDragImage(TCabinetDragSourceType source, TCabinetDragSourceType dest, TCabinetDragImageInfoList infos,
                       POINT offset);
  void Move(TCabinetDragSourceType source, TCabinetDragSourceType dest, POINT mousePoint);
  void HideDragImage(TCabinetDragImageHideAnimationType type, POINT destination, const std::u16string& dragSourceId,
                     TCabinetDragSourceType source, TCabinetDragSourceType dest, bool cancel);
  void HideImmediately();
  POINT DragImageCenterPoint() const;

  double DragImageRatio() const { return DragImageRatio_; }
  void SetDragImageRatio(double ratio);
  double HideAnimationRatio() const { return HideAnimationRatio_; }
  void SetHideAnimationRatio(double ratio);
  double CloseImageOpacity() const { return CloseImageOpacity_; }
  POINT SaveTopImagePoint() const { return SaveTopImagePoint_; }
  POINT SaveOffset() const { return SaveOffset_; }
  const std::u16string& DragSourceId() const { return DragSourceId_; }
  bool Hiding() const { return Hiding_; }
  TBitmap* DragImageBitmap() const { return DragImageBitmap_.get(); }
  // Where the picture is drawn in the window.
  RECT ImageBounds() const;
  // Raised with the drag source id when a moving hide has ended.
  std::function<void(const std::u16string& dragSourceId)> OnDragImageHide;
  // The safety check's step, as its timer runs it.
  void CheckHide();

 private:
  void Paint(HDC dc, const RECT& client) override;
  bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void MoveToMousePoint(POINT point);
  void HideAnimationFinish();
  void AnimateRatioTo(double ratio, double duration);

  ComPtr<IServiceCoreWrap> ServiceCore_;
  std::unique_ptr<TCabinetImageRes> ImageRes_;
  TTabbarImageRes* TabbarImageRes_;
  std::unique_ptr<TBitmap> DragImageBitmap_;
  double OffsetRatioX_ = 0, OffsetRatioY_ = 0, CenterPointRatioX_ = 0, CenterPointRatioY_ = 0;
  double TopImageLeftRatio_ = 0, TopImageTopRatio_ = 0;
  POINT HideAnimationDestinationPoint_{}, HideAnimationStartPoint_{};
  double ShrinkStartDragImageRatio_ = 1;
  TCabinetDragImageHideAnimationType HideAnimationType_ = TCabinetDragImageHideAnimationType::atNormal;
  double HideAnimationRatio_ = 0;
  std::u16string DragSourceId_;
  bool Hiding_ = false;
  DWORD HideStart_ = 0, MouseUpTime_ = 0;
  POINT SaveTopImagePoint_{}, SaveOffset_{};
  double DragImageRatio_ = 1;
  double CloseImageOpacity_ = 0;
  double ImageX_ = 0, ImageY_ = 0, ImageWidth_ = 0, ImageHeight_ = 0;
  double BadgeX_ = 0, BadgeY_ = 0;
  HWND ClientWindowHandle_ = nullptr;
  TFloatAnimation DragImageRatioAnimation_, CloseImageOpacityAnimation_, HideAnimation_;
};
