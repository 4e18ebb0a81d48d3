// The input helper as the core meets it: started with the core's process and channel, it reports
// the buttons and chords pressed over a view of a third process inside the core's main window,
// keeps from the view what it reports in its place, follows the core's commands and ends with
// the core. The core is a peer program here, the view another.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/message_queue.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildProcess;

std::string Number(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

HWND HandleOf(const std::string& text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(text)));
}

// The main window lies at (100, 100), the view in it at (120, 130), 200 x 150.
constexpr POINT kInView{150, 150};
constexpr POINT kMarker{300, 270};  // in the view too: the marker's click ends each case
constexpr POINT kSync{250, 250};    // the clicks that show the commands before them applied

struct HelperRig {
  ChildProcess peer{tw::testing::TestProgramFolder() + "/HelperPeer", {}, {.readOutput = true, .writeInput = true}};
  ChildProcess view{tw::testing::TestProgramFolder() + "/ViewProgram", {"AVL_AVView"},
                    {.readOutput = true, .writeInput = true}};
  HWND main = nullptr;
  HWND viewWindow = nullptr;
  std::u16string base;
  std::unique_ptr<tw::NamedMessageQueue> commands, lines;
  std::unique_ptr<tw::NamedSharedBlock> share;
  std::optional<ChildProcess> helper;

  bool Start() {
    const std::optional<std::string> ready = peer.ReadLine();
    const std::optional<std::string> viewLine = view.ReadLine();
    if (!ready || ready->rfind("READY ", 0) != 0 || !viewLine) return false;
    main = HandleOf(ready->substr(6));
    viewWindow = HandleOf(*viewLine);
    base = u"TarnwickTP_MainProc" + tw::Utf8ToUtf16(std::to_string(peer.id()));
    commands = tw::NamedMessageQueue::Open(base + u"SendLL");
    lines = tw::NamedMessageQueue::Open(base + u"Recv");
    share = tw::NamedSharedBlock::Open(base + u"Share", 8);
    if (!commands || !lines || !share) return false;
    if (!Do("adopt " + Number(viewWindow) + " 20 30 200 150") || !Do("focus " + Number(viewWindow))) return false;
    helper.emplace(TARNWICK_TP_PATH, std::vector<std::string>{std::to_string(peer.id()), tw::Utf16ToUtf8(base)});
    // The hooks are in once a right press over the view is reported; the presses before go unseen.
    return tw::testing::WaitUntil([&] { return Button(WM_RBUTTONDOWN, kInView) && Button(WM_RBUTTONUP, kInView) && Line(); }) &&
           EndCase();
  }

  bool Do(const std::string& command) { return peer.Write(command + "\n") && peer.ReadLine() == "ok"; }
  bool Key(UINT vk, bool down) { return Do("key " + std::to_string(vk) + (down ? " 1" : " 0")); }
  void Press(const std::vector<UINT>& keys) {
    for (UINT vk : keys) Key(vk, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) Key(*it, false);
  }
  bool Button(UINT message, POINT at) {
    return Do("button " + std::to_string(message) + " " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  void Send(const std::u16string& text) { commands->TrySend(text.data(), text.size() * sizeof(char16_t)); }
  // Sends the commands and waits until the helper has applied them: it applies commands in
  // order, and a middle-button or right double-click chord registered after them shows in the
  // lines of a click (each time the other one, so that its removal is applied too).
  int syncs = 0;
  bool Apply(std::initializer_list<std::u16string> texts) {
    for (const std::u16string& text : texts) Send(text);
    const bool middle = syncs++ % 2 == 0;
    Send(middle ? u"UnRegisterAction\tRDblClk" : u"UnRegisterAction\tMClk");
    Send(middle ? u"RegisterAction\tSync\tMClk" : u"RegisterAction\tSync\tRDblClk");
    const std::string shows = (middle ? "#MD " : "#RU ") + std::to_string(kSync.x) + " " + std::to_string(kSync.y);
    const bool applied = tw::testing::WaitUntil([&] {
      Button(middle ? WM_MBUTTONDOWN : WM_RBUTTONDOWN, kSync);
      Button(middle ? WM_MBUTTONUP : WM_RBUTTONUP, kSync);
      while (std::optional<std::string> line = Line())
        if (*line == shows) return true;
      return false;
    });
    Marked();
    return applied;
  }

  // A line waiting now, without its terminating zero.
  std::optional<std::string> Line() {
    char16_t buffer[513] = {};
    std::size_t received = 0;
    if (!lines->TryReceive(buffer, 1024, &received)) return std::nullopt;
    return tw::Utf16ToUtf8(buffer);
  }
  // Clicks the marker (a left click, never a double-click, that both the helper and the view
  // report) and answers the lines and the view's messages that came before it.
  struct Seen {
    std::vector<std::string> lines, view;
  };
  Seen Marked() {
    Seen seen;
    Do("advance 1000");
    Button(WM_LBUTTONDOWN, kMarker);
    Button(WM_LBUTTONUP, kMarker);
    const std::string at = " " + std::to_string(kMarker.x) + " " + std::to_string(kMarker.y);
    for (;;) {
      std::optional<std::string> line;
      if (!tw::testing::WaitUntil([&] { return (line = Line()).has_value(); }) || *line == "#LU" + at) break;
      seen.lines.push_back(*line);
    }
    if (!seen.lines.empty() && seen.lines.back() == "#LD" + at) seen.lines.pop_back();
    while (std::optional<std::string> message = view.ReadLine()) {
      if (*message == "WM_LBUTTONUP 180 140") break;
      seen.view.push_back(*message);
    }
    if (!seen.view.empty() && seen.view.back() == "WM_LBUTTONDOWN 180 140") seen.view.pop_back();
    return seen;
  }
  bool EndCase() {
    Marked();
    return true;
  }
  std::uint32_t ButtonWord() const { return static_cast<std::atomic<std::uint32_t>*>(share->Data())[1].load(); }
};

using Lines = std::vector<std::string>;

TEST(InputHelperProgram, AWrongArgumentCountEnds1AndAMissingCoreOrChannel2) {
  EXPECT_EQ(ChildProcess(TARNWICK_TP_PATH, {"1"}).Wait(), 1);
  EXPECT_EQ(ChildProcess(TARNWICK_TP_PATH, {"1", "TarnwickTP_MainProc1", "extra"}).Wait(), 1);
  EXPECT_EQ(ChildProcess(TARNWICK_TP_PATH, {"2147483000", "TarnwickTP_MainProc2147483000"}).Wait(), 2);
  ChildProcess holder = ChildProcess::InMode("wait_for_input", {}, {.writeInput = true});
  EXPECT_EQ(ChildProcess(TARNWICK_TP_PATH, {std::to_string(holder.id()), "NoSuchChannel"}).Wait(), 2);
  holder.CloseInput();
  holder.Wait();
}

TW_CHILD_MODE(wait_for_input) {
  char line[16];
  while (std::fgets(line, sizeof line, stdin)) {
  }
  return 0;
}

TEST(InputHelperProgram, ButtonsOverAThirdProcessesViewAreReportedAndTheGestureButtonKept) {
  HelperRig s;
  ASSERT_TRUE(s.Start());
  struct Case {
    const char* name;
    std::vector<std::pair<UINT, POINT>> buttons;
    Lines lines;
    Lines view;
  };
  const std::vector<Case> cases = {
      {"left click", {{WM_LBUTTONDOWN, {150, 150}}, {WM_LBUTTONUP, {150, 150}}}, {"#LD 150 150", "#LU 150 150"},
       {"WM_LBUTTONDOWN 30 20", "WM_LBUTTONUP 30 20"}},
      {"double click, then a first click again",
       {{WM_LBUTTONDOWN, {150, 150}}, {WM_LBUTTONUP, {150, 150}}, {WM_LBUTTONDOWN, {152, 151}},
        {WM_LBUTTONUP, {152, 151}}, {WM_LBUTTONDOWN, {152, 151}}, {WM_LBUTTONUP, {152, 151}}},
       {"#LD 150 150", "#LU 150 150", "#DLD 152 151", "#LU 152 151", "#LD 152 151", "#LU 152 151"},
       {"WM_LBUTTONDOWN 30 20", "WM_LBUTTONUP 30 20", "WM_LBUTTONDOWN 32 21", "WM_LBUTTONUP 32 21",
        "WM_LBUTTONDOWN 32 21", "WM_LBUTTONUP 32 21"}},
      {"right click: the press is kept, the release passes", {{WM_RBUTTONDOWN, {150, 150}}, {WM_RBUTTONUP, {151, 151}}},
       {"#RD 150 150"}, {"WM_RBUTTONUP 31 21"}},
      {"right drag of 2 pixels each way is a gesture", {{WM_RBUTTONDOWN, {150, 150}}, {WM_RBUTTONUP, {152, 152}}},
       {"#RD 150 150", "#RU 152 152"}, {}},
      {"right drag along one axis is none", {{WM_RBUTTONDOWN, {150, 150}}, {WM_RBUTTONUP, {190, 150}}},
       {"#RD 150 150"}, {"WM_RBUTTONUP 70 20"}},
      {"middle click without MClk passes, its release told", {{WM_MBUTTONDOWN, {150, 150}}, {WM_MBUTTONUP, {150, 150}}},
       {"#MU 150 150"},
       {"WM_MBUTTONDOWN 30 20", "WM_MBUTTONUP 30 20"}},
      {"the main window outside the view is no view", {{WM_LBUTTONDOWN, {105, 105}}, {WM_LBUTTONUP, {105, 105}}}, {},
       {}},
  };
  for (const Case& c : cases) {
    for (const auto& [message, at] : c.buttons) s.Button(message, at);
    const HelperRig::Seen seen = s.Marked();
    EXPECT_EQ(seen.lines, c.lines) << c.name;
    EXPECT_EQ(seen.view, c.view) << c.name;
  }

  // A second click after the double-click time is a first click.
  s.Button(WM_LBUTTONDOWN, {150, 150});
  s.Button(WM_LBUTTONUP, {150, 150});
  s.Do("advance " + std::to_string(GetDoubleClickTime()));
  s.Button(WM_LBUTTONDOWN, {150, 150});
  s.Button(WM_LBUTTONUP, {150, 150});
  EXPECT_EQ(s.Marked().lines, (Lines{"#LD 150 150", "#LU 150 150", "#LD 150 150", "#LU 150 150"}));

  // The button word holds what the helper saw go down.
  s.Button(WM_RBUTTONDOWN, {150, 150});
  EXPECT_EQ(s.ButtonWord(), 0x2u);
  s.Button(WM_RBUTTONUP, {150, 150});
  EXPECT_EQ(s.ButtonWord(), 0x0u);
  s.Marked();

  // With MClk registered the middle button is the helper's; under a capture its press is not told.
  ASSERT_TRUE(s.Apply({u"RegisterAction\tCloseTab\tMClk"}));
  s.Button(WM_MBUTTONDOWN, {150, 150});
  s.Button(WM_MBUTTONUP, {150, 150});
  EXPECT_EQ(s.Marked().lines, (Lines{"#MD 150 150", "#MU 150 150"}));
  s.Do("capture 1");
  s.Button(WM_MBUTTONDOWN, {150, 150});
  s.Button(WM_MBUTTONUP, {150, 150});
  s.Do("capture 0");
  EXPECT_EQ(s.Marked().lines, (Lines{"#MU 150 150"}));
}

TEST(InputHelperProgram, ChordsAndAltTapsTypedIntoTheViewFollowTheCoresCommands) {
  HelperRig s;
  ASSERT_TRUE(s.Start());
  constexpr UINT kControl = 0xA2, kShift = 0xA0, kAlt = 0xA4, kEscape = 0x1B, kHome = 0x24;
  ASSERT_TRUE(s.Apply({u"RegisterAction\tGoBack\tCtrl + Z", u"RegisterAction\tStop\tEsc"}));
  struct Case {
    const char* name;
    const char16_t* command;  // sent first, when not null
    std::vector<std::vector<UINT>> chords;
    Lines lines;
    Lines view;
  };
  const std::vector<Case> cases = {
      {"off at start: the chord passes", nullptr, {{kControl, 'Z'}}, {}, {"WM_KEYDOWN 17", "WM_KEYDOWN 90"}},
      {"on: the chord's action, and the key kept", u"GlobalShortcut\ttrue", {{kControl, 'Z'}}, {"GoBack"},
       {"WM_KEYDOWN 17"}},
      {"Esc's action goes with the key", nullptr, {{kEscape}}, {"Stop", "#KD Esc"}, {"WM_KEYDOWN 27"}},
      {"Home without a chord", nullptr, {{kHome}}, {"#KD Home"}, {"WM_KEYDOWN 36"}},
      {"Alt alone", nullptr, {{kAlt}}, {"#KU Alt 0"}, {"WM_KEYDOWN 18"}},
      {"Alt then F", nullptr, {{kAlt, 'F'}}, {"#KU Alt 70"}, {"WM_KEYDOWN 18", "WM_KEYDOWN 70"}},
      {"Alt with Shift", nullptr, {{kShift, kAlt}}, {}, {"WM_KEYDOWN 16", "WM_KEYDOWN 18"}},
      {"Alt then 0 or Z ends the tap", nullptr, {{kAlt, '0'}, {kAlt, 'Z'}}, {},
       {"WM_KEYDOWN 18", "WM_KEYDOWN 48", "WM_KEYDOWN 18", "WM_KEYDOWN 90"}},
      {"ClearAll is no command", u"ClearAll", {{kControl, 'Z'}}, {"GoBack"}, {"WM_KEYDOWN 17"}},
      {"True is not true", u"GlobalShortcut\tTrue", {{kControl, 'Z'}, {kHome}}, {},
       {"WM_KEYDOWN 17", "WM_KEYDOWN 90", "WM_KEYDOWN 36"}},
      {"unregistered", u"UnRegisterAction\tCtrl + Z", {}, {}, {}},
      {"the chord is gone", u"GlobalShortcut\ttrue", {{kControl, 'Z'}}, {}, {"WM_KEYDOWN 17", "WM_KEYDOWN 90"}},
      {"Clear keeps the flag", u"Clear", {{kEscape}, {kHome}}, {"#KD Home"}, {"WM_KEYDOWN 27", "WM_KEYDOWN 36"}},
  };
  for (const Case& c : cases) {
    if (c.command) {
      ASSERT_TRUE(s.Apply({c.command})) << c.name;
    }
    for (const auto& chord : c.chords) s.Press(chord);
    const HelperRig::Seen seen = s.Marked();
    EXPECT_EQ(seen.lines, c.lines) << c.name;
    EXPECT_EQ(seen.view, c.view) << c.name;
  }

  // A line longer than a message of the core's queue goes nowhere; the next still comes.
  ASSERT_TRUE(s.Apply({u"RegisterAction\t" + std::u16string(600, u'x') + u"\tCtrl + Q"}));
  s.Press({kControl, 'Q'});
  s.Press({kHome});
  EXPECT_EQ(s.Marked().lines, (Lines{"#KD Home"}));
}

TEST(InputHelperProgram, TheHelperEndsWithTheCoreAndItsQueuesGoWithIt) {
  HelperRig s;
  ASSERT_TRUE(s.Start());
  s.commands.reset();
  s.lines.reset();
  s.peer.CloseInput();
  EXPECT_EQ(s.peer.Wait(), 0);
  EXPECT_EQ(s.helper->Wait(), 0);
  // The last holder's end takes them: no one is left to open them.
  EXPECT_TRUE(tw::testing::WaitUntil([&] {
    return !tw::NamedMessageQueue::Open(s.base + u"SendLL") && !tw::NamedMessageQueue::Open(s.base + u"Recv");
  }));
  s.view.CloseInput();
}

}  // namespace
