/*
 * Builds dialog templates byte by byte in memory, creates modeless dialogs from them and checks
 * what the dialogs make of the bytes. The first test reads the font back from the dialog, measures
 * it with a separate device context and derives from that where the check box should lie. The
 * second test relies on the focus given while the dialog is created, then reads the edit's
 * selection and types over it. The order of the appended fields is the format itself, so a field
 * added, dropped or moved shifts everything after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// An extended template with one check box at (10, 20), 40 by 8 dialog units.
std::vector<BYTE> ExtendedTemplate(WORD weight, BYTE italic, BYTE charset) {
  std::vector<BYTE> bytes;
  auto append = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  auto word = [&](WORD w) { append(&w, 2); };
  auto text = [&](const char16_t* s) {
    for (; *s; ++s) word(*s);
    word(0);
  };
  // The leading 1 and 0xFFFF mark the extended format. DS_SETFONT announces the size, weight,
  // italic, charset and face name that follow the title; without it those bytes would be read as
  // the first item.
  DLGTEMPLATEEX head{1, 0xFFFF, 0, 0, DWORD(WS_POPUP | WS_CAPTION | DS_SETFONT), 1, 0, 0, 200, 100};
  append(&head, sizeof head);
  word(0);  // no menu
  word(0);  // the dialog class
  text(u"\u30e9\u30a4\u30bb\u30f3\u30b9\u78ba\u8a8d");
  word(9);  // points
  word(weight);
  // Italic and charset take one byte each, so together they fill a single word.
  const BYTE flags[] = {italic, charset};
  append(flags, 2);
  text(u"DejaVu Sans");
  while (bytes.size() % 4) bytes.push_back(0);
  // The item header has to start at a multiple of four bytes from the template's beginning, hence
  // the padding before it.
  DLGITEMTEMPLATEEX item{0, 0, DWORD(WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX), 10, 20, 40, 8, 1095};
  append(&item, sizeof item);
  word(0xFFFF);
  word(0x0080);  // button
  text(u"agree");
  word(0);  // no creation data
  return bytes;
}

// The base units that the font gives, measured here on our own.
POINT BaseUnitsOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  DeleteDC(dc);
  // Averages the 52 letters, rounding to the nearest pixel: a width of 390 gives 390 / 26 = 15,
  // then (15 + 1) / 2 = 8.
  return {(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

TEST(UserDialogTemplate, AnExtendedTemplatesFontIsCarriedAndItsItemsArePlacedByThatFont) {
  // Holds the bold pass's rectangle for the normal pass to compare with, so FW_BOLD must stay
  // first in the list.
  RECT normalRect{};
  for (const WORD weight : {WORD(FW_BOLD), WORD(FW_NORMAL)}) {
    const std::vector<BYTE> bytes = ExtendedTemplate(weight, TRUE, SHIFTJIS_CHARSET);
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                          [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_TRUE(dlg) << GetLastError();
    WCHAR caption[32] = {};
    GetWindowTextW(dlg, caption, 32);
    EXPECT_EQ(std::u16string(caption), u"\u30e9\u30a4\u30bb\u30f3\u30b9\u78ba\u8a8d");

    auto font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    LOGFONTW described{};
    GetObjectW(font, sizeof described, &described);
    EXPECT_EQ(described.lfWeight, LONG(weight));
    EXPECT_TRUE(described.lfItalic);
    EXPECT_EQ(described.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(std::u16string(described.lfFaceName), u"DejaVu Sans");
    HWND item = GetDlgItem(dlg, 1095);
    ASSERT_TRUE(item);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0)), font);

    const POINT units = BaseUnitsOf(font);
    RECT rect{};
    GetWindowRect(item, &rect);
    // Screen coordinates become client coordinates of the dialog, which the template's positions
    // refer to.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rect), 2);
    // Four horizontal or eight vertical dialog units make one base unit. With base units of 8 by
    // 16, the box lies at (20, 40) and measures 80 by 16 pixels.
    EXPECT_EQ(rect.left, MulDiv(10, units.x, 4));
    EXPECT_EQ(rect.top, MulDiv(20, units.y, 8));
    EXPECT_EQ(rect.right - rect.left, MulDiv(40, units.x, 4));
    EXPECT_EQ(rect.bottom - rect.top, MulDiv(8, units.y, 8));
    if (weight == FW_NORMAL) {
      // The bold face is the wider one, so its dialog is laid out wider.
      EXPECT_LT(rect.right - rect.left, normalRect.right - normalRect.left);
    } else {
      normalRect = rect;
    }
    DestroyWindow(dlg);
  }
}

// A classic template, shown at once, with a name edit and an OK button as its tab stops.
std::vector<BYTE> NameTemplate() {
  std::vector<BYTE> bytes;
  auto append = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  auto word = [&](WORD w) { append(&w, 2); };
  auto text = [&](const char16_t* s) {
    for (; *s; ++s) word(*s);
    word(0);
  };
  auto item = [&](DWORD style, short x, WORD id, WORD classAtom, const char16_t* itemText) {
    while (bytes.size() % 4) bytes.push_back(0);
    DLGITEMTEMPLATE head{DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style), 0, x, 10, 60, 12, id};
    append(&head, sizeof head);
    word(0xFFFF);
    word(classAtom);
    text(itemText);
    word(0);
  };
  // The count of 2 must match the item calls below. Without DS_SETFONT no font fields follow the
  // title.
  DLGTEMPLATE head{DWORD(WS_POPUP | WS_CAPTION | WS_VISIBLE), 0, 2, 0, 0, 200, 60};
  append(&head, sizeof head);
  word(0);  // no menu
  word(0);  // the dialog class
  text(u"Properties");
  // The edit comes first so that it is the first tab stop.
  item(ES_AUTOHSCROLL, 10, 1001, 0x0081, u"My garden");
  item(BS_DEFPUSHBUTTON, 100, IDOK, 0x0080, u"OK");
  return bytes;
}

TEST(UserDialogTemplate, TheFirstEditToTakeTheFocusHasItsTextSelectedSoTypingReplacesIt) {
  const std::vector<BYTE> bytes = NameTemplate();
  // Returning TRUE for WM_INITDIALOG leaves it to the dialog to set the focus; FALSE would mean
  // the procedure had set it itself.
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                        [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; },
                                        0);
  ASSERT_TRUE(dlg) << GetLastError();
  HWND edit = GetDlgItem(dlg, 1001);
  ASSERT_EQ(GetFocus(), edit);
  // Starting at 99 makes an unanswered EM_GETSEL fail the checks below.
  DWORD from = 99, to = 99;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  // "My garden" has nine characters, so 0 to 9 covers the whole text.
  EXPECT_EQ(to, 9u);
  // The first character replaces the selection and the others follow it; without a selection the
  // old name would remain in the text.
  for (const char16_t* c = u"Garden page 2"; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 0);
  WCHAR name[32] = {};
  GetWindowTextW(edit, name, 32);
  EXPECT_EQ(std::u16string(name), u"Garden page 2");
  DestroyWindow(dlg);
}

}  // namespace
