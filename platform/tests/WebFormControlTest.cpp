// The page's check boxes and radio buttons: drawn by the control, turned over by a click on the
// box or on its label, and heard of by the control's own form hook, while script runs nowhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

// Boxes at the left edge, one per line of 20 pixels: each box spans x 4..16 of its line.
constexpr char kPage[] =
    "<html><body style='margin:0;font:12px sans-serif'>"
    "<div style='height:20px'><input type='checkbox' id='panel' onclick=\"external.tick(this.id)\">"
    "<label for='panel'>Panel</label></div>"
    "<div style='height:20px'><input type='checkbox' id='off' checked disabled></div>"
    "<div style='height:20px'><input type='radio' name='mode' value='a' checked onchange='changed()'></div>"
    "<div style='height:20px'><input type='radio' name='mode' value='b'></div>"
    "</body></html>";

class WebFormControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    ASSERT_EQ(tw::web::AttachWebBrowser(browser_, window_, RECT{0, 0, 300, 200}, nullptr), S_OK);
    // A file of this test's own: the shards of the suite run side by side.
    page_ = std::filesystem::path(::testing::TempDir()) /
            ("form-controls-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".html");
    std::ofstream(page_) << kPage;
    const std::u16string url = tw::Utf8ToUtf16("file://" + page_.string());
    BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
    ASSERT_EQ(browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    SysFreeString(address);
    ASSERT_TRUE(tw::testing::PumpUntil([&] {
      READYSTATE state = READYSTATE_UNINITIALIZED;
      return SUCCEEDED(browser_->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
    }));
    tw::web::SetWebBrowserFormHook(browser_, [this](IWebBrowser2*, const tw::web::FormControlEvent& event) {
      events_.push_back(event);
    });
  }
  void TearDown() override {
    if (browser_) browser_->Release();
    std::filesystem::remove(page_);
    CoUninitialize();
  }

  void Click(int x, int y) {
    HWND server = tw::web::WebBrowserServerWindow(browser_);
    SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(server, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  std::vector<bool> Checked() {
    std::vector<bool> checked;
    for (const auto& control : tw::web::WebBrowserFormControls(browser_)) checked.push_back(control.checked);
    return checked;
  }

  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  IWebBrowser2* browser_ = nullptr;
  std::filesystem::path page_;
  std::vector<tw::web::FormControlEvent> events_;
};

TEST_F(WebFormControlTest, ThePageControlsAreListedWithTheirStateInDocumentOrder) {
  const auto controls = tw::web::WebBrowserFormControls(browser_);
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].type, u"checkbox");
  EXPECT_EQ(controls[0].id, u"panel");
  EXPECT_EQ(controls[0].value, u"on");
  EXPECT_EQ(controls[2].type, u"radio");
  EXPECT_EQ(controls[2].name, u"mode");
  EXPECT_EQ(controls[2].value, u"a");
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(WebFormControlTest, AClickOnTheBoxOrItsLabelTurnsItOverAndTellsTheHookClickThenChange) {
  Click(10, 9);
  EXPECT_EQ(Checked()[0], true);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].kind, u"click");
  EXPECT_EQ(events_[0].handler, u"external.tick(this.id)");
  EXPECT_TRUE(events_[0].control.checked);
  EXPECT_EQ(events_[1].kind, u"change");
  EXPECT_EQ(events_[1].handler, u"");
  Click(40, 9);  // the label
  EXPECT_EQ(Checked()[0], false);
  ASSERT_EQ(events_.size(), 4u);
  EXPECT_FALSE(events_[3].control.checked);
}

TEST_F(WebFormControlTest, ADisabledBoxStaysAndAChosenRadioButtonLetsTheOthersOfItsNameGo) {
  Click(10, 29);
  EXPECT_EQ(Checked()[1], true);
  EXPECT_TRUE(events_.empty());
  Click(10, 49);  // already chosen: no change
  EXPECT_TRUE(events_.empty());
  Click(10, 69);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, true}));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].control.value, u"b");
}

TEST_F(WebFormControlTest, TheHostSetsAStateWithoutNoticeAndOnlyThisControlHasTheHook) {
  EXPECT_EQ(tw::web::SetWebBrowserFormControlChecked(browser_, 3, true), S_OK);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(tw::web::SetWebBrowserFormControlChecked(browser_, 4, true), E_INVALIDARG);
  EXPECT_TRUE(events_.empty());
  IWebBrowser2* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                             reinterpret_cast<void**>(&other)),
            S_OK);
  EXPECT_TRUE(tw::web::WebBrowserFormControls(other).empty());
  other->Release();
  Click(10, 9);
  EXPECT_EQ(events_.size(), 2u);
}

}  // namespace
