/*
 * Answers numbered setting queries by sending each id to its own source: a PropertyService flag, a
 * profile helper, a kernel32 query or the client's style name. GetSetting yields flags and
 * GetString yields text, and the two share no state, so they can be called in any order.
 */
#include "modules/read_client_setting/ReadClientSettingModule.h"

#include "core_library/Settings.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "ombrixlib/YyxProfile.h"
#include "platform/kernel.h"

namespace {

std::u16string PropertyText(const char16_t* key) {
  return ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key);
}

bool PropertyIsTrue(const char16_t* key) {
  return ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), key, false);
}

// Whether the process's data-execution prevention can no longer be turned off, where the
// system has the function (Windows XP SP3 and later).
bool IsDepPermanent() {
  if (!YMisc::IsWinNT() || !(YMisc::IsWinVerEqual(5, 1) || YMisc::IsWinVerUpper(5, 1))) return false;
  HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
  if (!kernel) return false;
  using DepPolicyFunction = BOOL (*)(HANDLE, DWORD*, BOOL*);
  // Looked up at run time, because a static import would stop the program from loading on a system
  // whose kernel32 lacks the function.
  auto policy = tw::ProcAddressAs<std::remove_pointer_t<DepPolicyFunction>>(kernel, "GetProcessDEPPolicy");
  if (!policy) return false;
  DWORD flags = 0;
  BOOL permanent = FALSE;
  // A failed call counts as not permanent, the same answer as for a missing function.
  return policy(GetCurrentProcess(), &flags, &permanent) && permanent;
}

}  // namespace

ReadClientSettingModule::ReadClientSettingModule()
    : LegacyModule(u"{EDA235CD-B35A-4883-B893-9D56DA7C399B}") {}

// An id without a case answers false, so a caller can't tell an unknown id from a setting that is
// off.
bool ReadClientSettingModule::GetSetting(int setting) {
  switch (setting) {
    case 4: return PropertyIsTrue(u"client.ClientSetting-NavigateSameSubFrameWhenNavigationLock");
    case 5: return PropertyIsTrue(u"client.ClientSetting-ShowIconsInMenu");
    case 6: return PropertyIsTrue(u"client.ClientSetting-ConfirmDeleteImportantItem");
    case 7: return PropertyIsTrue(u"client.ClientSetting-DisableScriptDebuggingOther");
    case 8: return PropertyIsTrue(u"client.ClientSetting-ActivateNewWindow");
    case 10: return YyxIsAppData();
    case 11: return YyxIsMultiAccount();
    case 13: return IsDepPermanent();
    default: return false;
  }
}

// Ids 2 and 3 let the client fill the text, with an empty string when there is no client. Id 9
// reads a property, and other ids give an allocated empty string.
void ReadClientSettingModule::GetString(int setting, WCHAR** text) {
  if (!text) return;
  if (setting == 2 || setting == 3) {
    if (YIClient* client = YyxGetClient()) {
      client->GetStyleName(text);
      return;
    }
    *text = CopyStringToYyxAlloc(u"");
    return;
  }
  *text = CopyStringToYyxAlloc(setting == 9 ? PropertyText(u"app.product.appusermodelid") : std::u16string());
}
