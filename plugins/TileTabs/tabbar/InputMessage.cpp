/*
 * Tells touch input from other input by one of two routes, chosen once from the Windows version
 * when the module starts. The newer route calls a User32 function looked up at run time; the older
 * one reads the signature in the message's extra information.
 */
#include "tabbar/InputMessage.h"

#include "platform/kernel.h"
#include "platform/user.h"

namespace {

using GetCurrentInputMessageSourceFunction = BOOL (*)(INPUT_MESSAGE_SOURCE*);

constexpr DWORD kPenOrTouchSignature = 0xFF515700;
constexpr DWORD kSignatureMask = 0xFFFFFF00;
constexpr DWORD kTouchBit = 0x80;

struct WindowsVersion {
  DWORD major = 0, minor = 0;
  // Version 10.0 passes a test for 6.2 on its major number alone, whereas 6.1 does not.
  bool AtLeast(DWORD wantMajor, DWORD wantMinor) const {
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
  }
};

WindowsVersion Version() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return {};
  return {info.dwMajorVersion, info.dwMinorVersion};
}

// Fixed when the module starts.
const bool InputSourceApiAvailable = Version().AtLeast(6, 2);

GetCurrentInputMessageSourceFunction SourceFunction() {
  static bool tried = false;
  static GetCurrentInputMessageSourceFunction function = nullptr;
  // The flag remembers a failed lookup too, so it is not repeated for each message.
  if (!tried) {
    tried = true;
    if (HMODULE user = LoadLibraryW(u"User32.dll"))
      function = reinterpret_cast<GetCurrentInputMessageSourceFunction>(GetProcAddress(user, "GetCurrentInputMessageSource"));
  }
  return function;
}

}  // namespace

bool GetInputMessageSource(INPUT_MESSAGE_SOURCE* source) {
  if (!source) return false;
  *source = {};
  if (!InputSourceApiAvailable) return false;
  GetCurrentInputMessageSourceFunction function = SourceFunction();
  return function && function(source);
}

// 0xFF515780 matches the signature and has the touch bit, giving 128; 0xFF515701 matches without
// it, giving 256.
int ExtraInfoInputKind(LPARAM extraInfo) {
  const DWORD info = static_cast<DWORD>(extraInfo);
  if ((info & kSignatureMask) != kPenOrTouchSignature) return 0;
  return (info & kTouchBit) ? 128 : 256;
}

bool IsTouchInput() {
  if (InputSourceApiAvailable) {
    INPUT_MESSAGE_SOURCE source{};
    return GetInputMessageSource(&source) && (source.deviceType & kInputMessageDeviceTouch) != 0;
  }
  return ExtraInfoInputKind(GetMessageExtraInfo()) == 128 && Version().AtLeast(6, 1);
}
