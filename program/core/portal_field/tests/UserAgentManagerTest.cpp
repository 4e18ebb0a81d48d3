/*
 * Checks the user agent list, the menu and dialogs built on it, and the event that opens the menu
 * from a button. The manager merges a shipped file with the user's own, both named after the
 * current language, so tests write the files before they make it. The plugin fixture adds a
 * manager holding the shipped entries and an open tab, and reads the menu back as lines of text.
 * The dialog fixture swaps the real dialog for a function that answers at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PortalFieldTestSupport.h"
#include "TranslatorService.h"
#include "UriAction.h"
#include "UserAgentManager.h"
#include "UserAgentPlugin.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using portal_field::UserAgentManager;

// Gives the manager a temporary folder for the user's file and another for the shipped one. Tests
// that set no language work with the files named 1041.
class UserAgentManagerTest : public ::testing::Test {
 protected:
  UserAgentManagerTest() {
    // Both folders have to exist beforehand, since an output file stream does not create
    // directories.
    fs::create_directories(User());
    fs::create_directories(Shipped());
    fields.model.directories.paths[u"user.setting.override"] = tw::Utf8ToUtf16(User().string());
    fields.model.directories.paths[u"rc.langs"] = tw::Utf8ToUtf16(Shipped().string());
    fields.model.core.Add("TranslatorService", ComPtr<YzITranslatorService>(translator.Get()).Detach());
  }
  ~UserAgentManagerTest() override {
    // Takes the manager off its event while the model still stands. A test that never called Make
    // has nothing to remove.
    if (made_) fields.model.events->RemoveEventListener(u"Client.Visible", static_cast<YzIEventListener*>(made_.Get()));
  }
  fs::path User() const { return fs::path(temp.path()) / "user"; }
  fs::path Shipped() const { return fs::path(temp.path()) / "langs"; }
  // Wraps the entries in the file's outer object. They go in unescaped, so the caller passes
  // complete JSON objects separated by commas.
  static void Write(const fs::path& path, const std::string& entries) {
    std::ofstream(path, std::ios::binary) << "{\"UserAgent\": [" << entries << "]}";
  }
  // Holds the manager in `made_` for the destructor, which unsubscribes only the instance stored
  // there, so call it once in a test.
  ComPtr<UserAgentManager> Make() {
    made_ = UserAgentManager::Make();
    return made_;
  }
  // The entries as "id|name|user-agent|embed", in list order.
  static std::vector<std::string> Entries(UserAgentManager* agents) {
    ComPtr<YzIArray> list;
    EXPECT_EQ(agents->GetUserAgents(list.Put()), S_OK);
    std::vector<std::string> rows;
    VisitArray(list.Get(), [&](IUnknown* item) {
      auto texts = portal_field_testing::TextsOf(UnknownPtr(item).As<YzIStringDictionary>().Get());
      rows.push_back(tw::Utf16ToUtf8(texts[u"id"] + u"|" + texts[u"name"] + u"|" + texts[u"user-agent"] + u"|" +
                                     texts[u"embed"]));
    });
    return rows;
  }

  tw::testing::ScopedTempDir temp;
  portal_field_testing::FieldModel fields;
  ComPtr<TranslatorService> translator = TranslatorService::Create();
  ComPtr<UserAgentManager> made_;
};

// Two entries with a separator between them; the separator is an entry whose id, name and user
// agent are all empty.
constexpr const char* kShipped =
    "{\"id\": \"a\", \"name\": \"Shipped A\", \"user-agent\": \"UA-A\", \"embed\": \"true\"},"
    "{\"id\": \"\", \"name\": \"\", \"user-agent\": \"\", \"embed\": \"true\"},"
    "{\"id\": \"b\", \"name\": \"Shipped B\", \"user-agent\": \"UA-B\", \"embed\": \"true\"}";

TEST_F(UserAgentManagerTest, WithoutAUserFileTheShippedEntriesComeInTheirOrderWithSeparators) {
  Write(Shipped() / "1041_UserAgent.json", kShipped);
  EXPECT_EQ(Entries(Make().Get()),
            (std::vector<std::string>{"a|Shipped A|UA-A|true", "|||true", "b|Shipped B|UA-B|true"}));
}

TEST_F(UserAgentManagerTest, ShippedEntriesWinForTheirIdsAndAreAppendedAgainAfterARemoval) {
  Write(Shipped() / "1041_UserAgent.json", kShipped);
  // The user's file sets the order, so "mine" stays first. For id "a" the shipped name and text
  // replace the user's, and "b", which the file lacks, is appended. The shipped separator does not
  // appear in the merged list.
  Write(User() / "1041_UserAgent.json",
        "{\"id\": \"mine\", \"name\": \"Mine\", \"user-agent\": \"UA-M\", \"embed\": \"false\"},"
        "{\"id\": \"a\", \"name\": \"Renamed\", \"user-agent\": \"old\", \"embed\": \"true\"}");
  auto agents = Make();
  EXPECT_EQ(Entries(agents.Get()), (std::vector<std::string>{"mine|Mine|UA-M|false", "a|Shipped A|UA-A|true",
                                                             "b|Shipped B|UA-B|true"}));
  // Removing a shipped entry lasts only until the next load, which finds "b" missing and appends
  // it again.
  EXPECT_EQ(agents->RemoveUserAgent(u"b"), S_OK);
  EXPECT_EQ(agents->Load(), S_OK);
  EXPECT_EQ(Entries(agents.Get()).back(), "b|Shipped B|UA-B|true");
}

TEST_F(UserAgentManagerTest, ChangesAreWrittenToTheUsersFileOfTheLanguage) {
  // Set before the manager is made, because the language decides which files it reads and writes.
  translator->SetCurrentLanguage(u"1033");
  Write(Shipped() / "1033_UserAgent.json", kShipped);
  auto agents = Make();
  StringPtr id;
  ASSERT_EQ(agents->AddUserAgent(u"Added", u"UA-N", id.Put()), S_OK);
  const std::u16string added = tab::TextOf(id.Get());
  // 32 hex digits, 4 hyphens and 2 braces make 38.
  EXPECT_EQ(added.size(), 38u) << "a GUID with braces";
  // A second manager reads what the first one wrote, the shipped entries included.
  auto again = UserAgentManager::Make();
  // Three shipped entries, the separator among them, and the added one make four.
  EXPECT_EQ(Entries(again.Get()).size(), 4u);
  ASSERT_EQ(agents->EditUserAgent(added.c_str(), u"Edited", u"UA-E"), S_OK);
  ComPtr<YzIStringDictionary> entry;
  // Asking a fresh manager shows that the edit reached the file and not just the first manager's
  // memory.
  ASSERT_EQ(UserAgentManager::Make()->GetUserAgent(added.c_str(), entry.Put()), S_OK);
  auto texts = portal_field_testing::TextsOf(entry.Get());
  EXPECT_EQ(texts[u"name"], u"Edited");
  EXPECT_EQ(texts[u"user-agent"], u"UA-E");
  EXPECT_EQ(texts[u"embed"], u"false");
  // The change went to the file of language 1033 only.
  EXPECT_FALSE(fs::exists(User() / "1041_UserAgent.json"));
}

TEST_F(UserAgentManagerTest, UnknownIdsAndMissingArgumentsAreRefused) {
  auto agents = Make();
  ComPtr<YzIStringDictionary> entry;
  StringPtr id;
  // The results tell the cases apart: an unknown id gives E_FAIL, a missing input text
  // E_INVALIDARG and a missing output pointer E_POINTER.
  EXPECT_EQ(agents->GetUserAgent(u"none", entry.Put()), E_FAIL);
  EXPECT_EQ(agents->GetUserAgent(nullptr, entry.Put()), E_INVALIDARG);
  EXPECT_EQ(agents->GetUserAgent(u"none", nullptr), E_POINTER);
  EXPECT_EQ(agents->RemoveUserAgent(u"none"), E_FAIL);
  EXPECT_EQ(agents->EditUserAgent(u"none", u"n", u"u"), E_FAIL);
  EXPECT_EQ(agents->EditUserAgent(u"none", nullptr, u"u"), E_INVALIDARG);
  EXPECT_EQ(agents->AddUserAgent(u"n", nullptr, id.Put()), E_INVALIDARG);
  EXPECT_EQ(agents->AddUserAgent(u"n", u"u", nullptr), E_POINTER);
}

}  // namespace


namespace {

// Adds the plugin, a registered manager and an active tab to the folders and model of the base
// fixture, whose constructor has already run.
class UserAgentPluginTest : public UserAgentManagerTest {
 protected:
  UserAgentPluginTest() {
    // The shipped file is written before Make, so the manager has its entries when the plugin asks
    // for them.
    Write(Shipped() / "1041_UserAgent.json", kShipped);
    // The pointer returned by Make is a temporary; `made_` keeps the manager alive beyond this
    // line.
    fields.model.plugins.Add("UserAgentManager", static_cast<YzIUserAgentManager*>(Make().Get()));
    fields.model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = portal_field::kChromiumGuid;
    // Opened active, since BuildMenu is given no tab and the menu's mark has to follow this one.
    tab = fields.model.Open(u"https://agent.test/", {{u"new", u"true"}, {u"activate", u"true"}});
  }
  // Derived fixtures are torn down before their base, so the plugin is released while the model it
  // works with still exists.
  ~UserAgentPluginTest() override { plugin.Reset(); }
  HRESULT Set(const std::u16string& id) {
    return plugin->SetUserAgent(tab::MakeParameters({{u"tab-id", tab::IdOf(tab.Get())}, {u"user-agent-id", id}}).Get());
  }
  // The menu's items as "name|event|check|enabled".
  std::vector<std::string> Menu() {
    // BuildMenu fills an existing element, so an empty menu is created for it and its children are
    // read back.
    ComPtr<YzIXmlDocument> document;
    fields.model.xml->CreateDocument(u"<menu id=\"tool-menu-user-agent\"/>", document.Put());
    ComPtr<YzIXmlElement> menu;
    document->FindElementById(u"tool-menu-user-agent", menu.Put());
    EXPECT_EQ(plugin->BuildMenu(menu.Get()), S_OK);
    std::vector<std::string> items;
    INT count = 0;
    menu->GetChildCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzIXmlElement> item;
      menu->GetChild(UINT(i), item.Put());
      LPCWSTR name = nullptr, event = nullptr;
      // The defaults stand for attributes an item leaves out: without `enabled` it counts as
      // enabled, without `check` as not marked.
      bool check = false, enabled = true;
      item->GetTextByName(u"name", &name, u"");
      item->GetTextByName(u"event", &event, u"");
      item->GetBoolByName(u"check", &check, false);
      item->GetBoolByName(u"enabled", &enabled, true);
      // A marked item ends in "|x" and a plain one in "|". A disabled item gets "|off" after that,
      // so one with neither event nor mark reads "name|||off".
      items.push_back(tw::Utf16ToUtf8(std::u16string(name) + u"|" + event) + (check ? "|x" : "|") + (enabled ? "" : "|off"));
    }
    return items;
  }

  ComPtr<YzITab> tab;
  ComPtr<portal_field::UserAgentPlugin> plugin = portal_field::UserAgentPlugin::Make();
};

TEST_F(UserAgentPluginTest, ChoosingAnEntrySetsTheTabsUserAgentAndMarksItInTheMenu) {
  auto menu = Menu();
  ASSERT_EQ(menu.size(), 8u);
  // The tab has no user agent id yet, so the default entry carries the mark.
  EXPECT_EQ(menu[0], "既定(&D)|UserAgentManager.SetUserAgent({'user-agent-id':''})|x");
  EXPECT_EQ(menu[2], "Shipped A|UserAgentManager.SetUserAgent({'user-agent-id':'a'})|");
  EXPECT_EQ(menu[3], "-||") << "the shipped separator";
  EXPECT_EQ(menu.back(), "編集(&E)...|||off");
  ASSERT_EQ(Set(u"a"), S_OK);
  EXPECT_EQ(tab::TabText(tab.Get(), u"user-agent-id"), u"a");
  // The tab's browser is the model's fake, so the cast gives access to the properties it was sent.
  auto* browser = static_cast<tab_testing::FakeBrowser*>(tab::BrowserOf(tab.Get()).Get());
  EXPECT_EQ(browser->properties[u"user-agent-id"], u"a") << "the page engine is told";
  menu = Menu();
  EXPECT_EQ(menu[2], "Shipped A|UserAgentManager.SetUserAgent({'user-agent-id':'a'})|x");
  EXPECT_EQ(menu.back(), "編集(&E)...|||off") << "a shipped entry is not edited";
  // An empty id returns the tab to the default.
  ASSERT_EQ(Set(u""), S_OK);
  EXPECT_EQ(tab::TabText(tab.Get(), u"user-agent-id"), u"");
}

TEST_F(UserAgentPluginTest, LongNamesAreCutInTheMenu) {
  // Forty characters is the limit: forty n's stay whole, while forty-one become 37 and three dots,
  // again forty. An empty name falls back to the user agent text.
  const std::u16string forty(40, u'n'), fortyOne(41, u'n');
  EXPECT_EQ(portal_field::UserAgentMenuLabel(forty, u"ua"), forty);
  EXPECT_EQ(portal_field::UserAgentMenuLabel(fortyOne, u"ua"), std::u16string(37, u'n') + u"...");
  EXPECT_EQ(portal_field::UserAgentMenuLabel(u"", u"Agent/1.0"), u"Agent/1.0");
}

}  // namespace

namespace {

class UserAgentDialogsTest : public UserAgentPluginTest {
 protected:
  // The runner belongs to the class and would outlive the test, and the function set by Answer
  // refers to this fixture. It has to be cleared before the fixture goes.
  ~UserAgentDialogsTest() override { portal_field::UserAgentPlugin::SetDialogRunner(nullptr); }
  // The user ends the dialog with `result`, having written the name and the text.
  void Answer(INT_PTR result, std::u16string name, std::u16string text) {
    // Notes the text the dialog was opened with before overwriting it, as both use the same
    // string. The answer's values are captured by copy, so the function can run after Answer has
    // returned.
    portal_field::UserAgentPlugin::SetDialogRunner([=, this](bool, std::u16string& shownName, std::u16string& shownText) {
      opened.push_back(shownText);
      shownName = name;
      shownText = text;
      return result;
    });
  }
  std::vector<std::u16string> opened;  // the texts the dialogs opened with
};

TEST_F(UserAgentDialogsTest, AnAddedEntryIsChosenEditingItsTextAnnouncesItAndDeletingFreesItsTabs) {
  std::vector<std::map<std::u16string, std::u16string>> updates;
  fields.model.Record(u"UserAgentManager.UpdateUserAgent", &updates);
  fields.model.Record(u"BrowserEngine.GetUserAgentBase", nullptr, u"Engine/1.0");
  Answer(portal_field::UserAgentDialog::kAdded, u"Mine", u"Mine/2.0");
  ASSERT_EQ(plugin->AddUserAgent(), S_OK);
  EXPECT_EQ(opened, std::vector<std::u16string>{u"Engine/1.0"}) << "the dialog starts from the engine's own";
  // The new entry reaches the tab only once messages are pumped, so its id is read after the wait.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !tab::TabText(tab.Get(), u"user-agent-id").empty(); }));
  const std::u16string id = tab::TabText(tab.Get(), u"user-agent-id");
  EXPECT_NE(Menu().back().find(tw::Utf16ToUtf8(id)), std::string::npos) << "the user's own entry may be edited";

  // This answer changes the name alone and must not be announced. The next one changes the text to
  // Mine/3.0 and gives the single update counted below.
  Answer(portal_field::UserAgentDialog::kEdited, u"Renamed", u"Mine/2.0");
  ASSERT_EQ(plugin->EditUserAgent(tab::MakeParameters({{u"user-agent-id", id}}).Get()), S_OK);
  EXPECT_EQ(opened.back(), u"Mine/2.0");
  Answer(portal_field::UserAgentDialog::kEdited, u"Renamed", u"Mine/3.0");
  ASSERT_EQ(plugin->EditUserAgent(tab::MakeParameters({{u"user-agent-id", id}}).Get()), S_OK);
  tw::testing::PumpMessages();
  ASSERT_EQ(updates.size(), 1u) << "only a changed text is announced";
  EXPECT_EQ(updates[0][u"user-agent-id"], id);

  // A second tab gets the id directly, to show that deleting the entry clears it from the tabs
  // that use it and not just from the active one.
  auto other = fields.model.Open(u"https://other.test/", {{u"new", u"true"}});
  tab::SetTabText(other.Get(), u"user-agent-id", id);
  Answer(portal_field::UserAgentDialog::kDeleted, u"", u"");
  ASSERT_EQ(plugin->EditUserAgent(tab::MakeParameters({{u"user-agent-id", id}}).Get()), S_OK);
  EXPECT_EQ(tab::TabText(tab.Get(), u"user-agent-id"), u"");
  EXPECT_EQ(tab::TabText(other.Get(), u"user-agent-id"), u"");
  EXPECT_EQ(plugin->EditUserAgent(tab::MakeParameters({{u"user-agent-id", id}}).Get()), E_FAIL) << "gone";
}

}  // namespace

namespace {

// The popup system as far as a menu registered for showing goes.
class RecordingPopup final : public tw::ComObject<RecordingPopup, YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  // Holds a reference to the source, so the menu can still be read after ShowUserAgentMenu has
  // returned. A later source with the same id replaces the earlier one.
  STDMETHODIMP SetMenuSource(LPCWSTR menuId, IUnknown* source) override {
    sources[menuId] = UnknownPtr(source);
    return S_OK;
  }
  STDMETHODIMP RemoveMenuSource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSource(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }
  std::map<std::u16string, UnknownPtr> sources;
};

TEST_F(UserAgentPluginTest, TheUserAgentActionShowsTheMenuUnderItsButtonOrAtTheCursor) {
  auto popup = RecordingPopup::Make();
  fields.model.plugins.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(popup.Get()));
  std::vector<std::map<std::u16string, std::u16string>> opened;
  fields.model.Record(u"XmlWidget.MenuOpen", &opened);
  // The first call names a button, the second does not. Both must open a menu, the first tied to
  // its owner and the second by position.
  portal_field::UserAgentPlugin::ShowUserAgentMenu(tab::MakeParameters({{u"button-id", u"AgentButton"}}).Get());
  portal_field::UserAgentPlugin::ShowUserAgentMenu(tab::MakeParameters({}).Get());
  tw::testing::PumpMessages();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0][u"menu-id"], u"user-agent-menu");
  EXPECT_EQ(opened[0][u"menu-owner-id"], u"AgentButton");
  // A menu under its button carries no position and one at the cursor no owner. count checks this
  // without adding the key, which operator[] would do.
  EXPECT_EQ(opened[0].count(u"menu-pos"), 0u);
  EXPECT_EQ(opened[1][u"menu-pos"], u"top-left");
  EXPECT_EQ(opened[1].count(u"menu-owner-id"), 0u);
  auto menu = popup->sources[u"user-agent-menu"].As<YzIXmlDocument>();
  ASSERT_TRUE(menu);
  ComPtr<YzIXmlElement> root;
  menu->GetRoot(root.Put());
  INT items = 0;
  root->GetChildCount(&items);
  EXPECT_EQ(items, 8) << "the same items as the submenu";
  // Unregistered while the local `popup` still exists, because the table was given a plain pointer
  // to it.
  fields.model.plugins.Remove("XmlWidgetPopup");
}

}  // namespace
