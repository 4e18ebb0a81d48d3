/*
 * Binds one window to one C++ object and runs its modal loop. CreateForm hands the object over as
 * the creation parameter, StaticProc keeps it in the window's user data and forwards the messages
 * to the virtual WindowProc. Close depends on the state: in a modal run it only records the
 * result, which ends the loop in ShowModal; otherwise it hides the window and calls OnClosed.
 * Close does not destroy the window, which is left to the destructor, so a form can be shown
 * again.
 */
#include "forms/FormBase.h"

#include "core_library/YzIGraphicsService.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/WindowClass.h"
#include "framework/WindowUtilities.h"

namespace {
constexpr char16_t kFormClass[] = u"TVaultLinkForm";
}  // namespace

TVaultLinkForm::~TVaultLinkForm() {
  if (handle_) {
    // Unbinding first sends the messages of the destruction to DefWindowProcW; the derived part of
    // the object is already gone and must not be called.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

bool TVaultLinkForm::CreateForm(HWND owner, DWORD exStyle, DWORD style, const RECT& bounds, const std::u16string& caption) {
  if (handle_) return true;
  if (RegisterWindowClassOnce(kFormClass, &TVaultLinkForm::StaticProc, LoadCursorW(nullptr, IDC_ARROW)) ==
      TWindowClassRegistration::Failed)
    return false;
  owner_ = owner;
  handle_ = CreateWindowExW(exStyle, kFormClass, caption.c_str(), style, bounds.left, bounds.top, bounds.right - bounds.left,
                            bounds.bottom - bounds.top, owner, nullptr, nullptr, this);
  return handle_ != nullptr;
}

LRESULT TVaultLinkForm::StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* form = static_cast<TVaultLinkForm*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    // CreateWindowExW has not returned yet, but WindowProc needs handle_ for the messages sent
    // during creation.
    if (form) form->handle_ = window;
  }
  auto* form = reinterpret_cast<TVaultLinkForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object stored yet.
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return form->WindowProc(message, wParam, lParam);
  } catch (...) {
    return 0;  // no exception leaves a window procedure
  }
}

LRESULT TVaultLinkForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    Close(IDCANCEL);
    return 0;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

HWND TVaultLinkForm::AddControl(LPCWSTR className, const std::u16string& text, DWORD style, int id, const RECT& bounds) {
  HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, bounds.left, bounds.top,
                                 bounds.right - bounds.left, bounds.bottom - bounds.top, handle_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (control && font_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

int TVaultLinkForm::ShowModal() {
  if (!handle_) return IDCANCEL;
  modal_ = true;
  modalResult_ = 0;
  // An owner that was disabled before, say by an outer modal form, is not enabled at the end
  // either.
  const bool ownerEnabled = owner_ && IsWindowEnabled(owner_);
  if (ownerEnabled) EnableWindow(owner_, FALSE);
  ShowWindow(handle_, SW_SHOW);
  SetForegroundWindow(handle_);
  bool quit = false;
  int quitCode = 0;
  MSG message;
  while (modalResult_ == 0 && IsWindow(handle_)) {
    if (!GetMessageW(&message, nullptr, 0, 0)) {
      quit = true;
      quitCode = int(message.wParam);
      break;
    }
    const bool ours = message.hwnd == handle_ || IsChild(handle_, message.hwnd);
    if (ours && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      Close(IDCANCEL);
      continue;
    }
    if (ours && IsDialogMessageW(handle_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The owner is enabled before the form is hidden; a disabled owner could not take the
  // activation, and another application's window might come to the front.
  if (ownerEnabled && IsWindow(owner_)) EnableWindow(owner_, TRUE);
  if (IsWindow(handle_)) ShowWindow(handle_, SW_HIDE);
  modal_ = false;
  if (quit) PostQuitMessage(quitCode);  // the outer loop ends as it was asked to
  return modalResult_ ? modalResult_ : IDCANCEL;
}

void TVaultLinkForm::Close(int modalResult) {
  if (modal_) {
    // Zero means "still running" to the loop, so a zero result becomes IDCANCEL.
    modalResult_ = modalResult ? modalResult : IDCANCEL;
    return;
  }
  if (handle_ && IsWindowVisible(handle_)) {
    ShowWindow(handle_, SW_HIDE);
    OnClosed();
  }
}

std::u16string WindowText(HWND window) {
  if (!window) return {};
  // One character more than the length, for the terminating null; the resize then cuts the string
  // to the count really copied.
  std::u16string text(std::size_t(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

HFONT CreateUiFont(IServiceCoreWrap* wrap) {
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  if (wrap) {
    ComPtr<YzIGraphicsService> graphics;
    wrap->GetGraphicsService(graphics.Put());
    ComPtr<YzIHandle> handle;
    LOGFONTW ui{};
    if (graphics && SUCCEEDED(graphics->GetUIFont(handle.Put())) && handle)
      if (HANDLE value = GetHandleValue(handle.Get()); value && GetObjectW(value, sizeof(ui), &ui) && ui.lfFaceName[0]) font = ui;
  }
  if (!font.lfHeight) font.lfHeight = -12;
  return CreateFontIndirectW(&font);
}

RECT KeepRectOnDesktop(RECT rect) {
  RECT desk{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0)) return rect;
  const auto shift = [&](LONG dx, LONG dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  };
  // Later shifts win when the rectangle is larger than the work area. With a work area from 0 to
  // 1000, -50 to 1050 first becomes 0 to 1100 and then -100 to 1000, so the right edge is the one
  // that fits.
  if (rect.left < desk.left) shift(desk.left - rect.left, 0);
  if (rect.top < desk.top) shift(0, desk.top - rect.top);
  if (rect.right > desk.right) shift(desk.right - rect.right, 0);
  if (rect.bottom > desk.bottom) shift(0, desk.bottom - rect.bottom);
  return rect;
}
