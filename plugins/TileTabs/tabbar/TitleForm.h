// TTitleForm, the pop-up title of a tab: the tab's favicon and title on a strip in its group's
// colour, centred under the tab, fading in and out, kept behind the address field's pop-up.
// Shown without taking the focus. UI thread; the tab bar frame owns it.
#pragma once

#include <string>

#include "tabbar/BaseForm.h"
#include "framework/FloatAnimation.h"
#include "images/TabbarImageRes.h"

class TTitleForm final : public TBaseFormXE7 {
 public:
  TTitleForm(IServiceCoreWrap* serviceCore, TTabbarImageRes* imageRes, HWND parentHandle);
  ~TTitleForm() override;

  // Places and shows the title; `immediate` shows it at full opacity at once, else it fades in
  // from where its opacity stands. A group index beyond 0 to 5 keeps the colours shown.
  void ShowTitle(TBitmap* favicon, const std::u16string& title, int groupIndex, double centerX, double y,
                 bool immediate, const std::u16string& tabId);
  void UpdateFavicon(TBitmap* favicon);
  void UpdatePosition(double centerX, double y);
  // Fades out over `duration` seconds and hides; nothing while a fade runs.
  void HideAnimation(double duration);
  void HideImmediately();

  const std::u16string& CurrentTabId() const { return CurrentTabId_; }
  int GroupIndex() const { return GroupIndex_; }
  bool TitleShowing() const { return Visible(); }
  // Hidden, or fading out.
  bool Hiding() const;
  double Opacity() const { return opacity_; }
  bool FadeRunning() const { return RootlayoutOpacityAnimation_.Running; }
  const TTextLabel& TitleLabel() const { return lbTitle_; }
  const TControlBounds& FaviconBounds() const { return imgFavicon_; }

 private:
  void Paint(HDC dc, const RECT& client) override;
  void SetGroupImages(int groupIndex);
  void InitTitleFont();
  void FitTitleLabel();
  void KeepBehindPortalField();
  void SetOpacity(double opacity);

  ComPtr<IServiceCoreWrap> ServiceCore_;
  TTabbarImageRes* ImageRes_;
  HWND ParentHandle_;
  HWND PortalFieldWindow_ = nullptr;
  bool PortalFieldSearched_ = false;
  int GroupIndex_ = -1;
  bool FontInit_ = false;
  std::u16string CurrentTabId_;
  TControlBounds imgLeft_, imgRight_, imgFavicon_;
  std::u16string leftImage_, centerImage_, rightImage_;
  TBitmap* favicon_ = nullptr;  // the cache's, which outlives the title's showing
  TTextLabel lbTitle_, lbTitleShadow_;
  double opacity_ = 0;
  TFloatAnimation RootlayoutOpacityAnimation_;
};
