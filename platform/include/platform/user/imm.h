// Input method contexts: each window's context with the open and conversion status, the text
// being composed (with its cursor) and the last result, and whether the window lets an input
// method in. What an input method composes comes in through the reports at the end (the display's
// input method, or a test); each turns into the window's WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION and WM_IME_ENDCOMPOSITION, sent on the caller's thread with no lock held. A
// context lives as long as its window; a context handle stays usable after ImmReleaseContext, as
// the window still owns it. Any thread.
#pragma once

#include <string>

#include "platform/base.h"

TW_DECLARE_HANDLE(HIMC);

#define IME_CMODE_ALPHANUMERIC 0x0000u
#define IME_CMODE_NATIVE 0x0001u
#define IME_CMODE_FULLSHAPE 0x0008u
#define IME_SMODE_NONE 0x0000u
#define IME_SMODE_PHRASEPREDICT 0x0008u
#define GCS_COMPSTR 0x0008u
#define GCS_CURSORPOS 0x0080u
#define GCS_RESULTSTR 0x0800u
#define SCS_SETSTR 0x0009u
#define NI_COMPOSITIONSTR 0x0015u
#define CPS_COMPLETE 0x0001u
#define CPS_CANCEL 0x0004u
#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)

#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
// An edit's input-method options: EIMES_COMPLETECOMPSTRKILLFOCUS commits what is being composed
// when the edit loses the focus.
#define EM_SETIMESTATUS 0x00D8
#define EM_GETIMESTATUS 0x00D9
#define EMSIS_COMPOSITIONSTRING 0x0001
#define EIMES_GETCOMPSTRATONCE 0x0001
#define EIMES_CANCELCOMPSTRINFOCUS 0x0002
#define EIMES_COMPLETECOMPSTRKILLFOCUS 0x0004

// Lets an input method into the window or keeps it out; answers the previous setting (TRUE at
// first).
TW_PLATFORM_API BOOL WINNLSEnableIME(HWND hwnd, BOOL enable);
// The window's context, made on first request; null for a window that does not exist.
TW_PLATFORM_API HIMC ImmGetContext(HWND hwnd);
TW_PLATFORM_API BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// Closed, with the alphanumeric conversion and no sentence mode, until set.
TW_PLATFORM_API BOOL ImmGetOpenStatus(HIMC context);
TW_PLATFORM_API BOOL ImmSetOpenStatus(HIMC context, BOOL open);
TW_PLATFORM_API BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence);
TW_PLATFORM_API BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence);
// GCS_COMPSTR (the text being composed) and GCS_RESULTSTR (the text last committed): the length
// in bytes, copied into `buffer` when `bytes` is not 0 (IMM_ERROR_GENERAL for a buffer too small
// or another index); 0 when there is none. GCS_CURSORPOS answers the cursor's character index in
// the composition.
TW_PLATFORM_API LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes);
// SCS_SETSTR replaces the composition string (`bytes` bytes of UTF-16; an empty one ends the
// composition), telling the window as a composition of its own would, the cursor at its end;
// the reading arguments are not kept.
TW_PLATFORM_API BOOL ImmSetCompositionStringW(HIMC context, DWORD index, LPVOID composition, DWORD bytes,
                                              LPVOID reading, DWORD readingBytes);
// NI_COMPOSITIONSTR: CPS_COMPLETE commits the text being composed as the result, CPS_CANCEL drops
// it; either ends the composition. FALSE for another action or index, or when nothing composes.
TW_PLATFORM_API BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);

namespace tw {

// What the input method composing for a window reports. A report on a window that composes
// nothing starts a composition first.
// The text being composed now and its cursor (a character index; -1 puts it at the end). An
// empty text cancels what was composed but leaves the composition open.
TW_PLATFORM_API bool ImeReportComposition(HWND window, const std::u16string& composition, int cursor);
// `result` is committed. With a non-empty `next` the composition goes on with that text (one
// message with GCS_RESULTSTR and GCS_COMPSTR), else it ends.
TW_PLATFORM_API bool ImeReportResult(HWND window, const std::u16string& result, const std::u16string& next = {},
                                     int cursor = -1);
// The composition is dropped and ends.
TW_PLATFORM_API bool ImeReportCancel(HWND window);
// Whether the window's context composes now.
TW_PLATFORM_API bool ImeComposing(HWND window);

// What the display's input method composes in the callback style (XIM's pre-edit callbacks),
// turned into the reports above for the window that has the keyboard. Each draw replaces
// `length` characters of the pre-edit from `first` with `text` and puts the caret at `caret`
// (characters are code points, as the input method counts them); a caret move goes `step`
// characters on (or to `position` with a step of 0), within the text; done drops what was not
// committed and ends the composition; a commit is the result of the composition, or typed
// characters (WM_CHAR) when nothing composes. An empty pre-edit starts no composition. One per
// input context; on the thread of the window.
class TW_PLATFORM_API XimPreedit {
 public:
  void Draw(HWND window, int caret, int first, int length, const std::u32string& text);
  void Caret(HWND window, int position, int step);
  void Done(HWND window);
  void Commit(HWND window, const std::u16string& text);

 private:
  void Report(HWND window);

  std::u32string text_;
  int caret_ = 0;
};

}  // namespace tw
