/*
 * Takes over the painting, the hit test and the context menu of an edit control through message
 * handlers, while the control keeps the text and selection, which are read back from it on each
 * use. Painting and hit test share `scroll_`: Paint moves it after the caret and CharacterAt
 * subtracts it, so a point is answered for the text as last painted. Menu commands mostly go back
 * to the control as posted messages. The two paste commands with a destination read the clipboard
 * themselves: one leaves the text for the parent to fetch, the other fires an event.
 */
#include "PortalFieldEdit.h"

#include <algorithm>

#include "ClientPainting.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIEventService.h"
#include "platform/user/menu.h"

namespace portal_field {
namespace {

// Measures with the font selected in `dc`, so callers select the control's font first; a length of
// 0 is answered without asking GDI.
int TextWidth(HDC dc, const std::u16string& text, std::size_t length) {
  SIZE size{};
  if (length == 0) return 0;
  GetTextExtentPoint32W(dc, text.c_str(), int(length), &size);
  return size.cx;
}

// Draws the characters from `from` up to but not including `to`; an empty run draws nothing.
// DT_NOPREFIX keeps the "&" of an address such as "?a=1&b=2", which DrawTextW would otherwise turn
// into an underline.
void DrawRun(HDC dc, const std::u16string& text, std::size_t from, std::size_t to, int x, int height, COLORREF color) {
  if (from >= to) return;
  SetTextColor(dc, color);
  RECT area{x, 0, x + 10000, height};
  DrawTextW(dc, text.c_str() + from, int(to - from), &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
}

// The buffer holds one character more than the reported length, because GetWindowTextW counts the
// terminator in the size it is given: "abc" needs 4, returns 3 and is cut back to 3.
std::u16string WindowText(HWND window) {
  std::u16string text(std::size_t(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

// A failed read gives the same empty text as an empty clipboard.
std::u16string ClipboardText(HWND owner) {
  CStringW text;
  if (!GetClipboardText(owner, text)) return {};
  return std::u16string(text.GetString());
}

constexpr UINT kOemText = 7;        // CF_OEMTEXT
constexpr UINT kContextMenu = 0x7B;  // WM_CONTEXTMENU

bool ClipboardHasText() {
  return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT) ||
         IsClipboardFormatAvailable(kOemText);
}

// A point off every screen moves into the work area of the nearest one, left to right.
POINT OnNearestScreen(POINT point) {
  // DEFAULTTONULL gives null just for a point on no monitor, so a visible point is returned
  // unchanged.
  if (MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) return point;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) return point;
  // With a work area from 0 to 1920, x = -50 becomes 0 and x = 2500 becomes 1919; y stays as it
  // was. The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  point.x = std::clamp<LONG>(point.x, info.rcWork.left, std::max(info.rcWork.left, info.rcWork.right - 1));
  return point;
}

// The identifiers are non-zero, because TrackPopupMenu returns 0 when the menu is closed without a
// choice.
enum MenuCommand : UINT {
  kUndo = 0x7D01,
  kCut,
  kCopy,
  kPaste,
  kPasteAndGoCommand,
  kPasteInPopup,
  kDelete,
  kSelectAll,
};

}  // namespace

ComPtr<PortalFieldEdit> PortalFieldEdit::Make() { return ComPtr<PortalFieldEdit>::Adopt(new PortalFieldEdit()); }

void PortalFieldEdit::Attach(HWND edit) {
  Subclass(edit);
  // Claims the background as erased; Paint fills the whole client area itself, so erasing first
  // would only flicker.
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_PAINT, PaintClientWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  // The point comes in screen coordinates; the GET_X and GET_Y macros keep its sign, which
  // monitors left of or above the primary one need.
  AddMessageHandler(kContextMenu, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    OnContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  // The platform's default window procedure asks for no context menu when the right button
  // goes up, as the system's does; the edit box asks for its own.
  AddMessageHandler(WM_RBUTTONUP, [](HWND window, UINT, WPARAM, LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_CONTEXTMENU carries a screen point, while the mouse message gives a client point.
    ClientToScreen(window, &point);
    SendMessageW(window, kContextMenu, WPARAM(window), MAKELPARAM(point.x, point.y));
    return LRESULT(0);
  });
  // The low word of the answer is the character index and the high word the line, which is 0 in a
  // single-line control.
  AddMessageHandler(kCharFromPos, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    return LRESULT(MAKELONG(WORD(CharacterAt(GET_X_LPARAM(lParam))), 0));
  });
}

// With 8-pixel characters and `scroll_` at 8, x = 10 gives index 2: the second character ends at
// 16 - 8 = 8, the third at 16. A point beyond the text gives the text's length.
std::size_t PortalFieldEdit::CharacterAt(int x) const {
  const std::u16string text = WindowText(Window());
  HDC dc = GetDC(Window());
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(Window(), WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  // The character whose cell holds the point, as the text is scrolled when painted.
  std::size_t at = 0;
  while (at < text.size() && TextWidth(dc, text, at + 1) - scroll_ <= x) ++at;
  if (previous) SelectObject(dc, previous);
  ReleaseDC(Window(), dc);
  return at;
}

void PortalFieldEdit::OnContextMenu(POINT screen) {
  HWND edit = Window();
  // (-1, -1) is how WM_CONTEXTMENU reports the keyboard; the menu then opens at the control's
  // lower left corner.
  if (screen.x == -1 && screen.y == -1) {
    RECT place{};
    GetWindowRect(edit, &place);
    screen = POINT{place.left, place.bottom};
  }
  screen = OnNearestScreen(screen);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  const UINT selection = start == end ? MF_GRAYED : 0, paste = ClipboardHasText() ? 0 : MF_GRAYED;
  HMENU menu = CreatePopupMenu();
  auto item = [menu](UINT flags, UINT id, const char16_t* text, int line) {
    AppendMenuW(menu, MF_STRING | flags, id, TranslateText(text, "PortalFieldEdit", line));
  };
  item(SendMessageW(edit, EM_CANUNDO, 0, 0) ? 0 : MF_GRAYED, kUndo, u"元に戻す(&U)", 76);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  item(selection, kCut, u"切り取り(&T)", 78);
  item(selection, kCopy, u"コピー(&C)", 79);
  item(paste, kPaste, u"貼り付け(&P)", 80);
  item(paste, kPasteAndGoCommand, u"貼り付けて移動", 81);
  item(0, kPasteInPopup, u"貼り付けてポップアップウィンドウで開く", 82);
  item(0, kDelete, u"削除(&D)", 83);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  item(0, kSelectAll, u"すべて選択(&A)", 85);
  HWND parent = ::GetParent(edit);
  // TrackPopupMenu returns only once the menu is gone, so these two sent messages bracket the
  // whole time it is open.
  SendMessageW(parent, kEditMenu, 0, 0);
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, edit, nullptr));
  SendMessageW(parent, kEditMenu, 1, 0);
  DestroyMenu(menu);
  // With TPM_RETURNCMD the choice is the return value instead of a WM_COMMAND, so it has to be
  // carried out here.
  if (chosen) RunMenuCommand(chosen);
}

void PortalFieldEdit::RunMenuCommand(UINT command) {
  HWND edit = Window();
  switch (command) {
    case kUndo: PostMessageW(edit, WM_UNDO, 0, 0); break;
    case kCut: PostMessageW(edit, WM_CUT, 0, 0); break;
    case kCopy: PostMessageW(edit, WM_COPY, 0, 0); break;
    case kPaste: PostMessageW(edit, WM_PASTE, 0, 0); break;
    case kPasteAndGoCommand:
      // The posted message carries no text, so the text must be stored before posting for the
      // parent to read it through PasteAndGoText.
      pasteAndGo_ = ClipboardText(edit);
      PostMessageW(::GetParent(edit), kPasteAndGo, VK_RETURN, 0);
      break;
    case kPasteInPopup: {
      const std::u16string text = ClipboardText(edit);
      SetWindowTextW(edit, text.c_str());
      if (auto events = ServiceByName<YzIEventService>("EventService")) {
        auto parameters = tab::MakeParameters({{u"uri", text}});
        events->FireEvent(u"PopupFrame.Create", u"", parameters.Get(), false, false, nullptr);
      }
      break;
    }
    case kDelete: PostMessageW(edit, WM_CLEAR, 0, LPARAM(-1)); break;
    case kSelectAll: PostMessageW(edit, EM_SETSEL, 0, -1); break;
    default: break;
  }
}

void PortalFieldEdit::Refresh() {
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
}

void PortalFieldEdit::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(Window(), WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const std::u16string text = WindowText(Window());
  const int height = client.bottom - client.top;
  if (text.empty()) {
    // Without this reset the next text typed would start from the old text's offset. The rest of
    // the method still runs, so a focused empty control shows its caret over the cue.
    scroll_ = 0;
    DrawRun(dc, cue_, 0, cue_.size(), 0, height, RGB(128, 128, 128));
  }
  DWORD start = 0, end = 0;
  SendMessageW(Window(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  // The text and the selection are fetched by separate calls; clamping keeps the offsets inside
  // the string that is drawn.
  start = std::min<DWORD>(start, DWORD(text.size()));
  end = std::min<DWORD>(end, DWORD(text.size()));
  // The caret end is kept in view: the text scrolls only as far as it must.
  const int caret = TextWidth(dc, text, end);
  const int width = std::max<int>(client.right - client.left - 2, 1);
  // With 100 pixels of width, a caret at 130 scrolls to 30; moving it to 50 changes nothing, and
  // moving it to 20 scrolls back to 20.
  if (caret - scroll_ > width) scroll_ = caret - width;
  if (caret < scroll_) scroll_ = caret;
  const std::size_t low = std::min(start, end), high = std::max(start, end);
  const int x0 = -scroll_;
  DrawRun(dc, text, 0, low, x0, height, GetSysColor(COLOR_WINDOWTEXT));
  if (low < high) {
    // The highlight is filled before its run is drawn, as the text is transparent and would be
    // covered otherwise.
    RECT selected{x0 + TextWidth(dc, text, low), client.top + 2, x0 + TextWidth(dc, text, high), client.bottom - 2};
    FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
    DrawRun(dc, text, low, high, selected.left, height, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  DrawRun(dc, text, high, text.size(), x0 + TextWidth(dc, text, high), height, GetSysColor(COLOR_WINDOWTEXT));
  // The caret bar appears only with the focus and without a selection.
  if (GetFocus() == Window() && low == high) {
    RECT bar{x0 + caret, client.top + 1, x0 + caret + 1, client.bottom - 1};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  if (previous) SelectObject(dc, previous);
}

}  // namespace portal_field
