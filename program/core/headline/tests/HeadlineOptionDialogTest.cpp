// The feed reader sheet as the user meets it: its tabs and start page, values loaded on a page's
// first showing and saved only for pages that were shown, then "HeadlineOption.Apply"; numbers
// clamped, the exclude list renumbered, the proxy credentials kept protected, the enabling
// rules, the default colour names and the system's proxy setting; and the plug-in's interfaces.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HeadlineOptionDialog.h"
#include "HeadlineOptionValues.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIPlugin.h"
#include "core_library/testing/FakeActionManager.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/commctrl/propsheet.h"
#include "platform/commctrl/tab.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

using core_library::testing::FakeActionManager;
using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;
using core_library::testing::TestPluginService;

// Tab positions in the order of the sheet's pages; Show sends them with PSM_SETCURSEL and Tab
// reads them back.
constexpr int kFeed = 0, kArticle = 1, kColorLabel = 2, kRefresh = 3, kExtension = 4;

// Reads at most 511 characters and the terminating null, so longer text comes back cut.
std::u16string TextOf(HWND window) {
  WCHAR text[512]{};
  GetWindowTextW(window, text, 512);
  return text;
}

// Runs the real plug-in against fake property, event, plug-in and action services. The tests drive
// the modal sheet through scripted steps, then compare what it showed with what the fakes
// recorded.
class HeadlineOptionDialogTest : public ::testing::Test {
 protected:
  HeadlineOptionDialogTest() {
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    // Services kept from an earlier lookup are forgotten, so that the ones just added are found.
    ForgetKeptServicesForTesting();
    // The action manager has to be in place before the plug-in is made: the last test executes the
    // plug-in's action without having run the sheet first.
    plugins_.Add("ActionManager", static_cast<YzIActionManager*>(actions_.Get()));
    plugin_ = UnknownPtr::Adopt(CreateHeadlineOptionDialog());
    plugin_->QueryInterface(__uuidof(YzIRunnablePlugin), reinterpret_cast<void**>(runnable_.Put()));
  }
  ~HeadlineOptionDialogTest() override {
    // Both references go before the action manager does, so the plug-in can still withdraw its
    // action from it.
    runnable_ = nullptr;
    plugin_ = nullptr;
    plugins_.Remove("ActionManager");
    ForgetKeptServicesForTesting();
  }

  // Runs the sheet with the "page" argument (none when null); `steps` act on it while it shows,
  // with the current page's window, and must close it.
  HRESULT RunSheet(const char16_t* page, std::function<void(HWND sheet)> steps) {
    // The steps are handed over before Run, because Run shows a modal sheet and comes back after
    // it has closed.
    boxes_.Do([steps](const tw::ModalBoxInfo& info) { steps(info.box); });
    ComPtr<YziStringDictionary> arguments;
    if (page) {
      arguments = YziStringDictionary::Create();
      arguments->SetValue(u"page", page);
    }
    return runnable_->Run(arguments.Get(), nullptr);
  }

  static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static HWND Show(HWND sheet, int index) {
    SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
    return Page(sheet);
  }
  // The sheet is asked for its tab control first; the selection is then read from that control.
  static int Tab(HWND sheet) {
    return int(SendMessageW(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TCM_GETCURSEL, 0, 0));
  }
  // Sends the page or sheet the message a click would cause. The button itself is not involved, so
  // this works for a disabled button too, unlike BM_CLICK.
  static void Press(HWND window, int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  // CB_SETCURSEL sends no notification of its own, so CBN_SELCHANGE is sent by hand; without it
  // the page would not learn of the choice.
  static void Choose(HWND page, int id, int index) {
    SendDlgItemMessageW(page, id, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }
  static void Type(HWND page, int id, const char16_t* text) { SetDlgItemTextW(page, id, text); }
  static std::u16string Box(HWND page, int id) { return TextOf(GetDlgItem(page, id)); }

  std::u16string Value(const std::u16string& key) const {
    auto it = properties_.values.find(u"client." + key);
    return it == properties_.values.end() ? u"<none>" : it->second;
  }

  // Members are built from top to bottom and destroyed in reverse, so the platform root is there
  // first and goes last.
  tw::testing::ScopedPlatformRoot root_;
  tw::testing::ScriptedBoxes boxes_;
  FakePropertyService properties_;
  FakeEventService events_;
  TestPluginService plugins_;
  TestServiceCore core_;
  ComPtr<FakeActionManager> actions_ = FakeActionManager::Make();
  tw::testing::TestWindow owner_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 900, 700}};
  UnknownPtr plugin_;
  ComPtr<YzIRunnablePlugin> runnable_;
};

TEST_F(HeadlineOptionDialogTest, TheArgumentChoosesTheFirstTabAndCancelKeepsEverything) {
  struct Case {
    const char16_t* page;
    int tab;
    const char16_t* title;
  };
  // "Refresh" with a capital opens the first tab, as no argument does: the page name is compared
  // by case.
  for (const Case& c : {Case{u"refresh", kRefresh, u"更新"}, Case{u"Refresh", kFeed, u"フィード"},
                        Case{nullptr, kFeed, u"フィード"}, Case{u"color-label", kColorLabel, u"カラーラベル"},
                        Case{u"extension", kExtension, u"拡張機能"}}) {
    // Starts at -1, which is no tab, so a run whose steps were not carried out fails the
    // comparison.
    int tab = -1;
    std::u16string title, caption, ok, cancel;
    bool applyHidden = false;
    EXPECT_EQ(RunSheet(c.page, [&](HWND sheet) {
                tab = Tab(sheet);
                WCHAR text[64]{};
                // The tab control copies the title into text, which has room for 64 characters
                // including the null.
                TCITEMW item{TCIF_TEXT, 0, 0, text, 64, 0, 0};
                SendMessageW(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TCM_GETITEMW,
                             WPARAM(tab), reinterpret_cast<LPARAM>(&item));
                title = text;
                caption = TextOf(sheet);
                ok = TextOf(GetDlgItem(sheet, IDOK));
                cancel = TextOf(GetDlgItem(sheet, IDCANCEL));
                applyHidden = !IsWindowVisible(GetDlgItem(sheet, IDC_APPLY_BUTTON));
                Press(sheet, IDCANCEL);
              }),
              S_OK);
    // Names the case in a failure message; the null argument is shown as "none".
    const std::string name = c.page ? tw::Utf16ToUtf8(c.page) : "none";
    EXPECT_EQ(tab, c.tab) << name;
    EXPECT_EQ(title, c.title) << name;
    EXPECT_EQ(caption, u"FeedReader Option");
    EXPECT_EQ(ok, u"適用");
    EXPECT_EQ(cancel, u"キャンセル");
    EXPECT_TRUE(applyHidden);
  }
  // Checked after the whole loop: five cancelled runs have written no property and fired no event.
  EXPECT_TRUE(properties_.values.empty());
  EXPECT_TRUE(events_.fired.empty());
}

TEST_F(HeadlineOptionDialogTest, OnlyTheShownPagesAreSavedThenApplyIsFired) {
  // Set as defaults and not as values, so the page must show them although nothing has been stored
  // yet.
  properties_.defaults[u"client.HeadlineFeed-HighlightUnreadItem"] = u"true";
  properties_.defaults[u"client.HeadlineFeed-SaveCount"] = u"200";
  properties_.values[u"client.HeadlineRefresh-Timeout"] = u"20";
  bool loaded = false;
  std::u16string timeout;
  EXPECT_EQ(RunSheet(nullptr, [&](HWND sheet) {
              HWND feed = Page(sheet);
              // 1213 and 1247 show the two defaults. 1218 has neither a default nor a value and
              // starts unchecked.
              loaded = IsDlgButtonChecked(feed, 1213) == BST_CHECKED && Box(feed, 1247) == u"200" &&
                       IsDlgButtonChecked(feed, 1218) == BST_UNCHECKED;
              // BM_CLICK toggles the check box as the user's click does; this is what later saves
              // SetMatchedItemRead as "true".
              SendDlgItemMessageW(feed, 1218, BM_CLICK, 0, 0);
              HWND refresh = Show(sheet, kRefresh);
              // Read before the box is typed into, so it holds the stored 20 and not the later 45.
              timeout = Box(refresh, 1251);
              // Typed values survive a change of page: pages load only once.
              Type(refresh, 1251, u"45");
              Show(sheet, kFeed);
              Show(sheet, kRefresh);
              Press(sheet, IDOK);
            }),
            S_OK);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(timeout, u"20");
  EXPECT_EQ(Value(u"HeadlineFeed-HighlightUnreadItem"), u"true");
  EXPECT_EQ(Value(u"HeadlineFeed-SetMatchedItemRead"), u"true");
  // A shown page also writes settings nobody touched: NewWindow had no value here and is stored as
  // "false".
  EXPECT_EQ(Value(u"HeadlineFeed-NewWindow"), u"false");
  EXPECT_EQ(Value(u"HeadlineRefresh-Timeout"), u"45");
  // The article, colour label and extension pages were not visited, so no key with their prefixes
  // may appear among the written values.
  for (const auto& [key, value] : properties_.values) {
    EXPECT_EQ(key.find(u"client.HeadlineArticle-"), std::u16string::npos) << tw::Utf16ToUtf8(key);
    EXPECT_EQ(key.find(u"client.HeadlineColorLabel-"), std::u16string::npos) << tw::Utf16ToUtf8(key);
    EXPECT_EQ(key.find(u"client.HeadlineExtension-"), std::u16string::npos) << tw::Utf16ToUtf8(key);
  }
  // Two pages were saved, yet the event comes once for the whole sheet.
  ASSERT_EQ(events_.fired.size(), 1u);
  EXPECT_EQ(events_.fired[0].id, u"HeadlineOption.Apply");
  EXPECT_TRUE(events_.fired[0].parameters.empty());

  // Confirmed without an event service to tell: the values are kept, the run fails.
  core_.Remove("EventService");
  // Removing the service is not enough: a kept pointer from the first run has to be forgotten as
  // well.
  ForgetKeptServicesForTesting();
  EXPECT_EQ(RunSheet(u"feed", [&](HWND sheet) { Press(sheet, IDOK); }), E_FAIL);
}

TEST_F(HeadlineOptionDialogTest, NumbersAndChoicesAreClampedIntoTheirRange) {
  struct Case {
    int box;
    const char16_t* typed;
    const char16_t* key;
    const char16_t* saved;
  };
  // The interval's range is 30 to 300. An empty box reads as 0, which becomes the least value
  // allowed: 30 for the interval, 1 for AsyncCount, and 0 for the timeout.
  const Case cases[] = {
      {1232, u"150", u"HeadlineRefresh-AutoRefreshInterval", u"150"},
      {1232, u"10", u"HeadlineRefresh-AutoRefreshInterval", u"30"},
      {1232, u"400", u"HeadlineRefresh-AutoRefreshInterval", u"300"},
      {1232, u"", u"HeadlineRefresh-AutoRefreshInterval", u"30"},
      {1232, u"-5", u"HeadlineRefresh-AutoRefreshInterval", u"300"},  // a negative number compares as a large one
      {1231, u"", u"HeadlineRefresh-AsyncCount", u"1"},
      {1251, u"", u"HeadlineRefresh-Timeout", u"0"},
      {1243, u"70000", u"HeadlineRefresh-ProxyPort", u"65535"},
  };
  // The property fake is not emptied between cases, so each sheet opens with what the case before
  // it saved. The box under test is overwritten, so that does not matter here.
  for (const Case& c : cases) {
    RunSheet(u"refresh", [&](HWND sheet) {
      Type(Page(sheet), c.box, c.typed);
      Press(sheet, IDOK);
    });
    EXPECT_EQ(Value(c.key), c.saved) << tw::Utf16ToUtf8(c.typed);
  }

  // Stored values that are no number show the range's least; an index past the list chooses
  // nothing and is saved as "-1".
  properties_.values[u"client.HeadlineRefresh-AutoRefreshInterval"] = u"soon";
  properties_.values[u"client.HeadlineRefresh-Connection"] = u"7";
  // An index inside its list, for contrast with the 7 above: it comes back unchanged.
  properties_.values[u"client.HeadlineRefresh-SummaryDuplicated"] = u"1";
  std::u16string interval;
  // Starts at 0, which differs from CB_ERR, so the comparison below cannot pass by default.
  LRESULT connection = 0;
  RunSheet(u"refresh", [&](HWND sheet) {
    interval = Box(Page(sheet), 1232);
    connection = SendDlgItemMessageW(Page(sheet), 1229, CB_GETCURSEL, 0, 0);
    Press(sheet, IDOK);
  });
  // LoadNumber stops at the "s" with 0, and the clamp raises that to 30.
  EXPECT_EQ(interval, u"30");
  EXPECT_EQ(connection, CB_ERR);
  EXPECT_EQ(Value(u"HeadlineRefresh-Connection"), u"-1");
  EXPECT_EQ(Value(u"HeadlineRefresh-SummaryDuplicated"), u"1");
}

TEST_F(HeadlineOptionDialogTest, TheExcludeListIsRenumberedAndShrinks) {
  // One entry is set up as a default, without a count beside it, and the box must still show it.
  properties_.defaults[u"client.HeadlineExtension-ExcludeString0"] = u"ads.";
  std::u16string shown;
  RunSheet(u"extension", [&](HWND sheet) {
    shown = Box(Page(sheet), 1241);
    // With CR turned into LF, "first" is followed by four LFs, which pair up into two. The split
    // drops the empty part between them and the one at the end, leaving three entries. The space
    // after "second one" is part of its entry and stays.
    Type(Page(sheet), 1241, u"first\r\n\r\nsecond one \r\nthird\r\n");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(shown, u"ads.");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeString0"), u"first");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeString1"), u"second one ");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeString2"), u"third");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeStringCount"), u"3");

  // The second run saves a shorter list over the longer one, to see what becomes of the old
  // numbers.
  RunSheet(u"extension", [&](HWND sheet) {
    shown = Box(Page(sheet), 1241);
    Type(Page(sheet), 1241, u"only");
    Press(sheet, IDOK);
  });
  // The saved entries are shown with CR LF after each of them, the last one included.
  EXPECT_EQ(shown, u"first\r\nsecond one \r\nthird\r\n");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeString0"), u"only");
  // The surplus entries are removed as keys; had they been stored as empty text, Value would give
  // "" here.
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeString1"), u"<none>");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeString2"), u"<none>");
  EXPECT_EQ(Value(u"HeadlineExtension-ExcludeStringCount"), u"1");
}

TEST_F(HeadlineOptionDialogTest, ProxyCredentialsAreStoredProtectedAndReadBack) {
  RunSheet(u"refresh", [&](HWND sheet) {
    Type(Page(sheet), 1245, u"me");
    Type(Page(sheet), 1242, u"s3cret");
    Press(sheet, IDOK);
  });
  const std::u16string stored = Value(u"HeadlineRefresh-UserData");
  // The password must not be readable in the stored text.
  EXPECT_EQ(stored.find(u"s3cret"), std::u16string::npos);
  EXPECT_EQ(UnprotectBase64Text(stored), u"me\ts3cret");
  std::u16string user, password;
  RunSheet(u"refresh", [&](HWND sheet) {
    user = Box(Page(sheet), 1245);
    password = Box(Page(sheet), 1242);
    // Both boxes are cleared in the same run that read them, so this save has neither a user name
    // nor a password.
    Type(Page(sheet), 1245, u"");
    Type(Page(sheet), 1242, u"");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(user, u"me");
  EXPECT_EQ(password, u"s3cret");
  EXPECT_EQ(Value(u"HeadlineRefresh-UserData"), u"");

  // The older stored form: the complemented bytes of "usr TAB pw" in hexadecimal.
  std::u16string older;
  // "u" is 0x75, its complement 0x8A, so the text begins "8A". The mask is needed because ~ works
  // on an int and sets the higher bits too.
  for (unsigned char byte : std::string("usr\tpw")) older += tw::WideFormat(u"%02X", unsigned(~byte & 0xFF));
  struct Case {
    std::u16string stored;
    headline::Credentials read;
  };
  // "no tab" is unprotected successfully, so the older form is not tried; without a TAB, both
  // fields come back empty.
  const Case cases[] = {
      {older, {u"usr", u"pw"}},
      {ProtectTextToBase64(u"a\tb\tc"), {u"a", u"b\tc"}},  // a TAB in the user name moves to the password
      {ProtectTextToBase64(u"no tab"), {u"", u""}},
      {u"", {u"", u""}},
  };
  // These cases call LoadCredentials directly, with no sheet in between.
  for (const Case& c : cases) {
    const headline::Credentials read = headline::LoadCredentials(c.stored);
    EXPECT_EQ(read.user, c.read.user) << tw::Utf16ToUtf8(c.stored);
    EXPECT_EQ(read.password, c.read.password) << tw::Utf16ToUtf8(c.stored);
  }
}

TEST_F(HeadlineOptionDialogTest, ControlsFollowTheirSwitchAndDefaultNamesWaitForTheSheet) {
  // A stored name that differs from the default, so that restoring the defaults can be seen, and
  // so can a save that should not have happened.
  properties_.values[u"client.HeadlineColorLabel-HeadlineColorLabel1"] = u"Mine";
  bool offDisabled = false, onEnabled = false, proxyOff = false, proxyOn = false;
  std::u16string restored;
  RunSheet(u"color-label", [&](HWND sheet) {
    HWND page = Page(sheet);
    // 1207 is the page's switch and is off at first, so the button 1200 and the name boxes are
    // disabled.
    offDisabled = !IsWindowEnabled(GetDlgItem(page, 1200)) && !IsWindowEnabled(GetDlgItem(page, 1233)) &&
                  !IsWindowEnabled(GetDlgItem(page, 1239));
    SendDlgItemMessageW(page, 1207, BM_CLICK, 0, 0);
    onEnabled = IsWindowEnabled(GetDlgItem(page, 1200)) && IsWindowEnabled(GetDlgItem(page, 1239));
    // Puts the default names into the boxes; the stored name stays as it is until the sheet is
    // confirmed.
    Press(page, 1200);
    restored = Box(page, 1233) + u"," + Box(page, 1239);
    HWND refresh = Show(sheet, kRefresh);
    proxyOff = !IsWindowEnabled(GetDlgItem(refresh, 1244)) && !IsWindowEnabled(GetDlgItem(refresh, 1201));
    // Entry 2 of the connection list is the choice that enables the proxy boxes.
    Choose(refresh, 1229, 2);
    proxyOn = IsWindowEnabled(GetDlgItem(refresh, 1244)) && IsWindowEnabled(GetDlgItem(refresh, 1242));
    Press(sheet, IDCANCEL);
  });
  EXPECT_TRUE(offDisabled);
  EXPECT_TRUE(onEnabled);
  EXPECT_EQ(restored, u"ストロベリー,グレイ");
  EXPECT_TRUE(proxyOff);
  EXPECT_TRUE(proxyOn);
  EXPECT_EQ(Value(u"HeadlineColorLabel-HeadlineColorLabel1"), u"Mine");  // cancelled

  RunSheet(u"color-label", [&](HWND sheet) {
    // The cancelled run did not save the switch, so the button is disabled again. Press still
    // reaches the page, because it sends the command itself.
    Press(Page(sheet), 1200);
    Press(sheet, IDOK);
  });
  // Label 4 had no stored name; it is written along with the one that replaces "Mine".
  EXPECT_EQ(Value(u"HeadlineColorLabel-HeadlineColorLabel1"), u"ストロベリー");
  EXPECT_EQ(Value(u"HeadlineColorLabel-HeadlineColorLabel4"), u"ライム");
}

TEST_F(HeadlineOptionDialogTest, TheSystemProxySettingFillsServerAndPort) {
  HKEY key = nullptr;
  // The key stays open through the whole test, since its value is changed between runs of the
  // sheet.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto set = [&](const std::u16string& text) {
    // The size is in bytes and counts the terminating null, as REG_SZ asks: "plain.example" has 13
    // characters and is written as 28 bytes.
    RegSetValueExW(key, u"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(char16_t)));
  };
  struct Case {
    std::u16string setting;
    const char16_t* server;
    const char16_t* port;
  };
  // In ParseProxyServer the first text loses "http=", is cut at the ";" to "proxy.example:8080",
  // and is then split at the colon. The second has no colon, so all of it is the server and the
  // port is empty.
  const Case cases[] = {
      {u"http=proxy.example:8080;https=secure.example:443", u"proxy.example", u"8080"},
      {u"plain.example", u"plain.example", u""},
  };
  for (const Case& c : cases) {
    set(c.setting);
    std::u16string server, port;
    RunSheet(u"refresh", [&](HWND sheet) {
      Press(Page(sheet), 1201);
      server = Box(Page(sheet), 1244);
      port = Box(Page(sheet), 1243);
      // Cancelled, so the next case does not start with this one's server stored.
      Press(sheet, IDCANCEL);
    });
    EXPECT_EQ(server, c.server) << tw::Utf16ToUtf8(c.setting);
    EXPECT_EQ(port, c.port) << tw::Utf16ToUtf8(c.setting);
  }
  // A value that is no text leaves the boxes as they were.
  const DWORD number = 5;
  // Writes a number under the same name, replacing the text of the last case.
  RegSetValueExW(key, u"ProxyServer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  std::u16string server;
  RunSheet(u"refresh", [&](HWND sheet) {
    // Typed before the button is pressed, so that clearing the box would be noticed as much as
    // filling it.
    Type(Page(sheet), 1244, u"kept");
    Press(Page(sheet), 1201);
    server = Box(Page(sheet), 1244);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(server, u"kept");
  RegCloseKey(key);
}

TEST_F(HeadlineOptionDialogTest, WithoutThePropertyServiceThePageHoldsTheSheet) {
  core_.Remove("PropertyService");
  ForgetKeptServicesForTesting();
  bool held = false;
  std::u16string label;
  EXPECT_EQ(RunSheet(u"article", [&](HWND sheet) {
              label = Box(Page(sheet), 1281);
              // Confirming fails to save the page, so the sheet stays open on it. The steps then
              // have to cancel, or the modal run would not end.
              Press(sheet, IDOK);
              held = IsWindowVisible(sheet) && Tab(sheet) == kArticle;
              Press(sheet, IDCANCEL);
            }),
            S_OK);
  EXPECT_TRUE(held);
  EXPECT_EQ(label, u"概要を表示する場合の最大文字数(&M):");  // the texts are shown all the same
  // Neither the failed confirmation nor the cancelling may fire the Apply event.
  EXPECT_TRUE(events_.fired.empty());
}

TEST_F(HeadlineOptionDialogTest, ThePluginAnswersItsInterfacesAndItsAction) {
  ComPtr<YzIPlugin> plugin;
  ASSERT_EQ(plugin_->QueryInterface(__uuidof(YzIPlugin), reinterpret_cast<void**>(plugin.Put())), S_OK);
  UnknownPtr identity;
  plugin_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Put()));
  // COM asks that a query for IUnknown give one fixed pointer for an object. Here it has to be the
  // one reached through YzIPlugin.
  EXPECT_EQ(static_cast<IUnknown*>(plugin.Get()), identity.Get());
  ComPtr<YzIString> text;
  ASSERT_EQ(plugin->GetGUID(text.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(text.Get(), u""), u"{691AAF93-3AFE-4F32-8C07-514669AB7A13}");
  ASSERT_EQ(plugin->GetVersion(text.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(text.Get(), u""), u"3.0.0");
  // A null output pointer is answered with an error code, not written through; OnEvent likewise
  // refuses null arguments.
  EXPECT_EQ(plugin->GetGUID(nullptr), E_POINTER);
  ComPtr<YzIEventListener> listener;
  ASSERT_EQ(plugin_->QueryInterface(__uuidof(YzIEventListener), reinterpret_cast<void**>(listener.Put())), S_OK);
  EXPECT_EQ(listener->OnEvent(nullptr, nullptr), E_INVALIDARG);

  // The action passes its arguments on: its "page" chooses the tab.
  int tab = -1;
  // Queued first, because ExecuteAction shows the modal sheet and returns after these steps have
  // closed it.
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    tab = Tab(info.box);
    Press(info.box, IDCANCEL);
  });
  auto arguments = YziStringDictionary::Create();
  arguments->SetValue(u"page", u"article");
  ASSERT_EQ(actions_->ExecuteAction(u"HeadlineOption", arguments.Get()), S_OK);
  EXPECT_EQ(tab, kArticle);

  // The action goes with the plug-in.
  runnable_ = nullptr;
  plugin = nullptr;
  listener = nullptr;
  identity = nullptr;
  plugin_ = nullptr;
  EXPECT_EQ(actions_->actions.count(u"HeadlineOption"), 0u);
}

}  // namespace
