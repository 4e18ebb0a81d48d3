#include "PortalFieldEdit.h"

#include <algorithm>

#include "ClientPainting.h"

namespace portal_field {
namespace {

int TextWidth(HDC dc, const std::u16string& text, std::size_t length) {
  SIZE size{};
  if (length == 0) return 0;
  GetTextExtentPoint32W(dc, text.c_str(), int(length), &size);
  return size.cx;
}

void DrawRun(HDC dc, const std::u16string& text, std::size_t from, std::size_t to, int x, int height, COLORREF color) {
  if (from >= to) return;
  SetTextColor(dc, color);
  RECT area{x, 0, x + 10000, height};
  DrawTextW(dc, text.c_str() + from, int(to - from), &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
}

}  // namespace

ComPtr<PortalFieldEdit> PortalFieldEdit::Make() { return ComPtr<PortalFieldEdit>::Adopt(new PortalFieldEdit()); }

void PortalFieldEdit::Attach(HWND edit) {
  Subclass(edit);
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_PAINT, PaintClientWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
}

void PortalFieldEdit::Refresh() {
  if (Window()) InvalidateRect(Window(), nullptr, FALSE);
}

void PortalFieldEdit::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(Window(), WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  std::u16string text(std::size_t(GetWindowTextLengthW(Window())) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(Window(), text.data(), int(text.size()))));
  const int height = client.bottom - client.top;
  if (text.empty()) {
    scroll_ = 0;
    DrawRun(dc, cue_, 0, cue_.size(), 0, height, RGB(128, 128, 128));
  }
  DWORD start = 0, end = 0;
  SendMessageW(Window(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  start = std::min<DWORD>(start, DWORD(text.size()));
  end = std::min<DWORD>(end, DWORD(text.size()));
  // The caret end is kept in view: the text scrolls only as far as it must.
  const int caret = TextWidth(dc, text, end);
  const int width = std::max<int>(client.right - client.left - 2, 1);
  if (caret - scroll_ > width) scroll_ = caret - width;
  if (caret < scroll_) scroll_ = caret;
  const std::size_t low = std::min(start, end), high = std::max(start, end);
  const int x0 = -scroll_;
  DrawRun(dc, text, 0, low, x0, height, GetSysColor(COLOR_WINDOWTEXT));
  if (low < high) {
    RECT selected{x0 + TextWidth(dc, text, low), client.top + 2, x0 + TextWidth(dc, text, high), client.bottom - 2};
    FillRect(dc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
    DrawRun(dc, text, low, high, selected.left, height, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  DrawRun(dc, text, high, text.size(), x0 + TextWidth(dc, text, high), height, GetSysColor(COLOR_WINDOWTEXT));
  if (GetFocus() == Window() && low == high) {
    RECT bar{x0 + caret, client.top + 1, x0 + caret + 1, client.bottom - 1};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  if (previous) SelectObject(dc, previous);
}

}  // namespace portal_field
