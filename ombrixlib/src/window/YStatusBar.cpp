/*
 * Implements two status bars on the common control, both run by one template of static functions
 * that takes the bar as an argument. The bars' methods forward to it, and it calls back into the
 * bar for sizing, painting and clicks. With a skin, painting fills a memory DC with the background
 * and then the panes, and copies it to the window in one go. Pane 0 shows a picture and the
 * control's own text; panes from 2 on show the item manager's items. The Ex bar also accepts
 * images and owns its icon.
 */
#include "ombrixlib/YStatusBar.h"

#include <string>
#include <type_traits>

#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YDCT.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YStatusBarItemData.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"

namespace {

constexpr int kStatusTextColor = 13;
constexpr int kGripRoom = 18;  // kept free for the size grip right of the last pane
constexpr int kIconTextGap = 21;
constexpr int kIconArea = 20;  // the first pixels of pane 0 that count as its icon
constexpr int kNarrowPane = 7;
constexpr int kSlack = 50;  // the memory DC grows with this much room

ComPtr<YIStatusBarItemManager> ItemManager() { return HostModule<YIStatusBarItemManager>(); }

bool ThemeLibraryLoaded() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsLoaded();
}


void DrawIcon(HDC dc, HICON icon, int x, int y, int cx, int cy) {
  ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, cx, cy, DST_ICON);
}

// The assertion record names the library's own file, read only when the check fails.
void AssertDrawPane(bool condition, int line) {
  if (condition) return;
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(tw::ThisModule(), path, MAX_PATH);
  YReleaseAssert::ReleaseAssert(0, path, "YStatusBarEx::DrawPane", line);
}

void DrawText(HDC dc, const std::u16string& text, RECT rect, UINT extra) {
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | extra);
}

}  // namespace

// What both bars share; B is the bar, kEx picks YStatusBarEx's ways.
template <class B>
struct YStatusBarWork {
  static constexpr bool kEx = std::is_same_v<B, YStatusBarEx>;

  static LRESULT WndProc(B& b, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_SIZE: b.OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
      case WM_PAINT:
        // Without a skin the control paints itself and the memory DC stays unused.
        if (!b.UseSkin()) break;
        {
          PAINTSTRUCT ps{};
          HDC dc = ::BeginPaint(window, &ps);
          if (dc) b.OnPaint(dc);
          ::EndPaint(window, &ps);
        }
        return 1;
      case WM_ERASEBKGND:
        if (!b.UseSkin()) break;
        return b.OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
      // The second press of a double click is handled like a first one, and neither reaches the
      // control.
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        b.OnLButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
        b.OnRButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      default: break;
    }
    // The qualified name goes straight to the base; b.WndProc would only come back here.
    return b.YWnd::WndProc(window, message, wParam, lParam);
  }

  // A window that fits in both directions keeps the present DC, so small size changes cost no new
  // bitmap. A bar of 800 by 22 on the initial 10 by 10 gets 850 by 72, which then serves up to a
  // width of 850.
  static void OnSize(B& b, int width, int height) {
    if (b.m_memDC.GetWidth() < width || b.m_memDC.GetHeight() < height) b.m_memDC.Create(width + kSlack, height + kSlack);
  }

  // A part's rectangle; the last one leaves room for the size grip unless the main window is
  // maximized.
  static bool PartRect(B& b, int index, int count, RECT* rect) {
    if (!::SendMessageW(b.m_hWnd, SB_GETRECT, index, reinterpret_cast<LPARAM>(rect))) return false;
    if (index == count - 1) {
      RECT client{};
      ::GetClientRect(b.m_hWnd, &client);
      YIClient* host = YyxGetClient();
      HWND main = host ? host->GetMainWindow() : nullptr;
      const bool maximized = main && (::GetWindowLongW(main, GWL_STYLE) & WS_MAXIMIZE);
      // With a client right edge of 500 the last pane ends at 482, or at 499 when the main window
      // is maximized. If no main window is known, it counts as not maximized.
      rect->right = maximized ? client.right - 1 : client.right - kGripRoom;
    }
    return true;
  }

  static void OnPaint(B& b, HDC dc) {
    ComPtr<YISkinManager> skin = SkinModule();
    HDC memory = b.m_memDC.GetHdc();
    // Without a skin or a memory DC nothing is drawn. Colour, mode and font are put back at the
    // end because the memory DC is kept for later paints.
    if (!skin || !memory) return;
    RECT client{};
    ::GetClientRect(b.m_hWnd, &client);
    skin->DrawStatusBar(memory, &client);
    const int count = static_cast<int>(::SendMessageW(b.m_hWnd, SB_GETPARTS, 0, 0));
    const COLORREF previousColor = ::SetTextColor(memory, YyxGetColor(kStatusTextColor));
    const int previousMode = ::SetBkMode(memory, TRANSPARENT);
    // Without a font only the background appears, with no panes.
    if (HFONT font = HostDefaultFont()) {
      HGDIOBJ previousFont = ::SelectObject(memory, font);
      const bool themed = ThemeLibraryLoaded();
      for (int i = 0; i < count; ++i) {
        RECT rect{};
        if (!PartRect(b, i, count, &rect)) continue;
        if (kEx && rect.right - rect.left <= kNarrowPane) continue;
        if (themed) {
          rect.top += 2;
          rect.bottom -= 2;
        }
        // The skin can ask for pane 0 to go without its frame; its content is drawn all the same.
        if (i != 0 || !skin->GetStatusBarHideFirstPaneFrame()) skin->DrawStatusBarPane(memory, &rect);
        // Keeps the content inside the frame. A themed pane of 100 to 200 across and 0 to 22 down
        // is first inset to 2 to 20 down, and its content gets 101 to 199 by 3 to 19.
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        b.DrawPane(memory, &rect, i);
      }
      ::SelectObject(memory, previousFont);
    }
    ::SetTextColor(memory, previousColor);
    ::SetBkMode(memory, previousMode);
    ::BitBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, memory, client.left,
             client.top, SRCCOPY);
  }

  static std::u16string PartText(B& b, int pane) {
    // The low word of the answer is the length; the high word holds the drawing type. The buffer
    // needs one element more for the null that the control writes, and the resize takes it off
    // again.
    const int length = LOWORD(::SendMessageW(b.m_hWnd, SB_GETTEXTLENGTHW, pane, 0));
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    ::SendMessageW(b.m_hWnd, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
  }

  static void DrawFirstPane(B& b, HDC dc, RECT rect) {
    bool drewPicture = false;
    if constexpr (kEx) {
      // An image goes before an icon. Once it is chosen the text moves right by kIconTextGap, even
      // if no graphics object could be made to draw it.
      if (b.m_pDrawing && b.m_pImage) {
        if (YIImageGraphics* graphics = b.m_pDrawing->CreateGraphicsForDC(dc)) {
          graphics->DrawImage(b.m_pImage, rect.left + 1, rect.top, b.m_pImage->GetWidth(), b.m_pImage->GetHeight());
          graphics->Release();
        }
        drewPicture = true;
      }
    }
    if (!drewPicture && b.m_hIcon) {
      DrawIcon(dc, b.m_hIcon, rect.left + 1, rect.top, rect.left + 17, rect.bottom);
      drewPicture = true;
    }
    if (drewPicture) rect.left += kIconTextGap;
    DrawText(dc, PartText(b, 0), rect, 0);
  }

  static void DrawItemPane(B& b, HDC dc, RECT rect, int pane) {
    ComPtr<YIStatusBarItemManager> manager = ItemManager();
    // Pane 2 shows item 0, pane 3 item 1 and so on; a pane past the manager's count stays empty.
    if (!manager || pane - 2 >= manager->GetCount()) return;
    ComPtr<YIStatusBarItemData4> item;
    *item.PutVoid() = manager->GetItem(pane - 2);
    if (!item) return;
    const UINT style = item->GetPaneStyle();
    // An owner-drawn pane is left to its item, and its icon and text bits are ignored. The Ex bar
    // sets a clip region first to keep the item's drawing off the neighbouring panes.
    if (style & YSBPS_OWNERDRAW) {
      // The holder clears the DC's clipping and deletes the pane's region when it goes.
      YRgnT<1> clip;
      if constexpr (kEx) {
        clip.CreateRectRgnIndirect(&rect);
        clip.SelectObject(dc);
      }
      item->OnPaneDraw(dc, &rect);
      return;
    }
    if (style & YSBPS_ICON) {
      const bool centred = style & YSBPS_CENTERICON;
      // In a pane 40 wide that starts at 100, a centred icon starts at 100 + 12 - 1 = 111.
      const int left = centred ? rect.left + (rect.right - rect.left - 16) / 2 - 1 : rect.left;
      const int top = rect.top + (rect.bottom - rect.top - 16) / 2;
      if constexpr (kEx) {
        // The Ex bar leaves out an icon that lacks its full 16 pixels of width, though the text
        // below still moves right by 20.
        if (rect.right - left >= 16) {
          // The pane object's picture slot: an image for the pane, or none.
          auto* image = reinterpret_cast<YIImage*>(item->Reserved1());
          YIImageGraphics* graphics = image && b.m_pDrawing ? b.m_pDrawing->CreateGraphicsForDC(dc) : nullptr;
          if (graphics) {
            graphics->DrawImage(image, left, top, 16, 16);
            graphics->Release();
          } else {
            DrawIcon(dc, item->GetPaneIconHandle(), left, top, 16, 16);
          }
        }
      } else {
        DrawIcon(dc, item->GetPaneIconHandle(), left, top, centred ? rect.right : left + 16, rect.bottom);
      }
      rect.left += 20;
    }
    if (style & YSBPS_TEXT) {
      WCHAR* text = nullptr;
      item->GetPaneText(&text);
      if (text) {
        DrawText(dc, text, rect, kEx ? 0 : DT_NOCLIP);
        // The string from GetPaneText is ours to free, and DrawText has worked on its own copy by
        // now.
        YyxFree(text);
      }
    }
  }

  // Pane 1 gets no content here, only its frame from OnPaint. The rectangle is passed on by value,
  // so the functions below can move its left edge past an icon without changing the caller's.
  static void DrawPane(B& b, HDC dc, RECT* rect, int pane) {
    if constexpr (kEx) {
      AssertDrawPane(dc != nullptr, 175);
      AssertDrawPane(rect != nullptr, 176);
    }
    if (!dc || !rect) return;
    if (pane == 0)
      DrawFirstPane(b, dc, *rect);
    else if (pane >= 2)
      DrawItemPane(b, dc, *rect, pane);
  }

  // Serves owner-drawn parts, where itemID is the pane's index. The DC belongs to the sender, so
  // its font, mode and colour are restored. The answer is false on every path, after drawing too,
  // so it does not tell the caller whether the pane was drawn.
  static bool DrawItem(B& b, DRAWITEMSTRUCT* item) {
    if (!item || item->hwndItem != b.m_hWnd) return false;
    HFONT font = HostDefaultFont();
    if (!font) return false;
    const COLORREF previousColor = ::SetTextColor(item->hDC, YyxGetColor(kStatusTextColor));
    const int previousMode = ::SetBkMode(item->hDC, TRANSPARENT);
    HGDIOBJ previousFont = ::SelectObject(item->hDC, font);
    b.DrawPane(item->hDC, &item->rcItem, static_cast<int>(item->itemID));
    ::SelectObject(item->hDC, previousFont);
    ::SetBkMode(item->hDC, previousMode);
    ::SetTextColor(item->hDC, previousColor);
    return false;
  }

  // An icon counts over the first 20 pixels of the pane. An image 16 wide counts up to x 36, its
  // width plus kIconArea.
  static bool OnIconArea(B& b, int pane, const RECT& rect, POINT point) {
    if (pane != 0) return false;
    if (b.m_hIcon && point.x < rect.left + kIconArea) return true;
    if constexpr (kEx) {
      if (b.m_pImage && point.x >= rect.left && point.x <= b.m_pImage->GetWidth() + kIconArea) return true;
    }
    return false;
  }

  static void Click(B& b, POINT point, bool left) {
    if (!b.m_uNotifyMessage) return;
    const int count = static_cast<int>(::SendMessageW(b.m_hWnd, SB_GETPARTS, 0, 0));
    for (int i = 0; i < count; ++i) {
      RECT rect{};
      if (!PartRect(b, i, count, &rect) || !::PtInRect(&rect, point)) continue;
      YStatusBarClick click{};
      // Here -1 means the picture in pane 0, and only a left click yields it; a right click at the
      // same spot reports pane 0.
      click.nPane = left && OnIconArea(b, i, rect, point) ? -1 : i;
      click.nButton = left ? 1 : 0;
      // The receiver gets the pane in screen coordinates. The record lives on this stack frame,
      // which works because SendMessageW returns only after the message is handled; a receiver
      // must copy what it wants to keep.
      click.rcPane = rect;
      ::MapWindowPoints(b.m_hWnd, nullptr, reinterpret_cast<POINT*>(&click.rcPane), 2);
      ::SendMessageW(::GetParent(b.m_hWnd), b.m_uNotifyMessage, reinterpret_cast<WPARAM>(&click), 0);
      return;
    }
  }

  static bool UseSkin() {
    ComPtr<YISkinManager> skin = SkinModule();
    return skin && skin->HasStatusBarSkin();
  }

  static bool Create(B& b, DWORD style, const RECT* rect, HWND parent, UINT id) {
    return b.YWnd::Create(STATUSCLASSNAMEW, u"", style, rect, parent, id);
  }
};

// --- YStatusBar ---

YStatusBar::YStatusBar() : m_uNotifyMessage(0), m_nProgressBarState(0), m_hIcon(nullptr) { m_memDC.Create(10, 10); }
YStatusBar::~YStatusBar() = default;

LRESULT YStatusBar::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return YStatusBarWork<YStatusBar>::WndProc(*this, window, message, wParam, lParam);
}
bool YStatusBar::OnEraseBkgnd(HDC) { return false; }
void YStatusBar::OnSize(UINT, int width, int height) { YStatusBarWork<YStatusBar>::OnSize(*this, width, height); }
void YStatusBar::OnPaint(HDC dc) { YStatusBarWork<YStatusBar>::OnPaint(*this, dc); }
void YStatusBar::OnLButtonDown(UINT, POINT point) { YStatusBarWork<YStatusBar>::Click(*this, point, true); }
void YStatusBar::OnRButtonDown(UINT, POINT point) { YStatusBarWork<YStatusBar>::Click(*this, point, false); }
bool YStatusBar::UseSkin() { return YStatusBarWork<YStatusBar>::UseSkin(); }
bool YStatusBar::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  return YStatusBarWork<YStatusBar>::Create(*this, style, rect, parent, id);
}
bool YStatusBar::DrawItem(DRAWITEMSTRUCT* item) { return YStatusBarWork<YStatusBar>::DrawItem(*this, item); }
void YStatusBar::DrawPane(HDC dc, RECT* rect, int pane) { YStatusBarWork<YStatusBar>::DrawPane(*this, dc, rect, pane); }
// Nothing here destroys the icon or the one it replaces, unlike YStatusBarEx::SetIcon, so the
// handle remains the caller's to clean up.
void YStatusBar::SetIcon(HICON icon) {
  m_hIcon = icon;
  ::SendMessageW(m_hWnd, SB_SETICON, 0, reinterpret_cast<LPARAM>(icon));
}
void YStatusBar::SetNotifyMessage(UINT message) { m_uNotifyMessage = message; }
void YStatusBar::SetProgressBarState(int state) { m_nProgressBarState = state; }
void YStatusBar::UpdateSysColor() {}

// --- YStatusBarEx ---

YStatusBarEx::YStatusBarEx()
    : m_uNotifyMessage(0), m_nProgressBarState(0), m_hIcon(nullptr), m_pImage(nullptr), m_pDrawing(nullptr) {
  m_memDC.Create(10, 10);
}

YStatusBarEx::~YStatusBarEx() {
  if (m_pImage) m_pImage->Release();
  if (m_pDrawing) m_pDrawing->Release();
  if (m_hIcon) ::DestroyIcon(m_hIcon);
}

LRESULT YStatusBarEx::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return YStatusBarWork<YStatusBarEx>::WndProc(*this, window, message, wParam, lParam);
}
bool YStatusBarEx::DrawItem(DRAWITEMSTRUCT* item) { return YStatusBarWork<YStatusBarEx>::DrawItem(*this, item); }
void YStatusBarEx::UpdateSysColor() {}
bool YStatusBarEx::OnEraseBkgnd(HDC) { return false; }
void YStatusBarEx::OnSize(UINT, int width, int height) { YStatusBarWork<YStatusBarEx>::OnSize(*this, width, height); }
void YStatusBarEx::OnPaint(HDC dc) { YStatusBarWork<YStatusBarEx>::OnPaint(*this, dc); }
void YStatusBarEx::OnLButtonDown(UINT, POINT point) { YStatusBarWork<YStatusBarEx>::Click(*this, point, true); }
void YStatusBarEx::OnRButtonDown(UINT, POINT point) { YStatusBarWork<YStatusBarEx>::Click(*this, point, false); }
bool YStatusBarEx::UseSkin() { return YStatusBarWork<YStatusBarEx>::UseSkin(); }
void YStatusBarEx::DrawPane(HDC dc, RECT* rect, int pane) { YStatusBarWork<YStatusBarEx>::DrawPane(*this, dc, rect, pane); }

bool YStatusBarEx::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  // Fetched once and held until the destructor releases it. If it is not available yet, SetImage
  // tries again.
  if (!m_pDrawing) {
    if (YIClient* client = YyxGetClient())
      client->GetModuleInterface(__uuidof(YISkinImages), reinterpret_cast<void**>(&m_pDrawing));
  }
  return YStatusBarWork<YStatusBarEx>::Create(*this, style, rect, parent, id);
}

void YStatusBarEx::SetNotifyMessage(UINT message) { m_uNotifyMessage = message; }
void YStatusBarEx::SetProgressBarState(int state) { m_nProgressBarState = state; }

void YStatusBarEx::SetIcon(HICON icon) {
  // The bar owns its icon: the one it replaces would otherwise be lost, and with it an icon the
  // bar made itself from an image.
  HICON previous = m_hIcon;
  m_hIcon = icon;
  ::SendMessageW(m_hWnd, SB_SETICON, 0, reinterpret_cast<LPARAM>(icon));
  // The old icon goes only after the control has been given the new one, and not at all when the
  // same handle is set again.
  if (previous && previous != icon) ::DestroyIcon(previous);
  // DrawFirstPane prefers an image, so one left in place would hide the new icon.
  if (m_pImage) {
    m_pImage->Release();
    m_pImage = nullptr;
  }
}

void YStatusBarEx::SetImage(YIImage* image) {
  if (!m_pDrawing) {
    if (YIClient* client = YyxGetClient())
      client->GetModuleInterface(__uuidof(YISkinImages), reinterpret_cast<void**>(&m_pDrawing));
  }
  if (m_pImage) {
    m_pImage->Release();
    m_pImage = nullptr;
  }
  // A null image only removes the current one; an icon set earlier stays.
  if (!image) return;
  if (m_hIcon) ::DestroyIcon(m_hIcon);
  m_hIcon = nullptr;
  ::SendMessageW(m_hWnd, SB_SETICON, 0, 0);
  // With a skin the bar keeps the image, under a reference of its own, for DrawFirstPane.
  // Otherwise the control paints itself and takes an icon, so one is made from the image and
  // belongs to the bar. Together with SetIcon this keeps image and icon from being held at the
  // same time.
  if (UseSkin()) {
    image->AddRef();
    m_pImage = image;
  } else {
    m_hIcon = image->CreateHIcon();
    ::SendMessageW(m_hWnd, SB_SETICON, 0, reinterpret_cast<LPARAM>(m_hIcon));
  }
}
