// The terms page in front of a start whose version's terms the user has not accepted: driven
// the way a user answers it, check box first, then the continue button.
#include "ClientTestSupport.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/ScreenDpi.h"

namespace {

using namespace client_testing;

constexpr int kAgreeBox = 1095;
constexpr int kHeadline = 1096;

std::string DialogText(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return Narrow(text);
}

// A press and release of the left button at the client point.
void Click(HWND window, int x, int y) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

using TermsPageTest = ClientStartTest;

TEST_F(TermsPageTest, AFirstStartGoesOnOnlyAfterTheTermsAreAcceptedOnThePage) {
  std::string headline;
  bool agreed = false, continuedUnchecked = true;
  boxes_.Do([&](const tw::ModalBoxInfo& page) {
    headline = DialogText(page.box, kHeadline);
    // The continue button does nothing while the box is unchecked.
    const int x = ScaleByDpi(172) + 4, y = ScaleByDpi(298) + 4;
    Click(page.box, x, y);
    MSG message{};
    continuedUnchecked = PeekMessageW(&message, page.box, WM_COMMAND, WM_COMMAND, PM_NOREMOVE);
    SendDlgItemMessageW(page.box, kAgreeBox, BM_CLICK, 0, 0);
    agreed = SendDlgItemMessageW(page.box, kAgreeBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Click(page.box, x, y);
  });
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  ASSERT_EQ(client->Initialize(0), S_OK) << ShownBoxes();
  EXPECT_EQ(headline, "利用規約とプライバシーポリシーを\nご確認ください");
  EXPECT_FALSE(continuedUnchecked);
  EXPECT_TRUE(agreed);
  EXPECT_TRUE(MainWindowHandle());
  EXPECT_EQ(Setting(u"client.General-AgreeVersion64"), std::to_string(kRunningVersion));
  client->Finalize();
}

TEST_F(TermsPageTest, ChangedTermsDeclinedEndTheStartWithoutAWindow) {
  const unsigned long long earlier = PackVersion(6, 4, 0, 0, 0);
  std::ofstream(setting_ / "user.ini") << "[General]\r\nAgreeVersion64=\"" << earlier << "\"\r\n";
  std::string headline;
  boxes_.Do([&](const tw::ModalBoxInfo& page) {
    headline = DialogText(page.box, kHeadline);
    PostMessageW(page.box, WM_COMMAND, IDCANCEL, 0);
  });
  ComPtr<YzIClient> client = Client();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->Initialize(0), E_FAIL);
  EXPECT_EQ(headline, "プライバシーポリシーが\n変更されました");
  EXPECT_EQ(MainWindowHandle(), nullptr);
  EXPECT_EQ(Setting(u"client.General-AgreeVersion64"), std::to_string(earlier));
}

}  // namespace
