/*
 * Checks the event service from registration to delivery. FireEventNow calls the listeners on the
 * spot and hands back their answers. FireEvent takes, after the parameters, a synchronous and a
 * background flag, and reports the answers to an optional completion listener; its queued and
 * background forms go through the task service, which is why the fixture puts both services behind
 * one test core. Recorder listeners note names, threads, parameters and arguments. Where a fire
 * does not wait, the tests pump the UI thread until the completion has been heard, and read the
 * records after that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Event.h"
#include "EventService.h"
#include "ServiceTestSupport.h"
#include "TaskService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "platform/com/object.h"
#include "platform/kernel/thread.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

std::u16string Text(YzIString* string) { return GetStdStringFromInterface(string, u"<none>"); }

std::u16string ValueOf(YzIStringDictionary* dictionary, const char16_t* key) {
  StringPtr value;
  if (FAILED(dictionary->GetValue(key, value.Put()))) return u"<missing>";
  return Text(value.Get());
}

std::vector<std::u16string> Texts(YzIStringArray* array) {
  std::vector<std::u16string> out;
  if (!array) return out;
  VisitStringArray(array, [&](const CStringW& text) { out.emplace_back(text.GetString()); });
  return out;
}

ComPtr<YzIStringDictionary> Dictionary(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
  ComPtr<YzIStringDictionary> dictionary = YziStringDictionary::Create();
  for (const auto& [key, value] : entries) dictionary->SetValue(key, value);
  return dictionary;
}

// A listener that records what it heard and answers with a fixed text.
struct Recorder {
  // The listener captures this. The mutex member makes the type neither copyable nor movable, so
  // the address holds for as long as the Recorder lives; the service may keep the listener longer,
  // and nothing may be fired to it after that.
  explicit Recorder(std::u16string answerText = {}) : answer(std::move(answerText)) {
    listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) {
      // Held through the whole call, including then. The mutex is not recursive, so then must not
      // call calls() on its own Recorder or fire an event that this Recorder hears.
      std::lock_guard<std::mutex> guard(lock);
      names.emplace_back(id);
      threads.push_back(GetCurrentThreadId());
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      // Keeps the event's own dictionary and no copy. Tests compare these pointers, and a later
      // change by another listener shows up here.
      last = parameters;
      ComPtr<YzIStringArray> arguments;
      event->GetArguments(arguments.Put());
      lastArguments = Texts(arguments.Get());
      if (!answer.empty()) event->AddResult(answer.c_str());
      if (then) then(event);
      return S_OK;
    }));
  }
  // Takes the lock because listeners may run on a worker or another caller's thread. The other
  // fields are read without it, so a test reads them after the delivery is known to have ended.
  int calls() {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(names.size());
  }
  YzIEventListener* get() { return listener.Get(); }

  std::u16string answer;
  std::function<void(YzIEvent*)> then;
  std::mutex lock;
  std::vector<std::u16string> names;
  std::vector<DWORD> threads;
  ComPtr<YzIStringDictionary> last;
  std::vector<std::u16string> lastArguments;
  ComPtr<YzIEventListener> listener;
};

class EventServiceTest : public ::testing::Test {
 protected:
  // Each service starts with the fixture's reference; the extra AddRef is the one handed to the
  // core, so removing a service from core_ leaves the fixture's pointer valid.
  EventServiceTest() {
    tasks_ = TaskService::Create();
    tasks_->AddRef();  // the service core's
    core_.Add("TaskService", tasks_->AsService());
    events_ = EventService::Create();
    events_->AddRef();
    core_.Add("EventService", events_->AsService());
  }

  TestServiceCore core_;
  ComPtr<TaskService> tasks_;
  ComPtr<EventService> events_;
};

TEST_F(EventServiceTest, FireEventNowCallsEachListenerOnceWithSharedEvent) {
  Recorder first(u"canceled"), second(u"canceled"), other;
  ASSERT_EQ(S_OK, events_->AddEventListener(u"Client.Closing", first.get(), false));
  ASSERT_EQ(S_OK, events_->AddEventListenerEx(u"Client.Closing", u"Owner", second.get(), true));
  ASSERT_EQ(S_OK, events_->AddEventListener(u"Client.Loaded", other.get(), false));
  auto parameters = Dictionary({{u"timing", u"before"}});
  // Each listener changes the shared parameters; the sender's dictionary stays as it was.
  first.then = second.then = [](YzIEvent* event) {
    ComPtr<YzIStringDictionary> p;
    event->GetParameters(p.Put());
    p->SetValue(u"seen", u"yes");
  };
  ComPtr<YzIStringArray> results;
  ASSERT_EQ(S_OK, events_->FireEventNow(u"Client.Closing", parameters.Get(), results.Put()));
  EXPECT_EQ(1, first.calls());
  EXPECT_EQ(1, second.calls());
  EXPECT_EQ(0, other.calls());
  EXPECT_EQ((std::vector<std::u16string>{u"canceled", u"canceled"}), Texts(results.Get()));
  EXPECT_EQ(u"before", ValueOf(first.last.Get(), u"timing"));
  // One event object serves the whole fire: both listeners see one dictionary, copied from the
  // sender's. What listeners write is shared among them and does not reach the sender.
  EXPECT_EQ(first.last.Get(), second.last.Get());
  EXPECT_EQ(u"<missing>", ValueOf(parameters.Get(), u"seen"));
  // A sender can look for a cancelling answer this way: S_OK means that it was given at least
  // once. The index is not used.
  UINT index = 0;
  EXPECT_EQ(S_OK, results->IndexOf(kEventAnswerCanceled, &index));
}

TEST_F(EventServiceTest, UnknownAndEmptiedNames) {
  auto parameters = Dictionary({});
  // A marker value that is never dereferenced. It shows that the S_FALSE path does not write the
  // out pointer, so a caller has to set it to null before the fire if it means to read it
  // afterwards.
  YzIStringArray* untouched = reinterpret_cast<YzIStringArray*>(0x1);
  EXPECT_EQ(S_FALSE, events_->FireEventNow(u"Never.Registered", parameters.Get(), &untouched));
  EXPECT_EQ(reinterpret_cast<YzIStringArray*>(0x1), untouched);
  Recorder listener;
  events_->AddEventListener(u"Once.There", listener.get(), false);
  EXPECT_EQ(S_OK, events_->RemoveEventListener(u"Once.There", listener.get()));
  ComPtr<YzIStringArray> results;
  // A name that once had a listener stays known: the fire gives S_OK and an empty list, in
  // contrast to S_FALSE for a name nobody registered.
  EXPECT_EQ(S_OK, events_->FireEventNow(u"Once.There", parameters.Get(), results.Put()));
  EXPECT_TRUE(Texts(results.Get()).empty());
  // FireEvent of a name nobody registered still reports to the completion listener.
  Recorder completion;
  EXPECT_EQ(S_OK, events_->FireEvent(u"Never.Registered", u"", parameters.Get(), true, false, completion.get()));
  EXPECT_EQ(1, completion.calls());
  EXPECT_TRUE(completion.lastArguments.empty());
}

TEST_F(EventServiceTest, ArgumentErrorsAndDuplicates) {
  Recorder listener;
  auto parameters = Dictionary({});
  EXPECT_EQ(E_INVALIDARG, events_->AddEventListener(nullptr, listener.get(), false));
  EXPECT_EQ(E_INVALIDARG, events_->AddEventListener(u"A.B", nullptr, false));
  EXPECT_EQ(E_INVALIDARG, events_->AddEventListenerEx(u"A.B", nullptr, listener.get(), false));
  EXPECT_EQ(E_INVALIDARG, events_->RemoveEventListener(u"Never.Registered", listener.get()));
  EXPECT_EQ(E_INVALIDARG, events_->RemoveEventListenersOf(nullptr));
  EXPECT_EQ(S_FALSE, events_->RemoveEventListenersOf(u""));
  EXPECT_EQ(E_INVALIDARG, events_->FireEventNow(nullptr, parameters.Get(), nullptr));
  // The parameters are required even when there are none to pass: senders give an empty
  // dictionary. In the same way FireEvent wants "" and not null for no excluded owner.
  EXPECT_EQ(E_INVALIDARG, events_->FireEventNow(u"A.B", nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, events_->FireEvent(u"A.B", nullptr, parameters.Get(), true, false, nullptr));
  EXPECT_EQ(S_OK, events_->AddEventListener(u"A.B", listener.get(), false));
  // The pair of name and listener is the key, whatever the owner. The refused second registration
  // leaves one record, which is why the fire below is heard once.
  EXPECT_EQ(E_FAIL, events_->AddEventListenerEx(u"A.B", u"Other", listener.get(), false));
  // Removing a listener that is not in the name's set changes nothing.
  Recorder stranger;
  EXPECT_EQ(S_OK, events_->RemoveEventListener(u"A.B", stranger.get()));
  events_->FireEvent(u"A.B", u"", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(1, listener.calls());
}

// FireEventNow takes a snapshot, so a listener can still be called after its removal and must be
// able to bear that. FireEvent looks again before each call: whichever listener runs first removes
// the other, which is then passed over. The totals are 2 after the first fire and 2 + 1 = 3 after
// the second.
TEST_F(EventServiceTest, RemovalDuringFireSnapshotVersusLiveCheck) {
  Recorder a, b;
  a.then = [&](YzIEvent*) { events_->RemoveEventListener(u"Mutual.Remove", b.get()); };
  b.then = [&](YzIEvent*) { events_->RemoveEventListener(u"Mutual.Remove", a.get()); };
  auto parameters = Dictionary({});
  events_->AddEventListener(u"Mutual.Remove", a.get(), false);
  events_->AddEventListener(u"Mutual.Remove", b.get(), false);
  events_->FireEventNow(u"Mutual.Remove", parameters.Get(), nullptr);
  EXPECT_EQ(1, a.calls());  // both run: the snapshot holds both
  EXPECT_EQ(1, b.calls());
  events_->AddEventListener(u"Mutual.Remove", a.get(), false);
  events_->AddEventListener(u"Mutual.Remove", b.get(), false);
  events_->FireEvent(u"Mutual.Remove", u"", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(3, a.calls() + b.calls());  // whichever ran first removed the other
}

TEST_F(EventServiceTest, OwnersAreSkippedOnlyByFireEventAndOnlyWhenExcluded) {
  Recorder owned, anonymous;
  events_->AddEventListenerEx(u"Tab.Changed", u"X", owned.get(), false);
  events_->AddEventListener(u"Tab.Changed", anonymous.get(), false);
  auto parameters = Dictionary({});
  struct Row {
    const char16_t* excluded;
    bool now;
    int ownedCalls;
  };
  // Owned calls add up to 0 + 1 + 1 + 1 = 3, the total checked after the owner has been removed.
  // An excluded owner affects neither other owners nor listeners registered without one.
  const Row rows[] = {{u"X", false, 0}, {u"Y", false, 1}, {u"", false, 1}, {u"X", true, 1}};
  for (const Row& row : rows) {
    const int ownedBefore = owned.calls(), anonymousBefore = anonymous.calls();
    if (row.now) {
      events_->FireEventNow(u"Tab.Changed", parameters.Get(), nullptr);
    } else {
      events_->FireEvent(u"Tab.Changed", row.excluded, parameters.Get(), true, false, nullptr);
    }
    EXPECT_EQ(row.ownedCalls, owned.calls() - ownedBefore) << tw::Utf16ToUtf8(row.excluded);
    EXPECT_EQ(1, anonymous.calls() - anonymousBefore);
  }
  EXPECT_EQ(S_OK, events_->RemoveEventListenersOf(u"X"));
  events_->FireEventNow(u"Tab.Changed", parameters.Get(), nullptr);
  EXPECT_EQ(3, owned.calls());  // no further call after the owner's removal
}

// Both subscriptions use one listener object with different owners. Were the owner stored per
// listener, X would have been replaced by Y: the fire on Name.A that excludes Y would be skipped
// and the one that excludes X heard, the reverse of what is checked.
TEST_F(EventServiceTest, EachSubscriptionKeepsItsOwnRecord) {
  Recorder listener;
  events_->AddEventListenerEx(u"Name.A", u"X", listener.get(), false);
  events_->AddEventListenerEx(u"Name.B", u"Y", listener.get(), false);
  auto parameters = Dictionary({});
  // The second subscription did not take over the first one's owner.
  events_->FireEvent(u"Name.A", u"Y", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(1, listener.calls());
  events_->FireEvent(u"Name.A", u"X", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(1, listener.calls());
  // Leaving one name does not stop delivery of the other.
  events_->RemoveEventListener(u"Name.A", listener.get());
  events_->FireEvent(u"Name.B", u"", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(2, listener.calls());
  events_->RemoveEventListenersOf(u"Y");
  events_->FireEvent(u"Name.B", u"", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(2, listener.calls());
}

// Entries of the JSON argument are laid over the given parameters: show changes from panel to
// dock, kept stays. Numbers, booleans and null arrive as their text, so 12 becomes "12", while a
// nested object arrives as an empty string.
TEST_F(EventServiceTest, JsonArgumentOfTheSpecBecomesParameters) {
  Recorder listener;
  events_->AddEventListener(u"Panel.ShowChanged", listener.get(), false);
  auto parameters = Dictionary({{u"show", u"panel"}, {u"kept", u"1"}});
  ASSERT_EQ(S_OK, events_->FireEventNow(u"Panel.ShowChanged({'show':'dock','n':12,'on':true,'none':null,"
                                        u"'obj':{'a':1}})",
                                        parameters.Get(), nullptr));
  ASSERT_EQ(1, listener.calls());
  EXPECT_EQ(u"Panel.ShowChanged", listener.names[0]);
  const struct {
    const char16_t* key;
    const char16_t* value;
  } expected[] = {{u"show", u"dock"}, {u"kept", u"1"}, {u"n", u"12"}, {u"on", u"true"},
                  {u"none", u"null"}, {u"obj", u""}};
  for (const auto& row : expected) EXPECT_EQ(row.value, ValueOf(listener.last.Get(), row.key)) << tw::Utf16ToUtf8(row.key);
  // In contrast to what listeners write, the parsed entries do reach the sender's dictionary, so a
  // sender that reuses it carries them into the next fire.
  EXPECT_EQ(u"dock", ValueOf(parameters.Get(), u"show"));  // the caller's dictionary too

  // Parentheses without a "{" are part of the name.
  Recorder whole;
  events_->AddEventListener(u"Odd.Name(1)", whole.get(), false);
  events_->FireEventNow(u"Odd.Name(1)", parameters.Get(), nullptr);
  EXPECT_EQ(1, whole.calls());
}

TEST_F(EventServiceTest, MalformedJsonArgumentShowsTheBoxAndFiresTheBareName) {
  tw::testing::ScriptedBoxes boxes;
  Recorder listener;
  events_->AddEventListener(u"Panel.ShowChanged", listener.get(), false);
  auto parameters = Dictionary({{u"show", u"panel"}});
  ASSERT_EQ(S_OK, events_->FireEventNow(u"Panel.ShowChanged({'show':'dock',})", parameters.Get(), nullptr));
  ASSERT_EQ(1u, boxes.shown().size());
  const tw::ModalBoxInfo box = boxes.shown()[0];
  EXPECT_EQ(u"JSON parse error!", box.caption);
  EXPECT_EQ(0u, box.text.find(u"ID: \r\nLine: 1\r\nMessage: ")) << tw::Utf16ToUtf8(box.text);
  EXPECT_GT(box.text.size(), std::u16string(u"ID: \r\nLine: 1\r\nMessage: ").size());
  EXPECT_EQ(1, listener.calls());
  // The argument is taken whole or not at all: show came before the faulty trailing comma, yet its
  // value dock was not applied.
  EXPECT_EQ(u"panel", ValueOf(listener.last.Get(), u"show"));
  EXPECT_EQ(u"panel", ValueOf(parameters.Get(), u"show"));
}

TEST_F(EventServiceTest, QueuedFireRunsLaterOnTheUiThreadWithTodaysListeners) {
  Recorder early(u"wait"), late(u"cancel"), completion;
  events_->AddEventListener(u"Client.Closing", early.get(), false);
  auto parameters = Dictionary({{u"timing", u"before"}});
  // Fired from a second thread, so that delivery on the test's own thread cannot come from a
  // direct call.
  std::thread firer([&] {
    EXPECT_EQ(S_OK, events_->FireEvent(u"Client.Closing({'timing':'after'})", u"", parameters.Get(), false, false,
                                       completion.get()));
  });
  firer.join();
  EXPECT_EQ(0, early.calls());
  events_->AddEventListener(u"Client.Closing", late.get(), false);  // added after the fire
  // The completion comes after the listeners, so once it has been heard both listener counts are
  // final.
  ASSERT_TRUE(PumpUntil([&] { return completion.calls() == 1; }));
  EXPECT_EQ(1, early.calls());
  EXPECT_EQ(1, late.calls());
  EXPECT_EQ(GetCurrentThreadId(), early.threads[0]);
  EXPECT_EQ(GetCurrentThreadId(), completion.threads[0]);
  EXPECT_EQ(u"after", ValueOf(early.last.Get(), u"timing"));
  // The report: the parsed name, no parameters, the answers as arguments.
  EXPECT_EQ(u"Client.Closing", completion.names[0]);
  INT count = -1;
  completion.last->GetCount(&count);
  EXPECT_EQ(0, count);
  std::vector<std::u16string> answers = completion.lastArguments;
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ((std::vector<std::u16string>{u"cancel", u"wait"}), answers);
}

// The listener is shared by the three blocks and its count runs on: 1, then 2, then 3.
TEST_F(EventServiceTest, DeliveryByTheSynchronousAndBackgroundFlags) {
  Recorder listener(u"answer");
  events_->AddEventListener(u"Flags.Test", listener.get(), false);
  auto parameters = Dictionary({});
  const DWORD ui = GetCurrentThreadId();

  // Synchronous on the calling thread: listeners and completion before the call returns, the
  // completion named by the event text as given.
  {
    Recorder completion;
    // A thread other than the UI thread makes the call, so the equal thread ids prove that a
    // synchronous fire stays where it was called.
    std::thread caller([&] {
      EXPECT_EQ(S_OK, events_->FireEvent(u"Flags.Test({})", u"", parameters.Get(), true, false, completion.get()));
      EXPECT_EQ(1, listener.calls());
      EXPECT_EQ(1, completion.calls());
      EXPECT_EQ(GetCurrentThreadId(), listener.threads.back());
      EXPECT_EQ(GetCurrentThreadId(), completion.threads.back());
      EXPECT_EQ(u"Flags.Test({})", completion.names.back());
      EXPECT_EQ(std::vector<std::u16string>{u"answer"}, completion.lastArguments);
    });
    caller.join();
  }
  // Background, not waiting: listeners on a worker, completion sent to the UI thread.
  {
    Recorder completion;
    EXPECT_EQ(S_OK, events_->FireEvent(u"Flags.Test", u"", parameters.Get(), false, true, completion.get()));
    // Pumping is required: the completion is sent to the UI thread and cannot run while that
    // thread is blocked.
    ASSERT_TRUE(PumpUntil([&] { return completion.calls() == 1; }));
    EXPECT_EQ(2, listener.calls());
    EXPECT_NE(ui, listener.threads.back());
    EXPECT_EQ(ui, completion.threads.back());
  }
  // Background and waiting: the caller returns after the listeners ran on a worker and then
  // hears the completion itself.
  {
    Recorder completion;
    EXPECT_EQ(S_OK, events_->FireEvent(u"Flags.Test", u"", parameters.Get(), true, true, completion.get()));
    // Checked without pumping, since the waiting form returns after the worker is done and the
    // completion has been called on this thread.
    EXPECT_EQ(3, listener.calls());
    EXPECT_NE(ui, listener.threads.back());
    ASSERT_EQ(1, completion.calls());
    EXPECT_EQ(ui, completion.threads.back());
    EXPECT_EQ(std::vector<std::u16string>{u"answer"}, completion.lastArguments);
  }
}

// Hands every call on to the task service and counts the background posts, so that a test knows
// a job is queued before it acts on it.
class PostCountingTasks final : public tw::ComObject<PostCountingTasks, YzITaskService, YzIService> {
 public:
  explicit PostCountingTasks(TaskService* inner) : inner_(inner) {}
  YzIService* AsService() { return static_cast<YzIService*>(this); }
  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT flags) override {
    // Forwarded first and counted after. Counted first, the test could cancel before the job is in
    // the queue, and the cancel would drop nothing.
    const HRESULT result = inner_->PostTask(task, name, flags);
    if (flags & kYzTaskBackground) ++backgroundPosts;
    return result;
  }
  STDMETHODIMP SendTask(YzITask* task, DWORD threadId) override { return inner_->SendTask(task, threadId); }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR name) override { return inner_->CancelBackgroundTask(name); }
  STDMETHODIMP CancelTask(LPCWSTR name) override { return inner_->CancelTask(name); }
  STDMETHODIMP PostDelayedTask(YzITask* task, LPCWSTR name, UINT delay, bool repeat) override {
    return inner_->PostDelayedTask(task, name, delay, repeat);
  }
  STDMETHODIMP CancelDelayedTask(LPCWSTR name) override { return inner_->CancelDelayedTask(name); }
  STDMETHODIMP IsTaskPending(LPCWSTR name, bool* pending) override { return inner_->IsTaskPending(name, pending); }
  STDMETHODIMP Reserved() override { return inner_->Reserved(); }
  STDMETHODIMP GetVersion(YzIString** version) override { return inner_->GetVersion(version); }

  std::atomic<int> backgroundPosts{0};

 private:
  ~PostCountingTasks() override = default;
  ComPtr<TaskService> inner_;
};

TEST_F(EventServiceTest, WaitingBackgroundFireWhoseJobIsCancelledReturns) {
  Recorder listener, completion;
  events_->AddEventListener(u"Cancelled.Job", listener.get(), false);
  auto parameters = Dictionary({});
  std::atomic<bool> returned{false};
  auto* counting = new PostCountingTasks(tasks_.Get());
  counting->AddRef();  // kept for reading the count; the core holds the first reference
  core_.Remove("TaskService");
  core_.Add("TaskService", counting->AsService());
  {
    // The order matters here: the workers are occupied so that the job cannot start, the test
    // waits until it is posted, cancels it, and then frees the workers. Freed earlier, a worker
    // could run the job before the cancel.
    BusyWorkers workers(tasks_.Get());
    std::thread caller([&] {
      events_->FireEvent(u"Cancelled.Job", u"", parameters.Get(), true, true, completion.get());
      returned = true;
    });
    // The delivery is queued behind the busy workers; cancelling its name drops it.
    ASSERT_TRUE(WaitUntil([&] { return counting->backgroundPosts == 1; }));
    // The name under which the event service posts its background jobs; another name here would
    // leave the delivery queued.
    tasks_->CancelBackgroundTask(u"YzEventService");
    workers.ReleaseAll();
    // Comes back if the dropped job also wakes the waiting FireEvent; otherwise the test would
    // hang here.
    caller.join();
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(0, listener.calls());
  EXPECT_EQ(0, completion.calls());
  counting->Release();
}

TEST_F(EventServiceTest, QueuedFireWithoutTaskServiceFails) {
  core_.Remove("TaskService");
  auto parameters = Dictionary({});
  // Neither synchronous nor background, so the fire has to be queued as a task, and without the
  // service there is nowhere to put it.
  EXPECT_EQ(E_FAIL, events_->FireEvent(u"No.Tasks", u"", parameters.Get(), false, false, nullptr));
}

// A listener whose references the test can read; it never deletes itself.
class CountedListener final : public tw::OwnedComObject<YzIEventListener> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR, YzIEvent*) override {
    ++calls;
    return S_OK;
  }
  ULONG refs() const { return RefCount(); }
  int calls = 0;
};

TEST_F(EventServiceTest, ListenersAddedOrRemovedBetweenFiresAreHeardOrLetGo) {
  // They live on the stack, and the fixture's event service outlives them, so each has to be
  // removed from it before the test ends.
  CountedListener first, second;
  auto parameters = Dictionary({});
  events_->AddEventListener(u"Tab.Moved", &first, false);
  events_->FireEventNow(u"Tab.Moved", parameters.Get(), nullptr);
  // Added while a fire runs: heard from the next fire on, not by the running one.
  Recorder adder;
  adder.then = [&](YzIEvent*) { events_->AddEventListener(u"Tab.Moved", &second, false); };
  events_->AddEventListener(u"Tab.Moved", adder.get(), false);
  events_->FireEventNow(u"Tab.Moved", parameters.Get(), nullptr);
  EXPECT_EQ(0, second.calls);
  // The adder tries to add second again in this fire. The duplicate is refused, so second keeps
  // one record and is called once.
  events_->FireEventNow(u"Tab.Moved", parameters.Get(), nullptr);
  EXPECT_EQ(1, second.calls);
  EXPECT_EQ(3, first.calls);
  // A removed listener is let go at once, however often its name was fired.
  EXPECT_EQ(S_OK, events_->RemoveEventListener(u"Tab.Moved", &first));
  // A listener list kept from an earlier fire would still hold a reference and show as 2 here.
  EXPECT_EQ(1u, first.refs());
  events_->FireEventNow(u"Tab.Moved", parameters.Get(), nullptr);
  EXPECT_EQ(3, first.calls);
  events_->AddEventListenerEx(u"Tab.Other", u"Owner", &first, false);
  events_->FireEvent(u"Tab.Other", u"", parameters.Get(), true, false, nullptr);
  EXPECT_EQ(4, first.calls);
  EXPECT_EQ(S_OK, events_->RemoveEventListenersOf(u"Owner"));
  EXPECT_EQ(1u, first.refs());
  events_->RemoveEventListener(u"Tab.Moved", &second);
  events_->RemoveEventListener(u"Tab.Moved", adder.get());
  EXPECT_EQ(1u, second.refs());
}

TEST_F(EventServiceTest, AThrowingListenerIsReportedAndTheOthersStillRun) {
  Recorder before, after, completion;
  // A plug-in's listener, unguarded: the core's own adapters answer what they catch as E_FAIL.
  class Thrower final : public tw::ComObject<Thrower, YzIEventListener> {
   public:
    STDMETHODIMP OnEvent(LPCWSTR, YzIEvent*) override { throw std::runtime_error("broken listener"); }
  };
  ComPtr<YzIEventListener> thrower = Thrower::Make();
  // The core's function listener is called straight from the snapshot; what it throws ends
  // there, unreported, as its OnEvent would end it.
  auto throwingFunction = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([](LPCWSTR, YzIEvent*) -> HRESULT { throw std::runtime_error("broken function"); }));
  for (YzIEventListener* listener : {before.get(), thrower.Get(), throwingFunction.Get(), after.get()})
    events_->AddEventListener(u"Plugin.Event", listener, false);
  auto parameters = Dictionary({});
  testing::internal::CaptureStderr();
  EXPECT_EQ(S_OK, events_->FireEventNow(u"Plugin.Event", parameters.Get(), nullptr));
  EXPECT_EQ(S_OK, events_->FireEvent(u"Plugin.Event", u"", parameters.Get(), true, false, completion.get()));
  // A throwing completion listener ends the fire as well as a quiet one.
  EXPECT_EQ(S_OK, events_->FireEvent(u"Plugin.Event", u"", parameters.Get(), true, false, thrower.Get()));
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(3, before.calls());
  EXPECT_EQ(3, after.calls());
  EXPECT_EQ(1, completion.calls());
#ifndef NDEBUG
  // Four reports are expected: the thrower runs as a listener in three fires and once as the
  // completion. The throwing function adds none. The count is taken in builds without NDEBUG.
  std::size_t lines = 0;
  for (std::size_t at = written.find("caught broken listener"); at != std::string::npos;
       at = written.find("caught broken listener", at + 1))
    ++lines;
  EXPECT_EQ(4u, lines) << written;
#endif
}

// The service reuses an event between immediate fires; one a listener kept must not change.
TEST_F(EventServiceTest, AnEventKeptByAListenerKeepsItsParametersAndAnswersAfterLaterFires) {
  // The keeper holds the first event without looking at it during the fire.
  ComPtr<YzIEvent> kept;
  auto keeper = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&kept](LPCWSTR, YzIEvent* event) {
    // Takes the first event and ignores later ones, so the reference spans the three fires further
    // down.
    if (!kept) kept = ComPtr<YzIEvent>(event);
    return S_OK;
  }));
  Recorder recorder(u"answer");
  ASSERT_EQ(S_OK, events_->AddEventListener(u"Tab.Changed", keeper.Get(), false));
  auto parameters = Dictionary({{u"id", u"1"}});
  ASSERT_EQ(S_OK, events_->FireEventNow(u"Tab.Changed", parameters.Get(), nullptr));
  // Registered after the first fire, so the kept event has no answer; one from a later fire would
  // show up in its arguments.
  ASSERT_EQ(S_OK, events_->AddEventListener(u"Tab.Changed", recorder.get(), false));
  // The sender reuses its dictionary for the next fires, as senders do.
  parameters->SetValue(u"id", u"2");
  for (int i = 0; i < 3; ++i) {
    ComPtr<YzIStringArray> results;
    ASSERT_EQ(S_OK, events_->FireEventNow(u"Tab.Changed", parameters.Get(), results.Put()));
    EXPECT_EQ(std::vector<std::u16string>{u"answer"}, Texts(results.Get()));
    EXPECT_EQ(u"2", ValueOf(recorder.last.Get(), u"id"));
  }
  ASSERT_TRUE(kept);
  ComPtr<YzIStringDictionary> held;
  ASSERT_EQ(S_OK, kept->GetParameters(held.Put()));
  // Still 1 although the sender's dictionary now says 2: the event holds a copy made at its own
  // fire.
  EXPECT_EQ(u"1", ValueOf(held.Get(), u"id"));
  ComPtr<YzIStringArray> arguments;
  ASSERT_EQ(S_OK, kept->GetArguments(arguments.Put()));
  EXPECT_TRUE(Texts(arguments.Get()).empty());
  // A fire whose listeners give no answer still answers an empty list.
  Recorder silent;
  ASSERT_EQ(S_OK, events_->AddEventListener(u"Tab.Quiet", silent.get(), false));
  ComPtr<YzIStringArray> none;
  ASSERT_EQ(S_OK, events_->FireEventNow(u"Tab.Quiet", parameters.Get(), none.Put()));
  // With a registered listener and no answer, the out pointer still gets a list object. Texts
  // alone would not show this, since it turns null into an empty list too.
  ASSERT_TRUE(none);
  EXPECT_TRUE(Texts(none.Get()).empty());
}

TEST(EventObjectTest, CopiesParametersAndAnswers) {
  auto parameters = Dictionary({{u"id", u"7"}});
  ComPtr<YzIStringArray> answers = YziStringArray::Create();
  answers->Add(u"canceled");
  ComPtr<Event> event = Event::Create(parameters.Get(), answers.Get());
  // Both sources change after the event is made; 7 and the single answer show that it copied them
  // in Create.
  parameters->SetValue(u"id", u"8");
  answers->Add(u"later");
  ComPtr<YzIStringDictionary> held;
  ASSERT_EQ(S_OK, event->GetParameters(held.Put()));
  EXPECT_EQ(u"7", ValueOf(held.Get(), u"id"));
  ComPtr<YzIStringArray> arguments;
  ASSERT_EQ(S_OK, event->GetArguments(arguments.Put()));
  EXPECT_EQ(std::vector<std::u16string>{u"canceled"}, Texts(arguments.Get()));
  EXPECT_EQ(E_INVALIDARG, event->AddResult(nullptr));
  EXPECT_EQ(E_POINTER, event->GetParameters(nullptr));
  EXPECT_EQ(S_OK, event->Reserved());
}

}  // namespace
