/*
 * Paints the cover as a single-colour layered bitmap, then lets a 1 ms timer start the procedure
 * from within ShowModal's message loop, so the curtain is on screen and the owner disabled by the
 * time it runs.
 */
#include "forms/CurtainForm.h"

#include "framework/Graphics.h"
#include "framework/ShellUtilities.h"

void TBriskCurtainForm::Execute(HWND owner, const RECT& rc, TProcedure procedure) {
  procedure_ = std::move(procedure);
  if (!CreateForm(owner, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, rc, u"")) {
    // Without a window the procedure still runs, only uncovered.
    if (procedure_) procedure_(*this);
    return;
  }
  TBitmap cover(rc.right - rc.left, rc.bottom - rc.top);
  // Premultiplied black at the curtain's alpha.
  for (int y = 0; y < cover.Height(); ++y) {
    DWORD* row = cover.ScanLine(y);
    for (int x = 0; x < cover.Width(); ++x) row[x] = DWORD(kCurtainAlpha) << 24;
  }
  SetWindowPos(Handle(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateLayeredForm(Handle(), 255, cover.Empty() ? nullptr : &cover);
  SetTimer(Handle(), kTriggerTimer, 1, nullptr);
  ShowModal();
  KillTimer(Handle(), kTriggerTimer);
}

LRESULT TBriskCurtainForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTriggerTimer) {
    // If the procedure pumps messages, a timer left running would start it again inside itself.
    KillTimer(Handle(), kTriggerTimer);
    // A destructor closes the form so that this happens on an exception too; StaticProc swallows
    // that, and the modal loop would otherwise go on.
    struct CloseAfter {
      TBriskCurtainForm& form;
      ~CloseAfter() { form.Close(IDOK); }
    } closeAfter{*this};
    if (procedure_) procedure_(*this);
    return 0;
  }
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return TVaultLinkForm::WindowProc(message, wParam, lParam);
}
