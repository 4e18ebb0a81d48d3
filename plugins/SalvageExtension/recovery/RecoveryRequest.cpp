/*
 * Turns the event's texts into dialog arguments, reading anything malformed as the default rather
 * than failing.
 */
#include "recovery/RecoveryRequest.h"

namespace {

// A decimal number, or 0 for anything else (as a conversion with a default of 0 gives).
unsigned long long DecimalOrZero(const std::u16string& text) {
  // Nineteen digits at most: even 9999999999999999999 fits in 64 bits, so the loop cannot
  // overflow, while a twenty-digit text gives 0.
  if (text.empty() || text.size() > 19) return 0;
  unsigned long long value = 0;
  for (char16_t c : text) {
    // One wrong character discards the whole number: "12a" gives 0, not 12.
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

TRecoveryDialogArguments ReadRecoveryArguments(const std::function<std::u16string(const char16_t* key)>& value,
                                               HWND mainWindow) {
  TRecoveryDialogArguments arguments;
  const unsigned long long parent = DecimalOrZero(value(u"hwnd_parent"));
  arguments.hParent = parent ? reinterpret_cast<HWND>(static_cast<UINT_PTR>(parent)) : mainWindow;
  arguments.bTab = value(u"recover-tab") == u"true";
  arguments.bBookMark = value(u"recover-bookmark") == u"true";
  arguments.BookmarkManagementMode = value(u"bookmark-management-mode") == u"ombrixfs" ? bmmLabel : bmmFolder;
  return arguments;
}
