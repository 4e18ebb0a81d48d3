#include <gtest/gtest.h>

#include "EventService.h"
#include "HiddenWindowService.h"
#include "ServiceTestSupport.h"
#include "core_library/ValueObjects.h"

namespace {

HWND WindowOf(YzIHandle* handle) {
  HANDLE value = nullptr;
  handle->GetValue(&value);
  return static_cast<HWND>(value);
}

class HiddenWindowServiceTest : public ::testing::Test {
 protected:
  HiddenWindowServiceTest() {
    events_ = EventService::Create();
    events_->AddRef();
    core_.Add("EventService", events_->AsService());
  }
  ~HiddenWindowServiceTest() override { events_->Release(); }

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
  EventService* events_ = nullptr;
};

TEST_F(HiddenWindowServiceTest, SecondCreateFailsAndBothCallersShareTheWindow) {
  auto service = ComPtr<HiddenWindowService>::Adopt(HiddenWindowService::Create());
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
  EXPECT_EQ(-36000, rect.left);
  EXPECT_EQ(-36000, rect.top);
  EXPECT_EQ(400, rect.right - rect.left);
  EXPECT_EQ(400, rect.bottom - rect.top);
  WCHAR className[32] = {};
  GetClassNameW(first, className, 32);
  EXPECT_EQ(std::u16string(u"HiddenWindow"), className);
}

TEST_F(HiddenWindowServiceTest, WindowIsAChildOfTheMainWindowOnceThatExists) {
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"TestMainWindow";
  RegisterClassExW(&wc);
  HWND main = CreateWindowExW(0, u"TestMainWindow", u"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  auto service = ComPtr<HiddenWindowService>::Adopt(HiddenWindowService::Create([main] { return main; }));
  ASSERT_EQ(S_OK, service->CreateHiddenWindow(u"ch_view"));
  const HWND child = Get(service.Get(), u"ch_view");
  EXPECT_EQ(main, GetParent(child));
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_FALSE(IsWindowVisible(child));
  DestroyWindow(main);
}

TEST_F(HiddenWindowServiceTest, FinalizeDestroysEveryWindowAndLookupsFail) {
  auto service = ComPtr<HiddenWindowService>::Adopt(HiddenWindowService::Create());
  service->CreateHiddenWindow(u"HiddenWindow");
  service->CreateHiddenWindow(u"ch_view");
  const HWND a = Get(service.Get(), u"HiddenWindow");
  const HWND b = Get(service.Get(), u"ch_view");
  auto parameters = ComPtr<YzIStringDictionary>::Adopt(YziStringDictionary::Create());
  parameters->SetValue(u"timing", u"before");
  events_->FireEventNow(u"Client.Finalize", parameters.Get(), nullptr);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  Get(service.Get(), u"HiddenWindow", E_FAIL);
  EXPECT_EQ(S_OK, service->CreateHiddenWindow(u"HiddenWindow"));  // a name can come back
  EXPECT_TRUE(IsWindow(Get(service.Get(), u"HiddenWindow")));
}

TEST_F(HiddenWindowServiceTest, DestroyAndErrors) {
  auto service = ComPtr<HiddenWindowService>::Adopt(HiddenWindowService::Create());
  ComPtr<YzIHandle> handle;
  int a = 0, b = 0;
  EXPECT_EQ(E_INVALIDARG, service->CreateHiddenWindow(nullptr));
  EXPECT_EQ(E_INVALIDARG, service->GetHiddenWindow(nullptr, handle.Put()));
  EXPECT_EQ(E_POINTER, service->GetHiddenWindow(u"HiddenWindow", nullptr));
  EXPECT_EQ(E_INVALIDARG, service->DestroyHiddenWindow(nullptr));
  EXPECT_EQ(E_NOTIMPL, service->DestroyHiddenWindow(u"Unknown"));
  EXPECT_EQ(E_INVALIDARG, service->Reserved(&a, nullptr));
  EXPECT_EQ(E_NOTIMPL, service->Reserved(&a, &b));
  // A window destroyed elsewhere still leaves its name cleanly.
  service->CreateHiddenWindow(u"HiddenWindow");
  DestroyWindow(Get(service.Get(), u"HiddenWindow"));
  EXPECT_EQ(S_OK, service->DestroyHiddenWindow(u"HiddenWindow"));
  Get(service.Get(), u"HiddenWindow", E_FAIL);
}

TEST_F(HiddenWindowServiceTest, DestroyingTheServiceDestroysItsWindowsAndUnsubscribes) {
  auto service = ComPtr<HiddenWindowService>::Adopt(HiddenWindowService::Create());
  service->CreateHiddenWindow(u"HiddenWindow");
  const HWND window = Get(service.Get(), u"HiddenWindow");
  service.Reset();
  EXPECT_FALSE(IsWindow(window));
  auto parameters = ComPtr<YzIStringDictionary>::Adopt(YziStringDictionary::Create());
  ComPtr<YzIStringArray> results;
  EXPECT_EQ(S_OK, events_->FireEventNow(u"Client.Finalize", parameters.Get(), results.Put()));
}

}  // namespace
