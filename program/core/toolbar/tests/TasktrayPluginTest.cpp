// The notification-area plug-in over the real event, task and widget services, a real widget
// window named "MainWindow" and the platform's notification area (with the tray stand-in, and
// without one as a desktop without a notification area): its tray states, its icon's clicks and
// menu, the hot key, and minimising where no icon can be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TasktrayPlugin.h"
#include "ToolBarTestSupport.h"
#include "XmlWidgetWindow.h"
#include "platform/shell/notifyicon.h"
#include "platform/testing/TrayStandIn.h"
#include "platform/testing/Wait.h"
#include "platform/user/hotkey.h"
#include "platform/user/menu.h"

namespace {

using toolbar::TasktrayPlugin;
using tw::testing::TrayStandIn;

class TasktrayPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.AddDefinitions(u"<widgets><XmlWidget factory-id='MainLayout' weight='1,1'/></widgets>");
    main_ = services_.CreateWindow(u"MainWindow", u"MainLayout");
    ShowWindow(MainHwnd(), SW_SHOW);
    // The recorders are attached before Start(), so an icon event raised while the plug-in starts
    // would be counted too.
    services_.Listen(u"Tasktray.ShowIcon", shown_);
    services_.Listen(u"Tasktray.HideIcon", hidden_);
    services_.Listen(u"Client.Action.Exit", exits_);
  }
  void TearDown() override {
    // The menu script of a test captures that test's locals by reference, and they are gone by
    // now, so the script is dropped before anything else can open a menu.
    tw::SetMenuScript(nullptr);
    plugin_.Reset();
    // The plug-in is released while its main window still exists, and main_ is kept until after
    // this line because MainHwnd() reads the handle through it.
    if (HWND window = MainHwnd()) DestroyWindow(window);
    main_.Reset();
    tw::testing::PumpMessages();
  }
  HWND MainHwnd() { return XmlWidgetWindow::FromUnknown(main_.Get())->Window(); }
  // The tests check the plug-in's state right after this call without pumping messages, so
  // listeners must have done their work when it returns.
  void Fire(const char16_t* name) {
    auto parameters = YziStringDictionary::Create();
    services_.events->FireEventNow(name, parameters.Get(), nullptr);
  }
  // Settings a test needs at start must be written before this call: the always-shown icon and the
  // hot key are both expected as soon as it returns.
  void Start() {
    plugin_ = TasktrayPlugin::Create();
    Fire(u"Client.Loaded");
    Fire(u"Client.Initialized");
  }
  // The command travels as the value "event" of the arguments, and a name the plug-in does not
  // know comes back as E_INVALIDARG.
  HRESULT Run(const char16_t* command) {
    auto arguments = YziStringDictionary::Create();
    arguments->SetValue(u"event", command);
    return plugin_->Run(arguments.Get(), nullptr);
  }
  bool MainShown() { return IsWindowVisible(MainHwnd()) != FALSE; }

  // Declared first and so destroyed last, after the recorders that listen through it.
  ToolBarServices services_;
  ComPtr<YzIWidget> main_;
  EventRecorder shown_, hidden_, exits_;
  ComPtr<TasktrayPlugin> plugin_;
};

TEST_F(TasktrayPluginTest, PuttingIntoTheTrayTwiceAddsOneIconAndAClickOnItBringsTheWindowBack) {
  TrayStandIn tray;
  Start();
  EXPECT_TRUE(TrayStandIn::Shown().empty()) << "no icon while the window is shown";
  EXPECT_EQ(Run(u"Tasktray.PutInto"), S_OK);
  // The second call succeeds as well but must add neither an icon nor a second ShowIcon event.
  EXPECT_EQ(Run(u"Tasktray.PutInto"), S_OK);
  ASSERT_EQ(TrayStandIn::Shown().size(), 1u);
  EXPECT_EQ(shown_.records.size(), 1u);
  EXPECT_FALSE(MainShown());
  // A copy, since the click below takes the icon out of the list it was read from.
  const tw::NotifyIconRecord icon = TrayStandIn::Shown()[0];
  EXPECT_EQ(icon.id, TasktrayPlugin::kIconId);
  EXPECT_EQ(icon.callbackMessage, TasktrayPlugin::kCallbackMessage);
  EXPECT_NE(icon.tip.find(u" "), std::u16string::npos) << "the name and the version";
  ASSERT_TRUE(TrayStandIn::Click(icon.owner, icon.id, WM_LBUTTONUP));
  // The click reaches the plug-in through the message queue, so its effect shows only once
  // messages are pumped.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !plugin_->InTray(); }));
  EXPECT_TRUE(MainShown());
  EXPECT_TRUE(TrayStandIn::Shown().empty());
  EXPECT_EQ(hidden_.records.size(), 1u);
  EXPECT_EQ(Run(u"Tasktray.TakeOut"), S_OK) << "out already: nothing changes";
  EXPECT_EQ(Run(u"Tasktray.Other"), E_INVALIDARG);
}

TEST_F(TasktrayPluginTest, WithoutANotificationAreaMinimisingLeavesTheWindowOnTheTaskBar) {
  services_.SetSetting(u"client.StdActions-PutIntoWhenMinimize", u"true");
  Start();
  Fire(u"Client.Minimize");
  EXPECT_FALSE(plugin_->InTray());
  EXPECT_FALSE(plugin_->IconShown()) << "the icon follows the shell's answer";
  EXPECT_TRUE(shown_.records.empty());
  EXPECT_TRUE(IsIconic(MainHwnd())) << "minimised, not hidden with nothing to click";
  EXPECT_TRUE(tw::NotifyIcons().empty()) << "no icon left recorded";
}

TEST_F(TasktrayPluginTest, TheAlwaysShownIconStaysAndItsMenuRestoresOrEndsTheProgram) {
  TrayStandIn tray;
  services_.SetSetting(u"client.StdActions-AlwaysShowIcon", u"true");
  Start();
  ASSERT_EQ(TrayStandIn::Shown().size(), 1u) << "shown with the window";
  // This event toggles: the first puts the window into the tray, the second takes it out.
  Fire(u"PutIntoTasktray");
  EXPECT_TRUE(plugin_->InTray());
  Fire(u"PutIntoTasktray");
  EXPECT_FALSE(plugin_->InTray());
  EXPECT_EQ(TrayStandIn::Shown().size(), 1u) << "taking the window out leaves the icon";
  // The icon menu: restore, a separator, end the program.
  std::vector<std::u16string> items;
  // Positions count the separator: 0 restores, 1 is the separator, 2 ends the program. The script
  // holds this variable by reference, so changing it later redirects the next menu.
  UINT choose = 2;
  tw::SetMenuScript([&](const tw::PopupMenuInfo& shownMenu) {
    items.clear();
    for (const auto& item : shownMenu.items) items.push_back(item.text);
    tw::ChooseMenuItem(shownMenu.window, choose);
  });
  const tw::NotifyIconRecord icon = TrayStandIn::Shown()[0];
  ASSERT_TRUE(TrayStandIn::Click(icon.owner, icon.id, WM_RBUTTONUP));
  // The exit event is merely recorded here, so the program runs on and the same icon can be
  // clicked again.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !exits_.records.empty(); }));
  EXPECT_EQ(items, (std::vector<std::u16string>{u"元のサイズに戻す(&R)", u"", u"アプリケーションの終了(&X)"}));
  // The window has to be in the tray first, otherwise the wait for leaving it would succeed at
  // once and prove nothing about the restore item.
  Fire(u"PutIntoTasktray");
  choose = 0;
  ASSERT_TRUE(TrayStandIn::Click(icon.owner, icon.id, WM_RBUTTONUP));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !plugin_->InTray(); }));
  EXPECT_TRUE(MainShown());
  // Turned off while shown, the icon goes at the next change of the options.
  services_.SetSetting(u"client.StdActions-AlwaysShowIcon", u"false");
  Fire(u"Option.Changed");
  EXPECT_TRUE(TrayStandIn::Shown().empty());
}

TEST_F(TasktrayPluginTest, TheHotKeyTogglesTheTrayAndAChangedKeyReplacesTheOld) {
  TrayStandIn tray;
  // Both settings are decimal strings: 84 is the code of 'T', and 3 is MOD_ALT (1) plus
  // MOD_CONTROL (2).
  services_.SetSetting(u"client.StdActions-HotkeyKey", u"84");       // T
  services_.SetSetting(u"client.StdActions-HotkeyModified", u"3");   // Alt+Ctrl
  Start();
  ASSERT_TRUE(plugin_->HotKeyRegistered());
  // True means a registered key matched. The toggle itself arrives as a message, hence the pumping
  // after each press.
  ASSERT_TRUE(tw::PressHotKey(MOD_ALT | MOD_CONTROL, 'T'));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return plugin_->InTray(); }));
  ASSERT_TRUE(tw::PressHotKey(MOD_ALT | MOD_CONTROL, 'T'));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !plugin_->InTray(); }));
  services_.SetSetting(u"client.StdActions-HotkeyKey", u"85");  // U
  Fire(u"Option.Changed");
  EXPECT_FALSE(tw::PressHotKey(MOD_ALT | MOD_CONTROL, 'T')) << "the old key was given up";
  EXPECT_TRUE(tw::PressHotKey(MOD_ALT | MOD_CONTROL, 'U'));
  // A key of 0 stands for no hot key, so the registration for 'U' must go and none may replace it.
  services_.SetSetting(u"client.StdActions-HotkeyKey", u"0");
  Fire(u"Option.Changed");
  EXPECT_FALSE(plugin_->HotKeyRegistered());
  // After the end nothing is left: no key, no icon, no window, and no quit message.
  Fire(u"PutIntoTasktray");
  Fire(u"Client.Finalize");
  EXPECT_FALSE(plugin_->TrayWindow());
  EXPECT_TRUE(tw::NotifyIcons().empty());
  // With no window and no range given, the loop empties the whole queue of this thread and looks
  // at each message on the way.
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) EXPECT_NE(message.message, UINT(WM_QUIT));
}

}  // namespace
