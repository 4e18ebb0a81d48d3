// YTreeCtrl: the system tree view, one operation per tree-view message. Several exported
// operations are placeholders that answer a fixed value without touching the control; callers
// rely on exactly those values. YTreeCtrlEx2 paints the control through a memory bitmap.
// UI thread only.
#pragma once

#include "ombrixlib/YWnd.h"
#include "platform/commctrl.h"

class YYX_API YTreeCtrl : public YWnd {
 public:
  YTreeCtrl();
  // The copy works on the same control; the original keeps receiving its messages.
  YTreeCtrl(const YTreeCtrl& other);
  ~YTreeCtrl() override;

  using YWnd::Create;
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);

  // Navigation.
  HTREEITEM GetRootItem();
  HTREEITEM GetSelectedItem();
  HTREEITEM GetNextSiblingItem(HTREEITEM item);
  HTREEITEM GetPrevSiblingItem(HTREEITEM item);
  HTREEITEM GetParentItem(HTREEITEM item);
  HTREEITEM GetChildItem(HTREEITEM item);
  HTREEITEM GetNextItem(HTREEITEM item, UINT code);
  bool ItemHasChildren(HTREEITEM item);

  // Reading items.
  bool GetItem(TVITEMW* item);
  DWORD_PTR GetItemData(HTREEITEM item);
  bool GetItemImage(HTREEITEM item, int& image, int& selectedImage);
  UINT GetItemState(HTREEITEM item, UINT stateMask);
  YString GetItemText(HTREEITEM item);
  bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly);

  // Writing items.
  bool SetItem(TVITEMW* item);
  bool SetItemData(HTREEITEM item, DWORD_PTR data);
  bool SetItemImage(HTREEITEM item, int image, int selectedImage);
  bool SetItemState(HTREEITEM item, UINT state, UINT stateMask);
  bool SetItemText(HTREEITEM item, const WCHAR* text);

  // Insertion and removal.
  HTREEITEM InsertItem(TVINSERTSTRUCTW* insert);
  HTREEITEM InsertItem(UINT mask, const WCHAR* text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM param, HTREEITEM parent, HTREEITEM insertAfter);
  HTREEITEM InsertItem(const WCHAR* text, HTREEITEM parent, HTREEITEM insertAfter);
  HTREEITEM InsertItem(const WCHAR* text, int image, int selectedImage, HTREEITEM parent, HTREEITEM insertAfter);
  bool DeleteItem(HTREEITEM item);
  bool DeleteAllItems();

  // Expanding, selection, hit testing.
  bool Expand(HTREEITEM item, UINT action);
  bool Expand(HTREEITEM item);
  bool Toggle(HTREEITEM item);
  bool Collapse(HTREEITEM item);
  // The item and everything below it, depth first.
  bool ExpandAll(HTREEITEM item);
  bool SelectItem(HTREEITEM item);
  HTREEITEM HitTest(POINT point, UINT* flags);
  bool SetInsertMark(HTREEITEM item, bool after);
  HIMAGELIST SetImageList(HIMAGELIST list, int kind);

  // Placeholders: fixed answers, no message sent.
  HWND EditLabel(HTREEITEM item);
  HIMAGELIST CreateDragImage(HTREEITEM item);
  HIMAGELIST GetImageList(int kind);
  HTREEITEM GetNextVisibleItem(HTREEITEM item);
  HTREEITEM GetPrevVisibleItem(HTREEITEM item);
  HTREEITEM HitTest(TVHITTESTINFO* info);
  SHORT SetItemHeight(SHORT height);
  UINT SetScrollTime(UINT milliseconds);
  COLORREF SetBkColor(COLORREF color);
  COLORREF SetLineColor(COLORREF color);
  COLORREF SetTextColor(COLORREF color);
  HWND SetToolTips(HWND toolTip);
  HWND GetEditControl();
  HTREEITEM GetDropHilightItem();
  HTREEITEM GetFirstVisibleItem();
  SHORT GetItemHeight();
  UINT GetCount();
  UINT GetIndent();
  UINT GetScrollTime();
  UINT GetVisibleCount();
  COLORREF GetBkColor();
  COLORREF GetInsertMarkColor();
  COLORREF GetLineColor();
  COLORREF GetTextColor();
  HWND GetToolTips();
  bool EnsureVisible(HTREEITEM item);
  bool GetCheck(HTREEITEM item);
  bool SelectDropTarget(HTREEITEM item);
  bool SelectSetFirstVisible(HTREEITEM item);
  bool SortChildren(HTREEITEM item);
  bool SortChildrenCB(TVSORTCB* sort);
  bool Select(HTREEITEM item, UINT code);
  bool SetCheck(HTREEITEM item, bool check);
  bool SetItem(HTREEITEM item, UINT mask, const WCHAR* text, int image, int selectedImage, UINT state,
               UINT stateMask, LPARAM param);
  COLORREF SetInsertMarkColor(COLORREF color);
  void SetIndent(UINT indent);
};

class YYX_API YTreeCtrlEx2 : public YTreeCtrl {
 public:
  YTreeCtrlEx2();
  ~YTreeCtrlEx2() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void DisableDoubleBuffer(bool disable);

 protected:
  bool m_bDisableDoubleBuffer;
};
