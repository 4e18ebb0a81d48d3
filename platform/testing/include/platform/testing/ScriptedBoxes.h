// Scripted answers to message boxes and modal dialogs for tests: records every box shown
// (caption, text, buttons) and answers each with the next planned action. Boxes beyond the
// plan take their default button. Lives on the test's thread; boxes run on any thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/user.h"

namespace tw::testing {

class ScriptedBoxes {
 public:
  ScriptedBoxes();
  ~ScriptedBoxes();
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  // Presses the button (posts WM_COMMAND with its id, as a click does).
  void Press(int buttonId);
  // Leaves the box open: something else (a watcher thread, a later test step) closes it.
  void LeaveOpen();
  // Runs a step on the box's thread with the box shown, for example to fill in controls.
  void Do(std::function<void(const ModalBoxInfo&)> step);
  // Sets a dialog control's text, then presses the button.
  void SetTextAndPress(int controlId, std::u16string text, int buttonId);

  std::vector<ModalBoxInfo> shown() const;

 private:
  void OnBox(const ModalBoxInfo& info);

  mutable std::mutex lock_;
  std::deque<std::function<void(const ModalBoxInfo&)>> plan_;
  std::vector<ModalBoxInfo> shown_;
};

// Input as a user gives it, to the capture, focus or pointed-at window's thread.
void PressKey(UINT virtualKey);
void ClickAt(POINT screenPoint);

}  // namespace tw::testing
