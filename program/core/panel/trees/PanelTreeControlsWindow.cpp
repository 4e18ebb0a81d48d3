// The host window and its search box: layout on size, the skinned band, frame and icon, the
// delayed search, the clear button, the focus hand-over between box and tree, and the edit's
// own painting and keys. UI thread.
#include "PanelTreeControls.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/TextTranslation.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace panel {
namespace {

constexpr COLORREF kPlaceholderColor = 0x808080;

}  // namespace

// The object's pointer comes in with WM_NCCREATE as the creation parameter and stays in the
// window's user data. Messages go to the object only while host_ names this very window, so those
// that arrive before host_ is set, or after WM_DESTROY has cleared both, get the default handling.
LRESULT PanelTreeControls::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PanelTreeControls*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->host_ || self->host_ != window) return DefWindowProcW(window, message, wParam, lParam);
  return self->OnHostMessage(message, wParam, lParam);
}

LRESULT PanelTreeControls::OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: Layout(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      // PaintEdit sends this message itself, with a DC in wParam and 1 in lParam. BeginPaint has
      // no place here: the drawing goes to the caller's DC, and the host's own update region must
      // stay pending.
      if (wParam && lParam) {
        PaintHost(reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(host_, &ps);
      if (dc) PaintHost(dc);
      EndPaint(host_, &ps);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wParam && edit_) ShowWindow(edit_, searchBoxShown_ ? SW_SHOW : SW_HIDE);
      break;
    case WM_DESTROY:
      SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
      host_ = nullptr;
      return 0;
    case WM_TIMER:
      if (wParam == kSearchTimer) {
        // A window timer repeats until it is killed; stopping it first makes this a single search
        // per pause. Empty text is not searched, because OnEditUpdate has already brought the tree
        // back.
        KillTimer(host_, kSearchTimer);
        searchText_ = EditText();
        if (!searchText_.empty()) OnSearch();
        return 0;
      }
      break;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == edit_ && edit_ && HIWORD(wParam) == EN_UPDATE) {
        OnEditUpdate();
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // The control that sent the notification gets it back as a message, and its answer becomes
      // the host's. Custom drawing depends on that: the tree view reads the returned value to
      // decide what to do next.
      if (header && header->hwndFrom) return SendMessageW(header->hwndFrom, kReflectedNotify, wParam, lParam);
      return 0;
    }
    case kRepaintSearchBoxMessage: RepaintHost(); return 0;
    case kSearchNowMessage: SearchNow(); return 0;
    case kFocusTreeMessage:
      if (tree_.Window()) SetFocus(tree_.Window());
      return 0;
    case kFocusSearchBoxMessage:
      if (edit_ && searchBoxShown_) {
        SetFocus(edit_);
        const int length = GetWindowTextLengthW(edit_);
        // Equal start and end select nothing and put the caret behind the last character; with
        // "abc" both are 3.
        SendMessageW(edit_, EM_SETSEL, WPARAM(length), LPARAM(length));
        SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
      }
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return OnHostMouse(message, lParam);
    default: break;
  }
  return DefWindowProcW(host_, message, wParam, lParam);
}

void PanelTreeControls::OnEditUpdate() {
  const std::u16string text = EditText();
  // Only the step between empty and filled changes the icon, so going from "ab" to "abc" posts
  // nothing while "" to "a" does.
  if (text.empty() != lastEditText_.empty()) PostMessageW(host_, kRepaintSearchBoxMessage, 0, 0);
  if (text.empty()) {
    // An emptied box brings the whole tree back at once, without waiting for the timer.
    searchText_.clear();
    OnSearch();
  }
  lastEditText_ = text;
  // Each change starts the wait afresh: three letters typed faster than kSearchDelay lead to one
  // search, after the last.
  KillTimer(host_, kSearchTimer);
  SetTimer(host_, kSearchTimer, kSearchDelay, nullptr);
}

// The Enter key's way round the delay. Killing the timer keeps the same text from being searched a
// second time when the wait would have ended.
void PanelTreeControls::SearchNow() {
  searchText_ = EditText();
  KillTimer(host_, kSearchTimer);
  if (!searchText_.empty()) OnSearch();
}

LRESULT PanelTreeControls::OnHostMouse(UINT message, LPARAM lParam) {
  if (!searchBoxShown_) return 0;
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const RECT button = ClearButtonRect();
  const bool inside = point.x >= button.left && point.x < button.right && point.y >= button.top && point.y < button.bottom;
  switch (message) {
    case WM_MOUSEMOVE:
      if (inside != clearButtonActive_) {
        clearButtonActive_ = inside;
        RepaintHost();
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (!inside) return 0;
      clearButtonActive_ = clearButtonPressed_ = true;
      RepaintHost();
      SetCapture(host_);
      return 0;
    case WM_LBUTTONUP:
      if (!clearButtonActive_) return 0;
      ReleaseCapture();
      clearButtonPressed_ = false;
      if (inside && !EditText().empty()) {
        SetWindowTextW(edit_, u"");  // the edit's update brings the whole tree back
        searchText_.clear();
        OnSearch();
      }
      if (!inside) clearButtonActive_ = false;
      if (edit_) SetFocus(edit_);
      RepaintHost();
      return 0;
    default: return 0;
  }
}

// The DC may be the edit's, with its origin shifted by PaintEdit, so all drawing uses the host's
// client coordinates and takes nothing from the DC's own window.
void PanelTreeControls::PaintHost(HDC dc) {
  RECT client{};
  GetClientRect(host_, &client);
  HBRUSH fill = CreateSolidBrush(fillColor_);
  FillRect(dc, &client, fill);
  DeleteObject(fill);
  if (!searchBoxShown_) return;
  const int s5 = ScaleByDpi(5);
  RECT treeRect{};
  if (tree_.Window()) {
    GetWindowRect(tree_.Window(), &treeRect);
    MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&treeRect), 2);
  }
  const int bandHeight = std::max(0, static_cast<int>(treeRect.top) - static_cast<int>(client.top));
  if (DibImage* band = tree_.ImageFor(ResolveSkinPath(u"skin://widget/Panel/PanelBase2.png")); band && bandHeight > 0) {
    // A picture taller than the band gives its lowest rows: height 100 and band 40 take 40 rows
    // from row 60. A lower picture is used at its full height. The ends keep a width of s5, and
    // the middle part takes up the rest.
    const int sy = std::max(0, band->height - bandHeight), sh = std::min(bandHeight, band->height);
    DrawImagePart(dc, RECT{0, client.top, s5, client.top + bandHeight}, band, 0, sy, s5, sh);
    DrawImagePart(dc, RECT{client.right - s5, client.top, client.right, client.top + bandHeight}, band,
                  band->width - s5, sy, s5, sh);
    DrawImagePart(dc, RECT{s5, client.top, client.right - s5, client.top + bandHeight}, band, s5, sy,
                  band->width - 2 * s5, sh);
  }
  const RECT box = SearchBoxRect();
  if (DibImage* frame = tree_.ImageFor(ResolveSkinPath(u"skin://widget/common/combobox.png"))) {
    // The picture holds six frames side by side. Keyboard focus in the edit moves the source 24
    // scaled pixels to the right, which is why focus changes must repaint the host.
    const int frameX = GetFocus() == edit_ ? ScaleByDpi(24) : 0;
    const int frameWidth = frame->width / 6;
    const int sy = ScaleByDpi(1), sh = frame->height - 2 * ScaleByDpi(1);
    DrawImagePart(dc, RECT{box.left, box.top, box.left + s5, box.bottom}, frame, frameX + ScaleByDpi(1), sy, s5, sh);
    DrawImagePart(dc, RECT{box.right - s5, box.top, box.right, box.bottom}, frame, frameX + frameWidth - s5, sy, s5, sh);
    DrawImagePart(dc, RECT{box.left + s5, box.top, box.right - s5, box.bottom}, frame, frameX + ScaleByDpi(6), sy,
                  ScaleByDpi(12), sh);
  }
  const int s16 = ScaleByDpi(16);
  const int x = box.right - s16 - s5, y = box.top + (box.bottom - box.top - s16) / 2;
  const bool empty = EditText().empty();
  if (DibImage* icon = tree_.ImageFor(ResolveSkinPath(empty ? u"skin://widget/Panel/Search.png"
                                                            : u"skin://widget/Panel/BookmarksSearchClear.png"))) {
    if (empty) {
      DrawImagePart(dc, RECT{x, y, x + s16, y + s16}, icon, 0, 0, icon->width, icon->height);
    } else {
      // The clear picture is a strip of cells s16 wide: 0 at rest, 1 under the pointer, 2 pressed.
      // The pressed cell needs both flags, so a press dragged off the button shows the resting
      // one.
      const int frame = clearButtonPressed_ && clearButtonActive_ ? 2 : (clearButtonActive_ ? 1 : 0);
      DrawImagePart(dc, RECT{x, y, x + s16, y + s16}, icon, frame * s16, 0, s16, std::min(s16, icon->height));
    }
  }
}

// --- the edit ---

LRESULT PanelTreeControls::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
  // edit_ is cleared before the last message goes on, so the host's checks of edit_ fail from here
  // on instead of using a dead handle.
  if (message == WM_NCDESTROY) {
    auto* controls = reinterpret_cast<PanelTreeControls*>(self);
    if (controls->edit_ == window) controls->edit_ = nullptr;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  return reinterpret_cast<PanelTreeControls*>(self)->OnEditMessage(message, wParam, lParam);
}

LRESULT PanelTreeControls::OnEditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      if (GetFocus() == edit_) break;
      if (wParam) {
        PaintEdit(reinterpret_cast<HDC>(wParam));
      } else {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(edit_, &ps);
        if (dc) PaintEdit(dc);
        EndPaint(edit_, &ps);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    // Posted, so that the host repaints after the focus change is complete; PaintHost asks
    // GetFocus which frame to draw and could still see the old state now.
    case WM_KILLFOCUS: PostMessageW(host_, kRepaintSearchBoxMessage, 0, 0); break;
    case WM_KEYDOWN:
      if (wParam == VK_TAB || wParam == VK_DOWN) {
        PostMessageW(host_, kFocusTreeMessage, 0, 0);
        return 0;
      }
      if (wParam == VK_RETURN) {
        PostMessageW(host_, kSearchNowMessage, 0, 0);
        return 0;
      }
      break;
    default: break;
  }
  return DefSubclassProc(edit_, message, wParam, lParam);
}

// Unfocused, the edit borrows the host's picture under it and writes its text, or the grey
// placeholder, over it.
void PanelTreeControls::PaintEdit(HDC dc) {
  RECT place{};
  GetWindowRect(edit_, &place);
  MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&place), 2);
  POINT oldOrigin{};
  // Shifts the drawing so that host coordinates land in the edit: with the edit at (30, 8), the
  // host's point (30, 8) falls on the edit's (0, 0).
  SetWindowOrgEx(dc, place.left, place.top, &oldOrigin);
  // Sent, not posted: the host must have finished drawing before the origin goes back and the text
  // is written on top.
  SendMessageW(host_, WM_PAINT, reinterpret_cast<WPARAM>(dc), 1);
  SetWindowOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  const std::u16string text = EditText();
  HGDIOBJ oldFont = SelectObject(dc, editFont_);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const std::u16string shown = text.empty() ? std::u16string(TranslateText(u"検索", "PanelEdit.cpp", 52)) : text;
  const COLORREF oldColor = SetTextColor(dc, text.empty() ? kPlaceholderColor : GetSysColor(COLOR_WINDOWTEXT));
  TextOutW(dc, ScaleByDpi(1), 0, shown.c_str(), static_cast<int>(shown.size()));
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

}  // namespace panel
