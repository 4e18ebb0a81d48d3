/*
 * Checks YzWindow on live windows: creation, batched changes, size bounds, popup placement, full
 * screen, closing and message routing. The fixture gives its tests one window that starts hidden,
 * while the routing tests make their own, some with a foreign procedure that counts what reaches
 * it. Closing goes through a task service that holds tasks until the test runs them, after which
 * the message queue still has to be emptied. The last tests cover functions bound at run time and
 * their stubs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzWindow.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"
#include "platform/testing/TestWindow.h"

namespace {

// A task service that keeps posted tasks until the test runs them, behind a service core.
class PostedTasks final : public tw::UncountedComObject<YzITaskService, YzIService, YzIServiceCore> {
 public:
  // Becomes the stored service core, so code that looks up the task service through that core
  // reaches GetService below. It must exist before the call under test.
  PostedTasks() { SetStoredServiceCore(this); }
  // The object lives on a test's stack, so the stored pointer is cleared before it dangles.
  ~PostedTasks() { SetStoredServiceCore(nullptr); }
  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT) override {
    // A string is built from name, so it must not be null.
    names.emplace_back(name);
    tasks.emplace_back(task);
    return S_OK;
  }
  STDMETHODIMP SendTask(YzITask*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR) override { return S_OK; }
  STDMETHODIMP CancelTask(LPCWSTR) override { return S_OK; }
  STDMETHODIMP PostDelayedTask(YzITask*, LPCWSTR, UINT, bool) override { return E_NOTIMPL; }
  STDMETHODIMP CancelDelayedTask(LPCWSTR) override { return S_OK; }
  STDMETHODIMP IsTaskPending(LPCWSTR, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetService(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    // The comma expression nulls the result before E_FAIL is returned, so a refused lookup leaves
    // no stale pointer behind.
    if (MakeContract("TaskService") != contract) return *out = nullptr, E_FAIL;
    *out = static_cast<YzITaskService*>(this);
    return S_OK;
  }
  STDMETHODIMP InitServices() override { return S_OK; }
  STDMETHODIMP TerminateServices() override { return S_OK; }
  void RunAll() {
    // The list is moved out first because a running task may post another one. That one lands in
    // the emptied member and waits for the next RunAll, where appending to the list being walked
    // would invalidate the loop.
    auto all = std::move(tasks);
    for (auto& task : all) task->Execute();
  }
  std::vector<std::u16string> names;
  std::vector<ComPtr<YzITask>> tasks;
};

RECT RectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}
// RECT has no comparison of its own, and as text a failed check prints its coordinates. The four
// numbers are edges, not sizes: a 400 by 400 window at 100,100 reads "100,100,500,500".
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class YzWindowTest : public ::testing::Test {
 protected:
  YzWindowTest() {
    object_ = YzWindow::Make();
    object_->Create(u"YzWindowTest", u"test", nullptr);
  }
  HWND window() { return object_->Window(); }
  ComPtr<YzWindow> object_;
};

TEST_F(YzWindowTest, CreatedHiddenAtTheDefaultRectangle) {
  ASSERT_TRUE(IsWindow(window()));
  EXPECT_FALSE(IsWindowVisible(window()));
  EXPECT_EQ("100,100,500,500", Text(RectOf(window())));
  // Both ways of creating register a class with the arrow cursor.
  YzWindow* child = new YzWindow();
  child->CreateWithClass(0, u"YzWindowTestChild", u"", WS_CHILD, window());
  for (const char16_t* name : {u"YzWindowTest", u"YzWindowTestChild"}) {
    // GetClassInfoExW needs the size field filled in before the call.
    WNDCLASSEXW wc{sizeof(wc)};
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), wc.hCursor);
  }
  // The object came from new into a raw pointer, and it is let go by Release, not by delete.
  child->Release();
  INT kind = -1;
  EXPECT_EQ(S_OK, object_->GetWindowKind(&kind));
  EXPECT_EQ(YzWindow::kKindFramed, kind);
  ComPtr<YzIHandle> handle;
  ASSERT_EQ(S_OK, object_->GetHandle(handle.Put()));
  HANDLE value = nullptr;
  handle->GetValue(&value);
  EXPECT_EQ(window(), static_cast<HWND>(value));
}

TEST_F(YzWindowTest, ChangesOutsideAnUpdateApplyAtOnceAndInsideOneAtItsEnd) {
  const RECT moved{10, 20, 210, 170};
  EXPECT_EQ(S_OK, object_->SetRect(&moved, YzWindow::kRectScreen));
  EXPECT_EQ(Text(moved), Text(RectOf(window())));

  const RECT batched{30, 40, 330, 240};
  EXPECT_EQ(S_OK, object_->BeginUpdate(u"Layout"));
  // An update under another name is refused while one is open, so the two do not nest.
  EXPECT_EQ(E_FAIL, object_->BeginUpdate(u"Other"));
  object_->SetRect(&batched, YzWindow::kRectScreen);
  object_->SetVisible(true);
  EXPECT_EQ(Text(moved), Text(RectOf(window())));  // nothing on screen yet
  EXPECT_FALSE(IsWindowVisible(window()));
  // Only the name that opened the update ends it. A wrong or null name leaves it open with its
  // changes still held back, as the unmoved rectangle below shows.
  EXPECT_EQ(E_INVALIDARG, object_->EndUpdate(u"Other"));
  EXPECT_EQ(E_INVALIDARG, object_->EndUpdate(nullptr));
  EXPECT_EQ(Text(moved), Text(RectOf(window())));
  EXPECT_EQ(S_OK, object_->EndUpdate(u"Layout"));
  EXPECT_EQ(Text(batched), Text(RectOf(window())));
  EXPECT_TRUE(IsWindowVisible(window()));

  // An empty name opens no update: later changes apply at once.
  EXPECT_EQ(S_OK, object_->BeginUpdate(u""));
  object_->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(window()));
}

TEST_F(YzWindowTest, AppliedRectanglesAndStoredSizesKeepTheBounds) {
  object_->SetMinSize(SIZE{50, 20});
  const RECT narrow{0, 0, 10, 100};
  object_->SetRect(&narrow, YzWindow::kRectScreen);
  // The width of 10 is raised to 50 by moving the right edge; the height of 100 is above the
  // minimum of 20 and stays.
  EXPECT_EQ("0,0,50,100", Text(RectOf(window())));
  object_->SetMaxSize(SIZE{300, 300});
  const RECT wide{0, 0, 1000, 100};
  object_->SetRect(&wide, YzWindow::kRectScreen);
  // The width of 1000 is cut to 300, again with the left edge kept.
  EXPECT_EQ("0,0,300,100", Text(RectOf(window())));

  object_->SetMinSize(SIZE{20, 5});
  // The minimum is now 20 by 5, so the width of 10 becomes 20 while the height of 10 already fits.
  object_->SetSize(SIZE{10, 10});
  SIZE size{};
  object_->GetSize(&size);
  EXPECT_EQ(20, size.cx);
  EXPECT_EQ(10, size.cy);
  object_->SetSize(SIZE{250, 250});
  // 250 by 250 was allowed when it was stored; a maximum set afterwards still limits what GetSize
  // reports.
  object_->SetMaxSize(SIZE{100, 100});
  object_->GetSize(&size);
  EXPECT_EQ(100, size.cx);
  EXPECT_EQ(100, size.cy);
}

TEST_F(YzWindowTest, PopupRectanglePlacesAndFlipsAgainstTheWorkArea) {
  object_->SetSize(SIZE{80, 40});
  const RECT anchor{100, 100, 200, 120};
  RECT out{};
  EXPECT_EQ(S_OK, object_->CalcPopupRect(&anchor, 0, 1, 0, 0, true, &out));
  // The 80 by 40 popup takes the anchor's left edge, 100, and starts at its bottom, 120, so it
  // ends at 180 and 160.
  EXPECT_EQ("100,120,180,160", Text(out));
  MONITORINFO info{sizeof(info)};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  // Measured from the real work area, so the case near the edge holds on any screen size.
  const LONG bottom = info.rcWork.bottom;
  // The anchor ends 10 above the work area's bottom, so a popup of height 40 below it would reach
  // 30 past the edge. Without leave to flip the answer is S_FALSE; with it the popup ends at the
  // anchor's top, bottom - 30, and starts at bottom - 70.
  const RECT low{100, bottom - 30, 200, bottom - 10};
  EXPECT_EQ(S_FALSE, object_->CalcPopupRect(&low, 0, 1, 0, 0, false, &out));
  EXPECT_EQ(S_OK, object_->CalcPopupRect(&low, 0, 1, 0, 0, true, &out));
  EXPECT_EQ(Text(RECT{100, bottom - 70, 180, bottom - 30}), Text(out));  // above the anchor
}

TEST_F(YzWindowTest, ParentEdgeRectangleRoundTripsForAChild) {
  YzWindow* child = new YzWindow();
  child->CreateWithClass(0, u"YzWindowTestChild", u"", WS_CHILD | WS_VISIBLE, window());
  const RECT placed{20, 30, 120, 80};
  child->SetRect(&placed, YzWindow::kRectParentClient);
  // Taken in screen coordinates, apart from either parent form, so it can tell whether the child
  // moved.
  const RECT before = RectOf(child->Window());
  RECT edges{};
  ASSERT_EQ(S_OK, child->GetRect(&edges, YzWindow::kRectParentEdges));
  // Setting exactly what GetRect returned must leave the child in place. The test depends on the
  // two calls agreeing, not on what the edge form holds.
  ASSERT_EQ(S_OK, child->SetRect(&edges, YzWindow::kRectParentEdges));
  EXPECT_EQ(Text(before), Text(RectOf(child->Window())));
  child->Release();
}

TEST_F(YzWindowTest, TopmostWithoutActivationShowsTheWindowEvenWhenHidingWasAsked) {
  object_->BeginUpdate(u"Popup");
  object_->SetTopmostNoActivate();
  // Asked for last in the same update, yet the topmost request wins when the update ends.
  object_->SetVisible(false);
  object_->EndUpdate(u"Popup");
  EXPECT_TRUE(IsWindowVisible(window()));
  EXPECT_EQ(WS_EX_NOACTIVATE, GetWindowLongW(window(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  // The answer to this message is what keeps a mouse click from activating the window.
  EXPECT_EQ(MA_NOACTIVATE, SendMessageW(window(), WM_MOUSEACTIVATE, 0, 0));
}

TEST_F(YzWindowTest, FullScreenCoversTheMonitorAndComesBack) {
  const RECT normal{50, 60, 450, 360};
  object_->SetRect(&normal, YzWindow::kRectScreen);
  object_->SetFullScreen(true);
  bool full = false;
  object_->IsFullScreen(&full);
  EXPECT_TRUE(full);
  MONITORINFO info{sizeof(info)};
  GetMonitorInfoW(MonitorFromWindow(window(), MONITOR_DEFAULTTONEAREST), &info);
  // Compared with the whole monitor, not its work area, so the task bar's space is covered as
  // well.
  EXPECT_EQ(Text(info.rcMonitor), Text(RectOf(window())));
  EXPECT_EQ(0, GetWindowLongW(window(), GWL_STYLE) & WS_CAPTION);
  object_->SetFullScreen(false);
  EXPECT_EQ(Text(normal), Text(RectOf(window())));
  // WS_CAPTION consists of two style bits. Comparing with the full mask asks for both to be back,
  // just as the zero above asks for both to be gone.
  EXPECT_EQ(WS_CAPTION, GetWindowLongW(window(), GWL_STYLE) & WS_CAPTION);
}

TEST_F(YzWindowTest, CloseIsATaskThatSendsWmClose) {
  PostedTasks tasks;
  EXPECT_EQ(S_OK, object_->Close());
  ASSERT_EQ(std::vector<std::u16string>{u"YzWindow.Close"}, tasks.names);
  EXPECT_TRUE(IsWindow(window()));  // nothing happens inside the caller
  tasks.RunAll();
  // Empties the thread's queue before the window is checked, as closing may have left messages
  // there.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_FALSE(IsWindow(window()));  // the default close handling destroyed it
  // Cleared so that the last check sees only the second Close, which finds no window and must post
  // nothing.
  tasks.names.clear();
  EXPECT_EQ(S_FALSE, object_->Close());
  EXPECT_TRUE(tasks.names.empty());
}

// --- message routing ---

int g_foreignCalls = 0;
LRESULT ForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only these two are counted, which keeps the many messages of a window's creation out of the
  // total.
  if (message == WM_USER || message == WM_DESTROY) ++g_foreignCalls;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

tw::testing::TestWindow MakeForeign() {
  // Returned as a temporary, so the window object is built directly in the caller's variable.
  return tw::testing::TestWindow(
      &ForeignProc, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW, .width = 100, .height = 100});
}

TEST(YzWindowRoutingTest, TwoObjectsShareOneSubclassedWindow) {
  g_foreignCalls = 0;
  tw::testing::TestWindow foreign = MakeForeign();
  const LONG_PTR original = GetWindowLongPtrW(foreign, GWLP_WNDPROC);
  ComPtr<YzWindow> a = YzWindow::Make();
  ComPtr<YzWindow> b = YzWindow::Make();
  a->Subclass(foreign);
  const LONG_PTR shared = GetWindowLongPtrW(foreign, GWLP_WNDPROC);
  b->Subclass(foreign);
  EXPECT_EQ(shared, GetWindowLongPtrW(foreign, GWLP_WNDPROC));  // replaced once
  std::vector<char> order;
  a->AddMessageHandler(WM_USER + 1, [&](HWND, UINT, WPARAM, LPARAM) { order.push_back('a'); return LRESULT(1); });
  a->AddMessageHandler(WM_USER + 1, [&](HWND, UINT, WPARAM, LPARAM) { order.push_back('A'); return LRESULT(10); });
  b->AddMessageHandler(WM_USER + 1, [&](HWND, UINT, WPARAM, LPARAM) { order.push_back('b'); return LRESULT(20); });
  const LRESULT result = SendMessageW(foreign, WM_USER + 1, 0, 0);
  // Set order is by address; the last handler's result is the answer; the second handler of
  // one message replaced the first.
  const bool aFirst = a.Get() < b.Get();
  // With a at the lower address, A runs and then b, and the sender gets 20. Otherwise b runs first
  // and the 10 from A is the answer. The 1 of the replaced handler appears in neither case.
  EXPECT_EQ(aFirst ? std::vector<char>({'A', 'b'}) : std::vector<char>({'b', 'A'}), order);
  EXPECT_EQ(aFirst ? 20 : 10, result);
  // Without a handler the message goes once, through the first object, to the saved procedure.
  SendMessageW(foreign, WM_USER, 0, 0);
  EXPECT_EQ(1, g_foreignCalls);
  // The shared procedure stays in place while b still uses it; the original comes back when the
  // last object leaves.
  a->Unsubclass();
  EXPECT_EQ(shared, GetWindowLongPtrW(foreign, GWLP_WNDPROC));
  b->Unsubclass();
  EXPECT_EQ(original, GetWindowLongPtrW(foreign, GWLP_WNDPROC));
  DestroyWindow(foreign);
}

TEST(YzWindowRoutingTest, DestroyOfASubclassedWindowSkipsTheSavedProcedure) {
  g_foreignCalls = 0;
  tw::testing::TestWindow foreign = MakeForeign();
  ComPtr<YzWindow> a = YzWindow::Make();
  a->Subclass(foreign);
  DestroyWindow(foreign);
  // ForeignProc counts WM_DESTROY, so zero shows that the message was not passed on to it.
  EXPECT_EQ(0, g_foreignCalls);
}

TEST(YzWindowRoutingTest, SizingTheLeftEdgeKeepsTheRightEdgeAndTheMaximum) {
  ComPtr<YzWindow> a = YzWindow::Make();
  a->Create(u"YzWindowTest", u"", nullptr);
  a->SetMaxSize(SIZE{300, 300});
  RECT proposed{0, 0, 500, 200};
  // The window corrects the proposed rectangle in place through lParam. A width of 500 exceeds
  // 300, and since the left edge is being dragged, the right one stays at 500 and left becomes
  // 200.
  SendMessageW(a->Window(), WM_SIZING, 1 /* WMSZ_LEFT */, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ("200,0,500,200", Text(proposed));
}

TEST(RuntimeBoundFunctionsTest, MissingSystemFunctionsFailWithTheirStubs) {
  // A value other than TRUE or FALSE, so the check below can tell that the stub left the output
  // alone.
  BOOL enabled = 7;
  SetLastError(0);
  EXPECT_EQ(E_NOTIMPL, DwmIsCompositionEnabledDynamic(&enabled));
  EXPECT_EQ(7, enabled);
  EXPECT_EQ(tw::kFunctionAbsentError, GetLastError());
  LRESULT result = 0;
  EXPECT_FALSE(DwmDefWindowProcDynamic(nullptr, WM_NULL, 0, 0, &result));
  EXPECT_EQ(E_NOTIMPL, SetAppUserModelId(u"Tarnwick.Test"));
  DWORD flags = 0;
  BOOL permanent = FALSE;
  // The getter returns something callable even when the system lacks the function; its stub simply
  // fails.
  EXPECT_FALSE(GetProcessDEPPolicyDynamic()(nullptr, &flags, &permanent));
}

TEST(RuntimeBoundFunctionsTest, ForegroundWindowIsForcedAtOnceWhenItAlreadyIs) {
  ComPtr<YzWindow> a = YzWindow::Make();
  a->Create(u"YzWindowTest", u"", nullptr);
  ShowWindow(a->Window(), SW_SHOW);
  SetForegroundWindow(a->Window());
  // The system may refuse SetForegroundWindow, so the check applies only when the window really
  // came to the front.
  if (GetForegroundWindow() == a->Window()) {
    EXPECT_TRUE(ForceForegroundWindow(a->Window()));
  }
}

}  // namespace
