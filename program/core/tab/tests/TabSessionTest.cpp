// The session file: what a save writes and leaves out, the backups, restoring at start-up with
// its fall-backs, and that a process killed at any moment of a save leaves a session to restore.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "TabGroup.h"
#include "TabTestSupport.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/testing/NullPlugins.h"
#include "platform/kernel/file_links.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using namespace tab_testing;
using tab::TabText;
using Events = std::vector<std::map<std::u16string, std::u16string>>;
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends and a load right
// after reads the whole text. An existing file is cut and replaced. The folder must already exist,
// because a stream creates no folders; that is why tests make the backup folder before they put
// files in it.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Points the model's folders at `folder` and makes a manager that reads them. The manager that
// goes saves nothing on its way out, as an install start would.
void UseProfile(TabModel& model, const fs::path& folder) {
  // The start kind is borrowed for the exchange of managers and put back afterwards. The optional
  // tells a key that was absent from one with an empty text, so the map ends exactly as it began.
  auto& values = model.properties.values;
  auto kept = values.find(u"app.status.inittypen");
  std::optional<std::u16string> kind;
  if (kept != values.end()) kind = kept->second;
  values[u"app.status.inittypen"] = u"1";
  // The three paths change before RemakeManager, so the new manager finds the new folder from its
  // first read. The old manager goes at a time when the paths already name that folder; a save on
  // its way out would put its tabs where the next load looks.
  model.directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16((folder / "tab.json").string());
  model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(folder.string());
  model.directories.paths[u"file.default.tab.json"] = tw::Utf8ToUtf16((folder / "default.tab.json").string());
  model.RemakeManager();
  // Without this step the new manager would count as an install start too, and its SaveSession
  // would return S_FALSE and write nothing.
  if (kind) values[u"app.status.inittypen"] = *kind;
  else values.erase(u"app.status.inittypen");
}

// Gives the ids in the group's own tab order, so comparing two of these lists checks number, order
// and identity at once. The count starts at 0, so a count that is not delivered gives an empty
// list.
std::vector<std::u16string> TabIds(YzITabGroup* group) {
  std::vector<std::u16string> ids;
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    group->GetTab(i, tab.Put());
    ids.push_back(tab::IdOf(tab.Get()));
  }
  return ids;
}

// A session file of one group per list, each tab a {"tab-id", "uri"} object.
std::string SessionText(const std::vector<std::vector<std::string>>& groups, const std::string& active = {}) {
  std::string text = "{\"TabManager\": [";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    text += g ? ", " : "";
    text += "{\"group-id\": \"g" + std::to_string(g) + "\", \"sections\": [[";
    for (std::size_t t = 0; t < groups[g].size(); ++t)
      text += (t ? ", " : "") + std::string("{\"tab-id\": \"") + groups[g][t] + "\", \"uri\": \"http://" + groups[g][t] +
              ".example/\"}";
    text += "]], \"sections-data\": [{}]}";
  }
  text += "]";
  // With no active id the member is absent rather than empty, so a load meets a file that names no
  // active tab.
  if (!active.empty()) text += ", \"active-tab\": \"" + active + "\"";
  return text + "}";
}

// Every test gets its own platform root with an empty profile inside it and a manager pointed
// there. Members are destroyed in reverse order, so the model goes first, while the clock and the
// root it was used with still stand; keep the model declared after them.
class TabSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile = fs::path(root.path()) / "profile";
    fs::create_directories(profile);
    UseProfile(model, profile);
  }
  fs::path SessionFile() const { return profile / "tab.json"; }
  std::size_t Count(YzITabGroup* group) { return TabIds(group).size(); }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabModel model;
  fs::path profile;
};

// One round trip: save, exchange the manager, load, save again, and compare the two files. The tab
// made active is the second one, opened with activate false and chosen explicitly, so a load that
// merely activated the last tab of a group would fail.
TEST_F(TabSessionTest, ARestoredSessionHasTheSameTabsActiveTabAndGroupOrderAndSavesTheSameFile) {
  auto first = model.Open(u"http://a.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  auto second = model.Open(u"http://b.example/", {{u"new", u"true"}, {u"activate", u"false"}});
  auto elsewhere = model.Open(u"http://c.example/", {{u"new", u"true"}, {u"activate", u"true"}}, model.Group(3).Get());
  // Group 3 is made current and then group 1, which ranks 1 above 3 and 3 above the groups not
  // touched. The z-order checks after the load rely on this sequence.
  model.manager->SetCurrentGroup(model.Group(3).Get());
  model.manager->SetCurrentGroup(model.Group(1).Get());
  model.Group(1)->SetActiveTab(second.Get());
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  std::string saved = ReadFileText(SessionFile());
  EXPECT_EQ(model.manager->SaveSession(), S_FALSE) << "nothing changed since";
  // Tab-indented, sorted keys, every value a text.
  EXPECT_EQ(saved.rfind("{\n\t\"TabManager\":", 0), 0u) << saved.substr(0, 80);
  // The searched text includes the closing brace, so it pins the member to the very end of the
  // file. Sorting by character code puts it there: the capital T of "TabManager" comes before the
  // small a of "active-tab".
  EXPECT_NE(saved.find("\n\t\"active-tab\":\"" + tw::Utf16ToUtf8(tab::IdOf(second.Get())) + "\"\n}"), std::string::npos)
      << "the root's active tab, after the groups";
  // The pattern finds a member whose value starts with something other than a quote, a bracket or
  // a brace, such as 5, true or null. No match means that numbers and flags were written as texts.
  EXPECT_FALSE(std::regex_search(saved, std::regex("\":\\s*[^\"\\s\\[{]")));

  // Taken before UseProfile, which replaces the manager and with it the groups these ids are read
  // from.
  std::vector<std::vector<std::u16string>> before;
  for (INT i = 0; i < 6; ++i) before.push_back(TabIds(model.Group(i).Get()));
  UseProfile(model, profile);
  Events loaded, damaged;
  // The recorders go in after the manager is exchanged and before the load, so what they hold
  // comes from this load: one loaded event and no damage notice.
  model.Record(u"TabManager.Loaded", &loaded);
  model.Record(u"ClientWidgetFactory.UserDataCollapsed", &damaged);
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(damaged.empty());
  for (INT i = 0; i < 6; ++i) EXPECT_EQ(TabIds(model.Group(i).Get()), before[i]) << "group " << i;
  ComPtr<YzITab> active;
  model.manager->GetActiveTab(active.Put());
  EXPECT_EQ(tab::IdOf(active.Get()), tab::IdOf(second.Get()));
  // The group that was current last stays the last in the z-order.
  auto zOrder = [&](INT i) { return tab::ParseDecimal(tab::GroupText(model.Group(i).Get(), u"z-order")); };
  // The z-orders are compared as numbers. As texts, "10" would sort before "9" and the check would
  // depend on how many digits they have.
  for (INT i : {0, 2, 3, 4, 5}) EXPECT_LT(zOrder(i), zOrder(1)) << i;
  EXPECT_LT(zOrder(0), zOrder(3));

  // A load leaves the session unchanged, so without the mark this save would return S_FALSE and
  // the file would still be the first one, making the comparison below empty of meaning.
  model.manager->MarkSessionChanged();
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  // Group ids and z-orders may differ from one manager to the next, so both files get them
  // blanked: "z-order":"7" becomes "z-order":"". Everything else must match byte for byte.
  auto mask = [](std::string text) {
    text = std::regex_replace(text, std::regex("\"group-id\":\\s*\"[^\"]*\""), "\"group-id\":\"\"");
    return std::regex_replace(text, std::regex("\"z-order\":\\s*\"[^\"]*\""), "\"z-order\":\"\"");
  };
  EXPECT_EQ(mask(ReadFileText(SessionFile())), mask(saved));
  (void)first;
  (void)elsewhere;
}

// Five tabs take different ways through one save: one is written in full, three are dropped for
// different reasons, and the one in the private group shrinks to its id. The address in each tab
// makes its presence in the file easy to search for.
TEST_F(TabSessionTest, ASaveLeavesOutClosingUnrestorableAndBlankTabsAndKeepsAPrivateGroupAsOneTab) {
  auto kept = model.Open(u"http://kept.example/", {{u"new", u"true"}});
  auto closing = model.Open(u"http://closing.example/", {{u"new", u"true"}});
  auto unrestorable = model.Open(u"http://gone.example/", {{u"new", u"true"}});
  auto blank = model.Open(u"about:blank", {{u"new", u"true"}, {u"reuseblank", u"false"}});
  tab::SetTabText(closing.Get(), u"status-delay-closing", u"closing");
  tab::SetTabText(unrestorable.Get(), u"restorable", u"false");
  // A navigation lock is saved in the session's own word; a pinned state as it is.
  tab::SetTabText(kept.Get(), u"status-navi-lock", u"locked");
  tab::SetTabText(kept.Get(), u"status-pin", u"true");
  auto secret = model.Open(u"http://secret.example/", {{u"new", u"true"}, {u"activate", u"true"}}, model.Group(4).Get());
  model.Group(4)->SetProperty(u"private", u"true");
  model.properties.values[u"client.ClientSetting-NewTab"] = u"newtab_blank";
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  std::string saved = ReadFileText(SessionFile());
  EXPECT_NE(saved.find("kept.example"), std::string::npos);
  EXPECT_NE(saved.find("\"status-navi-lock\":\"lock\""), std::string::npos);
  EXPECT_NE(saved.find("\"status-pin\":\"true\""), std::string::npos);
  // The last entry is the quoted key, so the file must not tell that a group was private, besides
  // not holding the private address.
  for (const char* left : {"closing.example", "gone.example", "secret.example", "\"private\""})
    EXPECT_EQ(saved.find(left), std::string::npos) << left;
  EXPECT_NE(saved.find("\"tab-id\":\"" + tw::Utf16ToUtf8(tab::IdOf(secret.Get())) + "\""), std::string::npos)
      << "the private group keeps its active tab's id";
  // The blank tab is looked for by its id, which would show up even if its record were written
  // without an address.
  EXPECT_EQ(saved.find(tw::Utf16ToUtf8(tab::IdOf(blank.Get()))), std::string::npos);

  // An install start saves nothing, even a changed session.
  model.properties.values[u"app.status.inittypen"] = u"1";
  // The save above left the session unchanged, and an unchanged session gives S_FALSE as well. The
  // mark makes sure that the start kind is what holds this save back.
  model.manager->MarkSessionChanged();
  EXPECT_EQ(model.manager->SaveSession(), S_FALSE);
  (void)kept;
}

// The save writes its text straight from the tabs: it must be, byte for byte, what the value
// objects' writer gives the groups' own saved objects, for every kind of record and text.
TEST_F(TabSessionTest, TheSavedTextIsWhatTheGroupsSavedObjectsWriteAs) {
  auto loaded = model.Open(u"http://loaded.example/", {{u"new", u"true"}, {u"activate", u"true"}});
  // Page data lives in a store beside the tab, not in the tab's properties. It is set here so that
  // the save has to fetch it by tab id.
  model.pageData.SetValue(tab::IdOf(loaded.Get()).c_str(), u"client.ZoomRatio", u"150");
  using Field = std::pair<const char16_t*, std::u16string>;
  // The records are chosen for what a direct writer could get wrong: quotes, a tab, a backslash
  // and non-ASCII text to escape, a text with a NUL inside, a lock word to translate, a blank page
  // to drop and members beyond the usual ones. The NUL text is built with its length, 3 + 1 + 3 =
  // 7, because a plain literal would stop at the NUL.
  const std::vector<std::vector<Field>> records = {
      {{u"uri", u"http://waiting.example/a?q=\"x\""}, {u"title", u"\u65e5\u672c \t\\ /"}, {u"status-pin", u"true"}},
      {{u"uri", u"http://waiting.example/b"}, {u"title", std::u16string(u"cut\0off", 7)}, {u"status-navi-lock", u"locked"}},
      {{u"uri", u"about:blank"}, {u"title", u"left out"}, {u"auto-refresh", u"30"}},
      {{u"uri", u"http://other.example/"}, {u"favicon-uri", u"http://other.example/i.png"}, {u"lock-uri", u"x"}},
  };
  for (const auto& fields : records) {
    auto record = YziDictionary::Create();
    for (const auto& [key, text] : fields) {
      // A text variant keeps a NUL inside its text, as a property set from a page may.
      record->SetValue(key, VariantPtr(YziVariant::FromText(text)).Get());
    }
    // The null section leaves the choice of section to the manager. The records of one site and of
    // different sites thus spread over the group's sections as the manager decides, and both
    // writers have to follow that.
    ComPtr<YzITab> made;
    ASSERT_EQ(model.manager->CreateTabFromRecord(model.Group(0).Get(), nullptr, record.Get(), false, made.Put()), S_OK);
  }
  ComPtr<YzITabSection> section;
  model.Group(0)->GetSection(0, section.Put());
  section->SetProperty(u"title", u"\u00e9t\u00e9 \"quoted\"");
  section->SetProperty(u"pos-x", u"12");
  model.Group(2)->SetProperty(u"name", u"named");
  auto alone = model.Open(u"http://alone.example/", {{u"new", u"true"}, {u"activate", u"true"}}, model.Group(3).Get());
  auto secret = model.Open(u"http://secret.example/", {{u"new", u"true"}, {u"activate", u"true"}}, model.Group(4).Get());
  model.Group(4)->SetProperty(u"private", u"true");
  model.manager->SetCurrentGroup(model.Group(0).Get());
  // From here to the comparison nothing may change a tab or a group: the expected text is built
  // from the live objects after the save, so a change in between would show as a difference
  // between the writers.
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  const std::string saved = ReadFileText(SessionFile());

  // All six groups go in, also those without tabs, in index order, because the array keeps the
  // order in which items are added and the file lists groups by position.
  auto groups = YziArray::Create();
  for (INT i = 0; i < 6; ++i) groups->Add(model.manager->FindGroupObject(model.Group(i).Get())->Serialize().Get());
  auto expected = YziDictionary::Create();
  expected->SetValue(u"TabManager", groups.Get());
  ComPtr<YzITabGroup> activeGroup;
  ComPtr<YzITab> active;
  // The root's active tab is the active tab of the active group, so it is found in two steps.
  // Either step failing ends the test here instead of comparing with an empty id.
  ASSERT_EQ(model.manager->GetActiveGroup(activeGroup.Put()), S_OK);
  ASSERT_EQ(activeGroup->GetActiveTab(active.Put()), S_OK);
  expected->SetValue(u"active-tab", StringPtr::Adopt(YziString::FromStdString(tab::IdOf(active.Get()))).Get());
  EXPECT_EQ(saved, tw::Utf16ToUtf8(ValueToJsonText(expected.Get())));
  // Equality alone would also hold if both writers dropped the same thing. These two checks make
  // sure that the page data and the cut text really are in the file.
  EXPECT_NE(saved.find("client.ZoomRatio"), std::string::npos) << "the loaded tab's page data";
  EXPECT_NE(saved.find("\"title\":\"cut\""), std::string::npos) << "a text up to its first NUL";
  (void)alone;
  (void)secret;
}

// A section whose every tab is left out of the file goes with its display data, so that the
// sections after it get their own texts back.
TEST_F(TabSessionTest, ASectionWithNoSavedTabIsLeftOutWithItsDataAndTheOthersKeepTheirTexts) {
  // Each case gives a name and the step that makes the middle tab unfit for saving. The blank case
  // needs no step, because its address, chosen further down by the case name, is enough.
  const std::pair<const char*, std::function<void(YzITab*)>> cases[] = {
      {"blank", [](YzITab*) {}},
      {"closing", [](YzITab* tab) { tab::SetTabText(tab, u"status-delay-closing", u"closing"); }},
      {"unrestorable", [](YzITab* tab) { tab::SetTabText(tab, u"restorable", u"false"); }},
  };
  for (const auto& [name, leaveOut] : cases) {
    SCOPED_TRACE(name);
    // A new manager per case, so that tabs and section titles of the case before do not count in
    // the section numbers below.
    UseProfile(model, profile);
    auto group = model.Group(0);
    model.Open(u"http://a.example/", {{u"new", u"true"}}, group.Get());
    auto middle = model.Open(std::string(name) == "blank" ? u"about:blank" : u"http://b.example/",
                             {{u"new", u"true"}, {u"reuseblank", u"false"}}, group.Get());
    model.Open(u"http://c.example/", {{u"new", u"true"}}, group.Get());
    INT count = 0;
    group->GetSectionCount(&count);
    ASSERT_EQ(count, 3) << "one section per site";
    const char16_t* titles[] = {u"first", u"middle", u"last"};
    // Each section gets a different title before the middle tab is marked. After the load the
    // titles show which display object went to which section.
    for (INT i = 0; i < 3; ++i) {
      ComPtr<YzITabSection> section;
      group->GetSection(i, section.Put());
      section->SetProperty(u"title", titles[i]);
    }
    leaveOut(middle.Get());
    model.manager->MarkSessionChanged();
    ASSERT_EQ(model.manager->SaveSession(), S_OK);
    // Replacing the innermost braces turns three sections into something like [[T],[T],[T]]. An
    // empty section would leave [[T],[],[T]], where ",[]" matches; "[[]" would match at the start
    // of the list. A group with no sections at all, "sections":[], does not match, because a colon
    // stands before its bracket.
    std::string saved = ReadFileText(SessionFile());
    // With each tab object as one mark, an empty section is an empty array inside an array.
    const std::string marked = std::regex_replace(saved, std::regex("\\{[^{}]*\\}"), "T");
    EXPECT_FALSE(std::regex_search(marked, std::regex("[\\[,]\\s*\\[\\s*\\]"))) << saved;
    EXPECT_EQ(saved.find("\"middle\""), std::string::npos) << saved;

    UseProfile(model, profile);
    ASSERT_EQ(model.manager->LoadSession(), S_OK);
    group = model.Group(0);
    group->GetSectionCount(&count);
    ASSERT_EQ(count, 2);
    // Sections and display objects are paired by index. If the middle object had stayed in the
    // file, section 1 would come back as "middle" instead of "last".
    for (INT i = 0; i < 2; ++i) {
      ComPtr<YzITabSection> section;
      StringPtr title;
      group->GetSection(i, section.Put());
      section->GetProperty(u"title", title.Put());
      EXPECT_EQ(tab::TextOf(title.Get()), i ? u"last" : u"first") << "section " << i;
    }
    // The next case starts without this case's session file, so what it reads can come only from
    // its own save.
    fs::remove(SessionFile());
  }
}

TEST_F(TabSessionTest, BackupsAreOnePerTenMinutesTheThirtyNewestAndNoneOfRepeatedTabIds) {
  fs::path backups = profile / "backup";
  fs::create_directories(backups);
  // The names run month by month: i = 0 gives 201001 and i = 34 gives 34 / 12 = 2 and 34 % 12 + 1
  // = 11, so 201211. With the one backup the saves add, there are 36, and keeping 30 drops the six
  // oldest, 201001 to 201006. That leaves 20100701 in front.
  for (int i = 0; i < 35; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "tab_201%d%02d01_1200.json", i / 12, i % 12 + 1);
    WriteText(backups / name, "old");
  }
  // The x makes this name fail the date pattern. A clean-up that deleted by the prefix alone would
  // take it, so it has to survive, while the two temporaries below have to go.
  WriteText(backups / "tab_2020x101_1200.json", "not a backup name");
  WriteText(backups / "tab.json.bak.1a2b-3.tmp", "left by a killed save");
  WriteText(profile / "tab.json.tmp.1a2b-4.tmp", "left by a killed save");
  model.Open(u"http://a.example/", {{u"new", u"true"}});
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  model.Open(u"http://b.example/", {{u"new", u"true"}});
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  std::vector<std::string> timed;
  bool leftovers = false;
  for (auto& entry : fs::directory_iterator(backups)) {
    std::string name = entry.path().filename().string();
    // The last digit of the time must be 0, since a backup's time is rounded to ten minutes. The
    // seeded names end in 1200 and match as well, so the list holds old and new backups together.
    if (std::regex_match(name, std::regex("tab_[0-9]{8}_[0-9]{3}0\\.json"))) timed.push_back(name);
    if (name.find(".tmp") != std::string::npos) leftovers = true;
  }
  // A directory gives its entries in no set order. The names have a fixed width with the year
  // first, so sorting them as text sorts them by time, with the newest at the back.
  std::sort(timed.begin(), timed.end());
  ASSERT_EQ(timed.size(), 30u);
  EXPECT_EQ(timed.front(), "tab_20100701_1200.json") << "the oldest six went";
  // The newest timed backup must hold the second save, so a further save within the ten minutes
  // replaces the backup instead of leaving the first one's text.
  EXPECT_EQ(ReadFileText(backups / timed.back()), ReadFileText(SessionFile())) << "one backup for both saves";
  EXPECT_EQ(ReadFileText(backups / "tab.json.bak"), ReadFileText(SessionFile()));
  EXPECT_TRUE(fs::exists(backups / "tab_2020x101_1200.json"));
  EXPECT_FALSE(leftovers);
  EXPECT_FALSE(fs::exists(profile / "tab.json.tmp.1a2b-4.tmp"));
  EXPECT_FALSE(fs::exists(profile / "tab.json.old"));

  // A session whose tab ids repeat is written, and not backed up.
  auto record = YziDictionary::Create();
  // One record with a fixed id is used for two tabs. Both creations must succeed, because the test
  // needs a live session with a repeated id to see what a save does with it.
  record->SetValue(u"tab-id", StringPtr::Adopt(YziString::FromChars(u"{same}")).Get());
  record->SetValue(u"uri", StringPtr::Adopt(YziString::FromChars(u"http://twice.example/")).Get());
  for (int i = 0; i < 2; ++i) {
    ComPtr<YzITab> made;
    ASSERT_EQ(model.manager->CreateTabFromRecord(model.Group(0).Get(), nullptr, record.Get(), false, made.Put()), S_OK);
  }
  // Read just before the save. The session file must gain the new address while this text stays,
  // so the last backup with distinct ids is not overwritten.
  std::string backedUp = ReadFileText(backups / "tab.json.bak");
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  EXPECT_NE(ReadFileText(SessionFile()).find("twice.example"), std::string::npos);
  EXPECT_EQ(ReadFileText(backups / "tab.json.bak"), backedUp);
}

// The flushes a save has made when its session file is in place, and whether its backups are
// then to be refused their renames (the platform's rename fault).
std::atomic<std::uint64_t> flushesWithTheSessionInPlace{0};
// Both values stand outside the test because the hook lambda captures nothing. They are atomic, so
// the hook may use them from whichever thread runs the save step.
std::atomic<bool> refuseBackupRenames{false};

TEST_F(TabSessionTest, TheTwoBackupsAreTheSavedFileUnderTwoNamesWithOneFlushOrStayAsTheyWere) {
  // The hook and the file fault belong to the process, not to the fixture. The destructor takes
  // both back even when an ASSERT leaves the test early; otherwise they would act on the tests
  // that run after it.
  struct HookScope {
    HookScope() {
      tab::TabManager::SetSaveStepHookForTesting([](int step) {
        if (step == 5) {
          flushesWithTheSessionInPlace = tw::FileFlushCount();
          // Every link and every copy's commit, as a full or read-only backup folder refuses them.
          if (refuseBackupRenames) tw::SetFileFault(tw::FileFaultKind::Rename, 100, ERROR_ACCESS_DENIED);
        }
        // The fault is lifted at this step, so it covers the backup renames that follow step 5 and
        // not the ones of the next save.
        if (step == 8) tw::SetFileFault(tw::FileFaultKind::Rename, 0, 0);
      });
    }
    ~HookScope() {
      tab::TabManager::SetSaveStepHookForTesting(nullptr);
      tw::SetFileFault(tw::FileFaultKind::Rename, 0, 0);
    }
  } hook;
  const fs::path backups = profile / "backup";
  // The timed name begins with "tab_", while "tab.json.bak" has a dot in that place and is passed
  // over. With no timed backup the path is empty. It is looked up anew after each save, since its
  // name depends on the time.
  const auto timedBackup = [&] {
    fs::path timed;
    for (auto& entry : fs::directory_iterator(backups))
      if (entry.path().filename().string().rfind("tab_", 0) == 0) timed = entry.path();
    return timed;
  };
  std::string lastBackedUp;
  // The first round makes the backups, the second replaces existing ones, and the third is
  // refused. The order matters: the refused round needs earlier backups to be left as they were.
  for (const bool refused : {false, false, true}) {
    refuseBackupRenames = refused;
    model.Open(u"http://a.example/", {{u"new", u"true"}});
    ASSERT_EQ(model.manager->SaveSession(), S_OK) << refused;
    // The flush counter runs for the whole process, so the test takes the difference from the
    // value the hook stored at step 5. Flushes made for the session file itself lie before that
    // point.
    const std::uint64_t flushes = tw::FileFlushCount() - flushesWithTheSessionInPlace;
    for (const fs::path& backup : {backups / "tab.json.bak", timedBackup()}) {
      if (refused) {
        // The new tab has changed the session file, so it differs from the backups now. They must
        // still equal the file of the round before, neither half replaced nor gone.
        EXPECT_EQ(ReadFileText(backup), lastBackedUp) << backup;
      } else {
        EXPECT_EQ(ReadFileText(backup), ReadFileText(SessionFile())) << backup;
        // Equal text could also come from a copy. This asks whether both paths lead to the same
        // file, which holds for hard links.
        EXPECT_TRUE(fs::equivalent(backup, SessionFile())) << backup;
      }
    }
    // The session file was flushed by its own write; the backup folder once after both names.
    if (!refused) {
      EXPECT_EQ(flushes, 1u) << "the backups' flushes";
    }
    lastBackedUp = ReadFileText(SessionFile());
  }
  for (auto& entry : fs::directory_iterator(backups))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path() << " left behind";
}

// Each case lays out a set of candidate files and names the tab that must come back. Every sound
// candidate carries a tab id of its own, so the restored id tells which file was used.
TEST_F(TabSessionTest, ADamagedSessionFallsBackThroughTmpOldBackupAndDefault) {
  fs::path backups = profile / "backup";
  fs::create_directories(backups);
  // Valid JSON of the right shape, yet with one id twice. It serves as file and as tmp in one
  // case, which shows that both are refused for this and the search goes on to the backup.
  const std::string duplicates = SessionText({{"dup", "dup"}});
  // An empty text means that the candidate does not exist. The notice flag separates two outcomes:
  // falling back to the tmp file stays silent here, also from a file that is no JSON, while going
  // on to the old file, the backup or the default announces the damage.
  struct Case {
    const char* what;
    std::string file, tmp, old, bak, fallback;
    const char* restored;
    bool damageNotice;
  } cases[] = {
      {"a sound file", SessionText({{"file"}}), SessionText({{"tmp"}}), "", "", "", "file", false},
      {"a killed swap", "", SessionText({{"tmp"}}), SessionText({{"old"}}), "", "", "tmp", false},
      {"no JSON", "not json", SessionText({{"tmp"}}), "", "", "", "tmp", false},
      {"a group without sections", "{\"TabManager\": [{\"group-id\": \"x\"}]}", "", SessionText({{"old"}}), "", "", "old", true},
      {"groups that are no list", "{\"TabManager\": {\"g\": []}}", "", SessionText({{"old"}}), "", "", "old", true},
      {"a section that is no list", "{\"TabManager\": [{\"sections\": [{}]}]}", "", "", SessionText({{"bak"}}), "", "bak", true},
      {"repeated tab ids", duplicates, duplicates, "", SessionText({{"bak"}}), "", "bak", true},
      {"only the default", "[]", "", "", "", SessionText({{"default"}}), "default", true},
  };
  Events damaged;
  model.Record(u"ClientWidgetFactory.UserDataCollapsed", &damaged);
  for (const auto& c : cases) {
    damaged.clear();
    // Files of the case before must go, since a leftover that ranks higher would be restored in
    // place of the one under test. The backup is removed apart because it lies in its own folder.
    for (const char* name : {"tab.json", "tab.json.tmp", "tab.json.old", "default.tab.json"}) fs::remove(profile / name);
    fs::remove(backups / "tab.json.bak");
    auto put = [](const fs::path& path, const std::string& text) {
      if (!text.empty()) WriteText(path, text);
    };
    put(SessionFile(), c.file);
    put(profile / "tab.json.tmp", c.tmp);
    put(profile / "tab.json.old", c.old);
    put(backups / "tab.json.bak", c.bak);
    put(profile / "default.tab.json", c.fallback);
    UseProfile(model, profile);
    EXPECT_EQ(model.manager->LoadSession(), S_OK) << c.what;
    EXPECT_EQ(TabIds(model.Group(0).Get()), std::vector<std::u16string>{tw::Utf8ToUtf16(c.restored)}) << c.what;
    // The recorder was set once, ahead of the loop, and goes on across the exchange of managers,
    // so the list is cleared per case. One notice at most is expected, however many candidates
    // were refused.
    EXPECT_EQ(damaged.size(), c.damageNotice ? 1u : 0u) << c.what;
    if (!damaged.empty()) {
      EXPECT_EQ(damaged[0][u"type"], u"tab");
    }
  }
}

// The JSON text of a value object, for comparing what two readings made of one member.
std::u16string JsonOf(IUnknown* value) { return ValueObjectToJsonValue(value).Serialize(); }

// Each group, section and tab of a restored session against the value objects its file reads
// into: every member of a tab record is the tab's property (a history as the same value
// object), every text of a group's object is the group's, and the sections' display data and
// the active tabs are those of the file.
void ExpectRestoredAsValueObjectsHold(TabModel& model, const std::string& file, const std::string& what) {
  // The expected side is parsed here from the same text, independently of the load. A case thus
  // needs no spelled-out expectations: whatever the value objects make of repeated keys or odd
  // numbers is what the tabs must hold. An ASSERT inside the nested visits leaves only its own
  // lambda, so later checks still run.
  auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(tw::Utf8ToUtf16(file)));
  ASSERT_TRUE(root) << what;
  auto groups = tab::ArrayIn(root.Get(), u"TabManager");
  ASSERT_TRUE(groups) << what;
  // The index in the file's list picks the model's group. There are six groups, so entries from
  // index 6 on have no counterpart and are passed over.
  VisitArray(groups.Get(), [&](IUnknown* item, UINT g) {
    if (g >= 6) return;
    auto saved = UnknownPtr(item).As<YzIDictionary>();
    ComPtr<YzITabGroup> group = model.Group(INT(g));
    VisitDictionary(saved.Get(), [&](const CStringW& key, IUnknown* value) {
      const std::u16string name(key.GetString());
      // Sections are compared below, tab by tab. The z-order is a rank that a load may number
      // anew, so it is not compared with the file.
      if (name == u"sections" || name == u"z-order") return;
      auto text = UnknownPtr(value).As<YzIString>();
      EXPECT_EQ(tab::GroupText(group.Get(), name.c_str()), text ? tab::TextOf(text.Get()) : u"")
          << what << ": group " << g << " " << tw::Utf16ToUtf8(name);
    });
    // The records of all sections are put in one list, because GetTab counts tabs through the
    // whole group. Entries that are no dictionary, such as a null or a plain text, make no tab and
    // are left out, so that index t means the same on both sides.
    std::vector<ComPtr<YzIDictionary>> records;
    VisitArray(tab::ArrayIn(saved.Get(), u"sections").Get(), [&](IUnknown* section) {
      VisitArray(UnknownPtr(section).As<YzIArray>().Get(), [&](IUnknown* record) {
        if (auto object = UnknownPtr(record).As<YzIDictionary>()) records.push_back(object);
      });
    });
    INT count = 0;
    group->GetTabCount(&count);
    ASSERT_EQ(std::size_t(count), records.size()) << what << ": group " << g;
    for (INT t = 0; t < count; ++t) {
      ComPtr<YzITab> restored;
      group->GetTab(t, restored.Put());
      const std::u16string id = tab::TextIn(records[t].Get(), u"tab-id");
      // A record without an id gets one when its tab is made. There is nothing in the file to
      // compare it with, so the check is skipped; the other members are still compared.
      if (!id.empty()) {
        EXPECT_EQ(tab::IdOf(restored.Get()), id) << what;
      }
      VisitDictionary(records[t].Get(), [&](const CStringW& key, IUnknown* value) {
        const std::u16string name(key.GetString());
        const std::string where = what + ": tab " + tw::Utf16ToUtf8(id) + " " + tw::Utf16ToUtf8(name);
        // A history is kept as an object under the key with "__" in front, not as a text. The two
        // objects are compared through their JSON text, which covers order, nesting and value
        // kinds.
        if (name == u"back-history" || name == u"forward-history") {
          VariantPtr held;
          IUnknown* history = nullptr;
          ASSERT_EQ(restored->GetProperty((u"__" + name).c_str(), held.Put()), S_OK) << where;
          ASSERT_EQ(held->GetInterface(&history), S_OK) << where;
          EXPECT_EQ(JsonOf(history), JsonOf(value)) << where;
          // GetInterface hands out a reference of its own through a raw pointer, so it is released
          // by hand. The pointer starts as null and may still be null for a variant without an
          // object.
          if (history) history->Release();
        } else if (name != u"tab-id") {
          EXPECT_EQ(tab::TabText(restored.Get(), name.c_str()), tab::ValueText(value)) << where;
        }
      });
    }
    VisitArray(tab::ArrayIn(saved.Get(), u"sections-data").Get(), [&](IUnknown* item, UINT i) {
      auto object = UnknownPtr(item).As<YzIDictionary>();
      ComPtr<YzITabSection> section;
      // Display data is matched to sections by position. An entry that is no dictionary, or one
      // beyond the last section, has nothing to be compared with.
      if (!object || FAILED(group->GetSection(INT(i), section.Put())) || !section) return;
      // A key missing in the file's object reads as an empty text, so a section must show an empty
      // text for it too and not some leftover value.
      for (const char16_t* key : {u"pos-x", u"pos-y", u"title", u"color", u"search-word"}) {
        StringPtr text;
        section->GetProperty(key, text.Put());
        EXPECT_EQ(tab::TextOf(text.Get()), tab::TextIn(object.Get(), key))
            << what << ": section " << i << " " << tw::Utf16ToUtf8(key);
      }
    });
  });
  const std::u16string active = tab::TextIn(root.Get(), u"active-tab");
  if (!active.empty()) {
    ComPtr<YzITab> shown;
    model.manager->GetActiveTab(shown.Put());
    EXPECT_EQ(tab::IdOf(shown.Get()), active) << what;
  }
}

TEST_F(TabSessionTest, ARestoredSessionHoldsWhatTheValueObjectsOfItsFileHold) {
  // The files cover what a reader of the text could treat differently from the value objects:
  // nulls between entries, values of other kinds, repeated keys, escapes, NULs, a missing id and a
  // text of 70000 characters. Line breaks inside the raw literals are plain JSON white space.
  const struct {
    const char* what;
    std::string file;
    // A property that the value objects leave at its default: (tab id, key, text).
    std::vector<std::array<const char*, 3>> defaults;
  } cases[] = {
      {"texts, two groups, the active tabs and the sections' data",
       R"({"TabManager": [{"group-id": "g0", "name": "work", "title": "Work", "active-tab": "b", "sections": [
             [{"tab-id": "a", "uri": "http://a.example/", "title": "A", "favicon-uri": "http://a.example/i.ico"}],
             [{"tab-id": "b", "uri": "http://b.example/", "title": "B \u3042"}, {"tab-id": "c", "uri": "http://c.example/"}]],
           "sections-data": [{"title": "one", "color": "#f00", "pos-x": "1", "pos-y": "2", "search-word": "w"},
                             {"title": "two", "color": "", "pos-x": "", "pos-y": "", "search-word": ""}]},
          {"group-id": "g1", "sections": [[{"tab-id": "d", "uri": "http://d.example/"}]], "sections-data": [{}]}],
          "active-tab": "d"})",
       {}},
      {"the back and forward history",
       R"({"TabManager": [{"sections": [[
             {"tab-id": "h", "uri": "http://h.example/3", "back-history": [{"uri": "http://h.example/1", "title": "1"},
                                                                        {"uri": "http://h.example/2", "title": 2}],
              "forward-history": [{"uri": "http://h.example/4"}]},
             {"tab-id": "i", "uri": "http://i.example/", "back-history": "not a list"}]]}]})",
       {}},
      {"numbers, booleans, nulls and nesting, repeated keys",
       R"({"TabManager": [null, {"name": 5, "title": false, "color": null, "sections": [null, [null, "no record",
             {"tab-id": "n", "uri": "http://first.example/", "uri": "http://n.example/", "auto-refresh": 0,
              "status-pin": true, "title": null, "lock-uri": {"a": "b"}, "parent-id": [1, "x"], "switch-engine": 1.5}]],
           "sections-data": [null, {"title": 7, "color": true, "pos-x": null}]}]})",
       {{"n", "title", ""}}},
      {"an escaped NUL in a text and in a key",
       R"({"TabManager": [{"sections": [[{"tab-id": "z\u0000tail", "uri": "http://z.example/", "title": "a\u0000b",
             "favicon-uri\u0000x": "http://z.example/i.ico"}]]}]})",
       {}},
      {"a record without an id",
       R"({"TabManager": [{"sections": [[{"uri": "http://new.example/", "title": "New"}]]}]})",
       {}},
      {"long keys repeated in and across records, escapes, surrogates, a long text and odd numbers",
       R"({"TabManager": [{"sections": [[
             {"tab-id": "r1", "uri": "http:\/\/r.example\/a?b=\"c\"", "init-browser-guid": "first",
              "favicon-uri": "http://r.example/1.ico", "init-browser-guid": "second", "favicon-uri": "http://r.example/2.ico",
              "title": "\ud83d\ude00 \u00e9\t\\", "auto-refresh": 1e1, "switch-engine": -0.0, "lock-uri": 1E+400},
             {"tab-id": "r2", "uri": "http://r2.example/", "init-browser-guid": "third",
              "back-history": [{"uri": "http://r2.example/0", "favicon-uri": "http://r2.example/0.ico",
                                "favicon-uri": "http://r2.example/00.ico"}],
              "title": ")" + std::string(70000, 'x') + R"("}]]}]})",
       {}},
  };
  for (const auto& c : cases) {
    for (const char* name : {"tab.json", "tab.json.tmp", "tab.json.old"}) fs::remove(profile / name);
    WriteText(SessionFile(), c.file);
    UseProfile(model, profile);
    ASSERT_EQ(model.manager->LoadSession(), S_OK) << c.what;
    ExpectRestoredAsValueObjectsHold(model, c.file, c.what);
    // These are fixed expectations beside the comparison. A title given as null must read as an
    // empty text, which the comparison alone would not pin, as both sides could agree on something
    // else.
    for (const auto& [id, key, text] : c.defaults) {
      ComPtr<YzITab> found;
      ASSERT_EQ(model.manager->FindTab(tw::Utf8ToUtf16(id).c_str(), found.Put()), S_OK) << c.what;
      EXPECT_EQ(tab::TabText(found.Get(), tw::Utf8ToUtf16(key).c_str()), tw::Utf8ToUtf16(text)) << c.what << " " << key;
    }
  }
}

// After a load that lost something, the backup may be the last place that holds the missing tabs.
// So the next save writes the session file and leaves the backup as it is. Each case names a tab
// that must still be found there.
TEST_F(TabSessionTest, ALoadThatRestoresFewerTabsThanItsFileLeavesTheBackupToTheNextSave) {
  const fs::path backups = profile / "backup";
  fs::create_directories(backups);
  const std::string good = SessionText({{"bak1", "bak2"}});
  std::vector<std::vector<std::string>> many;
  // Eight groups of one tab each, m0 to m7, for a model with six groups: m6 and m7 are in the file
  // and find no place.
  for (int g = 0; g < 8; ++g) many.push_back({"m" + std::to_string(g)});
  // Puts a foreign entry in front of the sound group: for "1" the list becomes [1, {"group-id":
  // "g0", ...}]. The text is still valid JSON, so it is the kind of the entry that makes the file
  // count as damaged.
  auto withEntry = [&](const std::string& entry) {
    std::string text = SessionText({{"file"}});
    return text.insert(text.find('[') + 1, entry + ", ");
  };
  // In the case with an old file, one tab, "old", comes back, and "bak2" exists in the backup
  // alone. In the last case "m7" is dropped without a damage notice, so the backup must be kept
  // there on the missing tabs and not on the notice.
  const struct {
    const char* what;
    std::string file, old, bak;
    const char* restored;
    bool damageNotice;
    const char* keptInBackup;
  } cases[] = {
      {"a number for a group", withEntry("1"), "", good, "bak1", true, "bak2"},
      {"a text for a group", withEntry("\"g\""), "", good, "bak1", true, "bak2"},
      {"an array for a group", withEntry("[]"), "", good, "bak1", true, "bak2"},
      {"a damaged file beside a smaller old one", withEntry("true"), SessionText({{"old"}}), good, "old", true, "bak2"},
      {"more groups than there are", SessionText(many), "", SessionText(many), "m0", false, "m7"},
  };
  Events damaged;
  model.Record(u"ClientWidgetFactory.UserDataCollapsed", &damaged);
  for (const auto& c : cases) {
    damaged.clear();
    for (const char* name : {"tab.json", "tab.json.tmp", "tab.json.old"}) fs::remove(profile / name);
    WriteText(SessionFile(), c.file);
    if (!c.old.empty()) WriteText(profile / "tab.json.old", c.old);
    WriteText(backups / "tab.json.bak", c.bak);
    UseProfile(model, profile);
    EXPECT_EQ(model.manager->LoadSession(), S_OK) << c.what;
    const auto restored = TabIds(model.Group(0).Get());
    EXPECT_FALSE(restored.empty()) << c.what;
    // An EXPECT lets the test go on, so the empty list has to be kept away from the access to its
    // first element.
    if (!restored.empty()) {
      EXPECT_EQ(restored[0], tw::Utf8ToUtf16(c.restored)) << c.what;
    }
    EXPECT_EQ(damaged.size(), c.damageNotice ? 1u : 0u) << c.what;
    // The load leaves nothing to save, so a new tab is what makes the next save write at all. Its
    // address then shows that the session file was written even though the backup was not touched.
    model.Open(u"http://later.example/", {{u"new", u"true"}});
    ASSERT_EQ(model.manager->SaveSession(), S_OK) << c.what;
    EXPECT_NE(ReadFileText(SessionFile()).find("later.example"), std::string::npos) << c.what;
    EXPECT_NE(ReadFileText(backups / "tab.json.bak").find(c.keptInBackup), std::string::npos) << c.what;
  }
}

// Records the favicon links a restore makes.
class FakeFavicons final : public tw::UncountedComObject<core_library::testing::NullFaviconManager> {
 public:
  // Page and icon are joined with a space in call order, so one list comparison checks the pairs,
  // their order and that no further link was made.
  STDMETHODIMP CreateLink(LPCWSTR page, LPCWSTR favicon) override {
    links.push_back(std::u16string(page) + u" " + favicon);
    return S_OK;
  }
  // Accepted and not recorded, so a request for an icon neither fails the restore nor counts as a
  // link.
  STDMETHODIMP RequestFavicon(LPCWSTR) override { return S_OK; }
  std::vector<std::u16string> links;
};

TEST_F(TabSessionTest, ARestoreLinksPagesToTheirFaviconsExceptLocalPagesAndDataIcons) {
  WriteText(SessionFile(),
            "{\"TabManager\": [{\"sections\": [["
            "{\"tab-id\": \"a\", \"uri\": \"http://a.example/\", \"favicon-uri\": \"http://a.example/i.ico\"},"
            "{\"tab-id\": \"b\", \"uri\": \"file:///b.html\", \"favicon-uri\": \"http://b.example/i.ico\"},"
            "{\"tab-id\": \"c\", \"uri\": \"http://c.example/\", \"favicon-uri\": \"data:image/png;base64,AA\"},"
            "{\"tab-id\": \"d\", \"uri\": \"http://d.example/\"}]]}]}");
  FakeFavicons favicons;
  // Added before the manager is remade, so that the new manager can find it from the start. The
  // object lives on the test's stack while the model belongs to the fixture and outlives the body,
  // which is why it is taken out again at the end.
  model.plugins.Add("FaviconManagerV3", static_cast<YzIFaviconManagerV3*>(&favicons));
  UseProfile(model, profile);
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  // Of four tabs one link remains: b is a file: page, c has its icon in a data: address and d has
  // no icon.
  EXPECT_EQ(favicons.links, std::vector<std::u16string>{u"http://a.example/ http://a.example/i.ico"});
  model.plugins.Remove("FaviconManagerV3");
}

// The file has eight groups for a model of six, so t0 to t5 come back by position and t6 and t7
// have no group. The root names t2 as active, which must hold although t0 is the tab queued for
// loading.
TEST_F(TabSessionTest, GroupsLoadByPositionWithTheirPageDataAndAutoRefreshTabsLoadSoon) {
  std::vector<std::vector<std::string>> groups;
  for (int g = 0; g < 8; ++g) groups.push_back({"t" + std::to_string(g)});
  std::string text = SessionText(groups, "t2");
  // The first tab refreshes every minute and carries page data.
  text.replace(text.find("\"uri\": \"http://t0"), 0,
               "\"auto-refresh\": \"60\", \"page-data\": {\"client.Security\": \"17\"}, ");
  WriteText(SessionFile(), text);
  UseProfile(model, profile);
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  INT count = 0;
  model.manager->GetGroupCount(&count);
  EXPECT_EQ(count, 6);
  for (INT g = 0; g < 6; ++g)
    EXPECT_EQ(TabIds(model.Group(g).Get()), std::vector<std::u16string>{u"t" + std::u16string(1, char16_t(u'0' + g))});
  EXPECT_EQ(tab::GroupText(model.Group(0).Get(), u"group-id"), u"g0") << "kept as a property only";
  // The page data of the record does not stay in the tab; the load hands it to the page data store
  // under the tab's id.
  EXPECT_EQ(model.pageData.pages[u"t0"][u"client.Security"], u"17");
  ComPtr<YzITab> active;
  model.manager->GetActiveTab(active.Put());
  EXPECT_EQ(tab::IdOf(active.Get()), u"t2");
  // The queue is looked at before any message is pumped, while the request still waits with its
  // delay of 500 ms.
  auto entries = model.manager->Loader().QueuedEntries();
  auto queued = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.tabId == u"t0"; });
  ASSERT_NE(queued, entries.end());
  EXPECT_TRUE(queued->load);
  EXPECT_EQ(queued->delayMs, 500u);
  // The loader takes one request per run, each after its delay, and asks the engine link for
  // the tab's browser.
  Events asked;
  model.Record(u"TabController.BrowserChanged", &asked);
  auto askedFor = [&] {
    return std::any_of(asked.begin(), asked.end(), [](auto& e) { return e.at(u"tab-id") == u"t0"; });
  };
  // Virtual time moves 100 ms a round, so the 500 ms are over after five rounds. The twenty
  // rounds, two seconds in all, leave room for requests that run earlier, as one goes per run.
  // Advancing alone is not enough: pumping lets the due work run.
  for (int i = 0; i < 20 && !askedFor(); ++i) {
    clock.Advance(100);
    tw::testing::PumpMessages();
  }
  EXPECT_TRUE(askedFor());
  EXPECT_EQ(model.manager->SaveSession(), S_FALSE) << "a load leaves nothing to save";
}

// Sections saved with the same display texts come back with them, and each keeps its own
// texts when another one changes afterwards.
TEST_F(TabSessionTest, SectionsSavedAlikeRestoreTheirTextsAndChangeEachAlone) {
  // The order is a, a, b, b, a: equal neighbours and an equal one further off. If equal texts are
  // held in common, a change to one section would show in another of these.
  const std::string a = "{\"pos-x\": \"10\", \"title\": \"same\"}", b = "{\"title\": \"other\"}";
  std::string text = "{\"TabManager\": [{\"sections\": [[{\"tab-id\": \"s0\"}], [{\"tab-id\": \"s1\"}], "
                     "[{\"tab-id\": \"s2\"}], [{\"tab-id\": \"s3\"}], [{\"tab-id\": \"s4\"}]], \"sections-data\": [" +
                     a + ", " + a + ", " + b + ", " + b + ", " + a + "]}]}";
  WriteText(SessionFile(), text);
  UseProfile(model, profile);
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  auto group = model.Group(0);
  // Looked up anew on each call and null when the index has no section, so a caller must test the
  // result before using it.
  auto section = [&](INT i) {
    ComPtr<YzITabSection> found;
    group->GetSection(i, found.Put());
    return found;
  };
  // Writes the five texts in a fixed order, with a missing one as empty, so one comparison covers
  // a whole section. Object a gives "pos-x=10;pos-y=;title=same;color=;search-word=;".
  auto texts = [&](INT i) {
    ComPtr<YzIStringDictionary> data;
    std::u16string all;
    if (auto found = section(i); found && SUCCEEDED(found->GetSectionData(data.Put())) && data)
      for (const char16_t* key : {u"pos-x", u"pos-y", u"title", u"color", u"search-word"}) {
        StringPtr value;
        data->GetValue(key, value.Put());
        all += std::u16string(key) + u"=" + tab::TextOf(value.Get()) + u";";
      }
    return all;
  };
  const std::u16string first = u"pos-x=10;pos-y=;title=same;color=;search-word=;";
  const std::u16string second = u"pos-x=;pos-y=;title=other;color=;search-word=;";
  INT count = 0;
  group->GetSectionCount(&count);
  ASSERT_EQ(count, 5);
  const std::u16string expected[] = {first, first, second, second, first};
  for (INT i = 0; i < 5; ++i) EXPECT_EQ(texts(i), expected[i]) << "section " << i;

  auto changed = YziStringDictionary::Create();
  changed->SetValue(u"title", u"renamed");
  ASSERT_TRUE(section(1));
  // SetSectionData replaces the data as a whole, so the old pos-x of section 1 is gone afterwards.
  // SetProperty on section 3 changes one text and its title stays. Both ways have to leave the
  // equal sections 0, 2 and 4 alone.
  section(1)->SetSectionData(changed.Get());
  section(3)->SetProperty(u"color", u"red");
  EXPECT_EQ(texts(0), first);
  EXPECT_EQ(texts(1), u"pos-x=;pos-y=;title=renamed;color=;search-word=;");
  EXPECT_EQ(texts(2), second);
  EXPECT_EQ(texts(3), u"pos-x=;pos-y=;title=other;color=red;search-word=;");
  EXPECT_EQ(texts(4), first);
}

TEST_F(TabSessionTest, ALoadedGroupAnnouncesItsRestoredTabsOnceWithEveryTabInPlace) {
  // The third group has an empty section and gets no tab, so it must stay silent.
  WriteText(SessionFile(), SessionText({{"a1", "a2", "a3"}, {"b1"}, {}}));
  UseProfile(model, profile);
  // What a listener finds on each added-tab announcement: its timing, group and tab, and the
  // number of tabs the group holds then.
  struct Seen {
    std::u16string timing, groupId, tabId, sectionId;
    std::size_t tabs;
  };
  std::vector<Seen> seen;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    auto text = [&](LPCWSTR key) { return tab::EventParameter(event, key); };
    // The same event name may bring other changes of a group, so the parameter named event picks
    // the added tabs.
    if (text(u"event") == u"AddTab") {
      std::size_t tabs = 0;
      // The tabs are counted inside the announcement. Counting after the load would give the full
      // number even if the tabs had come in one by one.
      for (INT g = 0; g < 6; ++g)
        if (tab::IdOf(model.Group(g).Get()) == text(u"group-id")) tabs = Count(model.Group(g).Get());
      seen.push_back({text(u"timing"), text(u"group-id"), text(u"tab-id"), text(u"section-id"), tabs});
    }
    return event->Reserved();
  }));
  model.events->AddEventListener(u"TabGroup.Changed", listener.Get(), true);
  // The listener refers to locals of this test. This guard is declared after them, so it is
  // destroyed first and takes the listener off before they go, also when an ASSERT ends the test
  // early.
  const std::unique_ptr<YzIEventListener, std::function<void(YzIEventListener*)>> unlisten(
      listener.Get(), [&](YzIEventListener* each) { model.events->RemoveEventListener(u"TabGroup.Changed", each); });
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  ASSERT_EQ(seen.size(), 4u) << "a before and an after for each group that got tabs";
  const std::u16string groups[] = {tab::IdOf(model.Group(0).Get()), tab::IdOf(model.Group(1).Get())};
  // The section each group's last tab went into, by the id it keeps from then on.
  std::u16string lastSections[2];
  // The announcement names the section of the last tab, a3 or b1. The section is found here by
  // asking each one whether it holds that tab, independently of the event.
  for (INT g = 0; g < 2; ++g) {
    ComPtr<YzITab> last;
    model.manager->FindTab(g ? u"b1" : u"a3", last.Put());
    INT count = 0;
    model.Group(g)->GetSectionCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITabSection> each;
      bool holds = false;
      if (SUCCEEDED(model.Group(g)->GetSection(i, each.Put())) && each && SUCCEEDED(each->ContainsTab(last.Get(), &holds)) && holds)
        lastSections[g] = tab::IdOf(each.Get());
    }
  }
  EXPECT_FALSE(lastSections[0].empty());
  EXPECT_NE(lastSections[0], lastSections[1]);
  // The announcements come in pairs: i / 2 is the group and i % 2 the timing, so 0 and 1 are
  // before and after for group 0, and 2 and 3 for group 1. Even the one before already finds 3
  // tabs, or 1, since the tabs are in place by then.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].timing, i % 2 ? u"after" : u"before");
    EXPECT_EQ(seen[i].groupId, groups[i / 2]);
    EXPECT_EQ(seen[i].tabId, i < 2 ? u"a3" : u"b1") << "named by the last tab added";
    EXPECT_EQ(seen[i].sectionId, lastSections[i / 2]) << "and by its section";
    EXPECT_EQ(seen[i].tabs, i < 2 ? 3u : 1u);
  }
  // Tabs added after the load announce themselves one by one again.
  seen.clear();
  ComPtr<YzITabSection> section;
  model.Group(0)->GetSection(0, section.Put());
  auto record = YziDictionary::Create();
  record->SetValue(u"uri", StringPtr::Adopt(YziString::FromChars(u"http://a4.example/")).Get());
  ComPtr<YzITab> made;
  ASSERT_EQ(model.manager->CreateTabFromRecord(model.Group(0).Get(), section.Get(), record.Get(), false, made.Put()), S_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].tabId, tab::IdOf(made.Get()));
}

TEST_F(TabSessionTest, AShutDownInsideAMessageSentFromAnotherThreadStillWritesItsSave) {
  model.Open(u"http://last.example/", {{u"new", u"true"}});
  HRESULT pending = S_OK;
  // The handler runs while the sending thread waits inside SendMessageW. A save asked for there is
  // put off, and a shut-down has no later chance, so it has to write at once.
  tw::testing::TestWindow window([&](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (message != WM_APP) return DefWindowProcW(hwnd, message, w, l);
    pending = model.manager->SaveSession();
    model.manager->Shutdown();
    return 0;
  });
  std::thread sender([&] { SendMessageW(window.hwnd(), WM_APP, 0, 0); });
  // The sender is blocked until this thread handles its message, so messages are pumped first and
  // the thread joined afterwards. Joining first would leave both threads waiting for each other.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return window.Count(WM_APP) == 1; }));
  sender.join();
  // The result starts as S_OK, so a handler that did not run cannot pass for a save that was put
  // off.
  EXPECT_EQ(pending, E_PENDING) << "an ordinary save waits for the next chance";
  EXPECT_TRUE(model.manager->IsClosed());
  EXPECT_NE(ReadFileText(SessionFile()).find("last.example"), std::string::npos);
}

// --- killed saves ---

constexpr int kKilledTabs = 50;

// The child writes this title and RestoredSaveNumber reads the number back after its five-letter
// prefix, so the two must change together.
std::u16string SaveTitle(int number) { return u"save " + tw::Utf8ToUtf16(std::to_string(number)); }

// Loads the folder into a new manager and tells which save it got, or -1 when the first tab is
// missing or has another title. The result of the load is not looked at, since the number and the
// tab count show the outcome.
int RestoredSaveNumber(TabModel& model, const fs::path& folder, std::size_t* tabs) {
  UseProfile(model, folder);
  model.manager->LoadSession();
  *tabs = model.manager->WaitingList().size() + model.manager->TabList().size();
  ComPtr<YzITab> tab;
  if (FAILED(model.manager->FindTab(u"{kill-0}", tab.Put())) || !tab) return -1;
  std::string title = tw::Utf16ToUtf8(TabText(tab.Get(), u"title"));
  return title.rfind("save ", 0) == 0 ? std::atoi(title.c_str() + 5) : -1;
}

// Counts names ending in two hex numbers, as "tab.json.tmp.1a2b-4.tmp" does. A plain
// "tab.json.tmp" does not match, because it is a step of the swap and may hold a session. The
// backup folder may not exist yet and is then passed over.
std::size_t LeftTemporaries(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& each : {folder, folder / "backup"}) {
    if (!fs::exists(each)) continue;
    for (auto& entry : fs::directory_iterator(each))
      if (std::regex_match(entry.path().filename().string(), std::regex(".*\\.[0-9a-f]+-[0-9a-f]+\\.tmp"))) ++count;
  }
  return count;
}

// Held outside the child's function because the hook captures nothing. 0 means that no step kills.
int killStep = 0;
constexpr int kKillRuns = 4;

// A tab model of 50 tabs that saves in a loop, each save numbered in the first tab's title. With
// a step it dies there, without clean-up, in its second save; with a third argument it dies that
// many microseconds after its first save, wherever it then is; otherwise it saves until killed.
TW_CHILD_MODE(session_saver) {
  // The child's own failures end with 2, 3 or 4, while a kill ends with 0 or by a signal. The
  // parent can therefore tell a broken child from a kill that landed.
  if (arguments.size() < 2) return 2;
  fs::path folder = arguments[0];
  killStep = std::atoi(arguments[1].c_str());
  const long dieAfterMicroseconds = arguments.size() > 2 ? std::atol(arguments[2].c_str()) : 0;
  TabModel model;
  UseProfile(model, folder);
  // Named temporaries, so that a kill can leave one behind for the next save to clear.
  tw::SetFileFault(tw::FileFaultKind::UnnamedFile, 1u << 30, 1);
  // The ids are fixed from {kill-0} to {kill-49}, so a later run writes the same tabs. They are
  // spread by i % 6: groups 0 and 1 get nine and the others eight, which makes a save pass through
  // all groups.
  for (int i = 0; i < kKilledTabs; ++i) {
    auto record = YziDictionary::Create();
    std::u16string id = u"{kill-" + tw::Utf8ToUtf16(std::to_string(i)) + u"}";
    record->SetValue(u"tab-id", StringPtr::Adopt(YziString::FromStdString(id)).Get());
    record->SetValue(u"uri", StringPtr::Adopt(YziString::FromStdString(u"http://kill.example/" + id)).Get());
    ComPtr<YzITab> made;
    model.manager->CreateTabFromRecord(model.Group(i % 6).Get(), nullptr, record.Get(), false, made.Put());
  }
  ComPtr<YzITab> numbered;
  model.manager->FindTab(u"{kill-0}", numbered.Put());
  for (int number = 1;; ++number) {
    // The hook goes in after the first save is complete, so there is a sound session for the
    // second save to endanger.
    if (killStep && number == 2)
      tab::TabManager::SetSaveStepHookForTesting([](int step) {
        // _exit runs no destructors and no exit handlers, so the manager gets no chance to save or
        // tidy up on its way out.
        if (step == killStep) _exit(0);
      });
    tab::SetTabText(numbered.Get(), u"title", SaveTitle(number));
    // The mark makes sure that this round's save writes. A save that found nothing to do would
    // return S_FALSE and end the child with 3.
    model.manager->MarkSessionChanged();
    if (model.manager->SaveSession() != S_OK) return 3;
    std::printf("saved %d\n", number);
    // Output to a pipe is buffered and a signal drops what is still in the buffer. Without the
    // flush the parent would count fewer saves than were made.
    std::fflush(stdout);
    // The timer starts after the first line is out, so the parent can rely on one complete save
    // and on reading its line.
    if (number == 1 && dieAfterMicroseconds > 0) {
      // SIGALRM's default action ends the process as a kill from outside does: no clean-up.
      itimerval timer{};
      // The microseconds field must stay below one million, hence the split: 20000 gives 0 s and
      // 20000 µs. The interval stays zero, so the timer fires once.
      timer.it_value.tv_sec = dieAfterMicroseconds / 1000000;
      timer.it_value.tv_usec = dieAfterMicroseconds % 1000000;
      if (::setitimer(ITIMER_REAL, &timer, nullptr) != 0) return 4;
    }
  }
}

TEST_F(TabSessionTest, AKillAtEveryStepOfASaveLeavesTheLastSaveOrTheOneBeingWritten) {
  // Where the kill lands decides which save the next start finds: the new one once the session
  // file is on its way out of place.
  const int restored[] = {0, 1, 1, 2, 2, 2, 2, 2, 2};
  // Entry 0 of the table is unused. Steps 1 and 2 leave save 1 and steps 3 to 8 leave save 2. Each
  // step has its own folder, so leftovers of one kill cannot help or spoil the next.
  for (int step = 1; step <= 8; ++step) {
    fs::path folder = profile / ("step" + std::to_string(step));
    fs::create_directories(folder);
    auto child = tw::testing::ChildProcess::InMode("session_saver", {folder.string(), std::to_string(step)},
                                                   {.readOutput = true});
    // The hook's _exit gives 0, so this also shows that the step was reached; a save that failed
    // earlier would give 3.
    ASSERT_EQ(child.Finish(), 0) << step;
    std::size_t tabs = 0;
    EXPECT_EQ(RestoredSaveNumber(model, folder, &tabs), restored[step]) << "killed at step " << step;
    EXPECT_EQ(tabs, std::size_t(kKilledTabs)) << step;
  }
}

// The kills come in four runs of their own seeds, so that the shards of the test program share
// them; each run starts its own session.
class TabSessionKillTest : public TabSessionTest, public ::testing::WithParamInterface<int> {};

TEST_P(TabSessionKillTest, KillsAtRandomMomentsNeverLoseTheSessionNorPileUpTemporaries) {
  // The total is divided over the runs: 200 gives 50 each. Both lower bounds keep the loop from
  // being empty, for a setting that is no number, read as 0, and for one below 4, which the
  // division turns to 0.
  int kills = 200;
  if (const char* more = std::getenv("TARNWICK_SESSION_KILLS")) kills = std::max(1, std::atoi(more));
  kills = std::max(1, kills / kKillRuns);
  // Each run adds its own number to a fixed seed, so the runs differ from each other and a failing
  // one can be repeated with the same delays.
  std::mt19937 random(20261217 + GetParam());
  fs::path folder = profile / "random";
  fs::create_directories(folder);
  for (int kill = 0; kill < kills; ++kill) {
    // The child ends itself at the random moment: the test only waits for its end.
    const std::string dieAfter = std::to_string(random() % 20000 + 1);
    // The step is "0", so the timer alone kills. The delay lies between 1 and 20000 µs; the added
    // 1 avoids 0, which the child takes as no timer and would save without end.
    auto child = tw::testing::ChildProcess::InMode("session_saver", {folder.string(), "0", dieAfter},
                                                   {.readOutput = true});
    // Waits for the line of the first save, which the child prints before it starts its timer.
    auto ready = child.ReadLine();
    ASSERT_TRUE(ready) << "kill " << kill;
    // Death by a signal is reported as 128 plus its number. Another value means that the child
    // ended by itself, so this round would say nothing about a kill.
    ASSERT_EQ(child.Finish(), 128 + SIGALRM) << "kill " << kill;
    // Starts at 1 because the line read above already stands for that save. The loop takes the
    // highest number printed.
    int last = 1;
    std::istringstream lines(child.output());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("saved ", 0) == 0) last = std::max(last, std::atoi(line.c_str() + 6));
    std::size_t tabs = 0;
    int found = RestoredSaveNumber(model, folder, &tabs);
    // The child can die after its file is in place and before it prints the line, so one save more
    // than reported is right as well. Anything older means that a reported save was lost.
    EXPECT_TRUE(found == last || found == last + 1) << "kill " << kill << ": saved " << last << ", restored " << found;
    EXPECT_EQ(tabs, std::size_t(kKilledTabs)) << "kill " << kill;
    // All rounds share one folder, so temporaries would add up over the kills if the first save of
    // the next child did not clear them.
    EXPECT_LE(LeftTemporaries(folder), 2u) << "kill " << kill;
    if (HasFailure()) break;
  }
  // The next save clears what the kills left.
  model.manager->MarkSessionChanged();
  // RestoredSaveNumber has left the fixture's manager on the folder of the kills, so this save
  // writes there and clears it. The mark is needed because a load leaves nothing to save.
  ASSERT_EQ(model.manager->SaveSession(), S_OK);
  EXPECT_EQ(LeftTemporaries(folder), 0u);
}

// The range leaves out its end, so the parameters are 0 to 3, one for each of the four runs among
// which the kills are divided.
INSTANTIATE_TEST_SUITE_P(Runs, TabSessionKillTest, ::testing::Range(0, kKillRuns));

}  // namespace
