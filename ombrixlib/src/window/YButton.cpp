/*
 * Runs two owner-drawn push buttons from one set of templates, to which the methods of both
 * classes forward. A paint request enters at DrawItem, which draws the face, then the title with
 * its icon, then the focus rectangle, passing one state object along that the face step may
 * change. The face comes from the host's skin if it has one, else from the theme, else from plain
 * GDI. A timer started by mouse movement keeps m_bHot up to date, and painting reads it. YButtonEx
 * adds a reference-counted image list and a way to draw the face without the skin.
 */
#include "ombrixlib/YButton.h"

#include <type_traits>

#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YDCT.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"


namespace {

// WndProc compares this id, so other timers on the window still reach the base class.
constexpr UINT_PTR kHoverTimer = 50;
constexpr UINT kHoverPeriod = 10;

// Skin state words.
constexpr DWORD kSkinHot = 16;
constexpr DWORD kSkinPressed = 256;
constexpr DWORD kSkinFocused = 4096;
constexpr DWORD kSkinDisabled = 0x10000;

void FrameWithColor(HDC dc, const RECT& rect, COLORREF color) {
  YBrushT brush;
  FrameRect(dc, &rect, brush.CreateSolidBrush(color));
}

// A null pen draws nothing, so without the resource manager the edge is simply left out. The
// previous pen is selected back because the DC belongs to the caller.
void Line(HDC dc, HPEN pen, int x1, int y1, int x2, int y2) {
  if (!pen) return;
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, previous);
}

// The pen stays the resource manager's, so callers must not delete it.
HPEN SharedPen(YIResourceManager* resources, int index) {
  HPEN* pen = resources ? resources->GetPen(index) : nullptr;
  return pen ? *pen : nullptr;
}

}  // namespace

// The drawing shared by YButton and YButtonEx; each step calls the others through the button,
// so that YButtonEx's replacements take part.
struct YButtonDrawing {
  template <class B>
  static LRESULT WndProc(B& b, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_ERASEBKGND:
        // The answer 1 tells Windows the background is done. It is 0 for a button that isn't flat,
        // whose face fills the area itself.
        return b.OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
      case WM_MOUSEMOVE:
        b.OnMouseMove(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The message still goes on to the base class after the timer is started.
        break;
      case WM_TIMER:
        if (wParam != kHoverTimer) break;
        OnHoverTimer(b);
        return 0;
      case WM_LBUTTONDBLCLK:
        // A double click is a second press.
        ::SendMessageW(window, WM_LBUTTONDOWN, wParam, lParam);
        break;
      default:
        break;
    }
    return b.YWnd::WndProc(window, message, wParam, lParam);
  }

  // Polls the pointer in screen coordinates, which also notices when it has left the window. While
  // the pointer is inside, the timer keeps running; outside, it stops unless the button holds the
  // mouse capture. A repaint is asked for only when m_bHot changes.
  template <class B>
  static void OnHoverTimer(B& b) {
    POINT cursor{};
    RECT bounds{};
    ::GetCursorPos(&cursor);
    ::GetWindowRect(b.m_hWnd, &bounds);
    const bool inside = ::PtInRect(&bounds, cursor);
    if (inside) {
      if (!b.m_bHot) {
        b.m_bHot = true;
        ::InvalidateRect(b.m_hWnd, nullptr, FALSE);
      }
      return;
    }
    // A pressed button keeps following the pointer until the release.
    if (::GetCapture() != b.m_hWnd) {
      ::KillTimer(b.m_hWnd, kHoverTimer);
      // Cleared together with the timer, or OnMouseMove would not start a new one.
      b.m_bTimer = false;
    }
    if (b.m_bHot) {
      // The repaint below erases, because an idle flat button draws no face and the old one would
      // stay visible.
      b.m_bHot = false;
      ::InvalidateRect(b.m_hWnd, nullptr, TRUE);
    }
  }

  // Needs an existing window, so Create and Install call it only after the base class has
  // succeeded. With BS_OWNERDRAW, Windows sends the drawing request to the parent instead of
  // painting the button. Its value 0xB, combined with a plain push button's type 0 or a default
  // button's type 1, gives 0xB both times.
  template <class B>
  static void MakeOwnerDrawn(B& b) {
    ::SetWindowLongW(b.m_hWnd, GWL_STYLE, ::GetWindowLongW(b.m_hWnd, GWL_STYLE) | BS_OWNERDRAW);
    b.OpenThemeData(u"Button");
    b.OpenThemeData(u"ToolBar");
  }

  template <class B>
  static bool Create(B& b, const WCHAR* caption, UINT style, RECT* rect, HWND parent, UINT id) {
    if (!b.YWnd::Create(u"BUTTON", caption, style, rect, parent, id)) return false;
    MakeOwnerDrawn(b);
    return true;
  }

  template <class B>
  static bool Install(B& b, HWND window) {
    if (!b.YWnd::Install(window)) return false;
    MakeOwnerDrawn(b);
    return true;
  }

  // The timer is stopped before the base class lets go of the window, while m_hWnd still names it.
  template <class B>
  static bool Uninstall(B& b) {
    if (b.m_bTimer) {
      ::KillTimer(b.m_hWnd, kHoverTimer);
      b.m_bTimer = false;
    }
    return b.YWnd::Uninstall();
  }

  // Mouse moves come in quick succession, so a running timer is left alone. If SetTimer fails, the
  // flag stays false and the next move tries again.
  template <class B>
  static void OnMouseMove(B& b) {
    if (b.m_bTimer) return;
    b.m_bTimer = ::SetTimer(b.m_hWnd, kHoverTimer, kHoverPeriod, nullptr) != 0;
  }

  // The parent paints the background under the button.
  static bool PaintParentBackground(HWND window, HDC dc) {
    // The parent draws in its own coordinates, so the DC's origin is shifted by the button's place
    // in it. For a button at (20, 30), what the parent draws at (20, 30) lands on the button's (0,
    // 0).
    HWND parent = ::GetParent(window);
    POINT offset{0, 0};
    ::MapWindowPoints(window, parent, &offset, 1);
    POINT previous{};
    ::OffsetWindowOrgEx(dc, offset.x, offset.y, &previous);
    // The origin is put back afterwards, or the button's own drawing would be shifted as well.
    const LRESULT answer = ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ::SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
    return answer != 0;
  }

  template <class B>
  static bool OnEraseBkgnd(B& b, HDC dc) {
    return b.m_bFlat && PaintParentBackground(b.m_hWnd, dc);
  }

  // Turns the item's state bits into a YButtonState. A request for another window gives false and
  // draws nothing.
  template <class B>
  static bool DrawItem(B& b, DRAWITEMSTRUCT* item) {
    if (!item || item->hwndItem != b.m_hWnd) return false;
    YButtonState state;
    state.m_bPressed = (item->itemState & ODS_SELECTED) != 0;
    state.m_bFocused = (item->itemState & ODS_FOCUS) != 0;
    state.m_bDisabled = (item->itemState & ODS_DISABLED) != 0;
    state.m_bShowFocusRect = (item->itemState & ODS_NOFOCUSRECT) == 0;
    if (b.m_bFlat)
      b.DrawFlatButton(item, &state);
    else
      b.DrawNormalButton(item, &state);
    b.DrawTheTitle(item, &state);
    // Tested last because the face step may have cleared these flags: a flat button clears both,
    // and a skin can switch off the rectangle.
    if (state.m_bFocused && state.m_bShowFocusRect) {
      RECT focus = item->rcItem;
      focus.left += 3;
      focus.top += 3;
      focus.right -= 3;
      focus.bottom -= 3;
      ::DrawFocusRect(item->hDC, &focus);
    }
    return true;
  }

  // Tries skin, theme and classic look in that order and stops at the first one available. With
  // useSkin false the skin is not even fetched.
  template <class B>
  static void DrawNormalButton(B& b, DRAWITEMSTRUCT* item, YButtonState* state, bool useSkin = true) {
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    ::SetBkMode(dc, TRANSPARENT);
    ComPtr<YISkinManager> skin = useSkin ? SkinModule() : ComPtr<YISkinManager>();
    if (skin && skin->HasButtonSkin()) {
      // One state only, the first that applies: a pressed button under the pointer gets 256, not
      // 256 + 16.
      const DWORD word = state->m_bPressed    ? kSkinPressed
                         : state->m_bDisabled ? kSkinDisabled
                         : b.m_bHot           ? kSkinHot
                         : state->m_bFocused  ? kSkinFocused
                                              : 0;
      // The parent's background must come first, as it would otherwise paint over the skin's face.
      PaintParentBackground(b.m_hWnd, dc);
      skin->DrawButton(dc, &rect, word);
      if (!skin->GetButtonDrawFocus()) state->m_bShowFocusRect = false;
      return;
    }
    if (b.IsThemeEnabled()) {
      ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
      // Pressed goes before hot and hot before focused: a focused button under the pointer gets 2,
      // and 5 only once the pointer has left.
      const int themeState = state->m_bPressed ? 3 : b.m_bHot ? 2 : state->m_bFocused ? 5 : 1;
      if (YThemeManager* themes = YyxGetThemeManager())
        themes->DrawThemeBackground(b.m_hWnd, dc, 1, themeState, &rect, nullptr, 0);
      return;
    }
    // The black frame takes the outermost unit, so the face shrinks by one on each side: (0, 0,
    // 80, 24) becomes (1, 1, 79, 23).
    if (state->m_bFocused) {
      FrameWithColor(dc, rect, RGB(0, 0, 0));
      rect.left += 1;
      rect.top += 1;
      rect.right -= 1;
      rect.bottom -= 1;
    }
    ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    // A pressed button gets a flat shadow frame in place of the raised edge.
    if (state->m_bPressed) {
      FrameWithColor(dc, rect, ::GetSysColor(COLOR_BTNSHADOW));
    } else {
      ::DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
  }

  // Draws a face only while the button is pressed or hot. At rest it leaves the parent's
  // background, painted by OnEraseBkgnd, as it is.
  template <class B>
  static void DrawFlatButton(B& b, DRAWITEMSTRUCT* item, YButtonState* state, bool useSkin = true) {
    // A flat button never shows the focus.
    state->m_bFocused = false;
    state->m_bShowFocusRect = false;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    ::SetBkMode(dc, TRANSPARENT);
    const bool pressed = state->m_bPressed, hot = b.m_bHot;
    ComPtr<YISkinManager> skin = useSkin ? SkinModule() : ComPtr<YISkinManager>();
    if (skin && skin->HasFlatButtonSkin()) {
      if (pressed || hot) skin->DrawFlatButton(dc, &rect, pressed ? kSkinPressed : kSkinHot);
      // A skin for flat buttons also settles the idle case: nothing is drawn, and the theme and
      // classic code below is not reached.
      return;
    }
    if (!pressed && !hot) return;
    // Called through the button, so the parent's background lies under the theme's face or the
    // classic edge.
    b.OnEraseBkgnd(dc);
    if (b.IsThemeEnabled()) {
      if (YThemeManager* themes = YyxGetThemeManager())
        themes->DrawThemeBackground(b.m_hWnd, dc, 1, pressed ? 3 : 2, &rect, nullptr, 1);
      return;
    }
    ComPtr<YIResourceManager> resources = ResourceModule();
    HPEN light = SharedPen(resources.Get(), 1), shadow = SharedPen(resources.Get(), 3);
    // Hot is raised: light on the top and left; pressed is sunken.
    HPEN topLeft = hot && !pressed ? light : shadow;
    // Pressed wins over hot, so a button held down under the pointer still looks sunken.
    HPEN bottomRight = hot && !pressed ? shadow : light;
    Line(dc, topLeft, rect.left, rect.top, rect.right, rect.top);
    Line(dc, topLeft, rect.left, rect.top, rect.left, rect.bottom);
    // LineTo leaves out its end point, so the line runs one past the corner: in (0, 0, 80, 24) it
    // starts at x = 79 and ends at -1, which draws down to 0.
    Line(dc, bottomRight, rect.right - 1, rect.bottom - 1, rect.left - 1, rect.bottom - 1);
    Line(dc, bottomRight, rect.right - 1, rect.bottom - 1, rect.right - 1, rect.top - 1);
  }

  // Draws the icon before the text, because DrawTheIcon moves the left edge of textRect to make
  // room. Only the first 100 characters of the caption are read.
  template <class B>
  static void DrawTheTitle(B& b, DRAWITEMSTRUCT* item, YButtonState* state) {
    HDC dc = item->hDC;
    WCHAR text[101] = {};
    ::GetWindowTextW(b.m_hWnd, text, 101);
    const bool hasText = text[0] != 0;
    ComPtr<YISkinManager> skin = SkinModule();
    RECT itemRect = item->rcItem;
    RECT textRect = item->rcItem;
    // Beside a caption the icon appears only if the skin asks for it; a button without a caption
    // tries to show it in any case.
    if ((skin && skin->GetButtonDrawIcon()) || !hasText)
      b.DrawTheIcon(b.m_hWnd, &dc, hasText, &itemRect, &textRect, state->m_bPressed, state->m_bDisabled);
    if (!hasText) return;

    const bool themed = b.IsThemeEnabled();
    const bool skinned = skin && (b.m_bFlat ? skin->HasFlatButtonSkin() : skin->HasButtonSkin());
    // The caption moves one unit right and down with the press, except when themes are on.
    if (state->m_bPressed && !themed) {
      textRect.left += 1;
      textRect.top += 1;
      textRect.right += 1;
      textRect.bottom += 1;
    }
    // DT_CALCRECT draws nothing and only resizes the copy, so textRect keeps the full area for the
    // centring below.
    RECT measured = textRect;
    ::DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    const int width = measured.right - measured.left, height = measured.bottom - measured.top;
    RECT block{};
    // In a text area from 0 to 100, a caption 40 wide starts at 30 and ends at 70.
    block.left = textRect.left + ((textRect.right - textRect.left) - width) / 2;
    block.top = textRect.top + ((textRect.bottom - textRect.top) - height) / 2;
    block.right = block.left + width;
    block.bottom = block.top + height;

    // A skinned button uses this path even with themes on, so its caption is drawn by GDI.
    if (skinned || !themed) {
      ::SetBkMode(dc, TRANSPARENT);
      if (state->m_bDisabled) {
        // The light copy, one unit right and down, must be drawn first: the shadow-coloured text
        // then covers it except at the edges, which gives the engraved look.
        RECT embossed{block.left + 1, block.top + 1, block.right + 1, block.bottom + 1};
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        ::DrawTextW(dc, text, -1, &embossed, DT_WORDBREAK | DT_CENTER);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
      } else {
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      }
      ::DrawTextW(dc, text, -1, &block, DT_WORDBREAK | DT_CENTER);
      return;
    }
    // The theme centres the caption in textRect itself and on a single line, so the measured block
    // is not used here.
    if (YThemeManager* themes = YyxGetThemeManager())
      themes->DrawThemeText(b.m_hWnd, dc, 1, state->m_bDisabled ? 4 : 1, text, -1,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &textRect, 0);
  }

  // Works in two passes over the image source: the first finds the size, the second draws at the
  // place worked out from it. If the image is missing, it returns before textRect is touched, and
  // the caption keeps the whole width.
  template <class B>
  static void DrawTheIcon(B& b, HDC dc, int hasText, RECT* itemRect, RECT* textRect, int pressed) {
    int width = 0, height = 0;
    switch (b.m_nImageSource) {
      case B::kImageList:
        if (!b.m_hImageList || !::ImageList_GetIconSize(b.m_hImageList, &width, &height)) return;
        break;
      case B::kIcon: {
        ICONINFO info{};
        if (!b.m_hIcon || !::GetIconInfo(b.m_hIcon, &info)) return;
        // The icon's copies of its bitmaps are ours: the holders delete the colour bitmap, then
        // the mask.
        const YBitmapT mask(info.hbmMask), color(info.hbmColor);
        BITMAP bitmap{};
        // A monochrome icon has no colour bitmap, so the size stays 0 by 0.
        if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
          width = bitmap.bmWidth;
          height = bitmap.bmHeight;
        }
        break;
      }
      default:
        // Only YButtonEx has this source and pointer, so the branch is compiled for that class
        // alone.
        if constexpr (std::is_same_v<B, YButtonEx>) {
          if (b.m_nImageSource == YButtonEx::kImageListEx && b.m_pImageListEx) {
            b.m_pImageListEx->GetImageSize(&width, &height);
            break;
          }
        }
        return;
    }
    // Beside a caption the icon starts 6 units in. Alone it is centred: 16 wide in an area from 0
    // to 100, it starts at 42.
    int x = hasText ? itemRect->left + 6 : itemRect->left + ((itemRect->right - itemRect->left) - width) / 2;
    int y = itemRect->top + ((itemRect->bottom - itemRect->top) - height) / 2;
    // An icon 16 wide covers 6 to 22, and the text area then starts at 22.
    if (hasText) textRect->left += width + 6;
    // The icon moves with the press in every drawing mode, unlike the caption, which stays put
    // under a theme.
    if (pressed) {
      ++x;
      ++y;
    }
    switch (b.m_nImageSource) {
      case B::kImageList:
        ::ImageList_Draw(b.m_hImageList, b.m_nImageIndex, dc, x, y, ILD_NORMAL);
        break;
      case B::kIcon:
        ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(b.m_hIcon), 0, x, y, width, height, DST_ICON);
        break;
      default:
        // The pointer needs no test here: the first pass has already returned when it was null.
        if constexpr (std::is_same_v<B, YButtonEx>) b.m_pImageListEx->Draw(b.m_nImageIndex, dc, x, y);
        break;
    }
  }
};

YButtonState::YButtonState() : m_bPressed(false), m_bFocused(false), m_bDisabled(false), m_bShowFocusRect(true), m_dwReserved(0) {}
YButtonState::~YButtonState() = default;

// --- YButton ---

YButton::YButton()
    : m_bTimer(false),
      m_bFlat(false),
      m_nImageSource(kNoImage),
      m_hImageList(nullptr),
      m_nImageIndex(-1),
      m_hIcon(nullptr),
      m_bHot(false) {}

YButton::~YButton() = default;

LRESULT YButton::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return YButtonDrawing::WndProc(*this, window, message, wParam, lParam);
}
bool YButton::Install(HWND window) { return YButtonDrawing::Install(*this, window); }
bool YButton::Uninstall() { return YButtonDrawing::Uninstall(*this); }
bool YButton::Create(const WCHAR* caption, UINT style, RECT* rect, HWND parent, UINT id) {
  return YButtonDrawing::Create(*this, caption, style, rect, parent, id);
}
void YButton::OnMouseMove(UINT, POINT) { YButtonDrawing::OnMouseMove(*this); }
bool YButton::OnEraseBkgnd(HDC dc) { return YButtonDrawing::OnEraseBkgnd(*this, dc); }
// The DC comes by pointer and must not be null; the window and the disabled flag are not used, so
// a disabled button's icon looks the same.
void YButton::DrawTheIcon(HWND, HDC* dc, int hasText, RECT* itemRect, RECT* textRect, int pressed, int) {
  YButtonDrawing::DrawTheIcon(*this, *dc, hasText, itemRect, textRect, pressed);
}
void YButton::DrawNormalButton(DRAWITEMSTRUCT* item, YButtonState* state) {
  YButtonDrawing::DrawNormalButton(*this, item, state);
}
void YButton::DrawFlatButton(DRAWITEMSTRUCT* item, YButtonState* state) {
  YButtonDrawing::DrawFlatButton(*this, item, state);
}
void YButton::DrawTheTitle(DRAWITEMSTRUCT* item, YButtonState* state) {
  YButtonDrawing::DrawTheTitle(*this, item, state);
}
bool YButton::DrawItem(int, DRAWITEMSTRUCT* item) { return YButtonDrawing::DrawItem(*this, item); }
// The handle is stored as it is, so the caller must keep the icon alive while the button shows it.
// The image set last is the one drawn.
void YButton::SetIcon(HICON icon) {
  m_hIcon = icon;
  m_nImageSource = kIcon;
}
void YButton::SetImageList(HIMAGELIST list, int index) {
  m_hImageList = list;
  m_nImageIndex = index;
  m_nImageSource = kImageList;
}
// Doesn't ask for a repaint; the new style shows the next time the button is drawn.
void YButton::SetFlatStyle(bool flat) { m_bFlat = flat; }
bool YButton::IsFlatStyle() { return m_bFlat; }

// --- YButtonEx ---

YButtonEx::YButtonEx()
    : m_bTimer(false),
      m_bFlat(false),
      m_nImageSource(kNoImage),
      m_hImageList(nullptr),
      m_nImageIndex(-1),
      m_hIcon(nullptr),
      m_bHot(false),
      m_pImageListEx(nullptr) {}

// Gives back the reference taken in SetImageListEx.
YButtonEx::~YButtonEx() {
  if (m_pImageListEx) m_pImageListEx->Release();
}

LRESULT YButtonEx::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return YButtonDrawing::WndProc(*this, window, message, wParam, lParam);
}
bool YButtonEx::Install(HWND window) { return YButtonDrawing::Install(*this, window); }
bool YButtonEx::Uninstall() { return YButtonDrawing::Uninstall(*this); }
void YButtonEx::DrawTheIcon(HWND, HDC* dc, int hasText, RECT* itemRect, RECT* textRect, int pressed, int) {
  YButtonDrawing::DrawTheIcon(*this, *dc, hasText, itemRect, textRect, pressed);
}
// The normal route draws with the skin. DrawNormalFace and DrawFlatFace also accept false, which
// gives the theme or classic face even when the host has a skin.
void YButtonEx::DrawNormalButton(DRAWITEMSTRUCT* item, YButtonState* state) { DrawNormalFace(item, state, true); }
void YButtonEx::DrawFlatButton(DRAWITEMSTRUCT* item, YButtonState* state) { DrawFlatFace(item, state, true); }
void YButtonEx::DrawNormalFace(DRAWITEMSTRUCT* item, YButtonState* state, bool useSkin) {
  YButtonDrawing::DrawNormalButton(*this, item, state, useSkin);
}
void YButtonEx::DrawFlatFace(DRAWITEMSTRUCT* item, YButtonState* state, bool useSkin) {
  YButtonDrawing::DrawFlatButton(*this, item, state, useSkin);
}
void YButtonEx::DrawTheTitle(DRAWITEMSTRUCT* item, YButtonState* state) {
  YButtonDrawing::DrawTheTitle(*this, item, state);
}
bool YButtonEx::DrawItem(int, DRAWITEMSTRUCT* item) { return YButtonDrawing::DrawItem(*this, item); }
void YButtonEx::SetIcon(HICON icon) {
  m_hIcon = icon;
  m_nImageSource = kIcon;
}
void YButtonEx::SetImageList(HIMAGELIST list, int index) {
  m_hImageList = list;
  m_nImageIndex = index;
  m_nImageSource = kImageList;
}
void YButtonEx::SetFlatStyle(bool flat) { m_bFlat = flat; }
bool YButtonEx::IsFlatStyle() { return m_bFlat; }
bool YButtonEx::Create(const WCHAR* caption, UINT style, RECT* rect, HWND parent, UINT id) {
  return YButtonDrawing::Create(*this, caption, style, rect, parent, id);
}
void YButtonEx::OnMouseMove(UINT, POINT) { YButtonDrawing::OnMouseMove(*this); }
bool YButtonEx::OnEraseBkgnd(HDC dc) { return YButtonDrawing::OnEraseBkgnd(*this, dc); }
// Takes its own reference to the list. A null list is allowed and leaves the button without an
// image, because DrawTheIcon then returns early.
void YButtonEx::SetImageListEx(YIImageListEx* list, int index) {
  // AddRef comes before Release, so setting the same list again can't drop its last reference in
  // between.
  if (list) list->AddRef();
  if (m_pImageListEx) m_pImageListEx->Release();
  m_pImageListEx = list;
  m_nImageIndex = index;
  m_nImageSource = kImageListEx;
}
