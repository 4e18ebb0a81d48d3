/*
 * Gives each step's thread a message queue and an apartment, converts OmbrixFS dates and opens a
 * profile by name. COM objects made inside a step have to be released before its OmbrixFsStepFrame
 * ends, because the frame's destructor leaves the apartment.
 */
#include "OmbrixFsCom.h"

#include "dialogs/ValueHelpers.h"
#include "platform/kernel/time.h"
#include "platform/user.h"

namespace ombrixfs {

OmbrixFsStepFrame::OmbrixFsStepFrame(QueueStart start) {
  if (start == QueueStart::kPeek) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  } else {
    DispatchWaitingMessages();
  }
  // S_FALSE, for an apartment that was already entered, also counts as success and needs its own
  // CoUninitialize. A failure, such as a thread already in the other threading model, must not be
  // balanced, hence the flag.
  entered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

OmbrixFsStepFrame::~OmbrixFsStepFrame() {
  if (entered_) CoUninitialize();
}

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::int64_t OleDateToSeconds(DATE date) {
  SYSTEMTIME calendar{};
  if (!VariantTimeToSystemTime(date, &calendar) || calendar.wYear < 1900) return 0;
  FILETIME local{}, utc{};
  if (!SystemTimeToFileTime(&calendar, &local) || !LocalFileTimeToFileTime(&local, &utc)) return 0;
  // A FILETIME counts 100-nanosecond ticks from 1601: 116444736000000000 ticks / 10000000 =
  // 11644473600 seconds, which less the shift is 0, the start of 1970. Dates from 1900 to 1969
  // come out negative.
  const std::uint64_t ticks = (std::uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  constexpr std::int64_t kEpochShift = 11644473600LL;
  return std::int64_t(ticks / 10000000ULL) - kEpochShift;
}

DATE SecondsToOleDate(std::int64_t seconds) { return TextToOleDate(seconds); }

HRESULT OpenOmbrixFsProfile(const std::u16string& name, OpenedOmbrixFsProfile& opened) {
  opened.application = CreateOmbrixFsObject<IOmbrixFsApplication>(CLSID_OmbrixFsApplication);
  auto profiles = opened.application ? opened.application.As<IOmbrixFsProfiles>() : ComPtr<IOmbrixFsProfiles>();
  if (!profiles) return E_FAIL;
  CComBSTR wanted(name.c_str());
  IDispatch* profile = nullptr;
  LONG unused = 0;
  if (FAILED(profiles->OpenProfile(wanted, &unused, &profile)) || !profile) return E_FAIL;
  ComPtr<IDispatch> held = ComPtr<IDispatch>::Adopt(profile);
  opened.profile = held.As<IOmbrixFsProfile>();
  opened.state = held.As<IOmbrixFsProfileState>();
  // Both interfaces are required. On failure one of them may still be set, so callers go by the
  // result.
  return opened.profile && opened.state ? S_OK : E_FAIL;
}

}  // namespace ombrixfs
