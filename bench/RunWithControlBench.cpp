// A call that the UI thread makes into a Trident page: the callback reads the control's address
// and ready state. On a page of the browser-thread pool the call goes to the page's own thread
// and back (`RunWithControl` through the marshalled dispatch object); the floor is the same
// callback on a page that lives on the UI thread, where the view runs it directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "LoopbackHttpServer.h"
#include "NullViewPage.h"
#include "ThreadedBrowserView.h"
#include "TridentBrowserView.h"
#include "YInnerFrameMultiThread.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

// Runs the thread's messages and the queued tasks until `done` holds or ten seconds pass.
template <class Done>
bool PumpUntil(QueuedTaskService& tasks, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    tasks.RunPending();
  }
  return true;
}

// The callback of both measurements: what a caller typically asks of the page's control.
void ReadAddressAndState(IWebBrowser2* control, void* reads) {
  if (!control) return;
  BSTR address = nullptr;
  if (control->get_LocationURL(&address) == S_OK) SysFreeString(address);
  READYSTATE state = READYSTATE_UNINITIALIZED;
  control->get_ReadyState(&state);
  ++*static_cast<long*>(reads);
}

// The services, the tab's window and one loaded page of the loopback server, in one of the two
// thread modes; made and let go on the benchmark thread.
class LoadedPage {
 public:
  explicit LoadedPage(bool threaded) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    server_.AddPage("/index.html", "<html><head><title>Bench page</title></head><body>a page</body></html>");
    if (!server_.Start()) return;
    tab_ = CreateWindowExW(0, u"STATIC", u"tab", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420, 340, nullptr, nullptr,
                           nullptr, nullptr);
    if (threaded) {
      pool_ = std::make_unique<YInnerFrameMultiThread>(4, 2);
      view_ = new ThreadedBrowserView(DLCTL_DLIMAGES, &options_, 0, pool_.get());
    } else {
      view_ = new DirectBrowserView(DLCTL_DLIMAGES, &options_, 0);
    }
    view_->SetOwner(&page_, &page_);
    view_->SetStartAddress(tw::Utf8ToUtf16(server_.Url("/index.html")));
    IWebBrowser2* control = nullptr;
    const bool made = view_->Create(static_cast<YIBrowser*>(&page_), nullptr, u"IEBrowserFrame",
                                    BrowserView::kDefaultStyle, RECT{0, 0, 400, 300}, tab_,
                                    BrowserView::kDefaultControlId, &control);
    if (control) control->Release();
    loaded_ = made && PumpUntil(tasks_, [&] { return page_.fields.loadState == 2; });
  }
  ~LoadedPage() {
    if (view_ && pool_) {
      // A threaded view is let go by the destroy task it posts once its thread is done with it;
      // the worker then waits for the next page.
      view_->Close();
      view_->Shutdown();
      PumpUntil(tasks_, [&] { return pool_->IdleWorkerCount() == 1; });
      tasks_.RunPending();
    } else {
      delete view_;
    }
    pool_.reset();
    if (tab_) DestroyWindow(tab_);
    CoUninitialize();
  }
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;

  bool loaded() const { return loaded_; }
  BrowserView* view() { return view_; }

 private:
  core_library::testing::FakeEventService events_;
  core_library::testing::FakePropertyService properties_;
  QueuedTaskService tasks_;
  tw::standins::LoopbackHttpServer server_;
  TridentBrowserOptions options_;
  NullViewPage page_;
  HWND tab_ = nullptr;
  std::unique_ptr<YInnerFrameMultiThread> pool_;
  BrowserView* view_ = nullptr;
  bool loaded_ = false;
  TestServiceCore core_;  // made last, so that it goes first and lets go of the services above
};

void RunOn(benchmark::State& state, bool threaded) {
  LoadedPage page(threaded);
  if (!page.loaded()) {
    state.SkipWithError("the page did not load");
    return;
  }
  long reads = 0;
  for (auto _ : state) {
    if (!page.view()->RunWithControl(&ReadAddressAndState, &reads)) {
      state.SkipWithError("the call did not reach the page");
      return;
    }
  }
  if (reads != static_cast<long>(state.iterations())) state.SkipWithError("a call did not run its callback");
}

void BM_RunWithControlOnThePagesThread(benchmark::State& state) { RunOn(state, true); }
BENCHMARK(BM_RunWithControlOnThePagesThread)->Unit(benchmark::kMicrosecond);

void BM_SameCallbackOnAPageOfTheUiThread(benchmark::State& state) { RunOn(state, false); }
BENCHMARK(BM_SameCallbackOnAPageOfTheUiThread)->Unit(benchmark::kMicrosecond);

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread and, for the threaded page, its browser thread",
    .threads = 2,
    .report =
        [](const tw::bench::RatioReporter& times) {
          tw::bench::PrintTimeRatio(times, "threaded call/direct call", "BM_RunWithControlOnThePagesThread",
                                    "BM_SameCallbackOnAPageOfTheUiThread");
        },
});

}  // namespace
