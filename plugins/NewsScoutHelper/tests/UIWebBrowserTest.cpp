// What the embedded browser answers the web control as its document host: host flags,
// download flags, the ambient user agent, script errors, refreshes and keys.
#include <gtest/gtest.h>

#include "helper/UIWebBrowser.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

TEST(UIWebBrowserHost, HostAndDownloadFlagsFollowTheOptions) {
  tw::testing::ScopedPlatformRoot root;
  TUIWebBrowser browser;
  // Auto-complete and themes by default; images, videos and sounds downloaded.
  EXPECT_EQ(browser.HostInfoFlags() & ~(1u << 30), 0x4000u | 0x40000u);
  EXPECT_EQ(browser.DownloadControlFlags(), 0x10u | 0x20u | 0x40u);
  // Four options each add a bit here, giving 0x4, 0x8, 0x10 and 0x400, while turning auto-complete
  // off and the theme opt-out on takes away the default 0x4000 and 0x40000. Bit 30 is masked out
  // of both comparisons, so these checks hold whether it is set or not.
  browser.IeNO3DBORDER = browser.IeSCROLL_hidden = browser.IeDontSCRIPT = browser.IeNoBehavior = true;
  browser.IeAutoComplete = false;
  browser.IeNoXPTheme = true;
  EXPECT_EQ(browser.HostInfoFlags() & ~(1u << 30), 0x4u | 0x8u | 0x10u | 0x400u);
  struct Case {
    TDownLoadControl_ member;
    DWORD flag;
  } cases[] = {{CS_NoScripts, 0x80}, {CS_DownLoadOnly, 0x800}, {CS_ReSynchronize, 0x2000}, {CS_NoCash, 0x4000},
               {CS_NoFrame, 0x1000}, {CS_ForceOffLine, 1u << 28}, {CS_NoClientPull, 1u << 29},
               {CS_Silent, 1u << 30}, {CS_OffLine, 1u << 31}};
  // Each assignment replaces the whole set, so the default 0x70 must be gone and the one flag must
  // stand alone.
  for (const Case& c : cases) {
    browser.DownLoadControl = c.member;
    EXPECT_EQ(browser.DownloadControlFlags(), c.flag) << c.member;
  }
}

TEST(UIWebBrowserHost, UserAgentIsAnnouncedOnlyWhenSet) {
  tw::testing::ScopedPlatformRoot root;
  TUIWebBrowser browser;
  VARIANT agent;
  // An unset agent still succeeds but leaves the variant empty; only an unknown id, such as -1
  // below, is refused.
  ASSERT_EQ(browser.AmbientProperty(-5513, &agent), S_OK);
  EXPECT_EQ(agent.vt, VT_EMPTY);
  browser.UserAgent = u"Agent/1";
  ASSERT_EQ(browser.AmbientProperty(-5513, &agent), S_OK);
  ASSERT_EQ(agent.vt, VT_BSTR);
  // The answer carries a line end that the property does not have, and its length is read from the
  // BSTR itself.
  EXPECT_EQ(std::u16string(agent.bstrVal, SysStringLen(agent.bstrVal)), u"Agent/1\r\n");
  VariantClear(&agent);
  EXPECT_EQ(browser.AmbientProperty(-1, &agent), DISP_E_MEMBERNOTFOUND);
}

TEST(UIWebBrowserHost, ScriptErrorsGoOnSilentlyAndALockRefusesRefreshes) {
  tw::testing::ScopedPlatformRoot root;
  TUIWebBrowser browser;
  // Without a command group the number means nothing, so even 40 is refused.
  EXPECT_EQ(browser.Exec(nullptr, 40, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(browser.Exec(&CGID_DocHostCommandHandler, 40, 0, nullptr, &out), S_OK);
  EXPECT_EQ(out.vt, VT_BOOL);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  // The handler's two answers travel separately: showDialog turns the result into "not supported",
  // and continueScript becomes the boolean in out.
  browser.OnScriptError = [](TUIWebBrowserScriptError& error) {
    error.showDialog = true;
    error.continueScript = false;
  };
  EXPECT_EQ(browser.Exec(&CGID_DocHostCommandHandler, 40, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(out.boolVal, VARIANT_FALSE);
  EXPECT_EQ(browser.Exec(&CGID_DocHostCommandHandler, 6041, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
  // S_OK claims the refresh as handled, which keeps the control from doing it. Other commands,
  // like 99, stay unsupported under the lock.
  browser.Lock = true;
  EXPECT_EQ(browser.Exec(&CGID_DocHostCommandHandler, 6041, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(browser.Exec(&CGID_DocHostCommandHandler, 6042, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(browser.Exec(&CGID_DocHostCommandHandler, 99, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
}

TEST(UIWebBrowserHost, KeysReachTheHandlerOnlyWhenPressedWithAcceleratorsOn) {
  tw::testing::ScopedPlatformRoot root;
  TUIWebBrowser browser;
  int asked = 0;
  browser.OnUITranslateAccelerator = [&](WORD, DWORD) {
    ++asked;
    return S_OK;
  };
  EXPECT_EQ(browser.TranslateAccelerator(WM_KEYDOWN, 'C'), S_OK);
  EXPECT_EQ(browser.TranslateAccelerator(WM_KEYUP, 'C'), S_FALSE);
  browser.IeEnableAccelerator = false;
  EXPECT_EQ(browser.TranslateAccelerator(WM_KEYDOWN, 'C'), S_FALSE);
  // Three keys were sent, but the key-up and the key sent with accelerators off never reached the
  // handler.
  EXPECT_EQ(asked, 1);
  // S_FALSE leaves the menu to the control; S_OK tells it that the host has dealt with it.
  EXPECT_EQ(browser.ShowContextMenu(0, POINT{}), S_FALSE);
  browser.IeNoContext = true;
  EXPECT_EQ(browser.ShowContextMenu(0, POINT{}), S_OK);
  EXPECT_TRUE(browser.ContextPopUp);
}

}  // namespace
