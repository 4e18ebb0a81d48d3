// The social tasks, the sign-in dialog and the plug-in's token handling against the stand-in of
// both services on the HTTPS loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "LoopbackHttpServer.h"
#include "SocialServiceStandIn.h"
#include "core_library/testing/FakeServices.h"
#include "framework/DataProtection.h"
#include "framework/tests/FrameworkTestCore.h"
#include "helper/NewsScoutHelperMain.h"
#include "helper/OAuthDialog.h"
#include "helper/SocialTasks.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web_script_windows.h"
#include "platform/web_window.h"

namespace {

using tw::standins::SocialServiceStandIn;

std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }

// Runs `step` on this thread every 20 ms while a dialog's loop runs, until it answers true.
class WhileDialogRuns {
 public:
  explicit WhileDialogRuns(std::function<bool()> step) {
    Step() = std::move(step);
    timer_ = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      if (Step() && Step()()) Step() = nullptr;
    });
  }
  ~WhileDialogRuns() {
    KillTimer(nullptr, timer_);
    Step() = nullptr;
  }

 private:
  static std::function<bool()>& Step() {
    static std::function<bool()> step;
    return step;
  }
  UINT_PTR timer_;
};

// A click on the element with the id in the page the browser shows, at its middle; false while
// the page has no such element.
bool ClickElement(IWebBrowser2* browser, const std::u16string& id) {
  VARIANT_BOOL busy = VARIANT_TRUE;
  if (!browser || FAILED(browser->get_Busy(&busy)) || busy != VARIANT_FALSE) return false;
  ComPtr<IDispatch> dispatch;
  if (FAILED(browser->get_Document(dispatch.Put())) || !dispatch) return false;
  ComPtr<IHTMLDocument2> document;
  dispatch->QueryInterface(IID_IHTMLDocument2, document.PutVoid());
  ComPtr<IHTMLElementCollection> all;
  if (!document || FAILED(document->get_all(all.Put())) || !all) return false;
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocStringLen(id.data(), UINT(id.size()));
  ComPtr<IDispatch> item;
  all->item(name, VARIANT{}, item.Put());
  VariantClear(&name);
  ComPtr<IHTMLElement2> element;
  if (!item || FAILED(item->QueryInterface(IID_IHTMLElement2, element.PutVoid())) || !element) return false;
  ComPtr<IHTMLRect> rect;
  if (FAILED(element->getBoundingClientRect(rect.Put())) || !rect) return false;
  LONG left = 0, top = 0, right = 0, bottom = 0;
  rect->get_left(&left);
  rect->get_top(&top);
  rect->get_right(&right);
  rect->get_bottom(&bottom);
  HWND server = tw::web::WebBrowserServerWindow(browser);
  const LPARAM at = MAKELPARAM((left + right) / 2, (top + bottom) / 2);
  PostMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(server, WM_LBUTTONUP, 0, at);
  return true;
}

class SocialServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    const std::string anchor = root_.path() + "/anchor.pem";
    std::ofstream(anchor) << service_.CertificatePem();
    ::chmod(anchor.c_str(), 0644);
    trust_.emplace("TARNWICK_TEST_TRUST_ANCHOR", anchor);
    settings_.service1Host = Wide(service_.HostPort());
    settings_.service1CallbackUrl = Wide(service_.CallbackUrl());
    settings_.service1ConsumerKey = Wide(SocialServiceStandIn::kConsumerKey);
    settings_.service1ConsumerSecret = Wide(SocialServiceStandIn::kConsumerSecret);
    settings_.service2WebHost = settings_.service2ApiHost = Wide(service_.HostPort());
    settings_.service2AppId = Wide(SocialServiceStandIn::kAppId);
    settings_.service2AppSecret = Wide(SocialServiceStandIn::kAppSecret);
    TGlobalSyncroObject::Install();
  }
  void TearDown() override {
    TGlobalSyncroObject::Uninstall();
    service_.Stop();
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& logged : service_.Log()) paths.push_back(logged.method + " " + logged.path);
    return paths;
  }

  tw::testing::ScopedPlatformRoot root_;
  SocialServiceStandIn service_;
  std::optional<tw::testing::ScopedEnvironment> trust_;
  TSocialSettings settings_;
};

TEST_F(SocialServicesTest, ThreeLeggedFlowSignsEachLegAndHandsBackTheDecodedToken) {
  struct Case {
    std::string tokenReply, confirmReply;
    bool succeeds;
  } cases[] = {
      {"", "", true},
      {"escaped-token", "", true},
      // Only "true" confirms the callback.
      {"", "unconfirmed", false},
  };
  for (const Case& c : cases) {
    service_.SetReply("/oauth/authorize", "approve");
    service_.SetReply("/oauth/access_token", c.tokenReply);
    service_.SetReply("/oauth/request_token", c.confirmReply);
    const std::size_t before = service_.Log().size();
    std::vector<bool> inputEnabled;
    TAuthTwitterTask task(nullptr, u"caption", settings_, [&](bool enabled) { inputEnabled.push_back(enabled); });
    EXPECT_EQ(task.ExecuteTask(), c.succeeds) << c.tokenReply << c.confirmReply;
    const auto log = service_.Log();
    if (c.succeeds) {
      EXPECT_EQ(task.AccessToken, Wide(SocialServiceStandIn::AccessToken()));
      EXPECT_EQ(task.TokenSecret, Wide(SocialServiceStandIn::kAccessTokenSecret));
      ASSERT_EQ(log.size() - before, 4u);
      EXPECT_EQ(log[before].path, "/oauth/request_token");
      EXPECT_TRUE(log[before].signatureValid);
      EXPECT_EQ(log[before + 1].path, "/oauth/authorize");
      EXPECT_EQ(log[before + 2].path, "/callback");
      EXPECT_EQ(log[before + 3].path, "/oauth/access_token");
      EXPECT_TRUE(log[before + 3].signatureValid);
      EXPECT_EQ(inputEnabled, (std::vector<bool>{false, true}));
    } else {
      EXPECT_TRUE(task.AccessToken.empty());
      EXPECT_TRUE(task.TokenSecret.empty());
      EXPECT_EQ(log.size() - before, 1u);
      EXPECT_TRUE(inputEnabled.empty());
    }
  }
}

TEST_F(SocialServicesTest, WithoutACallbackTheAuthorisationFailsAtOnce) {
  settings_.service1CallbackUrl.clear();
  TAuthTwitterTask task(nullptr, u"caption", settings_, nullptr);
  EXPECT_FALSE(task.ExecuteTask());
  std::u16string token, secret, reply;
  TOAuth1Authorization flow;
  flow.requestTokenUrl = u"https://" + settings_.service1Host + u"/oauth/request_token";
  EXPECT_FALSE(ExecuteOAuth1Authorization(flow, token, secret, reply));
  EXPECT_TRUE(service_.Log().empty());
}

TEST_F(SocialServicesTest, TheSignInLinkIsFollowedInTheDialogAndItsRedirectClosesIt) {
  tw::testing::TestWindow owner;
  std::optional<WhileDialogRuns> driver;
  std::atomic<bool> ownerDisabled{false};
  TOAuth1Authorization flow;
  flow.parent = owner.hwnd();
  flow.dialogWidth = 640;
  flow.dialogHeight = 480;
  flow.dialogCaption = u"Sign in";
  flow.consumerKey = settings_.service1ConsumerKey;
  flow.consumerSecret = settings_.service1ConsumerSecret;
  const std::u16string api = u"https://" + settings_.service1Host;
  flow.requestTokenUrl = api + u"/oauth/request_token";
  flow.authorizeUrl = api + u"/oauth/authorize";
  flow.accessTokenUrl = api + u"/oauth/access_token";
  flow.callbackUrl = settings_.service1CallbackUrl;
  flow.onToken = [&](TOAuthDialogCommon&, const std::u16string& address, std::u16string& token, std::u16string& secret) {
    ParseOAuthCallback(address, flow.callbackUrl, token, secret);
  };
  flow.beforeExecute = [&](TOAuthDialogCommon& dialog) {
    driver.emplace([&dialog, &ownerDisabled, &owner] {
      ownerDisabled = ownerDisabled || !IsWindowEnabled(owner.hwnd());
      return IsWindowVisible(dialog.Handle()) && ClickElement(dialog.WebBrowser().ControlInterface(), u"allow");
    });
  };
  std::u16string token, secret, reply;
  ASSERT_TRUE(ExecuteOAuth1Authorization(flow, token, secret, reply));
  driver.reset();
  EXPECT_EQ(token, Wide(SocialServiceStandIn::AccessToken()));
  EXPECT_NE(reply.find(u"&user_id=4211"), std::u16string::npos);
  // The visible dialog holds the owner's input back while it is up, and gives it back.
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST_F(SocialServicesTest, PageScriptOpensItsFormInTheDialogAndClosesTheDialog) {
  tw::standins::LoopbackHttpServer site;
  site.AddPage("/start", "<html><body><p>start</p></body></html>");
  site.AddPage("/form", "<html><body><p>form</p></body></html>");
  ASSERT_TRUE(site.Start());
  tw::web::SetScriptHook([](IWebBrowser2* browser, std::u16string_view script, VARIANT*) {
    const std::u16string text(script);
    if (text.rfind(u"window.open('", 0) == 0) return tw::web::ScriptOpenWindow(browser, text.substr(13, text.size() - 15));
    if (text == u"window.close()") return tw::web::ScriptCloseWindow(browser);
    return E_NOTIMPL;
  });
  const std::u16string form = Wide(site.Url("/form"));
  std::vector<std::u16string> reached;
  std::optional<WhileDialogRuns> driver;
  bool openedLater = false;
  const auto token = [&](TOAuthDialogCommon&, const std::u16string& address, std::u16string&, std::u16string&) {
    reached.push_back(address);
  };
  const auto before = [&](TOAuthDialogCommon& dialog) {
    driver.emplace([&, step = 0]() mutable {
      TUIWebBrowser& browser = dialog.WebBrowser();
      if (step == 0 && !browser.Busy() && browser.LocationURL().find(u"/start") != std::u16string::npos) {
        tw::web::ExecScript(browser.ControlInterface(), u"window.open('" + form + u"')", nullptr);
        // The new window is not opened in its place: the dialog shows it itself, a moment later.
        openedLater = browser.LocationURL().find(u"/start") != std::u16string::npos;
        step = 1;
      } else if (step == 1 && !browser.Busy() && browser.LocationURL() == form) {
        tw::web::ExecScript(browser.ControlInterface(), u"window.close()", nullptr);
        return true;
      }
      return false;
    });
  };
  std::u16string accessToken, secret;
  EXPECT_FALSE(ExecuteCommonOAuthDialog(nullptr, 400, 300, u"Script", Wide(site.Url("/start")), false, accessToken, secret,
                                        token, before, nullptr));
  driver.reset();
  tw::web::SetScriptHook(nullptr);
  EXPECT_TRUE(openedLater);
  EXPECT_NE(std::find(reached.begin(), reached.end(), form), reached.end());
}

// Each time the thread's loop has nothing to do, the clock moves on by the silent attempt's
// bound, and the owner is looked at: the attempt's wait passes without real time.
struct IdleClock {
  static inline tw::testing::VirtualClock* clock = nullptr;
  static inline HWND owner = nullptr;
  static inline bool ownerEnabled = true;
  static LRESULT OnIdle(int code, WPARAM wParam, LPARAM lParam) {
    ownerEnabled = ownerEnabled && IsWindowEnabled(owner);
    clock->Advance(kSilentDialogTimeoutMillis);
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

TEST_F(SocialServicesTest, SilentAttemptAgainstAHostThatNeverAnswersEndsAfterTwentySeconds) {
  tw::testing::TestWindow owner;
  tw::testing::VirtualClock clock;
  service_.SetReply("/dialog/oauth", "never");
  IdleClock::clock = &clock;
  IdleClock::owner = owner.hwnd();
  IdleClock::ownerEnabled = true;
  HHOOK idle = SetWindowsHookExW(WH_FOREGROUNDIDLE, &IdleClock::OnIdle, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(idle);
  TFacebookClient client(settings_, u"", ScopeSet(apReadStream), owner.hwnd(), true, u"caption");
  const std::u16string token = client.ManualLogin();
  UnhookWindowsHookEx(idle);
  EXPECT_TRUE(token.empty());
  EXPECT_TRUE(IdleClock::ownerEnabled);
}

TEST_F(SocialServicesTest, ServiceTwoSignsInSilentlyFirstThenInTheVisibleDialog) {
  std::optional<WhileDialogRuns> driver;
  std::vector<bool> silentRuns;
  TFacebookClient client(settings_, u"", ScopeSet(apReadStream), nullptr, false, u"caption");
  client.OnBeforeExecuteOAuthDialog = [&] {
    silentRuns.push_back(true);
    driver.emplace([] {
      HWND dialog = FindWindowW(kOAuthDialogClass, nullptr);
      auto* self = dialog ? reinterpret_cast<TOAuthDialogCommon*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)) : nullptr;
      return self && !self->SilentMode() && ClickElement(self->WebBrowser().ControlInterface(), u"signin");
    });
  };
  EXPECT_EQ(client.ManualLogin(), Wide(service_.Service2Token()));
  driver.reset();
  EXPECT_EQ(silentRuns.size(), 2u);
  // Signed in now, the next sign-in needs no dialog to be shown.
  TAuthFacebookTask again(settings_, nullptr, u"caption", true, nullptr);
  EXPECT_TRUE(again.ExecuteTask());
  EXPECT_EQ(again.AccessToken, Wide(service_.Service2Token()));
}

TEST_F(SocialServicesTest, ServiceTwoRenewsAnExpiredTokenSilentlyFromAPoolThread) {
  service_.SetService2SignedIn(true);
  const std::u16string old = Wide(service_.Service2Token());
  service_.ExpireService2Token();
  TFacebookTimelineTask task(old, u"2014-01-05", 100, u"caption", settings_);
  std::atomic<bool> finished{false};
  bool result = false;
  std::thread pool([&] {
    result = task.ExecuteTask();
    finished = true;
  });
  // The silent dialog runs on this thread, which keeps its messages moving meanwhile.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return finished.load(); }));
  pool.join();
  EXPECT_TRUE(result) << tw::Utf16ToUtf8(task.ErrorMsg);
  EXPECT_TRUE(task.TokenUpdated);
  EXPECT_EQ(task.AccessToken, Wide(service_.Service2Token()));
  EXPECT_NE(task.AccessToken, old);
  ASSERT_EQ(task.EntryList->Count(), 2);
  // A since value without a time is dropped: the whole page is read.
  for (const auto& logged : service_.Log())
    if (logged.path == "/me/home") {
      EXPECT_EQ(logged.query.find("since="), std::string::npos);
    }
}

TEST_F(SocialServicesTest, ServiceOneTimelineIsSignedWithItsQueryAndFailuresKeepTheirStatus) {
  struct Case {
    std::string reply;
    std::u16string since;
    bool succeeds;
    int entries, status;
    bool authError;
  } cases[] = {
      {"", u"", true, 3, 0, false},
      {"", u"103", true, 2, 0, false},
      {"status:401", u"", false, 0, 401, true},
      {"status:429", u"", false, 0, 429, false},
  };
  for (const Case& c : cases) {
    service_.SetReply("/1.1/statuses/home_timeline.json", c.reply);
    TTwitterTimelineTask task(Wide(SocialServiceStandIn::AccessToken()), Wide(SocialServiceStandIn::kAccessTokenSecret),
                              100, c.since, settings_);
    EXPECT_EQ(task.ExecuteTask(), c.succeeds) << c.reply;
    EXPECT_EQ(task.Entries->Count(), c.entries) << c.reply;
    EXPECT_EQ(task.StatusCode, c.status) << c.reply;
    EXPECT_EQ(task.AuthError, c.authError) << c.reply;
    const auto logged = service_.Log().back();
    EXPECT_TRUE(logged.signatureValid) << c.reply;
    EXPECT_EQ(logged.query.find("since_id=103") != std::string::npos, !c.since.empty());
    if (c.status == 401) {
      EXPECT_EQ(task.ErrorMessage, u"Invalid or expired token");
      EXPECT_EQ(task.ErrorCode, 89);
    }
  }
}

// The plug-in object stores what the tasks hand back, and drops it on an authorisation error.
class SocialPluginTest : public SocialServicesTest {
 protected:
  void SetUp() override {
    SocialServicesTest::SetUp();
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.core.Add("TranslatorService", static_cast<YzITranslatorService*>(&translator_));
    auto& v = properties_.values;
    v[u"client.NewsScoutHelper-Service1Host"] = settings_.service1Host;
    v[u"client.NewsScoutHelper-Service1CallbackUrl"] = settings_.service1CallbackUrl;
    v[u"client.NewsScoutHelper-Service1ConsumerKey"] = settings_.service1ConsumerKey;
    v[u"client.NewsScoutHelper-Service1ConsumerSecret"] = settings_.service1ConsumerSecret;
    helper_ = ComPtr<TNewsScoutHelperImpl>::Adopt(new TNewsScoutHelperImpl(&core_.core));
    helper_->Initialize();
  }
  void TearDown() override {
    helper_.Reset();
    SocialServicesTest::TearDown();
  }
  std::u16string Stored(const std::u16string& key) { return UnprotectString(properties_.values[key]); }

  core_library::testing::FakePropertyService properties_;
  core_library::testing::FakeTranslatorService translator_;
  FrameworkTestCore core_;
  ComPtr<TNewsScoutHelperImpl> helper_;
};

TEST_F(SocialPluginTest, AuthorisationStoresProtectedTokensAndARevokedTokenClearsThem) {
  service_.SetReply("/oauth/authorize", "approve");
  ASSERT_EQ(helper_->AuthSocial(1), S_OK);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !core_.events.Named(u"NewsScoutHelper.AuthSocialDone").empty(); }));
  EXPECT_EQ(core_.events.Named(u"NewsScoutHelper.AuthSocialDone").front().Get(u"result"), u"success");
  const std::u16string stored = properties_.values[u"client.NewsScoutHelper-TwitterAccessToken"];
  EXPECT_EQ(stored.find(Wide(SocialServiceStandIn::AccessToken())), std::u16string::npos);
  EXPECT_EQ(Stored(u"client.NewsScoutHelper-TwitterAccessToken"), Wide(SocialServiceStandIn::AccessToken()));
  EXPECT_EQ(Stored(u"client.NewsScoutHelper-TwitterAccessTokenSecret"), Wide(SocialServiceStandIn::kAccessTokenSecret));
  bool authorized = false;
  EXPECT_EQ(helper_->IsSocialAuthorized(1, &authorized), S_OK);
  EXPECT_TRUE(authorized);

  const auto update = [&](std::size_t count) {
    ASSERT_EQ(helper_->UpdateSocialEntry(1, u""), S_OK);
    ASSERT_TRUE(tw::testing::PumpUntil(
        [&] { return core_.events.Named(u"NewsScoutHelper.UpdateSocialEntryDone").size() == count; }));
  };
  update(1);
  const auto fine = core_.events.Named(u"NewsScoutHelper.UpdateSocialEntryDone").back();
  EXPECT_EQ(fine.Get(u"result"), u"success");
  EXPECT_NE(fine.Get(u"entries").find(u"\"retweeted\":true"), std::u16string::npos);
  service_.SetReply("/1.1/statuses/home_timeline.json", "status:429");
  update(2);
  EXPECT_EQ(core_.events.Named(u"NewsScoutHelper.UpdateSocialEntryDone").back().Get(u"status"), u"429");
  EXPECT_FALSE(Stored(u"client.NewsScoutHelper-TwitterAccessToken").empty());
  service_.SetReply("/1.1/statuses/home_timeline.json", "status:401");
  update(3);
  const auto revoked = core_.events.Named(u"NewsScoutHelper.UpdateSocialEntryDone").back();
  EXPECT_EQ(revoked.Get(u"auth_error"), u"true");
  EXPECT_TRUE(Stored(u"client.NewsScoutHelper-TwitterAccessToken").empty());
  EXPECT_TRUE(Stored(u"client.NewsScoutHelper-TwitterAccessTokenSecret").empty());
}

TEST_F(SocialPluginTest, ServiceTwosSignInKeepsItsTokenProtectedAndItsTimelineIsReadWithIt) {
  auto& v = properties_.values;
  v[u"client.NewsScoutHelper-Service2WebHost"] = settings_.service2WebHost;
  v[u"client.NewsScoutHelper-Service2ApiHost"] = settings_.service2ApiHost;
  v[u"client.NewsScoutHelper-Service2AppId"] = settings_.service2AppId;
  v[u"client.NewsScoutHelper-Service2AppSecret"] = settings_.service2AppSecret;
  // Signed in at the service already: the silent attempt comes back with the token at once.
  service_.SetService2SignedIn(true);
  ASSERT_EQ(helper_->AuthSocial(2), S_OK);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !core_.events.Named(u"NewsScoutHelper.AuthSocialDone").empty(); }));
  const auto done = core_.events.Named(u"NewsScoutHelper.AuthSocialDone").front();
  EXPECT_EQ(done.Get(u"result"), u"success");
  EXPECT_EQ(done.Get(u"service"), u"facebook");
  const std::u16string stored = v[u"client.NewsScoutHelper-FacebookAccessToken"];
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.find(Wide(service_.Service2Token())), std::u16string::npos) << "kept only in its protected form";
  EXPECT_EQ(Stored(u"client.NewsScoutHelper-FacebookAccessToken"), Wide(service_.Service2Token()));
  bool authorized = false;
  EXPECT_EQ(helper_->IsSocialAuthorized(2, &authorized), S_OK);
  EXPECT_TRUE(authorized);

  ASSERT_EQ(helper_->UpdateSocialEntry(2, u""), S_OK);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !core_.events.Named(u"NewsScoutHelper.UpdateSocialEntryDone").empty(); }));
  const auto read = core_.events.Named(u"NewsScoutHelper.UpdateSocialEntryDone").front();
  EXPECT_EQ(read.Get(u"result"), u"success");
  EXPECT_EQ(read.Get(u"service"), u"facebook");
  const auto log = service_.Log();
  const auto home = std::find_if(log.begin(), log.end(), [](const auto& logged) { return logged.path == "/me/home"; });
  ASSERT_NE(home, log.end());
  EXPECT_NE(home->query.find("access_token=" + service_.Service2Token()), std::string::npos) << home->query;
}

TEST_F(SocialPluginTest, AMissingSettingFailsTheSignInAtOnce) {
  properties_.values.erase(u"client.NewsScoutHelper-Service1ConsumerSecret");
  ASSERT_EQ(helper_->AuthSocial(1), S_OK);
  ASSERT_EQ(helper_->AuthSocial(2), S_OK);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return core_.events.Named(u"NewsScoutHelper.AuthSocialDone").size() == 2; }));
  for (const auto& done : core_.events.Named(u"NewsScoutHelper.AuthSocialDone")) EXPECT_EQ(done.Get(u"result"), u"failed");
  EXPECT_TRUE(service_.Log().empty());
  EXPECT_EQ(FindWindowW(kOAuthDialogClass, nullptr), nullptr);
}

}  // namespace
