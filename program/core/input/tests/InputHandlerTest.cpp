// The input handler: chords in their text form, the bindings read from the settings and edited
// by the option pages, the chord machine fed with key messages as the hooks see them (one and
// two steps, the status texts, the capture, Esc and key repeats), the suspension while dialogs
// and menus are open, the lone Alt that shows the menu bar, and the shipped default bindings.
#include <gtest/gtest.h>

#include <filesystem>

#include "ActionTestSupport.h"
#include "ChordText.h"
#include "InputHandler.h"
#include "PropertyService.h"
#include "core_library/FlatIni.h"
#include "core_library/Settings.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/user/imm.h"

namespace {

using action_testing::RecordingActions;

using input::Chord;
using input::ChordStep;
using input::FormatChordText;
using input::ParseChordText;

ChordStep Key(int key, bool ctrl = false, bool shift = false, bool alt = false) {
  ChordStep step;
  step.key = key;
  step.ctrl = ctrl;
  step.shift = shift;
  step.alt = alt;
  return step;
}

TEST(ChordText, StepsAreWrittenWithTheLayoutsKeyNames) {
  ChordStep rocker;
  rocker.left = 1;
  rocker.right = 2;
  ChordStep backwards = rocker;
  std::swap(backwards.left, backwards.right);
  ChordStep middle;
  middle.left = 1;
  middle.right = 2;
  middle.middle = true;
  ChordStep wheel;
  wheel.right = 1;
  wheel.wheel = -120;
  ChordStep doubleClick;
  doubleClick.ctrl = true;
  doubleClick.rightDouble = true;
  const struct {
    Chord chord;
    std::u16string text;
  } cases[] = {
      {{Key('K', true)}, u"Ctrl + K"},
      {{Key('K', true), Key('C', true)}, u"Ctrl + K, Ctrl + C"},
      {{Key(0x6B, true)}, u"Ctrl + Num +"},
      {{Key(0xBB, true, true)}, u"Ctrl + Shift + ="},
      {{Key(0x25, false, false, true)}, u"Alt + Left"},
      {{Key(0x74)}, u"F5"},
      {{Key(0x1B)}, u"Esc"},
      {{rocker}, u"LClk + RClk"},
      {{backwards}, u"RClk + LClk"},
      // Of both buttons with the middle one only the later-pressed one is written.
      {{middle}, u"RClk + MClk"},
      {{wheel}, u"RClk + WheelMinus"},
      {{doubleClick}, u"Ctrl + RDblClk"},
      {{ChordStep{}, Key('A')}, u", A"},
      {{Key(0xFF)}, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatChordText(c.chord), c.text) << tw::Utf16ToUtf8(c.text);
}

TEST(PageInputLine, PageInputIsToldInTheFormsOfAPageEnginesOwnHook) {
  const HWND page = reinterpret_cast<HWND>(std::intptr_t(0x1234)), root = reinterpret_cast<HWND>(std::intptr_t(0xAB0C));
  const POINT at{-5, 700};
  const struct {
    MSG message;
    ChordStep modifiers;
    std::u16string line;
  } cases[] = {
      {{page, WM_LBUTTONUP, 0, 0, 0, at}, {}, u"#LU -5 700 ab0c"},
      {{page, WM_MOUSEWHEEL, WPARAM(0xFF880000), MAKELPARAM(-5, 700), 0, at}, {}, u"#WH2 -5 700 -7864320 4660"},
      {{page, WM_MOUSEHWHEEL, WPARAM(0x00780000), MAKELPARAM(10, 20), 0, at}, {}, u"#HWH2 10 20 7864320 4660"},
      {{page, WM_KEYDOWN, 0x25, 0, 0, at}, Key(0, true), u"#KD Ctrl + Left"},
      {{page, WM_KEYDOWN, 'A', 0, 0, at}, {}, u"#KD A"},
      // A modifier alone is no chord yet; releases and other buttons say nothing.
      {{page, WM_KEYDOWN, 0x11, 0, 0, at}, Key(0, true), u""},
      {{page, WM_KEYUP, 'A', 0, 0, at}, {}, u""},
      {{page, WM_LBUTTONDOWN, 0, 0, 0, at}, {}, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(input::PageInputLine(c.message, at, root, c.modifiers), c.line) << tw::Utf16ToUtf8(c.line);
}

TEST(ChordText, ReadsModifiersAndKeysBack) {
  const struct {
    std::u16string text;
    std::vector<std::pair<int, bool>> keysAndCtrl;
  } cases[] = {
      {u"Ctrl + Num +", {{0x6B, true}}},
      {u"Ctrl + =", {{0xBB, true}}},
      {u"Ctrl + K, Ctrl + C", {{'K', true}, {'C', true}}},
      {u"F11", {{0x7A, false}}},
      {u"Page Down", {{0x22, false}}},
      // A leading comma gives an empty first step; a trailing one adds none.
      {u", Ctrl + A", {{-1, false}, {'A', true}}},
      {u"Ctrl + A,", {{'A', true}}},
      {u"RClk + WheelMinus", {{-1, false}}},
  };
  for (const auto& c : cases) {
    const Chord chord = ParseChordText(c.text);
    ASSERT_EQ(chord.size(), c.keysAndCtrl.size()) << tw::Utf16ToUtf8(c.text);
    for (std::size_t i = 0; i < chord.size(); ++i) {
      EXPECT_EQ(chord[i].key, c.keysAndCtrl[i].first) << tw::Utf16ToUtf8(c.text);
      EXPECT_EQ(chord[i].ctrl, c.keysAndCtrl[i].second) << tw::Utf16ToUtf8(c.text);
    }
  }
}

class InputHandlerTest : public ::testing::Test {
 protected:
  InputHandlerTest() {
    model.core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    model.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions));
    model.widgets->Register(u"MainWindow", static_cast<YzIWindow*>(&mainWidget));
    model.Record(u"StatusTextBarWidget.SetText", &statusTexts);
    model.Record(u"Client.Widget.Visible", &menuBar);
  }
  ~InputHandlerTest() override {
    handler.Reset();
    model.widgets->Unregister(u"MainWindow");
    model.plugins.Remove("ActionManager");
  }
  void Bind(const std::u16string& chord, const std::u16string& action, int kind = 1) {
    properties->SetValue2((u"client.ShortcutAction" + std::u16string(kind == 1 ? u"1-" : u"2-") + chord).c_str(),
                          action.c_str());
  }
  void Start() { handler = ComPtr<input::InputHandler>(input::InputHandler::Make()); }

  // Presses the keys of one step (modifiers first) and releases them; whether the last key-down
  // was swallowed.
  bool Type(const ChordStep& step, LPARAM repeat = 1) {
    std::vector<WPARAM> held;
    if (step.ctrl) held.push_back(VK_CONTROL);
    if (step.shift) held.push_back(VK_SHIFT);
    if (step.alt) held.push_back(VK_MENU);
    for (WPARAM key : held) Send(step.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1);
    const bool swallowed = Send(step.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(step.key), repeat);
    Send(step.alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(step.key), static_cast<LPARAM>(0xC0000001u));
    for (auto it = held.rbegin(); it != held.rend(); ++it) Send(WM_KEYUP, *it, static_cast<LPARAM>(0xC0000001u));
    return swallowed;
  }
  bool Send(UINT message, WPARAM key, LPARAM lParam) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (key == VK_CONTROL || key == VK_SHIFT || key == VK_MENU) tw::InjectKey(static_cast<UINT>(key), down);
    MSG m{main.hwnd(), message, key, lParam, ++time, {0, 0}};
    bool handled = false;
    handler->OnKeyMessage(m, &handled);
    return handled;
  }
  std::vector<std::u16string> Texts() {
    // The texts are events queued on this thread.
    tw::testing::PumpMessages();
    std::vector<std::u16string> texts;
    for (auto& entry : statusTexts) texts.push_back(entry[u"text"]);
    return texts;
  }

  tw::testing::ScopedPlatformRoot root;
  action_testing::ActionModel actionsModel;
  tab_testing::TabModel& model = actionsModel.model;
  ComPtr<PropertyService> properties = PropertyService::Create();
  RecordingActions actions;
  // Hidden and never activated: the key state the tests set then queues no keys of its own.
  tw::testing::TestWindow main{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW}};
  core_library::testing::FakeWindow mainWidget{main.hwnd(), kYzHandleWindow};
  std::vector<std::map<std::u16string, std::u16string>> statusTexts, menuBar;
  DWORD time = 0;
  ComPtr<input::InputHandler> handler;
};

TEST_F(InputHandlerTest, AStoredChordTypedRunsItsActionAndIsSwallowed) {
  Bind(u"Ctrl + K", u"NextTab");
  Start();
  EXPECT_TRUE(Type(Key('K', true)));
  EXPECT_FALSE(Type(Key('J', true)));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"NextTab"});
}

TEST_F(InputHandlerTest, ASecondPressInTheSameMillisecondRunsItsChordAgain) {
  Bind(u"Ctrl + K", u"NextTab");
  Start();
  // The same message seen twice (a hook called again for it) runs the chord once; a press after
  // its release runs it again, even with the same time.
  const auto press = [&] {
    MSG m{main.hwnd(), WM_KEYDOWN, 'K', 1, time, {0, 0}};
    bool handled = false;
    handler->OnKeyMessage(m, &handled);
    return handled;
  };
  Send(WM_KEYDOWN, VK_CONTROL, 1);
  EXPECT_TRUE(press());
  EXPECT_TRUE(press());
  EXPECT_EQ(actions.ran.size(), 1u);
  --time;  // the release and the next press within the same millisecond
  Send(WM_KEYUP, 'K', static_cast<LPARAM>(0xC0000001u));
  EXPECT_TRUE(press());
  Send(WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000001u));
  EXPECT_EQ(actions.ran, (std::vector<std::u16string>{u"NextTab", u"NextTab"}));
}

TEST_F(InputHandlerTest, KeysThatBuildAnImeCompositionAreLeftToIt) {
  Bind(u"Ctrl + K", u"NextTab");
  Start();
  SetFocus(main);
  ASSERT_EQ(GetFocus(), main.hwnd());
  HIMC context = ImmGetContext(main);
  char16_t text[] = u"か";
  ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, text, 2, nullptr, 0));
  EXPECT_FALSE(Type(Key('K', true)));
  EXPECT_TRUE(actions.ran.empty());
  ImmSetCompositionStringW(context, SCS_SETSTR, nullptr, 0, nullptr, 0);
  ImmReleaseContext(main, context);
  EXPECT_TRUE(Type(Key('K', true)));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"NextTab"});
}

TEST_F(InputHandlerTest, TwoStepChordsWaitWithTheCaptureAndTellTheUser) {
  Bind(u"Ctrl + K, Ctrl + C", u"Copy");
  Start();
  EXPECT_TRUE(Type(Key('K', true)));
  EXPECT_EQ(GetCapture(), main.hwnd());
  EXPECT_TRUE(actions.ran.empty());
  EXPECT_TRUE(Type(Key('C', true)));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Copy"});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Type(Key('K', true)));
  // An unbound second step is swallowed too, and named in the status bar.
  EXPECT_TRUE(Type(Key('X', true)));
  EXPECT_EQ(actions.ran.size(), 1u);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"(Ctrl + K) が渡されました。 2 番目のキーを待っています。", u"",
                                                  u"(Ctrl + K) が渡されました。 2 番目のキーを待っています。",
                                                  u"キーの組み合わせ (Ctrl + K, Ctrl + X) にアクションは割り当てられていません。"}));
}

TEST_F(InputHandlerTest, LosingTheCaptureCancelsAWaitingChord) {
  Bind(u"Ctrl + K, Ctrl + C", u"Copy");
  Start();
  Type(Key('K', true));
  ReleaseCapture();
  handler->OnCaptureChanged();
  EXPECT_FALSE(Type(Key('C', true)));
  EXPECT_TRUE(actions.ran.empty());
  EXPECT_EQ(Texts().back(), u"");
}

TEST_F(InputHandlerTest, EscIsNeverSwallowedAndRepeatsRunOnce) {
  Bind(u"Esc", u"Stop");
  Bind(u"Ctrl + W", u"Close");
  Start();
  EXPECT_FALSE(Type(Key(0x1B)));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Stop"});
  actions.ran.clear();
  Send(WM_KEYDOWN, VK_CONTROL, 1);
  EXPECT_TRUE(Send(WM_KEYDOWN, 'W', 1));
  EXPECT_TRUE(Send(WM_KEYDOWN, 'W', 1 | (LPARAM{1} << 30)));
  EXPECT_TRUE(Send(WM_KEYDOWN, 'W', 3));
  Send(WM_KEYUP, 'W', static_cast<LPARAM>(0xC0000001u));
  Send(WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000001u));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});
}

TEST_F(InputHandlerTest, InputStaysOffUntilEveryOpenedDialogClosed) {
  Bind(u"Ctrl + K", u"NextTab");
  Start();
  handler->SetInputEnabled(false);
  handler->SetInputEnabled(false);
  handler->SetInputEnabled(true);
  EXPECT_FALSE(Type(Key('K', true)));
  handler->SetInputEnabled(true);
  handler->SetInputEnabled(true);  // never above on
  EXPECT_TRUE(Type(Key('K', true)));
  handler->SetInputEnabled(false);
  EXPECT_FALSE(Type(Key('K', true)));
  EXPECT_EQ(actions.ran.size(), 1u);
}

// The menus, the system menu and a drag pause the chords: each case fires its events and then
// types the bound chord, which runs only where the pause has ended or never began.
TEST_F(InputHandlerTest, MenusTheSystemMenuAndADragPauseTheChordsUntilTheyEnd) {
  using Steps = std::vector<std::pair<LPCWSTR, std::vector<std::pair<LPCWSTR, LPCWSTR>>>>;
  const Steps systemMenu = {{u"XmlWidget.ShowSystemMenu", {{u"timing", u"before"}}}};
  const Steps titleMenu = {{u"XmlWidgetPopup.ShowMenu", {{u"id", u"title-menu"}, {u"timing", u"before"}}}};
  const Steps drag = {{u"Hook.IDropTarget", {{u"method", u"DoDragDrop"}, {u"before", u"true"}}}};
  auto then = [](Steps steps, const Steps& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  const struct {
    const char* what;
    Steps events;
    bool releaseButton;
    bool runs;
  } cases[] = {
      {"the system menu open", systemMenu, false, false},
      {"the system menu closed", then(systemMenu, {{u"XmlWidget.ShowSystemMenu", {{u"timing", u"after"}}}}), false, true},
      {"a menu open", titleMenu, false, false},
      {"a menu closed", then(titleMenu, {{u"XmlWidgetPopup.ShowMenu", {{u"id", u"title-menu"}, {u"timing", u"after"}}}}),
       false, true},
      {"a menu's event without a timing resumes", then(titleMenu, {{u"XmlWidgetPopup.ShowMenu", {{u"id", u"title-menu"}}}}),
       false, true},
      {"a popup that is no menu", {{u"XmlWidgetPopup.ShowMenu", {{u"id", u"tooltip"}, {u"timing", u"before"}}}}, false,
       true},
      {"the system menu with an unknown timing", {{u"XmlWidget.ShowSystemMenu", {{u"timing", u"during"}}}}, false, true},
      {"a drag under way", drag, false, false},
      {"a drag ended by the button's release", drag, true, true},
      {"a drag's after notice", {{u"Hook.IDropTarget", {{u"method", u"DoDragDrop"}, {u"before", u"false"}}}}, false, true},
      {"another drag method", {{u"Hook.IDropTarget", {{u"method", u"DragEnter"}, {u"before", u"true"}}}}, false, true},
  };
  Bind(u"Ctrl + K", u"NextTab");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    actions.ran.clear();
    for (const auto& [name, pairs] : c.events) {
      auto parameters = YziStringDictionary::Create();
      for (const auto& [key, value] : pairs) parameters->SetValue(key, value);
      model.events->FireEventNow(name, parameters.Get(), nullptr);
    }
    tw::testing::PumpMessages();
    if (c.releaseButton) {
      POINT point{5, 5};
      ClientToScreen(main, &point);
      bool handled = false;
      handler->OnMouseMessage(WM_LBUTTONUP, point, main, &handled);
    }
    Type(Key('K', true));
    EXPECT_EQ(actions.ran.size(), c.runs ? 1u : 0u);
    handler.Reset();
  }
}

TEST_F(InputHandlerTest, BindingsAreEditedListedClearedAndSaved) {
  Bind(u"Ctrl + K", u"NextTab");
  Bind(u"L", u"GoBack", 2);
  Start();
  EXPECT_EQ(handler->RegisterAction(nullptr, u"x", 1), E_INVALIDARG);
  EXPECT_EQ(handler->RegisterAction(u"Ctrl + J", u"NextTab", 1), S_OK);
  ComPtr<YzIStringArray> chords;
  EXPECT_EQ(handler->GetBoundChords(u"NextTab", 1, nullptr), E_POINTER);
  ASSERT_EQ(handler->GetBoundChords(u"NextTab", 3, chords.Put()), S_OK);
  UINT count = 0;
  chords->GetCount(&count);
  EXPECT_EQ(count, 2u);
  // Clearing the chords keeps the gestures listed.
  handler->ClearBindings(1);
  EXPECT_FALSE(handler->IsChordBound(u"Ctrl + K"));
  chords.Reset();
  handler->GetBoundChords(u"GoBack", 2, chords.Put());
  chords->GetCount(&count);
  EXPECT_EQ(count, 1u);
  // An empty action binds nothing, and is saved so that it overrides the default.
  handler->RegisterAction(u"Ctrl + K", u"", 1);
  EXPECT_FALSE(handler->IsChordBound(u"Ctrl + K"));
  EXPECT_EQ(handler->SaveBindings(), S_OK);
  EXPECT_EQ(ReadSettingText(properties.Get(), u"client.ShortcutAction1-Ctrl + K", u"?", SettingLayer::User), u"");
  EXPECT_EQ(ReadSettingText(properties.Get(), u"client.ShortcutAction2-L", u"?", SettingLayer::User), u"GoBack");
}

TEST_F(InputHandlerTest, ClosingTheOptionsReloadsAndCompletesTheWheelChords) {
  Start();
  Bind(u"LClk + WheelMinus", u"ZoomIn");
  Bind(u"RClk + WheelMinus", u"ZoomOut");
  model.events->FireEventNow(u"Option.Opened", tab::MakeParameters({}).Get(), nullptr);
  model.events->FireEventNow(u"Option.Closed", tab::MakeParameters({}).Get(), nullptr);
  EXPECT_TRUE(handler->IsChordBound(u"LClk + WheelMinus"));
  EXPECT_EQ(ReadSettingText(properties.Get(), u"client.ShortcutAction1-LClk + WheelPlus"), u"ZoomOut");
  EXPECT_FALSE(handler->IsChordBound(u"RClk + WheelPlus"));
  EXPECT_FALSE(handler->IsSuspended());
}

TEST_F(InputHandlerTest, AltTappedAloneTogglesTheMenuBarAndAltThenALetterOpensIt) {
  Bind(u"Alt + D", u"SetFocusPortalField");
  Start();
  const LPARAM up = static_cast<LPARAM>(0xC0000001u);
  bool handled = false;
  handler->OnKeyboardHook(VK_MENU, 1, &handled);
  handler->OnKeyboardHook(VK_MENU, up, &handled);
  EXPECT_TRUE(handled);
  // Alt with Shift, Alt then Z and Alt then a bound key leave the menu bar alone.
  tw::InjectKey(VK_SHIFT, true);
  handler->OnKeyboardHook(VK_MENU, 1, &handled);
  handler->OnKeyboardHook(VK_MENU, up, &handled);
  tw::InjectKey(VK_SHIFT, false);
  for (WPARAM key : {WPARAM('Z'), WPARAM('D'), WPARAM('F')}) {
    handled = false;
    Send(WM_SYSKEYDOWN, VK_MENU, 1);
    handler->OnKeyboardHook(VK_MENU, 1, &handled);
    handler->OnKeyboardHook(key, 1, &handled);
    EXPECT_EQ(handled, key == 'F');
    Send(WM_SYSKEYUP, VK_MENU, up);
    handler->OnKeyboardHook(VK_MENU, up, &handled);
  }
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return menuBar.size() >= 2; }));
  EXPECT_EQ(menuBar.size(), 2u);
  EXPECT_EQ(menuBar[0][u"alt-key-accel"], u"0");
  EXPECT_EQ(menuBar[1][u"alt-key-accel"], u"70");
  EXPECT_EQ(menuBar[1][u"id"], u"MenuBarWidget");
  EXPECT_EQ(menuBar[1][u"visible"], u"toggle");

  // In a dialog in front of the main window, Alt and F are the dialog's, and Alt alone is too.
  HWND dialog = CreateWindowExW(0, u"#32770", u"dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 80, main, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(dialog);
  SetActiveWindow(dialog);
  ASSERT_EQ(GetActiveWindow(), dialog);
  handled = false;
  handler->OnKeyboardHook(VK_MENU, 1, &handled);
  handler->OnKeyboardHook('F', 1, &handled);
  handler->OnKeyboardHook(VK_MENU, up, &handled);
  handler->OnKeyboardHook(VK_MENU, 1, &handled);
  handler->OnKeyboardHook(VK_MENU, up, &handled);
  EXPECT_FALSE(handled);  // the menu bar is told only with a key it took
  DestroyWindow(dialog);
}

TEST_F(InputHandlerTest, TheMainWindowAndThePagesShareOneImeState) {
  std::vector<std::map<std::u16string, std::u16string>> told;
  model.Record(u"XmlWidget.ImeStatusChanged", &told);
  Start();
  ShowWindow(main, SW_SHOWNA);
  const auto setOpen = [&](bool open) {
    HIMC context = ImmGetContext(main);
    ImmSetOpenStatus(context, open);
    ImmReleaseContext(main, context);
  };
  const auto isOpen = [&] {
    HIMC context = ImmGetContext(main);
    const bool open = ImmGetOpenStatus(context);
    ImmReleaseContext(main, context);
    return open;
  };
  const MSG notify{main.hwnd(), 0x282, 8, 0, 0, {}};
  // Off unless the setting says so.
  setOpen(true);
  handler->OnImeNotify(notify);
  // The notice is looked at by a task queued on this thread, which tells by a queued event.
  tw::testing::PumpMessages();
  EXPECT_TRUE(told.empty());
  properties->SetValue(u"client.ClientSetting-ImeSync", u"true");
  handler->OnImeNotify(notify);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told[0][u"status"], u"true");
  // A page's change is applied to the main window, whose own notice then finds nothing new.
  model.events->FireEventNow(u"TridentEngine.ImeStatusChanged", tab::MakeParameters({{u"status", u"false"}}).Get(), nullptr);
  EXPECT_FALSE(isOpen());
  handler->OnImeNotify(notify);
  tw::testing::PumpMessages();
  EXPECT_EQ(told.size(), 1u);
}

// The shipped default bindings, as the settings load them: each chord typed runs its action.
TEST_F(InputHandlerTest, EveryShippedChordTypedRunsItsAction) {
  IniKeyMap defaults;
  const std::u16string file =
      tw::Utf8ToUtf16(std::string(TARNWICK_SOURCE_DIR) + "/resources/base/default/client/default_setting.ini");
  ASSERT_EQ(LoadIniFileSection(file.c_str(), u"ShortcutAction1", defaults), S_OK);
  ASSERT_GE(defaults.size(), 30u);
  for (const auto& [chord, action] : defaults) Bind(chord, action);
  Start();
  for (const auto& [chord, action] : defaults) {
    if (chord.find(u"Clk") != std::u16string::npos) continue;  // pointer chords come from the mouse
    actions.ran.clear();
    const Chord steps = ParseChordText(chord);
    ASSERT_EQ(steps.size(), 1u) << tw::Utf16ToUtf8(chord);
    EXPECT_EQ(FormatChordText(steps), chord);
    const bool swallowed = Type(steps.front());
    EXPECT_EQ(actions.ran, std::vector<std::u16string>{action}) << tw::Utf16ToUtf8(chord);
    EXPECT_EQ(swallowed, chord != u"Esc") << tw::Utf16ToUtf8(chord);
  }
  EXPECT_TRUE(handler->IsChordBound(u"RClk + WheelMinus"));
}

}  // namespace

namespace {

// "SelectTabAt" as the registry runs it: the n-th tab of the current group, "last" its last,
// nothing past the end or for a place that is not a number.
TEST(SelectTabAt, ActivatesTheTabAtItsPlaceInTheCurrentGroup) {
  tw::testing::ScopedPlatformRoot root;
  action_testing::ActionModel actions;
  auto handler = ComPtr<input::InputHandler>(input::InputHandler::Make());
  std::vector<ComPtr<YzITab>> tabs;
  for (const char16_t* uri : {u"http://one.example/", u"http://two.example/", u"http://three.example/"})
    tabs.push_back(actions.model.Open(uri));
  ComPtr<YzITabGroup> group;
  ASSERT_EQ(actions.model.manager->GetCurrentGroupOrFirst(group.Put()), S_OK);
  INT count = 0;
  group->GetTabCount(&count);
  ASSERT_GE(count, 3);
  const auto active = [&] {
    ComPtr<YzITab> tab;
    actions.model.manager->GetActiveTab(tab.Put());
    INT index = -1;
    if (tab) group->GetTabIndex(tab.Get(), &index);
    return index;
  };
  const struct {
    const char16_t* action;
    INT index;
  } cases[] = {{u"SelectTabAt(1)", 0}, {u"SelectTabAt(last)", count - 1}, {u"SelectTabAt(2)", 1},
               {u"SelectTabAt(9)", 1}, {u"SelectTabAt(x)", 1}, {u"SelectTabAt(0)", 1}};
  // Runs are carried in order: once the probe ran, the run before it did.
  std::vector<action_testing::Texts> probes;
  actions.registry->RegisterAction(1, u"Probe", actions.Recorder(&probes).Get(), nullptr);
  for (const auto& c : cases) {
    ASSERT_EQ(actions.Run(c.action), S_OK) << tw::Utf16ToUtf8(c.action);
    const std::size_t seen = probes.size();
    ASSERT_EQ(actions.Run(u"Probe"), S_OK);
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return probes.size() > seen; }));
    EXPECT_EQ(active(), c.index) << tw::Utf16ToUtf8(c.action);
  }
  handler.Reset();
}

}  // namespace
