#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/object.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

std::u16string TextOf(HWND h) {
  WCHAR buf[256];
  GetWindowTextW(h, buf, 256);
  return buf;
}

std::u16string ClassOf(HWND h) {
  WCHAR buf[64];
  GetClassNameW(h, buf, 64);
  return buf;
}

tw::testing::TestWindow MakeOwner() {
  return tw::testing::TestWindow(
      {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 800, .height = 600, .text = u"Main"});
}

TEST(UserMessageBox, WithoutAScriptItPrintsAndTakesTheDefaultButton) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Disk full", nullptr, MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Tarnwick", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error: Disk full"), std::string::npos);
  EXPECT_NE(err.find("Tarnwick: Save?"), std::string::npos);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0xE), 0);  // no such button set
  EXPECT_EQ(MessageBoxIndirectW(nullptr), 0);
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x5556), u"x", u"y", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// What the box looks like from its CBT hook at the first activation.
struct Seen {
  HWND box = nullptr;
  std::u16string boxClass;
  HWND owner = nullptr;
  std::u16string yesClass;
  std::u16string noText;
  bool ownerEnabled = true;
  int activations = 0;
};
Seen g_seen;
HHOOK g_cbt = nullptr;

LRESULT BoxCbt(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(w);
    ++g_seen.activations;
    g_seen.box = box;
    g_seen.boxClass = ClassOf(box);
    g_seen.owner = GetWindow(box, GW_OWNER);
    if (HWND yes = GetDlgItem(box, IDYES)) g_seen.yesClass = ClassOf(yes);
    SetWindowTextW(GetDlgItem(box, IDNO), u"Keep");
    g_seen.noText = TextOf(GetDlgItem(box, IDNO));
    g_seen.ownerEnabled = IsWindowEnabled(g_seen.owner) != FALSE;
    LRESULT r = CallNextHookEx(g_cbt, code, w, l);
    UnhookWindowsHookEx(g_cbt);
    g_cbt = nullptr;
    return r;
  }
  return CallNextHookEx(g_cbt, code, w, l);
}

TEST(UserMessageBox, IsADialogOfButtonsThatAScriptPressesAndACbtHookSees) {
  tw::testing::TestWindow owner = MakeOwner();
  tw::testing::ScriptedBoxes boxes;
  boxes.Press(IDNO);
  g_seen = Seen{};
  g_cbt = SetWindowsHookExW(WH_CBT, &BoxCbt, nullptr, GetCurrentThreadId());
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof p;
  p.hwndOwner = owner;
  p.lpszText = u"Close all tabs?";
  p.lpszCaption = u"Tarnwick";
  p.dwStyle = MB_YESNO | MB_USERICON;
  p.lpszIcon = MAKEINTRESOURCEW(32514);
  p.dwLanguageId = 0x0411;
  EXPECT_EQ(MessageBoxIndirectW(&p), IDNO);
  EXPECT_EQ(g_seen.boxClass, u"#32770");
  EXPECT_EQ(g_seen.owner, owner);
  EXPECT_EQ(g_seen.yesClass, u"Button");
  EXPECT_EQ(g_seen.noText, u"Keep");
  EXPECT_FALSE(g_seen.ownerEnabled);  // modal: the owner is disabled while the box runs
  EXPECT_EQ(g_seen.activations, 1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(g_seen.box));
  auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Tarnwick");
  EXPECT_EQ(shown[0].text, u"Close all tabs?");
  EXPECT_EQ(shown[0].buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(shown[0].icon, 32514u);
  EXPECT_EQ(shown[0].languageId, 0x0411u);
}

// Start-up code that puts the focus into the main window while a box asks would otherwise
// leave the keyboard with the disabled owner: the box's Enter and Escape would do nothing.
TEST(UserMessageBox, TheDisabledOwnerAndItsChildrenTakeNoFocusFromTheOpenBox) {
  tw::testing::TestWindow owner = MakeOwner();
  HWND child = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner, nullptr, nullptr, nullptr);
  tw::testing::ScriptedBoxes boxes;
  HWND activeAfter = nullptr, focusAfter = nullptr, button = nullptr, box = nullptr;
  HWND refusedChild = reinterpret_cast<HWND>(1), refusedOwner = reinterpret_cast<HWND>(1);
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    box = info.box;
    button = GetDlgItem(info.box, IDOK);
    refusedChild = SetFocus(child);
    refusedOwner = SetFocus(owner);
    activeAfter = GetActiveWindow();
    focusAfter = GetFocus();
    PostMessageW(info.box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(MessageBoxW(owner, u"Restore the tabs?", u"Tarnwick", MB_OKCANCEL), IDOK);
  EXPECT_EQ(refusedChild, nullptr);
  EXPECT_EQ(refusedOwner, nullptr);
  EXPECT_EQ(activeAfter, box);
  EXPECT_EQ(focusAfter, button);
  // Enabled again, the owner's child takes the focus as before.
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  DestroyWindow(child);
}

TEST(UserMessageBox, AWatcherThreadCanFindTheOpenBoxAndPressItsButton) {
  tw::testing::TestWindow owner = MakeOwner();
  tw::testing::ScriptedBoxes boxes;
  boxes.LeaveOpen();
  const DWORD ownerThread = GetCurrentThreadId();
  std::atomic<bool> sawFocusOnButton{false};
  std::thread watcher([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    HWND box = nullptr;
    // The single button of an OK box has the id 2.
    EXPECT_TRUE(
        tw::testing::WaitUntil([&] { return (box = GetWindow(owner, GW_ENABLEDPOPUP)) && GetDlgItem(box, IDCANCEL); }));
    AttachThreadInput(GetCurrentThreadId(), ownerThread, TRUE);
    sawFocusOnButton = GetFocus() == GetDlgItem(box, IDCANCEL);
    SetWindowTextW(GetDlgItem(box, IDCANCEL), u"OK(3)");
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    AttachThreadInput(GetCurrentThreadId(), ownerThread, FALSE);
  });
  EXPECT_EQ(MessageBoxW(owner, u"Starting", u"Tarnwick", MB_OK | MB_ICONINFORMATION), IDOK);
  watcher.join();
  EXPECT_TRUE(sawFocusOnButton.load());
}

TEST(UserMessageBox, OurWindowHeldByAnotherProcessIsKeptFromInputWhileItsBoxAsks) {
  // A page window of ours inside a frame of another process, as an engine's page is.
  tw::testing::TestWindow page({.style = WS_POPUP | WS_VISIBLE, .width = 160, .height = 90, .text = u"Page"});
  tw::testing::ChildProcess frame = tw::testing::ChildProcess::InMode(
      "foreign_host", {std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<HWND>(page)))},
      {.readOutput = true, .writeInput = true});
  // The frame takes the page through this thread, which answers while it waits for the word.
  std::future<std::optional<std::string>> adopted = std::async(std::launch::async, [&] { return frame.ReadLine(); });
  ASSERT_TRUE(tw::testing::PumpUntil(
      [&] { return adopted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  ASSERT_EQ(adopted.get(), "adopted");
  const HWND frameWindow = GetParent(page);
  ASSERT_NE(frameWindow, nullptr);
  tw::testing::ScriptedBoxes boxes;
  HWND owner = nullptr;
  bool pageEnabled = true;
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    owner = GetWindow(info.box, GW_OWNER);
    pageEnabled = IsWindowEnabled(page) != FALSE;
    PostMessageW(info.box, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(MessageBoxW(page, u"x", u"a.example says", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(owner, frameWindow);  // the box belongs to the frame that shows the page
  EXPECT_FALSE(pageEnabled);
  EXPECT_TRUE(IsWindowEnabled(page));
  frame.CloseInput();
  EXPECT_EQ(frame.Wait(), 0);
}

// A dialog template in memory: a header and items, each item DWORD-aligned.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, const char16_t* title, short cx, short cy) {
    DLGTEMPLATE t{style, 0, 0, 10, 10, cx, cy};
    Append(&t, sizeof t);
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
  }
  void Item(WORD atom, WORD id, DWORD style, const char16_t* text) {
    Align();
    DLGITEMTEMPLATE it{static_cast<DWORD>(style | WS_CHILD | WS_VISIBLE), 0, 5, static_cast<short>(5 + 15 * count_), 80, 12, id};
    Append(&it, sizeof it);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
    ++count_;
    reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit = count_;
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  void Append(const void* p, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Word(WORD w) { Append(&w, 2); }
  void Text(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    Word(0);
  }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<BYTE> bytes_;
  WORD count_ = 0;
};

enum { kEdit = 100, kCheck = 101, kList = 102, kCombo = 103 };

struct DialogOutcome {
  std::u16string text;
  UINT checked = 0;
  int listSel = -2;
  int changes = 0;
  std::u16string comboText;
};
DialogOutcome g_outcome;

INT_PTR TestDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG:
      g_outcome.changes = 0;
      SetDlgItemTextW(dlg, kEdit, reinterpret_cast<LPCWSTR>(l));
      SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
      SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"second"));
      SendDlgItemMessageW(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"alpha"));
      SendDlgItemMessageW(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"beta"));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == kEdit && HIWORD(w) == EN_CHANGE) ++g_outcome.changes;
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        WCHAR buf[64];
        GetDlgItemTextW(dlg, kEdit, buf, 64);
        g_outcome.text = buf;
        g_outcome.checked = IsDlgButtonChecked(dlg, kCheck);
        g_outcome.listSel = static_cast<int>(SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0));
        GetDlgItemTextW(dlg, kCombo, buf, 64);
        g_outcome.comboText = buf;
        EndDialog(dlg, LOWORD(w));
      }
      return TRUE;
    default: return FALSE;
  }
}

TemplateBuilder MakeSettingsTemplate() {
  TemplateBuilder t(static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME), u"Settings", 200, 120);
  t.Item(0x81, kEdit, WS_TABSTOP | WS_BORDER, u"");
  t.Item(0x80, kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, u"Remember");
  t.Item(0x83, kList, WS_TABSTOP, u"");
  t.Item(0x85, kCombo, WS_TABSTOP, u"");
  t.Item(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK");
  t.Item(0x80, IDCANCEL, WS_TABSTOP, u"Cancel");
  return t;
}

TEST(UserDialog, AScriptDrivesTheControlsOfAModalDialog) {
  tw::testing::TestWindow owner = MakeOwner();
  TemplateBuilder t = MakeSettingsTemplate();
  tw::testing::ScriptedBoxes boxes;
  boxes.Do([](const tw::ModalBoxInfo& info) {
    EXPECT_TRUE(info.isDialog);
    EXPECT_EQ(info.caption, u"Settings");
    EXPECT_EQ(GetFocus(), GetDlgItem(info.box, kEdit));  // the first tab stop
    EXPECT_EQ(ClassOf(GetDlgItem(info.box, kList)), u"ListBox");
    SetDlgItemTextW(info.box, kEdit, u"hello");
    SendDlgItemMessageW(info.box, kCheck, BM_CLICK, 0, 0);
    SendDlgItemMessageW(info.box, kList, LB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(info.box, kCombo, CB_SETCURSEL, 1, 0);
    PostMessageW(info.box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), owner, &TestDlgProc, reinterpret_cast<LPARAM>(u"start")), IDOK);
  EXPECT_EQ(g_outcome.text, u"hello");
  EXPECT_EQ(g_outcome.checked, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(g_outcome.listSel, 1);
  EXPECT_EQ(g_outcome.comboText, u"beta");
  EXPECT_EQ(g_outcome.changes, 2);  // WM_INITDIALOG's text and the script's
  EXPECT_EQ(boxes.shown().at(0).buttons, (std::vector<int>{kCheck, IDOK, IDCANCEL}));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST(UserDialog, WithoutAScriptAModalDialogIsCancelled) {
  TemplateBuilder t = MakeSettingsTemplate();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(u"kept")), IDCANCEL);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Settings"), std::string::npos);
  EXPECT_EQ(g_outcome.text, u"kept");
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, &TestDlgProc, 0), -1);
}

TEST(UserDialog, EnterPressesTheDefaultButtonOnlyWhileItIsEnabled) {
  TemplateBuilder t(static_cast<DWORD>(WS_POPUP | WS_CAPTION), u"Enter", 200, 80);
  t.Item(0x81, kEdit, WS_TABSTOP, u"");
  t.Item(0x80, kCheck, BS_DEFPUSHBUTTON | WS_TABSTOP, u"Apply");
  t.Item(0x80, IDOK, WS_TABSTOP, u"OK");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(u""));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(kCheck, DC_HASDEFID));
  SendMessageW(dlg, DM_SETDEFID, IDOK, 0);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));

  MSG enter{GetDlgItem(dlg, kEdit), WM_KEYDOWN, VK_RETURN, 0};
  const std::size_t beeps = tw::MessageBeepsPlayed().size();
  EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
  g_outcome.text = u"untouched";
  EXPECT_TRUE(IsDialogMessageW(dlg, &enter));
  EXPECT_EQ(g_outcome.text, u"untouched");  // no IDOK reached the dialog
  EXPECT_EQ(tw::MessageBeepsPlayed().size(), beeps + 1);

  EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
  SetDlgItemTextW(dlg, kEdit, u"typed");
  EXPECT_TRUE(IsDialogMessageW(dlg, &enter));
  EXPECT_EQ(g_outcome.text, u"typed");
  DestroyWindow(dlg);
}

TEST(UserDialog, TabMovesTheKeyboardAlongTheVisibleEnabledTabStopsAndAroundTheEnd) {
  TemplateBuilder t = MakeSettingsTemplate();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(u"start"));
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetFocus(GetDlgItem(dlg, kEdit));
  // The list goes out of the order while hidden, the check box while disabled.
  ShowWindow(GetDlgItem(dlg, kList), SW_HIDE);
  EnableWindow(GetDlgItem(dlg, kCheck), FALSE);
  const auto tab = [&] {
    MSG key{GetFocus(), WM_KEYDOWN, VK_TAB, 0};
    EXPECT_TRUE(IsDialogMessageW(dlg, &key));
    return GetDlgCtrlID(GetFocus());
  };
  EXPECT_EQ(tab(), kCombo);
  EXPECT_EQ(tab(), IDOK);
  EXPECT_EQ(tab(), IDCANCEL);
  EXPECT_EQ(tab(), kEdit);  // around the end
  EXPECT_EQ(SendDlgItemMessageW(dlg, kEdit, EM_GETSEL, 0, 0), MAKELONG(0, 5));  // "start" selected
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, kEdit), TRUE), GetDlgItem(dlg, IDCANCEL));
  ShowWindow(GetDlgItem(dlg, kList), SW_SHOW);
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, kEdit), FALSE), GetDlgItem(dlg, kList));
  DestroyWindow(dlg);
}

// The keyboard stays with the dialog's controls across a loss of the activation: another
// window taking it, and the process losing the display's focus (which leaves no focus at all),
// give it back to the control that had it; a dialog given the focus itself passes it on.
TEST(UserDialog, TheFocusedControlTakesTheKeyboardAgainWhenTheDialogIsActivatedAgain) {
  tw::testing::TestWindow other = MakeOwner();
  TemplateBuilder t = MakeSettingsTemplate();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(u""));
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetFocus(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit)) << "the first tab stop, nothing being saved";
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  SetActiveWindow(other);
  EXPECT_EQ(GetFocus(), static_cast<HWND>(other));
  SetActiveWindow(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
  SetActiveWindow(nullptr);
  SetFocus(nullptr);
  SetActiveWindow(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
  // A saved control that can no longer take the keyboard leaves it to the first tab stop.
  SetActiveWindow(other);
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  SetActiveWindow(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));
  DestroyWindow(dlg);
}

TEST(UserDialog, DialogItemIntegersAndModelessDialogs) {
  TemplateBuilder t = MakeSettingsTemplate();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(u""));
  ASSERT_NE(dlg, nullptr);
  BOOL ok = FALSE;
  SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-42), TRUE);
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, kEdit, &ok, TRUE)), -42);
  EXPECT_TRUE(ok);
  SetDlgItemTextW(dlg, kEdit, u"12x");
  GetDlgItemInt(dlg, kEdit, &ok, FALSE);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
  EXPECT_EQ(SendDlgItemMessageW(dlg, kList, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(dlg, kList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"SECOND")), 1);
  EXPECT_EQ(SendDlgItemMessageW(dlg, kList, LB_GETTEXTLEN, 5, 0), LB_ERR);
  EXPECT_TRUE(DestroyWindow(dlg));
}

// A page made with DS_CONTROL inside a dialog, as a property sheet holds its pages: the keyboard
// goes through the page's controls in their place in the dialog's order; an access key ("&R")
// presses its button and a label's moves to the control after the label, with Alt anywhere and
// alone where the focus takes no characters; Enter reaches a control that asks for it.
enum { kPageEdit = 200, kPageCheck = 201, kPageLabel = 202, kPageName = 203, kTakesEnter = 204 };
int g_enterTaken = 0;

INT_PTR PageDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

LRESULT TakesEnterProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETDLGCODE) {
    const MSG* asked = reinterpret_cast<const MSG*>(l);
    return asked && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN ? DLGC_WANTMESSAGE : 0;
  }
  if (msg == WM_KEYDOWN && w == VK_RETURN) ++g_enterTaken;
  return DefWindowProcW(hwnd, msg, w, l);
}

TEST(UserDialog, TheKeyboardReachesAPagesControlsByTabAndAccessKeyAndEnterReachesAControlThatAsks) {
  TemplateBuilder outer(static_cast<DWORD>(WS_POPUP | WS_CAPTION), u"Sheet", 200, 160);
  outer.Item(0x81, kEdit, WS_TABSTOP, u"");
  outer.Item(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK");
  HWND dlg = CreateDialogIndirectParamW(nullptr, outer.get(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(u""));
  ASSERT_NE(dlg, nullptr);
  TemplateBuilder inner(static_cast<DWORD>(WS_CHILD | WS_VISIBLE | DS_CONTROL), u"", 150, 80);
  inner.Item(0x81, kPageEdit, WS_TABSTOP, u"");
  inner.Item(0x80, kPageCheck, BS_AUTOCHECKBOX | WS_TABSTOP, u"&Remember");
  inner.Item(0x82, kPageLabel, 0, u"&Name:");
  inner.Item(0x81, kPageName, WS_TABSTOP, u"");
  HWND page = CreateDialogIndirectParamW(nullptr, inner.get(), dlg, &PageDlgProc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(GetWindowLongW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  ShowWindow(dlg, SW_SHOW);
  SetFocus(GetDlgItem(dlg, kEdit));

  const auto send = [&](UINT message, WPARAM key) {
    MSG m{GetFocus(), message, key, 0};
    EXPECT_TRUE(IsDialogMessageW(dlg, &m));
    return GetDlgCtrlID(GetFocus());
  };
  // The page stands after the dialog's own controls, which it was made after.
  EXPECT_EQ(send(WM_KEYDOWN, VK_TAB), IDOK);
  EXPECT_EQ(send(WM_KEYDOWN, VK_TAB), kPageEdit);
  EXPECT_EQ(send(WM_KEYDOWN, VK_TAB), kPageCheck);
  EXPECT_EQ(send(WM_KEYDOWN, VK_TAB), kPageName);  // the label is no tab stop
  EXPECT_EQ(send(WM_KEYDOWN, VK_TAB), kEdit);      // around the end, out of the page
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(page, kPageEdit), TRUE), GetDlgItem(dlg, IDOK));

  // Alt+R from the dialog's edit presses the page's check box; R alone on the box, which takes
  // no characters, presses it again; Alt+N puts the keyboard into the field after "&Name:".
  EXPECT_EQ(send(WM_SYSCHAR, u'r'), kPageCheck);
  EXPECT_EQ(IsDlgButtonChecked(page, kPageCheck), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(send(WM_CHAR, u'R'), kPageCheck);
  EXPECT_EQ(IsDlgButtonChecked(page, kPageCheck), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(send(WM_SYSCHAR, u'n'), kPageName);
  // In an edit the letter is typed, not taken as an access key.
  send(WM_CHAR, u'r');
  EXPECT_EQ(GetFocus(), GetDlgItem(page, kPageName));
  EXPECT_EQ(IsDlgButtonChecked(page, kPageCheck), static_cast<UINT>(BST_UNCHECKED));
  WCHAR typed[8] = {};
  GetDlgItemTextW(page, kPageName, typed, 8);
  EXPECT_EQ(std::u16string(typed), u"r");

  // Enter in a control that asks for it reaches the control; the default button stays unpressed.
  WNDCLASSEXW takesEnter{};
  takesEnter.cbSize = sizeof takesEnter;
  takesEnter.lpfnWndProc = &TakesEnterProc;
  takesEnter.lpszClassName = u"TakesEnter";
  ASSERT_NE(RegisterClassExW(&takesEnter), 0);
  HWND area = CreateWindowExW(0, u"TakesEnter", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 100, 80, 20, page,
                              reinterpret_cast<HMENU>(kTakesEnter), nullptr, nullptr);
  ASSERT_NE(area, nullptr);
  SetFocus(area);
  g_enterTaken = 0;
  g_outcome.text = u"untouched";
  send(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(g_enterTaken, 1);
  EXPECT_EQ(g_outcome.text, u"untouched");  // no IDOK reached the dialog
  DestroyWindow(dlg);
  UnregisterClassW(u"TakesEnter", nullptr);
}

}  // namespace
