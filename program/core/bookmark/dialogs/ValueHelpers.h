// Conversions between the core's value objects, texts and numbers used by the bookmark dialogs
// and by anything that reads numbers from dictionaries, event parameters or settings. No shared
// state; callable from any thread that may use the core's value objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core_library/RefHolder.h"

// wcstol in the radix: leading blanks and a sign accepted, digits up to the first other
// character (none gives 0); only a value outside 32 bits gives the default.
int WStringToIntOrDefault(const std::u16string& text, int defaultValue, int radix);
// Like WStringToIntOrDefault on the value's text, but a missing value or an empty text gives the
// default too. Consumes the holder.
int ValueToIntOrDefault(RefHolder* value, int defaultValue, int radix);
std::u16string Int64ToWString(std::int64_t value);
// A new string value in a new holder; null when it cannot be allocated.
RefHolder* MakeStringValue(const CStringW& text);
// A null text gives the empty text.
RefHolder* MakeStringValueFromText(LPCWSTR text);

// The moment (seconds since 1970-01-01 UTC) in local time as an OLE automation date; 0.0 for a
// negative moment or one the local-time conversion cannot take.
double TextToOleDate(std::int64_t seconds);

// Waits on the UI thread while its messages, timers and tasks go on: the completion side, which
// runs from a dispatched message, clears `waiting`. UI thread only; the code that runs meanwhile
// must bear re-entry.
struct CompletionWaiter {
  bool waiting = false;
  int value = 0;
  // True when the completion came, false (and `waiting` cleared) after 30 s without it.
  bool PumpMessagesUntilDone(int value);
};

// Runs the job on a thread of its own and waits for it, letting only the messages that other
// threads send to this thread's windows through. Throws std::system_error when no thread can be
// started.
void RunJobAndWait(std::function<void()> job);
