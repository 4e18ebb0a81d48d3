#include "ombrixlib/YMessageBox.h"

#include <string>

#include "MainWindowHandle.h"
#include "core_library/Contract.h"
#include "core_library/MessageBoxCaptions.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "platform/kernel/system.h"
#include "platform/kernel/object.h"

namespace {

// UI thread only, as the whole window framework.
HHOOK g_hook = nullptr;
std::u16string& ProductName() {
  static std::u16string& name = *new std::u16string;
  return name;
}

PropertyServicePtr Properties() {
  return PropertyServicePtr::FromHolder(GetServiceHolder(MakeContract("PropertyService").c_str()));
}

bool ReadProperty(YzIPropertyService* properties, const char16_t* key, CStringW& text) {
  StringPtr value;
  if (FAILED(properties->GetValue(key, value.Put())) || !value) return false;
  text = GetStringFromInterface(value.Get(), CStringW());
  return true;
}

LANGID InterfaceLanguage() {
  LANGID id = ::GetUserDefaultUILanguage();
  if (id == 0x0400) id = ::GetSystemDefaultUILanguage();
  if (id == 0 || id == 0x0800) {
    id = ::GetUserDefaultLangID();
    if (id == 0 || id == 0x0400) id = ::GetSystemDefaultLangID();
  }
  return id;
}

LRESULT MessageBoxHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = g_hook;
  if (code != HCBT_ACTIVATE) return ::CallNextHookEx(hook, code, wParam, lParam);
  HWND box = reinterpret_cast<HWND>(wParam);
  CentreMessageBoxOverOwner(box);
  ApplyRequestedButtonCaptions(box);
  const LRESULT result = ::CallNextHookEx(hook, code, wParam, lParam);
  // One activation only: the box's own.
  ::UnhookWindowsHookEx(hook);
  g_hook = nullptr;
  return result;
}

}  // namespace

int YMessageBox(const WCHAR* text, UINT type, const WCHAR* icon, const WCHAR* caption, DWORD_PTR helpContextId,
                MSGBOXCALLBACK helpCallback) {
  PropertyServicePtr properties = Properties();
  if (properties) {
    CStringW name;
    ReadProperty(properties.Get(), u"app.product.name", name);
    ProductName() = name.GetString();
  }
  const std::u16string title = (caption && *caption) ? std::u16string(caption) : ProductName();

  HWND owner = ombrixlib::GetMainWindowHandle();
  if (!owner) owner = ::GetActiveWindow();
  bool desktop = false;
  if (!owner) {
    owner = ::GetDesktopWindow();
    desktop = true;
  }
  if (properties) {
    CStringW requested;
    if (ReadProperty(properties.Get(), u"app.temp.messagebox-owner", requested) && !requested.IsEmpty()) {
      HWND named = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(ParseULongOrFromCString(requested, 0, 10)));
      if (named && ::IsWindow(named)) {
        owner = named;
        desktop = false;
      }
      properties->RemoveValue(u"app.temp.messagebox-owner");
    }
  }

  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  HHOOK installed = nullptr;
  if (owner && !g_hook && ::IsWindowVisible(owner) && ::GetWindowPlacement(owner, &placement) &&
      placement.showCmd != SW_SHOWMINIMIZED) {
    HINSTANCE module = desktop ? nullptr : reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    g_hook = ::SetWindowsHookExW(WH_CBT, &MessageBoxHookProc, module, ::GetCurrentThreadId());
    installed = g_hook;
  }

  if (!icon) {
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: icon = IDI_HAND; break;
      case MB_ICONQUESTION: icon = IDI_QUESTION; break;
      case MB_ICONEXCLAMATION: icon = IDI_EXCLAMATION; break;
      case MB_ICONASTERISK: icon = IDI_ASTERISK; break;
      default: break;
    }
  }
  MSGBOXPARAMSW params{};
  params.cbSize = sizeof params;
  params.hwndOwner = owner;
  params.lpszText = text;
  params.lpszCaption = title.c_str();
  params.dwStyle = type & ~static_cast<UINT>(MB_ICONMASK);
  if (icon) params.dwStyle |= MB_USERICON;
  params.lpszIcon = icon;
  params.dwContextHelpId = helpContextId;
  params.lpfnMsgBoxCallback = helpCallback;
  params.dwLanguageId = InterfaceLanguage();
  int result = ::MessageBoxIndirectW(&params);
  if (result == 0) result = ::MessageBoxW(owner, text, title.c_str(), type);
  // A box that never activated (neither call could show one) leaves its hook behind, which
  // would centre and relabel the next window the thread activates.
  if (installed && g_hook == installed) {
    ::UnhookWindowsHookEx(installed);
    g_hook = nullptr;
  }
  // A request that no box used (no hook, or a request the hook did not take) must not relabel
  // the next, unrelated box.
  DiscardButtonCaptionRequests();
  return result;
}

bool YMessageBeep(UINT type) { return ::MessageBeep(type) != FALSE; }
