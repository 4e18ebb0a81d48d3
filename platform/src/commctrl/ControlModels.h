// How a common control's model takes its place in the system class table.
#pragma once

#include <memory>

#include "platform/user.h"
#include "user/controls/ControlState.h"

namespace tw::user {

// Puts a common control's model procedure into its system class, now and after every rebuild of
// the class table. Any thread. Answers true, so that a model can install itself from the
// initializer of a static.
bool InstallControlModel(const char16_t* className, WNDPROC proc);

// The window procedure of a control model: the model's state is made at WM_NCCREATE, and
// `Message` handles every message while the window has it (WM_NCCREATE included); without it,
// the default procedure answers. On the window's thread.
template <class State, LRESULT (*Message)(HWND, const std::shared_ptr<State>&, UINT, WPARAM, LPARAM)>
LRESULT ModelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) ControlState<State>::Create(hwnd);
  auto state = ControlState<State>::Of(hwnd);
  return state ? Message(hwnd, state, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace tw::user
