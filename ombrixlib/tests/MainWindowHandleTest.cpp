#include "MainWindowHandle.h"

#include <gtest/gtest.h>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIWindow.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

// A widget window whose handle object has the given value and type.
class FakeWindow final : public YzIWindow {
 public:
  FakeWindow(HWND window, DWORD type) : window_(window), type_(type) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid != __uuidof(IUnknown) && iid != __uuidof(YzIWindow)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<YzIWindow*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP GetHandle(YzIHandle** handle) override {
    *handle = YziHandle::Create(window_, type_, false, nullptr);
    return S_OK;
  }
  STDMETHODIMP IsVisible(bool*) override { return E_NOTIMPL; }
  STDMETHODIMP SetVisible(bool) override { return E_NOTIMPL; }
  STDMETHODIMP GetShowCommand(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetShowCommand(INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetParent(YzIHandle**) override { return E_NOTIMPL; }
  STDMETHODIMP SetParent(YzIHandle*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFocus() override { return E_NOTIMPL; }
  STDMETHODIMP GetRect(RECT*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP SetRect(const RECT*, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetClientScreenRect(RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetGlassMargins(const RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMinSize(SIZE*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMinSize(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP GetMaxSize(SIZE*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMaxSize(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP GetSize(SIZE*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSize(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP CalcPopupRect(const RECT*, float, float, float, float, bool, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetWindowKind(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetWindowKind(INT) override { return E_NOTIMPL; }
  STDMETHODIMP SetTopmostNoActivate() override { return E_NOTIMPL; }
  STDMETHODIMP EnableDropShadow() override { return E_NOTIMPL; }
  STDMETHODIMP GetUserValue(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetUserValue(INT) override { return E_NOTIMPL; }
  STDMETHODIMP BeginUpdate(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP EndUpdate(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP HoldActiveFrame(bool) override { return E_NOTIMPL; }
  STDMETHODIMP Close() override { return E_NOTIMPL; }
  STDMETHODIMP SetFullScreen(bool) override { return E_NOTIMPL; }
  STDMETHODIMP IsFullScreen(bool*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMaximized(bool) override { return E_NOTIMPL; }
  STDMETHODIMP IsMaximized(bool*) override { return E_NOTIMPL; }
  STDMETHODIMP DisableDropShadow() override { return E_NOTIMPL; }

  ULONG refs() const { return refs_; }

 private:
  HWND window_;
  DWORD type_;
  ULONG refs_ = 1;
};

TEST(MainWindowHandleTest, IsTheWindowOfTheMainWindowWidget) {
  tw::testing::ScriptedBoxes boxes;
  auto widgets = ComPtr<YzIWidgetService>::FromHolder(GetServiceHolder(MakeContract("WidgetService").c_str()));
  ASSERT_TRUE(widgets);
  EXPECT_EQ(ombrixlib::GetMainWindowHandle(), nullptr);

  const HWND window = reinterpret_cast<HWND>(0x4321);
  FakeWindow main(window, kYzHandleWindow);
  ASSERT_EQ(widgets->Register(u"MainWindow", &main), S_OK);
  const ULONG registered = main.refs();
  EXPECT_EQ(ombrixlib::GetMainWindowHandle(), window);
  EXPECT_EQ(main.refs(), registered);  // nothing taken on the way is kept
  widgets->Unregister(u"MainWindow");

  // A handle object that is not a window does not count.
  FakeWindow notWindow(window, kYzHandleWindow + 1);
  ASSERT_EQ(widgets->Register(u"MainWindow", &notWindow), S_OK);
  EXPECT_EQ(ombrixlib::GetMainWindowHandle(), nullptr);
  widgets->Unregister(u"MainWindow");
}

}  // namespace
