/*
 * Checks how the option store holds changes back, answers computed keys and runs commands. Each
 * test seeds the services in world_, drives an OptionValueStore and then reads world_ back to see
 * what got through. Ordinary changes wait in the store until Apply writes them under the "client."
 * prefix, while "option:" command keys act inside Set and leave nothing to apply. The fixture
 * registers the association manager as a plug-in, and tests that need another plug-in add it and
 * take it out themselves. The tests that write files keep to paths below world_.root or to the
 * Startup folder.
 */
#include <gtest/gtest.h>

#include "OptionTestSupport.h"
#include "platform/kernel/profile.h"
#include "platform/shell.h"
#include "platform/testing/ScopedEnvironment.h"

namespace {

using namespace option_testing;
namespace fs = std::filesystem;

// The site-updates worker, signed in to Twitter only.
class NewsScout final : public tw::UncountedComObject<YzINewsScoutHelper> {
 public:
  STDMETHODIMP UpdateRssEntry(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP UpdateSocialEntry(INT, LPCWSTR) override { return E_NOTIMPL; }
  // Service 1 counts as signed in and any other number does not. That lets the Twitter logout fire
  // its event while the Facebook one stays silent.
  STDMETHODIMP IsSocialAuthorized(INT service, bool* authorized) override {
    *authorized = service == 1;
    return S_OK;
  }
  STDMETHODIMP AuthSocial(INT) override { return E_NOTIMPL; }
  STDMETHODIMP AnalyzeUrl(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP FindRss(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetPresetSites(YzIArray**) override { return E_NOTIMPL; }
  STDMETHODIMP LogoutSocial(INT) override { return E_NOTIMPL; }
};

// gtest builds a new fixture for each test, so each starts with its own world_ and associations_
// and inside an initialised COM apartment.
class OptionValueStoreTest : public ::testing::Test {
 protected:
  // The dialog's UI thread is a COM apartment: the start-up link is made through COM.
  OptionValueStoreTest() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The plug-in table gets a pointer to a member of this fixture, so the destructor has to take
    // the entry out before associations_ is destroyed.
    world_.plugins.Add("AssociationManager", static_cast<YzIAssociationManager*>(&associations_));
  }
  ~OptionValueStoreTest() override {
    // The command test has already removed this entry when it gets here, so a second removal has
    // to be tolerated.
    world_.plugins.Remove("AssociationManager");
    CoUninitialize();
  }

  std::u16string Setting(const std::u16string& key) {
    auto it = world_.properties.values.find(u"client." + key);
    return it == world_.properties.values.end() ? u"<none>" : it->second;
  }

  OptionWorld world_;
  Associations associations_;
};

// Three keys cover the starting cases: A has a value and a default, B only a value, C only a
// default.
TEST_F(OptionValueStoreTest, ChangesStayPendingUntilApplyAndErasedKeysReadEmpty) {
  world_.properties.values[u"client.A"] = u"user";
  world_.properties.defaults[u"client.A"] = u"default";
  world_.properties.values[u"client.B"] = u"b";
  world_.properties.defaults[u"client.C"] = u"c-default";
  OptionValueStore store;

  ASSERT_EQ(store.Set(u"X", u"1"), S_OK);
  EXPECT_EQ(store.Get(u"X"), u"1");
  // The store already answers "1" for X, yet the properties must not have it before Apply.
  EXPECT_EQ(Setting(u"X"), u"<none>");
  ASSERT_EQ(store.Erase(u"A"), S_OK);
  EXPECT_EQ(store.Get(u"A"), u"");  // not the default: the user's value is to go
  store.Erase(u"B");
  store.Set(u"B", u"2");  // set after erase: written, not removed
  EXPECT_EQ(store.ResetToDefault(u"C"), S_OK);
  EXPECT_EQ(store.Get(u"C"), u"c-default");
  // With no default to go back to, the reset fails instead of recording an empty value.
  EXPECT_TRUE(FAILED(store.ResetToDefault(u"NoDefault")));
  EXPECT_TRUE(store.IsDefault(u"Nothing"));  // both empty

  ASSERT_EQ(store.Apply(), S_OK);
  EXPECT_EQ(Setting(u"X"), u"1");
  EXPECT_EQ(Setting(u"A"), u"<none>");
  // Once applied, the erasure is no longer pending, so the lookup reaches the default that was
  // held back above.
  EXPECT_EQ(store.Get(u"A"), u"default");
  EXPECT_EQ(Setting(u"B"), u"2");
  // Setting looks at the user's values alone, so the reset must have written the default's text
  // there as a value of its own.
  EXPECT_EQ(Setting(u"C"), u"c-default");

  store.Set(u"X", u"discarded");
  ASSERT_EQ(store.Clear(), S_OK);
  // Clear drops the pending text, and the value applied before shows again.
  EXPECT_EQ(store.Get(u"X"), u"1");
  EXPECT_EQ(store.Set(nullptr, u"v"), E_INVALIDARG);
  EXPECT_EQ(store.Set(u"k", nullptr), E_INVALIDARG);
  EXPECT_EQ(store.Erase(nullptr), E_INVALIDARG);
  // Get has no result code to report a null key with, so it answers with an empty text.
  EXPECT_EQ(store.Get(nullptr), u"");
}

// Covers the commands that fire an event, those that call a plug-in, and what Set returns when the
// plug-in is absent.
TEST_F(OptionValueStoreTest, CommandsRunAtOnceAndRecordNothing) {
  world_.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&world_.actions));
  OptionValueStore store;
  // Pairs a command key with the id of the one event it must fire.
  struct Case {
    const char16_t* command;
    const char16_t* event;
  };
  for (const Case& c : {Case{u"option:OmbrixPass-Sync", u"OmbrixPass.SyncStart"},
                        Case{u"option:OmbrixPass-LoginLogout", u"OmbrixPass.LoginLogout"},
                        Case{u"option:OmbrixPass-EditAccount", u"OmbrixPass.EditAccount"},
                        Case{u"option:OmbrixPass-NewAccount", u"OmbrixPass.NewAccount"},
                        Case{u"option:Amazon-1BA-Import", u"ClientWidgetFactory.InstallAmaon1BA"}}) {
    // Emptied in each round, so the size check below counts the events of this command alone.
    world_.events.fired.clear();
    EXPECT_EQ(store.Set(c.command, u""), S_OK) << std::string(tw::Utf16ToUtf8(c.command));
    ASSERT_EQ(world_.events.fired.size(), 1u);
    EXPECT_EQ(world_.events.fired[0].id, c.event);
  }
  EXPECT_EQ(store.Set(u"option:UnRegisterProgID", u""), S_OK);
  // One call with false: unregistering goes through the same method as registering would, with the
  // flag turned off.
  EXPECT_EQ(associations_.progIdCalls, std::vector<bool>{false});
  EXPECT_EQ(store.Set(u"option:VaultLink-ConfigLocalService", u"x"), S_OK);
  // The whole list is compared, so the commands before this one must not have run an action. The
  // value "x" plays no part in the result.
  EXPECT_EQ(world_.actions.executed, std::vector<std::u16string>{u"VaultLinkConfigLocalService"});
  // Without the site-updates worker the logouts fire nothing.
  world_.events.fired.clear();
  EXPECT_EQ(store.Set(u"option:SiteUpdates-Twitter-Logout", u""), E_NOTIMPL);
  EXPECT_TRUE(world_.events.fired.empty());
  NewsScout scout;
  world_.plugins.Add("NewsScoutHelperPlugin", static_cast<YzINewsScoutHelper*>(&scout));
  // Not being signed in is no error: the worker is there, so the command succeeds with nothing to
  // do.
  EXPECT_EQ(store.Set(u"option:SiteUpdates-Facebook-Logout", u""), S_OK);
  EXPECT_TRUE(world_.events.fired.empty());  // not signed in there
  EXPECT_EQ(store.Set(u"option:SiteUpdates-Twitter-Logout", u""), S_OK);
  ASSERT_EQ(world_.events.fired.size(), 1u);
  EXPECT_EQ(world_.events.fired[0].id, u"SiteUpdate.Logout");
  EXPECT_EQ(world_.events.fired[0].Get(u"service"), u"twitter");
  world_.plugins.Remove("NewsScoutHelperPlugin");

  // Reading a command key is an ordinary lookup of the whole key.
  world_.properties.values[u"client.option:UnRegisterProgID"] = u"stored";
  EXPECT_EQ(store.Get(u"option:UnRegisterProgID"), u"stored");
  ASSERT_EQ(store.Apply(), S_OK);
  // Apply after all these commands writes no key for them, which shows that Set kept none of them
  // as a pending change.
  EXPECT_EQ(world_.properties.values.count(u"client.option:OmbrixPass-Sync"), 0u);
  world_.plugins.Remove("ActionManager");
  world_.plugins.Remove("AssociationManager");
  // The command is known but has nobody to carry it out, and so gives E_NOTIMPL, as the logout did
  // without its worker.
  EXPECT_EQ(store.Set(u"option:UnRegisterProgID", u""), E_NOTIMPL);
}

TEST_F(OptionValueStoreTest, ComputedValuesAreLiveAndTheDefaultBrowserIsAskedOncePerDialog) {
  OptionValueStore store;
  associations_.isDefault = true;
  EXPECT_EQ(store.Get(u"option:SetAsDefaultBrowser"), u"true");
  associations_.isDefault = false;
  // The answer was true when first asked and is kept by the store, so the changed flag goes unseen
  // and the check count stays at 1.
  EXPECT_EQ(store.Get(u"option:SetAsDefaultBrowser"), u"true");
  EXPECT_EQ(associations_.defaultChecks, 1);
  // A pending change does not hide the computed value.
  store.Set(u"option:SetAsDefaultBrowser", u"TRUE");
  EXPECT_EQ(store.Get(u"option:SetAsDefaultBrowser"), u"true");
  ASSERT_EQ(store.Apply(), S_OK);
  EXPECT_EQ(associations_.defaultsSet, std::vector<bool>{false});  // "TRUE" is not "true"
  EXPECT_EQ(store.Get(u"option:SetAsDefaultBrowser"), u"false");  // asked again after the change
  EXPECT_EQ(associations_.defaultChecks, 2);

  EXPECT_EQ(store.Get(u"option:ClientSetting-HomePage.blank"), u"about:blank");
  EXPECT_EQ(store.Get(u"option:ClientSetting-HomePage.active"), u"about:blank");  // no tabs
  EXPECT_EQ(store.Get(u"option:ClientSetting-UriAction.ActiveDomein"), u"");
  EXPECT_EQ(store.Get(u"option:RegisterStartup"), u"false");
  // An "option:" key that nothing computes and nothing stores reads as empty.
  EXPECT_EQ(store.Get(u"option:NotComputed"), u"");

  world_.translator.translations[u"IE7 互換"] = u"IE7 compatible";
  // With no listener to name an engine mode, the name falls back to the IE7 entry, passed through
  // the translator.
  EXPECT_EQ(store.Get(u"option:ClientSetting-UriAction.ActiveEngineName"), u"IE7 compatible");
  auto answer = Answer::Make();
  world_.events.AddEventListener(u"AddressBar.GetActiveEngineMode", answer.Get(), true);
  // "104" gives Blink, while the unknown "x" falls back to the translated IE7 name.
  // GetActiveEngineMode itself hands back the text unchanged in both cases.
  for (const auto& [mode, name] : {std::pair{u"104", u"Blink"}, std::pair{u"x", u"IE7 compatible"}}) {
    answer->text = mode;
    EXPECT_EQ(store.GetActiveEngineMode(), mode);
    EXPECT_EQ(store.Get(u"option:ClientSetting-UriAction.ActiveEngineName"), name);
  }
}

TEST_F(OptionValueStoreTest, EnumJsonEscapesWhatWouldEndTheTextOrTheArray) {
  world_.properties.lists[u"client.L"] = {u"a\"b", u"c\\d\ne"};
  world_.properties.lists[u"client.Empty"] = {};
  OptionValueStore store;
  std::u16string json = u"unchanged";
  // An empty list gives S_FALSE and leaves the output alone; a missing list, further down, is a
  // failure.
  ASSERT_EQ(store.EnumJson(u"Empty", &json), S_FALSE);
  EXPECT_EQ(json, u"unchanged");
  ASSERT_EQ(store.EnumJson(u"L", &json), S_OK);
  EXPECT_EQ(json, u"[\"a\\u0022b\",\"c\\u005cd\\u000ae\"]");
  EXPECT_TRUE(FAILED(store.EnumJson(u"Missing", &json)));
  EXPECT_EQ(store.EnumJson(u"L", nullptr), E_INVALIDARG);
}

TEST_F(OptionValueStoreTest, LanguageIsReadFromAndWrittenToThePrefsFile) {
  const fs::path prefs = fs::path(world_.root.path()) / "profile/prefs.ini";
  world_.directories.paths[u"file.prefs.ini"] = tw::Utf8ToUtf16(prefs.string());
  world_.translator.current = u"1041";
  OptionValueStore store;
  EXPECT_EQ(store.Get(u"option:Language"), u"1041");  // no file: the translator's language
  store.Set(u"option:Language", u"1033");
  ASSERT_EQ(store.Apply(), S_OK);
  EXPECT_FALSE(fs::exists(prefs));  // nothing is written without the file
  WriteFile(prefs, "[General]\r\nLocale=1041\r\n");
  // Set again because the Apply before it used up the first change, although there was no file to
  // write to.
  store.Set(u"option:Language", u"1033");
  ASSERT_EQ(store.Apply(), S_OK);
  // The translator still reports 1041, so 1033 can only have come from the file.
  EXPECT_EQ(store.Get(u"option:Language"), u"1033");
}

TEST_F(OptionValueStoreTest, RegisteringStartupLeavesTheLinkAndItsAutostartEntryAndUnregisteringRemovesBoth) {
  // Sends the autostart entry below the test's own root instead of into the configuration of
  // whoever runs the tests.
  tw::testing::ScopedEnvironment config("XDG_CONFIG_HOME", world_.root.path() + "/config");
  world_.properties.values[u"app.product.type"] = u"installer";
  OptionValueStore store;
  store.Set(u"option:RegisterStartup", u"true");
  ASSERT_EQ(store.Apply(), S_OK);
  const std::u16string link = Setting(u"Startup-ShortcutPath");
  ASSERT_NE(link, u"<none>");
  EXPECT_TRUE(link.ends_with(u"/Startup/[Tarnwick 6] SpeedLauncher.lnk"));
  EXPECT_TRUE(fs::exists(tw::Utf16ToUtf8(link)));
  const fs::path entry = fs::path(world_.root.path()) / "config/autostart/[Tarnwick 6] SpeedLauncher.desktop";
  const std::string desktop = ReadFile(entry);
  // The text looked for ends in a quote, so the program's path has to be closed by one in the
  // entry.
  EXPECT_NE(desktop.find("TarnwickSpeedLaunch.exe\""), std::string::npos) << desktop;
  EXPECT_EQ(store.Get(u"option:RegisterStartup"), u"true");

  store.Set(u"option:RegisterStartup", u"false");
  ASSERT_EQ(store.Apply(), S_OK);
  // The path was copied into link earlier, as the setting that held it is gone by now.
  EXPECT_FALSE(fs::exists(tw::Utf16ToUtf8(link)));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(Setting(u"Startup-ShortcutPath"), u"<none>");
  EXPECT_EQ(store.Get(u"option:RegisterStartup"), u"false");
}

TEST_F(OptionValueStoreTest, AStartupLinkThatCannotBeSavedWritesNoPathAndApplyReportsIt) {
  tw::testing::ScopedEnvironment config("XDG_CONFIG_HOME", world_.root.path() + "/config");
  // A file where the Startup folder would be: nothing can be saved in it.
  const fs::path startup = tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_STARTUP));
  // Only the parent is created, which leaves the name of the Startup folder free for the plain
  // file.
  fs::create_directories(startup.parent_path());
  WriteFile(startup, "not a folder");
  OptionValueStore store;
  store.Set(u"option:RegisterStartup", u"true");
  // A second change that can succeed shows that a failing one does not stop the rest of Apply.
  store.Set(u"Other", u"written anyway");
  EXPECT_TRUE(FAILED(store.Apply()));
  EXPECT_EQ(Setting(u"Startup-ShortcutPath"), u"<none>");
  EXPECT_EQ(Setting(u"Other"), u"written anyway");
  EXPECT_EQ(store.Apply(), S_OK);  // the store was emptied
}

TEST_F(OptionValueStoreTest, TheSearchEngineDialogWritesIntoThePendingStore) {
  OptionValueStore store;
  SearchEngineValues engines(store);
  engines.SetValue(u"SearchBarSetting-Count", u"1");
  EXPECT_EQ(store.Get(u"SearchBarSetting-Count"), u"1");
  EXPECT_EQ(engines.GetValue(u"SearchBarSetting-Count"), u"1");
  // The dialog's values see the change at once through the store, but the properties stay
  // untouched until an Apply.
  EXPECT_EQ(Setting(u"SearchBarSetting-Count"), u"<none>");
}

}  // namespace
