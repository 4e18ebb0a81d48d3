// A standard message box that presses its default button by itself when the user does nothing
// for the given seconds, counting down in the button's caption, and the window text helpers.
// The box runs on the calling thread; one watcher thread per box reads its windows, sets the
// caption and presses the button.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/user.h"

class TimedMessageBox {
 public:
  TimedMessageBox() = default;
  ~TimedMessageBox() { StopWatch(); }
  TimedMessageBox(const TimedMessageBox&) = delete;
  TimedMessageBox& operator=(const TimedMessageBox&) = delete;

  // The box's result; -1 when the style has no default button or the watcher cannot start.
  int Show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, int seconds);
  // Asks the watcher to quit and waits for it at most 900 ms; the result field goes back to -1.
  void StopWatch();

  // The id of the style's default button, 0 when the style has none.
  static int DefaultButtonId(UINT style);

  struct Watch;  // shared with the watcher thread

 private:
  std::shared_ptr<Watch> watch_;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  int result_ = -1;
};

// Shows a box that closes itself after the seconds and returns its result (-1: not shown).
int ShowTimedMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, int seconds);
// MessageBoxIndirectW with the style's icon as the system's user icon, in the user's language.
int ShowMessageBoxIndirect(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);

// Tests learn of each caption the watcher gives the button (on the watcher thread, before it
// waits again) instead of reading the button over and over. Null removes the hook.
using TimedMessageBoxCaptionHook = std::function<void(HWND button, const std::u16string& caption)>;
void SetTimedMessageBoxCaptionHookForTesting(TimedMessageBoxCaptionHook hook);

// The window's whole text.
std::u16string GetWindowTextString(HWND window);
// Sets the text only when it differs from the current one.
void SetWindowTextString(HWND window, const std::u16string& text);
