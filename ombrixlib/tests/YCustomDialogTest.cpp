/*
 * Runs YCustomDialog and YCustomDialogEx over an owner window and checks their layout, answers,
 * painting and links. A test fills a dialog with texts, buttons, icons or images, queues an action
 * with ScriptedBoxes::Do, and then calls DoModal, which opens the box, lets the action look at it
 * and close it, and returns the answer. The action has to be queued before DoModal, since that
 * call does not return while the box is open. What must be seen in the live box is copied out by
 * Look. Painting and mouse handling are tested by calling the dialog's handlers directly, without
 * an open box.
 */
#include "ombrixlib/YCustomDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;
using ombrixlib_test::FakeUnknown;
using tw::testing::ScriptedBoxes;

// Dialogs whose records a test can read.
class ProbeDialog : public YCustomDialog {
 public:
  using YCustomDialog::YCustomDialog;
  using YCustomDialog::m_buttonInfos;
  using YCustomDialog::m_hIcon;
  using YCustomDialog::m_textInfos;
};
class ProbeDialogEx : public YCustomDialogEx {
 public:
  using YCustomDialogEx::YCustomDialogEx;
  using YCustomDialogEx::m_buttons;
  using YCustomDialogEx::m_textInfos;
};

// Width and height differ, so a drawing that swapped them would show.
class FakeImage : public FakeUnknown<YIImage> {
 public:
  int STDMETHODCALLTYPE GetWidth() override { return 32; }
  int STDMETHODCALLTYPE GetHeight() override { return 24; }
  HBITMAP STDMETHODCALLTYPE CreateHBitmap(COLORREF) override { return nullptr; }
  HICON STDMETHODCALLTYPE CreateHIcon() override { return nullptr; }
  bool STDMETHODCALLTYPE Save(int, const WCHAR*) override { return false; }
  void* STDMETHODCALLTYPE GetDrawer() override { return nullptr; }
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }
};

// Only DrawImage leaves a record, so an image drawn through one of the other methods would make
// the drawn list come out empty.
class FakeGraphics : public FakeUnknown<YIImageGraphics> {
 public:
  std::vector<RECT> drawn;  // x, y, width, height
  HDC STDMETHODCALLTYPE GetDC() override { return nullptr; }
  void STDMETHODCALLTYPE DrawImage(YIImage*, int x, int y, int width, int height) override {
    drawn.push_back(RECT{x, y, width, height});
  }
  void STDMETHODCALLTYPE DrawImagePart(YIImage*, int, int, int, int, int, int) override {}
  void STDMETHODCALLTYPE DrawImageStretch(YIImage*, int, int, int, int, int, int, int, int) override {}
  void STDMETHODCALLTYPE DrawImagePoints(YIImage*, const POINT*, int) override {}
  void STDMETHODCALLTYPE DrawImageRotateFlip(YIImage*, int, int, int, int, int) override {}
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }
};

// A control's place inside its dialog. Treating the rectangle as two points converts both corners
// from screen coordinates in one call.
RECT ClientPlace(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Measures one line with the given font, so that expected sizes follow the installed font and are
// not fixed numbers. The previous font is selected back before the screen DC is released.
SIZE Measure(HFONT font, const std::u16string& text) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return size;
}

class YCustomDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = new FakeResourceManager;
    // The dialogs take this as their default font, and the tests measure with the same handle, so
    // both arrive at equal sizes.
    font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    resources_->defaultFont = font_;
    resources_->AttachTo(client_);
    // The fixture gives up its own reference once the client is attached. resources_ stays usable
    // only through the client's hold on it.
    resources_->Release();
    YyxInit(&client_, nullptr);
    owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  // The font is deleted after YyxTerminate, when the library can no longer be using it.
  void TearDown() override {
    DestroyWindow(owner_);
    YyxTerminate();
    DeleteObject(font_);
  }

  FakeClient client_;
  FakeResourceManager* resources_ = nullptr;
  HFONT font_ = nullptr;
  HWND owner_ = nullptr;
  ScriptedBoxes boxes_;
};

// A copy of the open box's state. Its windows are destroyed by the time DoModal returns, so
// everything the checks need is read while it is open.
struct SeenDialog {
  RECT box{};
  RECT buttons[3]{};
  bool visible[3]{};
  bool enabled[3]{};
  bool tabStop[3]{};
  std::u16string texts[3];
  HFONT fonts[3]{};
  HWND focus = nullptr;
  HWND controls[3]{};
  std::u16string caption;
};

SeenDialog Look(HWND box) {
  SeenDialog seen;
  GetWindowRect(box, &seen.box);
  WCHAR text[64] = {};
  GetWindowTextW(box, text, 64);
  seen.caption = text;
  for (int i = 0; i < 3; ++i) {
    // The three button controls have the consecutive ids 1104 to 1106 and exist even when fewer
    // buttons were added.
    HWND control = GetDlgItem(box, 1104 + i);
    seen.controls[i] = control;
    seen.buttons[i] = ClientPlace(control);
    seen.visible[i] = IsWindowVisible(control) != FALSE;
    seen.enabled[i] = IsWindowEnabled(control) != FALSE;
    seen.tabStop[i] = (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0;
    GetWindowTextW(control, text, 64);
    seen.texts[i] = text;
    seen.fonts[i] = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  }
  seen.focus = GetFocus();
  return seen;
}

TEST_F(YCustomDialogTest, FixedWidthDialogCentresOrRightAlignsItsButtonsAndAnswersTheFocusedOne) {
  struct Case {
    bool rightAlign;
    LONG first, second;
  };
  // Centred, the two buttons of 102 and the gap of 5 take 209 of 520, and half of the remaining
  // 311 is 155, so the second starts at 155 + 102 + 5 = 262. Right aligned, the second ends at 400
  // + 102 = 502, 18 short of the edge, and the first starts at 293.
  for (const Case& c : {Case{false, 155, 262}, Case{true, 293, 400}}) {
    ProbeDialogEx dialog(owner_, u"Notice", 144);
    dialog.AddTextEx(YPoint(67, 16), u"Heading", false, 0, nullptr);
    dialog.AddText(YPoint(67, 39), u"Body text");
    dialog.AddButtonInfo(102, u"Add", 0);
    dialog.AddButtonInfo(102, u"Cancel", 1);
    // The focus is on the second button, so Enter has to answer 1 although the first button comes
    // earlier.
    dialog.SetButtonFocus(1);
    dialog.SetWidth(520);
    if (c.rightAlign) dialog.SetButtonsRightAlign();
    SeenDialog seen;
    boxes_.Do([&](const tw::ModalBoxInfo& info) {
      seen = Look(info.box);
      // Enter: the dialog answers for the button with the focus.
      PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), 1);

    EXPECT_EQ(seen.caption, u"Notice");
    EXPECT_EQ(seen.box.right - seen.box.left, 520);
    EXPECT_EQ(seen.box.bottom - seen.box.top, 144);
    // Centred on the owner.
    EXPECT_EQ(seen.box.left, 100 + 400 - 260);
    EXPECT_EQ(seen.box.top, 100 + 300 - 72);
    const int lineHeight = Measure(font_, u"Body text").cy;
    const int buttonHeight = lineHeight + 12;
    // The client area is the box height less the caption, and the buttons stand 18 above its
    // bottom.
    const int top = 144 - buttonHeight - GetSystemMetrics(SM_CYCAPTION) - 18;
    EXPECT_EQ(seen.buttons[0].left, c.first);
    EXPECT_EQ(seen.buttons[1].left, c.second);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(seen.buttons[i].right - seen.buttons[i].left, 102);
      EXPECT_EQ(seen.buttons[i].top, top);
      EXPECT_EQ(seen.buttons[i].bottom - seen.buttons[i].top, buttonHeight);
      EXPECT_TRUE(seen.visible[i]);
      EXPECT_EQ(seen.fonts[i], font_);
    }
    EXPECT_EQ(seen.texts[0], u"Add");
    EXPECT_EQ(seen.texts[1], u"Cancel");
    EXPECT_EQ(seen.focus, seen.controls[1]);
    // The third control has no record.
    EXPECT_FALSE(seen.visible[2]);
    // Hiding alone would not do: a disabled control without a tab stop cannot be reached by the
    // keyboard either.
    EXPECT_FALSE(seen.enabled[2]);
    EXPECT_FALSE(seen.tabStop[2]);
  }
}

TEST_F(YCustomDialogTest, ComputedWidthFollowsTheWidestLineOfAllTexts) {
  ProbeDialog dialog(owner_, u"Setup", 120);
  // The widest line stands in the middle of the text, so measuring only the first or the last line
  // would give a box that is too narrow.
  dialog.AddText(YPoint(200, 10), u"short\nthe widest line of them all\nmid");
  dialog.AddText(YPoint(12, 60), u"second text");
  dialog.AddButtonInfo(80, u"OK", 0);
  SeenDialog seen;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    seen = Look(info.box);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog.DoModal(), 0);
  const SIZE widest = Measure(font_, u"the widest line of them all");
  // The box is 93 wider than the widest line. The text's own x of 200 does not count towards the
  // width.
  EXPECT_EQ(seen.box.right - seen.box.left, widest.cx + 93);
  // One button, centred.
  EXPECT_EQ(seen.buttons[0].left, (widest.cx + 93 - 80) / 2);
  EXPECT_FALSE(seen.visible[1]);
  const RECT text = dialog.m_textInfos[0]->rect;
  EXPECT_EQ(text.left, 200);
  EXPECT_EQ(text.right - text.left, widest.cx);
  // The height covers all three lines, while the width is that of the widest one.
  EXPECT_EQ(text.bottom - text.top, 3 * widest.cy);
}

TEST_F(YCustomDialogTest, AnswerIsTheChosenButtonsPlaceOrMinusOneWhenCancelled) {
  struct Case {
    int action;  // 0 Esc, 1 click the first button, 2 Enter on the focused second, 3 close box
    int expected;
  };
  const Case cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, -1}};
  for (const Case& c : cases) {
    YCustomDialog dialog(owner_, u"Choose", 120);
    dialog.AddText(YPoint(10, 10), u"Pick one");
    // Image numbers that differ from the places: the answer is the place, never the image.
    dialog.AddButtonInfo(80, u"First", 10);
    dialog.AddButtonInfo(80, u"Second", 20);
    dialog.SetButtonFocus(1);
    // The action runs inside DoModal once the box is open. The captured case is still alive then,
    // because DoModal is called in the same round.
    boxes_.Do([&](const tw::ModalBoxInfo& info) {
      HWND first = GetDlgItem(info.box, 1104);
      switch (c.action) {
        case 0: tw::testing::PressKey(VK_ESCAPE); break;
        case 1: {
          // A click moves the focus to the button it lands on.
          RECT r{};
          GetWindowRect(first, &r);
          tw::testing::ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
          break;
        }
        case 2: tw::testing::PressKey(VK_RETURN); break;
        default: PostMessageW(info.box, WM_CLOSE, 0, 0); break;
      }
    });
    EXPECT_EQ(dialog.DoModal(), c.expected) << c.action;
  }
  // Nobody to answer: the dialog is cancelled.
  YCustomDialog unanswered(owner_, u"Choose", 120);
  unanswered.AddButtonInfo(80, u"OK", 0);
  EXPECT_EQ(unanswered.DoModal(), -1);
}

TEST_F(YCustomDialogTest, OwnerDrawnButtonsAreDrawnByTheirButtonObjects) {
  auto* skin = new ombrixlib_test::FakeSkinManager;
  skin->answers["HasButtonSkin"] = true;
  skin->AttachTo(client_);
  // The client keeps the skin alive from here on, and the pointer is used further below on the
  // strength of that.
  skin->Release();
  ProbeDialogEx dialog(owner_, u"Skinned", 120);
  dialog.AddButtonInfo(80, u"OK", 0);
  HWND button = nullptr;
  std::vector<ombrixlib_test::SkinCall> drawn;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    button = GetDlgItem(info.box, 1104);
    // Clears the drawings made while the box opened. UpdateWindow then paints at once, so exactly
    // one DrawButton belongs to this repaint.
    skin->calls.clear();
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    drawn = skin->CallsOf("DrawButton");
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog.DoModal(), 0);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].value, 4096);  // focused
  EXPECT_EQ(drawn[0].rect.right, 80);
  // The controls go with the dialog, and their button objects let go of them first.
  EXPECT_FALSE(IsWindow(button));
  // The dialog object outlives its window, so its button objects must not keep the handles of
  // destroyed controls.
  EXPECT_EQ(dialog.m_buttons[0].GetHwnd(), nullptr);
}

TEST_F(YCustomDialogTest, IconsForTheMessageBoxFlagsStandAtTheTopLeft) {
  struct Case {
    unsigned flag;
    bool shown;
  };
  // The four flags from 0x10 to 0x40 each give an icon. 0x50 combines bits of two of them and
  // gives none, just like 0.
  const Case cases[] = {{0x10, true}, {0x20, true}, {0x30, true}, {0x40, true}, {0x50, false}, {0, false}};
  for (const Case& c : cases) {
    ProbeDialog dialog(owner_, u"Icon", 120);
    dialog.SetIcon(c.flag);
    EXPECT_EQ(dialog.m_hIcon != nullptr, c.shown) << c.flag;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 60, 60);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, 60, 60};
    // On a white ground any pixel of another colour must come from the icon.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    dialog.OnPaint(dc);
    bool inked = false, outside = false;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        if (GetPixel(dc, x, y) == RGB(255, 255, 255)) continue;
        // The icon is 32 by 32 with its corner at (12, 11), so it may touch x = 12 to 43 and y =
        // 11 to 42 and nothing else.
        if (x >= 12 && x < 44 && y >= 11 && y < 43) inked = true;
        else outside = true;
      }
    EXPECT_EQ(inked, c.shown) << c.flag;
    EXPECT_FALSE(outside) << c.flag;
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

// Writes the open command of the browser entry. The null value name means the key's default value,
// and the size is in bytes: two for each UTF-16 unit, with the terminating zero included.
void SetBrowserCommand(const std::u16string& command) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Applications\\iexplore.exe\\shell\\open\\command",
                            0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD((command.size() + 1) * 2));
  RegCloseKey(key);
}

TEST_F(YCustomDialogTest, LinksAreUnderlinedBlueAndOpenTheirAddressWhenClicked) {
  // A small script stands in for the browser. It needs the execute permission, and it ends at once
  // with success.
  const fs::path browser = fs::path(tw::testing::CurrentTestRoot()) / "browser";
  std::ofstream(browser) << "#!/bin/sh\nexit 0\n";
  fs::permissions(browser, fs::perms::owner_all);
  SetBrowserCommand(tw::Utf8ToUtf16(browser.string()) + u" %1");
  tw::testing::ShellExecuteLog::Clear();

  ProbeDialog dialog(owner_, u"Links", 120);
  dialog.AddText(YPoint(10, 10), u"plain");
  dialog.AddLink(YPoint(10, 40), u"first line\nsecond", u"http://example.com/", false, 0, nullptr);
  boxes_.Do([&](const tw::ModalBoxInfo& info) { PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); });
  // The dialog runs once so that its texts are measured. The checks below work on the records that
  // remain after the box has closed.
  dialog.DoModal();

  const YCustomDialogTextInfo& link = *dialog.m_textInfos[1];
  ASSERT_TRUE(link.link);
  ASSERT_NE(link.underlineFont, nullptr);
  LOGFONTW look{};
  GetObjectW(link.underlineFont, sizeof look, &look);
  EXPECT_TRUE(look.lfUnderline);
  // Each line has its own rectangle, because the lines differ in width and the pointer is tested
  // against them one by one.
  ASSERT_EQ(link.lineRects.size(), 2u);
  const SIZE firstLine = Measure(link.underlineFont, u"first line");
  EXPECT_EQ(link.lineRects[0].right - link.lineRects[0].left, firstLine.cx);
  // The link starts at y = 40, so its second line begins one line height further down.
  EXPECT_EQ(link.lineRects[1].top, 40 + firstLine.cy);

  // Painted: the link in blue, the plain text in black.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 300, 120);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all{0, 0, 300, 120};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  dialog.OnPaint(dc);
  // Looks for one exact colour in the rectangle, with the right and bottom edges excluded as usual
  // for a RECT.
  auto has = [&](const RECT& r, COLORREF color) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(dc, x, y) == color) return true;
    return false;
  };
  EXPECT_TRUE(has(link.rect, RGB(0, 0, 255)));
  EXPECT_FALSE(has(link.rect, RGB(0, 0, 0)));
  EXPECT_TRUE(has(dialog.m_textInfos[0]->rect, RGB(0, 0, 0)));
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);

  // The pointer over a line of the link shows the hand; leaving it brings the cursor back.
  HCURSOR before = GetCursor();
  dialog.OnMouseMove(0, link.lineRects[0].left + 1, link.lineRects[0].top + 1);
  HCURSOR hand = GetCursor();
  EXPECT_NE(hand, nullptr);
  EXPECT_NE(hand, before);
  ICONINFO shown{}, system{};
  ASSERT_TRUE(GetIconInfo(hand, &shown));
  // The dialog's cursor need not be the same handle as the system's hand, so the two are compared
  // by their hotspots.
  ASSERT_TRUE(GetIconInfo(LoadCursorW(nullptr, IDC_HAND), &system));
  EXPECT_EQ(std::make_pair(shown.xHotspot, shown.yHotspot), std::make_pair(system.xHotspot, system.yHotspot));
  // GetIconInfo makes new bitmaps that the caller has to delete. The colour bitmap can be null.
  for (HBITMAP made : {shown.hbmColor, shown.hbmMask, system.hbmColor, system.hbmMask})
    if (made) DeleteObject(made);
  // Going from one line to the next keeps the hand. The cursor to restore must still be the one
  // from before the link, not the hand itself.
  dialog.OnMouseMove(0, link.lineRects[1].left + 1, link.lineRects[1].top + 1);
  EXPECT_EQ(GetCursor(), hand);
  dialog.OnMouseMove(0, 250, 5);
  EXPECT_EQ(GetCursor(), before);

  // A click beside the link does nothing; on its second line it opens the address.
  dialog.OnLButtonDown(MK_LBUTTON, link.lineRects[1].right + 5, link.lineRects[1].top + 1);
  EXPECT_TRUE(tw::testing::ShellExecuteLog::Records().empty());
  dialog.OnLButtonDown(MK_LBUTTON, link.lineRects[1].left + 1, link.lineRects[1].top + 1);
  auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 1u);
  // The address takes the place of %1 in the registered command and is passed in quotes.
  EXPECT_EQ(records[0].parameters, u"\"http://example.com/\"");
}

TEST_F(YCustomDialogTest, ImagesAreDrawnInTheirOwnSizeAndReleasedWithTheDialog) {
  auto* graphics = new FakeGraphics;
  resources_->graphics = graphics;
  auto* image = new FakeImage;
  {
    // The inner block ends the dialog's life before the image's references are counted again.
    YCustomDialogEx dialog(owner_, u"Pictures", 120);
    dialog.AddImageInfo(YPoint(16, 16), image);
    // One reference belongs to the test and one to the dialog, which gives up its own when it is
    // destroyed.
    EXPECT_EQ(image->refs(), 2u);
    HDC dc = CreateCompatibleDC(nullptr);
    dialog.OnPaint(dc);
    DeleteDC(dc);
    ASSERT_EQ(graphics->drawn.size(), 1u);
    EXPECT_EQ(graphics->drawn[0].left, 16);
    EXPECT_EQ(graphics->drawn[0].top, 16);
    // The fake keeps width and height in right and bottom, so 32 and 24 are the image's size and
    // not its far corner.
    EXPECT_EQ(graphics->drawn[0].right, 32);
    EXPECT_EQ(graphics->drawn[0].bottom, 24);
    EXPECT_EQ(graphics->refs(), 1u);  // the surface of the paint was let go
  }
  EXPECT_EQ(image->refs(), 1u);
  image->Release();
  // The manager's pointer is cleared before the last reference goes, so that nothing in TearDown
  // can reach the released object.
  resources_->graphics = nullptr;
  graphics->Release();
}

}  // namespace
