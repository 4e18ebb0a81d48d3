// A widget window for tests: its handle object has the given value and type, every other
// operation answers E_NOTIMPL, and its reference count is readable. Lives on the test's stack.
#pragma once

#include "core_library/ValueObjects.h"
#include "core_library/YzIWindow.h"
#include "platform/com/object.h"

namespace core_library::testing {

// Wraps the HWND and type given at construction in a new handle object on each GetHandle call,
// which is the one interface operation declared here that succeeds. The count kept by the COM base
// is passed on to the test, which can read it before and after the code it exercises and see
// whether a reference was kept.
class FakeWindow final : public tw::OwnedComObject<YzIWindow> {
 public:
  FakeWindow(HWND window, DWORD type) : window_(window), type_(type) {}
  STDMETHODIMP GetHandle(YzIHandle** handle) override {
    *handle = YziHandle::Create(window_, type_, false, nullptr).Detach();
    // The handle object was detached from its smart pointer, so its reference now belongs to the
    // caller, who must release it.
    return S_OK;
  }
  // The getters leave their out-parameters unwritten, so a caller has to look at the HRESULT
  // before it uses the variable.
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
  // Begin and end keep no nesting count, so an unbalanced pair leaves no trace here.
  STDMETHODIMP BeginUpdate(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP EndUpdate(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP HoldActiveFrame(bool) override { return E_NOTIMPL; }
  // Fails without touching the HWND, which outlives the call.
  STDMETHODIMP Close() override { return E_NOTIMPL; }
  STDMETHODIMP SetFullScreen(bool) override { return E_NOTIMPL; }
  STDMETHODIMP IsFullScreen(bool*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMaximized(bool) override { return E_NOTIMPL; }
  STDMETHODIMP IsMaximized(bool*) override { return E_NOTIMPL; }
  STDMETHODIMP DisableDropShadow() override { return E_NOTIMPL; }

  // Compare it with a reading taken earlier, since the starting count is set by the base.
  ULONG refs() const { return RefCount(); }

 private:
  // Borrowed: nothing in this class destroys it, so whoever made the window also ends it.
  HWND window_;
  DWORD type_;
};

}  // namespace core_library::testing
