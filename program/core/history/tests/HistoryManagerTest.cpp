/*
 * Checks how the history store records visits, merges and queries them, and keeps them in
 * lastvisited.json. The fixture runs on a virtual clock with one open tab; tests fire browser and
 * finalize events at the store or call it directly, then read the JSON file or walk the entries.
 * Stores subscribe to shared events, so one must be retired before another takes over the same
 * file. Visits reach the file either a few seconds after the first change or at finalize, where
 * old entries are dropped and the privacy setting empties the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "HistoryManager.h"
#include "TabModelSupport.h"
#include "TabTestSupport.h"
#include "core_library/WideJsonValue.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using tab_testing::TabModel;

constexpr std::int64_t kDay = 86400;

class HistoryManagerTest : public ::testing::Test {
 protected:
  // The member initializer has already created the manager when this body sets the settings
  // folder. That works because the store reads its file later, on first use, which also lets a
  // test write the file before its first call.
  HistoryManagerTest() {
    model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(temp.path());
    tab = model.Open(u"https://example.test/", {{u"new", u"true"}});
    browser = tab::BrowserOf(tab.Get());
    browserId = tab::IdOf(browser.Get());
  }

  ~HistoryManagerTest() override {
    for (auto& made : made_) Retire(made);
  }

  // A store of its own, which ends with the test. EventService holds a subscribed store, so a
  // store leaves before the next one reads the file.
  ComPtr<history::HistoryManager> Make() {
    // The list keeps a reference to each store made, so the destructor can unsubscribe them all,
    // including those a test forgot to retire.
    made_.push_back(history::HistoryManager::Make());
    return made_.back();
  }
  void Retire(ComPtr<history::HistoryManager>& store) {
    if (!store) return;
    // Unsubscribing is the part that counts: made_ still holds a reference, so the object lives on
    // after the Reset, but it hears no further event and cannot write the file at the next
    // finalize. The destructor repeats the removal for stores already retired.
    for (LPCWSTR name : {u"Browser.Changed", u"Client.Finalize"})
      model.events->RemoveEventListener(name, static_cast<YzIEventListener*>(store.Get()));
    store.Reset();
  }

  fs::path File() const { return fs::path(temp.path()) / "lastvisited.json"; }
  std::int64_t Now() const { return history::HistoryNow(); }

  void Complete(const std::u16string& uri, const std::u16string& title, const std::u16string& id = {}) {
    // An empty id stands for the fixture's own browser; a test passes another one to play a
    // browser that no tab holds.
    auto parameters = tab::MakeParameters(
        {{u"event", u"OnBrowseComplete"}, {u"uri", uri}, {u"title", title}, {u"browser-id", id.empty() ? browserId : id}});
    tab::FireNow(u"Browser.Changed", parameters.Get());
  }
  void Finalize() {
    auto parameters = tab::MakeParameters({{u"timing", u"before"}});
    tab::FireNow(u"Client.Finalize", parameters.Get());
  }
  // Binary mode keeps the bytes exactly as given, which matters where a damaged file is later
  // compared with its copy.
  void WriteFile(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
  // The file's entries as "uri|name|count|lastvisit".
  std::vector<std::string> FileEntries() {
    const std::string text = tab_testing::ReadFileText(File());
    WideJsonValue root;
    const std::u16string wide = tw::Utf8ToUtf16(text);
    ParseWideJson(root, wide.data(), wide.data() + wide.size(), nullptr);
    std::vector<std::string> entries;
    // A root that is not an array gives an empty list, the same result as an empty array. Tests
    // that must tell the two apart compare the raw text with "[]".
    if (auto* elements = root.GetPayload<WideJsonArray>())
      for (auto& element : *elements) {
        auto& members = *element.GetPayload<WideJsonObject>();
        entries.push_back(tw::Utf16ToUtf8(members[u"uri"].ToStr() + u"|" + members[u"name"].ToStr() + u"|" +
                                          members[u"count"].ToStr() + u"|" + members[u"lastvisit"].ToStr()));
      }
    return entries;
  }
  static std::string Line(const char* uri, std::int64_t lastvisit) {
    // Leaves out name and count, so the store has to fill in both when it reads the entry.
    return "{\"uri\": \"" + std::string(uri) + "\", \"lastvisit\": " + std::to_string(lastvisit) + "}";
  }

  // Declared first, so the clock is in place before the model and the store are constructed and is
  // destroyed after them.
  tw::testing::VirtualClock clock;
  tw::testing::ScopedTempDir temp;
  TabModel model;
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  std::u16string browserId;
  // Must stay above manager, whose initializer calls Make() and pushes into this vector.
  std::vector<ComPtr<history::HistoryManager>> made_;
  ComPtr<history::HistoryManager> manager = Make();
};

TEST_F(HistoryManagerTest, FinishedLoadsAreWrittenAtFinalizeAsTabIndentedUtf8) {
  Complete(u"https://a.test/", u"Page Ä");
  // Five seconds pass, so a's first visit is older than its second. The expected line for a
  // carries the later time, which proves that the repeat visit updated it.
  clock.Advance(5000);
  Complete(u"https://b.test/", u"B");
  Complete(u"https://a.test/", u"");  // a second visit: counted, the empty title taken as it is
  // Not recorded: another browser nobody holds, about:blank.
  Complete(u"https://c.test/", u"C", u"no such browser");
  Complete(u"about:blank", u"blank");
  Finalize();
  const std::string text = tab_testing::ReadFileText(File());
  ASSERT_FALSE(text.empty());
  // The file must start without a byte order mark, be indented by tabs and hold no ids.
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("\n\t{"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"id\""), std::string::npos);
  const std::string now = std::to_string(Now());
  // A first visit is written with count 0 and the repeat makes it 1. The repeat also moves a
  // behind b, since the file runs from the oldest visit to the latest.
  EXPECT_EQ(FileEntries(), (std::vector<std::string>{"https://b.test/|B|0|" + now, "https://a.test/||1|" + now}));
}

// A crash must not cost more than the last few seconds of browsing.
TEST_F(HistoryManagerTest, VisitsAreWrittenWithinFiveSecondsOfTheFirstChange) {
  // Moves time in steps of 100 ms and pumps messages after each one, so work that falls due on the
  // way runs at its moment and not in one lump at the end.
  auto run = [&](int millis) {
    for (int i = 0; i < millis / 100; ++i) {
      clock.Advance(100);
      tw::testing::PumpMessages();
    }
  };
  Complete(u"https://a.test/", u"A");
  run(2500);
  Complete(u"https://b.test/", u"B");  // does not put the write off
  // Now 4900 ms after the first visit, just short of the write. The next 200 ms pass the
  // five-second mark. Had b restarted the wait, the write would come only at 7500 ms and the
  // entries would be missing.
  run(2400);
  EXPECT_FALSE(fs::exists(File()));
  run(200);
  EXPECT_EQ(FileEntries().size(), 2u);
  ASSERT_EQ(manager->Clear(), S_OK);
  run(5100);
  EXPECT_EQ(tab_testing::ReadFileText(File()), "[]") << "a clear is a change too";

  // A history wiped at every exit is never written while the browser runs.
  model.properties.values[u"client.PersonalInfoSetting-IEBrowserHistory"] = u"true";
  Complete(u"https://private.test/", u"P");
  run(5100);
  // The "[]" is still what the clear wrote; the visit to the private page has not been added,
  // although the delay is over.
  EXPECT_EQ(tab_testing::ReadFileText(File()), "[]");
}

TEST_F(HistoryManagerTest, PrivateTabsAndEmptyAddressesLeaveNoEntry) {
  // Takes away the tab's own address as well, since an empty address in the event would otherwise
  // be replaced by it.
  tab::SetTabText(tab.Get(), u"uri", u"");
  Complete(u"", u"no address");
  // A tab of a private group whose browser, made before the group went private, says nothing.
  ComPtr<YzITabGroup> group;
  ASSERT_EQ(tab->GetGroup(group.Put()), S_OK);
  ASSERT_EQ(group->SetProperty(u"private", u"true"), S_OK);
  Complete(u"https://grouped.test/", u"G");
  // The group is made public again so that the next visit is held back by the browser's own
  // property alone. Each source of privacy is tested without the other.
  ASSERT_EQ(group->SetProperty(u"private", u"false"), S_OK);
  static_cast<tab_testing::FakeBrowser*>(browser.Get())->properties[u"private"] = u"true";
  Complete(u"https://secret.test/", u"S");
  Finalize();
  EXPECT_EQ(FileEntries(), std::vector<std::string>{});
  // The raw text shows that finalize did write a file with an empty array; the empty list above
  // would also result from a file that holds no array.
  EXPECT_EQ(tab_testing::ReadFileText(File()), "[]");
}

TEST_F(HistoryManagerTest, AnEmptyAddressTakesTheTabsOwn) {
  // The event carries no address, so the entry can only be found under this one if the store asked
  // the tab.
  tab::SetTabText(tab.Get(), u"uri", u"https://tab.test/");
  Complete(u"", u"T");
  ComPtr<YzIStringDictionary> entry;
  ASSERT_EQ(manager->Get(u"https://tab.test/", entry.Put()), S_OK);
}

TEST_F(HistoryManagerTest, TheKeptDaysDecideWhatSurvivesFinalize) {
  struct Case {
    const char16_t* setting;  // null: the key is missing
    int days;                 // the window kept; 0 keeps nothing
  };
  // A missing, empty, non-numeric or overflowing setting falls back to 10 days. Zero and negative
  // numbers are valid and keep nothing, and spaces around a number are ignored.
  const Case cases[] = {{nullptr, 10}, {u"", 10}, {u"many", 10}, {u"99999999999", 10}, {u"0", 0},
                        {u"-3", 0},    {u"1", 1}, {u"10", 10},  {u" 7 ", 7}};
  Retire(manager);  // each case's own store reads the file
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? tw::Utf16ToUtf8(c.setting) : "missing");
    // The values outlive a round of the loop, so the key is erased first; otherwise the case with
    // a missing key could see an earlier setting.
    model.properties.values.erase(u"client.HistoryPanelSetting-MaxHistoryDays");
    if (c.setting) model.properties.values[u"client.HistoryPanelSetting-MaxHistoryDays"] = c.setting;
    // The window includes its edge. For 7 days the edge lies 604800 seconds back: that visit stays
    // and the one a second older goes. The zero case uses one day, so that there is something to
    // drop besides the visit of this moment.
    const std::int64_t edge = Now() - std::int64_t(c.days == 0 ? 1 : c.days) * kDay;
    WriteFile("[" + Line("https://edge.test/", edge) + ", " + Line("https://older.test/", edge - 1) + ", " +
              Line("https://now.test/", Now()) + "]");
    auto fresh = Make();
    // No visit is recorded here, so finalize by itself has to read the file, drop what is too old
    // and write the rest.
    Finalize();
    Retire(fresh);
    std::vector<std::string> uris;
    for (auto& entry : FileEntries()) uris.push_back(entry.substr(0, entry.find('|')));
    if (c.days == 0) EXPECT_EQ(uris, std::vector<std::string>{});
    else EXPECT_EQ(uris, (std::vector<std::string>{"https://edge.test/", "https://now.test/"}));
  }
}

TEST_F(HistoryManagerTest, AnUnreadableFileIsKeptAsideOnceAndTheNewHistoryWritten) {
  const fs::path aside = fs::path(tw::Utf16ToUtf8(history::HistoryManager::DamagedCopyPath(tw::Utf8ToUtf16(File().string()))));
  // Two kinds of damage: well-formed JSON of the wrong shape, and text that breaks off in the
  // middle.
  for (const std::string damaged : {"{\"not\": \"an array\"}", "[{\"uri\": \"x\", "}) {
    SCOPED_TRACE(damaged);
    WriteFile(damaged);
    // Needed in the first round only; after that the pointer is empty and Retire returns at once.
    Retire(manager);
    auto fresh = Make();
    ComPtr<YzIArray> entries;
    // A damaged file is no error to the caller: the store goes on with an empty history.
    ASSERT_EQ(fresh->GetEntries(entries.Put()), S_OK);
    // The tab model ends its tabs at the first finalize: later rounds record through Add.
    auto visit = tab::MakeParameters({{u"uri", u"https://new.test/"}, {u"lastvisit", std::u16string(tw::Utf8ToUtf16(std::to_string(Now())))}});
    fresh->Add(visit.Get());
    Finalize();
    // In the second round this expects the second text, so a newly damaged file replaces the copy
    // kept from an earlier one.
    EXPECT_EQ(tab_testing::ReadFileText(aside), damaged);
    ASSERT_EQ(FileEntries().size(), 1u) << tab_testing::ReadFileText(File());
    // The first 17 characters are exactly the address; name, count and time follow it in the line.
    EXPECT_EQ(FileEntries()[0].substr(0, 17), "https://new.test/");
    // The next exit finds a good file and leaves the copy alone.
    WriteFile("[]");
    Retire(fresh);
    auto next = Make();
    Finalize();
    EXPECT_EQ(tab_testing::ReadFileText(aside), damaged);
    Retire(next);
  }
}

TEST_F(HistoryManagerTest, ThePrivacyWipeEmptiesTheFileAndItsCopyWithoutAnEvent) {
  std::vector<std::map<std::u16string, std::u16string>> cleared;
  model.Record(u"HistoryManager.Clear", &cleared);
  WriteFile("not json");
  const std::string aside = tw::Utf16ToUtf8(history::HistoryManager::DamagedCopyPath(tw::Utf8ToUtf16(File().string())));
  // An earlier copy exists and the current file is damaged too. The wipe must remove the copy, not
  // refresh it, because it would still hold browsing history.
  std::ofstream(aside) << "older copy";
  model.properties.values[u"client.PersonalInfoSetting-IEBrowserHistory"] = u"true";
  Complete(u"https://a.test/", u"A");
  Finalize();
  EXPECT_EQ(tab_testing::ReadFileText(File()), "[]");
  EXPECT_FALSE(fs::exists(aside));
  // The wipe at exit raises no HistoryManager.Clear event, so listeners cannot rely on that event
  // to learn of it.
  EXPECT_TRUE(cleared.empty());
}

TEST_F(HistoryManagerTest, VisitsCountMergeAndKeepTheirIds) {
  // Four elements: one without a count, one with the largest 32-bit count, one without an address,
  // and a bare number. The last two must not stop the others from being read.
  WriteFile("[{\"uri\": \"https://f.test/\", \"name\": \"F\", \"lastvisit\": 5},"
            " {\"uri\": \"https://max.test/\", \"count\": 2147483647, \"lastvisit\": 5},"
            " {\"uri\": \"\", \"lastvisit\": 6}, 7]");
  ComPtr<YzIStringDictionary> entry;
  ASSERT_EQ(manager->Get(u"https://f.test/", entry.Put()), S_OK);
  auto text = [](YzIStringDictionary* d, LPCWSTR key) {
    StringPtr value;
    d->GetValue(key, value.Put());
    return tab::TextOf(value.Get());
  };
  EXPECT_EQ(text(entry.Get(), u"count"), u"1");  // no count in the file: one visit
  const std::u16string id = text(entry.Get(), u"id");
  // A braced GUID: 32 hex digits, 4 hyphens and 2 braces. The file holds no id, so the store
  // assigned this one itself.
  EXPECT_EQ(id.size(), 38u);
  auto added = tab::MakeParameters({{u"uri", u"https://f.test/"}, {u"name", u"F2"}, {u"lastvisit", u"9"}});
  std::vector<std::map<std::u16string, std::u16string>> updates;
  model.Record(u"HistoryManager.Update", &updates);
  ASSERT_EQ(manager->Add(added.Get()), S_OK);
  // One Add raises two events. It finds the entry by its address, so the id stays while the count
  // goes from 1 to 2 and the name is replaced.
  EXPECT_EQ(updates.size(), 2u);
  ASSERT_EQ(manager->Get(u"https://f.test/", entry.Put()), S_OK);
  EXPECT_EQ(text(entry.Get(), u"id"), id);
  EXPECT_EQ(text(entry.Get(), u"count"), u"2");
  EXPECT_EQ(text(entry.Get(), u"name"), u"F2");
  added = tab::MakeParameters({{u"uri", u"https://max.test/"}, {u"lastvisit", u"99999999999999999999"}});
  manager->Add(added.Get());
  ASSERT_EQ(manager->Get(u"https://max.test/", entry.Put()), S_OK);
  // The count stops at 2147483647 instead of wrapping to a negative number. A time too large for
  // the store's range is taken as 0, not cut to some other date.
  EXPECT_EQ(text(entry.Get(), u"count"), u"2147483647");
  EXPECT_EQ(text(entry.Get(), u"lastvisit"), u"0");  // out of range
  ComPtr<YzIStringDictionary> untouched;
  // An unknown id answers S_OK with an empty result, so callers must test the pointer and not the
  // code. Get with an unknown address answers S_FALSE instead, as the last line shows.
  EXPECT_EQ(manager->GetById(u"{unknown}", untouched.Put()), S_OK);
  EXPECT_FALSE(untouched);
  EXPECT_EQ(manager->RemoveEntry(u"{unknown}"), S_OK);
  EXPECT_EQ(manager->RemoveEntry(id.c_str()), S_OK);
  EXPECT_EQ(manager->Get(u"https://f.test/", entry.Put()), S_FALSE);
}

TEST_F(HistoryManagerTest, QueriesWalksAndTheMostVisited) {
  std::string lines;
  // Visits come in pairs per second: p0 and p1 at 100, p2 and p3 at 101, up to p10 and p11 at 105.
  // Counts repeat 0 to 3, so p3, p7 and p11 share the highest.
  for (int i = 0; i < 12; ++i) {
    lines += (i ? ", " : "") + std::string("{\"uri\": \"https://p") + std::to_string(i) + ".test/\", \"name\": \"" +
             (i == 3 ? "ABC page" : "other") + "\", \"count\": " + std::to_string(i % 4) +
             ", \"lastvisit\": " + std::to_string(100 + i / 2) + "}";
  }
  WriteFile("[" + lines + "]");
  auto uris = [](YzIStringArray* array) {
    std::vector<std::u16string> all;
    VisitStringArray(array, [&](const CStringW& text) { all.emplace_back(text.GetString()); });
    return all;
  };
  ComPtr<YzIArray> found;
  // The stored name is "ABC page", so the search ignores case.
  ASSERT_EQ(manager->Query(u"abc", found.Put()), S_OK);
  UINT count = 0;
  found->GetCount(&count);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(manager->Query(u"", found.Put()), S_OK);
  found->GetCount(&count);
  // An empty search matches all twelve entries but returns at most ten; the list of the most
  // visited has the same limit.
  EXPECT_EQ(count, 10u);
  ComPtr<YzIStringArray> top;
  ASSERT_EQ(manager->GetAll(top.Put()), S_OK);
  const auto most = uris(top.Get());
  ASSERT_EQ(most.size(), 10u);
  EXPECT_EQ(most[0], u"https://p3.test/");  // count 3, the oldest of them first
  EXPECT_EQ(most[1], u"https://p7.test/");
  // The upper end is exclusive: 101 to 101 is empty, while 101 to 102 holds just the two visits at
  // 101.
  EXPECT_EQ(manager->FindFirst(101, 101), S_FALSE);
  ASSERT_EQ(manager->FindFirst(101, 102), S_OK);
  std::vector<std::u16string> walked;
  ComPtr<YzIStringDictionary> entry;
  while (manager->FindNext(entry.Put()) == S_OK) {
    StringPtr uri;
    entry->GetValue(u"uri", uri.Put());
    walked.push_back(tab::TextOf(uri.Get()));
  }
  EXPECT_EQ(walked, (std::vector<std::u16string>{u"https://p2.test/", u"https://p3.test/"}));  // file order kept
  ASSERT_EQ(manager->GetUrisInRange(104, 200, top.Put()), S_OK);
  // The visits at 104 and 105, which are p8 to p11.
  EXPECT_EQ(uris(top.Get()).size(), 4u);
}

TEST_F(HistoryManagerTest, NullArgumentsAreRefused) {
  ComPtr<YzIStringDictionary> entry;
  ComPtr<YzIArray> entries;
  // As a rule for callers, a null input gives E_INVALIDARG and a null place for the result gives
  // E_POINTER.
  EXPECT_EQ(manager->Add(nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->RemoveEntry(nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->Get(nullptr, entry.Put()), E_INVALIDARG);
  EXPECT_EQ(manager->Get(u"x", nullptr), E_POINTER);
  EXPECT_EQ(manager->FindNext(nullptr), E_POINTER);
  EXPECT_EQ(manager->GetAll(nullptr), E_POINTER);
  EXPECT_EQ(manager->Query(nullptr, entries.Put()), E_INVALIDARG);
  EXPECT_EQ(manager->GetEntries(nullptr), E_POINTER);
  EXPECT_EQ(manager->GetById(nullptr, entry.Put()), E_INVALIDARG);
}

}  // namespace

namespace {

// Every entry, oldest first, as "uri|name|count|lastvisit|favicon".
std::vector<std::u16string> Walk(history::HistoryManager* manager) {
  std::vector<std::u16string> walked;
  // The walk keeps its position inside the manager: FindFirst sets the range and each FindNext
  // moves on. A failed start, as with an empty history, gives an empty list.
  if (manager->FindFirst(0, std::numeric_limits<LONGLONG>::max()) != S_OK) return walked;
  ComPtr<YzIStringDictionary> entry;
  // Captures the pointer by reference, so it reads whichever entry the latest FindNext delivered.
  auto text = [&](LPCWSTR key) {
    StringPtr value;
    entry->GetValue(key, value.Put());
    return tab::TextOf(value.Get());
  };
  while (manager->FindNext(entry.Put()) == S_OK)
    walked.push_back(text(u"uri") + u"|" + text(u"name") + u"|" + text(u"count") + u"|" + text(u"lastvisit") + u"|" +
                     text(u"favicon"));
  return walked;
}

std::u16string IdOf(history::HistoryManager* manager, LPCWSTR uri) {
  ComPtr<YzIStringDictionary> entry;
  // An unknown address gives an empty id, which the caller has to check before comparing ids.
  if (manager->Get(uri, entry.Put()) != S_OK) return {};
  StringPtr id;
  entry->GetValue(u"id", id.Put());
  return tab::TextOf(id.Get());
}

}  // namespace

TEST_F(HistoryManagerTest, ImportedVisitsTakeTheLargerCountAndTheLaterVisitOfAKnownAddress) {
  WriteFile("[{\"uri\": \"https://a.test/\", \"name\": \"A\", \"count\": 5, \"lastvisit\": 100, \"favicon\": \"ia\"},"
            " {\"uri\": \"https://b.test/\", \"name\": \"B\", \"count\": 1, \"lastvisit\": 200}]");
  const std::u16string idOfA = IdOf(manager.Get(), u"https://a.test/");
  ASSERT_FALSE(idOfA.empty());
  const std::vector<history::ImportedVisit> batch = {
      {u"https://a.test/", u"renamed", u"other icon", 150, 3},  // later, fewer visits
      {u"https://b.test/", u"", u"", 50, 7},                     // earlier, more visits
      {u"https://c.test/", u"C", u"ic", 120, 4},                 // new
      {u"", u"no address", u"", 300, 9},
      {u"https://c.test/", u"C again", u"", 130, 2},  // the same page twice in one batch
      {u"https://d.test/", u"D", u"", 90, 99999999999},
  };
  ASSERT_EQ(manager->MergeImported(batch.data(), batch.size()), S_OK);
  // Counts are compared, not added: a has max(5, 3) = 5 and b has max(1, 7) = 7. Times take the
  // later one, so a moves to 150 and b stays at 200. Known entries keep their name and icon, and
  // c's second line meets the entry made by its first. The visit without an address is dropped,
  // d's count is capped at the 32-bit limit, and the result is ordered by time.
  EXPECT_EQ(Walk(manager.Get()), (std::vector<std::u16string>{
                                     u"https://d.test/|D|2147483647|90|",
                                     u"https://c.test/|C|4|130|ic",
                                     u"https://a.test/|A|5|150|ia",
                                     u"https://b.test/|B|7|200|",
                                 }));
  EXPECT_EQ(IdOf(manager.Get(), u"https://a.test/"), idOfA) << "the page stays the same entry";
}

TEST_F(HistoryManagerTest, AnImportIsOneUpdateAndImportingItAgainChangesNothing) {
  auto run = [&](int millis) {
    for (int i = 0; i < millis / 100; ++i) {
      clock.Advance(100);
      tw::testing::PumpMessages();
    }
  };
  std::vector<std::map<std::u16string, std::u16string>> updates;
  model.Record(u"HistoryManager.Update", &updates);
  std::vector<history::ImportedVisit> batch;
  const std::int64_t now = Now();
  for (int i = 0; i < 3000; ++i)
    batch.push_back({u"https://p" + tw::Utf8ToUtf16(std::to_string(i)) + u".test/", u"P", u"", now - i, i % 7});
  ASSERT_EQ(manager->MergeImported(batch.data(), batch.size()), S_OK);
  // The whole batch raises a single pair of events, so listeners refresh once and not 3000 times.
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0][u"timing"], u"before");
  EXPECT_EQ(updates[1][u"timing"], u"after");
  const auto merged = Walk(manager.Get());
  ASSERT_EQ(merged.size(), 3000u);
  // Just past the five-second delay that visits have, without any finalize.
  run(5100);
  ASSERT_EQ(FileEntries().size(), 3000u) << "an import is written as visits are";

  // With the file gone, any write would show by bringing it back. The same batch again has no
  // larger count and no later time, so it must report S_FALSE, raise no event and schedule no
  // write.
  fs::remove(File());
  EXPECT_EQ(manager->MergeImported(batch.data(), batch.size()), S_FALSE);
  // A null pointer is accepted as an empty batch when the count is zero; with any other count it
  // is refused.
  EXPECT_EQ(manager->MergeImported(nullptr, 0), S_FALSE);
  EXPECT_EQ(manager->MergeImported(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(updates.size(), 2u);
  EXPECT_EQ(Walk(manager.Get()), merged);
  run(5100);
  EXPECT_FALSE(fs::exists(File())) << "nothing changed, nothing to write";
}

// The importers find the merge through the plug-in's interfaces, as they find the plug-in.
TEST_F(HistoryManagerTest, TheImportFaceIsAnsweredByTheHistoryManager) {
  ComPtr<history::YzIHistoryImport> face;
  // The query starts from the interface under which the plug-in is known, because that is the
  // pointer an importer holds. The reference it returns is owned by face and released with it.
  ASSERT_EQ(static_cast<YzIHistoryManager*>(manager.Get())->QueryInterface(__uuidof(history::YzIHistoryImport),
                                                                          reinterpret_cast<void**>(face.Put())),
            S_OK);
  EXPECT_TRUE(face);
}
