// The tab bar's top-level form: the native window that the plug-in re-parents into the core's
// main window, which places and sizes it as part of its layout. It fills itself with the bar's
// background, holds the tab strip frame and hands it the pointer; its two hooks on the UI thread
// bring the wheel to the strip wherever the focus is and the touch messages to the frame, and
// its empty parts let hits through to the main window. One form lives at a time. UI thread; the
// form owns its window.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "framework/ControlToolTip.h"
#include "images/ThumbnailCache.h"
#include "layout/DoubleTypes.h"
#include "tabbar/TabbarFrame.h"
#include "platform/user.h"

class IDropTarget;
class YzITabGroup;
class TTabbarImageRes;

class TTabbarParentForm {
 public:
  // Creates the window (a hidden popup, 53 pixels high) over the main window's screen, with the
  // thumbnail cache in `cacheDir` (ending with a delimiter).
  TTabbarParentForm(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND mainWindow, std::u16string cacheDir);
  ~TTabbarParentForm();
  TTabbarParentForm(const TTabbarParentForm&) = delete;
  TTabbarParentForm& operator=(const TTabbarParentForm&) = delete;

  HWND Handle() const { return window_; }
  // The tab strip frame's rectangle in screen coordinates.
  TRectD GetChildFrameRect() const;
  TTabImageCacheMgr& Thumbnails() { return thumbnails_; }
  TTabbarFrame* ChildFrame() const { return frame_.get(); }
  // Writes the thumbnails of the open tabs that the wrapper's tab model lists.
  void SaveThumbnailCache(IServiceCoreWrap* wrap);
  // This form's window or one inside it.
  bool IsSelfWindow(HWND window) const;
  // Whether a hit at the screen point goes to the window below.
  bool IsHitTestTranparent(int x, int y) const;
  // The first touch record of a WM_TOUCH message, to the frame.
  void HandleTouchMessage(WPARAM wParam, LPARAM lParam);
  // The buttons' tips while the window shows, where the buttons are now.
  void UpdateToolTip();
  TCustomControlToolTip* ToolTip() const { return ToolTip_.get(); }
  // The bar's bottom line: the light one when a bar follows below it (the bookmark bar or the
  // cabinet bar), else the normal one.
  void UpdateRebarBorder();
  TBitmap* RebarBorder() const { return rebarBorder_; }

  // The tab group bar (TabGroupbar.cpp): in the cabinet it covers the strip with one button
  // per tab group, the current one wider with its menu button and its name to rename in place,
  // and the exit-cabinet button at its left end. Positions are the form's own.
  static constexpr int kGroupSlots = 6;
  // The form's width at 96 DPI in which every group button has its full width: the designed
  // 683 of the buttons, the exit button's 36 and the bar's margins.
  static constexpr int kGroupbarRoom = 683 + 36 + 24;
  struct TGroupButton {
    int X = 0, Width = 0;      // within the group button layout
    bool NameVisible = false;  // too narrow a button shows no name
  };
  bool ShowingTabgroupBar() const { return GroupbarVisible_; }
  void ShowTabGroupbar();
  void HideTabGroupbar();
  void UpdateActiveGroup();
  // Renames the current group in place.
  void EditGroupTitle();
  // Ends the renaming: the typed name is the group's unless cancelled; the focus goes back.
  void HideEditAndUpdateTitle(bool cancel);
  void UpdateMainWindowActive(bool active);
  void InitGroupButtons();
  void UpdateGroupbarLayout();
  // Over another group's button, with neither that group nor the current one private.
  bool ScreenPointInGroupTab(POINT screen) const;
  int GetGroupIndexFromScreenPoint(POINT screen) const;
  // On the screen; empty for an index outside the slots.
  RECT GetGroupTabRect(int index) const;
  // Highlights the group a drag is over; none for the current group or a negative index.
  void UpdateTabGroupDragHover(int index);
  int DragHoverIndex() const { return DragHoverIndex_; }
  // The current group's index in the tab manager; -1 without one.
  int CurrentGroupIndex() const;
  const std::array<TGroupButton, kGroupSlots>& GroupButtons() const { return GroupButtons_; }
  // The group button layout's left edge and width in the form.
  int GroupButtonLayoutLeft() const { return GroupButtonLayoutLeft_; }
  int GroupButtonLayoutWidth() const { return GroupButtonLayoutWidth_; }
  HWND TitleEditor() const { return TitleInplaceEdit_; }
  bool GroupbarMenuCreated() const { return GroupbarMenuCreated_; }
  // The group bar's parts in the form: a group's button, its name, its menu button; the
  // exit-cabinet button.
  RECT GroupLayoutRect(int index) const;
  RECT GroupNameRect(int index) const;
  RECT GroupMenuButtonRect(int index) const;
  RECT ExitCabinetButtonRect() const;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT WheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT SentMessageHookProc(int code, WPARAM wParam, LPARAM lParam);
  void InstallHooks();
  // Lays out the strip and the group bar for the form's new size.
  void FormResize();
  void RemoveHooks();
  void Paint();
  // The pointer's messages to the frame; true when handled.
  bool HandlePointer(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildRebarBorders();
  // Links and files dropped anywhere on the form open in new tabs.
  void RegisterDropTarget();
  void RevokeDropTarget();
  tw::ComRef<IDropTarget> dropTarget_;
  // The group bar (TabGroupbar.cpp).
  void InitGroupbar();
  void SetupTabGroupbar();
  void CreateGroupbarMenu();
  void PaintGroupbar(HDC dc, const RECT& client);
  // A press or a release on the group bar at the form's point; true when it was the bar's.
  bool GroupbarMouse(UINT message, POINT formPoint);
  void GroupLayoutClick(int index);
  void StartTitleEdit();
  void ExitCabinetClick();
  void ShowGroupMenu(int index, bool atCursor);
  // The group of the index, when the tab manager has it.
  ComPtr<YzITabGroup> GroupAt(int index) const;
  int GroupCount() const;
  bool IsHitTestTranparentOnGroupbar(POINT formPoint) const;
  static LRESULT TitleEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data);
  bool GroupbarVisible_ = false;
  bool InitGroupbar_ = false;
  bool TabGroupbarSetupDone_ = false;
  bool GroupbarMenuCreated_ = false;
  bool MainWindowActive_ = true;
  bool Editing_ = false;
  int EditingGroup_ = -1;
  int DragHoverIndex_ = -1;
  int PressedGroupbarPart_ = -1;
  HWND LastFocus_ = nullptr;
  HWND TitleInplaceEdit_ = nullptr;
  HFONT TitleFont_ = nullptr;
  std::array<TGroupButton, kGroupSlots> GroupButtons_{};
  std::array<std::u16string, kGroupSlots> GroupTitles_{};
  int GroupButtonLayoutLeft_ = 0, GroupButtonLayoutWidth_ = 0;
  bool trackingLeave_ = false;
  ComPtr<IServiceCoreWrap> serviceCore_;
  std::unique_ptr<TCustomControlToolTip> ToolTip_;
  bool ShowingToolTip_ = false;
  std::unique_ptr<TBitmap> RebarBorderBitmap_, RebarBorderBitmapLight_;
  TBitmap* rebarBorder_ = nullptr;

  TTabbarImageRes* imageRes_;  // borrowed from the plug-in object
  TTabImageCacheMgr thumbnails_;
  std::unique_ptr<TTabbarFrame> frame_;
  HWND window_ = nullptr;
};

// The height of the bar, in pixels at any DPI.
inline constexpr int kTabbarHeight = 53;
