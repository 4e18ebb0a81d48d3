#include "platform/user/imm.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/root.h"
#include "platform/user.h"

namespace {

struct InputContext {
  HWND window;
  bool open = false;
  DWORD conversion = IME_CMODE_ALPHANUMERIC;
  DWORD sentence = IME_SMODE_NONE;
  std::u16string composition;
};

// The contexts of the process's windows. One lock, taken before the window table's (IsWindow).
struct InputContexts {
  std::mutex lock;
  std::map<HWND, HIMC> byWindow;
  std::map<HIMC, InputContext> contexts;
  std::map<HWND, bool> disabled;  // windows kept free of an input method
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
  return change(found->second);
}

}  // namespace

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

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes) {
  constexpr LONG kGeneralError = -2;
  LONG answer = kGeneralError;
  WithContext(context, [&](InputContext& found) {
    if (index != GCS_COMPSTR) return FALSE;
    const auto length = static_cast<DWORD>(found.composition.size() * sizeof(char16_t));
    if (bytes && (!buffer || bytes < length)) return FALSE;
    if (bytes) std::memcpy(buffer, found.composition.data(), length);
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
  return WithContext(context, [&](InputContext& found) {
    if (bytes) found.composition.assign(static_cast<const char16_t*>(composition), bytes / sizeof(char16_t));
    else found.composition.clear();
    return TRUE;
  });
}
