#include "helper/OAuthDialog.h"

#include <exception>
#include <mutex>

#include "framework/UtilityWindow.h"
#include "framework/WindowUtilities.h"
#include "helper/SiteUpdatesUtils.h"
#include "platform/kernel/module.h"
#include "platform/kernel/thread.h"
#include "platform/user.h"

namespace {

enum : UINT_PTR { kNavigateTimer = 1, kNewWindowTimer = 2, kSilentTimeoutTimer = 3 };
constexpr UINT kNavigateDelayMillis = 10, kNewWindowDelayMillis = 100;

bool RegisterDialogClass() {
  // Looked up each time: the class table may have been reset since the last window.
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(tw::ThisModule(), kOAuthDialogClass, &existing)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = tw::ThisModule();
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kOAuthDialogClass;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

TOAuthDialogCommon::TOAuthDialogCommon(HWND parentHandle) : parentHandle_(parentHandle) {}

TOAuthDialogCommon::~TOAuthDialogCommon() {
  webBrowser_.reset();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool TOAuthDialogCommon::MakeWindow(int width, int height, const std::u16string& caption) {
  if (!RegisterDialogClass()) return false;
  // Silent: no border and no size, never shown. Otherwise a resizable tool window.
  const DWORD style = silentMode_ ? WS_POPUP : WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  const DWORD extended = silentMode_ ? WS_EX_TOOLWINDOW : WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
  window_ = CreateWindowExW(extended, kOAuthDialogClass, caption.c_str(), style | WS_CLIPCHILDREN, 0, 0,
                            silentMode_ ? 0 : ScaleX(width), silentMode_ ? 0 : ScaleY(height), parentHandle_, nullptr,
                            tw::ThisModule(), nullptr);
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TOAuthDialogCommon::WindowProcedure));
  RECT client{};
  GetClientRect(window_, &client);
  // The silent window has no size; its page is still laid out at the dialog's.
  if (silentMode_) client = RECT{0, 0, ScaleX(width), ScaleY(height)};
  webBrowser_ = std::make_unique<TUIWebBrowser>();
  if (!webBrowser_->Create(window_, client)) return false;
  webBrowser_->OnNavigateComplete2 = [this](const std::u16string& address) { TokenCheck(address); };
  webBrowser_->OnDocumentComplete = [this](const std::u16string& address) {
    if (silentMode_) return Close();
    TokenCheck(address);
    if (!accessToken_.empty()) Close();
  };
  webBrowser_->OnNewWindow3 = [this](const std::u16string& address, bool& cancel) {
    translateUrlList_.push_back(address);
    cancel = true;
    SetTimer(window_, kNewWindowTimer, kNewWindowDelayMillis, nullptr);
  };
  webBrowser_->OnWindowClosing = [this](bool, bool& cancel) {
    cancel = true;
    Close();
  };
  return true;
}

// Centred over the parent and kept on the desktop; centred on the screen without a parent.
void TOAuthDialogCommon::Place() {
  RECT own{};
  GetWindowRect(window_, &own);
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  if (!parentHandle_) {
    SetWindowPos(window_, nullptr, desktop.left + (desktop.right - desktop.left - width) / 2,
                 desktop.top + (desktop.bottom - desktop.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  CenterFormOnWindow(parentHandle_, window_);
  GetWindowRect(window_, &own);
  LONG x = own.left, y = own.top;
  if (x + width > desktop.right) x = desktop.right - width;
  if (y + height > desktop.bottom) y = desktop.bottom - height;
  if (x < desktop.left) x = desktop.left;
  if (y < desktop.top) y = desktop.top;
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TOAuthDialogCommon::TokenCheck(const std::u16string& address) {
  if (!accessToken_.empty() || !OnGetToken) return;
  std::u16string token, secret;
  OnGetToken(*this, address, token, secret);
  if (token.empty()) return;
  accessToken_ = token;
  secret_ = secret;
}

void TOAuthDialogCommon::Close() {
  closed_ = true;
  // Wakes the modal loop, which may be waiting for a message.
  if (window_) PostMessageW(window_, WM_NULL, 0, 0);
}

LRESULT TOAuthDialogCommon::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TOAuthDialogCommon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (...) {
    // Nothing crosses the window procedure: the dialog ends without a token.
    self->Close();
    return 0;
  }
}

LRESULT TOAuthDialogCommon::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      KillTimer(window_, wParam);
      if (wParam == kNavigateTimer && webBrowser_) webBrowser_->Navigate(url_);
      if (wParam == kSilentTimeoutTimer) Close();
      if (wParam == kNewWindowTimer && !translateUrlList_.empty() && webBrowser_) {
        const std::u16string last = translateUrlList_.back();
        translateUrlList_.clear();
        webBrowser_->Navigate(last);
      }
      return 0;
    case WM_SIZE:
      if (webBrowser_ && webBrowser_->Window())
        MoveWindow(webBrowser_->Window(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void TOAuthDialogCommon::RunModalLoop() {
  MSG message;
  while (!closed_) {
    if (!GetMessageW(&message, nullptr, 0, 0)) {
      // A quit during the dialog ends it and is passed on to the loop outside.
      PostQuitMessage(int(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool TOAuthDialogCommon::ExecuteDialog(HWND parentHandle, int dialogWidth, int dialogHeight,
                                       const std::u16string& dialogCaption, const std::u16string& url, bool silent,
                                       std::u16string& accessToken, std::u16string& secret) {
  accessToken.clear();
  secret.clear();
  parentHandle_ = parentHandle;
  silentMode_ = silent;
  url_ = url;
  closed_ = false;
  if (!window_ && !MakeWindow(dialogWidth, dialogHeight, dialogCaption)) return false;
  SetTimer(window_, kNavigateTimer, kNavigateDelayMillis, nullptr);
  // A silent attempt is never shown and never holds the owner's input back.
  const bool disableOwner = !silent && parentHandle_ && IsWindowEnabled(parentHandle_);
  if (silent) {
    SetTimer(window_, kSilentTimeoutTimer, kSilentDialogTimeoutMillis, nullptr);
  } else {
    Place();
    if (disableOwner) EnableWindow(parentHandle_, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
  }
  try {
    RunModalLoop();
  } catch (...) {
    if (disableOwner) EnableWindow(parentHandle_, TRUE);
    throw;
  }
  // The owner comes back before the dialog goes, so that activation returns to it.
  if (disableOwner) EnableWindow(parentHandle_, TRUE);
  if (webBrowser_) TokenCheck(webBrowser_->LocationURL());
  if (!silent) ShowWindow(window_, SW_HIDE);
  if (webBrowser_) webBrowser_->Stop();
  if (accessToken_.empty()) return false;
  accessToken = accessToken_;
  secret = secret_;
  return true;
}

// --- the runner ---

namespace {

constexpr UINT kSyncroMethodMessage = 0x8001, kSyncroProcMessage = 0x8002;

class SyncroWindow final : public TUtilityWindowHandler {
 public:
  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kSyncroProcMessage || message == kSyncroMethodMessage) {
      if (auto* proc = reinterpret_cast<const std::function<void()>*>(lParam); proc && *proc) (*proc)();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

std::mutex& SyncroLock() {
  static std::mutex lock;
  return lock;
}
SyncroWindow syncroHandler;
HWND syncroWindow = nullptr;  // under SyncroLock
DWORD syncroThread = 0;      // under SyncroLock

}  // namespace

void TGlobalSyncroObject::Install() {
  std::lock_guard<std::mutex> guard(SyncroLock());
  if (syncroWindow) return;
  syncroWindow = AllocateUtilityWindow(nullptr, &syncroHandler);
  syncroThread = syncroWindow ? GetCurrentThreadId() : 0;
}

void TGlobalSyncroObject::Uninstall() {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> guard(SyncroLock());
    window = syncroWindow;
    syncroWindow = nullptr;
    syncroThread = 0;
  }
  if (window) DeallocateUtilityWindow(window);
}

DWORD TGlobalSyncroObject::MainThreadId() {
  std::lock_guard<std::mutex> guard(SyncroLock());
  return syncroThread;
}

void TGlobalSyncroObject::Synchronize(const std::function<void()>& proc) {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> guard(SyncroLock());
    window = syncroWindow;
  }
  // The send blocks until the window's thread has run the procedure.
  if (window) SendMessageW(window, kSyncroProcMessage, 0, reinterpret_cast<LPARAM>(&proc));
}

bool ExecuteCommonOAuthDialog(HWND parentHandle, int dialogWidth, int dialogHeight, const std::u16string& dialogCaption,
                              const std::u16string& url, bool silent, std::u16string& accessToken,
                              std::u16string& secret, const TOAuthDialogGetAccessTokenProc& getAccessToken,
                              const TOAuthDialogExecuteProc& beforeExecute, const TOAuthDialogExecuteProc& afterExecute) {
  accessToken.clear();
  secret.clear();
  bool result = false;
  std::u16string token, tokenSecret;
  std::exception_ptr failure;
  const std::function<void()> run = [&] {
    try {
      TOAuthDialogCommon dialog(parentHandle);
      if (beforeExecute) beforeExecute(dialog);
      dialog.OnGetToken = getAccessToken;
      try {
        result = dialog.ExecuteDialog(parentHandle, dialogWidth, dialogHeight, dialogCaption, url, silent, token,
                                      tokenSecret);
      } catch (...) {
        if (afterExecute) afterExecute(dialog);
        throw;
      }
      if (afterExecute) afterExecute(dialog);
    } catch (...) {
      failure = std::current_exception();
      result = false;
    }
  };
  const DWORD mainThread = TGlobalSyncroObject::MainThreadId();
  if (mainThread == 0 || mainThread == GetCurrentThreadId()) run();
  else TGlobalSyncroObject::Synchronize(run);
  // A waiting pool thread gets the failure as a plain false; on the UI thread it reaches the caller.
  if (failure && (mainThread == 0 || mainThread == GetCurrentThreadId())) std::rethrow_exception(failure);
  if (!result) return false;
  accessToken = token;
  secret = tokenSecret;
  return true;
}
