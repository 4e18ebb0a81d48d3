/*
 * Answers modal boxes from a plan made beforehand, and injects keys and clicks. Press, LeaveOpen
 * and SetTextAndPress queue steps through Do; OnBox records each box and takes the next step, one
 * per box in order.
 */
#include "platform/testing/ScriptedBoxes.h"

namespace tw::testing {

ScriptedBoxes::ScriptedBoxes() {
  SetModalBoxScript([this](const ModalBoxInfo& info) { OnBox(info); });
}

ScriptedBoxes::~ScriptedBoxes() { SetModalBoxScript(nullptr); }

void ScriptedBoxes::Press(int buttonId) {
  Do([buttonId](const ModalBoxInfo& info) {
    // Posted rather than sent, so the press is handled by the box's message loop after this step
    // has returned.
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(info.box, buttonId)));
  });
}

void ScriptedBoxes::LeaveOpen() {
  // An empty step still uses up one place in the plan; with no step at all, OnBox would press the
  // default button.
  Do([](const ModalBoxInfo&) {});
}

void ScriptedBoxes::Do(std::function<void(const ModalBoxInfo&)> step) {
  std::lock_guard<std::mutex> guard(lock_);
  plan_.push_back(std::move(step));
}

void ScriptedBoxes::SetTextAndPress(int controlId, std::u16string text, int buttonId) {
  Do([controlId, text, buttonId](const ModalBoxInfo& info) {
    SetDlgItemTextW(info.box, controlId, text.c_str());
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(info.box, buttonId)));
  });
}

std::vector<ModalBoxInfo> ScriptedBoxes::shown() const {
  std::lock_guard<std::mutex> guard(lock_);
  return shown_;
}

void ScriptedBoxes::OnBox(const ModalBoxInfo& info) {
  // The step runs after the lock is released, so it may itself call Do or shown without a
  // deadlock.
  std::function<void(const ModalBoxInfo&)> step;
  {
    std::lock_guard<std::mutex> guard(lock_);
    shown_.push_back(info);
    if (!plan_.empty()) {
      step = std::move(plan_.front());
      plan_.pop_front();
    }
  }
  if (step) {
    step(info);
    return;
  }
  PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(info.defaultButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(info.box, info.defaultButton)));
}

void PressKey(UINT virtualKey) {
  InjectKey(virtualKey, true);
  InjectKey(virtualKey, false);
}

void ClickAt(POINT screenPoint) {
  InjectMouse(WM_MOUSEMOVE, screenPoint, 0, 0);
  // The button state goes with the press and is 0 again at the release.
  InjectMouse(WM_LBUTTONDOWN, screenPoint, MK_LBUTTON, 0);
  InjectMouse(WM_LBUTTONUP, screenPoint, 0, 0);
}

}  // namespace tw::testing
