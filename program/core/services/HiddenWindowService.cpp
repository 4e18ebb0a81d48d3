#include "HiddenWindowService.h"

#include "core_library/CallableAdapters.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"

namespace {

constexpr char16_t kHiddenWindowClass[] = u"HiddenWindow";
constexpr char16_t kFinalizeEvent[] = u"Client.Finalize";

HWND WindowOf(YzIHandle* handle) {
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetValue(&value))) return nullptr;
  return static_cast<HWND>(value);
}

}  // namespace

ComPtr<HiddenWindowService> HiddenWindowService::Create(MainWindowLookup mainWindow) {
  if (!mainWindow) mainWindow = [] { return GetWidgetHwnd(u"MainWindow"); };
  return Make(std::move(mainWindow));
}

HiddenWindowService::HiddenWindowService(MainWindowLookup mainWindow)
    : mainWindow_(std::move(mainWindow)), events_(ServiceByName<YzIEventService>("EventService")) {
  uiThread_.Detach();
  finalizeListener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([self = self_.Handle()](LPCWSTR, YzIEvent*) {
    if (HiddenWindowService* service = self.Get()) service->DestroyAll();
    return S_OK;
  }));
  if (events_ && finalizeListener_) events_->AddEventListener(kFinalizeEvent, finalizeListener_.Get(), false);
}

HiddenWindowService::~HiddenWindowService() {
  self_.Invalidate();
  DestroyAll();
  if (events_ && finalizeListener_) events_->RemoveEventListener(kFinalizeEvent, finalizeListener_.Get());
}

void HiddenWindowService::DestroyAll() {
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [name, handle] : windows) {
    if (HWND window = WindowOf(handle.Get()); IsWindow(window)) DestroyWindow(window);
  }
}

STDMETHODIMP HiddenWindowService::CreateHiddenWindow(LPCWSTR name) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] {
    if (windows_.count(name)) return E_INVALIDARG;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kHiddenWindowClass;
    RegisterClassExW(&wc);  // registered already from an earlier window: that class serves
    const HWND main = mainWindow_ ? mainWindow_() : nullptr;
    const DWORD style = main ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    const HWND window = CreateWindowExW(0, kHiddenWindowClass, kHiddenWindowClass, style, -36000, -36000, 400, 400,
                                        main, nullptr, GetModuleHandleW(nullptr), nullptr);
    EnableWindow(window, FALSE);
    ComPtr<YzIHandle> handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window));
    if (!handle) {
      if (window) DestroyWindow(window);
      return E_OUTOFMEMORY;
    }
    windows_.emplace(name, std::move(handle));
    return S_OK;
  });
}

STDMETHODIMP HiddenWindowService::GetHiddenWindow(LPCWSTR name, YzIHandle** window) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name) return E_INVALIDARG;
  if (!window) return E_POINTER;
  return GuardHResult([&] {
    auto it = windows_.find(name);
    if (it == windows_.end()) return E_FAIL;
    *window = ComPtr<YzIHandle>(it->second.Get()).Detach();
    return S_OK;
  });
}

STDMETHODIMP HiddenWindowService::DestroyHiddenWindow(LPCWSTR name) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = windows_.find(name);
    if (it == windows_.end()) return E_NOTIMPL;
    // The windows of the destruction may call back into the service and change the table, so the
    // entry is looked up again afterwards and removed only while it still holds this window.
    const ComPtr<YzIHandle> handle = it->second;
    if (HWND window = WindowOf(handle.Get()); IsWindow(window)) DestroyWindow(window);
    if (it = windows_.find(name); it != windows_.end() && it->second.Get() == handle.Get()) windows_.erase(it);
    return S_OK;
  });
}

STDMETHODIMP HiddenWindowService::Reserved(void* first, void* second) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!first || !second) return E_INVALIDARG;
  return E_NOTIMPL;
}

