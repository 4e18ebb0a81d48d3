// The thread input hooks as a host meets them: the host's plug-in view sits in the core's main
// window, and what is pressed over it or typed into it becomes lines on the core's channel, by
// the chord table the core sends. The core is the input helper's peer program here, which makes
// the channel and the main window and presses keys and buttons as the display would; the host
// loads the module.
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
using Lines = std::vector<std::string>;

std::string Number(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }
HWND HandleOf(const std::string& text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(text)));
}

constexpr UINT kControl = 0xA2, kShift = 0xA0, kAlt = 0xA4, kEscape = 0x1B, kHome = 0x24, kSpace = 0x20, kF11 = 0x7A;
// The main window lies at (100, 100), the view in it at (120, 130), 200 x 150.
constexpr POINT kInView{150, 150};
constexpr POINT kMarker{300, 270};

struct HookRig {
  ChildProcess peer{tw::testing::TestProgramFolder() + "/HelperPeer", {}, {.readOutput = true, .writeInput = true}};
  std::optional<ChildProcess> host;
  HWND main = nullptr;
  HWND view = nullptr;
  std::unique_ptr<tw::NamedMessageQueue> commands, lines;
  std::unique_ptr<tw::NamedSharedBlock> share;
  std::vector<std::string> viewLines;
  int syncs = 0;

  bool Start() {
    const std::optional<std::string> ready = peer.ReadLine();
    if (!ready || ready->rfind("READY ", 0) != 0) return false;
    main = HandleOf(ready->substr(6));
    const std::u16string base = u"TarnwickTP_MainProc" + tw::Utf8ToUtf16(std::to_string(peer.id()));
    commands = tw::NamedMessageQueue::Open(base + u"Send");
    lines = tw::NamedMessageQueue::Open(base + u"Recv");
    share = tw::NamedSharedBlock::Open(base + u"Share", 12);
    if (!commands || !lines || !share) return false;
    host.emplace(tw::testing::TestProgramFolder() + "/InputHookHost",
                 std::vector<std::string>{SUPPLEMENT_MODULE_PATH, std::to_string(peer.id())},
                 tw::testing::ChildOptions{.readOutput = true, .writeInput = true});
    const std::optional<std::string> viewLine = host->ReadLine();
    if (!viewLine || viewLine->rfind("VIEW ", 0) != 0) return false;
    view = HandleOf(viewLine->substr(5));
    if (!Do("adopt " + Number(view) + " 20 30 200 150") || !Do("focus " + Number(view))) return false;
    // The view is the peer's child once a click on it is reported.
    return tw::testing::WaitUntil([&] {
      Button(WM_LBUTTONDOWN, kInView);
      Button(WM_LBUTTONUP, kInView);
      return Line().has_value();
    }) && (Marked(), true);
  }

  bool Do(const std::string& command) { return peer.Write(command + "\n") && peer.ReadLine() == "ok"; }
  // A command of the host; the view's lines before its answer are kept for Marked.
  bool Host(const std::string& command) {
    if (!host->Write(command + "\n")) return false;
    for (std::optional<std::string> line; (line = host->ReadLine());) {
      if (*line == "ok") return true;
      viewLines.push_back(*line);
    }
    return false;
  }
  bool Key(UINT vk, bool down) { return Do("key " + std::to_string(vk) + (down ? " 1" : " 0")); }
  void Press(const std::vector<UINT>& keys) {
    for (UINT vk : keys) Key(vk, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) Key(*it, false);
  }
  bool Button(UINT message, POINT at) {
    return Do("button " + std::to_string(message) + " " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  std::atomic<std::uint32_t>& Word(int index) const { return static_cast<std::atomic<std::uint32_t>*>(share->Data())[index]; }
  void Send(const std::u16string& text) { commands->TrySend(text.data(), text.size() * sizeof(char16_t)); }

  // A line waiting now, without its zero; a button line's window, when it is the main window,
  // left out.
  std::optional<std::string> Line() {
    char16_t buffer[513] = {};
    std::size_t received = 0;
    if (!lines->TryReceive(buffer, 1024, &received)) return std::nullopt;
    std::string line = tw::Utf16ToUtf8(buffer);
    const std::string window = " " + tw::NarrowFormat("%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(main)));
    if (line.size() > window.size() && line.compare(line.size() - window.size(), window.size(), window) == 0 &&
        line[0] == '#' && line[1] != 'W' && line[1] != 'H')
      line.resize(line.size() - window.size());
    return line;
  }
  std::optional<std::string> WaitLine() {
    std::optional<std::string> line;
    if (!tw::testing::WaitUntil([&] { return (line = Line()).has_value(); })) return std::nullopt;
    return line;
  }
  // Sends the commands and a chord bound last, and presses that chord until its action comes:
  // the commands before it are then applied.
  bool Apply(std::initializer_list<std::u16string> texts) {
    for (const std::u16string& text : texts) Send(text);
    const std::string action = "Sync" + std::to_string(++syncs);
    Send(u"RegisterAction\t" + tw::Utf8ToUtf16(action) + u"\tF11");
    const bool applied = tw::testing::WaitUntil([&] {
      Press({kF11});
      while (std::optional<std::string> line = Line())
        if (*line == action) return true;
      return false;
    });
    Marked();
    return applied;
  }

  struct Seen {
    Lines lines, view;
  };
  // Clicks the marker in the view and answers the lines and the view's messages before it.
  Seen Marked() {
    Seen seen;
    Button(WM_LBUTTONDOWN, kMarker);
    Button(WM_LBUTTONUP, kMarker);
    const std::string at = " " + std::to_string(kMarker.x) + " " + std::to_string(kMarker.y);
    for (std::optional<std::string> line; (line = WaitLine()) && *line != "#LU" + at;) seen.lines.push_back(*line);
    if (!seen.lines.empty() && seen.lines.back() == "#LD" + at) seen.lines.pop_back();
    for (;;) {
      std::optional<std::string> message;
      if (!viewLines.empty()) {
        message = viewLines.front();
        viewLines.erase(viewLines.begin());
      } else {
        message = host->ReadLine();
      }
      if (!message || *message == "view WM_LBUTTONUP 180 140") break;
      seen.view.push_back(message->substr(5));
    }
    if (!seen.view.empty() && seen.view.back() == "WM_LBUTTONDOWN 180 140") seen.view.pop_back();
    return seen;
  }
};

TEST(SupplementInputHooks, ButtonsAndWheelTurnsOverTheViewBecomeLines) {
  HookRig s;
  ASSERT_TRUE(s.Start());
  const auto click = [&](UINT down, UINT up) {
    s.Button(down, kInView);
    s.Button(up, kInView);
  };
  click(WM_RBUTTONDOWN, WM_RBUTTONUP);
  HookRig::Seen seen = s.Marked();
  EXPECT_EQ(seen.lines, (Lines{"#RD 150 150", "#RU 150 150"})) << "the view never sees the right button";
  EXPECT_EQ(seen.view, Lines{});

  click(WM_LBUTTONDOWN, WM_LBUTTONUP);
  seen = s.Marked();
  EXPECT_EQ(seen.lines, (Lines{"#LD 150 150", "#LU 150 150"}));
  EXPECT_EQ(seen.view, (Lines{"WM_LBUTTONDOWN 30 20", "WM_LBUTTONUP 30 20"}));

  click(WM_MBUTTONDOWN, WM_MBUTTONUP);
  seen = s.Marked();
  EXPECT_EQ(seen.lines, Lines{}) << "a middle click is the view's without MClk or a held button";
  EXPECT_EQ(seen.view, (Lines{"WM_MBUTTONDOWN 30 20", "WM_MBUTTONUP 30 20"}));

  // The right button held as the input helper saw it makes the middle button the core's.
  s.Word(1) = 0x2;
  s.Button(WM_MBUTTONDOWN, kInView);
  ASSERT_EQ(s.WaitLine(), "#MD 150 150");
  EXPECT_EQ(s.Word(0).load() & 0x4, 0x4u);
  s.Button(WM_MBUTTONUP, kInView);
  s.Word(1) = 0;
  seen = s.Marked();
  EXPECT_EQ(seen.lines, (Lines{"#MU 150 150"}));
  EXPECT_EQ(seen.view, Lines{});
  EXPECT_EQ(s.Word(0).load() & 0x4, 0u);

  // A wheel turn over the host's own view with no button held goes to it too; with the left
  // button held it is the core's alone.
  const std::string viewWindow = Number(s.view);
  s.Do("wheel 150 150 120");
  seen = s.Marked();
  EXPECT_EQ(seen.lines, (Lines{"#WH2 150 150 7864320 " + viewWindow}));
  EXPECT_EQ(seen.view, (Lines{"WM_MOUSEWHEEL"}));
  s.Word(1) = 0x1;
  s.Do("wheel 150 150 -120");
  seen = s.Marked();
  s.Word(1) = 0;
  EXPECT_EQ(seen.lines, (Lines{"#WH 150 150 -7864320 " + viewWindow}));
  EXPECT_EQ(seen.view, Lines{});
}

TEST(SupplementInputHooks, TouchContactsBecomeLinesAndSmallMovesNone) {
  HookRig s;
  ASSERT_TRUE(s.Start());
  struct Case {
    const char* touch;
    Lines lines;
    std::uint32_t touchWord;
  };
  const Case cases[] = {
      {"2 150 150", {"#ST down 150 150"}, 0x10000},
      {"1 153 146", {}, 0x10000},  // within 5 pixels of the last point each way
      {"1 160 150", {"#ST move 160 150"}, 0x10000},
      {"4 160 150", {"#ST up 160 150"}, 0},
      {"2 150 150 2 200 210", {"#MT down 150 150 down 200 210"}, 0},
      {"1 152 152 1 201 208", {}, 0},
      {"1 152 152 1 230 208", {"#MT move 152 152 move 230 208"}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s.Host(std::string("touch ") + c.touch));
    EXPECT_EQ(s.Marked().lines, c.lines) << c.touch;
    EXPECT_EQ(s.Word(2).load(), c.touchWord) << c.touch;
  }
}

TEST(SupplementInputHooks, ChordsAndSequencesTypedIntoTheViewRunTheCoresActions) {
  HookRig s;
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(s.Apply({u"RegisterAction\tGoBack\tCtrl + Z", u"RegisterAction\tStop\tEsc",
                       u"RegisterAction\tCopyTwo\tCtrl + K, Ctrl + C", u"RegisterAction\tTwice\tCtrl + J,Ctrl + J"}));
  struct Case {
    const char* name;
    std::vector<std::vector<UINT>> chords;
    Lines lines;
    Lines view;
  };
  const std::vector<Case> cases = {
      {"a chord runs its action and stops there", {{kControl, 'Z'}}, {"#2ST ", "GoBack", "#2ST "}, {"WM_KEYDOWN 17"}},
      {"Esc's action goes with the key", {{kEscape}}, {"Stop", "#2ST ", "#KD Esc"}, {"WM_KEYDOWN 27"}},
      {"Home unbound is told", {{kHome}}, {"#2ST ", "#KD Home"}, {"WM_KEYDOWN 36"}},
      {"a two-key sequence", {{kControl, 'K'}, {kControl, 'C'}}, {"#2ST ", "#2ST Ctrl + K", "CopyTwo", "#2ST "},
       {"WM_KEYDOWN 17", "WM_KEYDOWN 75", "WM_KEYDOWN 17"}},
      {"a sequence broken by another key", {{kControl, 'K'}, {kHome}},
       {"#2ST ", "#2ST Ctrl + K", "#2ST ", "#KD Ctrl + K,Home"}, {"WM_KEYDOWN 17", "WM_KEYDOWN 75", "WM_KEYDOWN 36"}},
      {"Alt alone", {{kAlt}}, {"#2ST ", "#KU Alt 0"}, {"WM_KEYDOWN 18"}},
      {"Alt then 5", {{kAlt, '5'}}, {"#2ST ", "#2ST ", "#KU Alt 53"}, {"WM_KEYDOWN 18", "WM_KEYDOWN 53"}},
      {"Alt then Space", {{kAlt, kSpace}}, {"#2ST ", "#2ST ", "#KD Alt Space", "#KU Alt + Space"},
       {"WM_KEYDOWN 18"}},
      {"Alt with Shift is no tap", {{kShift, kAlt}}, {"#2ST ", "#2ST "}, {"WM_KEYDOWN 16", "WM_KEYDOWN 18"}},
  };
  for (const Case& c : cases) {
    for (const auto& chord : c.chords) s.Press(chord);
    const HookRig::Seen seen = s.Marked();
    EXPECT_EQ(seen.lines, c.lines) << c.name;
    EXPECT_EQ(seen.view, c.view) << c.name;
  }

  // The first chord of a sequence waits 2 s on the host's clock for the second.
  s.Press({kControl, 'K'});
  ASSERT_EQ(s.WaitLine(), "#2ST ");
  ASSERT_EQ(s.WaitLine(), "#2ST Ctrl + K");
  s.Host("advance 1999");
  s.Host("advance 1");
  ASSERT_EQ(s.WaitLine(), "#2ST ");
  s.Press({kControl, 'C'});
  EXPECT_EQ(s.Marked().lines, (Lines{"#2ST ", "#2ST "})) << "the second chord alone is unbound";

  // A sequence of one chord twice starts at the first one's release; its auto-repeat passes.
  s.Key(kControl, true);
  s.Key('J', true);
  s.Key('J', true);
  s.Key('J', false);
  s.Press({'J'});
  s.Key(kControl, false);
  HookRig::Seen seen = s.Marked();
  EXPECT_EQ(seen.lines, (Lines{"#2ST ", "#2ST Ctrl + J", "Twice", "#2ST "}));
  EXPECT_EQ(seen.view, (Lines{"WM_KEYDOWN 17", "WM_KEYDOWN 74", "WM_KEYDOWN 74"}));

  // A core that went inactive forgets the Alt tap.
  // A middle click shows the command applied, as a chord would break the tap.
  s.Key(kAlt, true);
  ASSERT_EQ(s.WaitLine(), "#2ST ");
  s.Send(u"OnInactiveApp");
  s.Send(u"RegisterAction\tMiddle\tMClk");
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    s.Button(WM_MBUTTONDOWN, kInView);
    s.Button(WM_MBUTTONUP, kInView);
    while (std::optional<std::string> line = s.Line())
      if (*line == "#MD 150 150") return true;
    return false;
  }));
  s.Key(kAlt, false);
  Lines afterRelease = s.Marked().lines;
  std::erase_if(afterRelease, [](const std::string& line) { return line == "#MD 150 150" || line == "#MU 150 150"; });
  EXPECT_EQ(afterRelease, Lines{}) << "the clicks' lines only";
  ASSERT_TRUE(s.Apply({u"UnRegisterAction\tMClk"}));

  // While the view composes text, no key makes a line.
  ASSERT_TRUE(s.Host("compose \xE3\x81\x82"));
  s.Press({kControl, 'Z'});
  seen = s.Marked();
  EXPECT_EQ(seen.lines, Lines{});
  EXPECT_EQ(seen.view, (Lines{"WM_KEYDOWN 17", "WM_KEYDOWN 90"}));
  ASSERT_TRUE(s.Host("compose -"));
  s.Press({kControl, 'Z'});
  EXPECT_EQ(s.Marked().lines, (Lines{"#2ST ", "GoBack", "#2ST "}));

  // Unbound and cleared chords run nothing.
  ASSERT_TRUE(s.Apply({u"UnRegisterAction\tCtrl + Z"}));
  s.Press({kControl, 'Z'});
  EXPECT_EQ(s.Marked().lines, (Lines{"#2ST ", "#2ST "}));
  ASSERT_TRUE(s.Apply({u"Clear", u"OnShowMenu"}));
  s.Press({kEscape});
  EXPECT_EQ(s.Marked().lines, (Lines{"#2ST "}));
}

TEST(SupplementInputHooks, ASecondHookIsRefusedAndAHookAfterTheUnhookRunsAgain) {
  HookRig s;
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(s.Host("hook"));
  s.Button(WM_RBUTTONDOWN, kInView);
  s.Button(WM_RBUTTONUP, kInView);
  EXPECT_EQ(s.Marked().lines, (Lines{"#RD 150 150", "#RU 150 150"})) << "one hook set, one line each";

  ASSERT_TRUE(s.Host("unhook"));
  s.Button(WM_RBUTTONDOWN, kInView);
  s.Button(WM_RBUTTONUP, kInView);
  std::optional<std::string> message;
  while ((message = s.host->ReadLine()) && *message != "view WM_RBUTTONUP 30 20") {
  }
  EXPECT_TRUE(message.has_value()) << "the view gets its buttons again";
  EXPECT_FALSE(s.Line().has_value());

  ASSERT_TRUE(s.Host("hook"));
  ASSERT_TRUE(s.Apply({u"RegisterAction\tGoBack\tCtrl + Z"})) << "a new command thread takes the commands";
  s.Press({kControl, 'Z'});
  EXPECT_EQ(s.Marked().lines, (Lines{"#2ST ", "GoBack", "#2ST "}));
}

}  // namespace
