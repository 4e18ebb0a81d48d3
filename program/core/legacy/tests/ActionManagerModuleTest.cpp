// The old action module: actions of the old plug-ins entered in the action registry's
// version-2 table and run through it, names it does not know shown as not implemented, and
// runs posted to the main window that run once, later, and only when the module posted them.
#include <gtest/gtest.h>

#include <vector>

#include "EventService.h"
#include "LegacyModuleFixture.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "host/LegacyModuleFactories.h"
#include "host/V2Client.h"
#include "modules/actionmanager/ActionManagerModule.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace legacy_testing {
namespace {

// An old action: its id from the process's string ids, the parameter it had at each run.
class CountingAction final : public NullDispatch<YIActionData2> {
 public:
  explicit CountingAction(const char16_t* name) : id_(UINT(YyxGetStringIdManager()->StringToId(name))) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIActionData2)) return E_NOINTERFACE;
    *out = static_cast<YIActionData2*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE Execute() override {
    parameters.push_back(parameter);
    return true;
  }
  void STDMETHODCALLTYPE OnUpdateUI(YICmdUI*) override {}
  UINT STDMETHODCALLTYPE GetActionId() override { return id_; }
  void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) override { *text = nullptr; }
  void STDMETHODCALLTYPE GetActionParam(WCHAR** text) override { *text = CopyStringToYyxAlloc(parameter); }
  void STDMETHODCALLTYPE SetActionParam(const WCHAR* text) override { parameter = text ? text : u""; }
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override { *text = nullptr; }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }

  std::u16string parameter;
  std::vector<std::u16string> parameters;  // the parameter at each run

 private:
  UINT id_;
};

// The registry as the module meets it: what was entered, and the names asked to run.
class RecordingRegistry final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT kind, LPCWSTR name, YzIAction* action, IUnknown*) override {
    entered.push_back({kind, name, ComPtr<YzIAction>(action)});
    return S_OK;
  }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return S_OK; }
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary*) override {
    asked.push_back(action);
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_INVALIDARG; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return S_OK; }

  struct Entry {
    INT kind;
    std::u16string name;
    ComPtr<YzIAction> action;
  };
  std::vector<Entry> entered;
  std::vector<std::u16string> asked;
};

// The registry of the running test, as PluginService's factory hands it out.
RecordingRegistry* g_registry = nullptr;
IUnknown* CurrentRegistry() { return UnknownPtr(static_cast<YzIActionManager*>(g_registry)).Detach(); }

class ActionManagerModuleTest : public LegacyServicesTest {
 protected:
  ActionManagerModuleTest() {
    g_registry = &registry_;
    plugins_.factories = {{MakeContract("ActionManager"), &CurrentRegistry}, {"actionmanager.yx", &CreateActionManagerModule}};
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    core_.Add("EventService", static_cast<YzIEventService*>(ComPtr<EventService>(events_).Detach()));
    UnknownPtr made = UnknownPtr::Adopt(CreateV2Client());
    host_ = ComPtr<V2Client>(static_cast<V2Client*>(made.As<YzIV2Client>().Get()));
    // Without "plugins.ini" no plug-in loads, but the host takes the main window.
    host_->Initialize(0, YziHandle::Create(window_, 0, false, window_).Get());
    YIClient* client = YyxGetClient();
    YIActionManager* module = nullptr;
    if (client) client->GetModuleInterface(__uuidof(YIActionManager), reinterpret_cast<void**>(&module));
    module_ = LegacyInterfacePtr<YIActionManager>(module);
  }
  ~ActionManagerModuleTest() override {
    if (module_) module_->FinalizePlugin();
    module_.Release();
    host_->Terminate();
    host_.Reset();
    plugins_.ReleaseAllPlugins();
    core_.Remove("PluginService");
    g_registry = nullptr;
  }

  tw::testing::ScriptedBoxes boxes_;
  tw::testing::TestWindow window_;
  FakePluginService plugins_;
  RecordingRegistry registry_;
  ComPtr<EventService> events_ = EventService::Create();
  ComPtr<V2Client> host_;
  LegacyInterfacePtr<YIActionManager> module_;
};

TEST_F(ActionManagerModuleTest, AnAddedActionIsEnteredInTheVersion2TableAndRunsWithTheRegistrysParameter) {
  ASSERT_TRUE(module_);
  CountingAction action(u"OldFind");
  ASSERT_TRUE(module_->AddAction(&action));
  EXPECT_FALSE(module_->AddAction(&action)) << "an id already there";
  ASSERT_EQ(registry_.entered.size(), 1u);
  EXPECT_EQ(registry_.entered[0].kind, 0);
  EXPECT_EQ(registry_.entered[0].name, u"OldFind");
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"params", u"words");
  registry_.entered[0].action->Execute(parameters.Get());
  EXPECT_EQ(action.parameters, std::vector<std::u16string>{u"words"});
  // The registry's version-2 route comes back through the host's "_v2action" and runs it now.
  auto request = YziStringDictionary::Create();
  request->SetValue(u"action", u"OldFind");
  request->SetValue(u"params", u"again");
  request->SetValue(u"is_show_error_dialog", u"true");
  ComPtr<YzIStringArray> results;
  events_->FireEventNow(u"_v2action", request.Get(), results.Put());
  EXPECT_EQ(action.parameters, (std::vector<std::u16string>{u"words", u"again"}));
  EXPECT_EQ(action.parameter, u"") << "the parameter is cleared after the run";
  FrameworkStringBuffer last;
  module_->GetLastActionText(last.Put());
  EXPECT_EQ(last.Text(), u"OldFind(again)");
  // The test's action lives on its stack: nothing may hold it past the test.
  module_->RemoveAction(&action);
  registry_.entered.clear();
}

TEST_F(ActionManagerModuleTest, ANameTheModuleDoesNotKnowIsShownAsNotImplementedWhenAskedTo) {
  ASSERT_TRUE(module_);
  // The module asks the registry under the key the host reads.
  std::vector<std::u16string> flags;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    ComPtr<YzIStringDictionary> parameters;
    event->GetParameters(parameters.Put());
    StringPtr flag;
    parameters->GetValue(u"is_show_error_dialog", flag.Put());
    flags.push_back(GetStdStringFromInterface(flag.Get(), u"(none)"));
    // As the registry does: the name goes on to the legacy host.
    events_->FireEventNow(u"_v2action", parameters.Get(), nullptr);
    return S_OK;
  }));
  events_->AddEventListener(u"v2action", listener.Get(), true);
  // Only the module's own boxes count: OmbrixLib's language lookup finds no language files here
  // and says so in a box of its own.
  const auto notImplemented = [&] {
    int shown = 0;
    for (const auto& box : boxes_.shown()) shown += box.text.rfind(u"\"Nowhere()\"", 0) == 0;
    return shown;
  };
  EXPECT_TRUE(module_->RunActionByEvent(u"Nowhere", false));
  EXPECT_EQ(notImplemented(), 0);
  EXPECT_TRUE(module_->RunAction(u"Nowhere"));
  EXPECT_EQ(flags, (std::vector<std::u16string>{u"false", u"true"}));
  EXPECT_EQ(notImplemented(), 1);
  events_->RemoveEventListener(u"v2action", listener.Get());
  // "SetFocusView()" goes to the registry's action of that name instead.
  EXPECT_TRUE(module_->ExecuteActionNow(u"SetFocusView()", true));
  EXPECT_EQ(registry_.asked, std::vector<std::u16string>{u"SetFocusView"});
  EXPECT_FALSE(module_->ExecuteActionNow(u"SetFocusView", false));
}

TEST_F(ActionManagerModuleTest, APostedRunRunsOnceAfterExecuteReturnedAndAStrayMessageRunsNothing) {
  ASSERT_TRUE(module_);
  CountingAction action(u"OldPosted");
  ASSERT_TRUE(module_->AddAction(&action));
  ASSERT_TRUE(module_->ExecuteAction(u"OldPosted(p)", false, true));
  EXPECT_TRUE(action.parameters.empty()) << "not inside the call";
  MSG posted{};
  ASSERT_TRUE(PeekMessageW(&posted, window_, kRunPostedActionMessage, kRunPostedActionMessage, PM_NOREMOVE));
  EXPECT_EQ(posted.wParam, 0u) << "no routine travels in the message";
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !action.parameters.empty(); }));
  EXPECT_EQ(action.parameters, std::vector<std::u16string>{u"p"});
  // The same record again, and a made-up one, run nothing.
  PostMessageW(window_, kRunPostedActionMessage, 0, posted.lParam);
  PostMessageW(window_, kRunPostedActionMessage, reinterpret_cast<WPARAM>(&action), LPARAM(0x1234));
  tw::testing::PumpMessages();
  EXPECT_EQ(action.parameters.size(), 1u);
  // A record still queued when the module finalizes is released there and never runs.
  ASSERT_TRUE(module_->ExecuteAction(u"OldPosted", false, true));
  module_->FinalizePlugin();
  tw::testing::PumpMessages();
  EXPECT_EQ(action.parameters.size(), 1u);
  registry_.entered.clear();
}

}  // namespace
}  // namespace legacy_testing
