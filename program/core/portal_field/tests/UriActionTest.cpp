/*
 * Checks the rules that tie a site to a browser engine: how they are recorded, when they are saved
 * to uri-action.json, and how they pass through the option dialog's settings values. The fixture
 * keeps the file in a temporary folder and runs on a virtual clock, so Run decides when a timed
 * save comes due and counts the files put in place. Make keeps one subscribed UriAction at a time,
 * since events fired by a test reach the listeners still registered. Stored loads a second
 * instance to show what is really on disk.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PortalFieldTestSupport.h"
#include "UriAction.h"
#include "core_library/TextFiles.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using portal_field::kChromiumGuid;
using portal_field::kTridentGuid;
using portal_field::UriAction;

class UriActionTest : public ::testing::Test {
 protected:
  UriActionTest() {
    fields.model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(temp.path());
    // With Chromium as the default engine, a rule for Trident is a real rule and a rule for
    // Chromium amounts to none.
    fields.model.properties.values[u"client.ClientSetting-DefaultBrowserGuid"] = kChromiumGuid;
    // Each write of the rules puts a new file in place under the name: the folder's watch counts
    // those, where the file's time, kept only to the kernel's tick, could not tell two apart.
    if (watch_ >= 0) inotify_add_watch(watch_, temp.path().c_str(), IN_MOVED_TO);
  }
  // The instance leaves the event service while the model still stands; only then is the watch
  // closed.
  ~UriActionTest() override {
    Retire();
    if (watch_ >= 0) close(watch_);
  }
  ComPtr<UriAction> Make() {
    Retire();
    made_ = UriAction::Make();
    return made_;
  }
  // Takes the instance off the three events by name before dropping it, because an instance left
  // registered would still answer what a later test step fires. Without an instance it does
  // nothing.
  void Retire() {
    if (!made_) return;
    for (LPCWSTR name : {u"Client.Finalize", u"Option.Open", u"Option.Closed"})
      fields.model.events->RemoveEventListener(name, static_cast<YzIEventListener*>(made_.Get()));
    made_.Reset();
  }
  fs::path File() const { return fs::path(temp.path()) / "uri-action.json"; }
  int Writes() const { return writes_; }
  // Lets the clock run in steps of 100 ms, counting the writes of the rule file.
  void Run(int millis) {
    ASSERT_GE(watch_, 0);
    // Small steps give the timers and their messages a turn in between. Run(1000) makes ten steps;
    // a remainder below 100 ms is dropped.
    for (int i = 0; i < millis / 100; ++i) {
      clock.Advance(100);
      tw::testing::PumpMessages();
      CountWrites();
    }
  }
  // The writes are done on this thread: their events are queued by the time the pump returns.
  void CountWrites() {
    // The buffer is read as inotify_event records and needs their alignment. The descriptor does
    // not block, so read returns -1 once the queue is empty and ends the loop.
    alignas(inotify_event) char buffer[16 * 1024];
    for (ssize_t n; (n = read(watch_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // Other files moved into the folder are not counted. The name is padded with zero bytes,
        // and the std::string stops at the first of them.
        if (event->len && std::string(event->name) == File().filename().string()) ++writes_;
        // Records vary in length: a fixed header followed by `len` bytes of name, so both are
        // needed to reach the next one.
        at += sizeof(inotify_event) + event->len;
      }
  }
  void Fire(LPCWSTR name) { tab::FireNow(name, tab::MakeParameters({}).Get()); }
  // Reads the file through a fresh instance and takes it off the events at once, so that it does
  // not answer later ones beside the instance under test.
  std::map<std::u16string, std::u16string> Stored() {
    auto again = UriAction::Make();
    auto rules = again->Rules();
    for (LPCWSTR name : {u"Client.Finalize", u"Option.Open", u"Option.Closed"})
      fields.model.events->RemoveEventListener(name, static_cast<YzIEventListener*>(again.Get()));
    return rules;
  }

  // Declared first, so the virtual clock is in place before the model and the rules are made and
  // goes after them.
  tw::testing::VirtualClock clock;
  tw::testing::ScopedTempDir temp;
  portal_field_testing::FieldModel fields;
  ComPtr<UriAction> made_;
  // Opened before the constructor's body adds the folder to it. It is negative if inotify is not
  // available, which Run asserts against.
  int watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int writes_ = 0;
};

TEST_F(UriActionTest, RecordingKeysTheRuleBySiteAndTheDefaultEngineRemovesIt) {
  auto rules = Make();
  EXPECT_EQ(rules->RecordRule(u"https://www.example.co.jp/a", kTridentGuid), S_OK);
  EXPECT_EQ(rules->RecordRule(u"https://news.example.co.jp/b", kTridentGuid), S_OK);
  // Both hosts reduce to example.co.jp, since co.jp counts as a suffix and not as the site, so the
  // second record falls on the same key.
  EXPECT_EQ(rules->Rules(), (std::map<std::u16string, std::u16string>{{u"example.co.jp", kTridentGuid}}));
  for (LPCWSTR skipped : {u"about:blank", u"http://", u"file:///tmp/x.html"})
    EXPECT_EQ(rules->RecordRule(skipped, kTridentGuid), S_FALSE) << tw::Utf16ToUtf8(skipped);
  EXPECT_EQ(rules->RecordRule(u"https://example.co.jp/", kChromiumGuid), S_OK);
  EXPECT_TRUE(rules->Rules().empty());
  ComPtr<YzIStringDictionary> rule;
  EXPECT_EQ(rules->GetRuleForUri(u"https://example.co.jp/", rule.Put()), S_FALSE);
  EXPECT_FALSE(rule);
  EXPECT_EQ(rules->GetRuleForUri(u"https://example.co.jp/", nullptr), E_POINTER);
  // With recording switched off even an address that could be recorded is refused, with E_ABORT
  // instead of the S_FALSE for skipped ones.
  fields.model.properties.values[u"client.UriAction-AutoRecord"] = u"false";
  EXPECT_EQ(rules->RecordRule(u"https://other.test/", kTridentGuid), E_ABORT);
}

TEST_F(UriActionTest, ChangesAreSavedASecondLaterAndTimedSavesComeFiveSecondsApart) {
  auto rules = Make();
  rules->RecordRule(u"https://a.test/", kTridentGuid);
  // The first save comes at 1 s. The second change is made at 1 s and the third at 2 s; at 5 s
  // only four seconds have passed since the save, so nothing is written. The run to 7.5 s crosses
  // the limit at 6 s.
  Run(1000);
  EXPECT_EQ(Writes(), 1);
  EXPECT_EQ(Stored().size(), 1u);
  rules->RecordRule(u"https://b.test/", kTridentGuid);
  Run(1000);
  rules->RecordRule(u"https://c.test/", kTridentGuid);
  Run(3000);
  EXPECT_EQ(Writes(), 1) << "within five seconds of the last timed save";
  Run(2500);
  EXPECT_EQ(Writes(), 2) << "both changes in one write, at the first tick more than five seconds later";
  EXPECT_EQ(Stored().size(), 3u);
}

TEST_F(UriActionTest, FinalizeWritesAPendingChangeAtOnce) {
  auto rules = Make();
  rules->RecordRule(u"https://a.test/", kTridentGuid);
  // This timed save starts the five-second wait, so the next change would stay pending for a
  // while. Finalize does not wait for it.
  Run(1000);
  rules->RecordRule(u"https://b.test/", kTridentGuid);
  EXPECT_TRUE(rules->SavePending());
  Fire(u"Client.Finalize");
  EXPECT_FALSE(rules->SavePending());
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(UriActionTest, TheOptionDialogsRowsComeBackAsRulesAndTheCompatibilityList) {
  std::vector<std::map<std::u16string, std::u16string>> set;
  // Record also supplies an answer here: the compatibility list has one address, which together
  // with the two recorded rules makes the three rows below.
  fields.model.Record(u"YTridentDatabase.GetCompatUri", nullptr, u"{\"Count\": \"1\", \"Item0\": \"compat.test\"}");
  fields.model.Record(u"YTridentDatabase.SetCompatUri", &set);
  auto rules = Make();
  rules->RecordRule(u"https://blink.test/", kTridentGuid);
  rules->RecordRule(u"https://site.test/", kTridentGuid);
  Fire(u"Option.Open");
  auto& values = fields.model.properties.values;
  EXPECT_EQ(values[u"client.UriAction-Count"], u"3");
  EXPECT_NE(values[u"client.UriAction-Item1"].find(u"\"browser-mode\": \"101\""), std::u16string::npos)
      << tw::Utf16ToUtf8(values[u"client.UriAction-Item1"]);
  // The dialog turns the first row into Blink and closes.
  values[u"client.UriAction-Item0"] =
      u"{\"order\": \"1\", \"uri\": \"blink.test\", \"browser-guid\": \"\", \"browser-name\": \"Blink\", "
      u"\"browser-mode\": \"104\"}";
  Fire(u"Option.Closed");
  EXPECT_EQ(rules->Rules(), (std::map<std::u16string, std::u16string>{
                                {u"blink.test", kChromiumGuid}, {u"compat.test", kTridentGuid}, {u"site.test", kTridentGuid}}));
  // Looked up with count, because operator[] would create the missing key. The listing is removed
  // once the dialog's rows have been read.
  EXPECT_EQ(values.count(u"client.UriAction-Count"), 0u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].at(u"Count"), u"1");
  EXPECT_EQ(set[0].at(u"Item0"), u"compat.test");
  Fire(u"Client.Finalize");
  // A stored rule for the default engine is no rule: the next start drops it.
  EXPECT_EQ(Stored(), (std::map<std::u16string, std::u16string>{{u"compat.test", kTridentGuid}, {u"site.test", kTridentGuid}}));
}

TEST_F(UriActionTest, AClosedDialogWithoutAListingKeepsTheRules) {
  auto rules = Make();
  rules->RecordRule(u"https://kept.test/", kTridentGuid);
  Fire(u"Client.Finalize");
  // No Option.Open came before, so there is no listing in the settings. That must not be read as a
  // list of zero rows, which would wipe the rules.
  Fire(u"Option.Closed");
  EXPECT_EQ(rules->Rules().size(), 1u);
  Fire(u"Client.Finalize");
  EXPECT_EQ(Stored().size(), 1u);
}

}  // namespace
