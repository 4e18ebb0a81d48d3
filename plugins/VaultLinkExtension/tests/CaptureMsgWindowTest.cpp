// The capture window's exchange with another program of the user: a request queued and served
// from the timer (0x8033 at the start, the 3391 reply with the title and a BMP, 0x8033 at the
// end), the requests refused (a full queue, a dead reply window, while finishing), the
// restore-only request, and the reply record's layout.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "core_library/YzIWindowService.h"
#include "core_library/testing/FakeWindow.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/Graphics.h"
#include "framework/ServiceCoreWrap.h"
#include "page/VaultLinkCapture.h"
#include "page/VaultLinkCaptureMsg.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

constexpr DWORD kPageColour = 0x336699;

std::unique_ptr<TBitmap> SolidPicture(int width, int height, DWORD colour) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->ScanLine(y)[x] = colour;
  return bitmap;
}

// The requester's side, in a second process: what its window hears, one line each.
struct Requester {
  std::vector<std::string> heard;
  bool ended = false;
};
Requester* g_requester = nullptr;

LRESULT RequesterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kVaultLinkCaptureProgressMessage) {
    g_requester->heard.push_back("progress " + std::to_string(wParam) + " " + std::to_string(lParam));
    if (lParam == 1) g_requester->ended = true;
    return 0;
  }
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    TVaultLinkCaptureNotifyCopyData reply(copy->cbData, copy->lpData);
    TBitmap picture;
    std::ostringstream line;
    line << "reply " << copy->dwData << " " << tw::Utf16ToUtf8(reply.PageTitle());
    if (reply.SaveToBitmap(picture))
      line << " " << picture.Width() << "x" << picture.Height() << " " << std::hex << (picture.ScanLine(5)[5] & 0xFFFFFF);
    g_requester->heard.push_back(line.str());
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeRequesterWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &RequesterProc;
  wc.lpszClassName = u"CaptureRequester";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, u"CaptureRequester", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

LRESULT Request(HWND target, bool scroll, HWND reply) {
  TVaultLinkCaptureCopyData request(scroll, reply);
  COPYDATASTRUCT copy{kVaultLinkCaptureRequestId, request.DataPointerSize(), const_cast<void*>(request.DataPointer())};
  return SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

// Finds the capture window of the test's process, asks for a capture, prints what it heard.
TW_CHILD_MODE(capture_requester) {
  Requester requester;
  g_requester = &requester;
  HWND mine = MakeRequesterWindow();
  HWND target = nullptr;
  tw::testing::PumpUntil([&] { return (target = FindWindowW(kCaptureMsgWindowClass, nullptr)) != nullptr; });
  if (!target || !mine) return 3;
  std::printf("queued %ld\n", static_cast<long>(Request(target, true, mine)));
  std::fflush(stdout);
  tw::testing::PumpUntil([&] { return requester.ended; });
  for (const std::string& line : requester.heard) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return requester.ended ? 0 : 4;
}

class CaptureMsgWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_.SetCaptureSource([this](bool scroll, std::u16string& title) {
      ++captures_;
      lastScroll_ = scroll;
      title = u"Band page";
      return SolidPicture(40, 30, kPageColour);
    });
  }
  tw::testing::ScopedPlatformRoot root_;
  TVaultLinkCapture capture_{nullptr};
  int captures_ = 0;
  bool lastScroll_ = false;
};

TEST_F(CaptureMsgWindow, AnotherProgramOfTheUserGetsTheStartTheReplyWithTitleAndBmpAndTheEnd) {
  ASSERT_TRUE(capture_.CaptureMsgHandle());
  tw::testing::ChildProcess requester = tw::testing::ChildProcess::InMode("capture_requester", {}, {.readOutput = true});
  ASSERT_TRUE(requester.started());
  std::optional<int> ended;
  // This thread serves the capture window and its timer until the requester has heard the end.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return (ended = requester.Wait(std::chrono::milliseconds(0))).has_value(); }));
  EXPECT_EQ(*ended, 0);
  requester.Finish();
  EXPECT_EQ(requester.output(),
            "queued 1\n"
            "progress 0 0\n"
            "reply 3391 Band page 40x30 336699\n"
            "progress 1 1\n");
  EXPECT_EQ(captures_, 1);
  EXPECT_TRUE(lastScroll_);
  EXPECT_EQ(capture_.QueuedCaptures(), 0u);
}

TEST_F(CaptureMsgWindow, RequestsBeyondEightADeadReplyWindowAndOtherDataAreAnsweredZero) {
  HWND window = capture_.CaptureMsgHandle();
  tw::testing::TestWindow reply;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Request(window, false, reply.hwnd()), 1) << i;
  EXPECT_EQ(Request(window, false, reply.hwnd()), 0);
  EXPECT_EQ(capture_.QueuedCaptures(), 8u);
  EXPECT_TRUE(capture_.CaptureTimerEnabled());

  TVaultLinkCapture other(nullptr);
  HWND gone = nullptr;
  {
    tw::testing::TestWindow shortLived;
    gone = shortLived.hwnd();
  }
  EXPECT_EQ(Request(other.CaptureMsgHandle(), false, gone), 0);
  COPYDATASTRUCT unknown{77, 0, nullptr};
  EXPECT_EQ(SendMessageW(other.CaptureMsgHandle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&unknown)), 0);
  // Without a main window there is nothing to restore.
  EXPECT_EQ(SendMessageW(other.CaptureMsgHandle(), kVaultLinkCaptureRestoreMessage, 0, 0), 0);
  EXPECT_EQ(other.QueuedCaptures(), 0u);
  other.Finish();
  EXPECT_EQ(Request(other.CaptureMsgHandle(), false, nullptr), 0);
}

TEST_F(CaptureMsgWindow, ARequestWithoutAReplyWindowIsQueuedButCapturesNothing) {
  EXPECT_EQ(Request(capture_.CaptureMsgHandle(), false, nullptr), 1);
  capture_.ProcessCaptureQueue();
  EXPECT_EQ(captures_, 0);
  EXPECT_EQ(capture_.QueuedCaptures(), 0u);
  EXPECT_FALSE(capture_.CaptureTimerEnabled());
}

// The core's main window as the capture window finds it through the service core.
class MainWindowService final : public tw::UncountedComObject<YzIWindowService> {
 public:
  explicit MainWindowService(HWND main) : window_(main, 0) {}
  STDMETHODIMP GetMainWindow(YzIWindow** window) override {
    window_.AddRef();
    *window = &window_;
    return S_OK;
  }

 private:
  core_library::testing::FakeWindow window_;
};

TEST(CaptureMsgRestore, AMinimisedMainWindowIsRestoredForTheAskingAndNothingIsCaptured) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow main;
  MainWindowService windows(main);
  TestServiceCore core;
  core.Add("WindowService", static_cast<YzIWindowService*>(&windows));
  ComPtr<IServiceCoreWrap> wrap = CreateServiceCoreWrap(&core, false);
  TVaultLinkCapture capture([&] { return wrap.Get(); });
  int captures = 0;
  capture.SetCaptureSource([&](bool, std::u16string&) {
    ++captures;
    return SolidPicture(4, 4, kPageColour);
  });
  const HWND window = capture.CaptureMsgHandle();
  EXPECT_EQ(SendMessageW(window, kVaultLinkCaptureRestoreMessage, 0, 0), 0) << "a main window that is not minimised";

  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main));
  EXPECT_EQ(SendMessageW(window, kVaultLinkCaptureRestoreMessage, 0, 0), 1);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !IsIconic(main) && capture.QueuedCaptures() == 0; }));
  EXPECT_TRUE(IsWindowVisible(main));

  // A capture asked for while the window is minimised only restores it.
  ShowWindow(main, SW_MINIMIZE);
  tw::testing::TestWindow reply;
  EXPECT_EQ(Request(window, false, reply.hwnd()), 1);
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !IsIconic(main) && capture.QueuedCaptures() == 0; }));
  EXPECT_EQ(captures, 0);
  EXPECT_EQ(reply.Count(kVaultLinkCaptureProgressMessage), 0u);
  capture.Finish();
}

TEST(CaptureRecords, TheRequestAndTheReplyKeepTheirLayout) {
  TVaultLinkCaptureCopyData request(true, reinterpret_cast<HWND>(std::uintptr_t{0x1234}));
  EXPECT_EQ(request.DataPointerSize(), 32u);
  EXPECT_EQ(request.Header().bScroll, -1);
  EXPECT_EQ(request.Header().hMsgWindow, 0x1234u);
  const TVaultLinkCaptureCopyData received(request.DataPointer(), 32);
  EXPECT_TRUE(received.Scroll());

  std::unique_ptr<TBitmap> picture = SolidPicture(3, 2, 0x102030);
  const TVaultLinkCaptureNotifyCopyData untitled(*picture, u"");
  EXPECT_EQ(untitled.PHeader().PageTitleLength, 0);
  EXPECT_EQ(untitled.DataPointer()[32], 'B');  // the BMP right after the header
  EXPECT_EQ(untitled.DataPointer()[33], 'M');
  EXPECT_EQ(std::size_t(untitled.PHeader().DataLength) + 32, untitled.DataPointerSize());

  const TVaultLinkCaptureNotifyCopyData titled(*picture, u"Tab");
  const TVaultLinkCaptureNotifyCopyData copy(titled.DataPointerSize(), titled.DataPointer());
  EXPECT_EQ(copy.PageTitle(), u"Tab");
  TBitmap read;
  ASSERT_TRUE(copy.SaveToBitmap(read));
  EXPECT_EQ(read.Width(), 3);
  EXPECT_EQ(read.ScanLine(1)[2] & 0xFFFFFF, 0x102030u);
  // A reply cut short names no title and holds no picture.
  const TVaultLinkCaptureNotifyCopyData cut(40, titled.DataPointer());
  EXPECT_EQ(cut.PageTitle(), u"Tab");
  EXPECT_FALSE(cut.SaveToBitmap(read));
  const TVaultLinkCaptureNotifyCopyData shorter(20, titled.DataPointer());
  EXPECT_EQ(shorter.PageTitle(), u"");
}

}  // namespace
