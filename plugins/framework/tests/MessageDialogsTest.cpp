// The virtual focus ring over skin buttons, and message boxes with the module's texts that give
// the keyboard focus back after they close.
#include <gtest/gtest.h>

#include "framework/MessageDialogs.h"
#include "framework/SkinButtons.h"
#include "platform/com/stream.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

TEST(MessageDialogs, TheVirtualFocusSkipsHiddenAndDisabledButtonsAndWraps) {
  TSkinImageBtn a, b, c;
  TVirtualFocusControlManager ring;
  for (TSkinImageBtn* button : {&a, &b, &c}) ring.AddControl(button);
  EXPECT_EQ(a.FocusManager(), &ring);
  b.Visible = false;

  ring.SetNextControl();  // none focused: the first that qualifies
  EXPECT_TRUE(a.VirtualFocused());
  ring.SetNextControl();
  EXPECT_EQ(ring.FocusedControlIndex(), 2);
  EXPECT_FALSE(a.VirtualFocused());  // focusing one unfocuses the others
  ring.SetNextControl();
  EXPECT_EQ(ring.FocusedControlIndex(), 0);
  ring.SetPrevControl();
  EXPECT_EQ(ring.FocusedControlIndex(), 2);
  ring.UnSetFocus();
  ring.SetPrevControl();  // none focused: the last that qualifies
  EXPECT_EQ(ring.FocusedControlIndex(), 2);

  c.Enabled = false;
  a.Enabled = false;
  ring.SetNextControl();  // nothing qualifies: the focus stays
  EXPECT_EQ(ring.FocusedControlIndex(), 2);
  ring.RemoveControl(&b);
  EXPECT_EQ(b.FocusManager(), nullptr);
  ring.Clear();
  EXPECT_EQ(a.FocusManager(), nullptr);
}

TEST(MessageDialogs, DefaultAndCancelButtonsOfEachSet) {
  struct Case {
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton, cancelButton;
  } cases[] = {{{mbYes, mbNo}, mbYes, mbNo},
               {{mbOK, mbCancel}, mbOK, mbCancel},
               {{mbAbort, mbRetry, mbIgnore}, mbRetry, mbOK},
               {{mbYes, mbNo, mbCancel}, mbYes, mbCancel}};
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultButtonOf(c.buttons), c.defaultButton);
    EXPECT_EQ(CancelButtonOf(c.buttons), c.cancelButton);
  }
}

TEST(MessageDialogs, BoxesShowTheLanguagesTextsAndAnswerTheirButtons) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScriptedBoxes boxes;
  std::u16string cancelText, yesText;
  bool yesIsDefault = false;
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    const HWND yes = GetDlgItem(info.box, IDYES);
    yesIsDefault = (GetWindowLongPtrW(yes, GWL_STYLE) & BS_DEFPUSHBUTTON) && GetFocus() == yes;
    PostMessageW(info.box, WM_COMMAND, IDYES, 0);
  });
  boxes.Press(IDCANCEL);  // Escape on a box without Cancel answers its cancel button, No
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    WCHAR text[64] = {};
    GetDlgItemTextW(info.box, IDCANCEL, text, 64);
    cancelText = text;
    GetDlgItemTextW(info.box, IDYES, text, 64);
    yesText = text;
    PostMessageW(info.box, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(ConfirmDlg(nullptr, u"Really?", mtConfirmation));
  EXPECT_FALSE(ConfirmDlg(nullptr, u"Really?", mtWarning, u"Own caption"));
  const TButtonCaptionMap stop = {{mbCancel, u"Stop"}};
  EXPECT_EQ(TaskMessageDlg(nullptr, nullptr, u"Go on?", u"", &stop, 0, {mbYes, mbCancel}, mtInformation), 2);

  const std::vector<tw::ModalBoxInfo> shown = boxes.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, u"Confirm");
  EXPECT_EQ(shown[0].buttons, (std::vector<int>{6, 7}));
  EXPECT_TRUE(yesIsDefault);
  EXPECT_EQ(shown[1].caption, u"Own caption");
  EXPECT_EQ(shown[2].caption, u"Information");
  EXPECT_EQ(cancelText, u"Stop");
  EXPECT_EQ(yesText, u"&Yes");  // only the given button's text changes
}

TEST(MessageDialogs, TheFocusReturnsAfterTheBoxUnlessItsWindowHasGone) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  tw::testing::ScriptedBoxes boxes;
  auto window = std::make_unique<tw::testing::TestWindow>();
  SetFocus(*window);
  const HWND focused = GetFocus();
  ASSERT_EQ(focused, window->hwnd());
  boxes.Press(IDOK);
  ShowMessageDlg(nullptr, u"Done", mtInformation, u"", *window);
  SetFocus(nullptr);  // something else took the keyboard as the box closed
  EXPECT_NE(GetFocus(), focused);
  clock.Advance(200);
  EXPECT_TRUE(tw::testing::WaitUntil([&] {
    tw::testing::PumpMessages();
    return GetFocus() == focused;
  }));

  // Hidden after the box, or left for another window: the keyboard stays in the window the user
  // went on to (a hidden window given the focus took the keys typed into the window shown).
  tw::testing::TestWindow other;
  for (const bool hide : {true, false}) {
    SetActiveWindow(*window);
    SetFocus(*window);
    boxes.Press(IDOK);
    ShowMessageDlg(nullptr, u"Done", mtInformation, u"", *window);
    if (hide) ShowWindow(*window, SW_HIDE);
    SetActiveWindow(other);
    SetFocus(other);
    for (int step = 0; step < 2; ++step) {
      clock.Advance(200);
      tw::testing::PumpMessages();
    }
    EXPECT_EQ(GetFocus(), other.hwnd()) << (hide ? "hidden" : "left");
    EXPECT_EQ(GetActiveWindow(), other.hwnd()) << (hide ? "hidden" : "left");
    ShowWindow(*window, SW_SHOW);
  }

  SetActiveWindow(*window);
  SetFocus(*window);
  boxes.Press(IDOK);
  ShowMessageDlg(nullptr, u"Done", mtInformation, u"", *window);
  window.reset();
  clock.Advance(400);
  tw::testing::PumpMessages();
  EXPECT_NE(GetFocus(), focused);
}

TEST(MessageDialogs, CtrlCCopiesTheWholeBoxAsText) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScriptedBoxes boxes;
  boxes.Do([&](const tw::ModalBoxInfo& info) {
    tw::InjectKey(VK_CONTROL, true);
    tw::InjectKey('C', true);
    tw::InjectKey('C', false);
    tw::InjectKey(VK_ESCAPE, true);  // input comes after what is posted: the box closes last
    tw::InjectKey(VK_ESCAPE, false);
  });
  EXPECT_FALSE(ConfirmDlg(nullptr, u"Delete it?", mtConfirmation));
  tw::InjectKey(VK_CONTROL, false);  // the key state is read as the keys are handled
  tw::testing::PumpMessages();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const std::u16string copied = data ? static_cast<const char16_t*>(GlobalLock(data)) : u"";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  const std::u16string line = std::u16string(27, u'-') + u"\r\n";
  EXPECT_EQ(copied, line + u"Confirm\r\n" + line + u"Delete it?\r\n" + line + u"Yes   No   \r\n" + line);
}

}  // namespace
