// The notification area and the global hot keys: icons recorded with and without a
// notification area, docked when one appears, a click reaching the icon's callback, and a key
// held by one window refused to another.
#include <gtest/gtest.h>

#include "platform/shell/notifyicon.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/TrayStandIn.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/user/hotkey.h"

namespace {

using tw::testing::TrayStandIn;

NOTIFYICONDATAW Icon(HWND owner, const char16_t* tip) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 100;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_APP + 1;
  for (int i = 0; tip[i] && i < 127; ++i) data.szTip[i] = tip[i];
  return data;
}

TEST(NotifyArea, WithoutANotificationAreaAnIconIsOnlyRecordedAndATrayThatAppearsLaterDocksIt) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow owner;
  NOTIFYICONDATAW data = Icon(owner, u"Tarnwick 6.5");
  // FALSE does not mean that nothing happened: the icon is on record, undocked, and waits for a
  // tray.
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "nowhere to show it";
  ASSERT_EQ(tw::NotifyIcons().size(), 1u);
  EXPECT_EQ(tw::NotifyIcons()[0].tip, u"Tarnwick 6.5");
  EXPECT_FALSE(tw::NotifyIcons()[0].docked);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "one icon per owner and id";
  {
    // The tray's mere appearance docks the recorded icon; no further call is made for it.
    TrayStandIn tray;
    ASSERT_EQ(TrayStandIn::Shown().size(), 1u);
    EXPECT_EQ(TrayStandIn::Shown()[0].callbackMessage, UINT(WM_APP + 1));
    // With this flag alone the tip is the one field to be taken over, so "Tarnwick" becomes
    // "Xarnwick".
    data.uFlags = NIF_TIP;
    data.szTip[0] = u'X';
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_EQ(TrayStandIn::Shown()[0].tip, u"Xarnwick 6.5");
    EXPECT_EQ(tray.updates, 1);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_EQ(tray.undocks, 1);
  }
  // The delete removed the record as well as the docked icon, so the next delete finds nothing.
  EXPECT_TRUE(tw::NotifyIcons().empty());
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST(NotifyArea, AClickOnADockedIconReachesItsOwnerAsTheCallbackMessage) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow owner;
  TrayStandIn tray;
  NOTIFYICONDATAW data = Icon(owner, u"tip");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  ASSERT_TRUE(TrayStandIn::Click(owner, 100, WM_LBUTTONUP));
  EXPECT_FALSE(TrayStandIn::Click(owner, 7, WM_LBUTTONUP)) << "no such icon";
  // The click arrives as a posted message, so the queue has to be pumped before the window has
  // seen it.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return owner.Count(WM_APP + 1) == 1; }));
  const auto message = owner.messages(WM_APP + 1).at(0);
  // The icon's id comes in wParam and the mouse message in lParam, which lets one callback message
  // serve several icons.
  EXPECT_EQ(message.wParam, WPARAM(100));
  EXPECT_EQ(message.lParam, LPARAM(WM_LBUTTONUP));
}

TEST(NotifyArea, AHotKeyHeldByOneWindowIsRefusedToAnotherAndItsPressReachesItsHolder) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow holder, other;
  ASSERT_TRUE(RegisterHotKey(holder, 0x8002, MOD_CONTROL | MOD_ALT, 'T'));
  // The key and its modifiers are held across windows, so another window and another id do not
  // help.
  EXPECT_FALSE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT, 'T'));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_HOTKEY_ALREADY_REGISTERED));
  EXPECT_FALSE(RegisterHotKey(holder, 0x8002, MOD_SHIFT, 'U')) << "the id is taken on that window";
  EXPECT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL, 'T')) << "other modifiers make another key";
  // Nobody holds the key with these modifiers: they must match exactly, and Alt alone is not
  // Control with Alt.
  EXPECT_FALSE(tw::PressHotKey(MOD_ALT, 'T'));
  ASSERT_TRUE(tw::PressHotKey(MOD_CONTROL | MOD_ALT, 'T'));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return holder.Count(WM_HOTKEY) == 1; }));
  const auto message = holder.messages(WM_HOTKEY).at(0);
  EXPECT_EQ(message.wParam, WPARAM(0x8002));
  // Modifiers are in the low word and the key in the high one: Control (2) and Alt (1) make 3, and
  // 'T' is 0x54, giving 0x00540003.
  EXPECT_EQ(message.lParam, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'T'));
  EXPECT_EQ(other.Count(WM_HOTKEY), 0u);
  EXPECT_TRUE(UnregisterHotKey(holder, 0x8002));
  // The id was given up by the first call, so there is nothing left to release.
  EXPECT_FALSE(UnregisterHotKey(holder, 0x8002));
  EXPECT_TRUE(RegisterHotKey(other, 2, MOD_CONTROL | MOD_ALT, 'T')) << "a released key is free again";
}

}  // namespace
