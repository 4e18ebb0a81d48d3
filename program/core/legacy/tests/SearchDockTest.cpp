// The page-search dock: the module's tables and settings, its answers to the dock manager, its
// keys while the keyword box has the focus, the page search on a fake page through the old find
// interface, the word buttons, and the drop target's choice among the dropped formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DockPluginDefaults.h"
#include "EventService.h"
#include "LegacyBrowserTestSupport.h"
#include "LegacyModuleFixture.h"
#include "browser/NullBrowser.h"
#include "client/ClientEventHandlers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/testing/NullPlugins.h"
#include "host/LegacyModuleFactories.h"
#include "host/V2Client.h"
#include "modules/searchdock/CDropTarget.h"
#include "modules/searchdock/SearchDropSink.h"
#include "modules/searchdock/CloseButton.h"
#include "modules/searchdock/SearchDockModule.h"
#include "modules/windowmanager/WindowManagerModule.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YToolBarButtonData.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScopedVisualStyle.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace legacy_testing {
namespace {

// Calls that change a dock go into `calls` as text, so a test compares their order and arguments
// in one vector; the getters answer without leaving a trace there.
class RecordingDocks final : public tw::UncountedComObject<core_library::testing::NullDockManager> {
 public:
  STDMETHODIMP SetDockVisible(LPCWSTR id, UINT flags) override {
    calls.push_back(tw::WideFormat(u"visible %s %u", id, flags));
    return S_OK;
  }
  STDMETHODIMP SetDockPosition(LPCWSTR id, INT area) override {
    calls.push_back(tw::WideFormat(u"position %s %d", id, area));
    // Kept so that a later GetDockPosition reports the area the dock was moved to. Tests also
    // write `position` directly to pretend that the user moved the dock.
    position = area;
    return S_OK;
  }
  STDMETHODIMP GetDockPosition(LPCWSTR, INT* area) override {
    *area = position;
    return S_OK;
  }
  STDMETHODIMP GetDockIdByName(LPCWSTR name, YzIString** id) override {
    // Any other name fails before `*id` is touched, so a lookup under a wrong module name shows up
    // as E_FAIL.
    if (std::u16string(name) != u"searchdock.yx") return E_FAIL;
    *id = YziString::FromChars(kSearchDockGuid);
    return S_OK;
  }
  // The height of 31 differs on purpose from the 27 the dock answers without a manager, so a test
  // can tell which of the two sources a height came from.
  STDMETHODIMP GetDockSize(LPCWSTR, INT* width, INT* height) override {
    *width = 30000;
    *height = 31;
    return S_OK;
  }
  std::vector<std::u16string> calls;
  INT position = kYzDockBottom;
};

// Keeps the name of each executed action and drops its parameters; the other methods answer
// without recording.
class RecordingActions final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return S_OK; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return S_OK; }
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary*) override {
    run.push_back(action);
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_INVALIDARG; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return S_OK; }
  std::vector<std::u16string> run;
};

// A page whose find interface records each search; texts it "lacks" are not found.
class FakeFindPage final : public NullBrowser, public NullDispatch<YIBrowserFind> {
 public:
  // The two bases are separate interfaces with separate tables, so each id needs its own cast.
  // IUnknown is answered through the YIBrowser base whichever face is asked, which keeps one
  // identity for the object.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIBrowser)) *out = static_cast<YIBrowser*>(this);
    else if (iid == __uuidof(YIBrowserFind)) *out = static_cast<YIBrowserFind*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the fixture owns the page as a member: no Release may end it,
  // and surplus references cost nothing.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // These bool variants succeed without recording, so a search sent through them instead of the
  // HRESULT methods would be absent from `searches`.
  bool STDMETHODCALLTYPE FindFirstBool(const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE FindNextBool(const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE FindPreviousBool(const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE CanFind() override { return true; }
  HRESULT STDMETHODCALLTYPE FindFirst(const WCHAR* text, bool* found) override { return Record(u"first ", text, found); }
  HRESULT STDMETHODCALLTYPE FindNext(const WCHAR* text, bool* found) override { return Record(u"next ", text, found); }
  HRESULT STDMETHODCALLTYPE FindPrevious(const WCHAR* text, bool* found) override {
    return Record(u"previous ", text, found);
  }
  std::vector<std::u16string> searches;
  std::u16string lacking = u"missing";

 private:
  // The kind carries its own trailing space, so FindNext with "kestrel" gives the entry "next
  // kestrel". The entry is made before the result is decided, and a text that is not found still
  // returns S_OK with `found` false.
  HRESULT Record(const char16_t* kind, const WCHAR* text, bool* found) {
    searches.push_back(kind + std::u16string(text));
    *found = text != lacking;
    return S_OK;
  }
};

// A window manager with a single window: the active window, the target window and GetWindow with
// whatever index all lead to g_window.
class FakeWindows final : public LegacyModule<FakeWindows, ModuleInterface<YIWindowManager>> {
 public:
  FakeWindows() : LegacyModule(u"{00000000-0000-0000-0000-000000000001}") {}
  int STDMETHODCALLTYPE GetWindowCount() override { return 1; }
  YIWindow* STDMETHODCALLTYPE GetWindow(int) override { return GetActiveWindow(); }
  bool STDMETHODCALLTYPE WindowManagerReserved1(UINT_PTR, UINT_PTR) override { return false; }
  void STDMETHODCALLTYPE CloseWindow(YIWindow*) override {}
  bool STDMETHODCALLTYPE AddWindow(YIWindow*) override { return false; }
  bool STDMETHODCALLTYPE WindowManagerReserved2(UINT_PTR, UINT_PTR) override { return false; }
  // Defined further down, because the body needs g_window, which is declared after this class.
  YIWindow* STDMETHODCALLTYPE GetActiveWindow() override;
  void STDMETHODCALLTYPE ActivateWindow(YIWindow*) override {}
  YIWindow* STDMETHODCALLTYPE GetTargetWindow() override { return GetActiveWindow(); }
  void STDMETHODCALLTYPE SetTargetWindow(YIWindow*) override {}
  int STDMETHODCALLTYPE WindowManagerReserved3(YIWindow*) override { return -1; }
  bool STDMETHODCALLTYPE CloseWindowEx(YIWindow*, UINT_PTR, UINT_PTR) override { return false; }

 private:
  // Private, so that no test can put the object on the stack or delete it directly; its life is
  // left to the reference count.
  ~FakeWindows() override = default;
};

// The factories below are plain functions with no object to belong to, so they reach the running
// test's fakes through these pointers. The fixture's constructor sets them and its destructor
// clears them; a test may null one earlier to take that service or page away.
RecordingDocks* g_docks = nullptr;
RecordingActions* g_actions = nullptr;
FakeOldWindow* g_window = nullptr;

// The caller gets a reference of its own and has to release it. With g_window null the answer is
// null, which is how a test plays a browser without a page.
YIWindow* FakeWindows::GetActiveWindow() {
  if (g_window) g_window->AddRef();
  return g_window;
}

// Detach leaves the new reference to the caller. The null answer is needed by the test that takes
// the dock manager away and then asks the dock for its place again.
IUnknown* CurrentDocks() { return g_docks ? UnknownPtr(static_cast<YzIDockManager*>(g_docks)).Detach() : nullptr; }
IUnknown* CurrentActions() { return UnknownPtr(static_cast<YzIActionManager*>(g_actions)).Detach(); }
IUnknown* MakeFakeWindows() { return static_cast<YIWindowManager*>(FakeWindows::Make().Detach()); }

// Registers the fakes and starts the host, but does not make the dock: that happens at the first
// Dock() call. A test that needs certain settings from the start therefore writes them to
// properties_ before it calls Dock().
class SearchDockTest : public LegacyServicesTest {
 protected:
  // The globals come first, since the factories read them, and the services are registered before
  // the host is made and initialised, so that they are in place for whatever is looked up during
  // that. page_ is declared before pageWindow_, so it exists when its address is passed here.
  SearchDockTest() : pageWindow_(&page_) {
    g_docks = &docks_;
    g_actions = &actions_;
    g_window = &pageWindow_;
    plugins_.factories = {{MakeContract("DockManager"), &CurrentDocks},
                          {MakeContract("ActionManager"), &CurrentActions},
                          {"windowmanager.yx", &MakeFakeWindows},
                          {"searchdock.yx", &CreateSearchDockModule}};
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    // The temporary copy adds a reference and Detach leaves it with the pointer handed to Add, so
    // events_ keeps its own and the tests can go on firing events through it.
    core_.Add("EventService", static_cast<YzIEventService*>(ComPtr<EventService>(events_).Detach()));
    UnknownPtr made = UnknownPtr::Adopt(CreateV2Client());
    // Held as the concrete class rather than the interface because the companion test calls
    // AddPluginForTesting on it. The downcast relies on CreateV2Client making a V2Client.
    host_ = ComPtr<V2Client>(static_cast<V2Client*>(made.As<YzIV2Client>().Get()));
    host_->Initialize(0, YziHandle::Create(parent_, 0, false, parent_).Get());
  }
  // Taken down from the inside out: the dock is finalised while the host and the services still
  // work, then the host goes, then the plug-in service drops its modules. The globals are cleared
  // last, since the fakes reached through them may be asked for until that point.
  ~SearchDockTest() override {
    if (dock_) {
      dock_->FinalizePlugin();
      dock_.Release();
    }
    host_->Terminate();
    host_.Reset();
    plugins_.ReleaseAllPlugins();
    core_.Remove("PluginService");
    g_docks = nullptr;
    g_actions = nullptr;
    g_window = nullptr;
  }

  // The module as the host meets it: initialised and with its window under the test window.
  YIDockPlugin* Dock() {
    // Made once and then reused, so later calls do not initialise the module again. If the module
    // or its dock face cannot be had, dock_ stays empty and null is returned, which is why tests
    // begin with ASSERT_TRUE(Dock()).
    if (!dock_) {
      UnknownPtr module;
      plugins_.GetPlugin("searchdock.yx", nullptr, module.Put());
      YIDockPlugin* face = nullptr;
      if (module) module->QueryInterface(__uuidof(YIDockPlugin), reinterpret_cast<void**>(&face));
      dock_ = LegacyInterfacePtr<YIDockPlugin>(face);
      if (dock_) {
        // InitializePlugin comes before CreateWindow, and the window must exist before Edit() or
        // Module().Window().GetHwnd() is of use to a test.
        dock_->InitializePlugin();
        dock_->CreateWindow(parent_);
      }
    }
    return dock_.Get();
  }
  LegacyInterfacePtr<YISearchDock> SearchFace() {
    YISearchDock* face = nullptr;
    if (Dock()) Dock()->QueryInterface(__uuidof(YISearchDock), reinterpret_cast<void**>(&face));
    return LegacyInterfacePtr<YISearchDock>(face);
  }
  // Dereferences the result of Dock() unchecked, so call it only after the dock is known to exist.
  // The cast holds because the "searchdock.yx" factory is CreateSearchDockModule.
  SearchDock& Module() { return *static_cast<SearchDock*>(Dock()); }
  HWND Edit() { return Module().Window().KeywordEdit(); }
  // The message goes straight to PreTranslateMessage and is never dispatched; true means that the
  // dock took the key. Its target is the keyword box in each call, so a differing answer for the
  // same key comes from the focus, not from the message.
  bool Key(UINT key) {
    MSG message{Edit(), WM_KEYDOWN, key, 0, 0, {}};
    return Dock()->PreTranslateMessage(&message);
  }
  // Types into the keyword box as the user does.
  void TypeKeyword(const std::u16string& text) { SetWindowTextW(Edit(), text.c_str()); }
  // Lets the incremental search's timer run until the page saw `count` searches.
  bool SearchesReach(std::size_t count) {
    // At least `count` is enough to stop waiting; a test that cares about surplus searches
    // compares the whole list afterwards.
    return tw::testing::PumpUntil([&] { return page_.searches.size() >= count; });
  }

  // Members are destroyed in reverse order after the destructor's body has run. The body has then
  // released dock_ and host_, so the fakes declared here outlive both of them.
  tw::testing::ScriptedBoxes boxes_;
  tw::testing::TestWindow parent_;
  FakePluginService plugins_;
  RecordingDocks docks_;
  RecordingActions actions_;
  FakeFindPage page_;
  FakeOldWindow pageWindow_;
  ComPtr<EventService> events_ = EventService::Create();
  ComPtr<V2Client> host_;
  LegacyInterfacePtr<YIDockPlugin> dock_;
};

TEST_F(SearchDockTest, TheDockAnswersItsTablesAndTheDockWindowIdWithTheSameObject) {
  ASSERT_TRUE(Dock());
  void* windowFace = nullptr;
  void* pluginFace = nullptr;
  ASSERT_EQ(Dock()->QueryInterface(__uuidof(YIDockWindow), &windowFace), S_OK);
  ASSERT_EQ(Dock()->QueryInterface(__uuidof(YIPlugin), &pluginFace), S_OK);
  // Compared as bare addresses: the dock window and plug-in faces must be the very pointer of the
  // dock face, not merely belong to the same object.
  EXPECT_EQ(windowFace, static_cast<void*>(Dock()));
  EXPECT_EQ(pluginFace, static_cast<void*>(Dock()));
  // Two releases for the two successful queries above; as the pointers are equal, both can go
  // through Dock().
  Dock()->Release();
  Dock()->Release();
  for (const IID& iid : {__uuidof(YISearchDock), __uuidof(YISearchResultListener), __uuidof(YIWindowEventSink),
                         __uuidof(YISkinEventSink), __uuidof(YIActionProvider)}) {
    IUnknown* face = nullptr;
    EXPECT_EQ(Dock()->QueryInterface(iid, reinterpret_cast<void**>(&face)), S_OK);
    if (face) face->Release();
  }
  // The event manager reaches the listeners through the sinks' common head.
  YIEventSink* sink = nullptr;
  ASSERT_EQ(Dock()->QueryInterface(__uuidof(YIEventSink), reinterpret_cast<void**>(&sink)), S_OK);
  // The common head has to say which events it wants. The dock takes window events and search
  // results and turns browse events down.
  EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YIWindowEventSink)));
  EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YISearchResultListener)));
  EXPECT_FALSE(sink->IsEventEnabled(__uuidof(YIBrowseEventSink)));
  sink->Release();
  // Starts as a non-null value, so the null check after the refused query proves that
  // QueryInterface cleared it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(Dock()->QueryInterface(__uuidof(YIPanelPlugin), &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(TakeText([&] { WCHAR* g = nullptr; Dock()->GetPluginGuid(&g); return g; }()), kSearchDockGuid);
}

TEST_F(SearchDockTest, WithoutSettingsTheDockSitsBelowUsesItselfForFindAndAsksTheDockManagerForItsPlace) {
  auto search = SearchFace();
  ASSERT_TRUE(search);
  EXPECT_TRUE(search->IsNativeFindDisabled());
  EXPECT_TRUE(search->IsSetFocusIfNoFocus());
  const SearchDockSettings& settings = Module().Settings();
  EXPECT_FALSE(settings.topDocking);
  EXPECT_TRUE(settings.tieupSearchBar);
  EXPECT_FALSE(settings.autoShow);
  EXPECT_FALSE(settings.disableIncrementalSearch);
  EXPECT_EQ(settings.incrementalInterval, 0u);
  // The fake manager starts at kYzDockBottom, which the dock translates to 3; with kYzDockTop it
  // answers 1. The second answer follows the changed field, so the position is asked for anew at
  // each call.
  EXPECT_EQ(Dock()->GetInitialPosition(), 3u);
  docks_.position = kYzDockTop;
  EXPECT_EQ(Dock()->GetInitialPosition(), 1u);
  // 31 is the fake manager's height, while the smallest and largest heights reported below are the
  // dock's own 27.
  EXPECT_EQ(Dock()->GetInitialHeight(), 31u);
  UINT kind = 0, minimum = 0, maximum = 0;
  bool flag = true, last = true;
  EXPECT_EQ(Dock()->GetInitDockState(&kind, &flag, &minimum, &maximum, &last), S_OK);
  EXPECT_EQ(std::vector<UINT>({kind, minimum, maximum}), std::vector<UINT>({1, 27, 27}));
  EXPECT_FALSE(flag || last);
  // One null out pointer is enough to be refused, even though the other four are valid.
  EXPECT_EQ(Dock()->GetInitDockState(&kind, nullptr, &minimum, &maximum, &last), E_POINTER);
  // Nulling the global is not enough by itself: the plug-in service must also drop the manager it
  // already holds, so that the next request runs the factory and gets null. The dock then falls
  // back to position 1 and height 27.
  g_docks = nullptr;
  plugins_.ReleasePlugin(MakeContract("DockManager").c_str());
  EXPECT_EQ(Dock()->GetInitialPosition(), 1u);
  EXPECT_EQ(Dock()->GetInitialHeight(), 27u);
}

TEST_F(SearchDockTest, ChangingTheTopDockingSettingMovesTheDockWhenTheOptionsApply) {
  ASSERT_TRUE(Dock());
  properties_.SetValue(u"client.SearchDock-TopDocking", u"true");
  // The number has to fill the whole text: "12x" counts as 0, not as its leading 12.
  properties_.SetValue(u"client.SearchDock-IntervalIncrementalSearch", u"12x");
  // The move is checked directly afterwards without pumping messages, so the dock has to act
  // before FireEventNow returns.
  events_->FireEventNow(u"Option.Apply", YziStringDictionary::Create().Get(), nullptr);
  EXPECT_EQ(docks_.calls, std::vector<std::u16string>({tw::WideFormat(u"position %s 0", kSearchDockGuid)}));
  EXPECT_EQ(Module().Settings().incrementalInterval, 0u) << "an unparsable interval gives 0";
  events_->FireEventNow(u"Option.Changed", YziStringDictionary::Create().Get(), nullptr);
  EXPECT_EQ(docks_.calls.size(), 1u) << "an unchanged side moves nothing";
}

TEST_F(SearchDockTest, KeysInTheKeywordBoxAreTakenAndKeysElsewhereAreLeftAlone) {
  ASSERT_TRUE(Dock());
  // The dock takes keys only while the keyword box has the focus, so the focus is set and
  // confirmed first; otherwise the failures below would say nothing about the keys.
  SetFocus(Edit());
  ASSERT_EQ(GetFocus(), Edit());
  EXPECT_TRUE(Key(VK_TAB));
  EXPECT_TRUE(docks_.calls.empty() && actions_.run.empty()) << "Tab is only swallowed";
  EXPECT_TRUE(Key(VK_UP));
  EXPECT_TRUE(Key(VK_DOWN));
  // One entry for Up and one for Down: both send the focus to the page.
  EXPECT_EQ(actions_.run, std::vector<std::u16string>({u"SetFocusView", u"SetFocusView"}));
  // A character key is left alone so that it reaches the edit control as ordinary typing.
  EXPECT_FALSE(Key('A'));
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_EQ(docks_.calls, std::vector<std::u16string>({tw::WideFormat(u"visible %s 0", kSearchDockGuid)}));
  // Key() still aims the message at the keyword box; moving the focus is the single change from
  // the Esc that was taken above.
  SetFocus(parent_);
  EXPECT_FALSE(Key(VK_ESCAPE)) << "Esc in the page is the page's";
  EXPECT_EQ(docks_.calls.size(), 1u);
}

TEST_F(SearchDockTest, HidingTheDockGivesThePageTheFocus) {
  ASSERT_TRUE(Dock());
  Dock()->SetVisible(false);
  EXPECT_EQ(actions_.run, std::vector<std::u16string>({u"SetFocusView"}));
}

TEST_F(SearchDockTest, TypingSearchesThePageOnceTheTextIsStillAndTheWheelFindsNextAndPrevious) {
  ASSERT_TRUE(Dock());
  TypeKeyword(u"kestrel");
  ASSERT_TRUE(SearchesReach(1));
  EXPECT_EQ(page_.searches, std::vector<std::u16string>({u"first kestrel"}));
  HWND edit = Edit();
  // The wheel's turn sits in the high word of wParam as a signed 16-bit number. WORD(-120) is
  // 0xFF88, so wParam carries 0xFF880000 and reads back as -120, one notch towards the user.
  MSG down{edit, WM_MOUSEWHEEL, WPARAM(MAKELONG(0, WORD(-120))), 0, 0, {}};
  MSG up{edit, WM_MOUSEWHEEL, WPARAM(MAKELONG(0, 120)), 0, 0, {}};
  // Same turn as `up` but aimed at the parent window, so the refusal below shows that the dock
  // looks at which window the wheel message is for.
  MSG elsewhere{parent_, WM_MOUSEWHEEL, WPARAM(MAKELONG(0, 120)), 0, 0, {}};
  EXPECT_TRUE(Dock()->PreTranslateMessage(&down));
  EXPECT_TRUE(Dock()->PreTranslateMessage(&up));
  EXPECT_FALSE(Dock()->PreTranslateMessage(&elsewhere));
  // The page's own find text is not the keyword yet: the finds start the typed search again,
  // once the wheel is still.
  ASSERT_TRUE(SearchesReach(2));
  // Two notches in opposite directions add one search, not two, and it is a "first" rather than a
  // "next" or "previous".
  EXPECT_EQ(page_.searches, std::vector<std::u16string>({u"first kestrel", u"first kestrel"}));
}

TEST_F(SearchDockTest, TwoWordsGiveASeparatorAndAButtonEachAndTheKeywordReachesTheSearchText) {
  ASSERT_TRUE(Dock());
  YSearchWnd& window = Module().Window();
  // The character between the words is the ideographic space, which splits words like a plain one,
  // and the quotes around "red" are dropped. When changing the text, keep a letter after the
  // escape that is no hex digit: \x swallows every hex digit that follows it.
  TypeKeyword(u"\"red\"\x3000kestrel");
  EXPECT_EQ(window.Words(), std::vector<std::u16string>({u"red", u"kestrel"}));
  // 100 and 101 are the two fixed buttons and 0 is the separator. Each word then has 200 plus its
  // index, so "red" gets 200 and "kestrel" 201.
  EXPECT_EQ(window.ButtonCommands(), std::vector<int>({100, 101, 0, 200, 201}));
  EXPECT_EQ(window.GetSearchText(), u"red kestrel");
  TypeKeyword(u"   ");
  // Blanks alone give no word, and the separator goes together with the word buttons.
  EXPECT_EQ(window.ButtonCommands(), std::vector<int>({100, 101}));
  // The dock's own text setter keeps the buttons.
  TypeKeyword(u"a b");
  auto search = SearchFace();
  search->SetKeyword(u"c");
  // Lets whatever the text change has queued run first, so that the check below would catch a late
  // rebuild of the buttons.
  tw::testing::PumpMessages();
  EXPECT_EQ(window.Words(), std::vector<std::u16string>({u"a", u"b"}));
  EXPECT_EQ(TakeText([&] { WCHAR* t = nullptr; search->GetKeyword(&t); return t; }()), u"c");
  // The search text is joined from the words, still "a" and "b", while GetKeyword reads the box,
  // which now holds "c".
  EXPECT_EQ(TakeText([&] { WCHAR* t = nullptr; search->GetSearchText(&t); return t; }()), u"a b");
}

// Every button but the separator carries its data object: its image from the bar's own lists
// (image type 1), its text as a right-side label, and the back button's drop-down file.
TEST_F(SearchDockTest, EachButtonButTheSeparatorCarriesItsImageTextAndDropDownFile) {
  ASSERT_TRUE(Dock());
  YSearchWnd& window = Module().Window();
  TypeKeyword(u"red");
  ASSERT_EQ(window.ButtonCommands(), std::vector<int>({100, 101, 0, 200}));
  // Indexed by button position like `texts`. The entries at index 2 are fillers: the loop leaves
  // the separator before it reads them.
  const UINT images[] = {1, 2, 0, 0};
  const std::u16string texts[] = {u"次を検索", u"前を検索", u"", u"red"};
  for (int i = 0; i < 4; ++i) {
    TBBUTTON button{};
    // The toolbar is the bar's child with id 2. TB_GETBUTTON copies the button's record, whose
    // dwData holds the data object as a plain pointer; the test adds no reference for it and so
    // releases none.
    SendMessageW(GetDlgItem(window.GetHwnd(), 2), TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button));
    auto* data = reinterpret_cast<YIToolBarButtonData*>(button.dwData);
    if (i == 2) {
      EXPECT_EQ(data, nullptr) << "the separator";
      continue;
    }
    ASSERT_TRUE(data) << i;
    ComPtr<YIToolBarButtonDataEx> ex;
    ASSERT_EQ(data->QueryInterface(__uuidof(YIToolBarButtonDataEx), ex.PutVoid()), S_OK);
    EXPECT_EQ(ex->GetButtonImageType(), 1u);
    EXPECT_EQ(data->GetButtonImageIndex(), images[i]);
    EXPECT_TRUE(data->IsShowButtonRightLabel());
    EXPECT_EQ(TakeText([&] { WCHAR* t = nullptr; data->GetButtonText(&t); return t; }()), texts[i]);
    EXPECT_EQ(TakeText([&] { WCHAR* t = nullptr; data->GetPopupMenuFile(&t); return t; }()), u"GoBackPopup.xml");
  }
}

// Docked under the page, the bar's top edge is the shadow line with the light line below it,
// then the face; the label is written from the left edge in the text colour.
TEST_F(SearchDockTest, TheBarUnderThePageDrawsItsBorderLinesOverTheFace) {
  ASSERT_TRUE(Dock());
  HWND bar = Module().Window().GetHwnd();
  ASSERT_TRUE(bar);
  // Fixes the size to the canvas, so the sampled column 396 and the last row 26 lie inside the bar
  // wherever the dock was laid out before.
  SetWindowPos(bar, nullptr, 0, 0, 400, 27, SWP_NOZORDER | SWP_NOACTIVATE);
  tw::testing::DibCanvas canvas(400, 27);
  // The bar's background as the window manager asks for it before the controls paint.
  EXPECT_TRUE(SendMessageW(bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc), 0));
  // GetSysColor gives red in the lowest byte while the canvas is read with red on top, so the two
  // ends are swapped: a system colour of 0x010203 becomes 0x030201.
  auto rgb = [](int index) {
    const COLORREF c = GetSysColor(index);
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  };
  // Right of the close button, where no control covers the bar.
  EXPECT_EQ(canvas.At(396, 0) & 0xFFFFFF, rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(canvas.At(396, 1) & 0xFFFFFF, rgb(COLOR_WINDOW));
  EXPECT_EQ(canvas.At(396, 2) & 0xFFFFFF, rgb(COLOR_BTNFACE));
  EXPECT_EQ(canvas.At(396, 26) & 0xFFFFFF, rgb(COLOR_BTNFACE)) << "no line at the bottom edge";
}

TEST_F(SearchDockTest, ASearchBarSearchFillsTheDockAndShowsItWhenAskedWithoutTheFocus) {
  ASSERT_TRUE(Dock());
  properties_.SetValue(u"client.SearchDock-AutoShow", u"true");
  // Dock() has already run this once, before AutoShow was set; the second run makes the dock read
  // its settings again.
  Dock()->InitializePlugin();
  YISearchResultListener* listener = nullptr;
  Dock()->QueryInterface(__uuidof(YISearchResultListener), reinterpret_cast<void**>(&listener));
  ASSERT_TRUE(listener);
  EXPECT_TRUE(listener->OnSearch(0, u"red kestrel"));
  // The same text a second time must show the dock again but leave the history at one entry.
  listener->OnSearch(0, u"red kestrel");
  listener->Release();
  YSearchWnd& window = Module().Window();
  // The box gets the first word alone, while the word buttons and the history come from the whole
  // text.
  EXPECT_EQ(window.GetKeyword(), u"red");
  EXPECT_EQ(window.Words(), std::vector<std::u16string>({u"red", u"kestrel"}));
  EXPECT_EQ(window.History(), std::vector<std::u16string>({u"red kestrel"})) << "one entry for the same text";
  // 257 is 256 + 1. The page-find command shows the dock with a plain 1, so the logged flags tell
  // the two ways of showing it apart.
  const std::u16string shown = tw::WideFormat(u"visible %s 257", kSearchDockGuid);
  EXPECT_EQ(docks_.calls, std::vector<std::u16string>({shown, shown}));
}

// The active tab's page, which hands out the text of its last find as the engines do: a variant.
class FindTextBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  // The comma runs the assignment first and then makes S_OK the value returned. The other fakes
  // below use the same form.
  STDMETHODIMP GetBrowserId(YzIString** id) override { return *id = YziString::FromChars(u"page"), S_OK; }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    // With findText empty the page has no last find to report: S_FALSE, and `*value` is left as it
    // was.
    if (std::u16string(name) != u"find-text" || findText.empty()) return S_FALSE;
    *value = VariantPtr::Adopt(NewVariantFromString(findText.c_str())).Detach();
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }
  std::u16string findText;
};
class OneTabShown final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  // The temporary ComPtr adds a reference and Detach gives it to the caller, so `shown` keeps its
  // own.
  STDMETHODIMP GetActiveTab(YzITab** tab) override { return *tab = ComPtr<YzITab>(shown.Get()).Detach(), S_OK; }
  ComPtr<FakeTab> shown;
};
OneTabShown* g_tabs = nullptr;
IUnknown* CurrentTabs() { return UnknownPtr(static_cast<YzITabManager*>(g_tabs)).Detach(); }

TEST_F(SearchDockTest, FindNextAndPreviousOfTheTextThePageLastFoundGoForwardsAndBackwards) {
  FindTextBrowser page;
  OneTabShown tabs;
  tabs.shown = ComPtr<FakeTab>(FakeTab::Make(u"tab0", nullptr).Get());
  tabs.shown->SetBrowser(&page);
  g_tabs = &tabs;
  plugins_.factories[MakeContract("TabManager")] = &CurrentTabs;
  ASSERT_TRUE(Dock());
  YSearchWnd& window = Module().Window();
  TypeKeyword(u"kestrel");
  ASSERT_TRUE(SearchesReach(1));
  // From here the page reports the keyword as its last found text, so the finds can continue from
  // it. They reach the page within the call: the list below is compared without waiting for the
  // timer.
  page.findText = u"kestrel";
  window.FindNext();
  window.FindPrevious();
  window.FindPrevious();
  EXPECT_EQ(page_.searches, std::vector<std::u16string>({u"first kestrel", u"next kestrel", u"previous kestrel", u"previous kestrel"}));
  // Another word in the box starts its own search, as typing it would.
  TypeKeyword(u"heron");
  // The page still reports "kestrel", which is not the word in the box, so the backward direction
  // is not used and a "first" search is started. It is the fifth entry after the four above.
  window.FindPrevious();
  ASSERT_TRUE(SearchesReach(5));
  EXPECT_EQ(page_.searches.back(), u"first heron");
  // `page` and `tabs` are locals of this test, so the tab must let go of its browser and the
  // plug-in service of the tab manager before they go out of scope.
  tabs.shown->SetBrowser(nullptr);
  plugins_.ReleaseAllPlugins();
  g_tabs = nullptr;
}

TEST_F(SearchDockTest, FindNextRemembersTheWordOnceAtTheEndAlsoWithoutAPage) {
  ASSERT_TRUE(Dock());
  YSearchWnd& window = Module().Window();
  // Without a page nothing can be searched, which leaves the history as the one visible effect of
  // FindNext.
  g_window = nullptr;
  for (const char16_t* word : {u"one", u"two", u"one"}) {
    TypeKeyword(word);
    window.FindNext();
  }
  // A repeated word moves to the end instead of being added twice: {one}, then {one, two}, then
  // {two, one}.
  EXPECT_EQ(window.History(), std::vector<std::u16string>({u"two", u"one"}));
}

// A data object offering the formats given, each as its text.
class FormatsObject final : public tw::ComObject<FormatsObject, IDataObject> {
 public:
  std::vector<std::pair<CLIPFORMAT, std::u16string>> offered;
  // The first entry with the asked clipboard format wins; the other fields of the request, such as
  // the medium wanted, are not looked at.
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    for (const auto& [id, text] : offered) {
      if (id != format->cfFormat) continue;
      // These three formats carry bytes, here the text in UTF-8; every other format, the ones with
      // a W in the name included, is written as UTF-16.
      const bool narrow = id == CF_TEXT || id == RegisterClipboardFormatW(u"UniformResourceLocator") ||
                          id == RegisterClipboardFormatW(u"FileName");
      const std::string bytes = tw::Utf16ToUtf8(text);
      // Counts the terminating zero, which is copied along from c_str(): "x" takes 2 bytes as
      // narrow text, "plain" takes (5 + 1) * 2 = 12 as wide.
      const std::size_t size = narrow ? bytes.size() + 1 : (text.size() + 1) * 2;
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
      void* at = GlobalLock(block);
      if (narrow) memcpy(at, bytes.c_str(), size);
      else memcpy(at, text.c_str(), size);
      GlobalUnlock(block);
      medium->tymed = TYMED_HGLOBAL;
      medium->hGlobal = block;
      // With no release object set, the receiver owns the block and frees it through
      // ReleaseStgMedium.
      medium->pUnkForRelease = nullptr;
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    for (const auto& entry : offered)
      if (entry.first == format->cfFormat) return S_OK;
    return DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// Registering a name again yields the id it already has, so these ids match the ones any other
// code gets for the same names.
CLIPFORMAT Format(const char16_t* name) { return CLIPFORMAT(RegisterClipboardFormatW(name)); }

TEST_F(SearchDockTest, ADropTakesTheFirstFormatOfItsOrderAndTheBrowsersOwnDragsGiveNothing) {
  struct Case {
    std::vector<std::pair<CLIPFORMAT, std::u16string>> offered;
    std::u16string text;
    bool anyFormat;
  };
  const std::vector<Case> cases = {
      {{{CF_UNICODETEXT, u"plain"}, {Format(u"UniformResourceLocatorW"), u"http://a/"}}, u"http://a/", true},
      {{{Format(u"UniformResourceLocator"), u"http://b/"}, {CF_UNICODETEXT, u"plain"}}, u"http://b/", true},
      {{{CF_UNICODETEXT, u"selected words"}}, u"selected words", true},
      {{{Format(u"FileNameW"), u"/tmp/wide"}, {Format(u"FileName"), u"/tmp/narrow"}, {CF_TEXT, u"x"}}, u"/tmp/narrow", true},
      {{{Format(u"ObjectW"), u"tabgroup://1"}}, u"", true},
      {{{Format(u"ObjectW"), u"bookmark://2"}}, u"", true},
      {{{Format(u"ObjectW"), u"no-drop://"}}, u"", true},
      {{{Format(u"ObjectW"), u"other"}}, u"other", true},
      {{}, u"", false},
  };
  for (const Case& c : cases) {
    auto data = FormatsObject::Make();
    data->offered = c.offered;
    bool anyFormat = false;
    EXPECT_EQ(CDropTarget::DropText(data.Get(), &anyFormat), c.text);
    // The expected text is printed to show which case of the table failed.
    EXPECT_EQ(anyFormat, c.anyFormat) << tw::Utf16ToUtf8(c.text);
  }
}

TEST_F(SearchDockTest, ADroppedTextFillsTheKeywordBoxAndIsSearchedWhenStill) {
  ASSERT_TRUE(Dock());
  // Detach turns the smart pointer into a raw one that holds a reference; the Release after the
  // drop gives it back.
  CDropTarget* target = CDropTarget::Make(Module().Window().GetHwnd()).Detach();
  auto data = FormatsObject::Make();
  data->offered = {{CF_UNICODETEXT, u"kestrel"}};
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(data.Get(), 0, POINTL{}, &effect), S_OK);
  // The effect passed in was COPY alone, so the target replaces it with all three: 1 | 2 | 4 = 7.
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
  EXPECT_EQ(target->Drop(data.Get(), 0, POINTL{}, &effect), S_OK);
  target->Release();
  EXPECT_EQ(Module().Window().GetKeyword(), u"kestrel");
  // The drop itself just fills the box; the search follows from the same timer as typing, so the
  // test has to wait for it.
  ASSERT_TRUE(SearchesReach(1));
  EXPECT_EQ(page_.searches, std::vector<std::u16string>({u"first kestrel"}));
}

// The drop face the legacy drag-and-drop module knows the window by: it takes what carries text,
// and a drop puts the text into the keyword box, which searches it; anything else it refuses.
TEST_F(SearchDockTest, TheLegacyDropSinkTakesDroppedTextIntoTheKeywordBoxAndRefusesOtherData) {
  ASSERT_TRUE(Dock());
  // Borrowed from the window and so never released here, unlike `asked`, which releases the
  // reference from its own query.
  YIDataDropSink* sink = Module().Window().DataDropSink();
  ASSERT_TRUE(sink);
  ComPtr<YIDataDropSink> asked;
  EXPECT_EQ(sink->QueryInterface(__uuidof(YIDataDropSink), asked.PutVoid()), S_OK);
  HWND window = Module().Window().GetHwnd();
  DWORD effect = DROPEFFECT_COPY;
  // A URL format alone is refused by this face, although CDropTarget accepts the same format; the
  // two drop faces do not share their rule.
  const struct {
    std::vector<std::pair<CLIPFORMAT, std::u16string>> offered;
    DWORD accepted;
  } refused[] = {
      {{}, 0},
      {{{Format(u"UniformResourceLocatorW"), u"https://example.test/"}}, 0},
  };
  for (const auto& c : refused) {
    auto data = FormatsObject::Make();
    data->offered = c.offered;
    EXPECT_EQ(sink->DragOver(window, data.Get(), 0, POINTL{}, &effect, 0), c.accepted);
    EXPECT_FALSE(sink->Drop(window, data.Get(), 0, POINTL{}, &effect));
  }
  EXPECT_EQ(Module().Window().GetKeyword(), u"");

  // The data object writes CF_TEXT as bytes and CF_UNICODETEXT as UTF-16, so the two rounds cover
  // both ways of reading the text.
  for (CLIPFORMAT text : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_UNICODETEXT)}) {
    auto data = FormatsObject::Make();
    data->offered = {{text, u"kestrel"}};
    // DragEnter answers 0 even for data the sink will take. DragOver's answer is the one that
    // tells: 1 for text, 0 for the refused data above.
    EXPECT_EQ(sink->DragEnter(window, data.Get(), 0, POINTL{}, &effect), 0u);
    EXPECT_EQ(sink->DragOver(window, data.Get(), 0, POINTL{}, &effect, 0), 1u) << text;
    EXPECT_EQ(sink->DragNotify(window, data.Get(), POINTL{}, 0), 0u);
    EXPECT_TRUE(sink->Drop(window, data.Get(), 0, POINTL{}, &effect)) << text;
    EXPECT_EQ(Module().Window().GetKeyword(), u"kestrel") << text;
  }
  ASSERT_TRUE(SearchesReach(1));
  // Only the first entry is compared, so the test does not depend on how many searches two drops
  // of the same text lead to.
  EXPECT_EQ(page_.searches.front(), u"first kestrel");
}

// The page-find command and the provider requests as the bridge hands them to the dock and the
// search bar.
HRESULT Bridge(const char16_t* name, std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
  auto parameters = YziStringDictionary::Create();
  for (const auto& [key, value] : values) parameters->SetValue(key, value);
  auto event = FakeEvent::Make(parameters.Get());
  return OnSearchBridgeEvent(name, event.Get());
}

TEST_F(SearchDockTest, FindThisPageShowsAHiddenDockWithTheSelectionFocusesItAndThenHidesIt) {
  ASSERT_TRUE(Dock());
  HWND window = Module().Window().GetHwnd();
  // The command picks its action from the window's real state: hidden means show, shown without
  // the focus means take the focus, and focused means hide. This sets the first of the three.
  ShowWindow(window, SW_HIDE);
  EXPECT_EQ(Bridge(u"SearchManager.FindThisPage", {{u"keywords", u"kestrel"}}), S_OK);
  EXPECT_EQ(Module().Window().GetKeyword(), u"kestrel");
  const std::u16string shown = tw::WideFormat(u"visible %s 1", kSearchDockGuid);
  const std::u16string hidden = tw::WideFormat(u"visible %s 0", kSearchDockGuid);
  EXPECT_EQ(docks_.calls, std::vector<std::u16string>({shown}));
  // Shown with the focus elsewhere, the command takes the focus into the keyword box.
  ShowWindow(window, SW_SHOW);
  SetFocus(parent_);
  EXPECT_EQ(Bridge(u"SearchManager.FindThisPage", {}), S_OK);
  EXPECT_EQ(GetFocus(), Edit());
  // Still the single show call: moving the focus does not go through the dock manager.
  EXPECT_EQ(docks_.calls.size(), 1u);
  // With the focus inside, it closes the dock.
  EXPECT_EQ(Bridge(u"SearchManager.FindThisPage", {}), S_OK);
  EXPECT_EQ(docks_.calls, std::vector<std::u16string>({shown, hidden}));
}

TEST_F(SearchDockTest, WithTheEnginesOwnFindChosenFindThisPageLeavesTheDockAlone) {
  // Set before Dock() so that the first initialisation reads it. The spelling is part of the key:
  // another spelling would be another setting and leave the dock's own find switched on.
  properties_.SetValue(u"client.SearchDock-DisableNaitiveFind", u"false");
  ASSERT_TRUE(Dock());
  // No tab manager here: the engine's find has no browser to go to.
  EXPECT_EQ(Bridge(u"SearchManager.FindThisPage", {{u"keywords", u"kestrel"}}), E_FAIL);
  EXPECT_TRUE(docks_.calls.empty());
  EXPECT_EQ(Module().Window().GetKeyword(), u"");
}

// The tab manager's two ways to a page: the target tab of the target group, which the page-find
// command uses, and the active tab, which find-next uses. Each page records its commands.
class CommandBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  explicit CommandBrowser(std::u16string name) : name_(std::move(name)) {}
  STDMETHODIMP GetBrowserId(YzIString** id) override { return *id = YziString::FromStdString(name_), S_OK; }
  STDMETHODIMP GetProperty(LPCWSTR, IUnknown**) override { return S_FALSE; }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown**) override {
    // Stays empty when there are no parameters or no "direction" among them. The entry is then
    // just page and command, "target find"; with a direction it becomes "active find next".
    StringPtr direction;
    if (parameters) parameters->GetValue(u"direction", direction.Put());
    log.push_back(name_ + u" " + command + (direction ? u" " + GetStdStringFromInterface(direction.Get(), u"") : u""));
    return S_OK;
  }
  // Both pages' commands, in order.
  static inline std::vector<std::u16string> log;

 private:
  std::u16string name_;
};
class TargetGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetTargetTab(YzITab** tab) override { return *tab = ComPtr<YzITab>(target.Get()).Detach(), S_OK; }
  ComPtr<FakeTab> target;
};
// The two routes lead to different tabs with different browsers, so the name at the start of a log
// entry tells which route a command took.
class TargetAndActiveTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  TargetAndActiveTabs() {
    group.target = ComPtr<FakeTab>(FakeTab::Make(u"target", nullptr).Get());
    group.target->SetBrowser(&targetPage);
    active = ComPtr<FakeTab>(FakeTab::Make(u"active", nullptr).Get());
    active->SetBrowser(&activePage);
  }
  // The browsers are members of this object while the tabs are counted and may be held elsewhere,
  // so the tabs must forget them before they are destroyed.
  ~TargetAndActiveTabs() {
    group.target->SetBrowser(nullptr);
    active->SetBrowser(nullptr);
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override { return *tab = ComPtr<YzITab>(active.Get()).Detach(), S_OK; }
  STDMETHODIMP GetTargetGroup(YzITabGroup** out) override {
    return *out = ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(&group)).Detach(), S_OK;
  }
  CommandBrowser targetPage{u"target"}, activePage{u"active"};
  TargetGroup group;
  ComPtr<FakeTab> active;
};
TargetAndActiveTabs* g_pages = nullptr;
IUnknown* CurrentPages() { return UnknownPtr(static_cast<YzITabManager*>(g_pages)).Detach(); }

TEST_F(SearchDockTest, WithoutADockReadyForItFindThisPageSendsFindToTheTargetTabsPage) {
  // The case without a dock has to come first: once Dock() has run, the fixture keeps the dock for
  // the rest of the test.
  const struct {
    const char* what;
    bool dockLoaded;
  } cases[] = {{"no search dock", false}, {"the engine's own find chosen", true}};
  // Saved because the first round erases the entry; each round puts it back for the next.
  const auto dockFactory = plugins_.factories.at("searchdock.yx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TargetAndActiveTabs tabs;
    g_pages = &tabs;
    CommandBrowser::log.clear();
    plugins_.factories[MakeContract("TabManager")] = &CurrentPages;
    properties_.SetValue(u"client.SearchDock-DisableNaitiveFind", u"false");
    if (!c.dockLoaded) plugins_.factories.erase("searchdock.yx");
    else ASSERT_TRUE(Dock());
    EXPECT_EQ(Bridge(u"SearchManager.FindThisPage", {{u"keywords", u"kestrel"}}), S_OK);
    EXPECT_EQ(Bridge(u"SearchManager.FindNext", {}), S_OK);
    // The page-find command arrives without a direction and its keyword is not passed as one;
    // FindNext sends the same command to the active tab with the direction "next".
    EXPECT_EQ(CommandBrowser::log, std::vector<std::u16string>({u"target find", u"active find next"}));
    EXPECT_TRUE(docks_.calls.empty());
    // The service must drop the tab manager while `tabs` still exists, as the object is a local of
    // this round; the next round's factory then hands out its own.
    plugins_.ReleasePlugin(MakeContract("TabManager").c_str());
    plugins_.factories["searchdock.yx"] = dockFactory;
    g_pages = nullptr;
  }
}

// The id of a dock plug-in of another module that shares the dock area with the search dock.
constexpr char16_t kCompanion[] = u"{0199B465-EE8D-4e9e-8BDC-E61946AC8023}";

TEST_F(SearchDockTest, HidingTheDockHidesTheCompanionDockWhenItIsShown) {
  // The companion is hidden only if it is both visible and a dock; each of the other two rows
  // turns off one of the conditions.
  const struct {
    const char* what;
    bool visible, isDock, hidden;
  } cases[] = {{"shown", true, true, true}, {"hidden already", false, true, false}, {"not a dock", true, false, false}};
  ASSERT_TRUE(Dock());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowlessDock companion(kCompanion, u"Companion");
    companion.visible = c.visible;
    companion.isDock = c.isDock;
    host_->AddPluginForTesting(kCompanion, static_cast<YIDockPlugin*>(&companion));
    docks_.calls.clear();
    actions_.run.clear();
    Dock()->SetVisible(false);
    const std::vector<std::u16string> hideCompanion = {tw::WideFormat(u"visible %s 0", kCompanion)};
    EXPECT_EQ(docks_.calls, c.hidden ? hideCompanion : std::vector<std::u16string>{});
    // The focus goes to the page in each of the three cases, whatever happens to the companion.
    EXPECT_EQ(actions_.run, std::vector<std::u16string>({u"SetFocusView"}));
    // Removed before `companion` goes out of scope, so the host is not left with a pointer to a
    // dead local.
    host_->AddPluginForTesting(kCompanion, nullptr);
  }
}

TEST_F(SearchDockTest, ProviderRequestsNeedTheirTextsAndTheSearchBar) {
  // The texts are checked before the search bar is looked for: a missing uri, or an AddOpenSearch
  // with just uri and name, gives E_INVALIDARG. The last request has the text it needs and gets as
  // far as the search bar, which is not registered here, so it ends in E_FAIL.
  EXPECT_EQ(Bridge(u"SearchManagerHelper.AddSearchProvider", {}), E_INVALIDARG);
  EXPECT_EQ(Bridge(u"SearchManagerHelper.AddOpenSearch", {{u"uri", u"http://a/{searchTerms}"}, {u"name", u"A"}}),
            E_INVALIDARG);
  EXPECT_EQ(Bridge(u"SearchManagerHelper.AddSearchProvider", {{u"uri", u"http://a/os.xml"}}), E_FAIL);
}

TEST_F(SearchDockTest, TheCloseButtonSendsItsMessageOnlyForAPressReleasedOverIt) {
  std::vector<UINT> received;
  tw::testing::TestWindow target([&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != kSearchCloseClicked) return DefWindowProcW(window, message, wParam, lParam);
    received.push_back(message);
    return 0;
  });
  CloseButton button;
  const RECT place{0, 0, 15, 15};
  ASSERT_TRUE(button.Create(WS_CHILD | WS_VISIBLE, &place, target, 3));
  button.SetTarget(target);
  HWND window = button.GetHwnd();
  // Presses at (5, 5), inside the 15 by 15 button, and releases at `at`. SendMessageW returns
  // after the handling, so `received` can be checked without pumping messages.
  auto click = [&](UINT down, LPARAM at) {
    SendMessageW(window, down, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(window, WM_LBUTTONUP, 0, at);
  };
  click(WM_LBUTTONDOWN, MAKELPARAM(5, 5));
  EXPECT_TRUE(received.empty()) << "no message set: nothing is sent";
  button.SetMessage(kSearchCloseClicked);
  click(WM_LBUTTONDOWN, MAKELPARAM(40, 40));
  EXPECT_TRUE(received.empty()) << "released outside";
  EXPECT_FALSE(button.IsPressed());
  click(WM_LBUTTONDOWN, MAKELPARAM(5, 5));
  // Windows sends the double-click message in place of the second button-down, so the button must
  // treat it as a press too; otherwise every second click of a fast pair would be lost.
  click(WM_LBUTTONDBLCLK, MAKELPARAM(5, 5));
  EXPECT_EQ(received.size(), 2u);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.IsPressed());
  // Stands for the system breaking off the press, for instance when a dialog opens: the button has
  // to drop its pressed state without waiting for a button-up.
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(button.IsPressed());
  button.DestroyWindow();
}

// The close button's three looks, each in its normal, hot and pressed state: the skin's close
// part (one 16-pixel cell per state, normal, hot, pressed), the theme's caption button over the
// button face, and the classic cross.
class CloseButtonLookTest : public LegacyModuleTest {
 protected:
  // The button's pixel at (x, y) after it painted itself in the state: 0 normal, 1 hot, 2 pressed.
  std::uint32_t PaintedPixel(int state, int x, int y) {
    tw::testing::TestWindow parent;
    CloseButton button;
    const RECT place{0, 0, 15, 15};
    EXPECT_TRUE(button.Create(WS_CHILD | WS_VISIBLE, &place, parent, 3));
    // Pressed includes hot: state 2 also gets the mouse move first, as a real press has the
    // pointer over the button.
    if (state >= 1) SendMessageW(button.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    if (state == 2) SendMessageW(button.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    tw::testing::DibCanvas canvas(15, 15);
    RedrawWindow(button.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(PrintWindow(button.GetHwnd(), canvas.dc, PW_RENDERFULLCONTENT));
    // Ends the press before the window goes, so that nothing of it is carried into the next button
    // painted.
    if (state == 2) SendMessageW(button.GetHwnd(), WM_CANCELMODE, 0, 0);
    button.DestroyWindow();
    return canvas.At(x, y) & 0xFFFFFF;
  }
};

// The looks are tested from the weakest to the strongest, since each one set up hides those below
// it.
TEST_F(CloseButtonLookTest, TheSkinsClosePartWinsOverTheThemeAndTheThemeOverTheClassicCross) {
  const COLORREF system = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t face = std::uint32_t(GetRValue(system)) << 16 | std::uint32_t(GetGValue(system)) << 8 | GetBValue(system);
  // Classic: the face, with the cross through the middle.
  for (int state = 0; state < 3; ++state) {
    // (2, 12) lies clear of the cross and (7, 7) is the centre of the 15 by 15 button, so one
    // pixel proves the face and the other the cross.
    EXPECT_EQ(PaintedPixel(state, 2, 12), face) << "classic, state " << state;
    EXPECT_NE(PaintedPixel(state, 7, 7), face) << "classic, state " << state << ": no cross";
  }
  {
    // Themed: the theme draws the button over the face (the test theme draws nothing), no cross.
    tw::testing::ScopedVisualStyle style;
    style.Apply();
    // The theme manager has to be initialised again to notice the style just applied, and once
    // more after the block, when the style is gone.
    YyxGetThemeManager()->Initialize();
    // The centre shows the bare face here, where the classic look has its cross, so the themed
    // path was taken.
    EXPECT_EQ(PaintedPixel(1, 7, 7), face);
  }
  YyxGetThemeManager()->Initialize();
  constexpr std::uint32_t kCells[] = {0xC00000, 0x00C000, 0x0000C0};
  // Three cells of 16 pixels side by side: x / 16 gives 0 for columns 0 to 15, 1 for 16 to 31 and
  // 2 for 32 to 47, so a pixel's colour names the state it belongs to.
  PixelTable strip{48, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) strip.pixels.push_back(kCells[x / 16]);
  WritePicture(WidgetFile("common/close.bmp"), strip);
  WriteSkinFile("[Controls]\nBackgroundCloseSkin=close.bmp\n");
  auto skin = Module<YISkinManager>(tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0"));
  ASSERT_TRUE(skin);
  // The picture and the skin file are written before this call, so that they are there when the
  // skin manager starts.
  skin->InitializePlugin();
  for (int state = 0; state < 3; ++state) {
    EXPECT_EQ(PaintedPixel(state, 7, 7), kCells[state]) << "skinned, state " << state;
    // A point near the corner as well as the centre: the cell has to cover the button, not just
    // replace the cross in the middle.
    EXPECT_EQ(PaintedPixel(state, 1, 1), kCells[state]) << "skinned, state " << state;
  }
}

}  // namespace
}  // namespace legacy_testing
