/*
 * Exercises the client object directly, from interface identity and lookups by id to settings,
 * paths, queued pairs, timers and popup menus. Tests write settings and folders into the fakes of
 * the base fixture, then read them back through the client's old-style calls. Timers depend on two
 * things the test controls: a virtual clock that is moved forward and a message pump that is run
 * after it. The menu tests add an EventService with a listener that plays the popup, so a choice
 * travels back to the client as an event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventService.h"
#include "LegacyTestSupport.h"
#include "client/LegacyClient.h"
#include "core_library/CallableAdapters.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using legacy_testing::LegacyServicesTest;
using legacy_testing::TakeText;

class LegacyClientTest : public LegacyServicesTest {
 protected:
  ~LegacyClientTest() override {
    if (client_) client_->Release();
  }
  // Detach leaves the test with one raw reference, which the destructor releases; references
  // gained through QueryInterface have to be given back separately.
  LegacyClient* client_ = LegacyClient::Make(nullptr).Detach();
};

TEST_F(LegacyClientTest, IUnknownIsTheSecondInterfaceFromEveryCompanion) {
  YIClient2* second = nullptr;
  ASSERT_EQ(S_OK, client_->QueryInterface(__uuidof(YIClient2), reinterpret_cast<void**>(&second)));
  const std::vector<IID> companions = {__uuidof(YIClient3), __uuidof(YIClient6), __uuidof(YIClient10),
                                       __uuidof(YIClient11)};
  for (const IID& iid : companions) {
    IUnknown* companion = nullptr;
    ASSERT_EQ(S_OK, client_->QueryInterface(iid, reinterpret_cast<void**>(&companion)));
    IUnknown* identity = nullptr;
    ASSERT_EQ(S_OK, companion->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    // COM identity rule: asking for IUnknown through whichever interface of an object must give
    // the same pointer, since callers compare those pointers to tell objects apart.
    EXPECT_EQ(static_cast<IUnknown*>(second), identity);
    identity->Release();
    companion->Release();
  }
  void* client = nullptr;
  ASSERT_EQ(S_OK, second->QueryInterface(__uuidof(YIClient), &client));
  // YIClient sits at a different address from YIClient2, so the pointers are compared as plain
  // addresses, without a conversion between interfaces.
  EXPECT_EQ(static_cast<void*>(client_->AsClient()), client);
  EXPECT_NE(client, static_cast<void*>(second));
  // A non-null start value shows that the failing call itself writes null.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, second->QueryInterface(__uuidof(YIPlugin), &other));
  EXPECT_EQ(nullptr, other);
  client_->Release();  // the client reference QueryInterface added
  second->Release();
}

TEST_F(LegacyClientTest, ModuleLookupAnswersEveryIdOfItsTable) {
  // An id can be answered without an object: the call returns true and the pointer comes back
  // null, as in the first two rows.
  struct {
    IID iid;
    bool answered;
    bool object;
  } const rows[] = {
      {tw::GuidFromText("4482CBAE-7DF8-4F6D-9115-C6951B3D767A"), true, false},  // the client's, with no interface
      {tw::GuidFromText("FB460820-B5CB-4F5F-8967-EEE17ED6F4D1"), true, false},  // a module file that is not there
      {tw::GuidFromText("AD5E09D5-75EF-4DF2-AD57-0FCA58B8E3CF"), true, true},   // the main-thread executor
      {tw::GuidFromText("8B786C60-FF9F-4BE6-B7F3-88B6FDC7D4D0"), false, false},  // YIMemory: asked of YyxGetMemory
      {tw::GuidFromText("504E78E5-2A4D-4CCC-963F-DD94F31570FF"), false, false},  // YIClient: asked of YyxGetClient
  };
  for (const auto& row : rows) {
    // The pointer starts as 1, so the check below also proves that the call writes null when it
    // has no object. If it left the 1 there, the Release would run on an invalid address.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(row.answered, client_->GetModuleInterface(row.iid, reinterpret_cast<void**>(&object)));
    EXPECT_EQ(row.object, object != nullptr);
    if (object) object->Release();
  }
}

TEST_F(LegacyClientTest, SettingsAreReadAsTheOldInterfaceReadsThem) {
  // The comparison is case-sensitive: "True" counts as off and only "true" switches the setting
  // on.
  properties_.values[u"client.ClientSetting-EnableScript"] = u"True";
  EXPECT_FALSE(client_->IsScriptEnabled());
  properties_.values[u"client.ClientSetting-EnableScript"] = u"true";
  EXPECT_TRUE(client_->IsScriptEnabled());
  // Leading digits are enough, so "12abc" reads as 12. Empty text gives 0, and so does
  // 99999999999, which is above the int limit of 2147483647 and is not clamped to it.
  struct {
    const char16_t* text;
    int length;
  } const lengths[] = {{u"12abc", 12}, {u"", 0}, {u"99999999999", 0}};
  for (const auto& row : lengths) {
    properties_.values[u"client.ClientSetting-MaxMenuLength"] = row.text;
    EXPECT_EQ(row.length, client_->GetMaxMenuLength()) << tw::Utf16ToUtf8(row.text);
  }
  // Despite its name this setting is read as a flag: "30" gives 0 and "true" gives 1.
  properties_.values[u"client.ClientSetting-MaxMenuItems"] = u"30";
  EXPECT_EQ(0, client_->GetMaxMenuItems());
  properties_.values[u"client.ClientSetting-MaxMenuItems"] = u"true";
  EXPECT_EQ(1, client_->GetMaxMenuItems());
  WCHAR* home = nullptr;
  client_->GetHomePage(&home);
  EXPECT_EQ(u"", TakeText(home));
  EXPECT_EQ(S_OK, client_->SetHomePage(u"about:blank"));
  client_->GetHomePage(&home);
  EXPECT_EQ(u"about:blank", TakeText(home));
}

TEST_F(LegacyClientTest, SpecialPathsByIdNeverCutAPath) {
  directories_.paths[u"rc.skins.default"] = u"/skins/default/";
  directories_.paths[u"rc.langs"] = u"/langs/";
  // At 602 characters this is longer than MAX_PATH (260), so a copy through a buffer of that size
  // would cut it.
  const std::u16string longFolder = u"/" + std::u16string(600, u'a') + u"/";
  directories_.paths[u"client.profile"] = longFolder;
  WCHAR* path = nullptr;
  ASSERT_TRUE(client_->GetSpecialPath(3, &path));
  EXPECT_EQ(u"/skins/default/", TakeText(path));
  // Reading id 3 also has a side effect: the current skin folder, which was not set, now holds the
  // default one.
  EXPECT_EQ(u"/skins/default/", directories_.paths[u"rc.skins.current"]);
  ASSERT_TRUE(client_->GetSpecialPath(8, &path));
  // The backslash is appended as it is, even though the folder uses forward slashes.
  EXPECT_EQ(u"/skins/default/widget\\", TakeText(path));
  ASSERT_TRUE(client_->GetSpecialPath(9, &path));
  EXPECT_EQ(u"/langs/", TakeText(path));
  ASSERT_TRUE(client_->GetSpecialPath(5, &path));
  EXPECT_EQ(longFolder, TakeText(path));
  ASSERT_TRUE(client_->GetSpecialPath(7, &path));  // a known id without a folder is empty
  EXPECT_EQ(u"", TakeText(path));
  // A local variable's address marks the pointer, so a write by the call would show. Id 34
  // succeeds and id 10 fails, yet neither touches it.
  WCHAR untouched = 0;
  path = &untouched;
  EXPECT_TRUE(client_->GetSpecialPath(34, &path));
  EXPECT_EQ(&untouched, path);
  EXPECT_FALSE(client_->GetSpecialPath(10, &path));
  EXPECT_EQ(&untouched, path);
}

TEST_F(LegacyClientTest, PairQueueGivesTheOldestFirstAndZerosWhenEmpty) {
  client_->PushPair(1, 2);
  client_->PushPair(3, 4);
  client_->PushPair(1, 2);
  // Only the oldest match goes: (1,2) (3,4) (1,2) becomes (3,4) (1,2), so the pops below give 3
  // and then 1. Removing both copies would make the second pop give zeros.
  client_->RemovePair(1, 2);
  int first = -1, second = -1;
  client_->PopPair(&first, &second);
  EXPECT_EQ(3, first);
  client_->PopPair(&first, &second);
  EXPECT_EQ(1, first);
  EXPECT_EQ(2, second);
  client_->PopPair(&first, &second);
  // The variables still held 1 and 2, so the zeros were written by the pop from the empty queue.
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, second);
  EXPECT_EQ(14, client_->GetMessageIdCount());
  EXPECT_EQ(UINT(WM_TIMER), client_->GetMessageIdAt(0));
  EXPECT_EQ(UINT(WM_MOVING), client_->GetMessageIdAt(13));
}

// The timer callback is a plain function pointer and can capture nothing, so its records go to a
// global that is cleared for each row.
std::vector<int> g_fired;
void RecordTimer(void* argument) { g_fired.push_back(int(reinterpret_cast<intptr_t>(argument))); }

// Returns as soon as the queue is empty instead of waiting, so the test decides when ticks are
// handled.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Timers run from a 10 ms tick; a due time past the tick count's wrap is not taken as passed.
TEST_F(LegacyClientTest, TimersFireOnceAfterTheirDelayAcrossTheTickWrap) {
  struct {
    // The second start is 15 ms before a 32-bit tick count wraps. From 0xFFFFFFF1, a 30 ms delay
    // is due at 15 after the wrap; a plain "now >= due" would already be true and fire the timer
    // at the first tick.
    std::uint64_t start;
  } const rows[] = {{1000000}, {0x100000000ull - 15}};
  for (const auto& row : rows) {
    tw::testing::VirtualClock clock(row.start);
    g_fired.clear();
    EXPECT_TRUE(client_->SetTimer(&RecordTimer, reinterpret_cast<void*>(1), 0));
    EXPECT_TRUE(client_->SetTimer(&RecordTimer, reinterpret_cast<void*>(2), 30));
    EXPECT_TRUE(client_->SetTimer(&RecordTimer, reinterpret_cast<void*>(3), 30));
    PumpMessages();
    EXPECT_TRUE(g_fired.empty());  // delay 0 waits for the next tick
    clock.Advance(10);
    PumpMessages();
    EXPECT_EQ(std::vector<int>{1}, g_fired);
    clock.Advance(10);
    PumpMessages();
    EXPECT_EQ(std::vector<int>{1}, g_fired);
    // 50 ms have now passed, so both 30 ms timers are due, and they fire in the order they were
    // set.
    clock.Advance(30);
    PumpMessages();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), g_fired);
    // Another 50 ms adds no call, which shows that a timer does not repeat.
    clock.Advance(50);
    PumpMessages();
    EXPECT_EQ(3u, g_fired.size());
  }
}

class LegacyClientMenuTest : public LegacyClientTest {
 protected:
  LegacyClientMenuTest() {
    auto events = EventService::Create();
    // A borrowed pointer: the reference itself is passed on by Detach on the next line.
    events_ = events.Get();
    core_.Add("EventService", events.Detach()->AsService());
    // The popup as it answers a modal open: its ShowMenu "after" event carries the choice.
    opener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) {
      // The answer is fired from inside the MenuOpen handler, so the choice arrives while the menu
      // is being opened. The members are read at that moment, which lets a test change the answer
      // between calls.
      auto parameters = YziStringDictionary::Create();
      parameters->SetValue(u"id", answerId_.c_str());
      parameters->SetValue(u"timing", u"after");
      parameters->SetValue(u"event-selected", selected_.c_str());
      events_->FireEventNow(u"XmlWidgetPopup.ShowMenu", parameters.Get(), nullptr);
      return S_OK;
    }));
    events_->AddEventListener(u"XmlWidget.MenuOpen", opener_.Get(), false);
  }
  // The listener captures this, so it must be unsubscribed before the fixture's members go.
  ~LegacyClientMenuTest() override { events_->RemoveEventListener(u"XmlWidget.MenuOpen", opener_.Get()); }

  EventService* events_ = nullptr;
  ComPtr<YzIEventListener> opener_;
  std::u16string answerId_ = u"tab.xml";
  std::u16string selected_;
};

TEST_F(LegacyClientMenuTest, ChosenItemComesFromTheShowMenuEventCut) {
  // The client cuts 20 characters from the front and 3 from the end: 20 times "h", "Close tab" and
  // "end" leave "Close tab". An answer for another menu's id is not accepted, so that call returns
  // false.
  const std::u16string head(20, u'h');
  struct {
    const char16_t* answerId;
    std::u16string selected;
    bool result;
    const char16_t* chosen;
  } const rows[] = {
      {u"tab.xml", head + u"Close tab" + u"end", true, u"Close tab"},
      {u"tab.xml", head + u"end", true, u"<null>"},  // nothing left after the cut
      {u"other.xml", head + u"Close tab" + u"end", false, u"<null>"},
  };
  for (const auto& row : rows) {
    answerId_ = row.answerId;
    selected_ = row.selected;
    WCHAR* chosen = nullptr;
    EXPECT_EQ(row.result, client_->ShowPopupMenu(u"tab.xml", 10, 20, &chosen, true, true));
    EXPECT_EQ(row.chosen, TakeText(chosen));
  }
  WCHAR* chosen = nullptr;
  selected_ = head + u"Close tab" + u"end";
  answerId_ = u"tab.xml";
  // This differs from the first row in the last argument alone; with false there, the available
  // choice is not reported.
  EXPECT_FALSE(client_->ShowPopupMenu(u"tab.xml", 10, 20, &chosen, true, false));
  EXPECT_EQ(nullptr, chosen);
}

}  // namespace
