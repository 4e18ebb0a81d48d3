// YCustomDialog and YCustomDialogEx: a small modal message dialog built at run time from the
// library's dialog template: a caption, free-placed texts and links, an optional standard icon
// and up to three skinned buttons; YCustomDialogEx adds images, a fixed width and right-aligned
// buttons. The dialog lays its controls out when it starts. DoModal answers 0, 1 or 2 for the
// first, second or third button, -1 when the dialog is cancelled.
//
// Build the object, add texts, links, images and buttons, call DoModal, destroy the object.
// UI thread only. Owns its records, the underline fonts of its links, its icon, its hand cursor
// and a reference to each image; the dialog font and the callers' fonts stay theirs.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YButton.h"
#include "ombrixlib/YString.h"

class YIImage;

// A point given by value; the same layout as POINT.
struct YPoint : POINT {
  YPoint() : POINT{0, 0} {}
  YPoint(LONG px, LONG py) : POINT{px, py} {}
};

struct YCustomDialogWork;

// One button: its place (right holds the width until the layout), the command value given with
// it, its caption and its image in the skin's button images.
struct YCustomDialogButtonInfo {
  RECT rect;
  unsigned command;
  YString caption;
  unsigned imageIndex;
};

// One text or link: its place (left and top given, right and bottom measured at start), and for
// a link its address, its own underlined font and the rectangles of its lines.
struct YCustomDialogTextInfo {
  YCustomDialogTextInfo();
  ~YCustomDialogTextInfo();
  YCustomDialogTextInfo(const YCustomDialogTextInfo&) = delete;
  YCustomDialogTextInfo& operator=(const YCustomDialogTextInfo&) = delete;

  RECT rect;
  YString text;
  bool useOwnColor;
  COLORREF color;
  HFONT font;           // the caller's
  HFONT underlineFont;  // owned
  bool link;
  YString address;
  std::vector<RECT> lineRects;
};

class YYX_API YCustomDialog {
 public:
  YCustomDialog(HWND owner, const WCHAR* caption, unsigned height);
  ~YCustomDialog();
  YCustomDialog(const YCustomDialog&) = delete;
  YCustomDialog& operator=(const YCustomDialog&) = delete;

  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  virtual void OnInitDialog();
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  virtual void OnPaint(HDC dc);
  virtual void OnDestroy();
  virtual bool OnCommand(UINT command, LPARAM lParam);
  virtual void OnMouseMove(int flags, int x, int y);
  virtual void OnLButtonDown(int flags, int x, int y);
  virtual void AddButtonInfo(unsigned width, const WCHAR* caption, unsigned imageIndex);
  virtual void SetButtonFocus(unsigned index);
  virtual void SetIcon(unsigned iconFlag);
  virtual void AddText(const YPoint& position, const WCHAR* text);
  virtual void AddTextEx(const YPoint& position, const WCHAR* text, bool useOwnColor, COLORREF color, HFONT font);
  virtual void AddLink(const YPoint& position, const WCHAR* text, const WCHAR* address, bool useOwnColor,
                       COLORREF color, HFONT font);

  int DoModal();
  HWND GetDlgItem(int id);

 protected:
  friend struct YCustomDialogWork;

  YString m_strCaption;
  RECT m_rcDialog;
  YString m_strReserved1;
  YString m_strReserved2;
  std::vector<std::unique_ptr<YCustomDialogButtonInfo>> m_buttonInfos;
  std::vector<std::unique_ptr<YCustomDialogTextInfo>> m_textInfos;
  HWND m_hOwner;
  YButtonEx m_buttons[3];
  unsigned m_nFocusIndex;
  HFONT m_hFont;
  HICON m_hIcon;
  unsigned m_nHeight;
  HWND m_hDlg;
  HCURSOR m_hHandCursor;
  HCURSOR m_hSavedCursor;
};

class YYX_API YCustomDialogEx {
 public:
  // An image and where it stands; the record holds a reference to the image.
  struct ImageInfo {
    YIImage* image;
    int x;
    int y;
  };

  YCustomDialogEx(HWND owner, const WCHAR* caption, unsigned height);
  YCustomDialogEx(const YCustomDialogEx&) = delete;
  YCustomDialogEx& operator=(const YCustomDialogEx&) = delete;

  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static void ReleaseImage(ImageInfo& info);

  virtual void OnInitDialog();
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  virtual void OnPaint(HDC dc);
  virtual void OnDestroy();
  virtual bool OnCommand(UINT command, LPARAM lParam);
  virtual void OnMouseMove(int flags, int x, int y);
  virtual void OnLButtonDown(int flags, int x, int y);
  virtual ~YCustomDialogEx();
  virtual void AddButtonInfo(unsigned width, const WCHAR* caption, unsigned imageIndex);
  virtual void SetButtonFocus(unsigned index);
  virtual void SetIcon(unsigned iconFlag);
  virtual void AddText(const YPoint& position, const WCHAR* text);
  virtual void AddTextEx(const YPoint& position, const WCHAR* text, bool useOwnColor, COLORREF color, HFONT font);
  virtual void AddLink(const YPoint& position, const WCHAR* text, const WCHAR* address, bool useOwnColor,
                       COLORREF color, HFONT font);
  // The dialog's width in pixels; 0 keeps it computed from the texts.
  virtual void SetWidth(unsigned width);
  virtual void SetButtonsRightAlign();
  virtual void AddImageInfo(const YPoint& position, YIImage* image);

  int DoModal();
  HWND GetDlgItem(int id);

 protected:
  friend struct YCustomDialogWork;

  YString m_strCaption;
  RECT m_rcDialog;
  YString m_strReserved1;
  YString m_strReserved2;
  std::vector<std::unique_ptr<YCustomDialogButtonInfo>> m_buttonInfos;
  std::vector<std::unique_ptr<YCustomDialogTextInfo>> m_textInfos;
  HWND m_hOwner;
  YButtonEx m_buttons[3];
  unsigned m_nFocusIndex;
  HFONT m_hFont;
  HICON m_hIcon;
  unsigned m_nHeight;
  unsigned m_nWidth;
  bool m_bRightAlign;
  std::list<ImageInfo> m_images;
  HWND m_hDlg;
  HCURSOR m_hHandCursor;
  HCURSOR m_hSavedCursor;
};
