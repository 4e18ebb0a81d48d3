// TTabbarFrame, the thumbnail tab strip inside the bar's form: one tab image per tab of the
// current tab group, grouped by section, kept in step with the tab model through core events,
// placed by the layout engine and drawn into the form. The pointer activates, closes, hovers
// and drags tabs (a drag reorders them in the frame and is committed to the model on release);
// the wheel and touch scroll the strip through its scroll box. Between its buttons at both ends
// (64 pixels each) lies the strip; pointer positions are the strip's own (the form's, less
// StripLeft()). UI thread; the frame owns its tab images, the form owns the frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cabinet/CabinetDnDForm.h"

class ICabinetIconBar;
#include "framework/AnimationDriver.h"
#include "framework/DelayTask.h"
#include "framework/ServiceCoreWrap.h"
#include "images/TabImage.h"
#include "images/ThumbnailCache.h"
#include "framework/TimerService.h"
#include "layout/TabGroupViewLayout.h"
#include "platform/user.h"
#include "tabbar/TabScrollBox.h"

class TFaviconCacheFMX;
class TFlickWipeFeedbackWindow;
class THoldAndGoFeedbackForm;
class TTabbarParentForm;
class TTitleForm;

class TTabbarFrame {
 public:
  static constexpr int kButtonsWidth = 64;    // the bar's buttons at each end
  static constexpr int kScrollBoxMargin = 8;  // the scroll box reaches this far over them
  static constexpr int kExtraContentWidth = 200;  // the scroll box's content beyond the strip on each side

  TTabbarFrame(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND window, TTabImageCacheMgr* cache);
  ~TTabbarFrame();
  TTabbarFrame(const TTabbarFrame&) = delete;
  TTabbarFrame& operator=(const TTabbarFrame&) = delete;

  void UpdateTabbar(bool addTab, bool animated) { InternalUpdateTabbar(addTab, animated); }
  void layoutSubviews(bool animated, double duration = 0.3);
  void Paint(HDC dc, const RECT& client);
  // The scroll box's pointer (TabbarFramePointer.cpp). Buttons are 1 left, 2 right, 3 middle.
  void TabScrollBoxMouseDown(int button, const TPointD& point);
  void TabScrollBoxMouseMove(const TPointD& point);
  void TabScrollBoxMouseUp(int button, const TPointD& point);
  // The close button's click, after the left button's release.
  void TabScrollBoxClick();
  void TabScrollBoxMouseEnter(const TPointD& point);
  void TabScrollBoxMouseLeave();
  // Around each release: the right button's action waits for the second.
  void TabScrollBoxBeforeMouseUp();
  void TabScrollBoxAfterMouseUp(int button, const TPointD& point);
  // Touch on the strip, in screen coordinates.
  void TouchEventDown(double x, double y);
  void TouchEventMove(double x, double y);
  void TouchEventUp(double x, double y);
  // The bar's buttons at the form's point: the group button (left) and the new-tab button
  // (after the strip). True when the message was theirs.
  enum { kNoButton, kGroupButton, kAddTabButton };
  int ButtonAt(POINT formPoint) const;
  RECT ButtonRect(int button) const;
  bool ButtonMouse(UINT message, POINT formPoint);
  // The button drawn in its hovered face, kNoButton for none.
  int HoveredButton() const { return HoveredButton_; }
  // Whether a hit at the form's point goes to the window below: always on the bar's empty
  // parts, and within the top 5 pixels while the main window is not maximised.
  bool IsHitTestTranparent(POINT formPoint) const;
  // The tab image under the strip's point, the top-most first, and whether the point is on a
  // tab's close button: both as the last paint drew the tabs (as the layout places them before
  // the first paint), since the pointer aims at what the screen shows while the tabs slide.
  TTabImage* FindTabImageAt(const TPointD& point) const;
  bool PtInCloseButton(const TTabImage& image, const TPointD& point) const;
  // Asks the tab's page for a thumbnail soon, retried every 200 ms up to 10 times.
  void AddUpdateImageTask(TTabImage* image);
  // True when the image got a new picture: the blank one for "about:blank", else the page's.
  bool UpdateTabImageFromSnapshot(TTabImage* image);
  void SetActiveTabImage(TTabImage* image, bool fromPointer);
  // The bar's looks while the main window is active or not; the first call sets them whatever
  // they were.
  void SetMainWindowActive(bool active);
  bool MainWindowIsActive() const { return MainWindowIsActive_; }
  // The frame over the active tab slides to a newly active one; hidden while a tab is dragged.
  double IndicatorX() const { return IndicatorX_; }
  bool IndicatorVisible() const { return IndicatorVisible_; }
  bool IndicatorAnimationRunning() const { return ActiveTabIndicatorFloatAnimation_.Running; }
  // The tab's title under it, at once or fading in (TabbarFrameTitle.cpp); nothing for a blank
  // page or while the address field's pop-up is open.
  void ShowTitle(TTabImage* image, bool immediate);
  // Fades the title out over `duration` seconds, or hides it at once for 0.
  void HideTitleForm(double duration);
  // The title follows its tab when the main window moves; 0x8002 (a widget update) leaves it.
  void UpdateChildFormsPosition(UINT message);
  TTitleForm* TitleForm() const { return TitleForm_.get(); }
  THoldAndGoFeedbackForm* HoldAndGoFeedbackForm() const { return HoldAndGoFeedbackForm_.get(); }
  TFlickWipeFeedbackWindow* FlickWipeWindow() const { return FlickWipeWindow_.get(); }
  TTabImage* FlickingTab() const { return FlickingTab_; }
  // The scroll box's bounds on the screen.
  TRectD TabScrollBoxScreenRect() const;
  // The cabinet the group button asks for comes some time later, or not at all: for 50 ticks of
  // 600 ms the form's group bar follows whether the cabinet shows.
  void StartCabinetCheckTimer();
  bool CabinetCheckRunning() const { return tmCheckCabinetMode_.Enabled(); }
  // Tabs dragged on the cabinet page (TabbarFrameCabinet.cpp): the page tells each step of the
  // drag in "Cabinet.DragAndDrop"; tabs dropped on another group's button of the group bar move
  // to that group.
  void HandleCabinetDragAndDrop(YzIEvent* event);
  // A drag of the cabinet page is under way.
  bool CabinetDragging() const { return CabinetDragging_; }
  // The cabinet icon bar of the module, which follows the strip's layout; null without one.
  ICabinetIconBar* CabinetIconBar();
  // The drag image of the cabinet page's drags, made at the first drag.
  TCabinetDnDForm* CabinetDnDForm() const { return CabinetDnDForm_.get(); }
  // The form that holds the frame, for its group bar; none in a frame on its own.
  TTabbarParentForm* ParentForm = nullptr;
  // Raised when the frame's width changed, and on a change of the main window's widgets.
  std::function<void()> OnTabbarWidthChanged;
  std::function<void()> OnWidgetUpdate;
  // Asks the caption line for the room of the strip's tabs side by side, or of the group bar's
  // buttons while it shows.
  void AskCaptionRoom();
  // The frame's width: as wide as its tabs need, up to the form.
  int TabbarWidth() const;

  TTabImageSectionList& TabList() { return TabList_; }
  TTabImage* ActiveTab() const { return ActiveTab_; }
  TTabImage* HoveredTab() const { return HoveredTab_; }
  TTabImage* DragTarget() const { return dragTarget_; }
  bool WaitUpdateTabbar() const { return WaitUpdateTabbar_; }
  TTabGroupViewLayout& Layout() { return layout_; }
  TTabScrollBox& ScrollBox() { return ScrollBox_; }
  // The strip's left edge in the form: after the left buttons, less the scroll box's margin.
  static int StripLeft();

 private:
  void InternalUpdateTabbar(bool addTab, bool animated);
  // The tab's left edge where a hit finds it (see FindTabImageAt); none where it is not shown.
  std::optional<double> HitLeft(const TTabImage& image) const;
  void InitTitleTimers();
  void FreeTitle();
  void HideTitleTimerTimer();
  bool PortalFieldPopupVisible() const;
  bool CursorOverStrip() const;
  POINT TitleAnchor(const TTabImage& image) const;
  void StartHoldAndGo(YzIEvent* event);
  // The flick feedback over the flicked tab, or hidden without one.
  void ShowFlickWipe(TTabImage* image);
  TTabImage* AddTabImage(TTabImageSection* section, YzITab* tab);
  void OnGroupChanged(YzIEvent* event);
  void Listen();
  void ListenForGroupBar();
  void RegisterNewTabMenu(bool add);
  void tmCheckCabinetModeTimer();
  // The group bar shows from the start when the user asked for the cabinet at start-up.
  // Before the client has started on the cabinet, the strip keeps the group bar's room.
  bool StartsOnCabinet() const;
  void AskStartingCaptionRoom();
  void GiveCaptionRoom(int wanted);
  void CabinetStartupCheck();
  // The buttons take the group's colour (its index, 0 to 5) and its private look.
  void UpdateGroupButtons(YzITabGroup* group);
  void ShowButtonMenu(const char16_t* menuId, int button);
  // Puts the hovered button back to its normal face when the pointer is no longer over it.
  void DropButtonHoverOffPointer();
  void DrawButtons(Gdiplus::Graphics& graphics) const;
  void DrawBackground(Gdiplus::Graphics& graphics, const RECT& client) const;
  void PlaceIndicator(const TTabViewLayoutAttributes* active, bool animated);
  // The badge and close button follow the tab's navigation lock and bookmark.
  void UpdateTabStatus(TTabImage* image);
  void Invalidate() const;
  void KeepRepainting();
  void DrawCloseButton(Gdiplus::Graphics& graphics, const TTabImage& image, int left, int top) const;
  // The action the user chose for the trigger ("Tab.DblClick", "Tab.RMouseDown",
  // "Tab.MMouseDown") on the tab under the strip's point (TabbarFrameMenus.cpp).
  void RunTabAction(TTabImage* image, const char16_t* trigger, const TPointD& point);
  // The tab menu at the strip's point, acting on that tab until it closes.
  void ShowTabMenu(TTabImage* image, const TPointD& point);
  void SetHoveredTab(TTabImage* image);
  void StartDragging();
  // The dragged tab follows the pointer; true when it changed places with another.
  bool MoveDraggedTab(bool right, const TPointD& point);
  bool MoveIntoSectionGap();
  void CommitDrag();
  // Which way a drag at the pointer's x scrolls the strip: -1 left, 1 right, 0 not at all.
  int AutoScrollDirection(double pointerX) const;
  void AutoScrollTimerTimer();
  void ScrollFollowsLayout();
  void ScrollPositionChanged(double oldX, double newX);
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
  TTabImage* HoveredTab_ = nullptr;
  TTabImage* ActivatingTab_ = nullptr;
  TTabImage* MouseDownTab_ = nullptr;
  TTabImage* ClickedTab_ = nullptr;
  TTabImage* ScrollBoxCloseButtonCaptureImage_ = nullptr;
  TTabImage* dragTarget_ = nullptr;
  TTabImage* TouchCapturedTab_ = nullptr;
  TTabImage* TouchWaitDblClickTab_ = nullptr;
  TTabImage* FlickingTab_ = nullptr;
  TPointD FlickMouseDownPoint_{-1, -1};  // on the screen
  DWORD LastTabClickedTime_ = 0, TouchWaitDblClickTime_ = 0, LastTouchMessage_ = 0, LastTouchEventDrop_ = 0;
  TPointD MouseDownPoint_{-1, -1}, MouseDirectionOrigin_{-1, -1}, DragOrigin_{-1, -1};
  TPointD LastMouseMove_{-1, -1};
  bool ExecutingMouseEvent_ = false;
  bool WaitUpdateTabbar_ = false;
  bool ScrollStopChange_ = false;
  bool TouchSeen_ = false;  // a touch message came at all
  bool ShowingTabMenu_ = false;
  bool DelayMouseLeaveFlag_ = false;  // the pointer left while the tab menu was open
  double LastScroll_ = 0;
  TTabGroupViewLayout layout_;
  TTabScrollBox ScrollBox_;
  // Timers on multimedia-timer services of their own: the toolkit registers no timer service
  // that a plain TTimer could take, so one would never fire.
  TMMTimer UpdateCloseBtnTimer_;
  TMMTimer ActiveCenterTimer_;
  TMMTimer AutoScrollTimer_;
  int AutoScrollTag_ = 0;  // 1 right, 0 left
  int GroupIndex_ = -1;
  int LastTabbarWidth_ = -1;
  int AskedCaptionRoom_ = -1;  // the width last asked of the caption line, at 96 DPI
  bool GroupPrivate_ = false;
  bool GroupImageInit_ = false;
  int HoveredButton_ = kNoButton;
  int PressedButton_ = kNoButton;
  bool ClientInitialized_ = false;
  bool MainWindowIsActive_ = false, MainWindowIsActiveSet_ = false;
  TFloatAnimation ActiveTabIndicatorFloatAnimation_;
  double IndicatorX_ = 0;
  bool IndicatorVisible_ = false;
  bool Finishing_ = false;
  bool Painted_ = false;  // a paint drew the tabs at least once
  std::vector<std::pair<const char16_t*, ComPtr<YzIEventListener>>> listeners_;
  Repaint repaint_{this};
  std::unique_ptr<TDelayTaskList> DelayTask_;
  std::unique_ptr<TDelayTaskList> DelayTaskFast_;
  std::unique_ptr<TFaviconCacheFMX> FaviconCache_;
  std::unique_ptr<TTitleForm> TitleForm_;
  std::unique_ptr<THoldAndGoFeedbackForm> HoldAndGoFeedbackForm_;
  std::unique_ptr<TFlickWipeFeedbackWindow> FlickWipeWindow_;
  std::unique_ptr<TCabinetDnDForm> CabinetDnDForm_;
  ComPtr<ICabinetIconBar> CabinetIconBar_;
  TMMTimer HideTitleTimer_;
  TMMTimer ShowActiveTabTitleTimer_;
  TMMTimer tmCheckCabinetMode_;
  int CabinetCheckTimerCounter_ = 0;
  bool CabinetDragging_ = false;
  // The cabinet page ends its drag once the strip has put the drag's picture away.
  void EndDragImageHide(const std::u16string& sourceId);
  DWORD LastShowTitle_ = 0;
};
