#include "ombrixlib/YInternetOption.h"

#include <string>

#include "runtime/RegistryText.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr const char16_t* kValue = u"Disable Script Debugger";

LSTATUS OpenMain(REGSAM access, HKEY* key) {
  HKEY parent = nullptr;
  LSTATUS status =
      ombrixlib::OpenKeyChain(HKEY_CURRENT_USER, {u"Software", u"Microsoft", u"Internet Explorer"}, KEY_READ, &parent);
  if (status != ERROR_SUCCESS) return status;
  status = RegOpenKeyExW(parent, u"Main", 0, access, key);
  RegCloseKey(parent);
  return status;
}

}  // namespace

bool YInternetOption::DisableScriptDebuggingOther(bool disable) {
  HKEY key = nullptr;
  if (OpenMain(KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
  LSTATUS status = ombrixlib::WriteStringValue(key, kValue, disable ? u"yes" : u"no");
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  SendMessageW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(u"Software"));
  return true;
}

bool YInternetOption::IsDisableScriptDebuggingOther() {
  HKEY key = nullptr;
  if (OpenMain(KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::u16string text;
  LSTATUS status = ombrixlib::ReadStringValue(key, kValue, text);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && tw::WideCompareNoCase(text, u"yes") == 0;
}
