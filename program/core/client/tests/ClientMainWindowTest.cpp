// The main window as the client places it and as its widget factory keeps it: the placement
// from the settings and back, the skin's style sheets loaded again on a change of the system's
// colours, and the widget window's steps that go through the factory and the client profile.
#include "ClientTestSupport.h"
#include "core_library/YzIXml.h"
#include "platform/user/menu.h"

namespace {

using namespace client_testing;

// Drives the client's main window through its settings, its events and real Windows messages, and
// checks the result in the window's rectangle, the property service and the saved file. A test
// writes user.ini first, then Start initializes the client on it and returns the rectangle the
// window opened with. The client stays in client_ so that the window lives until TearDown
// finalizes it. Events are recorded only from the call of Listen on, which the tests make after
// Start to leave the start-up events out.
class ClientMainWindowTest : public ClientStartTest {
 protected:
  // A later start of a profile: its first start and the DPI migration are behind it.
  void WriteStartedProfile(const std::string& window) {
    // The order of the text matters: WriteUserIni puts it straight after its own [General] lines,
    // so ClientVersion64 falls into that section. The window text follows [ClientSetting] and
    // therefore has to bring its own section header.
    WriteUserIni("ClientVersion64=\"" + std::to_string(kRunningVersion) +
                 "\"\r\n[ClientSetting]\r\nFirstBooted=\"true\"\r\nDPIMigrated=\"true\"\r\n" + window);
  }

  RECT Start() {
    // The checks here are EXPECT and not ASSERT, because a googletest ASSERT can only stand in a
    // function returning void.
    client_ = Client();
    EXPECT_TRUE(client_);
    EXPECT_EQ(client_->Initialize(0), S_OK);
    RECT rect{};
    GetWindowRect(MainWindowHandle(), &rect);
    return rect;
  }

  static RECT WorkArea() {
    MONITORINFO monitor{};
    // GetMonitorInfoW requires the structure's size to be set before the call.
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
  }

  void TearDown() override {
    // Runs after a failed ASSERT too. A test that finalizes the client itself must clear client_,
    // or Finalize would be called a second time here.
    if (client_) client_->Finalize();
  }

  ComPtr<YzIClient> client_;
};

TEST_F(ClientMainWindowTest, TheSavedPlacementIsRestoredAndTheClosingPlacementSaved) {
  WriteStartedProfile("[Window]\r\nLeft=\"100\"\r\nTop=\"80\"\r\nWidth=\"900\"\r\nHeight=\"600\"\r\n");
  const RECT opened = Start();
  EXPECT_EQ(opened.left, 100);
  EXPECT_EQ(opened.top, 80);
  EXPECT_EQ(opened.right - opened.left, 900);
  EXPECT_EQ(opened.bottom - opened.top, 600);

  const HWND main = MainWindowHandle();
  // The last two numbers are a size, not a corner: the window now spans 150 to 950 across and 120
  // to 620 down.
  SetWindowPos(main, nullptr, 150, 120, 800, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  auto events = Service<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"timing", u"after");
  ASSERT_EQ(events->FireEventNow(u"Client.Closing", parameters.Get(), nullptr), S_OK);
  // The settings are read before Finalize, so they show what the closing event stored. 1 is
  // SW_SHOWNORMAL.
  EXPECT_EQ(Setting(u"client.Window-ShowCmd"), "1");
  EXPECT_EQ(Setting(u"client.Window-Left"), "150");
  EXPECT_EQ(Setting(u"client.Window-Top"), "120");
  EXPECT_EQ(Setting(u"client.Window-Width"), "800");
  EXPECT_EQ(Setting(u"client.Window-Height"), "500");
  client_->Finalize();
  client_ = nullptr;
  // Read only after Finalize, which writes the file. The start had Left at 100, so finding 150
  // proves that the file was rewritten.
  const std::string saved = Contents(setting_ / "user.ini");
  EXPECT_NE(saved.find("Left=\"150\""), std::string::npos) << saved;
}

TEST_F(ClientMainWindowTest, AMissingSizeComesFromTheDefaultSettingsFile) {
  WriteStartedProfile("[Window]\r\nLeft=\"10\"\r\nTop=\"10\"\r\nWidth=\"0\"\r\nHeight=\"700\"\r\n");
  const RECT opened = Start();
  StringPtr width, height;
  // GetValue2 reads the default layer, so it does not return the 0 and 700 that user.ini holds.
  ASSERT_EQ(properties_->GetValue2(u"client.Window-Width", width.Put()), S_OK);
  ASSERT_EQ(properties_->GetValue2(u"client.Window-Height", height.Put()), S_OK);
  EXPECT_EQ(opened.right - opened.left, std::stoi(Text(width.Get())));
  // The valid saved height is replaced too.
  EXPECT_EQ(opened.bottom - opened.top, std::stoi(Text(height.Get())));
}

TEST_F(ClientMainWindowTest, AWindowSavedOffTheScreenComesBackOntoTheWorkArea) {
  WriteStartedProfile("[Window]\r\nLeft=\"-3000\"\r\nTop=\"100\"\r\nWidth=\"600\"\r\nHeight=\"400\"\r\n");
  const RECT opened = Start();
  const RECT work = WorkArea();
  // At -3000 and 600 wide, the saved window would end at -2400. Only its left edge is moved; the
  // top and the width stay as saved.
  EXPECT_EQ(opened.left, work.left);
  EXPECT_EQ(opened.top, 100);
  EXPECT_EQ(opened.right - opened.left, 600);
}

TEST_F(ClientMainWindowTest, ASystemColourChangeLoadsTheStyleSheetsAgainAndRefreshesTheMainWindow) {
  WriteStartedProfile("");
  Start();
  auto xml = Service<YzIXmlService>("XmlService");
  ASSERT_TRUE(xml);
  ComPtr<YzIStringDictionary> style;
  ASSERT_EQ(xml->GetStyle(u".Window", style.Put()), S_OK);
  // With the style taken out, only a new load of the style sheets can make the later GetStyle
  // succeed.
  ASSERT_EQ(xml->RemoveStyle(u".Window"), S_OK);

  Listen({u"Client.SkinChange", u"XmlWidget.Update", u"Client.SkinChanged"});
  auto events = Service<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"mode", u"classic");
  parameters->SetValue(u"window-id", u"MainWindow");
  ASSERT_EQ(events->FireEventNow(u"Windows.SysColorChange", parameters.Get(), nullptr), S_OK);
  ComPtr<YzIStringDictionary> again;
  EXPECT_EQ(xml->GetStyle(u".Window", again.Put()), S_OK);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Client.SkinChange", "before"}, {"Client.SkinChange", "after"}, {"XmlWidget.Update", "<none>"}, {"Client.SkinChanged", "after"}};
  // Has to stop the test on a mismatch, as the lines below index fired_ by position.
  ASSERT_EQ(fired_.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fired_[i].name, expected[i].first);
    EXPECT_EQ(fired_[i].timing, expected[i].second) << fired_[i].name;
  }
  EXPECT_EQ(fired_[2].windowId, "MainWindow");
}

TEST_F(ClientMainWindowTest, TheWidgetWindowReachesTheFactoryAndTheProfile) {
  WriteStartedProfile("");
  Start();
  const HWND main = MainWindowHandle();
  auto factory = Plugin<YzIClientWidgetFactory>("ClientWidgetFactory");
  ASSERT_TRUE(factory && main);
  auto aclass = [&](const char16_t* id) {
    StringPtr value;
    factory->GetWidgetAttribute(id, u"aclass", false, value.Put());
    return Text(value.Get());
  };

  // The caption takes the maximised and the inactive looks.
  Listen({u"MainWindow.ActiveChanged"});
  // The message is sent without really maximising the window, so the caption is tested on the
  // handling of WM_SIZE alone.
  SendMessageW(main, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(800, 600));
  EXPECT_EQ(aclass(u"SysMaxButton"), "SysRestoreButton");
  EXPECT_EQ(aclass(u"SysCloseButton"), "SysCloseButton");
  EXPECT_FALSE(fired_.empty());

  // The system menu's menu-bar item shows the menu bar's visibility.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 0x1234, u"menu bar");
  // Taken before the message, so the check holds whether the menu bar starts visible or hidden.
  const bool shown = factory->IsWidgetVisible(u"MenuBarWidget") == S_OK;
  // The high word of 1 tells the window procedure that this is the window menu; the low word is
  // the item position, 0.
  SendMessageW(main, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0, 1));
  MENUITEMINFOW item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0x1234, FALSE, &item));
  EXPECT_EQ((item.fState & MFS_CHECKED) != 0, shown);
  DestroyMenu(menu);

  // Windows ending the session saves the user settings at once.
  properties_->SetValue(u"client.ClientSetting-ConfirmClose", u"false");
  EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, 0), 1);
  // The client is not finalized yet, so this text can only come from the handling of the message.
  const std::string saved = Contents(setting_ / "user.ini");
  EXPECT_NE(saved.find("ConfirmClose=\"false\""), std::string::npos) << saved;
}

}  // namespace
