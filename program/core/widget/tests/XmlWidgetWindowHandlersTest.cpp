#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "HiddenWindowService.h"
#include "WidgetFrameTestSupport.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpMessages;
using tw::testing::PumpUntil;

constexpr char16_t kDefinitions[] =
    u"<widgets><XmlWidget factory-id='Main' mainwindow='true' weight='1,1'>"
    u"<widget id='body' weight='1,1'/></XmlWidget></widgets>";

class XmlWidgetWindowHandlersTest : public WidgetFrameTest {
 protected:
  void SetUp() override { services_.AddDefinitions(kDefinitions); }

  // Sends `text` as WM_COPYDATA from another process, `bytes` of it ("all" with its NUL), and
  // answers what the window answered; pumps meanwhile, as the window's thread must.
  static std::string HandOver(HWND window, const std::string& bytes, const std::string& text) {
    tw::testing::ChildProcess sender(tw::testing::TestProgramFolder() + "/CopyDataSender",
                                     {std::to_string(reinterpret_cast<std::uintptr_t>(window)), bytes, text},
                                     {.readOutput = true});
    if (!sender.started()) return "not started";
    std::optional<std::string> answer;
    PumpUntil([&] {
      answer = sender.ReadLine(std::chrono::milliseconds(5));
      return answer.has_value();
    });
    sender.Wait();
    return answer.value_or("none");
  }
};

TEST_F(XmlWidgetWindowHandlersTest, HandOverFromAnotherProcessOpensAddressesAndFiresEvents) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  int boxes = 0;
  struct ScriptReset {
    ~ScriptReset() { tw::SetModalBoxScript(nullptr); }
  } reset;
  tw::SetModalBoxScript([&](const tw::ModalBoxInfo& box) {
    ++boxes;
    PostMessageW(box.box, WM_COMMAND, box.defaultButton, 0);
  });
  EventRecorder opened, handed;
  services_.Listen(u"Client.CopyData.OpenUris", opened);
  services_.Listen(u"T.Handed", handed);
  struct Case {
    const char* text;
    const char* bytes;  // "all", or how many bytes of the text go
    const char* answer;
    const char16_t* uris;  // the one "Client.CopyData.OpenUris", or null for none
    const char16_t* who;   // the one "T.Handed" and its parameter, "-" for none, null for no event
  } cases[] = {
      {"open:http://a.test/\thttp://b.test/", "all", "2", u"http://a.test/\thttp://b.test/", nullptr},
      {"event:T.Handed({\"who\":\"me\"})", "all", "1", nullptr, u"me"},
      {"event:T.Handed({\"who\":)", "all", "1", nullptr, u"-"},
      {"event:T.Handed({\"who\":\"(a) b\"})", "all", "1", nullptr, u"(a) b"},
      {"event:T.Handed", "all", "1", nullptr, u"-"},
      {"event:", "all", "1", nullptr, nullptr},
      {"Open:http://a.test/", "all", "0", nullptr, nullptr},
      // Without a NUL the text ends with cbData.
      {"open:http://a.test/more", "38", "2", u"http://a.test/", nullptr},
  };
  for (const Case& c : cases) {
    opened.records.clear();
    handed.records.clear();
    EXPECT_EQ(HandOver(window->Window(), c.bytes, c.text), c.answer) << c.text;
    PumpMessages();
    if (c.uris) {
      ASSERT_EQ(opened.records.size(), 1u) << c.text;
      EXPECT_EQ(opened.records[0].parameters[u"uris"], c.uris) << c.text;
    } else {
      EXPECT_TRUE(opened.records.empty()) << c.text;
    }
    if (c.who) {
      ASSERT_EQ(handed.records.size(), 1u) << c.text;
      if (std::u16string(c.who) == u"-")
        EXPECT_TRUE(handed.records[0].parameters.empty()) << c.text;
      else
        EXPECT_EQ(handed.records[0].parameters[u"who"], c.who) << c.text;
    } else {
      EXPECT_TRUE(handed.records.empty()) << c.text;
    }
  }
  EXPECT_EQ(boxes, 0);
}

class XmlWidgetWindowTimedTest : public WithVirtualClock, public XmlWidgetWindowHandlersTest {};

TEST_F(XmlWidgetWindowTimedTest, AddressesOpenedInTheBackgroundKeepTheForegroundWindowInFrontForAWhile) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  tw::testing::TestWindow front;
  ASSERT_TRUE(SetForegroundWindow(front));
  properties_->SetValue(u"client.ClientSetting-ActivateClientWhenFile", u"false");
  std::u16string text = u"open:http://a.test/";
  COPYDATASTRUCT data{0, DWORD((text.size() + 1) * sizeof(char16_t)), text.data()};
  EXPECT_EQ(SendMessageW(window->Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
  EXPECT_EQ(SendMessageW(window->Window(), WM_ACTIVATEAPP, TRUE, 0), -1);
  EXPECT_EQ(GetForegroundWindow(), front.hwnd());

  clock_.Advance(499);
  PumpMessages();
  EXPECT_EQ(SendMessageW(window->Window(), WM_ACTIVATEAPP, TRUE, 0), -1);
  clock_.Advance(10);  // the task service looks at its tasks every 10 ms
  PumpMessages();
  EXPECT_EQ(SendMessageW(window->Window(), WM_ACTIVATEAPP, TRUE, 0), 0);
}

struct CloseCase {
  const char16_t* answer;  // of "Client.Closing"
  bool stays, visible;
  std::size_t clientClosings;  // "before", and "after" when nobody objects
};
class XmlWidgetWindowCloseTest : public XmlWidgetWindowHandlersTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(XmlWidgetWindowCloseTest, CloseAsksTheListenersAndActsOnTheirAnswer) {
  const CloseCase& c = GetParam();
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  const HWND hwnd = window->Window();
  EventRecorder closing, client(c.answer);
  services_.Listen(u"XmlWidget.Closing", closing);
  services_.Listen(u"Client.Closing", client);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_EQ(closing.records.size(), 1u);
  EXPECT_EQ(closing.records[0].parameters[u"id"], u"MainWindow");
  ASSERT_EQ(client.records.size(), c.clientClosings);
  EXPECT_EQ(client.records[0].parameters[u"timing"], u"before");
  if (c.clientClosings == 2) {
    EXPECT_EQ(client.records[1].parameters[u"timing"], u"after");
  }
  EXPECT_EQ(IsWindow(hwnd) != FALSE, c.stays);
  EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, c.visible);
}

INSTANTIATE_TEST_SUITE_P(Answers, XmlWidgetWindowCloseTest,
                         ::testing::Values(CloseCase{u"canceled", true, true, 1}, CloseCase{u"wait", true, false, 1},
                                           CloseCase{u"", false, false, 2}));

TEST_F(XmlWidgetWindowHandlersTest, CloseGivesTheHiddenWindowBackEvenWhenItIsCanceled) {
  ComPtr<HiddenWindowService> hidden = HiddenWindowService::Create();
  services_.core.Add("HiddenWindowService", static_cast<YzIHiddenWindowService*>(ComPtr<HiddenWindowService>(hidden).Detach()));
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  ASSERT_EQ(hidden->CreateHiddenWindow(u"HiddenWindow"), S_OK);
  ComPtr<YzIHandle> handle;
  HANDLE value = nullptr;
  ASSERT_EQ(hidden->GetHiddenWindow(u"HiddenWindow", handle.Put()), S_OK);
  handle->GetValue(&value);
  const HWND hiddenWindow = static_cast<HWND>(value);
  ASSERT_EQ(GetParent(hiddenWindow), window->Window());

  EventRecorder veto(u"canceled");
  services_.Listen(u"XmlWidget.Closing", veto);
  SendMessageW(window->Window(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window->Window()));
  EXPECT_TRUE(IsWindow(hiddenWindow));
  EXPECT_EQ(GetParent(hiddenWindow), nullptr);
  EXPECT_EQ(GetWindowLongW(hiddenWindow, GWL_STYLE) & WS_CHILD, 0);
}

TEST_F(XmlWidgetWindowHandlersTest, EndOfTheSessionIsNotedClosesTheWindowAndThenRunsTheOwnersSave) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  const HWND hwnd = window->Window();
  std::vector<bool> savedAfterTheClose;
  window->SetSessionEndSave([&] { savedAfterTheClose.push_back(!IsWindow(hwnd)); });
  EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(savedAfterTheClose, std::vector<bool>{true});
  ComPtr<YzIDictionary> values;
  ASSERT_EQ(services_.storage->GetStorage(values.Put()), S_OK);
  UnknownPtr ending;
  EXPECT_EQ(values->GetValue(u"system.endsession", ending.Put()), S_OK);
  EXPECT_TRUE(ending);
}

TEST_F(XmlWidgetWindowHandlersTest, WithoutCompositionTheMainLayoutDrawsItsWholeFrameItself) {
  BOOL composition = FALSE;
  ASSERT_FALSE(SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition);
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  const HWND hwnd = window->Window();
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  EXPECT_EQ(SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0), 1);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), style);
  EXPECT_EQ(SendMessageW(hwnd, WM_NCPAINT, 1, 0), 0);

  EventRecorder colours;
  services_.Listen(u"Windows.SysColorChange", colours);
  SendMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
  ASSERT_EQ(colours.records.size(), 1u);
  EXPECT_EQ(colours.records[0].parameters[u"mode"], IsThemeActive() ? u"theme" : u"classic");
}

TEST_F(XmlWidgetWindowHandlersTest, MainLayoutRoundsItsTopCornersOnly) {
  XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
  ASSERT_TRUE(window);
  const HWND hwnd = window->Window();
  RECT client{};
  GetClientRect(hwnd, &client);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  HRGN outline = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hwnd, outline), ERROR);
  const int w = client.right, h = client.bottom;
  EXPECT_FALSE(PtInRegion(outline, 0, 0));
  EXPECT_FALSE(PtInRegion(outline, w - 2, 0));
  EXPECT_TRUE(PtInRegion(outline, w / 2, 0));
  EXPECT_TRUE(PtInRegion(outline, 0, h - 1));
  EXPECT_TRUE(PtInRegion(outline, w - 1, h - 1));
  EXPECT_TRUE(PtInRegion(outline, w / 2, h / 2));
  DeleteObject(outline);
}

}  // namespace
