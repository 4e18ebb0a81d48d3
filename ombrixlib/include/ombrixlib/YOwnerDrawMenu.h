// YOwnerDrawMenu shows a Win32 popup menu whose items the library draws itself: icons from a
// callback, colours, metrics and pictures from the host's skin module, and a gradation look on
// themed systems. The menu and its items stay ordinary menus; each popup's items become
// owner-drawn when the popup opens (WM_INITMENUPOPUP), and their records are freed when the last
// popup closes. One menu is active at a time (s_pActiveMenu, set while
// TrackPopupMenu runs); the owner window's procedure hands every menu message to RelayEvent.
//
// YOwnerDrawItem is the record of one owner-drawn item; its address is the item's Win32 data.
//
// UI thread only. The menu object owns the records of the popups opened so far; it does not own
// the HMENU or the owner window. The order of the virtual operations is part of the interface.
#pragma once

#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "platform/user.h"

// Fills *icon for the item and answers true, or answers false for no icon. The menu keeps a
// copy and destroys the icon it was given.
using YOwnerDrawIconCallback = bool (*)(UINT commandId, HICON* icon, void* callbackData, HMENU popup, int position);

// Holds one item's icon; Destroy frees it (nothing else does).
class YYX_API YOwnerDrawIcon {
 public:
  YOwnerDrawIcon() : m_hIcon(nullptr) {}
  explicit YOwnerDrawIcon(HICON icon) : m_hIcon(icon) {}
  HICON GetHandle() const { return m_hIcon; }
  void Destroy();

  HICON m_hIcon;
};

class YYX_API YOwnerDrawItem : public YObject {
 public:
  enum { kValidStamp = 56 };

  YOwnerDrawItem();
  // From an item-data value: the address of another item, 0 for a default item.
  explicit YOwnerDrawItem(ULONG_PTR itemData);
  // Copies share the icon; the checked and disabled flags stay unset.
  YOwnerDrawItem(const YOwnerDrawItem& other);
  // Like the copy, but the icon is duplicated.
  YOwnerDrawItem& operator=(const YOwnerDrawItem& other);
  ~YOwnerDrawItem() override;

  UINT_PTR GetID() const { return m_nID; }
  const YString& GetText() const { return m_strText; }
  const YString& GetDescription() const { return m_strDescription; }
  SIZE GetImageSize() const { return SIZE{m_nImageWidth, m_nImageHeight}; }
  HICON GetIconHandle() const { return m_icon.GetHandle(); }
  HMENU GetMenuHandle() const { return m_hSubMenu; }
  bool IsSeparator() const { return m_bSeparator; }
  bool IsCheck() const { return m_bCheck; }
  bool IsDisble() const { return m_bDisable; }
  bool IsRadioCheck() const { return m_bRadioCheck; }
  bool IsDefault() const { return m_bDefault; }
  bool IsRightOrder() const { return m_bRightOrder; }
  bool IsRightJustify() const { return m_bRightJustify; }
  DWORD GetParam() const { return m_dwParam; }
  bool CheckValidate() const { return m_dwValidate2 == kValidStamp; }
  // Destroys the icon.
  void Destroy();

  DWORD m_dwValidate;
  UINT_PTR m_nID;  // the command; a submenu item's submenu handle; all bits set for a separator
  YString m_strText;
  YString m_strDescription;
  LONG m_nImageWidth;
  LONG m_nImageHeight;
  YOwnerDrawIcon m_icon;
  HMENU m_hSubMenu;
  bool m_bSeparator;
  bool m_bCheck;
  bool m_bDisable;
  bool m_bRadioCheck;
  bool m_bDefault;
  bool m_bRightOrder;
  bool m_bRightJustify;
  DWORD m_dwParam;  // running number of the item in its popup, counting non-separators from 1
  DWORD m_dwValidate2;

 private:
  void CopyFrom(const YOwnerDrawItem& other);
};

using YOwnerDrawItemList = std::vector<YOwnerDrawItem*>;

class YYX_API YOwnerDrawMenu : public YObject {
 public:
  // Property ids.
  enum {
    kPropShowIcons = 1,
    kPropCleanSeparators = 2,
    kPropRemoveDisabled = 3,
    kPropShowAccelerators = 4,
    kPropColorDisabledIcons = 5,
  };

  YOwnerDrawMenu(HWND owner, HMENU menu, YOwnerDrawIconCallback callback, void* callbackData);
  ~YOwnerDrawMenu() override;
  YOwnerDrawMenu(const YOwnerDrawMenu&) = delete;
  YOwnerDrawMenu& operator=(const YOwnerDrawMenu&) = delete;

  virtual bool IsColorMenu();
  // Shows the menu with the client's show-icons setting; the chosen command, 0 for none.
  virtual UINT ShowPopupMenu(UINT flags, POINT point);
  virtual bool OnInitMenuPopup(HMENU popup, UINT position, bool systemMenu);
  virtual bool OnUninitMenuPopup(HMENU popup, UINT flags);
  virtual bool OnMenuChar(UINT character, UINT flags, HMENU popup, LRESULT* result);
  virtual bool OnMenuRButtonUp(UINT position, UINT highWord, LPARAM lParam, LRESULT* result);
  virtual bool OnMenuDrag(UINT position, UINT highWord, LPARAM lParam, LRESULT* result);
  virtual bool OnMenuGetObject(MENUGETOBJECTINFO* info, LRESULT* result);
  virtual bool OnMenuCommand(WPARAM position, LPARAM popup, LRESULT* result);
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT* item);
  virtual bool OnDrawItem(DRAWITEMSTRUCT* item);
  virtual UINT ShowPopupMenuEx(UINT flags, POINT point, bool showIcons);
  virtual UINT GetProperty(UINT id, UINT defaultValue);
  virtual UINT SetProperty(UINT id, UINT value);
  virtual UINT RemoveProperty(UINT id);
  virtual UINT RemoveAllProperty();
  // method 0 get, 1 set, 2 remove, 3 remove all.
  virtual UINT PropertyImpl(int method, UINT id, UINT value);

  // Routes a menu message of the owner to the active menu; true when handled, with *result
  // the owner's answer.
  static bool RelayEvent(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static bool IsShowMenu();
  static void OnSkinChanged();

  // Item records of a menu object (null: the active menu; 0 and nothing done without one).
  static ULONG_PTR AddOwnerDrawText(YOwnerDrawMenu* menu, UINT_PTR commandId, const YString& text, HICON icon,
                                    UINT state, DWORD param);
  static ULONG_PTR AddOwnerDrawSubMenu(YOwnerDrawMenu* menu, HMENU subMenu, const YString& text, HICON icon,
                                       UINT state, DWORD param);
  static ULONG_PTR AddOwnerDrawSeparator(YOwnerDrawMenu* menu, UINT state, DWORD param);
  static void ClearMenuItemInfo(YOwnerDrawMenu* menu);
  static void ClearOwnerDrawItems(YOwnerDrawItemList& items);
  // Position all bits set: the last item.
  static bool SetMenuItemData(HMENU popup, ULONG_PTR value, UINT position, bool makeOwnerDrawn);
  static bool GetMenuItemData(HMENU popup, UINT position, ULONG_PTR* value);

  static int DrawTextImpl(HDC dc, const YString& text, RECT* rect, UINT format);
  static void DrawIconImpl(HDC dc, HBRUSH brush, HICON icon, POINT point, int width, int height, bool monochrome);
  static void DrawMenuItemVerticalBorder(HDC dc, int x, int top, int bottom);
  static void DrawMenuItemVerticalGradation(HDC dc, const RECT* rect, int corner, int x);

  static YOwnerDrawMenu* s_pActiveMenu;

  HWND m_hOwner;
  HMENU m_hMenu;
  YOwnerDrawItemList m_items;
  void* m_pCallbackData;
  YOwnerDrawIconCallback m_pfnIconCallback;
};
