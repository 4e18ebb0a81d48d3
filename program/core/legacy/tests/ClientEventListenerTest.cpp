// The client event listener: its subscription, its routing, the old-action bridge and the
// client's own actions, with fakes of the old action module, the dialogs and the services.
#include <filesystem>
#include <set>

#include "DockPluginDefaults.h"
#include "LegacyBrowserTestSupport.h"
#include "NullActionManager.h"
#include "base/LegacyEventSinks.h"
#include "browser/LegacyWindow.h"
#include "client/ClientEventHandlers.h"
#include "client/ClientEventListener.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/FakeWindow.h"
#include "ombrixlib/YActionData.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedVisualStyle.h"
#include "platform/testing/ShellExecuteLog.h"

namespace legacy_testing {
namespace {

using core_library::testing::FakePresentService;
using core_library::testing::FakeWidgetService;
using core_library::testing::FakeWindow;

// An event with parameters that keeps the results handlers add.
class RecordingEvent final : public tw::ComObject<RecordingEvent, YzIEvent> {
 public:
  // The parameters become one dictionary up front, so each GetParameters call gives the same
  // object and a change made by a handler is seen by whoever reads the event next.
  explicit RecordingEvent(const Texts& parameters) : parameters_(Dictionary(parameters)) {}
  // The temporary ComPtr takes a reference and Detach passes it to the caller, who must release
  // it. The event keeps its own reference for the next call.
  STDMETHODIMP GetParameters(YzIStringDictionary** parameters) override {
    *parameters = ComPtr<YzIStringDictionary>(parameters_).Detach();
    return S_OK;
  }
  STDMETHODIMP GetArguments(YzIStringArray**) override { return E_NOTIMPL; }
  // The text is copied into a string, so the handler may free its buffer straight after the call.
  // It must not be null.
  STDMETHODIMP AddResult(LPCWSTR text) override {
    results.push_back(text);
    return S_OK;
  }
  STDMETHODIMP Reserved() override { return S_OK; }
  std::vector<std::u16string> results;

 private:
  friend ComObject;
  ComPtr<YzIStringDictionary> parameters_;
};

// One old action object: it answers YIActionData2 with its display name.
class FakeActionData final : public NullDispatch<YIActionData2> {
 public:
  explicit FakeActionData(std::u16string name) : name_(std::move(name)) {}
  // The out pointer is cleared first, so a refused interface leaves null behind. No reference is
  // added on success, because the counts below are constants.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIActionData2)) return E_NOINTERFACE;
    *out = static_cast<YIActionData2*>(this);
    return S_OK;
  }
  // Lifetime is not counted: the objects live in the module's map, and Release never deletes. A
  // caller may balance its references or not without effect.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE Execute() override { return true; }
  void STDMETHODCALLTYPE OnUpdateUI(YICmdUI*) override {}
  // Zero is enough here, since GetActionById matches the map's key and does not ask the object for
  // its id.
  UINT STDMETHODCALLTYPE GetActionId() override { return 0; }
  void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) override { *text = nullptr; }
  void STDMETHODCALLTYPE GetActionParam(WCHAR** text) override { *text = nullptr; }
  void STDMETHODCALLTYPE SetActionParam(const WCHAR*) override {}
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override { *text = CopyStringToYyxAlloc(name_); }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }

 private:
  std::u16string name_;
};

// The old action module: its list of names, the actions it finds and what it was asked to run.
class FakeActionModule final : public NullActionManager {
 public:
  // The two ways to run an action differ only in the word they record, which lets a test tell a
  // run sent through the registry from one made directly.
  bool STDMETHODCALLTYPE RunActionByEvent(const WCHAR* text, bool showError) override {
    return Ran(u"by event", text, showError);
  }
  bool STDMETHODCALLTYPE ExecuteActionNow(const WCHAR* text, bool showError) override {
    return Ran(u"now", text, showError);
  }
  int STDMETHODCALLTYPE GetActionCount() override { return int(names.size()); }
  // There is no range check: the index must lie between 0 and GetActionCount() - 1, and a negative
  // one would turn into a huge std::size_t.
  void STDMETHODCALLTYPE GetActionName(int index, WCHAR** name) override {
    *name = CopyStringToYyxAlloc(names[std::size_t(index)]);
  }
  YIActionData2* STDMETHODCALLTYPE GetActionById(int id) override {
    // Each key is turned into its string id and compared with the one asked for, so a test fills
    // the map by name and needs no numbers. The pointer returned leads into a map node, which
    // stays in place when other actions are added, and carries no reference of its own.
    for (auto& [name, data] : actions)
      if (YyxGetStringIdManager()->StringToId(name.c_str()) == id) return static_cast<YIActionData2*>(&data);
    return nullptr;
  }

  struct Run {
    std::u16string how, text;
    bool showError;
  };
  // What both ways of running return. The "_v2action" handler passes it on as the text "true" or
  // "false".
  bool answer = true;
  std::vector<std::u16string> names;
  std::map<std::u16string, FakeActionData> actions;
  std::vector<Run> runs;

 private:
  // Records first and then answers, so a run that is told to fail is still listed in runs.
  bool Ran(const std::u16string& how, const WCHAR* text, bool showError) {
    runs.push_back({how, text, showError});
    return answer;
  }
};

// A built-in dialog plug-in that records the arguments of every run.
class FakeDialogPlugin final : public tw::UncountedComObject<YzIRunnablePlugin> {
 public:
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown**) override {
    runs.push_back(arguments ? TextsOf(arguments) : Texts{{u"<none>", u""}});
    return S_OK;
  }
  std::vector<Texts> runs;
};

// Hands out one dictionary for the whole test. Handlers and test share it, so the test can lay a
// record down under a key, or look up what a handler left there.
class FakeGlobalStorageService final : public tw::UncountedComObject<YzIGlobalStorageService, FakeServicePart> {
 public:
  STDMETHODIMP GetStorage(YzIDictionary** out) override {
    *out = ComPtr<YzIDictionary>(storage).Detach();
    return S_OK;
  }
  ComPtr<YzIDictionary> storage{YziDictionary::Create()};
};

// Delayed tasks kept by name, run by the test; cancelling drops every task of the name.
class DelayedTaskService final : public tw::UncountedComObject<YzITaskService, FakeServicePart> {
 public:
  // Only the name is kept; the task is neither held nor run, so a test can check that something
  // was posted without its effects.
  STDMETHODIMP PostTask(YzITask*, LPCWSTR name, UINT) override {
    posted.push_back(name);
    return S_OK;
  }
  STDMETHODIMP SendTask(YzITask*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR) override { return E_NOTIMPL; }
  // The name is recorded even when no task carries it. Only tasks shrinks: delays and repeats keep
  // an entry for each post, so their indexes follow the order of posting and no longer match tasks
  // after a cancel.
  STDMETHODIMP CancelTask(LPCWSTR name) override {
    cancelled.push_back(name);
    std::erase_if(tasks, [&](const auto& entry) { return entry.first == name; });
    return S_OK;
  }
  // The ComPtr keeps the task alive until it is cancelled. A second post under the same name is
  // added and does not replace the first, so a doubled post shows up in the size of tasks.
  STDMETHODIMP PostDelayedTask(YzITask* task, LPCWSTR name, UINT delay, bool repeat) override {
    tasks.emplace_back(name, ComPtr<YzITask>(task));
    delays.push_back(delay);
    repeats.push_back(repeat);
    return S_OK;
  }
  STDMETHODIMP CancelDelayedTask(LPCWSTR name) override { return CancelTask(name); }
  STDMETHODIMP IsTaskPending(LPCWSTR, bool*) override { return E_NOTIMPL; }
  // One pass of every repeating task, as its period comes round.
  void RunOnce() {
    // A task may cancel itself from inside Execute, which erases from tasks while the loop runs.
    // The copy keeps the iteration valid and holds a reference, so the task is not destroyed in
    // the middle of its own call.
    auto copy = tasks;
    for (auto& entry : copy) entry.second->Execute();
  }

  std::vector<std::pair<std::u16string, ComPtr<YzITask>>> tasks;
  std::vector<UINT> delays;
  std::vector<bool> repeats;
  std::vector<std::u16string> cancelled, posted;
};

// The fixture puts its fakes into the inherited core, plug-in and widget tables as pointers to its
// own members. What it enters must therefore be taken out again before those members are
// destroyed.
class ClientEventListenerTest : public LegacyBrowserTest {
 protected:
  // The services go in by name and the plug-ins by file name or contract, the keys under which the
  // client looks them up. A test changes the outcome by erasing or adding such an entry.
  ClientEventListenerTest() {
    core_.Add("GlobalStorageService", static_cast<YzIGlobalStorageService*>(&storage_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets_));
    plugins_.plugins["actionmanager.yx"] = UnknownPtr(static_cast<YIActionManager*>(&actions_));
    plugins_.plugins[MakeContract("UpdateDialog")] = UnknownPtr(static_cast<YzIRunnablePlugin*>(&updates_));
    plugins_.plugins[MakeContract("AboutDialog")] = UnknownPtr(static_cast<YzIRunnablePlugin*>(&about_));
    // The log is static and so shared by the tests of the process. Emptying it here lets a test
    // count records from index 0.
    tw::testing::ShellExecuteLog::Clear();
  }
  ~ClientEventListenerTest() override {
    // The listener goes first, while the services and plug-ins it may call are still entered. This
    // also runs after tests that never registered it, so unregistering must be harmless then.
    UnregisterClientEventListener();
    // The base class's tables outlive the members of this class, so the pointers to the fakes are
    // dropped here and not left to the base destructor.
    plugins_.plugins.clear();
    for (const char* name : {"GlobalStorageService", "TaskService", "WidgetService"}) core_.Remove(name);
  }

  // Calls a fresh listener directly, so routing is tested without any subscription and no state
  // can be carried in the listener from one event to the next. The results vector is overwritten,
  // not added to, which lets a test reuse one vector and still see an empty answer.
  HRESULT Route(const std::u16string& name, const Texts& parameters, std::vector<std::u16string>* results = nullptr) {
    auto event = RecordingEvent::Make(parameters);
    auto listener = ClientEventListener::Make();
    const HRESULT result = listener->OnEvent(name.c_str(), event.Get());
    if (results) *results = event->results;
    return result;
  }
  // Until this is called the widget service knows no "MainWindow", which is how the tests get the
  // case of a client without one.
  void ShowMainWindow() { widgets_.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWindow*>(&mainWidget_)); }

  FakeGlobalStorageService storage_;
  DelayedTaskService tasks_;
  FakeWidgetService widgets_;
  FakeActionModule actions_;
  FakeDialogPlugin updates_, about_;
  // Must stay declared before mainWidget_, whose initializer reads its window handle; members are
  // built in the order of declaration.
  tw::testing::TestWindow main_;
  FakeWindow mainWidget_{main_.hwnd(), kYzHandleWindow};
};

// Counts listeners relative to a starting value, because the host has subscribed some of its own
// before the client listener comes in.
TEST_F(ClientEventListenerTest, RegistrationSubscribesEveryNameOnceAndUnregistrationRemovesThem) {
  ComPtr<YzIStringArray> names;
  ASSERT_EQ(S_OK, GetClientEventNames(names.Put()));
  UINT count = 0;
  names->GetCount(&count);
  EXPECT_EQ(33u, count);
  EXPECT_EQ(E_INVALIDARG, GetClientEventNames(nullptr));

  const std::size_t before = events_.ListenerCount();  // the host's own listeners
  const std::size_t tabListenersBefore = events_.listeners[u"TabManager.Changed"].size();
  RegisterClientEventListener();
  // The second call must change nothing: with 33 names the total has to rise by 33, not by 66.
  RegisterClientEventListener();
  EXPECT_EQ(before + 33u, events_.ListenerCount());
  EXPECT_EQ(tabListenersBefore + 1u, events_.listeners[u"TabManager.Changed"].size());
  for (const char16_t* name : {u"_v2action", u"DockManagerHelper.CreateDockWindow"})
    EXPECT_EQ(1u, events_.listeners[name].size()) << tw::Utf16ToUtf8(name);
  // Nothing fires the default-browser registration, so it is not subscribed.
  EXPECT_TRUE(events_.listeners[u"Client.Setup.SetAsDefaultBrowser"].empty());

  // One call undoes both registrations, so registering is a switch and not a count.
  UnregisterClientEventListener();
  EXPECT_EQ(before, events_.ListenerCount());
  events_.Fire(u"get_action_names", {});
  EXPECT_TRUE(actions_.runs.empty());
}

TEST_F(ClientEventListenerTest, UnknownNamesAndSkinChangesBeforeTheChangeAreNotRouted) {
  EXPECT_EQ(S_FALSE, Route(u"Client.Action.Nothing", {}));
  // Names are compared with their case: "_V2ACTION" is as unknown as a made-up name and gives
  // S_FALSE, which is not an error.
  EXPECT_EQ(S_FALSE, Route(u"_V2ACTION", {{u"action", u"Run"}}));
  EXPECT_TRUE(actions_.runs.empty());
  EXPECT_EQ(S_FALSE, Route(u"Client.SkinChange", {{u"timing", u"before"}}));
  auto listener = ClientEventListener::Make();
  // Null arguments are reported as an error, unlike the S_FALSE an unknown name gets.
  EXPECT_EQ(E_INVALIDARG, listener->OnEvent(nullptr, nullptr));
}

// The handler has to use ExecuteActionNow. RunActionByEvent would ask the registry, which sends
// names it leaves to the old module back as "_v2action", and the event would go round in a circle.
TEST_F(ClientEventListenerTest, OldActionsRunAtOnceWithoutComingBackThroughTheRegistry) {
  struct Case {
    bool laterIds;
    std::u16string flag;
    bool showError;
  };
  // A module without the later identifiers shows its errors whatever the flag says.
  for (const Case& c : {Case{false, u"false", true}, Case{true, u"true", true}, Case{true, u"TRUE", false}}) {
    // The records are cleared for each case, so that index 0 below is the run of this case.
    actions_.runs.clear();
    actions_.answersLaterIds = c.laterIds;
    std::vector<std::u16string> results;
    ASSERT_EQ(S_OK, Route(u"_v2action", {{u"action", u"PluginOption"}, {u"params", u"a,b"},
                                         {u"is_show_error_dialog", c.flag}}, &results));
    ASSERT_EQ(1u, actions_.runs.size());
    // Action and parameters are joined into the old call form: "PluginOption" with "a,b" gives
    // "PluginOption(a,b)". The name reaches the module only because no option dialog is entered in
    // this test.
    EXPECT_EQ(u"PluginOption(a,b)", actions_.runs[0].text);
    EXPECT_EQ(u"now", actions_.runs[0].how);
    // The flag counts only when it is exactly "true": with a module that knows the later
    // identifiers, "TRUE" gives false. Without them even "false" gives true.
    EXPECT_EQ(c.showError, actions_.runs[0].showError);
    EXPECT_EQ(std::vector<std::u16string>{u"true"}, results);
  }
  // A failed run is still answered: the module's false comes back as the result text "false", not
  // as a missing result.
  actions_.answer = false;
  std::vector<std::u16string> results;
  Route(u"_v2action", {{u"action", u"Fails"}}, &results);
  EXPECT_EQ(std::vector<std::u16string>{u"false"}, results);
}

// The same event as in the test before takes another path once the dialog's contract is entered:
// it fires "option" and leaves both the old module and the results alone.
TEST_F(ClientEventListenerTest, PluginOptionOpensTheOptionDialogWhenItExists) {
  FakeDialogPlugin dialog;
  plugins_.plugins[MakeContract("OptionDialog")] = UnknownPtr(static_cast<YzIRunnablePlugin*>(&dialog));
  std::vector<std::u16string> results;
  EXPECT_EQ(S_OK, Route(u"_v2action", {{u"action", u"PluginOption"}}, &results));
  EXPECT_TRUE(actions_.runs.empty());
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(1u, events_.Named(u"option").size());
  // The dialog is a local variable, while the fixture's table lives longer, so the entry must go
  // before the test returns.
  plugins_.plugins.erase(MakeContract("OptionDialog"));
}

TEST_F(ClientEventListenerTest, ActionNamesAreSortedWithoutSeparatorsAndDisplayTextsDifferFromTheName) {
  // Names that begin with a dash are separators, whether the dash stands alone or not. Of the
  // four, "B" and "A" remain and come back sorted.
  actions_.names = {u"B", u"-", u"A", u"-sep"};
  std::vector<std::u16string> results;
  ASSERT_EQ(S_OK, Route(u"get_action_names", {}, &results));
  EXPECT_EQ((std::vector<std::u16string>{u"A", u"B"}), results);

  actions_.actions.emplace(u"Same", FakeActionData(u"Same"));
  actions_.actions.emplace(u"Open", FakeActionData(u"Open a page"));
  // A display text equal to the action's own name says nothing new, so the call succeeds and adds
  // no result.
  EXPECT_EQ(S_OK, Route(u"get_action_display_text", {{u"action", u"Same"}}, &results));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(S_OK, Route(u"get_action_display_text", {{u"action", u"Open"}}, &results));
  EXPECT_EQ(std::vector<std::u16string>{u"Open a page"}, results);
  // An action the module cannot find is an invalid argument. That keeps it apart from the found
  // action without a text of its own, which gives S_OK.
  EXPECT_EQ(E_INVALIDARG, Route(u"get_action_display_text", {{u"action", u"Missing"}}, &results));

  // With the module gone from the table both kinds of event fail outright, where an unknown event
  // name would give S_FALSE.
  plugins_.plugins.erase("actionmanager.yx");
  EXPECT_EQ(E_FAIL, Route(u"get_action_names", {}));
  EXPECT_EQ(E_FAIL, Route(u"_v2action", {{u"action", u"A"}}));
}

// The process ids of the restart program's command line, and its quoted program path.
std::u16string RestartArguments(const std::u16string& pids) {
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // The caller passes earlier ids with their closing comma, since this process's id follows
  // directly. With "1200," and a process id of 4321 the text starts /pid=1200,4321 and goes on
  // with a space and the quoted path.
  return u"/pid=" + pids + tw::WideFormat(u"%lu", GetCurrentProcessId()) + u" \"" + program + u"\"";
}

// Follows one restart through its stages: the program is started and the restart marks are set,
// open dialogs are asked to close, and only when they are gone is the main window asked too.
TEST_F(ClientEventListenerTest, RestartStartsTheRestartProgramClosesTheDialogsAndThenTheMainWindow) {
  ShowMainWindow();
  // "#32770" is the window class Windows gives its dialogs. The second window's class differs in
  // the last digit and must be left alone.
  tw::testing::TestWindow dialog{tw::testing::TestWindowOptions{.className = u"#32770"}};
  tw::testing::TestWindow other{tw::testing::TestWindowOptions{.className = u"#32771"}};
  ASSERT_EQ(S_OK, Route(u"Client.Action.Restart", {{u"pid", u"1200"}}));

  const auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(u"open", records[0].verb);
  EXPECT_EQ("Restart.exe", std::filesystem::path(tw::Utf16ToUtf8(records[0].file)).filename().string());
  EXPECT_EQ(RestartArguments(u"1200,"), records[0].parameters);
  EXPECT_EQ(u"true", properties_.values[u"event.restart"]);
  UnknownPtr restart;
  // The mark in the storage is a string object holding "true", separate from the property of the
  // same meaning checked above.
  ASSERT_EQ(S_OK, storage_.storage->GetValue(u"system.restart", restart.Put()));
  EXPECT_EQ(u"true", TextOf(restart.Get()));

  // Only the dialog was asked to close; the wait task polls every 100 ms until it is gone.
  MSG message;
  // PeekMessageW returns only posted messages, so this also shows that WM_CLOSE was posted and not
  // sent. The message is taken out and never dispatched, so the dialog stays open until the test
  // destroys it.
  ASSERT_TRUE(PeekMessageW(&message, dialog.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&message, other.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  ASSERT_EQ(1u, tasks_.tasks.size());
  EXPECT_EQ(u"OnEvent_ClientActionRestart", tasks_.tasks[0].first);
  EXPECT_EQ(100u, tasks_.delays[0]);
  EXPECT_TRUE(tasks_.repeats[0]);
  // The dialog still exists, so this pass must leave the main window alone and keep the task
  // waiting.
  tasks_.RunOnce();
  EXPECT_FALSE(PeekMessageW(&message, main_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(1u, tasks_.tasks.size());

  DestroyWindow(dialog.hwnd());
  tasks_.RunOnce();  // forgets the closed dialog
  tasks_.RunOnce();  // nothing is left: the task ends and the main window is asked to close
  EXPECT_TRUE(tasks_.tasks.empty());
  // The task cancels itself by name from within its own run, and does so once.
  EXPECT_EQ(std::vector<std::u16string>{u"OnEvent_ClientActionRestart"}, tasks_.cancelled);
  EXPECT_TRUE(PeekMessageW(&message, main_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(u"true", properties_.values[u"event.exit"]);
}

// The list of ids always ends with this process. A list that is given gets a comma put after it:
// "12,345,6" becomes "12,345,6," followed by the own id.
TEST_F(ClientEventListenerTest, RestartWithoutPidNamesOnlyThisProcess) {
  ASSERT_EQ(S_OK, Route(u"Client.Action.Restart", {}));
  ASSERT_EQ(1u, tw::testing::ShellExecuteLog::Records().size());
  EXPECT_EQ(RestartArguments(u""), tw::testing::ShellExecuteLog::Records()[0].parameters);
  ASSERT_EQ(S_OK, Route(u"Client.Action.Restart", {{u"pid", u"12,345,6"}}));
  // The log was not cleared between the two restarts, so the second one is record 1.
  EXPECT_EQ(RestartArguments(u"12,345,6,"), tw::testing::ShellExecuteLog::Records()[1].parameters);
}

// The pid text is put into a command line, where a space or a quote would end the list and begin
// another argument. Only digits in groups parted by single commas pass, which also rules out
// signs, letters, tabs and empty groups as in "12,,3".
TEST_F(ClientEventListenerTest, RestartRefusesAPidThatIsNotAListOfProcessIds) {
  for (const char16_t* pid : {u"1 /evil", u"1\" \"x", u"12,,3", u",1", u"1,", u"-1", u"abc", u"1\t2"}) {
    EXPECT_EQ(E_INVALIDARG, Route(u"Client.Action.Restart", {{u"pid", pid}})) << tw::Utf16ToUtf8(pid);
  }
  // A refusal comes before any effect: no program started, no mark in storage or properties, and
  // no waiting task.
  EXPECT_TRUE(tw::testing::ShellExecuteLog::Records().empty());
  UnknownPtr restart;
  EXPECT_TRUE(FAILED(storage_.storage->GetValue(u"system.restart", restart.Put())) || !restart);
  // count is used because operator[] would itself add the key it looks for.
  EXPECT_EQ(0u, properties_.values.count(u"event.restart"));
  EXPECT_TRUE(tasks_.tasks.empty());
}

TEST_F(ClientEventListenerTest, ExitClosesTheMainWindowOnlyWhenThereIsOne) {
  EXPECT_EQ(E_FAIL, Route(u"Client.Action.Exit", {}));
  // After a failed exit the property reads "false", so the client does not go on believing that it
  // is closing.
  EXPECT_EQ(u"false", properties_.values[u"event.exit"]);
  ShowMainWindow();
  EXPECT_EQ(S_OK, Route(u"Client.Action.Exit", {}));
  EXPECT_EQ(u"true", properties_.values[u"event.exit"]);
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, main_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// About and CopyClientInformation share one dialog plug-in. It tells them apart by its arguments:
// none at all for the first, the event's name for the second.
TEST_F(ClientEventListenerTest, TheDialogActionsRunTheirPluginsWithTheirArguments) {
  EXPECT_EQ(S_OK, Route(u"Client.Action.About", {}));
  EXPECT_EQ(S_OK, Route(u"Client.Action.CopyClientInformation", {}));
  EXPECT_EQ(S_OK, Route(u"Client.Action.Update", {}));
  ASSERT_EQ(2u, about_.runs.size());
  EXPECT_EQ((Texts{{u"<none>", u""}}), about_.runs[0]);
  EXPECT_EQ((Texts{{u"event", u"Client.Action.CopyClientInformation"}}), about_.runs[1]);
  ASSERT_EQ(1u, updates_.runs.size());
  EXPECT_EQ((Texts{{u"manual", u"true"}, {u"error", u"false"}}), updates_.runs[0]);
  plugins_.plugins.erase(MakeContract("AboutDialog"));
  EXPECT_EQ(E_FAIL, Route(u"Client.Action.About", {}));
}

TEST_F(ClientEventListenerTest, ServerUpdateNoticesFollowTheIntervalAndTheManualFlag) {
  // Switched off by a negative interval: nothing shown, the date kept.
  properties_.values[u"client.SmartUpdater-LastNotifiedDate"] = u"100";
  // The negative interval wins over the stored date, however old that date is.
  properties_.values[u"client.SmartUpdater-UpdateNotificationInterval"] = u"-1";
  EXPECT_EQ(S_FALSE, Route(u"Server.Changed.Update", {}));
  EXPECT_EQ(u"100", properties_.values[u"client.SmartUpdater-LastNotifiedDate"]);
  // Without a stored date or interval every notice shows and stores today.
  properties_.values.erase(u"client.SmartUpdater-LastNotifiedDate");
  properties_.values.erase(u"client.SmartUpdater-UpdateNotificationInterval");
  EXPECT_EQ(S_OK, Route(u"Server.Changed.Update", {}));
  EXPECT_EQ(S_OK, Route(u"Server.Changed.Update", {}));
  // Both notices came on the same day and both were shown: without an interval the date stored by
  // the first does not hold back the second.
  EXPECT_EQ(2u, updates_.runs.size());
  // The date is stored as the decimal text of today's DOS date number.
  EXPECT_EQ(tw::WideFormat(u"%d", int(GetTodayDosDate())), properties_.values[u"client.SmartUpdater-LastNotifiedDate"]);
  // Not due yet.
  properties_.values[u"client.SmartUpdater-UpdateNotificationInterval"] = u"30";
  // Today's date was stored just above, so with an interval of 30 the next notice has to wait.
  EXPECT_EQ(S_FALSE, Route(u"Server.Changed.Update", {}));

  // The connection error and the latest-version notice show only for a check the user began.
  updates_.runs.clear();
  // The manual property is not set yet, and a missing one counts like the "false" set next.
  EXPECT_EQ(S_FALSE, Route(u"Server.Error.Connect.Update", {}));
  properties_.values[u"event.smartupdater.manual"] = u"false";
  EXPECT_EQ(S_FALSE, Route(u"Client.Notify.Latest", {}));
  properties_.values[u"event.smartupdater.manual"] = u"true";
  EXPECT_EQ(S_OK, Route(u"Server.Error.Connect.Update", {}));
  EXPECT_EQ(S_OK, Route(u"Client.Notify.Latest", {}));
  ASSERT_EQ(2u, updates_.runs.size());
  // Both notices open the same dialog plug-in, and the error argument alone tells a failed
  // connection from being up to date.
  EXPECT_EQ((Texts{{u"manual", u"true"}, {u"error", u"true"}}), updates_.runs[0]);
  EXPECT_EQ((Texts{{u"manual", u"true"}, {u"error", u"false"}}), updates_.runs[1]);
}

// The settings travel as the text of an ini file in the global storage, and the event carries only
// the key. Each entry becomes a property named by section and key, such as central.ini.Other-Key
// for Key in [Other].
TEST_F(ClientEventListenerTest, ServerSettingsAreKeptUnderCentralIniAndTheStoredTextIsDropped) {
  const std::string text =
      "\xEF\xBB\xBF[ServerChanged]\r\nDefaultHomePage=\r\nTarnwickSearchName=Find\r\n"
      "[SearchQueryChanged]\r\nCount=0\r\n[Other]\r\nKey=Value\r\n";
  // One byte more than the text is taken, so that the closing zero is stored with it.
  ComPtr<YziMemory> memory = YziMemory::Create(ULONG(text.size() + 1), text.c_str());
  storage_.storage->SetValue(u"server-1", static_cast<YzIMemory*>(memory.Get()));
  properties_.values[u"client.ClientSetting-HomePage"] = u"http://mine.test/";

  EXPECT_EQ(S_OK, Route(u"Server.Changed", {{u"storage-id", u"server-1"}}));
  EXPECT_EQ(u"Find", properties_.values[u"central.ini.ServerChanged-TarnwickSearchName"]);
  EXPECT_EQ(u"0", properties_.values[u"central.ini.SearchQueryChanged-Count"]);
  EXPECT_EQ(u"Value", properties_.values[u"central.ini.Other-Key"]);
  EXPECT_EQ(u"http://mine.test/", properties_.values[u"client.ClientSetting-HomePage"]);  // empty: unchanged
  UnknownPtr left;
  // Either a failed lookup or a null value is accepted as gone.
  EXPECT_TRUE(FAILED(storage_.storage->GetValue(u"server-1", left.Put())) || !left);
  // The first event used up the stored text, so repeating the same event finds nothing and fails.
  EXPECT_EQ(E_FAIL, Route(u"Server.Changed", {{u"storage-id", u"server-1"}}));
}

TEST_F(ClientEventListenerTest, TheReleaseNotesOpenAfterAnUpdateOnly) {
  // The property has not been set at all here, which counts as no update and is not an error.
  EXPECT_EQ(S_OK, Route(u"Client.PreRun", {}));
  properties_.values[u"app.status.updated"] = u"false";
  EXPECT_EQ(S_OK, Route(u"Client.PreRun", {}));
  EXPECT_TRUE(tasks_.posted.empty());
  properties_.values[u"app.status.updated"] = u"true";
  EXPECT_EQ(S_OK, Route(u"Client.PreRun", {}));
  // The page is opened by a posted task, not inside the event; the fake keeps only the task's
  // name, so nothing opens here.
  EXPECT_EQ(std::vector<std::u16string>{u"YzTabController.OpenReleseNote"}, tasks_.posted);
}

// An old dock plug-in, its one table also under the dock-window identifier, recording what it
// is asked.
class FakeDock final : public WindowlessDock {
 public:
  FakeDock() : WindowlessDock(u"{D0C}", u"Dock", &__uuidof(YIDockWindow)) {}
  HRESULT STDMETHODCALLTYPE GetInitDockState(UINT* position, bool* shown, UINT* size, UINT* minSize,
                                             bool* resizable) override {
    *position = 7;
    *shown = true;
    *size = 240;
    *minSize = 80;
    *resizable = false;
    return S_OK;
  }
  // Counts the call and returns S_OK through the comma operator, so the test can see that it was
  // reached exactly once.
  HRESULT STDMETHODCALLTYPE OnLoaded() override { return ++loaded, S_OK; }
  int loaded = 0;
};

TEST_F(ClientEventListenerTest, DocksAreDrivenByMethodNameThroughTheLoadedPlugin) {
  FakeDock dock;
  // The host lists the dock under the same text that invoke sends as "plugin-guid", which is how
  // the event finds its object.
  host_->AddPluginForTesting(u"{D0C}", static_cast<YIDockPlugin*>(&dock));
  FakePresentService manager;
  plugins_.plugins[MakeContract("DockManager")] = UnknownPtr(static_cast<YzIService*>(&manager));
  auto invoke = [&](const Texts& parameters, std::vector<std::u16string>* results = nullptr) {
    Texts all = parameters;
    all[u"plugin-guid"] = u"{D0C}";
    return Route(u"DockManagerHelper.Invoke", all, results);
  };
  // Here the flag is read without regard to case, unlike the error flag of "_v2action". Any other
  // word, such as "yes" below, hides the dock.
  EXPECT_EQ(S_OK, invoke({{u"method", u"ShowDock"}, {u"visible", u"TRUE"}}));
  EXPECT_TRUE(dock.visible);
  EXPECT_EQ(S_OK, invoke({{u"method", u"ShowDock"}, {u"visible", u"yes"}}));
  EXPECT_FALSE(dock.visible);
  EXPECT_EQ(S_OK, invoke({{u"method", u"OnEventInitializedDockPlugin"}}));
  EXPECT_EQ(1, dock.loaded);
  EXPECT_EQ(E_NOTIMPL, invoke({{u"method", u"Unknown"}}));

  std::vector<std::u16string> results;
  ASSERT_EQ(S_OK, invoke({{u"method", u"GetInitDockState"}}, &results));
  // The result is not the record but a key into the global storage, where the handler left a
  // dictionary for the asker to fetch.
  ASSERT_EQ(1u, results.size());
  UnknownPtr record;
  ASSERT_EQ(S_OK, storage_.storage->GetValue(results[0].c_str(), record.Put()));
  // The values of FakeDock come back as text: position 7 is named "top", 240 and 80 become decimal
  // digits, and the two flags become "true" and "false".
  EXPECT_EQ((Texts{{u"position", u"top"}, {u"visible", u"true"}, {u"size", u"240"}, {u"minsize", u"80"},
                   {u"resizable", u"false"}}),
            TextsOf(record.As<YzIStringDictionary>().Get()));

  // Loading needs the name list the event names.
  EXPECT_EQ(E_INVALIDARG, Route(u"DockManagerHelper.LoadPlugin", {{u"name-key", u"none"}, {u"guid-key", u"none"}}));
  // The dock is still loaded, yet the call fails: driving a dock needs the dock manager too. The
  // entry must go in any case, since the manager is a local variable.
  plugins_.plugins.erase(MakeContract("DockManager"));
  EXPECT_EQ(E_FAIL, invoke({{u"method", u"ShowDock"}}));
}

TEST_F(ClientEventListenerTest, ASkinChangeRestylesTheOldToolBarsComboBoxesAtEveryDepth) {
  using tw::testing::TestWindow;
  using tw::testing::TestWindowOptions;
  // One matching box sits directly under the tool bar and one a level deeper inside a plain
  // holder. The fifth window's class lacks the closing "Ex" and must not match. Parents are
  // declared before their children, so the children are destroyed first.
  TestWindow toolBar;
  TestWindow combo{TestWindowOptions{.style = WS_CHILD, .parent = toolBar.hwnd(), .className = u"OmbrixComboBoxCtrlEx"}};
  TestWindow holder{TestWindowOptions{.style = WS_CHILD, .parent = toolBar.hwnd()}};
  TestWindow nested{TestWindowOptions{.style = WS_CHILD, .parent = holder.hwnd(), .className = u"OmbrixComboBoxCtrlEx"}};
  TestWindow other{TestWindowOptions{.style = WS_CHILD, .parent = toolBar.hwnd(), .className = u"OmbrixComboBoxCtrl"}};
  FakeWindow widget(toolBar.hwnd(), kYzHandleWindow);
  widgets_.windows[u"{4899DFF1-6408-4dcd-A457-E4F66F8F8A85}"] = UnknownPtr(static_cast<YzIWindow*>(&widget));

  EXPECT_EQ(S_OK, Route(u"Client.SkinChange", {{u"timing", u"after"}}));
  for (const TestWindow* window : {&combo, &nested}) {
    // Exactly one message is expected for each box, so a walk that met the nested one twice would
    // fail here.
    const auto restyled = window->messages(0x0500);
    ASSERT_EQ(1u, restyled.size());
    // Desktop composition is off here.
    EXPECT_EQ(WPARAM(1), restyled[0].wParam);
    EXPECT_EQ(LPARAM(26), restyled[0].lParam);
  }
  EXPECT_EQ(0u, other.Count(0x0500));
  // The holder is searched for children but gets no message itself.
  EXPECT_EQ(0u, holder.Count(0x0500));
  // The widget service lives longer than the local widget, so its pointer is dropped here.
  widgets_.windows.clear();
}

TEST_F(ClientEventListenerTest, ASkinChangeReopensTheThemesOfAVisualStyleThatCameMeanwhile) {
  YThemeManager* themes = YyxGetThemeManager();
  ASSERT_NE(nullptr, themes);
  // With visual styles off, initializing succeeds in nothing to load, which gives the test its
  // starting point.
  themes->Initialize();
  ASSERT_FALSE(themes->IsLoaded()) << "visual styles are off here";
  {
    // The inner block bounds the style's life: its end takes the style away again, so the second
    // skin change meets a system without one.
    tw::testing::ScopedVisualStyle style;
    style.Apply();
    EXPECT_FALSE(themes->IsLoaded()) << "until it is told";
    EXPECT_EQ(S_OK, Route(u"Client.SkinChange", {{u"timing", u"after"}}));
    EXPECT_TRUE(themes->IsLoaded());
  }
  EXPECT_EQ(S_OK, Route(u"Client.SkinChange", {{u"timing", u"after"}}));
  EXPECT_FALSE(themes->IsLoaded()) << "and lets them go once the style has gone";
}

class RecordingSearchSink final : public NullDispatch<YISearchEventSink> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // All three identifiers are answered with the same pointer; any other leaves the null set
    // above and gives E_NOINTERFACE.
    if (iid == IID_IUnknown || iid == __uuidof(YIEventSink) || iid == __uuidof(YISearchEventSink)) *out = static_cast<YISearchEventSink*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Claims the search events alone, so the sink asks for no other kind.
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YISearchEventSink); }
  bool STDMETHODCALLTYPE OnSearch(UINT_PTR, const WCHAR* keywords) override {
    searches.push_back(keywords);
    return true;
  }
  std::vector<std::u16string> searches;
};

// An event without a timing counts as one that comes after the search, so "j" is delivered while
// the "k" marked before is not.
TEST_F(ClientEventListenerTest, SearchesReachTheOldSearchSinksOnlyAfterTheSearch) {
  // Declared before the manager reference, so that it is destroyed after it; the sink's constant
  // counts would not keep it alive.
  RecordingSearchSink sink;
  auto manager = UnknownPtr(plugins_.plugins["eventmanager.yx"]).As<YIEventManager>();
  manager->AddSink(&sink);
  EXPECT_EQ(S_OK, Route(u"SearchManager.Notify", {{u"event", u"Search"}, {u"keywords", u"k"}, {u"timing", u"before"}}));
  EXPECT_TRUE(sink.searches.empty());
  EXPECT_EQ(S_OK, Route(u"SearchManager.Notify", {{u"event", u"Search"}, {u"keywords", u"k"}, {u"timing", u"after"}}));
  EXPECT_EQ(S_OK, Route(u"SearchManager.Notify", {{u"event", u"Search"}, {u"keywords", u"j"}}));
  EXPECT_EQ((std::vector<std::u16string>{u"k", u"j"}), sink.searches);
  // The event's name is matched with its case: "search" is accepted with S_OK but reaches no sink.
  EXPECT_EQ(S_OK, Route(u"SearchManager.Notify", {{u"event", u"search"}, {u"keywords", u"x"}}));
  EXPECT_EQ(2u, sink.searches.size());
  // Without a tab there is no page to find in.
  EXPECT_EQ(E_FAIL, Route(u"SearchManager.FindNext", {}));
  plugins_.plugins.erase("eventmanager.yx");
}

// A window-event sink that records the windows announced to it; it may carry the core's marker.
class RecordingWindowSink final : public NullDispatch<YIWindowEventSink> {
 public:
  explicit RecordingWindowSink(bool coreBridge) : coreBridge_(coreBridge) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Under the marker's identifier the caller still gets the YIWindowEventSink pointer. All that
    // matters to the test is whether the query succeeds.
    if (iid == IID_IUnknown || iid == __uuidof(YIEventSink) || iid == __uuidof(YIWindowEventSink) ||
        (coreBridge_ && iid == __uuidof(YICoreEventBridge)))
      *out = static_cast<YIWindowEventSink*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YIWindowEventSink); }
  bool STDMETHODCALLTYPE OnNewWindow(IUnknown* window) override {
    // The raw pointer is kept without a reference, so it may be used only while the window is
    // alive.
    opened.push_back(window);
    return true;
  }
  bool STDMETHODCALLTYPE OnCloseWindow(IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnActiveWindowChanged(IUnknown*, IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnWindowTitleChanged(IUnknown*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBeginNewWindow(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnFinishNewWindow() override { return true; }
  bool STDMETHODCALLTYPE WindowEventReserved(UINT_PTR) override { return true; }
  std::vector<IUnknown*> opened;

 private:
  const bool coreBridge_;
};

// Only the removal of a cached image is recorded; the other calls answer E_NOTIMPL, so a handler
// that relied on one would see it fail.
class RecordingGraphicResourceService final
    : public tw::UncountedComObject<YzIGraphicResourceService, FakeServicePart> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetResourcePath(LPCWSTR, YzIString**, BYTE) override { return E_NOTIMPL; }
  STDMETHODIMP GetImage(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImageFor(LPCWSTR, IUnknown*, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveCachedImage(LPCWSTR key) override {
    removed.push_back(key);
    return S_OK;
  }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }
  std::vector<std::u16string> removed;
};

TEST_F(ClientEventListenerTest, ANewTabIsAnnouncedToTheOldSinksButNotToTheCoresOwnBridges) {
  FakeTabManager tabs;
  plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs));
  // Detach gives up the reference Create returned and Adopt takes it over without adding another,
  // so the count stays even.
  ComPtr<LegacyWindow> window = ComPtr<LegacyWindow>::Adopt(LegacyWindow::Create(host_.Get()).Detach());
  ComPtr<FakeTab> tab = FakeTab::Make(u"t1", nullptr);
  // The entry ties the tab id "t1" to its old window object, which is how the handler gets from
  // the event's tab-id to the window it announces.
  tabs.controller.entries.push_back({tab, UnknownPtr(static_cast<YIWindow*>(window.Get()))});
  RecordingWindowSink oldSink(false), bridge(true);
  auto manager = UnknownPtr(plugins_.plugins["eventmanager.yx"]).As<YIEventManager>();
  // Both sinks enable the same window events and sit in the same manager, so the marker is the
  // only thing that can keep the bridge out.
  manager->AddSink(&bridge);
  manager->AddSink(&oldSink);

  EXPECT_EQ(S_OK, Route(u"TabManager.Changed", {{u"event", u"NewTab"}, {u"timing", u"before"}, {u"tab-id", u"t1"}}));
  EXPECT_TRUE(oldSink.opened.empty());
  EXPECT_EQ(S_OK, Route(u"TabManager.Changed", {{u"event", u"NewTab"}, {u"timing", u"after"}, {u"tab-id", u"t1"}}));
  ASSERT_EQ(1u, oldSink.opened.size());
  // Compares identity and not addresses, because one COM object may have different pointers for
  // IUnknown and YIWindow.
  EXPECT_TRUE(IsSameObject(oldSink.opened[0], static_cast<YIWindow*>(window.Get())));
  EXPECT_TRUE(bridge.opened.empty());
  EXPECT_EQ(E_FAIL, Route(u"TabManager.Changed", {{u"event", u"NewTab"}, {u"timing", u"after"}, {u"tab-id", u"t9"}}));

  RecordingGraphicResourceService graphics;
  // Entered only now: announcing a new tab above worked without this service, and only the removal
  // of a tab's thumbnail needs it.
  core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&graphics));
  EXPECT_EQ(S_OK, Route(u"TabManager.Changed", {{u"event", u"DeleteTab"}, {u"timing", u"after"}, {u"tab-id", u""}}));
  EXPECT_TRUE(graphics.removed.empty());
  EXPECT_EQ(S_OK, Route(u"TabManager.Changed", {{u"event", u"DeleteTab"}, {u"timing", u"after"}, {u"tab-id", u"t1"}}));
  // The tab id forms the end of the thumbnail's cache key, so just the image of the deleted tab is
  // dropped.
  EXPECT_EQ(std::vector<std::u16string>{u"widget://browser_thumbnail/t1"}, graphics.removed);
  core_.Remove("GraphicResourceService");

  // The controller's reference to the window is released before the window is ended. Then the
  // table entries go, since the tab manager and both sinks are local variables.
  tabs.controller.entries.clear();
  window->EndForGood();
  plugins_.plugins.erase("eventmanager.yx");
  plugins_.plugins.erase(MakeContract("TabManager"));
}

}  // namespace
}  // namespace legacy_testing
