/*
 * Keeps one input-method context per window and turns the reports of an input method, or an
 * application's own Imm calls, into WM_IME_* messages for that window. The functions ending in
 * Locked change a context under the shared lock and only collect messages; SendToWindow delivers
 * them after the lock is released, because a window handling one usually calls back into the Imm
 * functions, which take the same lock. XimPreedit sits on top: it edits the preedit text as code
 * points and reports the whole of it in UTF-16.
 */
#include "platform/user/imm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/user.h"

namespace {

struct InputContext {
  HWND window;
  bool open = false;
  DWORD conversion = IME_CMODE_ALPHANUMERIC;
  DWORD sentence = IME_SMODE_NONE;
  bool composing = false;  // between the window's WM_IME_STARTCOMPOSITION and WM_IME_ENDCOMPOSITION
  std::u16string composition;
  LONG cursor = 0;
  std::u16string result;  // the text last committed, kept until the next report
};

// The messages a report makes, sent to the context's window once the lock is released.
struct ImeMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The contexts of the process's windows. One lock, taken before the window table's (IsWindow).
struct InputContexts {
  std::mutex lock;
  std::map<HWND, HIMC> byWindow;
  std::map<HIMC, InputContext> contexts;
  std::map<HWND, bool> disabled;  // windows kept free of an input method
  // Handles are plain numbers counted up from here. A reset leaves the counter alone, so a handle
  // from before it is unknown afterwards instead of naming a newer context.
  std::uintptr_t next = 0x1000;
};

InputContexts& Contexts() {
  static InputContexts* contexts = [] {
    tw::RegisterPlatformResetHandler([] {
      InputContexts& c = Contexts();
      std::lock_guard<std::mutex> guard(c.lock);
      c.byWindow.clear();
      c.contexts.clear();
      c.disabled.clear();
    });
    // Not deleted, so contexts can still be asked for while statics are destroyed at exit.
    return new InputContexts;
  }();
  return *contexts;
}

// Calls `change` on the context under the lock; FALSE for a handle that is no context.
template <class Change>
BOOL WithContext(HIMC handle, Change change) {
  InputContexts& c = Contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  auto found = c.contexts.find(handle);
  if (found == c.contexts.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A FALSE from `change` is passed on without touching the last error.
  return change(found->second);
}

// Call without the lock held. The window is checked again before each message, since handling the
// previous one may have destroyed it.
void SendToWindow(HWND window, const std::vector<ImeMessage>& messages) {
  for (const ImeMessage& m : messages)
    if (IsWindow(window)) SendMessageW(window, m.message, m.wParam, m.lParam);
}

// Does nothing during a composition, so the other steps call it unconditionally. If the window
// cancelled while handling an earlier start message, this starts a new composition in the same
// batch.
void StartLocked(InputContext& c, std::vector<ImeMessage>& out) {
  if (c.composing) return;
  c.composing = true;
  c.composition.clear();
  c.cursor = 0;
  out.push_back({WM_IME_STARTCOMPOSITION, 0, 0});
}

// The cursor counts UTF-16 units, and a negative or too large one means the end: for a text of
// three units, -1 and 7 both become 3, while 1 stays. An empty text leaves `composing` set; a
// commit or cancel is what ends it.
void ComposeLocked(InputContext& c, const std::u16string& composition, int cursor, std::vector<ImeMessage>& out) {
  StartLocked(c, out);
  c.composition = composition;
  const LONG length = static_cast<LONG>(composition.size());
  c.cursor = cursor < 0 || cursor > length ? length : cursor;
  c.result.clear();
  // An emptied composition is reported with no flags, as one cancelled.
  if (composition.empty()) out.push_back({WM_IME_COMPOSITION, 0, 0});
  else out.push_back({WM_IME_COMPOSITION, composition.back(), GCS_COMPSTR | GCS_CURSORPOS});
}

// Commits `result` and, if `next` is not empty, goes on composing with it. Committing "ab" with no
// next sends WM_IME_COMPOSITION with 'a' and GCS_RESULTSTR, then the end message; with next "c"
// the composition flags are added and no end is sent.
void CommitLocked(InputContext& c, const std::u16string& result, const std::u16string& next, int cursor,
                  std::vector<ImeMessage>& out) {
  StartLocked(c, out);
  c.result = result;
  c.composition = next;
  const LONG length = static_cast<LONG>(next.size());
  c.cursor = cursor < 0 || cursor > length ? length : cursor;
  LPARAM flags = GCS_RESULTSTR;
  if (!next.empty()) flags |= GCS_COMPSTR | GCS_CURSORPOS;
  out.push_back({WM_IME_COMPOSITION, result.empty() ? WPARAM(0) : WPARAM(result.front()), flags});
  if (!next.empty()) return;
  c.composing = false;
  out.push_back({WM_IME_ENDCOMPOSITION, 0, 0});
}

void CancelLocked(InputContext& c, std::vector<ImeMessage>& out) {
  c.composition.clear();
  c.cursor = 0;
  if (!c.composing) return;
  c.composing = false;
  out.push_back({WM_IME_COMPOSITION, 0, 0});
  out.push_back({WM_IME_ENDCOMPOSITION, 0, 0});
}

// A window told of a new composition finds nothing composed yet while it handles the news.
void StartComposition(HIMC handle, HWND window) {
  std::vector<ImeMessage> out;
  WithContext(handle, [&](InputContext& c) {
    StartLocked(c, out);
    return TRUE;
  });
  SendToWindow(window, out);
}

// Changes the window's context under the lock and then tells the window; false for a window
// that does not exist.
template <class Change>
bool Report(HWND window, bool start, Change change) {
  // Taken before any locking here, as ImmGetContext locks for itself; it also creates the context
  // on first use.
  HIMC handle = ImmGetContext(window);
  if (!handle) return false;
  if (start) StartComposition(handle, window);
  std::vector<ImeMessage> out;
  // The handle is looked up afresh, because the window ran its own code while handling the start
  // message and the context may be gone.
  if (!WithContext(handle, [&](InputContext& c) { return change(c, out); })) return false;
  SendToWindow(window, out);
  return true;
}

}  // namespace

// Returns the state before the call: disabling a window for the first time gives TRUE, disabling
// it again gives FALSE.
BOOL WINNLSEnableIME(HWND hwnd, BOOL enable) {
  InputContexts& c = Contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  const bool wasDisabled = c.disabled.count(hwnd) != 0;
  if (enable)
    c.disabled.erase(hwnd);
  else
    c.disabled[hwnd] = true;
  return wasDisabled ? FALSE : TRUE;
}

HIMC ImmGetContext(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  InputContexts& c = Contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  if (auto known = c.byWindow.find(hwnd); known != c.byWindow.end()) return known->second;
  // A handle of a window that is gone may come back for a new window: its old context goes.
  for (auto it = c.contexts.begin(); it != c.contexts.end();) {
    if (!IsWindow(it->second.window)) {
      // The window entry goes first, since it is found through the context that the next line
      // destroys.
      c.byWindow.erase(it->second.window);
      it = c.contexts.erase(it);
    } else {
      ++it;
    }
  }
  auto context = reinterpret_cast<HIMC>(c.next++);
  c.byWindow[hwnd] = context;
  c.contexts[context] = InputContext{hwnd};
  return context;
}

// Frees nothing: it only checks that the handle belongs to this window. The context stays for the
// next ImmGetContext.
BOOL ImmReleaseContext(HWND hwnd, HIMC context) {
  return WithContext(context, [&](InputContext& found) { return found.window == hwnd ? TRUE : FALSE; });
}

BOOL ImmGetOpenStatus(HIMC context) {
  return WithContext(context, [](InputContext& found) { return found.open ? TRUE : FALSE; });
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  return WithContext(context, [&](InputContext& found) {
    found.open = open != FALSE;
    return TRUE;
  });
}

BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence) {
  return WithContext(context, [&](InputContext& found) {
    if (conversion) *conversion = found.conversion;
    if (sentence) *sentence = found.sentence;
    return TRUE;
  });
}

BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence) {
  return WithContext(context, [&](InputContext& found) {
    found.conversion = conversion;
    found.sentence = sentence;
    return TRUE;
  });
}

// Text lengths are in bytes and no terminator is written: three units give 6, and `bytes` of 0
// only asks for that size. A buffer of 4 bytes would get nothing and the answer IMM_ERROR_GENERAL,
// which also stands for an unknown handle or index. The cursor is in units, not bytes.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes) {
  LONG answer = IMM_ERROR_GENERAL;
  WithContext(context, [&](InputContext& found) {
    if (index == GCS_CURSORPOS) {
      answer = found.composition.empty() ? 0 : found.cursor;
      return TRUE;
    }
    if (index != GCS_COMPSTR && index != GCS_RESULTSTR) return FALSE;
    const std::u16string& text = index == GCS_COMPSTR ? found.composition : found.result;
    const auto length = static_cast<DWORD>(text.size() * sizeof(char16_t));
    if (bytes && (!buffer || bytes < length)) return FALSE;
    if (bytes) std::memcpy(buffer, text.data(), length);
    answer = static_cast<LONG>(length);
    return TRUE;
  });
  return answer;
}

BOOL ImmSetCompositionStringW(HIMC context, DWORD index, LPVOID composition, DWORD bytes, LPVOID, DWORD) {
  if (index != SCS_SETSTR || (bytes && !composition)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND window = nullptr;
  // This first round only fetches the window, so that the start message can be sent on its own,
  // before the text is stored.
  if (!WithContext(context, [&](InputContext& found) {
        window = found.window;
        return TRUE;
      }))
    return FALSE;
  if (bytes) StartComposition(context, window);
  std::vector<ImeMessage> out;
  const BOOL done = WithContext(context, [&](InputContext& found) {
    // No bytes means cancel. Otherwise the cursor goes to the end, and an odd byte is dropped: 5
    // bytes make two units.
    if (!bytes) CancelLocked(found, out);
    else ComposeLocked(found, std::u16string(static_cast<const char16_t*>(composition), bytes / sizeof(char16_t)), -1, out);
    return TRUE;
  });
  SendToWindow(window, out);
  return done;
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
  if (action != NI_COMPOSITIONSTR || (index != CPS_COMPLETE && index != CPS_CANCEL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND window = nullptr;
  std::vector<ImeMessage> out;
  const BOOL done = WithContext(context, [&](InputContext& found) {
    window = found.window;
    if (!found.composing) return FALSE;
    // Completing an empty composition counts as a cancel. The committed text is passed as a copy
    // because CommitLocked overwrites `composition` before it reads the first character of its
    // `result` argument.
    if (index == CPS_CANCEL || found.composition.empty()) CancelLocked(found, out);
    else CommitLocked(found, std::u16string(found.composition), {}, -1, out);
    return TRUE;
  });
  SendToWindow(window, out);
  return done;
}

namespace tw {

bool ImeReportComposition(HWND window, const std::u16string& composition, int cursor) {
  return Report(window, true, [&](InputContext& c, std::vector<ImeMessage>& out) {
    ComposeLocked(c, composition, cursor, out);
    return TRUE;
  });
}

bool ImeReportResult(HWND window, const std::u16string& result, const std::u16string& next, int cursor) {
  return Report(window, true, [&](InputContext& c, std::vector<ImeMessage>& out) {
    CommitLocked(c, result, next, cursor, out);
    return TRUE;
  });
}

bool ImeReportCancel(HWND window) {
  // No start is asked for, or an idle window would be told of a composition just to see it
  // cancelled.
  return Report(window, false, [&](InputContext& c, std::vector<ImeMessage>& out) {
    CancelLocked(c, out);
    return TRUE;
  });
}

bool ImeComposing(HWND window) {
  HIMC handle = ImmGetContext(window);
  return handle && WithContext(handle, [](InputContext& c) { return c.composing ? TRUE : FALSE; });
}

// Replaces `length` code points from `first` with `text`: on "abcd", first 1, length 2 and "X"
// give "aXd". A `first` past the end appends.
void XimPreedit::Draw(HWND window, int caret, int first, int length, const std::u32string& text) {
  // Out-of-range numbers from the input method are held to the text it has drawn so far.
  const std::size_t from = std::min<std::size_t>(std::size_t(std::max(first, 0)), text_.size());
  const std::size_t count = std::min<std::size_t>(std::size_t(std::max(length, 0)), text_.size() - from);
  text_.replace(from, count, text);
  caret_ = std::clamp(caret, 0, int(text_.size()));
  Report(window);
}

void XimPreedit::Caret(HWND window, int position, int step) {
  // A nonzero step wins over the position. The sum is made in a wider type so that a huge step is
  // clamped instead of overflowing.
  const long long moved = step ? static_cast<long long>(caret_) + step : position;
  caret_ = int(std::clamp<long long>(moved, 0, static_cast<long long>(text_.size())));
  Report(window);
}

void XimPreedit::Done(HWND window) {
  text_.clear();
  caret_ = 0;
  // After a Commit that ended the composition this sends nothing, so the committed text is not
  // followed by a cancel.
  if (ImeComposing(window)) ImeReportCancel(window);
}

void XimPreedit::Commit(HWND window, const std::u16string& text) {
  text_.clear();
  caret_ = 0;
  if (text.empty()) return;
  if (ImeComposing(window)) {
    ImeReportResult(window, text);
    return;
  }
  // Without a composition the text arrives as typed characters, one message per UTF-16 unit, so a
  // character above U+FFFF takes two.
  for (char16_t unit : text) PostMessageW(window, WM_CHAR, unit, 1);
}

void XimPreedit::Report(HWND window) {
  // An empty preedit is still reported while composing, so that the window clears the text it
  // shows.
  if (text_.empty() && !ImeComposing(window)) return;
  std::u16string composition;
  int cursor = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // The caret counts code points but the window wants UTF-16 units: with U+1F600 followed by
    // 'a', caret 1 becomes cursor 2.
    if (int(i) == caret_) cursor = int(composition.size());
    const char32_t c = text_[i];
    // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      composition += char16_t(0xD800 + ((c - 0x10000) >> 10));
      composition += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      // Lone surrogates and values above U+10FFFF become the replacement character, which keeps
      // the string valid UTF-16.
      composition += c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) ? u'\uFFFD' : char16_t(c);
    }
  }
  // A caret after the last character is never met inside the loop.
  if (caret_ >= int(text_.size())) cursor = int(composition.size());
  ImeReportComposition(window, composition, cursor);
}

}  // namespace tw
