// The open list of a backup list box. The platform's combo box shows the chosen entry and moves
// it with the arrow keys but opens no list: a click on the box (or Alt+Down, F4) opens this one
// below it, with the box's entries, where a click on a row, or the arrow keys and Enter, choose
// as the box's arrow keys do (CBN_SELCHANGE to the box's parent). The list holds the pointer
// while it is open, as a system's drop-down does: a click outside it, Esc, or the pointer taken
// elsewhere closes it unchanged. The keyboard stays on the box, so that the dialog's activation
// never closes the list it opened. UI thread; owns the list's
// window.
#pragma once

#include "platform/user.h"

class TBackupDropDown {
 public:
  explicit TBackupDropDown(HWND combo);
  ~TBackupDropDown();
  TBackupDropDown(const TBackupDropDown&) = delete;
  TBackupDropDown& operator=(const TBackupDropDown&) = delete;

  void Open();
  bool IsOpen() const;
  HWND List() const { return FList; }

 private:
  static LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
  static LRESULT ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
  void Close(bool choose);
  void MoveSelection(int by);

  HWND FCombo;
  HWND FList = nullptr;
  bool FClosing = false;
};
