// Dialogs built from in-memory templates (DLGTEMPLATE and its items), modeless or run in the
// modal loop.
#include <string>

#include "user/Dialogs.h"
#include "user/UserState.h"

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

// Dialog units to pixels with the base units of the default dialog font (8 by 16).
int DuX(int v) { return v * 8 / 4; }
int DuY(int v) { return v * 16 / 8; }

HWND CreateFromTemplate(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const WORD* raw = reinterpret_cast<const WORD*>(t);
  if (raw[0] == 1 && raw[1] == 0xFFFF) {
    // The extended form is not read here.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const WORD* p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(t) + sizeof(DLGTEMPLATE));
  std::u16string menu, cls, title, font;
  WORD ord = 0;
  p = ReadNameOrOrdinal(p, &menu, &ord);
  p = ReadNameOrOrdinal(p, &cls, &ord);
  const std::u16string className = cls.empty() ? u"#32770" : cls;
  while (*p) title.push_back(static_cast<char16_t>(*p++));
  ++p;
  if (t->style & DS_SETFONT) {
    ++p;  // point size
    while (*p) font.push_back(static_cast<char16_t>(*p++));
    ++p;
  }
  HWND dlg = CreateWindowExW(t->dwExtendedStyle, className.c_str(), title.c_str(), t->style & ~WS_VISIBLE, DuX(t->x),
                             DuY(t->y), DuX(t->cx), DuY(t->cy), owner, nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND firstTab = nullptr;
  for (WORD i = 0; i < t->cdit; ++i) {
    p = AlignDword(p);
    const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + sizeof(DLGITEMTEMPLATE));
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
    HWND c = CreateWindowExW(item->dwExtendedStyle, itemClass.c_str(), itemText.c_str(), item->style | WS_CHILD,
                             DuX(item->x), DuY(item->y), DuX(item->cx), DuY(item->cy), dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(item->id)), instance, nullptr);
    if (!c) {
      DestroyWindow(dlg);
      return nullptr;
    }
    if (!firstTab && (item->style & WS_TABSTOP) && !(item->style & WS_DISABLED)) firstTab = c;
  }
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam) && firstTab && IsWindow(firstTab)) {
    // Focus goes to the first tab stop when the box is shown.
    SetFirstFocus(dlg, firstTab);
  }
  if (!IsWindow(dlg)) return nullptr;
  if (t->style & WS_VISIBLE) {
    if (HWND f = FirstFocus(dlg); f && IsWindow(f)) SetFocus(f);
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
    DLGTEMPLATE copyHeader = *t;
    (void)copyHeader;
    dlg = CreateFromTemplate(instance, t, owner, proc, initParam);
    if (!dlg) return -1;
    if (HWND f = FirstFocus(dlg); f && IsWindow(f)) SetFocus(f);
    WCHAR caption[256];
    GetWindowTextW(dlg, caption, 256);
    ModalBoxInfo info{dlg, true, caption, u"", static_cast<UINT>(t->style), ButtonIds(dlg), IDCANCEL, 0, 0};
    return RunModal(dlg, info, IDCANCEL);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}
