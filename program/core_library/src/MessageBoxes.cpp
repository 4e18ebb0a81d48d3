#include "core_library/MessageBoxes.h"

#include <atomic>
#include <mutex>

#include "core_library/MessageBoxCaptions.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "platform/gdi.h"
#include "platform/kernel/system.h"

namespace {

std::atomic<HHOOK> pendingHook{nullptr};
std::mutex hookLock;

// The last product name read; kept when the service goes.
std::mutex captionLock;
CStringW& ProductCaption() {
  static CStringW& caption = *new CStringW;
  return caption;
}

LANGID UiLanguageId() {
  LANGID id = GetUserDefaultUILanguage();
  if (id == 1024) id = GetSystemDefaultUILanguage();
  if (id == 0 || id == 2048) {
    id = GetUserDefaultLangID();
    if (id == 0 || id == 1024) id = GetSystemDefaultLangID();
  }
  return id;
}

}  // namespace

LRESULT MessageBoxCbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = pendingHook;
  if (code != HCBT_ACTIVATE) return CallNextHookEx(hook, code, wParam, lParam);
  HWND box = reinterpret_cast<HWND>(wParam);
  CentreMessageBoxOverOwner(box);
  ApplyRequestedButtonCaptions(box);
  const LRESULT result = CallNextHookEx(hook, code, wParam, lParam);
  // Cleared only when it is still this hook, so that the box's own clean-up after it returns
  // never removes it twice.
  if (pendingHook.compare_exchange_strong(hook, nullptr)) UnhookWindowsHookEx(hook);
  return result;
}

int ShowMessageBox(LPCWSTR text, UINT type, UINT iconId, LPCWSTR caption, DWORD_PTR helpContextId,
                   MSGBOXCALLBACK callback) {
  return ShowMessageBoxWithIconName(text, type, iconId ? MAKEINTRESOURCEW(iconId) : nullptr, caption, helpContextId,
                                    callback);
}

int ShowMessageBoxWithIconName(LPCWSTR text, UINT type, LPCWSTR icon, LPCWSTR caption, DWORD_PTR helpContextId,
                               MSGBOXCALLBACK callback) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  CStringW title;
  {
    std::lock_guard lock(captionLock);
    if (properties) ProductCaption() = ReadSettingText(properties.Get(), u"app.product.name").c_str();
    title = (caption && *caption) ? CStringW(caption) : ProductCaption();
  }

  HWND owner = GetWidgetHwnd(u"MainWindow");
  if (!owner) owner = GetActiveWindow();
  bool desktop = false;
  if (!owner) {
    owner = GetDesktopWindow();
    desktop = true;
  }
  if (properties) {
    const std::u16string requested = ReadSettingText(properties.Get(), u"app.temp.messagebox-owner");
    if (!requested.empty()) {
      HWND named = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(ParseULongOr(requested.c_str(), 0, 10)));
      if (named && IsWindow(named)) {
        owner = named;
        desktop = false;
      }
      properties->RemoveValue(u"app.temp.messagebox-owner");
    }
  }

  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  HHOOK installed = nullptr;
  if (owner && IsWindowVisible(owner) && GetWindowPlacement(owner, &placement) &&
      placement.showCmd != SW_SHOWMINIMIZED) {
    // Looking and installing under one lock: two threads that both saw no pending hook would
    // otherwise each install one, and the first box's hook would remove the second's.
    std::lock_guard lock(hookLock);
    if (!pendingHook) {
      HINSTANCE module = desktop ? nullptr : reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
      installed = SetWindowsHookExW(WH_CBT, &MessageBoxCbtHookProc, module, GetCurrentThreadId());
      pendingHook = installed;
    }
  }

  if (!icon) {
    switch (type & 0xF0) {
      case MB_ICONERROR: icon = IDI_HAND; break;
      case MB_ICONQUESTION: icon = IDI_QUESTION; break;
      case MB_ICONWARNING: icon = IDI_EXCLAMATION; break;
      case MB_ICONINFORMATION: icon = IDI_ASTERISK; break;
      default: break;
    }
  }
  MSGBOXPARAMSW params{};
  params.cbSize = sizeof params;
  params.hwndOwner = owner;
  params.lpszText = text;
  params.lpszCaption = title;
  params.dwStyle = type & ~0xF0u;
  if (icon) {
    params.dwStyle |= MB_USERICON;
    params.lpszIcon = icon;
  }
  params.dwContextHelpId = helpContextId;
  params.lpfnMsgBoxCallback = callback;
  params.dwLanguageId = UiLanguageId();
  int result = MessageBoxIndirectW(&params);
  if (result == 0) result = MessageBoxW(owner, text, title, type);
  // A box that never activated (neither call could show one) leaves its hook behind, which
  // would centre and relabel the next window this thread activates.
  if (installed) {
    HHOOK expected = installed;
    if (pendingHook.compare_exchange_strong(expected, nullptr)) UnhookWindowsHookEx(installed);
  }
  // A request that no box used must not relabel a later, unrelated one.
  DiscardButtonCaptionRequests();
  return result;
}

void ShowNotInstalledMessage() {
  ShowMessageBox(TranslateText(u"この機能はインストールされていません。", "ActionImplSub1", 0), MB_OK | MB_ICONINFORMATION,
                 0, nullptr, 0, nullptr);
}
