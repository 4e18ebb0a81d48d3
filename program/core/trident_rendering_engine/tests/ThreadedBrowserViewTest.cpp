// A Trident page on a browser thread of the pool, over the real control and the loopback server:
// its windows and control live on that thread while the UI thread gets its events and calls its
// control; a pool without a free thread refuses the page at once; a page whose own code fails
// ends its thread's reuse and is let go on the UI thread without touching the next page.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "NullViewPage.h"
#include "ThreadedBrowserView.h"
#include "TridentDialogHooks.h"
#include "YInnerFrameMultiThread.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "core_library/FunctionTask.h"
#include "core_library/YzITaskService.h"
#include "platform/com.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;
using tw::standins::LoopbackHttpServer;

using ThreadedPage = NullViewPage;

// TaskService's queue for the UI thread, run by the test.
class QueuedTasks final : public tw::UncountedComObject<YzITaskService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT) override {
    std::lock_guard<std::mutex> hold(lock_);
    task->AddRef();
    tasks_.push_back({ComPtr<YzITask>::Adopt(task), name ? name : u""});
    return S_OK;
  }
  STDMETHODIMP SendTask(YzITask*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP CancelTask(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP PostDelayedTask(YzITask*, LPCWSTR, UINT, bool) override { return E_NOTIMPL; }
  STDMETHODIMP CancelDelayedTask(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP IsTaskPending(LPCWSTR, bool*) override { return E_NOTIMPL; }
  // Runs the tasks posted so far; their names.
  std::vector<std::u16string> RunPosted() {
    std::vector<std::pair<ComPtr<YzITask>, std::u16string>> taken;
    {
      std::lock_guard<std::mutex> hold(lock_);
      taken.swap(tasks_);
    }
    std::vector<std::u16string> names;
    for (auto& [task, name] : taken) {
      task->Execute();
      names.push_back(name);
    }
    return names;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<ComPtr<YzITask>, std::u16string>> tasks_;
};

// The view, telling when it is deleted, and failing in its page loop on the test's message.
class WatchedView final : public ThreadedBrowserView {
 public:
  // Registered in each test's own platform root.
  static UINT FailMessage() { return RegisterWindowMessageW(u"ThreadedBrowserViewTest-Fail"); }
  WatchedView(const TridentBrowserOptions* options, YInnerFrameMultiThread* pool, bool* deleted)
      : ThreadedBrowserView(DLCTL_DLIMAGES, options, 0, pool), deleted_(deleted) {}
  ~WatchedView() override { *deleted_ = true; }

 protected:
  void BeforePageMessage(const MSG& message) override {
    if (message.message == FailMessage()) throw std::runtime_error("the page's code failed");
  }

 private:
  bool* deleted_;
};

class ThreadedBrowserViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    server_.AddPage("/index.html", "<html><head><title>Threaded page</title></head><body>on its thread</body></html>");
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override { CoUninitialize(); }

  // A view made on the tab's window for the page, or null when Create refused it.
  WatchedView* Open(YInnerFrameMultiThread& pool, bool* deleted, ThreadedPage& page) {
    auto* view = new WatchedView(&options_, &pool, deleted);
    view->SetOwner(&page, &page);
    view->SetStartAddress(tw::Utf8ToUtf16(server_.Url("/index.html")));
    IWebBrowser2* control = nullptr;
    const bool made = view->Create(static_cast<YIBrowser*>(&page), nullptr, u"IEBrowserFrame",
                                   BrowserView::kDefaultStyle, RECT{0, 0, 400, 300}, tab_.hwnd(),
                                   BrowserView::kDefaultControlId, &control);
    if (control) control->Release();
    if (made) return view;
    view->Shutdown();
    return nullptr;
  }

  // Closes and shuts the view down, then runs the destroy task it posts once its thread let go.
  bool CloseAndWaitForDestroy(WatchedView* view, const bool& deleted) {
    view->Close();
    view->Shutdown();
    return tw::testing::PumpUntil([&] {
      for (const std::u16string& name : tasks_.RunPosted()) EXPECT_EQ(name, u"YInnerFrameMultiThread::Destroy");
      return deleted;
    });
  }

  tw::testing::ScopedPlatformRoot root_;
  FakeEventService events_;
  FakePropertyService properties_;
  QueuedTasks tasks_;
  LoopbackHttpServer server_;
  tw::testing::TestWindow tab_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  TridentBrowserOptions options_;
  TestServiceCore core_;
};

void RecordThread(IWebBrowser2* control, void* thread) {
  if (control) *static_cast<DWORD*>(thread) = GetCurrentThreadId();
}

TEST_F(ThreadedBrowserViewTest, APageRunsOnItsBrowserThreadAndReportsToTheUiThread) {
  YInnerFrameMultiThread pool(4, 2);
  ThreadedPage page;
  bool deleted = false;
  WatchedView* view = Open(pool, &deleted, page);
  ASSERT_TRUE(view);
  HWND window = view->GetWindowHandle();
  EXPECT_EQ(GetParent(window), tab_.hwnd());
  const DWORD browserThread = GetWindowThreadProcessId(window, nullptr);
  EXPECT_NE(browserThread, GetCurrentThreadId());
  EXPECT_EQ(view->BrowserThreadId(), browserThread);
  EXPECT_EQ(GetWindowThreadProcessId(view->ControlHostWindow(), nullptr), browserThread);

  // The events reach the view on the UI thread, which pumps for them.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return page.fields.loadState == 2 && view->Title() == u"Threaded page"; }));
  EXPECT_EQ(view->CurrentAddress(), tw::Utf8ToUtf16(server_.Url("/index.html")));

  // The UI side's control answers from the control's own thread.
  IWebBrowser2* control = view->GetControlForThread();
  ASSERT_TRUE(control);
  BSTR location = nullptr;
  ASSERT_EQ(control->get_LocationURL(&location), S_OK);
  EXPECT_EQ(std::u16string(location), tw::Utf8ToUtf16(server_.Url("/index.html")));
  SysFreeString(location);
  ComPtr<IDispatch> document;
  ASSERT_EQ(control->get_Document(document.Put()), S_OK);
  ComPtr<IHTMLDocument2> html;
  ASSERT_EQ(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(html.Put())), S_OK);
  BSTR title = nullptr;
  ASSERT_EQ(html->get_title(&title), S_OK);
  EXPECT_EQ(std::u16string(title), u"Threaded page");
  SysFreeString(title);
  html = nullptr;
  document = nullptr;

  DWORD ranOn = 0;
  EXPECT_TRUE(view->RunWithControl(&RecordThread, &ranOn));
  EXPECT_EQ(ranOn, browserThread);
  EXPECT_EQ(view->GetDownloadFlags(), DWORD(DLCTL_DLIMAGES));

  ASSERT_TRUE(CloseAndWaitForDestroy(view, deleted));
  EXPECT_FALSE(IsWindow(window));
  // The worker waits for the next page.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return pool.IdleWorkerCount() == 1; }));
}

TEST_F(ThreadedBrowserViewTest, CreateFailsAtOnceWhenNoThreadTakesThePage) {
  YInnerFrameMultiThread full(0, 0);
  ThreadedPage page;
  bool deleted = false;
  EXPECT_EQ(Open(full, &deleted, page), nullptr);
  EXPECT_TRUE(deleted);  // nobody on a browser thread would ever let it go
}

TEST_F(ThreadedBrowserViewTest, ACrashedPageEndsItsWorkerWithoutTouchingTheNextPage) {
  YInnerFrameMultiThread pool(4, 4);
  ThreadedPage page, nextPage;
  bool deleted = false, nextDeleted = false;
  WatchedView* crashed = Open(pool, &deleted, page);
  ASSERT_TRUE(crashed);
  HWND window = crashed->GetWindowHandle();
  PostThreadMessageW(crashed->BrowserThreadId(), WatchedView::FailMessage(), 0, 0);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return crashed->IsCrashed() && pool.WorkerCount() == 0; }));
  EXPECT_FALSE(IsWindow(window));  // its windows went with its page

  WatchedView* next = Open(pool, &nextDeleted, nextPage);
  ASSERT_TRUE(next);
  // Let go at once on the UI thread: no quit message goes to a thread that may serve another page.
  crashed->Shutdown();
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(tasks_.RunPosted().empty());
  DWORD ranOn = 0;
  EXPECT_TRUE(next->RunWithControl(&RecordThread, &ranOn));
  EXPECT_EQ(ranOn, next->BrowserThreadId());
  EXPECT_FALSE(next->IsCrashed());
  ASSERT_TRUE(CloseAndWaitForDestroy(next, nextDeleted));
}

// The page's script (played by the web area's script hook on the control's thread) opens the
// control's ActiveX prompt, then a box of its own; the main thread sees both activations.
TEST_F(ThreadedBrowserViewTest, ThePagesPromptsOnItsBrowserThreadAreSeenByTheMainThread) {
  DialogHookSources sources;
  sources.mainWindow = [this]() -> HWND { return tab_.hwnd(); };
  sources.silentPages = [] { return true; };
  sources.pageHostWindow = [this]() -> HWND { return tab_.hwnd(); };
  sources.activeXText = [] { return std::u16string(u"ActiveX コントロール"); };
  sources.activeXTextEnglish = [] { return std::u16string(u"ActiveX control"); };
  sources.postToMainThread = [this](std::function<void()> work) {
    ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask(std::move(work)));
    return task && SUCCEEDED(tasks_.PostTask(task.Get(), u"TridentEngine.WindowActivated", kYzTaskUiThread));
  };
  SetDialogHookSources(std::move(sources));
  struct Restore {
    ~Restore() {
      tw::web::SetScriptHook(nullptr);
      ClearDialogHookSources();
    }
  } restore;
  // Both boxes wait for an answer, as on a screen.
  tw::testing::ScriptedBoxes boxes;
  boxes.LeaveOpen();
  boxes.LeaveOpen();
  std::mutex lock;
  std::vector<int> answers;
  tw::web::SetScriptHook([&](IWebBrowser2*, std::u16string_view script, VARIANT*) {
    const bool prompt = script == u"prompt";
    const int answer = MessageBoxW(nullptr, prompt ? u"このページの ActiveX コントロールを実行しますか?" : u"Done.",
                                   prompt ? u"Web ブラウザー" : u"Web ページからのメッセージ", prompt ? MB_YESNO : MB_OK);
    std::lock_guard<std::mutex> hold(lock);
    answers.push_back(answer);
    return S_OK;
  });
  YInnerFrameMultiThread pool(4, 2);
  ThreadedPage page;
  bool deleted = false;
  WatchedView* view = Open(pool, &deleted, page);
  ASSERT_TRUE(view);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return page.fields.loadState == 2; }));
  auto run = [](IWebBrowser2* control, void* script) {
    BSTR address = SysAllocString(static_cast<const char16_t*>(script));
    control->Navigate(address, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(address);
  };
  ASSERT_TRUE(view->PostWithControl(run, const_cast<char16_t*>(u"javascript:prompt")));
  auto answered = [&](std::size_t count) {
    return tw::testing::PumpUntil([&] {
      tasks_.RunPosted();
      std::lock_guard<std::mutex> hold(lock);
      return answers.size() >= count;
    });
  };
  const bool refused = answered(1);
  if (!refused) {
    // Nobody answered it: the test lets the page's thread go before it fails.
    HWND box = FindWindowW(u"#32770", u"Web ブラウザー");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDYES)));
  }
  ASSERT_TRUE(refused) << "the prompt was left open";
  EXPECT_EQ(answers[0], IDNO);

  // The page's own message box is the user's to close.
  ASSERT_TRUE(view->PostWithControl(run, const_cast<char16_t*>(u"javascript:message")));
  HWND box = nullptr;
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    tasks_.RunPosted();
    return (box = FindWindowW(u"#32770", u"Web ページからのメッセージ")) && IsWindowVisible(box);
  }));
  tasks_.RunPosted();
  EXPECT_TRUE(IsWindow(box));
  // Its one button (the id of Escape, as the system's) answers OK.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDCANCEL)));
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(answers[1], IDOK);

  ClearDialogHookSources();
  tasks_.RunPosted();
  ASSERT_TRUE(CloseAndWaitForDestroy(view, deleted));
}

}  // namespace
