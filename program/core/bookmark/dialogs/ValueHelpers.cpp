/*
 * Converts between texts, numbers, dates and the core's value objects, and holds two ways for a UI
 * thread to wait. CompletionWaiter dispatches messages until a flag is cleared, so other UI code
 * runs meanwhile; RunJobAndWait blocks on a worker thread and leaves posted messages in the queue.
 */
#include "ValueHelpers.h"

#include <cerrno>
#include <system_error>

#include "core_library/ValueObjects.h"
#include "platform/com/automation.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

int WStringToIntOrDefault(const std::u16string& text, int defaultValue, int radix) {
  // The conversion sets errno on failure but does not clear it on success, so an old ERANGE would
  // otherwise spoil a good value.
  errno = 0;
  const long value = tw::WideToLong32(text.c_str(), nullptr, radix);
  return errno == ERANGE ? defaultValue : int(value);
}

int ValueToIntOrDefault(RefHolder* value, int defaultValue, int radix) {
  if (!value) return defaultValue;
  const std::u16string text = CStringToStdString(ValueToCString(value, CStringW()));
  return text.empty() ? defaultValue : WStringToIntOrDefault(text, defaultValue, radix);
}

std::u16string Int64ToWString(std::int64_t value) { return tw::WideFormat(u"%I64d", static_cast<long long>(value)); }

namespace {

RefHolder* HoldString(YziString* made) {
  if (!made) return nullptr;
  RefHolder* holder = RefHolder::Create(static_cast<YzIString*>(made));
  // No holder took the string over, so its reference is given back here.
  if (!holder) made->Release();
  return holder;
}

}  // namespace

RefHolder* MakeStringValue(const CStringW& text) { return HoldString(YziString::FromCString(text)); }

RefHolder* MakeStringValueFromText(LPCWSTR text) { return HoldString(YziString::FromChars(text)); }

double TextToOleDate(std::int64_t seconds) {
  // Seconds from 1601 to 1970, and the last second a FILETIME's local conversion can hold.
  constexpr std::int64_t kEpochShift = 11644473600LL, kLast = (INT64_MAX / 10000000LL) - kEpochShift - 86400 * 2;
  // The upper bound also keeps the multiplication below in range. Second 0 becomes
  // 116444736000000000 ticks of 100 ns.
  if (seconds < 0 || seconds > kLast) return 0.0;
  const std::uint64_t ticks = std::uint64_t(seconds + kEpochShift) * 10000000ULL;
  FILETIME utc{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)}, local{};
  SYSTEMTIME calendar{};
  double date = 0.0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &calendar)) return 0.0;
  calendar.wMilliseconds = 0;
  return SystemTimeToVariantTime(&calendar, &date) ? date : 0.0;
}

bool CompletionWaiter::PumpMessagesUntilDone(int kept) {
  waiting = true;
  value = kept;
  const ULONGLONG start = GetTickCount64();
  while (true) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The limit is tested between rounds of the queue, so a long-running message handler can
    // stretch the wait beyond 30 s.
    if (GetTickCount64() - start > 30000) {
      waiting = false;
      return false;
    }
    Sleep(50);
    // The flag is cleared by code run from DispatchMessageW above, on this same thread, so it
    // needs no lock.
    if (!waiting) return true;
  }
}

namespace {

DWORD RunJob(LPVOID job) {
  // An exception leaving a thread's start function would end the whole process.
  try {
    (*static_cast<std::function<void()>*>(job))();
  } catch (...) {
    // A job's failure is its own to report; the waiting thread only waits for its end.
  }
  return 0;
}

}  // namespace

void RunJobAndWait(std::function<void()> job) {
  // The thread gets the address of the local job, which stays valid because this function does not
  // return before the wait has ended.
  HANDLE thread = CreateThread(nullptr, 0, &RunJob, &job, 0, nullptr);
  if (!thread) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT) {
    MSG message;
    // Peeking delivers messages sent by other threads even though nothing is removed. Without it,
    // a job that sends a message to one of this thread's windows would wait for this thread while
    // this thread waits for it.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
  }
  CloseHandle(thread);
}
