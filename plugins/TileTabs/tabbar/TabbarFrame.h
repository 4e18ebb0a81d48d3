// TTabbarFrame, the thumbnail tab strip inside the bar's form: one tab image per tab of the
// current tab group, grouped by section, kept in step with the tab model through core events,
// placed by the layout engine and drawn into the form; a click selects its tab. Between its
// buttons at both ends (64 pixels each) lies the strip. UI thread; the frame owns its tab
// images, the form owns the frame.
#pragma once

#include <memory>
#include <vector>

#include "framework/AnimationDriver.h"
#include "framework/DelayTask.h"
#include "framework/ServiceCoreWrap.h"
#include "images/TabImage.h"
#include "images/ThumbnailCache.h"
#include "layout/TabGroupViewLayout.h"
#include "platform/user.h"

class TTabbarFrame {
 public:
  TTabbarFrame(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND window, TTabImageCacheMgr* cache);
  ~TTabbarFrame();
  TTabbarFrame(const TTabbarFrame&) = delete;
  TTabbarFrame& operator=(const TTabbarFrame&) = delete;

  void UpdateTabbar(bool addTab, bool animated) { InternalUpdateTabbar(addTab, animated); }
  void layoutSubviews(bool animated, double duration = 0.3);
  void Paint(HDC dc, const RECT& client);
  // A press on the strip (client coordinates of the form): the tab under it becomes active.
  void OnMouseDown(POINT point);
  TTabImage* FindTabImageAt(POINT point) const;
  // Asks the tab's page for a thumbnail soon, retried every 200 ms up to 10 times.
  void AddUpdateImageTask(TTabImage* image);
  // True when the image got a new picture: the blank one for "about:blank", else the page's.
  bool UpdateTabImageFromSnapshot(TTabImage* image);
  void SetActiveTabImage(TTabImage* image, bool fromPointer);

  TTabImageSectionList& TabList() { return TabList_; }
  TTabImage* ActiveTab() const { return ActiveTab_; }
  TTabGroupViewLayout& Layout() { return layout_; }
  // The strip's left edge in the form: after the left buttons, less the scroll box's margin.
  static int StripLeft();

 private:
  void InternalUpdateTabbar(bool addTab, bool animated);
  TTabImage* AddTabImage(TTabImageSection* section, YzITab* tab);
  void OnGroupChanged(YzIEvent* event);
  void Listen();
  void Invalidate() const;
  // Redraws the form on every tick of the driver while a tab slides.
  struct Repaint : TAnimation {
    explicit Repaint(TTabbarFrame* frame) : frame_(frame) {}
    void ProcessTick(double, double) override;
    TTabbarFrame* frame_;
  };

  TTabbarImageRes* ImageRes_;
  ComPtr<IServiceCoreWrap> ServiceCore_;
  HWND window_;
  TTabImageCacheMgr* TabImageCacheMgr_;
  TTabImageSectionList TabList_;
  std::vector<std::unique_ptr<TTabImage>> images_;
  TTabImage* ActiveTab_ = nullptr;
  TTabGroupViewLayout layout_;
  bool ClientInitialized_ = false;
  bool Finishing_ = false;
  std::vector<std::pair<const char16_t*, ComPtr<YzIEventListener>>> listeners_;
  Repaint repaint_{this};
  std::unique_ptr<TDelayTaskList> DelayTask_;
};
