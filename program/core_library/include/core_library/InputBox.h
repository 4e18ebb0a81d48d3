// A small modal prompt: a message, an optional one-line text field and an optional check box,
// closed with OK or Cancel. Its dialog template is written in memory when it is shown, so it
// needs no resource. Lives on the caller's stack: configure, show once, read the results.
#pragma once

#include <string>

#include "platform/atl/dialog.h"
#include "platform/user.h"

class InputBox {
 public:
  static constexpr int kMessageId = 1001;
  static constexpr int kEditId = 1002;
  static constexpr int kCheckBoxId = 1003;
  // Layout mode bits.
  static constexpr int kCompactLayout = 1;
  static constexpr int kTallMessage = 2;

  InputBox();
  InputBox(const InputBox&) = delete;
  InputBox& operator=(const InputBox&) = delete;

  void SetCaption(LPCWSTR text);
  void SetMessage(LPCWSTR text);
  // A null text gives an empty one.
  void SetButtonTexts(LPCWSTR okText, LPCWSTR cancelText);
  void SetInput(bool shown, LPCWSTR defaultText, bool numbersOnly, bool password);
  void SetCheckBox(bool shown, LPCWSTR text, bool checked);
  void SetInputMode(int mode);
  void SetAllowEmpty(bool allow);
  // -1, -1 centres the dialog over its parent.
  void SetPosition(int x, int y);

  // Builds the template and runs the dialog; IDOK or IDCANCEL (-1 when it cannot be shown).
  INT_PTR DoModal(HWND parent = GetActiveWindow());

  std::u16string GetInputText() const { return input_; }
  bool IsChecked() const { return checked_; }

  // The template DoModal runs; valid until the next BuildTemplate.
  const WTL::CMemDlgTemplate& BuildTemplate();

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  bool ProcessWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnEditChange(HWND dialog);
  void PlaceDialog(HWND dialog, HWND parent);

  std::u16string caption_;
  std::u16string okText_;
  std::u16string cancelText_;
  std::u16string message_;
  std::u16string checkText_;
  std::u16string fontFace_ = u"Segoe UI";
  WORD fontSize_ = 9;
  WORD fontWeight_ = 400;
  BYTE fontItalic_ = 0;
  BYTE fontCharset_ = 1;
  int x_ = -1;
  int y_ = -1;
  DWORD style_ = 0x80C800C8;
  bool editShown_ = false;
  std::u16string input_;
  bool numbersOnly_ = false;
  bool password_ = false;
  bool checkShown_ = false;
  bool checked_ = false;
  int mode_ = 0;
  bool allowEmpty_ = true;
  HWND parent_ = nullptr;
  WTL::CMemDlgTemplate template_;
};
