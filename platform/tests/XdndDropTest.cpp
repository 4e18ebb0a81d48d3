// Drops from other programs on a real X server: a child of this binary registers a drop target
// for its window on Xvfb, and the XdndSource helper (another X client, Xlib alone) drags data
// onto it. What the target reads of the data object and what the source hears back are both
// checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/dragdrop.h"
#include "platform/com/object.h"
#include "platform/shell/dragdrop.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildOptions;
using tw::testing::ChildProcess;
using tw::testing::TestWindow;
using tw::testing::XvfbServer;

// One call is one line for the parent to read. The flush matters because output to a pipe is held
// in a buffer, and the parent would wait for a line that had not yet left the child.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The memory is read as UTF-16 up to its terminator, and copied before the unlock and release,
// after which the pointer is no longer good. A format that can't be given yields an empty text.
std::string TextOf(IDataObject* data, CLIPFORMAT format) {
  FORMATETC f{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&f, &medium))) return {};
  std::string text = tw::Utf16ToUtf8(static_cast<const char16_t*>(GlobalLock(medium.hGlobal)));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return text;
}

// The formats a data object offers, with their contents.
std::string Describe(IDataObject* data) {
  // Files, link and text come in this fixed order, each one left out when not offered, so a whole
  // line can be compared with the expected one.
  std::string out;
  FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (SUCCEEDED(data->GetData(&files, &medium))) {
    // For CF_HDROP the global memory handle is itself the drop handle, so it needs no lock before
    // the DragQueryFileW calls. It is freed once, by ReleaseStgMedium.
    auto drop = reinterpret_cast<HDROP>(medium.hGlobal);
    out += " files=";
    // The index 0xFFFFFFFF asks for the number of files and not for a name.
    for (UINT i = 0, n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
      WCHAR name[MAX_PATH];
      DragQueryFileW(drop, i, name, MAX_PATH);
      out += (i ? "|" : "") + tw::Utf16ToUtf8(name);
    }
    ReleaseStgMedium(&medium);
  }
  // This format has no fixed number: registering its name gives the id that every user of the same
  // name gets.
  const auto url = CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocatorW"));
  FORMATETC link{url, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (data->QueryGetData(&link) == S_OK) out += " url=" + TextOf(data, url);
  FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (data->QueryGetData(&text) == S_OK) out += " text=" + TextOf(data, CF_UNICODETEXT);
  return out;
}

// Takes `answer` of the allowed effects and tells each stage.
class SayingTarget final : public tw::OwnedComObject<IDropTarget> {
 public:
  explicit SayingTarget(DWORD answer) : answer_(answer) {}
  // The child's message loop polls this and ends once it is true. It is set on a drop and on a
  // leave, the two ways a drag can finish.
  bool ended = false;

  // `effect` comes in with what the source allows and goes out with the target's choice. Masking
  // can only narrow it, so an answer of 0 refuses whatever was offered.
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    Say("enter " + std::to_string(point.x) + "," + std::to_string(point.y) + Describe(data));
    *effect &= answer_;
    return S_OK;
  }
  // Says nothing, so the lines the parent reads don't depend on how many moves the source makes.
  // The mask must still be applied, as each move asks afresh.
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= answer_;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    Say("leave");
    ended = true;
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    *effect &= answer_;
    // Said after the mask, so the number is the effect sent back. With an answer of 3 (copy and
    // move), a source asking for a move gives "effect 2".
    Say("drop" + Describe(data) + " effect " + std::to_string(*effect));
    ended = true;
    return S_OK;
  }

 private:
  DWORD answer_;
};

// A window whose child has the target (the drop finds its nearest registered ancestor); ends
// after one drop or leave.
TW_CHILD_MODE(xdnd_target) {
  const DWORD answer = DWORD(std::stoul(arguments.at(0)));
  // Declared before the windows and revoked before the normal return, so it outlives its
  // registration.
  SayingTarget target(answer);
  TestWindow window({.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 200, .height = 150});
  TestWindow inner({.style = WS_CHILD | WS_VISIBLE, .x = 0, .y = 0, .width = 200, .height = 150, .parent = window});
  // It covers 110 to 210 on the screen in both directions, so the drop at 150,150 lands here. This
  // window has no target itself, and its parent must be found.
  TestWindow innermost({.style = WS_CHILD | WS_VISIBLE, .x = 10, .y = 10, .width = 100, .height = 100, .parent = inner});
  if (RegisterDragDrop(inner, &target) != S_OK) return 2;
  // Told after the registration, so a parent that waits for this line starts the source when there
  // is a target to find. "headless" makes the parent's check fail at once.
  Say(tw::DisplayActive() ? "shown" : "headless");
  // The exit codes tell the failures apart: 2 for a target that wasn't registered, 3 for a drag
  // that didn't end in time.
  if (!tw::testing::PumpUntil([&] { return target.ended; }, tw::testing::kChildBound)) return 3;
  RevokeDragDrop(inner);
  return 0;
}

class XdndOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()) << "Xvfb did not start"; }

  // The answer travels as a decimal argument, which the child turns back with stoul. The
  // environment sends the child to this fixture's X server.
  ChildProcess Target(DWORD answer) {
    ChildOptions options;
    options.environment = server_.ChildEnvironment();
    options.readOutput = true;
    return ChildProcess::InMode("xdnd_target", {std::to_string(answer)}, options);
  }

  ChildProcess Source(const std::vector<std::string>& arguments) {
    ChildOptions options;
    options.environment = server_.ChildEnvironment();
    options.readOutput = true;
    // The errors are kept to explain a source that ends with a code other than 0.
    options.readErrors = true;
    return ChildProcess(tw::testing::TestProgramFolder() + "/XdndSource", arguments, options);
  }

  // One server for the whole test: each case starts its own target and source on it.
  XvfbServer server_;
};

TEST_F(XdndOnXvfb, DropsOfOtherProgramsReachTheTargetInOurFormatsAndItsEffectGoesBack) {
  struct Case {
    const char* kind;
    const char* data;
    const char* action;
    DWORD answer;
    std::vector<std::string> target;  // after "enter 150,150..."
    std::vector<std::string> source;
  };
  // In the first case four lines give two files. "%20" becomes a blank, the line starting with #
  // is a comment, "localhost" counts as this machine, and a file on another host is passed over. A
  // web address in the same kind of list is offered as a link and as text instead.
  const Case cases[] = {
      {"uri-list", "file:///tmp/a%20b.txt\r\n# a comment\r\nfile://localhost/tmp/c\r\nfile://elsewhere/tmp/d\r\n",
       "copy", DROPEFFECT_COPY,
       {"enter 150,150 files=/tmp/a b.txt|/tmp/c", "drop files=/tmp/a b.txt|/tmp/c effect 1"},
       {"status accept XdndActionCopy", "finished accept XdndActionCopy"}},
      {"uri-list", "https://example.com/x\r\n", "copy", DROPEFFECT_COPY,
       {"enter 150,150 url=https://example.com/x text=https://example.com/x",
        "drop url=https://example.com/x text=https://example.com/x effect 1"},
       {"status accept XdndActionCopy", "finished accept XdndActionCopy"}},
      {"utf8", "plain words", "move", DROPEFFECT_COPY | DROPEFFECT_MOVE,
       {"enter 150,150 text=plain words", "drop text=plain words effect 2"},
       {"status accept XdndActionMove", "finished accept XdndActionMove"}},
      // A target that takes nothing is left, and the source hears the refusal.
      {"utf8", "plain words", "copy", DROPEFFECT_NONE,
       {"enter 150,150 text=plain words", "leave"},
       {"status refuse", "left"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.data);
    ChildProcess target = Target(c.answer);
    // The source may start once this line has come; before it, there might be no window to drop
    // on.
    ASSERT_EQ(target.ReadLine(), "shown");
    ChildProcess source = Source({"150", "150", c.kind, c.data, c.action});
    std::vector<std::string> heard;
    // Reads as many lines as the case expects. One that doesn't come is left out, and the
    // comparison below then shows which.
    for (std::size_t i = 0; i < c.target.size(); ++i)
      if (auto line = target.ReadLine()) heard.push_back(*line);
    EXPECT_EQ(heard, c.target);
    EXPECT_EQ(source.Finish(), 0) << source.errors();
    // The source hears twice: once while over the target, and once when the drop is finished or
    // the target has been left.
    EXPECT_EQ(source.output(), c.source[0] + "\n" + c.source[1] + "\n");
    // Waiting for exit code 0 also makes sure that this target is gone from the screen point
    // before the next case puts its own there.
    EXPECT_EQ(target.Wait(), 0);
  }
}

}  // namespace
