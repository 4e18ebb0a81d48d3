// The dialogs the control opens on the threads of its pages, as the module's hooks see them:
// the ActiveX prompt refused for silent pages, other boxes left alone, a browser thread's stray
// dialog brought over the page; and the download dialog as the close confirmation sees it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "TridentDialogHooks.h"
#include "platform/kernel.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

HWND Dialog(const char16_t* title) {
  return CreateWindowExW(0, u"#32770", title, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

constexpr char16_t kActiveXText[] = u"ActiveX コントロール";
constexpr char16_t kActiveXTextEnglish[] = u"ActiveX control";

// The main thread's view for the hooks: a main window and a page host of the test's, work for
// the main thread queued until the test runs it.
class DialogHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogHookSources sources;
    sources.mainWindow = [this]() -> HWND { return main_; };
    sources.silentPages = [this] { return silent_; };
    sources.pageHostWindow = [this]() -> HWND { return host_; };
    sources.activeXText = [] { return std::u16string(kActiveXText); };
    sources.activeXTextEnglish = [] { return std::u16string(kActiveXTextEnglish); };
    sources.postToMainThread = [this](std::function<void()> work) {
      std::lock_guard<std::mutex> hold(lock_);
      queued_.push_back(std::move(work));
      return true;
    };
    SetDialogHookSources(std::move(sources));
    InstallThreadHooks(GetCurrentThreadId());
  }
  void TearDown() override {
    RemoveThreadHooks(GetCurrentThreadId());
    ClearDialogHookSources();
  }
  // Runs what the hooks queued for the main thread; how many there were.
  int RunQueued() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> hold(lock_);
      std::swap(work, queued_);
    }
    for (auto& w : work) w();
    return static_cast<int>(work.size());
  }

  bool silent_ = true;
  tw::testing::TestWindow main_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 100, 600, 400}};
  tw::testing::TestWindow host_{tw::testing::TestWindowOptions{WS_CHILD | WS_VISIBLE, 0, 0, 60, 600, 300, main_}};
  std::mutex lock_;
  std::deque<std::function<void()>> queued_;
};

TEST_F(DialogHooks, TheActiveXPromptIsRefusedForSilentPagesAndEveryOtherBoxIsLeftToTheUser) {
  const struct {
    const char16_t* title;
    const char16_t* text;
    UINT buttons;
    bool silent;
    int answer;  // the user's answer is the box's first button
  } rows[] = {
      {u"Web ブラウザー", u"このページの ActiveX コントロールは安全でない可能性があります。", MB_YESNO, true, IDNO},
      {u"Web Browser", u"An ActiveX control on this page might be unsafe.", MB_OKCANCEL, true, IDCANCEL},
      {u"Microsoft Internet Explorer", u"An ActiveX control on this page might be unsafe.", MB_YESNO, true, IDNO},
      {u"Web Browser", u"Script error: 'x' is undefined.", MB_YESNO, true, IDYES},
      {u"Web ブラウザー", u"このページの ActiveX コントロールは安全でない可能性があります。", MB_YESNO, false, IDYES},
      {u"Web Browser (2)", u"An ActiveX control on this page might be unsafe.", MB_OKCANCEL, true, IDOK},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(tw::Utf16ToUtf8(row.title) + " | " + tw::Utf16ToUtf8(row.text));
    silent_ = row.silent;
    tw::testing::ScriptedBoxes boxes;
    boxes.Press(row.buttons == MB_YESNO ? IDYES : IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, row.text, row.title, row.buttons), row.answer);
  }
}

// A dialog of a browser thread, shown at `place` (screen coordinates); its rectangle once the
// main thread has seen its activation.
RECT BrowserThreadDialogPlace(DialogHooks& test, POINT place, const std::function<int()>& runQueued) {
  HWND dialog = nullptr;
  DWORD thread = 0;
  std::thread browser([&] {
    thread = GetCurrentThreadId();
    InstallThreadHooks(thread);
    HWND made = CreateWindowExW(0, u"#32770", u"Message", WS_POPUP | WS_CAPTION, place.x, place.y, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    dialog = made;
    ShowWindow(made, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(made);
    RemoveThreadHooks(thread);
  });
  int ran = 0;
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return (ran += runQueued()) > 0; }));
  RECT rect{};
  GetWindowRect(dialog, &rect);
  PostThreadMessageW(thread, WM_QUIT, 0, 0);
  browser.join();
  return rect;
}

TEST_F(DialogHooks, ABrowserThreadsDialogAtTheMainWindowsOriginIsCentredOverThePage) {
  POINT origin{0, 0};
  ClientToScreen(main_, &origin);
  RECT host{};
  GetWindowRect(host_, &host);
  const RECT moved = BrowserThreadDialogPlace(*this, origin, [this] { return RunQueued(); });
  EXPECT_EQ(moved.left, host.left + (host.right - host.left - 200) / 2);
  EXPECT_EQ(moved.top, host.top + (host.bottom - host.top - 100) / 2);

  // One that opened elsewhere keeps its place.
  const RECT kept = BrowserThreadDialogPlace(*this, POINT{origin.x + 7, origin.y + 5}, [this] { return RunQueued(); });
  EXPECT_EQ(kept.left, origin.x + 7);
  EXPECT_EQ(kept.top, origin.y + 5);
}

TEST_F(DialogHooks, ADialogOfTheMainThreadAtTheOriginKeepsItsPlace) {
  POINT origin{0, 0};
  ClientToScreen(main_, &origin);
  HWND dialog = CreateWindowExW(0, u"#32770", u"Message", WS_POPUP | WS_CAPTION, origin.x, origin.y, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ShowWindow(dialog, SW_SHOW);
  EXPECT_EQ(RunQueued(), 0);  // the main thread's activations are looked at at once
  RECT rect{};
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(rect.left, origin.x);
  EXPECT_EQ(rect.top, origin.y);
  DestroyWindow(dialog);
}

TEST(TridentDialogHooksTest, ADownloadDialogOfThisProcessIsToldByItsTitle) {
  tw::testing::ScopedPlatformRoot root;
  struct Case {
    const char16_t* title;
    bool download;
  };
  const Case cases[] = {
      {u"File Download", true},
      {u"ファイルのダウンロード", true},
      {u"文件下载", true},
      {u"Download complete", true},
      {u"38% of setup.zip Completed", true},  // "complete" after other text, in any case
      {u"ダウンロードが完了しました", true},
      {u"File Download - Security Warning", false},
      {u"Web Browser", false},
  };
  EXPECT_FALSE(IsIeDownloadDialogOpen());
  for (const Case& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.title));
    HWND dialog = Dialog(c.title);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(IsIeDownloadDialogOpen(), c.download);
    DestroyWindow(dialog);
  }
  // A window of another class with the same title is no dialog.
  HWND popup = CreateWindowExW(0, u"STATIC", u"File Download", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  EXPECT_FALSE(IsIeDownloadDialogOpen());
  DestroyWindow(popup);
}

TEST(TridentDialogHooksTest, ADownloadDialogOfAnotherProcessDoesNotCount) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ChildOptions options;
  options.readOutput = true;
  options.writeInput = true;
  auto child = tw::testing::ChildProcess::InMode("download_dialog_owner", {}, options);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadLine(), std::optional<std::string>("open"));
  EXPECT_TRUE(FindWindowW(u"#32770", u"File Download"));  // seen from here, yet not ours
  EXPECT_FALSE(IsIeDownloadDialogOpen());
  child.CloseInput();
  EXPECT_EQ(child.Finish(), std::optional<int>(0));
}

}  // namespace

// Keeps a "File Download" dialog open until its input ends.
TW_CHILD_MODE(download_dialog_owner) {
  HWND dialog = Dialog(u"File Download");
  if (!dialog) return 1;
  std::cout << "open" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  DestroyWindow(dialog);
  return 0;
}
