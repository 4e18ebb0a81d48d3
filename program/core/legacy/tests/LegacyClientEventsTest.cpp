// The client's events and actions for old-interface code: old listeners behind one core
// listener per name, old action handlers as core actions, JSON parameters both ways.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LegacyBrowserTestSupport.h"
#include "core_library/ValueConversions.h"
#include "core_library/YzIActionManager.h"
#include "core_library/testing/FakeServices.h"

namespace legacy_testing {
namespace {

// The count deletes nothing, so a test keeps listeners as local variables and reads from refs how
// many references the client holds on them.
class RecordingListener final : public YIClientEventListener {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE OnEvent(const WCHAR* name, const WCHAR* parameters) override {
    // Both strings are built from the raw pointers, and a null pointer would be undefined
    // behaviour here, so an event without parameters has to arrive as empty text.
    heard.push_back({name, parameters});
    return S_OK;
  }

  // Starts at 0 rather than the usual 1 because the test's own variable is not counted: 1 means
  // the client holds one reference, 0 that it gave everything back.
  ULONG refs = 0;
  std::vector<std::pair<std::u16string, std::u16string>> heard;
};

// Its reference counts are constants, so a test learns nothing from them about who holds the
// handler; it must outlive its use by the client.
class RecordingHandler final : public YIClientAction {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Execute(const WCHAR* name, const WCHAR* parameters) override {
    ran.push_back({name, parameters});
    return S_OK;
  }

  std::vector<std::pair<std::u16string, std::u16string>> ran;
};

// ActionManager keeping the registered actions by name; running one hands it the dictionary
// the core gives an action: its name and parameters.
class FakeActionManager final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT kind, LPCWSTR name, YzIAction* action, IUnknown*) override {
    // The kind stays here after UnregisterAction, which erases the action alone.
    kinds[name] = kind;
    actions[name] = ComPtr<YzIAction>(action);
    return S_OK;
  }
  STDMETHODIMP UnregisterAction(LPCWSTR name) override { return actions.erase(name) ? S_OK : S_FALSE; }
  // Records the call without running a registered action; Run does that.
  STDMETHODIMP ExecuteAction(LPCWSTR name, YzIStringDictionary* parameters) override {
    executed.push_back({name, TextsOf(parameters)});
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  // An unregistered name makes at() throw, so a test cannot pass by running nothing.
  void Run(const std::u16string& name, const Texts& argument) {
    actions.at(name)->Execute(Dictionary(argument).Get());
  }

  std::map<std::u16string, ComPtr<YzIAction>> actions;
  std::map<std::u16string, INT> kinds;
  std::vector<std::pair<std::u16string, Texts>> executed;
};

class LegacyClientEventsTest : public LegacyServicesTest {
 protected:
  LegacyClientEventsTest() {
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.Add("ActionManager", static_cast<YzIActionManager*>(&actions_));
  }
  ~LegacyClientEventsTest() override {
    // The client goes first, while the services can still be looked up, because its last release
    // removes its listeners and actions through them. A test that releases it earlier sets client_
    // to null, which prevents a second release here.
    if (client_) client_->Release();
    plugins_.plugins.clear();
    for (const char* name : {"EventService", "PluginService"}) core_.Remove(name);
  }
  YIClient11* Client() { return client_; }

  FakeEventService events_;
  core_library::testing::FakePluginService plugins_;
  FakeActionManager actions_;
  // Members are initialised before the constructor body runs, so the client is made before
  // EventService and PluginService are added and has to find them when it needs them.
  LegacyClient* client_ = LegacyClient::Make(nullptr).Detach();
};

TEST_F(LegacyClientEventsTest, OldListenersOfANameShareOneSubscriptionAndHearItsParametersAsJson) {
  RecordingListener first, second, stranger;
  ASSERT_EQ(S_OK, Client()->AddEventListener(u"Tab.Changed", &first));
  // Adding the same listener again under a name succeeds but changes nothing: its count stays at 1
  // and it hears the event once.
  ASSERT_EQ(S_OK, Client()->AddEventListener(u"Tab.Changed", &first));
  ASSERT_EQ(S_OK, Client()->AddEventListener(u"Tab.Changed", &second));
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(events_.listeners[u"Tab.Changed"].size(), 1u);

  // The quote inside the value has to be escaped in the JSON text, otherwise it would not parse
  // back to the same dictionary.
  events_.Fire(u"Tab.Changed", {{u"tab-id", u"t\"1"}});
  ASSERT_EQ(first.heard.size(), 1u);
  ASSERT_EQ(second.heard.size(), 1u);
  EXPECT_EQ(first.heard[0].first, u"Tab.Changed");
  // The text reads back as the dictionary it was made from.
  auto parsed = ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(first.heard[0].second));
  EXPECT_EQ(TextsOf(parsed.Get()), (Texts{{u"tab-id", u"t\"1"}}));

  // A listener that was never added still gives S_OK when the name has others; S_FALSE is for a
  // name without listeners.
  EXPECT_EQ(S_OK, Client()->RemoveEventListener(u"Tab.Changed", &stranger));
  EXPECT_EQ(S_FALSE, Client()->RemoveEventListener(u"Other", &first));
  EXPECT_EQ(S_OK, Client()->RemoveEventListener(u"Tab.Changed", &first));
  EXPECT_EQ(first.refs, 0u);
  // The second listener still needs the shared subscription, which ends with the last removal.
  EXPECT_EQ(events_.listeners[u"Tab.Changed"].size(), 1u);
  EXPECT_EQ(S_OK, Client()->RemoveEventListener(u"Tab.Changed", &second));
  EXPECT_TRUE(events_.listeners[u"Tab.Changed"].empty());
  EXPECT_EQ(E_INVALIDARG, Client()->AddEventListener(nullptr, &first));

  // An event fired without parameters reaches its listeners with an empty text.
  ASSERT_EQ(S_OK, Client()->AddEventListener(u"Client.Ping", &second));
  ASSERT_EQ(S_OK, Client()->FireEvent(u"Client.Ping", nullptr, false));
  // The earlier Tab.Changed event is at index 0, so the ping is at index 1.
  ASSERT_EQ(second.heard.size(), 2u);
  EXPECT_EQ(second.heard[1].second, u"");

  // The client goes with every listener given back and every name unsubscribed.
  ASSERT_EQ(S_OK, Client()->AddEventListener(u"Tab.Changed", &first));
  // At this point first is listed under Tab.Changed and second under Client.Ping, so the release
  // has two names to clean up.
  client_->Release();
  client_ = nullptr;
  EXPECT_EQ(first.refs, 0u);
  EXPECT_EQ(second.refs, 0u);
  EXPECT_EQ(events_.ListenerCount(), 0u);
}

TEST_F(LegacyClientEventsTest, EventsAndActionsCarryTheirJsonParameters) {
  struct Case {
    const char16_t* json;
    Texts parameters;
  };
  // Malformed text and a null pointer are no errors: the calls still succeed and carry an empty
  // dictionary.
  for (const Case& c : {Case{u"{\"mode\":\"1\",\"uri\":\"http://a.test/\"}", {{u"mode", u"1"}, {u"uri", u"http://a.test/"}}},
                        Case{u"{not json", {}}, Case{nullptr, {}}}) {
    events_.fired.clear();
    actions_.executed.clear();
    // Both values of the last argument must deliver the event with the same parameters.
    ASSERT_EQ(S_OK, Client()->FireEvent(u"Plugin.Notify", c.json, false));
    ASSERT_EQ(S_OK, Client()->FireEvent(u"Plugin.Notify", c.json, true));
    ASSERT_EQ(events_.fired.size(), 2u);
    EXPECT_EQ(events_.fired[0].parameters, c.parameters);
    EXPECT_EQ(events_.fired[1].parameters, c.parameters);
    ASSERT_EQ(S_OK, Client()->ExecuteAction(u"OpenUrl", c.json));
    ASSERT_EQ(actions_.executed.size(), 1u);
    EXPECT_EQ(actions_.executed[0].second, c.parameters);
  }
  // Registering null makes the lookup find no manager, which the client reports as E_FAIL.
  plugins_.Add("ActionManager", nullptr);
  EXPECT_EQ(E_FAIL, Client()->ExecuteAction(u"OpenUrl", nullptr));
}

TEST_F(LegacyClientEventsTest, AnOldActionRunsItsHandlerUntilItIsUnregistered) {
  RecordingHandler handler, other;
  ASSERT_EQ(S_OK, Client()->RegisterAction(u"LegacyAction", &handler));
  // The name is taken, so the second handler is refused and the first stays in place; the run
  // below reaches the first alone.
  EXPECT_EQ(E_INVALIDARG, Client()->RegisterAction(u"LegacyAction", &other));
  EXPECT_EQ(actions_.kinds[u"LegacyAction"], 1);
  // The "action" and "params" entries of the dictionary become the two texts the old handler
  // receives.
  actions_.Run(u"LegacyAction", {{u"action", u"LegacyAction"}, {u"params", u"x=1"}});
  EXPECT_EQ(handler.ran, (std::vector<std::pair<std::u16string, std::u16string>>{{u"LegacyAction", u"x=1"}}));
  EXPECT_TRUE(other.ran.empty());

  // This reference keeps the action object alive after the manager drops its own, so it can be run
  // once more after its name is unregistered.
  ComPtr<YzIAction> kept = actions_.actions.at(u"LegacyAction");
  ASSERT_EQ(S_OK, Client()->UnregisterAction(u"LegacyAction"));
  EXPECT_EQ(S_FALSE, Client()->UnregisterAction(u"LegacyAction"));
  EXPECT_FALSE(actions_.actions.count(u"LegacyAction"));
  // An action object someone still holds runs nothing once its name is gone.
  kept->Execute(Dictionary({{u"action", u"LegacyAction"}}).Get());
  EXPECT_EQ(handler.ran.size(), 1u);

  // Without ActionManager nothing is recorded; the client unregisters the rest as it goes.
  ASSERT_EQ(S_OK, Client()->RegisterAction(u"Kept", &handler));
  plugins_.Add("ActionManager", nullptr);
  EXPECT_EQ(E_FAIL, Client()->RegisterAction(u"Lost", &handler));
  plugins_.Add("ActionManager", static_cast<YzIActionManager*>(&actions_));
  // The manager is back, so S_FALSE shows that the failed registration left no entry for "Lost" in
  // the client.
  EXPECT_EQ(S_FALSE, Client()->UnregisterAction(u"Lost"));
  client_->Release();
  client_ = nullptr;
  EXPECT_TRUE(actions_.actions.empty());
  kept->Execute(Dictionary({{u"action", u"Kept"}}).Get());  // the client is gone: nothing runs
  EXPECT_EQ(handler.ran.size(), 1u);
}

}  // namespace
}  // namespace legacy_testing
