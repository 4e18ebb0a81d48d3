// Dialogs built from in-memory templates, classic (DLGTEMPLATE) or extended (DLGTEMPLATEEX), and
// their items, modeless or run in the modal loop.
#include <string>

#include "platform/gdi.h"

#include "user/dialogs/Dialogs.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {

// Reads a name-or-ordinal field: 0 (none), 0xFFFF followed by an ordinal, or a string.
const WORD* ReadNameOrOrdinal(const WORD* p, std::u16string* name, WORD* ordinal) {
  *ordinal = 0;
  name->clear();
  if (*p == 0) return p + 1;
  if (*p == 0xFFFF) {
    *ordinal = p[1];
    return p + 2;
  }
  while (*p) name->push_back(static_cast<char16_t>(*p++));
  return p + 1;
}

const WORD* AlignDword(const WORD* p) {
  auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<const WORD*>((v + 3) & ~static_cast<std::uintptr_t>(3));
}

// The control that takes the focus when the dialog shows: set when WM_INITDIALOG leaves the
// focus to the dialog manager.
void SetFirstFocus(HWND dlg, HWND control) {
  ControlState<DialogState>::UseLocked(dlg, [&](DialogState& d) { d.firstFocus = control; });
}

HWND FirstFocus(HWND dlg) {
  HWND focus = nullptr;
  ControlState<DialogState>::UseLocked(dlg, [&](const DialogState& d) { focus = d.firstFocus; });
  return focus;
}

// The head of a template, classic or extended, and its font.
struct TemplateHead {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  WORD count = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string cls, title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = FW_NORMAL;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  std::u16string face;
  const WORD* items = nullptr;  // the first item, before its alignment
};

bool IsExtended(LPCDLGTEMPLATEW t) {
  const WORD* raw = reinterpret_cast<const WORD*>(t);
  return raw[0] == 1 && raw[1] == 0xFFFF;
}

TemplateHead ReadHead(LPCDLGTEMPLATEW t) {
  TemplateHead head;
  const WORD* p;
  head.extended = IsExtended(t);
  if (head.extended) {
    const auto* ex = reinterpret_cast<const DLGTEMPLATEEX*>(t);
    head.style = ex->style;
    head.exStyle = ex->exStyle;
    head.count = ex->cDlgItems;
    head.x = ex->x, head.y = ex->y, head.cx = ex->cx, head.cy = ex->cy;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(t) + sizeof(DLGTEMPLATEEX));
  } else {
    head.style = t->style;
    head.exStyle = t->dwExtendedStyle;
    head.count = t->cdit;
    head.x = t->x, head.y = t->y, head.cx = t->cx, head.cy = t->cy;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(t) + sizeof(DLGTEMPLATE));
  }
  // A dialog made to sit inside another takes part in that one's keyboard navigation.
  if (head.style & DS_CONTROL) head.exStyle |= WS_EX_CONTROLPARENT;
  std::u16string menu;
  WORD ord = 0;
  p = ReadNameOrOrdinal(p, &menu, &ord);
  p = ReadNameOrOrdinal(p, &head.cls, &ord);
  while (*p) head.title.push_back(static_cast<char16_t>(*p++));
  ++p;
  if (head.style & DS_SETFONT) {
    head.hasFont = true;
    head.pointSize = *p++;
    if (head.extended) {
      // The extended form carries the font's weight, italic flag and character set.
      head.weight = *p++;
      const auto* bytes = reinterpret_cast<const BYTE*>(p);
      head.italic = bytes[0];
      head.charset = bytes[1];
      ++p;
    }
    while (*p) head.face.push_back(static_cast<char16_t>(*p++));
    ++p;
  }
  head.items = p;
  return head;
}

// Dialog units in pixels: a horizontal unit is a quarter of the font's average character
// width, a vertical one an eighth of its height. Without a font of its own a dialog has the
// base units of the default dialog font.
struct BaseUnits {
  int x = 8;
  int y = 16;
  int DuX(int v) const { return MulDiv(v, x, 4); }
  int DuY(int v) const { return MulDiv(v, y, 8); }
};

// The template's font at the screen's DPI; null when it cannot be made.
HFONT CreateTemplateFont(const TemplateHead& head) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return CreateFontW(-MulDiv(head.pointSize, dpi, 72), 0, 0, 0, head.weight, head.italic, FALSE, FALSE, head.charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     head.face.c_str());
}

// The average width is taken over the 52 letters, as the dialog manager measures it.
BaseUnits MeasureBaseUnits(HFONT font) {
  BaseUnits units;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return units;
  HGDIOBJ previous = SelectObject(dc, font);
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{};
  TEXTMETRICW metrics{};
  if (GetTextExtentPoint32W(dc, kLetters, 52, &extent) && GetTextMetricsW(dc, &metrics) && extent.cx > 0 &&
      metrics.tmHeight > 0) {
    units.x = (extent.cx / 26 + 1) / 2;
    units.y = metrics.tmHeight;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  return units;
}

HWND CreateFromTemplate(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const TemplateHead head = ReadHead(t);
  const std::u16string className = head.cls.empty() ? u"#32770" : head.cls;
  HFONT font = head.hasFont ? CreateTemplateFont(head) : nullptr;
  const BaseUnits units = font ? MeasureBaseUnits(font) : BaseUnits{};
  // The template gives the client area; the frame comes around it.
  RECT frame{0, 0, units.DuX(head.cx), units.DuY(head.cy)};
  AdjustWindowRectEx(&frame, head.style, FALSE, head.exStyle);
  HWND dlg = CreateWindowExW(head.exStyle, className.c_str(), head.title.c_str(), head.style & ~WS_VISIBLE,
                             units.DuX(head.x), units.DuY(head.y), frame.right - frame.left, frame.bottom - frame.top,
                             owner, nullptr, instance, nullptr);
  if (!dlg) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) {
    ControlState<DialogState>::UseLocked(dlg, [&](DialogState& d) { d.ownedFont = font; });
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND firstTab = nullptr;
  const WORD* p = head.items;
  for (WORD i = 0; i < head.count; ++i) {
    p = AlignDword(p);
    DWORD style, exStyle, id;
    short x, y, cx, cy;
    if (head.extended) {
      const auto* item = reinterpret_cast<const DLGITEMTEMPLATEEX*>(p);
      style = item->style, exStyle = item->exStyle, id = item->id;
      x = item->x, y = item->y, cx = item->cx, cy = item->cy;
      p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + sizeof(DLGITEMTEMPLATEEX));
    } else {
      const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
      style = item->style, exStyle = item->dwExtendedStyle, id = item->id;
      x = item->x, y = item->y, cx = item->cx, cy = item->cy;
      p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + sizeof(DLGITEMTEMPLATE));
    }
    std::u16string itemClass, itemText;
    WORD classOrd = 0, textOrd = 0;
    p = ReadNameOrOrdinal(p, &itemClass, &classOrd);
    p = ReadNameOrOrdinal(p, &itemText, &textOrd);
    const WORD extra = *p++;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
    if (classOrd) {
      static const char16_t* const kAtoms[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
      itemClass = classOrd >= 0x80 && classOrd <= 0x85 ? kAtoms[classOrd - 0x80] : u"Static";
    }
    HWND c = CreateWindowExW(exStyle, itemClass.c_str(), itemText.c_str(), style | WS_CHILD, units.DuX(x),
                             units.DuY(y), units.DuX(cx), units.DuY(cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!c) {
      DestroyWindow(dlg);
      return nullptr;
    }
    if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!firstTab && (style & WS_TABSTOP) && !(style & WS_DISABLED)) firstTab = c;
  }
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam) && firstTab && IsWindow(firstTab)) {
    // Focus goes to the first tab stop when the box is shown.
    SetFirstFocus(dlg, firstTab);
  }
  if (!IsWindow(dlg)) return nullptr;
  if (head.style & WS_VISIBLE) {
    if (HWND f = FirstFocus(dlg); f && IsWindow(f)) FocusDialogControl(f);
    ShowWindow(dlg, SW_SHOW);
  }
  return dlg;
}

}  // namespace

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  return CreateFromTemplate(instance, t, owner, proc, initParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (t) {
    // A modal dialog shows after WM_INITDIALOG, whatever its template says.
    HWND dlg = nullptr;
    dlg = CreateFromTemplate(instance, t, owner, proc, initParam);
    if (!dlg) return -1;
    if (HWND f = FirstFocus(dlg); f && IsWindow(f)) FocusDialogControl(f);
    WCHAR caption[256];
    GetWindowTextW(dlg, caption, 256);
    ModalBoxInfo info{dlg, true, caption, u"", static_cast<UINT>(ReadHead(t).style), ButtonIds(dlg), IDCANCEL, 0, 0};
    return RunModal(dlg, info, IDCANCEL);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}
