/*
 * Drives HiddenWindowService with real window handles: windows are created under a name, looked
 * up, and checked through the window API for parent, style, position and lifetime. The fixture
 * registers an EventService in a test service core before any service is created, and one test
 * fires Client.Finalize through it to have the windows destroyed. The parent of a new window is
 * tested with no main window, with a callback passed to Create, and with a WidgetService in the
 * core. The other tests cover error codes, calls back into the service during destruction, and
 * release of the service itself.
 */
#include <gtest/gtest.h>

#include "EventService.h"
#include "HiddenWindowService.h"
#include "ServiceTestSupport.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzWindow.h"
#include "core_library/ValueObjects.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

// The result of GetValue is not looked at; value starts as null, so a call that writes nothing
// yields a null window.
HWND WindowOf(YzIHandle* handle) {
  HANDLE value = nullptr;
  handle->GetValue(&value);
  return static_cast<HWND>(value);
}

using core_library::testing::FakeWidgetService;

// A service made in a test body is a local, so it is released before events_ and core_, while the
// event service is still there to unsubscribe from.
class HiddenWindowServiceTest : public ::testing::Test {
 protected:
  HiddenWindowServiceTest() {
    events_ = EventService::Create();
    events_->AddRef();  // the service core's
    core_.Add("EventService", events_->AsService());
  }

  // Checks the lookup's result against `expected` and returns null when no handle came out. Tests
  // of a missing name pass E_FAIL and ignore the returned window.
  HWND Get(HiddenWindowService* service, const char16_t* name, HRESULT expected = S_OK) {
    ComPtr<YzIHandle> handle;
    EXPECT_EQ(expected, service->GetHiddenWindow(name, handle.Put()));
    if (!handle) return nullptr;
    DWORD type = 0;
    handle->GetType(&type);
    EXPECT_EQ(kYzHandleWindow, type);
    return WindowOf(handle.Get());
  }

  TestServiceCore core_;
  ComPtr<EventService> events_;
};

TEST_F(HiddenWindowServiceTest, SecondCreateFailsAndBothCallersShareTheWindow) {
  auto service = HiddenWindowService::Create();
  EXPECT_EQ(S_OK, service->CreateHiddenWindow(u"HiddenWindow"));
  const HWND first = Get(service.Get(), u"HiddenWindow");
  EXPECT_EQ(E_INVALIDARG, service->CreateHiddenWindow(u"HiddenWindow"));
  EXPECT_EQ(first, Get(service.Get(), u"HiddenWindow"));
  ASSERT_TRUE(IsWindow(first));
  // Before the main window exists: a disabled, invisible top-level window far off screen.
  EXPECT_FALSE(IsWindowVisible(first));
  EXPECT_FALSE(IsWindowEnabled(first));
  EXPECT_EQ(nullptr, GetParent(first));
  RECT rect{};
  GetWindowRect(first, &rect);
  // With a width of 400 the right edge lies at -35600, so no part of the window reaches the
  // visible desktop.
  EXPECT_EQ(-36000, rect.left);
  EXPECT_EQ(-36000, rect.top);
  EXPECT_EQ(400, rect.right - rect.left);
  EXPECT_EQ(400, rect.bottom - rect.top);
  WCHAR className[32] = {};
  GetClassNameW(first, className, 32);
  EXPECT_EQ(std::u16string(u"HiddenWindow"), className);
  // The initializer fills cbSize, the structure's first member, which GetClassInfoExW expects to
  // be set.
  WNDCLASSEXW wc{sizeof(wc)};
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), u"HiddenWindow", &wc));
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), wc.hCursor);
}

TEST_F(HiddenWindowServiceTest, WindowIsAChildOfTheMainWindowOnceThatExists) {
  tw::testing::TestWindow mainWindow(
      tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW, .width = 800, .height = 600});
  HWND main = mainWindow;
  auto service = HiddenWindowService::Create([main] { return main; });
  ASSERT_EQ(S_OK, service->CreateHiddenWindow(u"ch_view"));
  const HWND child = Get(service.Get(), u"ch_view");
  EXPECT_EQ(main, GetParent(child));
  // GetParent also returns the owner of a popup window, so the style bit is what proves a real
  // child.
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_FALSE(IsWindowVisible(child));
  // Destroying the main window takes its children along, so the service is released here with a
  // name whose window is already gone.
  DestroyWindow(main);
}

TEST_F(HiddenWindowServiceTest, TheMainWindowIsTheWidgetWindowThatWidgetServiceNames) {
  FakeWidgetService widgets;
  core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets));
  auto service = HiddenWindowService::Create();
  ASSERT_EQ(S_OK, service->CreateHiddenWindow(u"before"));
  // WidgetService is registered but names no main window yet, and creation still succeeds with a
  // top-level window.
  EXPECT_EQ(nullptr, GetParent(Get(service.Get(), u"before")));

  ComPtr<YzWindow> main = YzWindow::Make();
  ASSERT_TRUE(main->Create(u"TestMainWidget", u"", nullptr));
  widgets.windows[u"MainWindow"] = UnknownPtr(static_cast<YzIWindow*>(main.Get()));
  // The same service object now finds a parent, so the main window has to be looked up for new
  // windows and not just once in Create.
  ASSERT_EQ(S_OK, service->CreateHiddenWindow(u"after"));
  EXPECT_EQ(main->Window(), GetParent(Get(service.Get(), u"after")));
  // The fake is a local while core_ outlives the test body, so its registration has to go first.
  core_.Remove("WidgetService");
  main->Destroy();
}

TEST_F(HiddenWindowServiceTest, FinalizeDestroysEveryWindowAndLookupsFail) {
  auto service = HiddenWindowService::Create();
  service->CreateHiddenWindow(u"HiddenWindow");
  service->CreateHiddenWindow(u"ch_view");
  const HWND a = Get(service.Get(), u"HiddenWindow");
  const HWND b = Get(service.Get(), u"ch_view");
  ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
  parameters->SetValue(u"timing", u"before");
  // No messages are pumped between this call and the checks, so both windows must be gone by the
  // time FireEventNow returns.
  events_->FireEventNow(u"Client.Finalize", parameters.Get(), nullptr);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  Get(service.Get(), u"HiddenWindow", E_FAIL);
  EXPECT_EQ(S_OK, service->CreateHiddenWindow(u"HiddenWindow"));  // a name can come back
  EXPECT_TRUE(IsWindow(Get(service.Get(), u"HiddenWindow")));
}

TEST_F(HiddenWindowServiceTest, DestroyAndErrors) {
  auto service = HiddenWindowService::Create();
  ComPtr<YzIHandle> handle;
  int a = 0, b = 0;
  EXPECT_EQ(E_INVALIDARG, service->CreateHiddenWindow(nullptr));
  EXPECT_EQ(E_INVALIDARG, service->GetHiddenWindow(nullptr, handle.Put()));
  EXPECT_EQ(E_POINTER, service->GetHiddenWindow(u"HiddenWindow", nullptr));
  EXPECT_EQ(E_INVALIDARG, service->DestroyHiddenWindow(nullptr));
  // An unknown name gives E_NOTIMPL here but E_FAIL from GetHiddenWindow; a null name gives
  // E_INVALIDARG from both.
  EXPECT_EQ(E_NOTIMPL, service->DestroyHiddenWindow(u"Unknown"));
  EXPECT_EQ(E_INVALIDARG, service->Reserved(&a, nullptr));
  EXPECT_EQ(E_NOTIMPL, service->Reserved(&a, &b));
  // A window destroyed elsewhere still leaves its name cleanly.
  service->CreateHiddenWindow(u"HiddenWindow");
  DestroyWindow(Get(service.Get(), u"HiddenWindow"));
  EXPECT_EQ(S_OK, service->DestroyHiddenWindow(u"HiddenWindow"));
  Get(service.Get(), u"HiddenWindow", E_FAIL);
}

// A child of a hidden window that, while it is destroyed, removes the name and makes others.
HiddenWindowService* g_reentered = nullptr;
LRESULT ReenteringChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && g_reentered) {
    g_reentered->DestroyHiddenWindow(u"HiddenWindow");
    // These additions change the service's set of names while the outer DestroyHiddenWindow is
    // still running, so that call cannot rely on an entry it looked up before destroying the
    // window.
    for (int i = 0; i < 64; ++i) g_reentered->CreateHiddenWindow(tw::WideFormat(u"Other%d", i).c_str());
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(HiddenWindowServiceTest, DestroyingAWindowWhoseChildrenCallBackIntoTheService) {
  auto service = HiddenWindowService::Create();
  ASSERT_EQ(S_OK, service->CreateHiddenWindow(u"HiddenWindow"));
  tw::testing::TestWindow childWindow(
      &ReenteringChildProc,
      {.style = WS_CHILD, .width = 10, .height = 10, .parent = Get(service.Get(), u"HiddenWindow")});
  const HWND child = childWindow;
  ASSERT_TRUE(IsWindow(child));
  // Set just around the destroying call. The parent's destruction sends WM_DESTROY to the child,
  // which enters the service a second time on the same stack.
  g_reentered = service.Get();
  EXPECT_EQ(S_OK, service->DestroyHiddenWindow(u"HiddenWindow"));
  g_reentered = nullptr;
  EXPECT_FALSE(IsWindow(child));
  Get(service.Get(), u"HiddenWindow", E_FAIL);
  EXPECT_TRUE(IsWindow(Get(service.Get(), u"Other63")));  // what the child made stays
}

TEST_F(HiddenWindowServiceTest, DestroyingTheServiceDestroysItsWindowsAndUnsubscribes) {
  auto service = HiddenWindowService::Create();
  service->CreateHiddenWindow(u"HiddenWindow");
  const HWND window = Get(service.Get(), u"HiddenWindow");
  service.Reset();
  EXPECT_FALSE(IsWindow(window));
  ComPtr<YzIStringDictionary> parameters = YziStringDictionary::Create();
  ComPtr<YzIStringArray> results;
  // A subscription that outlived the service would make this event call into a destroyed object.
  EXPECT_EQ(S_OK, events_->FireEventNow(u"Client.Finalize", parameters.Get(), results.Put()));
}

}  // namespace
